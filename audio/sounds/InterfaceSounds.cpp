/*
 * Plays sounds for interface elements and trigger areas by way of the facade's audio manager.
 * PlaySoundID keeps a handle to the manager and plays on clicks, toggle changes or enabling, while
 * SoundArea looks the manager up for each action. An area starts one sound, then adjusts its
 * volume on each trigger contact. Because the manager reuses sources, the area compares the uid of
 * its play before touching the source again.
 */
#include "audio/sounds/InterfaceSounds.h"

#include <exception>

#include <glm/geometric.hpp>

#include "engine/audio/AudioEvents.h"
#include "engine/core/Transform.h"
#include "engine/ui/Widgets.h"
#include "host/frame/AppFacade.h"
#include "host/frame/ManagerName.h"

namespace YarvGame::Audio {

// A failed lookup throws; it is turned into null here, so callers need only a pointer check and
// stay silent without a manager.
AudioManager* FacadeAudioManager() {
    try {
        return LuaFramework::AppFacade::Instance().GetManager<AudioManager>(LuaFramework::ManagerName::AudioMgr);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// ---- PlaySoundID ----

void PlaySoundID::Awake() { am = FacadeAudioManager(); }

void PlaySoundID::Start() {
    // The widget's listener is not removed by this component, so it holds a handle. Once the
    // component is gone, the click does nothing.
    engine::Handle<PlaySoundID> self(this);
    auto play = [self] {
        if (PlaySoundID* p = self.Get()) p->PlayButtonSound(p->sceneObject());
    };
    if (c_Type == ComponentType::Button) {
        if (auto* button = sceneObject()->GetComponent<engine::Button>()) button->onClick.AddListener(play);
    } else if (c_Type == ComponentType::Toggle) {
        if (auto* toggle = sceneObject()->GetComponent<engine::Toggle>())
            toggle->onValueChanged.AddListener([play](bool) { play(); });
    }
}

void PlaySoundID::OnEnable() {
    if (c_Type == ComponentType::Static) PlayObjectSound();
}

void PlaySoundID::OnDisable() {
    // Stops the first sound of soundID, which need not be the one the enable picked from the range.
    if (c_Type == ComponentType::Static)
        if (AudioManager* manager = am.Get()) manager->Stop(soundID);
}

void PlaySoundID::PlayButtonSound(engine::SceneObject*) {
    if (AudioManager* manager = am.Get()) manager->Play(soundID);
}

void PlaySoundID::PlayObjectSound() {
    if (soundRange.empty()) return;
    // The upper bound is exclusive: three ids give an index from 0 to 2.
    const int32_t k = engine::Random::Range(0, static_cast<int32_t>(soundRange.size()));
    if (AudioManager* manager = am.Get()) manager->Play(soundRange[static_cast<size_t>(k)]);
}

// Copies the authored fields only. The manager handle is left empty for the copy's own Awake to
// fill.
std::unique_ptr<engine::Component> PlaySoundID::Clone() const {
    auto copy = std::make_unique<PlaySoundID>();
    copy->soundID = soundID;
    copy->soundRange = soundRange;
    copy->c_Type = c_Type;
    return copy;
}

// ---- SoundArea ----

void SoundArea::Start() {
    sphereCollider = sceneObject()->GetComponent<engine::SphereCollider>();
    // As a trigger the sphere reports overlaps without blocking movement, which the volume control
    // in OnTriggerStay relies on.
    if (engine::SphereCollider* sphere = sphereCollider.Get()) sphere->isTrigger = true;
}

void SoundArea::OnTriggerStay(engine::Collider* other) {
    engine::SphereCollider* sphere = sphereCollider.Get();
    if (!sphere || !other) return;
    const float d = glm::distance(sphere->boundsCenter(), other->transform()->position());
    // Volume falls off in a straight line: with radius 10, a distance of 2.5 gives 0.75, the
    // centre gives 1 and the edge 0.
    play(1.0f - d / sphere->radius);
}

bool SoundArea::IsBGMPlaying() {
    if (!isChecked) {
        // Set before the lookup, so a missing manager also fixes the answer, as false.
        isChecked = true;
        AudioManager* manager = FacadeAudioManager();
        mPlaying = manager && !manager->GetActiveAudioSourcesByType(SoundType::bgm).empty();
    }
    return mPlaying;
}

engine::AudioSource* SoundArea::OwnSource(AudioManager* manager) {
    engine::AudioSource* source = audioSource.Get();
    if (!source || !source->clip()) return nullptr;
    // A recycled source may already carry another sound, clip and all: only the uid tells.
    if (manager) {
        const PlayingInfo* info = manager->InfoOf(source);
        if (!info || info->Uid != playUid_) return nullptr;
    }
    return source;
}

// Runs on each trigger contact, so it reuses the current play and picks a random id only when that
// play is gone. With CheckBGM set, an area that found music playing stays silent.
void SoundArea::play(float volume) {
    if (CheckBGM && IsBGMPlaying()) return;
    if (SoundID.empty()) return;
    AudioManager* manager = FacadeAudioManager();
    engine::AudioSource* source = OwnSource(manager);
    if (!source) {
        audioSource = nullptr;
        playUid_ = 0;
        if (!manager) return;
        const int32_t k = engine::Random::Range(0, static_cast<int32_t>(SoundID.size()));
        source = manager->Play(SoundID[static_cast<size_t>(k)]);
        if (!source) return;
        // The uid is stored along with the source; without it OwnSource could not tell this play
        // from a later one on the same source.
        const PlayingInfo* info = manager->InfoOf(source);
        audioSource = source;
        playUid_ = info ? info->Uid : 0;
    }
    // Resuming comes first, so a sound paused on leaving the area goes on from its place. If the
    // source is still not playing, it had ended, and Play starts it again.
    if (!source->isPlaying()) source->UnPause();
    if (!source->isPlaying()) source->Play();
    source->SetVolume(volume);
}

void SoundArea::pause() {
    if (engine::AudioSource* source = OwnSource(FacadeAudioManager())) source->Pause();
}

void SoundArea::stop() {
    AudioManager* manager = FacadeAudioManager();
    // The source goes back to the manager only while it still carries this area's play; otherwise
    // stopping it would cut off another sound.
    if (engine::AudioSource* source = OwnSource(manager); source && manager) manager->StopAudioSource(source);
    audioSource = nullptr;
    playUid_ = 0;
}

std::unique_ptr<engine::Component> SoundArea::Clone() const {
    // The borrowed source, its uid and the cached music check are not copied, so the copy starts
    // its own play.
    auto copy = std::make_unique<SoundArea>();
    copy->CheckBGM = CheckBGM;
    copy->SoundID = SoundID;
    return copy;
}

}  // namespace YarvGame::Audio
