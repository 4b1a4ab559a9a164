#pragma once
// The virtual-camera system as data and a minimal solver: virtual cameras with a lens, follow and
// look-at targets and a body stage (a transposer that keeps an offset from its target, or a dolly
// that runs on a waypoint path), the camera-offset extension, the mixing camera with eight child
// weights, and the brain that makes the highest-priority live camera active, raises its activated
// event (new, old) and places the camera. No damping and no blends: a blend is a flag tests set.
// A caller (a timeline's camera track) may hold an override: it names an outgoing and an incoming camera
// and the incoming one's weight; while any override is held, the latest one decides the active camera.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

struct LensSettings {
    float FieldOfView = 60.0f;
    float OrthographicSize = 5.0f;
    float NearClipPlane = 0.1f;
    float FarClipPlane = 5000.0f;
    float Dutch = 0.0f;
};

// Anything the brain can make live: a virtual camera or a mixing camera.
class VirtualCameraBase : public Component {
public:
    int32_t priority = 10;

    // Places the camera's own transform for this frame.
    virtual void UpdateCameraState(const glm::vec3& worldUp, float deltaTime) = 0;
    // How many times the camera was placed (recorded, for tests).
    int32_t stateUpdates() const { return stateUpdates_; }

    void OnEnable() override;
    void OnDisable() override;
    // Enabled cameras on active objects, oldest enable first.
    static const std::vector<VirtualCameraBase*>& Live();

protected:
    VirtualCameraBase() = default;
    VirtualCameraBase(const VirtualCameraBase& other) : Component(other), priority(other.priority) {}
    int32_t stateUpdates_ = 0;
};

class VirtualCamera;

// The stage that positions a virtual camera; one per camera, on the camera's object.
class CameraBodyStage : public Component {
public:
    // Where the camera goes this frame, given where it is.
    virtual glm::vec3 Position(const VirtualCamera& camera, const glm::vec3& current) const = 0;
};

// Keeps the camera at an offset from its follow target, in the target's frame.
class Transposer : public CameraBodyStage {
public:
    glm::vec3 m_FollowOffset{0.0f, 0.0f, -10.0f};
    float m_XDamping = 1.0f;
    float m_YDamping = 1.0f;
    float m_ZDamping = 1.0f;
    glm::vec3 Position(const VirtualCamera& camera, const glm::vec3& current) const override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Transposer>(*this); }
};

// A path through waypoints (local to the path's object), measured in waypoint index units: position
// 1.5 lies halfway between the second and third waypoint. Straight segments.
class CameraPath : public Component {
public:
    std::vector<glm::vec3> m_Waypoints;
    bool m_Looped = false;

    float MinPos() const { return 0.0f; }
    float MaxPos() const;
    // Clamped to the path (wrapped when looped); the object's position without waypoints.
    glm::vec3 EvaluatePositionAtUnit(float pos) const;
    glm::vec3 EvaluateLocalPositionAtUnit(float pos) const;

    // Positions along the path in other units: waypoint units, world distance from the start, or 0..1 of
    // the whole length.
    enum class PositionUnits : int32_t { PathUnits = 0, Distance = 1, Normalized = 2 };
    // In world units, the object's scale included; 0 without two waypoints.
    float PathLength() const;
    float ToNativePathUnits(float pos, PositionUnits units) const;
    float FromPathNativeUnits(float pos, PositionUnits units) const;
    glm::vec3 EvaluatePositionAtUnit(float pos, PositionUnits units) const;
    // Local forward along the segment there, local up toward the object's up; the object's rotation
    // where the path has no direction.
    glm::quat EvaluateOrientationAtUnit(float pos, PositionUnits units) const;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<CameraPath>(*this); }
};

// Runs the camera along a path at `m_PathPosition`, shifted by `m_PathOffset` in the path's frame.
class TrackedDolly : public CameraBodyStage {
public:
    Handle<CameraPath> m_Path;
    float m_PathPosition = 0.0f;
    glm::vec3 m_PathOffset{0.0f};
    // Damping along the path (kept; the solver places the camera at once).
    float m_ZDamping = 1.0f;
    glm::vec3 Position(const VirtualCamera& camera, const glm::vec3& current) const override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<TrackedDolly>(*this); }
    void RemapReferences(const ObjectRemap& remap) override { m_Path = remap(m_Path); }
};

// Shifts the placed camera by an offset in its own frame.
class CameraOffsetExtension : public Component {
public:
    glm::vec3 m_Offset{0.0f};
    std::unique_ptr<Component> Clone() const override { return std::make_unique<CameraOffsetExtension>(*this); }
};

// A noise profile: layers of noise on the camera's position and on its rotation, each an amplitude and a
// frequency per axis. Shared by every stage that names it.
struct NoiseSettings {
    struct Layer {
        glm::vec3 amplitude{0.0f};
        glm::vec3 frequency{0.0f};
    };
    std::string name;
    std::vector<Layer> position;
    std::vector<Layer> orientation;
};

// The noise stage of a virtual camera: its profile scaled by the two gains. Data only; nothing shakes.
class MultiChannelNoise : public Component {
public:
    std::shared_ptr<const NoiseSettings> m_NoiseProfile;
    float m_AmplitudeGain = 1.0f;
    float m_FrequencyGain = 1.0f;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<MultiChannelNoise>(*this); }
};

class VirtualCamera : public VirtualCameraBase {
public:
    LensSettings m_Lens;
    Handle<Transform> m_Follow;
    Handle<Transform> m_LookAt;

    Transform* Follow() const { return m_Follow.Get(); }
    Transform* LookAt() const { return m_LookAt.Get(); }
    // The body stage on this camera's object, or nullptr.
    CameraBodyStage* Body() const;
    template <class T>
    T* GetBody() const {
        return dynamic_cast<T*>(Body());
    }
    // The first noise stage on this camera's object, or nullptr.
    MultiChannelNoise* Noise() const;
    // A new noise stage on this camera's object, beside any it has (each caller removes its own).
    MultiChannelNoise* AddNoise();
    // The body first, then the look-at turn, then the offset extension.
    void UpdateCameraState(const glm::vec3& worldUp, float deltaTime) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<VirtualCamera>(*this); }
    void RemapReferences(const ObjectRemap& remap) override {
        m_Follow = remap(m_Follow);
        m_LookAt = remap(m_LookAt);
    }
};

// Blends the child virtual cameras on its object's children by the eight weights.
class MixingCamera : public VirtualCameraBase {
public:
    static constexpr int kMaxChildren = 8;
    std::array<float, kMaxChildren> m_Weights{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

    float GetWeight(int index) const;
    void SetWeight(int index, float weight);
    // By child camera: a camera that is not among the first eight children logs a warning and reads 0.
    float GetWeight(const VirtualCamera* camera) const;
    void SetWeight(const VirtualCamera* camera, float weight);
    // The slot of a child camera, -1 when it is not one of the first eight. Allocates nothing.
    int SlotOf(const VirtualCamera* camera) const;
    // Child virtual cameras, direct children in sibling order, at most eight.
    std::vector<VirtualCamera*> ChildCameras() const;
    void UpdateCameraState(const glm::vec3& worldUp, float deltaTime) override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<MixingCamera>(*this); }
};

class CameraBrain : public Component {
public:
    using ActivatedHandler = std::function<void(VirtualCameraBase* incoming, VirtualCameraBase* outgoing)>;

    bool isBlending = false;
    glm::vec3 m_DefaultWorldUp{0.0f, 1.0f, 0.0f};
    // The two ends of the running blend (read while blending; tests set them with the flag).
    struct Blend {
        Handle<VirtualCameraBase> CamA;
        Handle<VirtualCameraBase> CamB;
    };
    Blend ActiveBlend;

    bool IsBlending() const { return isBlending; }
    // Where the output camera looks: the brain's own object is the camera it places.
    glm::vec3 forward() const { return transform()->forward(); }
    VirtualCameraBase* ActiveVirtualCamera() const { return active_.Get(); }
    // Handlers keyed by their owner.
    void AddActivated(const void* key, ActivatedHandler handler) { activated_.emplace_back(key, std::move(handler)); }
    void RemoveActivated(const void* key);
    size_t activatedHandlers() const { return activated_.size(); }

    // One held override: from camA to camB at weight (of camB); deltaTime -1 asks for a cut.
    struct Override {
        int32_t id = -1;
        Handle<VirtualCameraBase> camA, camB;
        float weightB = 0;
        float deltaTime = 0;
    };
    // Sets the override of that id (or a new one for -1 or an id not held) and returns its id.
    int32_t SetCameraOverride(int32_t overrideId, VirtualCameraBase* camA, VirtualCameraBase* camB, float weightB,
                              float deltaTime);
    // Drops the override of that id; an id not held is ignored.
    void ReleaseCameraOverride(int32_t overrideId);
    const std::vector<Override>& overrides() const { return overrides_; }
    // Every SetCameraOverride call in order, for tests that follow a blend over frames.
    const std::vector<Override>& overrideCalls() const { return overrideCalls_; }
    // Forgets the recorded calls, keeping their storage (a long run that records nothing new).
    void ClearOverrideCalls() { overrideCalls_.clear(); }

    // Picks the live camera of highest priority (the latest enabled among equals), or the camera the
    // latest override with a camera leans to, raises the event on a change and places the active camera.
    void LateUpdate() override;
    std::unique_ptr<Component> Clone() const override;

private:
    Handle<VirtualCameraBase> active_;
    std::vector<std::pair<const void*, ActivatedHandler>> activated_;
    std::vector<Override> overrides_;
    std::vector<Override> overrideCalls_;
    int32_t nextOverrideId_ = 1;
};

}  // namespace engine
