#pragma once
// Three clip kinds of the virtual-camera track that move a camera in their per-frame hook, before the mixer
// reads it for the blend: the battle focus (a temporary camera where the battle's follow camera is, aimed at
// selected actor nodes), the sphere focus (a scene camera behind the bounding sphere of selected actors,
// along the brain's view) and the path clip (a scene camera running along a path, forwards or back).

#include <functional>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/maths/Curve.h"
#include "engine/ui/Camera.h"
#include "tracks/frame/FamilyFrame.h"
#include "tracks/frame/VirtualCamTrack.h"

namespace engine {
class TimelineTypeRegistry;
class TrackedDolly;
}  // namespace engine

namespace YarvTimeline {

struct BattleFoucsParam {
    float focusFOV = 0.0f;
    bool updateAimPosPerFrame = false;
    glm::vec3 aimOffset{0.0f};
    SharedList<VirtualCamTargetSelectPlus> targets;
};

class YarvBattleFocusTrackData : public YarvVirtualCamDataBase {
public:
    YarvBattleFocusTrackData() = default;
    YarvBattleFocusTrackData(const YarvBattleFocusTrackData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvBattleFocusTrackData>(*this);
    }

    bool onlyWorkForHome = true;
    float focusFOV = 0.0f;
    bool updateAimPosPerFrame = false;
    glm::vec3 aimOffset{0.0f};
    SharedList<VirtualCamTargetSelectPlus> targets;
    bool useNewParamForEnemy = false;
    BattleFoucsParam EnemyParam;
    // The battle's follow camera; the scripts set it.
    static inline std::function<engine::VirtualCamera*()> GetFollowCamera;

    engine::Handle<engine::SceneObject> dynamicCameraRig;
    engine::Handle<engine::VirtualCamera> virtualCamera;
    engine::Handle<engine::Camera> camera;
    std::vector<engine::Handle<engine::Transform>> targetTras;
    glm::vec3 aimPos{0.0f};

    // Whether the clip works at all: there is a follow camera, and the owner is on the home side unless the
    // clip works for both (the inherited IsValid says whether the mixer has a camera to show).
    bool IsFocusValid() const;
    static engine::VirtualCamera* FollowCamera();
    glm::vec3 AimPoint() const;

    void OnEnterClip(engine::Playable clip) override;
    void OnMixerProcessFrame(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
};

class YarvBattleFocusTrackClip : public YarvVirtualCamClipBase {
public:
    bool onlyWorkForHome = true;
    float focusFOV = 0.0f;
    bool updateAimPosPerFrame = false;
    glm::vec3 aimOffset{0.0f};
    SharedList<VirtualCamTargetSelectPlus> targets;
    bool useNewParamForEnemy = false;
    BattleFoucsParam EnemyParam;

    // No owner, an owner without an actor, or an owner of force 0 or 1.
    static bool IsHome(const YarvDataBase& data);
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvVirtualCamSphereFocusData : public YarvVirtualCamDataBase {
public:
    YarvVirtualCamSphereFocusData() = default;
    YarvVirtualCamSphereFocusData(const YarvVirtualCamSphereFocusData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvVirtualCamSphereFocusData>(*this);
    }

    SharedList<VirtualCamTargetSelectPlus> targets;
    float outterRadius = 0.0f;
    float offsetOfWY = 0.0f;
    glm::vec3 direction{0.0f};
    glm::vec3 center{0.0f};
    float radius = 0.0f;

    void OnMixerProcessFrame(engine::Playable clip) override;

private:
    // The kept selections' transforms, reused every frame.
    std::vector<engine::Transform*> found_;
};

class YarvVirtualCamSphereFocusClip : public YarvVirtualCamClipBase {
public:
    SharedList<VirtualCamTargetSelectPlus> targets;
    float outterRadius = 0.0f;
    float offsetOfWY = 0.0f;
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

class YarvVirtualCamPathData : public YarvVirtualCamDataBase {
public:
    YarvVirtualCamPathData() = default;
    YarvVirtualCamPathData(const YarvVirtualCamPathData&) = default;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvVirtualCamPathData>(*this);
    }

    TargetSelect virtualCameraTarget;
    TargetSelect virtualCamPathTarget;
    // Normalised clip time to normalised progress along the path; a curve without keys runs it evenly.
    engine::AnimationCurve factorCurve;

    engine::Handle<engine::VirtualCamera> virtualCamera;
    engine::Handle<engine::TrackedDolly> trackedDolly;
    float maxPos = 0.0f;
    bool isReverse = false;

    void OnEnterClip(engine::Playable clip) override;
    void OnMixerProcessFrame(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;
};

class YarvVirtualCamPathClip : public YarvVirtualCamClipBase {
public:
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
};

void RegisterFocusClips(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
