#pragma once
// Two tracks that act on the interface during story timelines: the dialog shake shakes up to three
// interface nodes (found by scene path) while a clip runs, and the gradient shows an interface template
// under the UI effect root for its clip, faded with the clip's weight and announced to the scripts'
// interface manager.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/maths/Curve.h"
#include "engine/ui/Masks.h"
#include "timeline/player/YarvBases.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class IRes;

// ---- dialog shake ----

class YarvDialogUIShakeData : public YarvDataBase {
public:
    YarvDialogUIShakeData() = default;
    YarvDialogUIShakeData(const YarvDialogUIShakeData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvDialogUIShakeData>(*this);
    }

    static constexpr const char* kTweenId = "UIShake";

    std::vector<std::string> shakeNodePaths{"", "", ""};
    int32_t vibrato = 20;
    glm::vec2 offset{10.0f, 10.0f};
    bool loop = false;
    engine::AnimationCurve shakeCurve{{{0.0f, 1.0f}, {1.0f, 1.0f}}};
};

class YarvDialogUIShakeClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvDialogUIShakeMixer : public YarvStateMixer {
public:
    static constexpr size_t kSlots = 3;

    void OnEnterClip(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;

    engine::SceneObject* shakeObj(size_t slot) const { return slot < kSlots ? shakeObjs[slot].Get() : nullptr; }

private:
    std::array<engine::Handle<engine::SceneObject>, kSlots> shakeObjs;
};

class YarvDialogUIShakeTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

// ---- gradient ----

enum class UIGradientEnum : int32_t { Alpha = 0, None = 1 };

class YarvUIGradientData : public YarvDataBase {
public:
    YarvUIGradientData() = default;
    // The instance belongs to one clip's run, never to a copy.
    YarvUIGradientData(const YarvUIGradientData& other)
        : YarvDataBase(other), gradientEnum(other.gradientEnum), prefab(other.prefab) {}
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvUIGradientData>(*this);
    }

    UIGradientEnum gradientEnum = UIGradientEnum::Alpha;
    // The interface template by the name the play's loader spawns it under.
    std::string prefab;
    std::shared_ptr<IRes> res;
    engine::Handle<engine::Transform> oriParent;
    engine::Handle<engine::CanvasGroup> canvasGroup;
};

class YarvUIGradientClip : public YarvClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
    bool isPrefabUI() const override { return true; }
    std::string GetPrefabName() const override;
};

class YarvUIGradientMixer : public YarvStateMixer {
public:
    void OnInit() override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
};

class YarvUIGradientTrack : public YarvTrackBase {
public:
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterUIShakeGradientTracks(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
