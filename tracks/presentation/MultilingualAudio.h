#pragma once
// The voice-line track: clips name their lines by path and the game's audio module loads each for the
// current voice language, so one timeline speaks every language the game ships. A clip plays one fixed
// line, or one drawn by weight from a list, never the line drawn last time when another is there.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "timeline/player/YarvBases.h"
#include "tracks/core/AudioTrack.h"
#include "tracks/frame/FamilyFrame.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class IAudioModule;
class IYarvAudioModule;

class MultilingualAudioData : public YarvDataBase {
public:
    MultilingualAudioData() = default;
    MultilingualAudioData(const MultilingualAudioData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<MultilingualAudioData>(*this);
    }

    std::string AudioPath;
    std::vector<std::string> RangeAudioPath;
    bool AudioEndBySelf = false;
    engine::Handle<engine::AudioClip> Audio;
    // Shared with the template, so lines loaded for one play are there for the next.
    SharedList<WeightAudioClip> AudioRange;
    float volume = 1.0f;
    std::string groupPath = "CharacterVo";
    int32_t soundType = 5;
    bool UseTimeScale = false;
    bool StopOnDestroy = false;
    int32_t lastRangeIndex = -1;

    // The entry drawn by weight, moved on from the one drawn last time; none without entries or when the
    // weights add up to nothing.
    const WeightAudioClip* GetWeightClip();

    // A whole number from lo to hi inclusive; replaceable, and seeded through SeedDraws.
    static inline std::function<int64_t(int64_t lo, int64_t hi)> Draw;
    static void SeedDraws(uint32_t seed);
};

class MultilingualAudioClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::ClipIn; }
    void DoPreload(IResLoader* resLoader) const override;

    // The data of the playable made last.
    MultilingualAudioData* data() const { return _data; }

private:
    // None for an empty path or outside the game's audio module.
    static engine::AudioClip* LoadAudio(const std::string& path);
    // Found at each use rather than kept: the game's environment replaces the stand-alone one (and its
    // module) once the game starts.
    static IYarvAudioModule* AudioMgr();

    mutable MultilingualAudioData* _data = nullptr;
};

class MultilingualAudioMixer : public YarvStateMixer {
public:
    IAudioModule* audioMgr = nullptr;

    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnPause(bool isPause) override;
    void OnMixerDestroy() override { StopAudio(); }

    int32_t audioSrcId() const { return _audioSrcId; }

private:
    void StopAudio();
    int32_t _audioSrcId = 0;
    bool _audioEndBySelf = false;
};

class MultilingualAudioTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
    // For plays started afterwards.
    void SetAudioStopOnDestroy(bool stop) const;
    // The first clip's sound type, 0 for a track without clips.
    int32_t GetSoundType() const;
};

void RegisterMultilingualAudioTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
