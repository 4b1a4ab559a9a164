#pragma once
// Cameras as the interface needs them: projection settings, the conversions between world and screen
// points, and renders that are counted rather than drawn. The screen is Screen's size.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

// The points p with dot(normal, p) + distance = 0. The default plane has a zero normal, which no ray meets.
struct Plane {
    glm::vec3 normal{0.0f};
    float distance = 0.0f;

    Plane() = default;
    // Through `point`, with the normal normalised.
    Plane(const glm::vec3& inNormal, const glm::vec3& point);
    // Where the ray meets the plane in front of its origin: true with the distance along the ray; false
    // (enter 0) for a ray parallel to it, and false with a negative enter for a plane behind the origin.
    bool Raycast(const Ray& ray, float& enter) const;
};

class Camera : public Component {
public:
    bool orthographic = false;
    float orthographicSize = 5.0f;
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Handle<RenderTexture> targetTexture;
    float depth = 0.0f;        // draw order among cameras
    int32_t cullingMask = -1;  // layers drawn; 0 draws nothing

    // Width over height of what the camera draws: the screen's.
    float aspect() const;
    glm::mat4 projectionMatrix() const;
    // Screen pixels (origin lower left) with the distance from the camera in z, and back.
    glm::vec3 WorldToScreenPoint(const glm::vec3& world) const;
    Ray ScreenPointToRay(glm::vec2 screen) const;
    // The world point at screen pixels (x, y) that lies `screen.z` in front of the camera.
    glm::vec3 ScreenToWorldPoint(const glm::vec3& screen) const;

    // The first enabled camera on an active object tagged "MainCamera"; nullptr when there is none.
    static Camera* main();

    // A render into the target (or the screen): nothing is drawn, the render is counted.
    void Render() { ++renderCount_; }
    int renderCount() const { return renderCount_; }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Camera>(*this); }

private:
    int renderCount_ = 0;
};

}  // namespace engine
