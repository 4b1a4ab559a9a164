#pragma once
// A stand-in for the physics engine's contact messages: colliders, collision records, and the report
// through which later subsystems (and tests) say that a trigger or collision contact began, stayed or
// ended. Receivers are the enabled components on the object that implement IContactReceiver.

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Camera.h"

namespace engine {

class Collider : public Component {
public:
    bool isTrigger = false;
    // The point of the collider's volume nearest to `position` (world space): `position` itself when it
    // lies inside. A collider without a shape of its own is the point at its object's position.
    virtual glm::vec3 ClosestPoint(const glm::vec3& position) const;

    Collider() = default;

    // Ray casts walk the enabled colliders on active objects, kept here, instead of the scene.
    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<Collider*>& Enabled();

    // The shape, so that ray casts need no type test per collider.
    enum class Shape : uint8_t { Other, Box, Sphere, Capsule };
    Shape shape() const { return shape_; }

protected:
    explicit Collider(Shape shape) : shape_(shape) {}

private:
    friend class Physics;
    Shape shape_ = Shape::Other;
    // The world sphere around a box that ray casts test first, kept with the pose clock and the box it
    // was worked out for: every ray of a frame asks it of every collider while few of them move.
    mutable uint64_t boundsAt_ = 0;
    mutable glm::vec3 boundsBoxCenter_{0.0f};
    mutable glm::vec3 boundsBoxSize_{0.0f};
    mutable glm::vec3 boundsCentre_{0.0f};
    mutable float boundsRadius_ = 0.0f;
};

// A box of `size` around `center`, both in the object's local space.
class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    glm::vec3 ClosestPoint(const glm::vec3& position) const override;
};

// A sphere around `center` (local space); the radius grows with the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    glm::vec3 ClosestPoint(const glm::vec3& position) const override;
    // The world position of the centre of its bounds.
    glm::vec3 boundsCenter() const;
};

// A capsule along one local axis (`direction`: 0 x, 1 y, 2 z) around `center`; `height` counts the caps.
// Ray casts pass through it.
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    glm::vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int32_t direction = 1;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<CapsuleCollider>(*this); }
};

struct RaycastHit {
    Handle<Collider> collider;
    glm::vec3 point{0.0f};
    float distance = 0.0f;
};

class Collider2D : public Component {
public:
    bool isTrigger = false;
    glm::vec2 offset{0.0f};
    // Whether a world point lies inside the collider (the object's transform applied, z ignored).
    virtual bool OverlapPoint(glm::vec2 worldPoint) const { return false; }
};

// A closed polygon in the object's local space; edges count as inside.
class PolygonCollider2D : public Collider2D {
public:
    std::vector<glm::vec2> points;
    bool OverlapPoint(glm::vec2 worldPoint) const override;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<PolygonCollider2D>(*this); }
};

// A 3D collision as its receiver sees it: the other collider and its object, and the contact's
// relative velocity and impulse.
struct Collision {
    Handle<Collider> collider;
    Handle<SceneObject> gameObject;
    glm::vec3 relativeVelocity{0.0f};
    glm::vec3 impulse{0.0f};
};

struct Collision2D {
    Handle<Collider2D> collider;
    Handle<SceneObject> gameObject;
    glm::vec2 relativeVelocity{0.0f};
};

class IContactReceiver {
public:
    virtual ~IContactReceiver() = default;
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerStay(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnTriggerEnter2D(Collider2D* other) {}
    virtual void OnTriggerStay2D(Collider2D* other) {}
    virtual void OnTriggerExit2D(Collider2D* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}
    virtual void OnCollisionStay(const Collision& collision) {}
    virtual void OnCollisionExit(const Collision& collision) {}
    virtual void OnCollisionEnter2D(const Collision2D& collision) {}
    virtual void OnCollisionStay2D(const Collision2D& collision) {}
    virtual void OnCollisionExit2D(const Collision2D& collision) {}
};

enum class ContactPhase { Enter, Stay, Exit };

class Physics {
public:
    // Delivers the contact to every enabled receiver on `object` (active in its hierarchy), in
    // component order. An exception from one receiver is logged and the next receiver still gets it.
    static void ReportTrigger(SceneObject* object, ContactPhase phase, Collider* other);
    static void ReportTrigger2D(SceneObject* object, ContactPhase phase, Collider2D* other);
    static void ReportCollision(SceneObject* object, ContactPhase phase, const Collision& collision);
    static void ReportCollision2D(SceneObject* object, ContactPhase phase, const Collision2D& collision);

    // Every layer but "Ignore Raycast" (2).
    static constexpr int kDefaultRaycastLayers = -5;
    // Whether ray casts hit trigger colliders (the physics settings' switch).
    static inline bool queriesHitTriggers = true;
    // Whether the 3D simulation steps by itself with the fixed steps.
    static inline bool autoSimulation = true;

    // The nearest enabled box or sphere collider on an active object of a layer in `layerMask` that
    // the ray meets within `maxDistance`; false when it meets none. A ray starting inside a collider
    // does not hit it.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = std::numeric_limits<float>::infinity(),
                        int layerMask = kDefaultRaycastLayers);
    // Every collider the ray meets within `maxDistance`, in no particular order (the same tests as
    // Raycast); the list form is cleared first and kept for per-frame callers.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                              float maxDistance = std::numeric_limits<float>::infinity(),
                                              int layerMask = kDefaultRaycastLayers);
    static void RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits,
                           float maxDistance = std::numeric_limits<float>::infinity(),
                           int layerMask = kDefaultRaycastLayers);

private:
    // The distance along the unit direction at which the ray meets the collider, when it does so within
    // `limit`; negative otherwise.
    static float CastCollider(const Collider* c, const Ray& ray, const glm::vec3& dir, float limit, int layerMask);
};

// When the 2D simulation steps.
enum class SimulationMode2D : int32_t { FixedUpdate = 0, Update = 1, Script = 2 };

class Physics2D {
public:
    static inline SimulationMode2D simulationMode = SimulationMode2D::FixedUpdate;
};

}  // namespace engine
