#pragma once
// Cameras as the interface needs them: projection settings, the conversions between world and screen
// points, and renders that are counted rather than drawn. The screen is Screen's size.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

enum class CameraClearFlags : int32_t { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };
// Extra textures a camera renders besides its image (flags).
enum class DepthTextureMode : int32_t { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };
// What a camera is for, as bits so that passes can test a set of kinds at once.
enum class CameraType : int32_t { Game = 1, SceneView = 2, Preview = 4, VR = 8, Reflection = 16 };

class Camera : public Component {
public:
    CameraType cameraType = CameraType::Game;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Handle<RenderTexture> targetTexture;
    float depth = 0.0f;        // draw order among cameras
    int32_t cullingMask = -1;  // layers drawn; 0 draws nothing
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    DepthTextureMode depthTextureMode = DepthTextureMode::None;
    glm::vec4 backgroundColor{0.19f, 0.3f, 0.47f, 0.0f};
    bool allowHDR = true;
    bool allowMSAA = true;

    // Renders every object with `shader` where its tag `replacementTag` matches (recorded).
    void SetReplacementShader(Handle<Shader> shader, std::string replacementTag);
    void ResetReplacementShader();
    Shader* replacementShader() const { return replacementShader_.Get(); }
    const std::string& replacementTag() const { return replacementTag_; }

    // Width over height of what the camera draws: the screen's, unless one was set.
    float aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0.0f; }
    // From its fields, unless one was set; set, it stays until reset whatever the fields say.
    glm::mat4 projectionMatrix() const;
    void SetProjectionMatrix(const glm::mat4& projection);
    void ResetProjectionMatrix() { projectionSet_ = false; }
    // World to view: the transform's inverse, unless one was set (a reflection, say).
    glm::mat4 worldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const glm::mat4& view);
    void ResetWorldToCameraMatrix() { viewSet_ = false; }
    // What the camera culls with: projection x world-to-camera, unless one was set (another camera's
    // frustum, say).
    glm::mat4 cullingMatrix() const;
    void SetCullingMatrix(const glm::mat4& culling);
    void ResetCullingMatrix() { cullingSet_ = false; }
    // Screen pixels (origin lower left) with the distance from the camera in z, and back.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    Ray ScreenPointToRay(glm::vec2 screen) const;
    // The world point at screen pixels (x, y) that lies `screen.z` in front of the camera.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;
    // The same from viewport fractions (0..1 across the screen, origin lower left).
    glm::vec3 ViewportToWorldPoint(const glm::vec3& viewport) const;

    // The first enabled camera on an active object tagged "MainCamera"; nullptr when there is none.
    static Camera* main();

    // A render into the target (or the screen): nothing is drawn, the render is counted.
    void Render() { ++renderCount_; }
    int renderCount() const { return renderCount_; }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Camera>(*this); }

    Camera() = default;
    // A copy is listed once it is enabled, like any new camera.
    Camera(const Camera& other);
    ~Camera() override;
    void OnEnable() override;
    void OnDisable() override;
    // Cameras enabled on active objects, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

private:
    int renderCount_ = 0;
    float aspect_ = 0.0f;
    Handle<Shader> replacementShader_;
    std::string replacementTag_;
    glm::mat4 projection_{1.0f};
    glm::mat4 view_{1.0f};
    glm::mat4 culling_{1.0f};
    bool projectionSet_ = false;
    bool viewSet_ = false;
    bool cullingSet_ = false;
    bool listed_ = false;
};

}  // namespace engine
