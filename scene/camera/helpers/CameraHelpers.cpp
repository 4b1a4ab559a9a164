/*
 * Copies, records and restores camera state for a handful of small helpers, and binds them to Lua
 * at the end. Most work directly on the camera of their own scene object, or on cameras handed to
 * them, and do nothing when there is none; the damping setter throws instead. Two of them depend
 * on call order: ResetCameraTransform needs a Save before Reset has any effect, and
 * CameraNearPlane works on a snapshot, so SetCamera must run again after the camera has moved or
 * turned.
 */
#include "scene/camera/helpers/CameraHelpers.h"

#include <string>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/script/LuaClass.h"

namespace YarvGame {

// Tests each flag by itself, so a mask of 33 (1 + 32) copies the position and the field of view
// and leaves the rest of the follower alone. Position and rotation are copied through the plain
// accessors, but scale through the local ones, so parents with different scales still make a
// difference.
void CameraPropertyFollower::Follow() {
    engine::Camera* from = source.Get();
    engine::Camera* to = follower.Get();
    if (!from || !to) return;
    if (Has(TargetProperty::Position)) to->transform()->SetPosition(from->transform()->position());
    if (Has(TargetProperty::Rotation)) to->transform()->SetRotation(from->transform()->rotation());
    if (Has(TargetProperty::Scale)) to->transform()->SetLocalScale(from->transform()->localScale());
    if (Has(TargetProperty::ClearFlags)) to->clearFlags = from->clearFlags;
    if (Has(TargetProperty::CullingMask)) to->cullingMask = from->cullingMask;
    if (Has(TargetProperty::FieldOfView)) to->fieldOfView = from->fieldOfView;
    if (Has(TargetProperty::NearClipPlane)) to->nearClipPlane = from->nearClipPlane;
    if (Has(TargetProperty::FarClipPlane)) to->farClipPlane = from->farClipPlane;
    if (Has(TargetProperty::Depth)) to->depth = from->depth;
}

void RenderDepthCamera::Start() {
    auto* camera = sceneObject()->GetComponent<engine::Camera>();
    if (!camera) return;
    camera->depthTextureMode = engine::DepthTextureMode::Depth;
    // The replacement shader is optional; without one the camera only gets its depth texture mode.
    if (replaceShader) camera->SetReplacementShader(replaceShader, "RenderType");
}

// Start keeps no record of an earlier mode, so None is what the camera is left with, whatever it
// had before.
void RenderDepthCamera::OnDestroy() {
    if (auto* camera = sceneObject()->GetComponent<engine::Camera>())
        camera->depthTextureMode = engine::DepthTextureMode::None;
}

void VirtualCamExtensions::SetVCMDamping(engine::VirtualCamera* camera, float x, float y, float z) {
    if (!camera) throw engine::ArgumentNullException("SetVCMDamping: no virtual camera");
    auto* transposer = camera->GetBody<engine::Transposer>();
    // Both checks come before the first write, so a throw leaves all three damping values as they
    // were.
    if (!transposer)
        throw engine::InvalidOperationException("SetVCMDamping: the body of " + camera->name() +
                                                " is not a transposer");
    transposer->m_XDamping = x;
    transposer->m_YDamping = y;
    transposer->m_ZDamping = z;
}

// Records local values, for the camera and for its direct parent only; ancestors above that are
// not covered. A later Save overwrites the earlier record.
void ResetCameraTransform::Save() {
    auto* camera = sceneObject()->GetComponent<engine::Camera>();
    if (!camera) return;
    engine::Transform* t = camera->transform();
    m_kPos = t->localPosition();
    m_kRot = t->localRotation();
    m_kScale = t->localScale();
    saved_ = true;
    // Cleared before the parent is looked at. Otherwise a second Save, made after the camera lost
    // its parent, would leave the old parent record marked as valid.
    parentSaved_ = false;
    if (engine::Transform* parent = t->parent()) {
        m_kParentPos = parent->localPosition();
        m_kParentRot = parent->localRotation();
        m_kParentScale = parent->localScale();
        parentSaved_ = true;
    }
}

// The record is kept afterwards, so one Save can serve several Resets.
void ResetCameraTransform::Reset() {
    auto* camera = sceneObject()->GetComponent<engine::Camera>();
    // Before a Save the records are zero, and a zero rotation is no rotation at all.
    if (!camera || !saved_) return;
    engine::Transform* t = camera->transform();
    t->SetLocalPosition(m_kPos);
    t->SetLocalRotation(m_kRot);
    t->SetLocalScale(m_kScale);
    // The recorded pose is written to the parent the camera has now; nothing checks that it is the
    // parent seen by Save.
    if (engine::Transform* parent = t->parent(); parent && parentSaved_) {
        parent->SetLocalPosition(m_kParentPos);
        parent->SetLocalRotation(m_kParentRot);
        parent->SetLocalScale(m_kParentScale);
    }
}

// The offset is turned into the object's frame before it is subtracted. An unrotated object at (0,
// 5, 0) with an offset of (0, 1, 4) gives (0, 4, -4).
glm::vec3 CamCfg::CameraPoint() const { return transform()->position() - transform()->rotation() * offset_config; }

void CameraNearPlane::SetCamera(engine::Camera* camera) {
    // A null camera keeps the plane of the last one, or the defaults if there was none.
    if (!camera) return;
    Forward = camera->transform()->forward();
    // A camera at the origin with forward (0, 0, 1) and a near distance of 0.3 puts Center at (0,
    // 0, 0.3).
    Center = camera->transform()->position() + Forward * camera->nearClipPlane;
    NearPlane = engine::Plane(Forward, Center);
    // Only the direction is kept; ProjectPoint fills in the origin for each point on its own copy
    // of the ray.
    ray_.direction = Forward;
}

// The distance to the plane is measured along the view direction. With the plane at z = 0.3 and
// forward (0, 0, 1), the point (1, 2, -1) has an `enter` of 1.3 and lands on (1, 2, 0.3).
bool CameraNearPlane::ProjectPoint(const glm::vec3& p, glm::vec3& projected) const {
    engine::Ray ray = ray_;
    ray.origin = p;
    float enter = 0.0f;
    if (NearPlane.Raycast(ray, enter)) {
        projected = p + ray.direction * enter;
        return true;
    }
    projected = glm::vec3(0.0f);
    return false;
}

YARV_LUA_PUBLISH(CameraHelpers) {
    engine::LuaEnum<TargetProperty>("TargetProperty")
        .Value("Position", TargetProperty::Position)
        .Value("Rotation", TargetProperty::Rotation)
        .Value("Scale", TargetProperty::Scale)
        .Value("ClearFlags", TargetProperty::ClearFlags)
        .Value("CullingMask", TargetProperty::CullingMask)
        .Value("FieldOfView", TargetProperty::FieldOfView)
        .Value("NearClipPlane", TargetProperty::NearClipPlane)
        .Value("FarClipPlane", TargetProperty::FarClipPlane)
        .Value("Depth", TargetProperty::Depth);
    engine::LuaEnum<UpdateType>("UpdateType")
        .Value("EveryFrame", UpdateType::EveryFrame)
        .Value("LateInFrame", UpdateType::LateInFrame)
        .Value("PhysicsStep", UpdateType::PhysicsStep);
    // SetTargetProperty takes a plain integer, which lets a script pass a sum of TargetProperty
    // values.
    engine::LuaClass<CameraPropertyFollower>("CameraPropertyFollower")
        .Field("selectedProperty", &CameraPropertyFollower::selectedProperty)
        .Field("updateType", &CameraPropertyFollower::updateType)
        .Field("source", &CameraPropertyFollower::source)
        .Field("follower", &CameraPropertyFollower::follower)
        .Method("SetTargetProperty", &CameraPropertyFollower::SetTargetProperty);
    engine::LuaClass<RenderDepthCamera>("RenderDepthCamera").Field("replaceShader", &RenderDepthCamera::replaceShader);
    engine::LuaClass<VirtualCamExtensions>("VirtualCamExtensions")
        .Static("SetVCMDamping", &VirtualCamExtensions::SetVCMDamping);
    // The scripts call it as a method of the virtual camera too.
    engine::LuaClass<engine::VirtualCamera>("VirtualCamera")
        .Method("SetVCMDamping", &VirtualCamExtensions::SetVCMDamping);
    engine::LuaClass<ResetCameraTransform>("ResetCameraTransform")
        .Method("Save", &ResetCameraTransform::Save)
        .Method("Reset", &ResetCameraTransform::Reset);
    // Scripts get the authored values only; CameraPoint is not bound here.
    engine::LuaClass<CamCfg>("CamCfg")
        .Field("offset_config", &CamCfg::offset_config)
        .Field("vectorSmooth", &CamCfg::vectorSmooth)
        .Field("rotationSmooth", &CamCfg::rotationSmooth)
        .Field("debugMode", &CamCfg::debugMode);
    engine::LuaClass<CameraNearPlane>("CameraNearPlane")
        .Constructor<>()
        .Constructor<engine::Camera*>()
        .Method("SetCamera", &CameraNearPlane::SetCamera)
        .Method("ProjectPoint", &CameraNearPlane::ProjectPoint)
        .Field("Center", &CameraNearPlane::Center)
        .Field("Forward", &CameraNearPlane::Forward);
}

}  // namespace YarvGame
