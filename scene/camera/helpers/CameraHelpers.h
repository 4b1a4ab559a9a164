#pragma once
// Small components and helpers on cameras and virtual cameras: a camera that copies chosen properties
// of another, a depth-texture camera, the follow damping of a virtual camera, saving and restoring a
// camera's local pose, the authored camera offset, and projection onto a camera's near plane.

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/physics/Plane.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/Camera.h"

namespace YarvGame {

enum class TargetProperty : int32_t {
    Position = 1,
    Rotation = 2,
    Scale = 4,
    ClearFlags = 8,
    CullingMask = 16,
    FieldOfView = 32,
    NearClipPlane = 64,
    FarClipPlane = 128,
    Depth = 256,
};
constexpr TargetProperty operator|(TargetProperty a, TargetProperty b) {
    return static_cast<TargetProperty>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}

enum class UpdateType : int32_t { EveryFrame = 0, LateInFrame = 1, PhysicsStep = 2 };

class CameraPropertyFollower : public engine::Component {
public:
    TargetProperty selectedProperty = static_cast<TargetProperty>(0);
    UpdateType updateType = UpdateType::EveryFrame;
    engine::Handle<engine::Camera> source;
    engine::Handle<engine::Camera> follower;

    void SetTargetProperty(int32_t flags) { selectedProperty = static_cast<TargetProperty>(flags); }
    // Copies the selected properties now; nothing unless both cameras exist.
    void Follow();

    void Update() override {
        if (updateType == UpdateType::EveryFrame) Follow();
    }
    void LateUpdate() override {
        if (updateType == UpdateType::LateInFrame) Follow();
    }
    void FixedUpdate() override {
        if (updateType == UpdateType::PhysicsStep) Follow();
    }
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<CameraPropertyFollower>(*this);
    }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        source = remap(source);
        follower = remap(follower);
    }

private:
    bool Has(TargetProperty p) const { return (static_cast<int32_t>(selectedProperty) & static_cast<int32_t>(p)) != 0; }
};

class RenderDepthCamera : public engine::Component {
public:
    engine::Handle<engine::Shader> replaceShader;

    void Start() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<RenderDepthCamera>(*this); }
};

class VirtualCamExtensions {
public:
    // The transposer's X, Y and Z damping; an InvalidOperationException when the camera's body is
    // another stage or none, an ArgumentNullException without a camera.
    static void SetVCMDamping(engine::VirtualCamera* camera, float x, float y, float z);
};

class ResetCameraTransform : public engine::Component {
public:
    glm::vec3 m_kPos{0.0f};
    glm::quat m_kRot{0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_kScale{0.0f};
    glm::vec3 m_kParentPos{0.0f};
    glm::quat m_kParentRot{0.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 m_kParentScale{0.0f};

    void Save();
    // Restores what Save recorded: a parent only when one was there at Save time, nothing before a Save.
    void Reset();
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ResetCameraTransform>(*this); }

private:
    bool saved_ = false;
    bool parentSaved_ = false;
};

// Authoring data: the camera point is the object's position minus its rotation applied to
// `offset_config`. Read by the scripts and timelines; the editor aid is not part of the client.
class CamCfg : public engine::Component {
public:
    glm::vec3 offset_config{0.0f};
    float vectorSmooth = 0.6f;
    float rotationSmooth = 8.0f;
    bool debugMode = false;

    glm::vec3 CameraPoint() const;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<CamCfg>(*this); }
};

class CameraNearPlane {
public:
    engine::Plane NearPlane;
    glm::vec3 Center{0.0f};
    glm::vec3 Forward{0.0f, 0.0f, 1.0f};

    CameraNearPlane() = default;
    explicit CameraNearPlane(engine::Camera* camera) { SetCamera(camera); }
    void SetCamera(engine::Camera* camera);
    // `p` moved along the view direction onto the near plane; false (and zero) when the plane is not
    // ahead of it.
    bool ProjectPoint(const glm::vec3& p, glm::vec3& projected) const;

private:
    engine::Ray ray_;
};

}  // namespace YarvGame
