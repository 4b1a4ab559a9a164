#pragma once
// Sounds designers put on interface elements and scene objects, so that no script is needed: a click,
// a toggle or a shown element plays a sound id; an area plays its ambient sound louder towards its
// centre; a surface carries its material's name. Every sound goes through the facade's "AudioMgr".

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/manager/AudioManager.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"

namespace YarvGame::Audio {

// The facade's "AudioMgr", or nullptr when there is none (or it is of another kind).
AudioManager* FacadeAudioManager();

class PlaySoundID : public engine::Component {
public:
    enum class ComponentType : int32_t { Button = 0, Toggle = 1, Static = 2 };

    int32_t soundID = 201;
    std::vector<int32_t> soundRange;  // a static element plays one of these
    ComponentType c_Type = ComponentType::Button;
    engine::Handle<AudioManager> am;  // looked up once, when the component is created

    void PlayButtonSound(engine::SceneObject* object);
    // One id of soundRange, chosen uniformly; nothing for an empty range.
    void PlayObjectSound();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override;
};

// Needs a sphere collider on its object. The source it plays on belongs to the audio manager and is
// only borrowed: the area keeps the uid of its play and lets the source go once the manager has handed
// it to another sound.
class SoundArea : public engine::Component, public engine::IContactReceiver {
public:
    bool CheckBGM = false;
    std::vector<int32_t> SoundID;
    engine::Handle<engine::SphereCollider> sphereCollider;
    engine::Handle<engine::AudioSource> audioSource;
    bool mPlaying = false;
    bool isChecked = false;

    // Plays (or resumes) the area's sound at the volume.
    void play(float volume);
    void pause();
    void stop();
    // Whether music was playing when first asked; the answer stays for the component's life.
    bool IsBGMPlaying();

    void Start() override;
    void OnDisable() override { stop(); }
    void OnTriggerStay(engine::Collider* other) override;
    void OnTriggerExit(engine::Collider* other) override { pause(); }
    std::unique_ptr<engine::Component> Clone() const override;

private:
    // The source while it still plays this area's sound.
    engine::AudioSource* OwnSource(AudioManager* manager);
    int32_t playUid_ = 0;
};

// Names the surface material of its object for whoever looks it up.
class SurfaceMat : public engine::Component {
public:
    std::string MaterialName;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SurfaceMat>(*this); }
};

// The four sound components by name with their authored fields ("PlaySoundID", "SoundID", "SoundArea",
// "SurfaceMat"), so that templated buttons and areas play their sounds.
void RegisterSoundComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Audio
