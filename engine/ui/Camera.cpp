/*
 * Keeps the list of enabled cameras and converts points between world space, screen pixels and
 * viewport fractions. OnEnable and OnDisable add and remove a camera in one process-wide list, and
 * the destructor removes it too, since the list holds raw pointers. The projection, view and
 * culling matrices are each derived on demand until one is set, and then read from the stored
 * copy. The point and ray conversions work from the projection fields and the transform, not from
 * those matrices, and they need a transform to be present.
 */
#include "engine/ui/Camera.h"

#include <algorithm>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Screen.h"

namespace engine {

Camera* Camera::main() {
    for (SceneObject* o : SceneObject::FindObjectsWithTag("MainCamera")) {
        for (Camera* c : o->GetComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    }
    return nullptr;
}

namespace {

std::vector<Camera*>& Listed() {
    static std::vector<Camera*> cameras;
    return cameras;
}

}  // namespace

// listed_ is the one member not copied, so it starts false. A copied true would make OnEnable
// return early and send OnDisable looking for an entry that was never added. A new field has to be
// added here by hand.
Camera::Camera(const Camera& other)
    : Component(other),
      cameraType(other.cameraType),
      orthographic(other.orthographic),
      orthographicSize(other.orthographicSize),
      fieldOfView(other.fieldOfView),
      nearClipPlane(other.nearClipPlane),
      farClipPlane(other.farClipPlane),
      targetTexture(other.targetTexture),
      depth(other.depth),
      cullingMask(other.cullingMask),
      clearFlags(other.clearFlags),
      depthTextureMode(other.depthTextureMode),
      backgroundColor(other.backgroundColor),
      allowHDR(other.allowHDR),
      allowMSAA(other.allowMSAA),
      renderCount_(other.renderCount_),
      aspect_(other.aspect_),
      replacementShader_(other.replacementShader_),
      replacementTag_(other.replacementTag_),
      projection_(other.projection_),
      view_(other.view_),
      culling_(other.culling_),
      projectionSet_(other.projectionSet_),
      viewSet_(other.viewSet_),
      cullingSet_(other.cullingSet_) {}

Camera::~Camera() { Camera::OnDisable(); }

void Camera::OnEnable() {
    if (listed_) return;
    Listed().push_back(this);
    listed_ = true;
}

void Camera::OnDisable() {
    if (!listed_) return;
    auto& cameras = Listed();
    // listed_ is true only while the pointer is in the list, so find succeeds; erasing at end()
    // would be undefined. Erasing shifts the later cameras down and so keeps the enabling order.
    cameras.erase(std::find(cameras.begin(), cameras.end(), this));
    listed_ = false;
}

// This is the live list: enabling or disabling a camera while walking it invalidates the
// iterators.
const std::vector<Camera*>& Camera::allCameras() { return Listed(); }

float Camera::aspect() const {
    // Zero, which ResetAspect writes, means unset. A 1920 x 1080 screen then gives about 1.78, and
    // a height of zero gives 1 instead of a division by zero.
    if (aspect_ > 0.0f) return aspect_;
    return Screen::height() > 0 ? float(Screen::width()) / float(Screen::height()) : 1.0f;
}

void Camera::SetProjectionMatrix(const glm::mat4& projection) {
    projection_ = projection;
    projectionSet_ = true;
}

glm::mat4 Camera::worldToCameraMatrix() const {
    if (viewSet_) return view_;
    const Transform* t = transform();
    return t ? t->worldToLocalMatrix() : glm::mat4(1.0f);
}

void Camera::SetWorldToCameraMatrix(const glm::mat4& view) {
    view_ = view;
    viewSet_ = true;
}

// The fallback goes through the two getters, so a projection or view that was set also changes the
// culling.
glm::mat4 Camera::cullingMatrix() const { return cullingSet_ ? culling_ : projectionMatrix() * worldToCameraMatrix(); }

void Camera::SetCullingMatrix(const glm::mat4& culling) {
    culling_ = culling;
    cullingSet_ = true;
}

glm::mat4 Camera::projectionMatrix() const {
    if (projectionSet_) return projection_;
    if (orthographic) {
        // orthographicSize is half the view's height: size 5 at aspect 2 spans -5..5 vertically
        // and -10..10 across.
        float h = orthographicSize;
        float w = h * aspect();
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world) const {
    const Transform* t = transform();
    glm::vec3 local = t->InverseTransformDirection(world - t->position());
    const float w = float(Screen::width());
    const float h = float(Screen::height());
    glm::vec2 ndc;
    if (orthographic) {
        ndc = {local.x / (orthographicSize * aspect()), local.y / orthographicSize};
    } else {
        const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
        // A point level with the camera would divide by zero; the tiny depth throws it far off
        // screen instead, while the returned z stays 0.
        const float z = local.z != 0.0f ? local.z : 1e-6f;
        ndc = {local.x / (z * tanHalf * aspect()), local.y / (z * tanHalf)};
    }
    // With a 90 degree field of view on 800 x 600, local (0, 5, 10) gives ndc.y = 5 / 10 = 0.5 and
    // so the pixel (400, 450) with z 10.
    return {(ndc.x + 1.0f) * 0.5f * w, (ndc.y + 1.0f) * 0.5f * h, local.z};
}

Ray Camera::ScreenPointToRay(glm::vec2 screen) const {
    const Transform* t = transform();
    const float w = float(Screen::width());
    const float h = float(Screen::height());
    glm::vec2 ndc{w > 0 ? screen.x / w * 2.0f - 1.0f : 0.0f, h > 0 ? screen.y / h * 2.0f - 1.0f : 0.0f};
    Ray ray;
    if (orthographic) {
        // Orthographic rays are parallel and start on the near plane; perspective rays start at
        // the camera itself.
        glm::vec3 offset{ndc.x * orthographicSize * aspect(), ndc.y * orthographicSize, nearClipPlane};
        ray.origin = t->position() + t->TransformDirection(offset);
        ray.direction = t->forward();
    } else {
        const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
        glm::vec3 dir{ndc.x * tanHalf * aspect(), ndc.y * tanHalf, 1.0f};
        ray.origin = t->position();
        ray.direction = glm::normalize(t->TransformDirection(dir));
    }
    return ray;
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewport) const {
    return ScreenToWorldPoint({viewport.x * float(Screen::width()), viewport.y * float(Screen::height()), viewport.z});
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screen) const {
    const Transform* t = transform();
    const float w = float(Screen::width());
    const float h = float(Screen::height());
    glm::vec2 ndc{w > 0 ? screen.x / w * 2.0f - 1.0f : 0.0f, h > 0 ? screen.y / h * 2.0f - 1.0f : 0.0f};
    glm::vec3 local;
    if (orthographic) {
        local = {ndc.x * orthographicSize * aspect(), ndc.y * orthographicSize, screen.z};
    } else {
        const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
        // The direction has z = 1 before scaling, so screen.z is depth along the forward axis, not
        // length along the ray. This inverts WorldToScreenPoint: (400, 450, 10) from its example
        // gives local (0, 5, 10) again.
        local = glm::vec3{ndc.x * tanHalf * aspect(), ndc.y * tanHalf, 1.0f} * screen.z;
    }
    return t->position() + t->TransformDirection(local);
}

void Camera::SetReplacementShader(Handle<Shader> shader, std::string replacementTag) {
    replacementShader_ = shader;
    replacementTag_ = std::move(replacementTag);
}

void Camera::ResetReplacementShader() {
    replacementShader_ = {};
    replacementTag_.clear();
}

}  // namespace engine
