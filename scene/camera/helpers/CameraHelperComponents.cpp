/*
 * Enters the camera helper component types in a registry by name, so that scene data can create
 * them. CameraPropertyFollower and CamCfg also get named setters that write authored values into
 * their members.
 */
#include "scene/camera/helpers/CameraHelperComponents.h"

#include "engine/assets/FieldSetters.h"
#include "scene/camera/helpers/AdjustCameraFov.h"
#include "scene/camera/helpers/CameraHelpers.h"

namespace YarvGame {

void RegisterCameraHelperComponents(engine::ComponentRegistry& r) {
    using namespace engine::fields;
    Add<AdjustCameraFovCtrl>(r, "AdjustCameraFovCtrl");
    Add<AdjustCamFovCfg>(r, "AdjustCamFovCfg");
    auto& follower = Add<CameraPropertyFollower>(r, "CameraPropertyFollower").fields;
    // The member holds a bit mask rather than one choice: 3 means Position (1) and Rotation (2)
    // together, and the initial 0 copies nothing.
    follower["selectedProperty"] = Enum(&CameraPropertyFollower::selectedProperty);
    follower["updateType"] = Enum(&CameraPropertyFollower::updateType);
    follower["source"] = OfComponent<CameraPropertyFollower>(NodeComponent(&CameraPropertyFollower::source));
    follower["follower"] = OfComponent<CameraPropertyFollower>(NodeComponent(&CameraPropertyFollower::follower));
    Add<RenderDepthCamera>(r, "RenderDepthCamera");
    Add<ResetCameraTransform>(r, "ResetCameraTransform");
    auto& cfg = Add<CamCfg>(r, "CamCfg").fields;
    cfg["vectorSmooth"] = Float(&CamCfg::vectorSmooth);
    cfg["rotationSmooth"] = Float(&CamCfg::rotationSmooth);
    cfg["debugMode"] = Bool(&CamCfg::debugMode);
    // A vector goes through a lambda that assigns the whole value, unlike the scalars above, which
    // are bound by member pointer.
    cfg["offset_config"] = Set<CamCfg, glm::vec3>([](CamCfg& c, const glm::vec3& v) { c.offset_config = v; });
}

}  // namespace YarvGame
