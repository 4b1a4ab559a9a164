#pragma once
// Drives one object's world position, world rotation and local scale from clips of four kinds: a battle move
// to a computed point, a ride along a camera path, a transition to an absolute or relative pose (optionally
// following another object) and a turn toward another object. Each clip places an invisible proxy object;
// the mixer blends the weighted proxies with the starting pose, kept on a proxy of its own, every frame, and
// gives the object its starting pose back at the end.

#include <cstdint>
#include <memory>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/VirtualCameras.h"
#include "timeline/player/TargetSelect.h"
#include "timeline/player/YarvBases.h"
#include "tracks/core/TrackHelpers.h"

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

class YarvTransformCtrlClipBase : public YarvClipBase {
public:
    engine::ClipCaps clipCaps() const override { return engine::ClipCaps::Blending; }
};

class YarvTransformCtrlDataBase : public engine::CopyableBehaviour<YarvTransformCtrlDataBase, YarvDataBase> {
public:
    // The driven object's pose when the track started.
    glm::vec3 EndPosition{0.0f};
    glm::quat EndRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 EndScale{1.0f};
    // This clip's proxy.
    engine::Handle<engine::SceneObject> go;

    virtual void Init(engine::Transform* controlled, const TargetSelect& targetSelect);
    virtual void OnEnterClip(engine::Playable clip);
    virtual void OnMixerProcessFrame(engine::Playable clip) {}
    virtual void OnLeaveClip(engine::Playable clip) { DestroySceneObject(); }
    virtual void DestroySceneObject();

protected:
    engine::Transform* Proxy() const;
};

// ---- battle move ----

class YarvObjectBattleMoveData : public engine::CopyableBehaviour<YarvObjectBattleMoveData, YarvTransformCtrlDataBase> {
public:
    MovePosType OffsetType = MovePosType::TARGET;
    glm::vec3 OffsetPos{0.0f};
    glm::vec3 EndPos{0.0f};

    // Unchanged (and the proxy left at the starting pose) when the owner or target it needs is missing.
    std::optional<glm::vec3> GetEndPos();
    void OnEnterClip(engine::Playable clip) override;
};
class YarvObjectBattleMoveClip : public YarvTransformCtrlClipBase {};

// ---- path ----

class YarvObjectPathData : public engine::CopyableBehaviour<YarvObjectPathData, YarvTransformCtrlDataBase> {
public:
    using PositionUnits = engine::CameraPath::PositionUnits;

    Space space = Space::ActorSpace;
    bool syncPosition = true;
    bool syncRotation = true;
    bool controlRotation = false;
    engine::Handle<engine::CameraPath> path;
    PositionUnits positionUnits = PositionUnits::Distance;
    float position = 0;
    SpaceSelect spaceSelect;
    engine::Handle<engine::Transform> controlledTransform;
    bool initted = false;
    // Set when the driven object opts out of path clips with a TrackMask carrying the Path flag.
    bool ignoredByMask = false;

    void Init(engine::Transform* controlled, const TargetSelect& targetSelect) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerProcessFrame(engine::Playable clip) override;
};

class YarvObjectPathClip : public YarvTransformCtrlClipBase {
public:
    // The camera path's object, by name or path.
    std::string path;
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

// ---- transition ----

enum class TransitionType : int32_t { BaseOnSelf = 0, BaseOnTarget = 1, Absolute = 2 };

struct TransitionParam {
    bool isFollow = false;
    TargetSelect followTarget;
    TransitionType transitionType = TransitionType::BaseOnSelf;
    glm::vec3 Value{0.0f};
    // Kept once found.
    engine::Handle<engine::Transform> targetTrans;

    bool IsBaseOnTarget() const { return transitionType == TransitionType::BaseOnTarget; }
    engine::Transform* GetTarget(YarvTimelineCtrl* player);
};

class YarvObjectTransitionData : public engine::CopyableBehaviour<YarvObjectTransitionData, YarvTransformCtrlDataBase> {
public:
    TransitionParam TransitionPos;
    TransitionParam TransitionRot;
    TransitionParam TransitionScale;
    glm::vec3 EndPos{0.0f};
    engine::Handle<engine::Transform> controlledTransform;

    glm::vec3 GetEndPos();
    glm::quat GetEndRot();
    glm::vec3 GetEndScale();
    void Init(engine::Transform* controlled, const TargetSelect& targetSelect) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerProcessFrame(engine::Playable clip) override;
};
class YarvObjectTransitionClip : public YarvTransformCtrlClipBase {};

// ---- turn to ----

class YarvObjectTurnToData : public engine::CopyableBehaviour<YarvObjectTurnToData, YarvTransformCtrlDataBase> {
public:
    TargetSelect targetObject;
    engine::Handle<engine::Transform> m_operatorTransform;
    engine::Handle<engine::Transform> m_targetTransform;
    glm::quat m_kTargetRotation{1.0f, 0.0f, 0.0f, 0.0f};

    void InitTargetSelect(const TargetSelect& operatorSelect);
    // False, with the rotation unchanged, when either selector picked nothing.
    bool GetRotation();
    void Init(engine::Transform* controlled, const TargetSelect& targetSelect) override;
    void OnEnterClip(engine::Playable clip) override;

private:
    bool hasRotation_ = false;
};
class YarvObjectTurnToClip : public YarvTransformCtrlClipBase {};

// ---- mixer and track ----

class YarvTransformCtrlMixer : public YarvStateMixer {
public:
    TargetSelect targetSelect;
    engine::Handle<engine::Transform> controlledTransform;
    engine::Handle<engine::SceneObject> oriSceneObject;

    void OnInit() override;
    void OnFirstFrame(engine::Playable playable, const engine::FrameData& info, engine::Object* bound) override;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerUpdate(const engine::FrameData& info, engine::Object* bound) override;
    void OnLeaveClip(engine::Playable clip) override;
    void OnMixerDestroy() override;

    static glm::quat AddQuaternion(const glm::quat& q1, const glm::quat& q2);
    static glm::quat ScaleQuaternion(const glm::quat& q, float f);
};

class YarvTransformCtrlTrack : public YarvTrackBase {
public:
    TargetSelect targetSelect;
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject* owner,
                                      int inputCount) const override;
};

void RegisterTransformCtrlTrack(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
