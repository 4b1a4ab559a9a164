#pragma once
// The audio track: one sound per clip through the environment's audio module, fixed or drawn by weight,
// optionally only for the owner's side of a battle, optionally pausing the music while it plays.
//
// Each entered clip keeps its own sound id and its own music pause, so overlapping clips never leave a
// sound playing or the music paused after they are gone: a clip's leave (or, with StopOnDestroy, the end
// of the track) stops exactly what that clip started.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/FieldSetters.h"
#include "engine/core/Object.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class IAudioModule;

struct WeightAudioClip {
    engine::Handle<engine::AudioClip> Clip;
    int32_t Weight = 1;
    // How many sounds of this clip may play at once; 0: no limit.
    int32_t LimitCount = 0;
};

// The authored members of a weighted entry (its clip is set at run time).
const engine::fields::Members<WeightAudioClip>& WeightAudioClipMembers();

class YarvAudioData : public YarvDataBase {
public:
    YarvAudioData() = default;
    YarvAudioData(const YarvAudioData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override { return std::make_unique<YarvAudioData>(*this); }

    bool onlyEffectSelf = false;
    engine::Handle<engine::AudioClip> Audio;
    std::vector<WeightAudioClip> AudioRange;
    float volume = 1.0f;
    bool isCustom = false;
    std::string groupPath = "skill0";
    int32_t soundType = 2;
    bool IsRandomPlayPos = false;
    bool IsLoop = false;
    bool UseTimeScale = false;
    bool IsPauseBGM = false;
    bool StopOnDestroy = false;
    int32_t lastRangeIndex = -1;

    // The entry drawn by weight, avoiding an immediate repeat; none without entries or when every weight
    // is 0.
    virtual const WeightAudioClip* GetWeightClip();
};

class YarvAudioClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::ClipIn; }
};

class YarvAudioMixer : public YarvStateMixer {
public:
    IAudioModule* audioMgr = nullptr;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnPause(bool isPause) override;
    void OnMixerDestroy() override;

    // What the clips that were entered still hold: a sound (id above 0) and/or a music pause.
    struct Held {
        const YarvAudioData* data = nullptr;
        int32_t audioSrcId = 0;
        bool pauseBgm = false;
    };
    const std::vector<Held>& held() const { return held_; }

private:
    bool IsValid(bool onlyEffectSelf);
    void StopAudio(const Held& held);
    std::vector<Held> held_;
};

class YarvAudioTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    // For plays started afterwards.
    void SetAudioStopOnDestroy(bool stopOnDestroy) const;
    // The first audio clip's sound type, 0 without one.
    int32_t GetSoundType() const;
};

void RegisterAudioTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
