#pragma once
// The animated clip of the virtual-camera track: for its span a temporary rig under the player carries a
// virtual camera that plays an authored camera animation, placed by the owner, the target or a formation
// centre, optionally moved along the owner's run towards the target, and optionally shown mirrored for the
// side that calls for it.

#include <memory>

#include <glm/vec3.hpp>

#include "engine/anim/Animator.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/playables/Playable.h"
#include "engine/ui/Camera.h"
#include "foundation/toolkit/FloatRange.h"
#include "tracks/core/CameraFocusTrack.h"
#include "tracks/frame/VirtualCamTrack.h"

namespace engine {
class TimelineTypeRegistry;
}  // namespace engine

namespace YarvGame::UI {
class CameraMirrorLogic;
}

namespace YarvTimeline {

class IActor;

class YarvVirtualCamAnimationV2Data : public YarvVirtualCamDataBase {
public:
    YarvVirtualCamAnimationV2Data() = default;
    // Only the authored fields: a copy is made from the template before anything runs.
    YarvVirtualCamAnimationV2Data(const YarvVirtualCamAnimationV2Data& other);
    ~YarvVirtualCamAnimationV2Data() override;
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override {
        return std::make_unique<YarvVirtualCamAnimationV2Data>(*this);
    }

    CameraPos StartPos = CameraPos::SELF_NO_ROTATE;
    engine::Handle<engine::AnimationClip> AnimClip;
    bool MirrorCameraEnemy = true;
    bool MirrorCameraSelf = false;
    FloatRange lerpDuration{0.0f, 1.0f};
    bool autoFieldOfView = false;
    float fieldOfView = 35.0f;
    engine::Handle<engine::SceneObject> lightPrefab;
    glm::vec3 lightPos{0.0f};
    float nearClipPlane = 0.0f;
    float farClipPlane = 0.0f;

    // Run time, from entry to leave.
    glm::vec3 m_kParentStartPos{0.0f};
    glm::vec3 m_kParentEndPos{0.0f};
    engine::Handle<engine::SceneObject> dynamicCameraRig;
    engine::Handle<engine::VirtualCamera> virtualCamera;
    engine::Handle<engine::Animator> animator;
    engine::Handle<engine::Camera> camera;

    bool IsMirror(IActor* actor) const;
    void OnEnterClip(engine::Playable clip) override;
    void OnMixerProcessFrame(engine::Playable clip) override;
    void OnLeaveClip(engine::Playable clip) override;

    YarvGame::UI::CameraMirrorLogic* cameraMirrorLogic() const { return cameraMirrorLogic_.get(); }
    // The animation's input and its mixer in the private graph (null playables outside the clip).
    engine::Playable animationInput() const { return clipPlayable_; }
    engine::Playable animationMixer() const { return mixerPlayable_; }

private:
    void PlaceRig();
    void ReleaseGraph();

    engine::Handle<engine::SceneObject> node_;
    std::unique_ptr<YarvGame::UI::CameraMirrorLogic> cameraMirrorLogic_;
    std::unique_ptr<engine::PlayableGraph> graph_;
    engine::Playable mixerPlayable_;
    engine::Playable clipPlayable_;
};

class YarvVirtualCamAnimationV2Clip : public YarvVirtualCamClipBase {
public:
    engine::ClipCaps clipCaps() const override;
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject* owner) const override;
    // The animation's length in whole frames; the engine's default clip length without one.
    double Duration() const;
    // The animation's name, or "Invalid".
    std::string DisplayName() const;
    static constexpr double kDefaultClipDuration = 5.0;
};

void RegisterVirtualCamAnimationClip(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
