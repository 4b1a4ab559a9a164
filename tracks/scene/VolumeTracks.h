#pragma once
// The volume tracks: for each clip a copy of a scene's light-setting volume (LightSettingParameter) or
// environment volume (SceneEnvironmentParameter) under the timeline's object, its weight the clip's blend
// weight every frame, gone at the clip's leave. The copy keeps only its transform and the volume, so a
// source that also lights or draws does neither twice. The post-process volume change family is read and
// does nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/timeline/ExposedReference.h"
#include "render/volumes/Volumes.h"
#include "foundation/toolkit/FloatRange.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class LightSettingParameterData : public YarvDataBase {
public:
    LightSettingParameterData() = default;
    LightSettingParameterData(const LightSettingParameterData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<LightSettingParameterData>(*this);
    }
    bool useExposedReference = false;
    engine::ExposedReference<engine::Transform> lightSettingVolume;
    TargetSelect targetSelect;
    const engine::ExposedReference<engine::Transform>& reference() const { return lightSettingVolume; }
};

class SceneEnvironmentParameterData : public YarvDataBase {
public:
    SceneEnvironmentParameterData() = default;
    SceneEnvironmentParameterData(const SceneEnvironmentParameterData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<SceneEnvironmentParameterData>(*this);
    }
    bool useExposedReference = false;
    engine::ExposedReference<engine::Transform> environmentVolume;
    TargetSelect targetSelect;
    const engine::ExposedReference<engine::Transform>& reference() const { return environmentVolume; }
};

// Looping, extrapolation and blending: clips ease in and out.
template <class D>
class VolumeParameterClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return static_cast<engine::ClipCaps>(19); }
};
using LightSettingParameterClip = VolumeParameterClip<LightSettingParameterData>;
using SceneEnvironmentParameterClip = VolumeParameterClip<SceneEnvironmentParameterData>;

// One copy per current clip; `onPlayerLayer` puts the copy on the layer of the timeline's object.
template <class V, class D, bool onPlayerLayer>
class VolumeParameterMixer : public YarvStateMixer {
public:
    std::unordered_map<const D*, engine::Handle<V>> dict;

    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;

private:
    std::unordered_map<const D*, engine::Handle<engine::SceneObject>> copyWithoutVolume_;
};

class LightSettingParameterMixer
    : public VolumeParameterMixer<YarvGame::Rendering::LightSettingVolume, LightSettingParameterData, false> {};
// The environment manager blends per camera by layer mask, so its copy sits on the player's layer.
class SceneEnvironmentParameterMixer
    : public VolumeParameterMixer<YarvGame::Rendering::EnvironmentVolume, SceneEnvironmentParameterData, true> {};

template <class M>
class VolumeParameterTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                      int inputCount) const override {
        return CreateMixer<M>(graph, inputCount, [](M&) {});
    }
};
using LightSettingParameterTrack = VolumeParameterTrack<LightSettingParameterMixer>;
using SceneEnvironmentParameterTrack = VolumeParameterTrack<SceneEnvironmentParameterMixer>;

namespace Obsolete {

class YarvPostProcessVolumeChangeData : public YarvDataBase {
public:
    YarvPostProcessVolumeChangeData() = default;
    YarvPostProcessVolumeChangeData(const YarvPostProcessVolumeChangeData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvPostProcessVolumeChangeData>(*this);
    }
    FloatRange fullValueDuration;
    std::string layerName;
    int32_t priority = 100;
};

class YarvPostProcessVolumeChangeClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvPostProcessVolumeChangeMixer : public YarvStateMixer {};

class YarvPostProcessVolumeChangeTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                      int inputCount) const override {
        return CreateMixer<YarvPostProcessVolumeChangeMixer>(graph, inputCount, [](auto&) {});
    }
};

}  // namespace Obsolete

void RegisterVolumeTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
