#pragma once
// The path track: each clip names a point on a waypoint path, and while clips play and cross-fade one object
// (an actor or a scene object) sits at the weighted point between them, optionally turned with the path.
// Before first use the path can be moved onto the player or a selected actor, so one authored path serves
// every caster position.

#include <cstdint>
#include <memory>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/timeline/ExposedReference.h"
#include "timeline/player/ClipRecordTimingHelper.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"
#include "tracks/core/YarvPath.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class YarvPathData : public YarvDataBase {
public:
    YarvPathData() = default;
    YarvPathData(const YarvPathData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override { return std::make_unique<YarvPathData>(*this); }

    YarvPathBase::PositionUnits positionUnits = YarvPathBase::PositionUnits::Distance;
    float position = 0.0f;
};

class YarvPathClip : public YarvClipBase {
public:
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

enum class ControlType : int32_t { Actor = 0, Object = 1 };

// The track's settings that the mixer gets as they are (the two references it gets resolved).
struct YarvPathSettings {
    InitTiming initTiming = InitTiming::TrackStart;
    SpaceSelect spaceSelect;
    ControlType controlType = ControlType::Actor;
    TargetSelect targetSelect;
    bool controlRotation = false;
    bool resetOnFinish = false;
    bool syncPosition = true;
    bool syncRotation = true;
};

class YarvPathMixer : public YarvStateMixer, public YarvPathSettings {
public:
    engine::Handle<engine::SceneObject> controlledObject;
    engine::Handle<YarvPath> path;

    void OnInit() override;
    void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

    bool initted() const { return initted_; }
    bool ignoredByMask() const { return ignoredByMask_; }
    engine::Transform* controlledTransform() const { return controlledTransform_.Get(); }

private:
    // Moves the path into its space once per input clip, marks the track ready and reads the moved object's
    // opt-out.
    void SetUp();
    bool MaskedOut() const;
    // The clip's point on the path, 0..1 of its length.
    float NormalizedOf(const YarvPathData& data) const;
    void Place(float normalized, YarvPathBase::PositionUnits units);

    engine::Handle<engine::Transform> controlledTransform_;
    bool initted_ = false;
    bool ignoredByMask_ = false;
    glm::vec3 oriPosition{0.0f};
    glm::quat oriRotation{1, 0, 0, 0};
};

class YarvPathTrack : public YarvTrackBase, public YarvPathSettings {
public:
    engine::ExposedReference<engine::Transform> controlledObject;
    engine::ExposedReference<YarvPath> path;

    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterPathTrack(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
