/*
 * Answers ray, nearest-point and polygon queries against colliders and delivers contact messages
 * to the components of an object. A collider adds itself to one shared list when enabled and
 * leaves it when disabled; ray casts walk that list, and a world reset empties it. Each cast first
 * normalises the ray direction, then lets CastCollider filter and measure one collider at a time,
 * with any negative distance meaning no hit. The contact reports take a separate path: each picks
 * the receiver's method by phase and hands the call to Deliver. The last part binds collider and
 * collision fields for Lua.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace engine {

glm::vec3 SphereCollider::boundsCenter() const { return transform()->TransformPoint(center); }

namespace {

// The call runs synchronously, so the report methods can pass lambdas that capture their arguments
// by reference. The object's active state is tested once on entry, but each component's state is
// tested when its turn comes, so a receiver can switch off a later one before the message reaches
// it.
template <class F>
void Deliver(SceneObject* object, F&& call) {
    if (!object || !object->activeInHierarchy()) return;
    Handle<SceneObject> keep(object);
    // Receivers may add or destroy components meanwhile: walk by index and re-check the object.
    for (size_t i = 0; keep && i < object->componentCount(); ++i) {
        Component* c = object->GetComponentAt(i);
        // IContactReceiver is not a Component, so this is a cross-cast from the component to its
        // other base. A null component also gives null here and is skipped before c is used.
        auto* receiver = dynamic_cast<IContactReceiver*>(c);
        if (!receiver || !c->isActiveAndEnabled()) continue;
        try {
            call(*receiver);
        } catch (const std::exception& e) {
            Log::Exception(std::string(e.what()));
        }
    }
}

// Entry distance of a ray into an axis-aligned box; negative when it misses or starts inside.
float RayBox(glm::vec3 o, glm::vec3 d, glm::vec3 lo, glm::vec3 hi) {
    // Each axis narrows the interval in which the ray is between that axis's two faces. With
    // origin x -5, direction x 1 and faces at -0.5 and 0.5, the interval is 4.5 to 5.5; if y and z
    // are parallel and within the box, the result is 4.5.
    float tmin = -std::numeric_limits<float>::infinity();
    float tmax = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to these faces would divide by almost zero. It misses if its origin is
        // outside them, otherwise this axis sets no limit.
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return -1.0f;
            continue;
        }
        float t1 = (lo[i] - o[i]) / d[i];
        float t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
    }
    if (tmax < tmin || tmin < 0.0f) return -1.0f;
    return tmin;
}

// Expects d to be of unit length, which drops the leading factor of the quadratic. From 5 units
// away straight at a sphere of radius 0.5, b is -5, disc is 0.25 and the result is 4.5.
float RaySphere(glm::vec3 o, glm::vec3 d, glm::vec3 c, float r) {
    const glm::vec3 oc = o - c;
    if (glm::dot(oc, oc) < r * r) return -1.0f;
    const float b = glm::dot(oc, d);
    const float disc = b * b - (glm::dot(oc, oc) - r * r);
    if (disc < 0.0f) return -1.0f;
    const float t = -b - std::sqrt(disc);
    return t >= 0.0f ? t : -1.0f;
}

std::vector<Collider*>& EnabledColliders() {
    // Built on first use, so it does not depend on the order of static initialisation. The
    // pointers are raw and not owned: a collider must get OnDisable before it is destroyed, or
    // casts would follow a dangling pointer.
    static std::vector<Collider*> colliders;
    return colliders;
}

const bool registered = [] {
    World::RegisterReset("engine.Collider", [] { EnabledColliders().clear(); });
    return true;
}();

}  // namespace

glm::vec3 Collider::ClosestPoint(const glm::vec3& position) const { return transform()->position(); }

glm::vec3 BoxCollider::ClosestPoint(const glm::vec3& position) const {
    const glm::mat4 toWorld = transform()->localToWorldMatrix();
    const glm::vec3 local = glm::vec3(glm::inverse(toWorld) * glm::vec4(position, 1.0f));
    // The absolute value keeps the lower clamp bound below the upper one when a size component is
    // negative.
    const glm::vec3 half = glm::abs(size) * 0.5f;
    const glm::vec3 clamped = glm::clamp(local, center - half, center + half);
    // An inside point is returned as given, without the rounding of a trip through both matrices.
    if (clamped == local) return position;
    return glm::vec3(toWorld * glm::vec4(clamped, 1.0f));
}

glm::vec3 SphereCollider::ClosestPoint(const glm::vec3& position) const {
    const glm::vec3 c = transform()->TransformPoint(center);
    const glm::vec3 s = glm::abs(transform()->lossyScale());
    const float r = radius * std::max({s.x, s.y, s.z});
    const glm::vec3 away = position - c;
    const float d = glm::length(away);
    // This also covers a position at the centre, so the division below never sees a zero length
    // there. With radius 0.5 and scale (1, 3, 2), r is 1.5, and a point 6 away is pulled to a
    // quarter of its offset.
    if (d <= r) return position;
    return c + away * (r / d);
}

void Collider::OnEnable() { EnabledColliders().push_back(this); }

void Collider::OnDisable() {
    auto& list = EnabledColliders();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// This is the live list, not a copy: enabling or disabling a collider while walking it invalidates
// the iterators.
const std::vector<Collider*>& Collider::Enabled() { return EnabledColliders(); }

namespace {
// Bitwise equality lets a NaN match itself, so such a box does not redo its bounds on every cast.
// Zero and negative zero differ, which costs only a recalculation.
bool SameBits(const glm::vec3& a, const glm::vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

float Physics::CastCollider(const Collider* c, const Ray& ray, const glm::vec3& dir, float limit, int layerMask) {
    if (!c->isActiveAndEnabled() || (c->isTrigger && !Physics::queriesHitTriggers)) return -1.0f;
    // Masking with 31 keeps the shift in range. With the default mask -5, layer 2 gives -5 >> 2 =
    // -2, whose lowest bit is 0, so the collider is skipped.
    if (((layerMask >> (c->sceneObject()->layer() & 31)) & 1) == 0) return -1.0f;
    float t = -1.0f;
    if (c->shape() == Collider::Shape::Box) {
        const auto* box = static_cast<const BoxCollider*>(c);
        const Transform* tf = c->transform();
        // The box's center and size are public fields that change without notice, so they are
        // compared as well as the pose. The bounds are mutable, so a cast writes to the collider
        // despite the const pointer.
        if (!tf->PoseUnchangedSince(c->boundsAt_) || !SameBits(box->center, c->boundsBoxCenter_) ||
            !SameBits(box->size, c->boundsBoxSize_)) {
            const glm::mat4 toWorld = tf->localToWorldMatrix();
            // A sphere around the box (column lengths bound any skew) rules most boxes out cheaply.
            const glm::vec3 e = glm::abs(box->size) * 0.5f;
            c->boundsRadius_ = glm::length(glm::vec3(toWorld[0])) * e.x + glm::length(glm::vec3(toWorld[1])) * e.y +
                               glm::length(glm::vec3(toWorld[2])) * e.z;
            c->boundsCentre_ = glm::vec3(toWorld * glm::vec4(box->center, 1.0f));
            c->boundsBoxCenter_ = box->center;
            c->boundsBoxSize_ = box->size;
            c->boundsAt_ = Transform::poseClock();
        }
        const float r = c->boundsRadius_;
        const glm::vec3 oc = c->boundsCentre_ - ray.origin;
        const float along = glm::dot(oc, dir);
        // Rejects a sphere that the ray's line passes by, that lies wholly behind the origin, or
        // that begins beyond the limit. With r 1, along 12 and limit 10, the nearest possible hit
        // is 11, so the box is ruled out.
        if (glm::dot(oc, oc) - along * along > r * r || along < -r || along - r > limit) return -1.0f;
        const glm::mat4 toLocal = tf->worldToLocalMatrix();
        // The local direction must not be normalised. At scale 2 it has length 0.5, so a face 4.5
        // local units away gives 4.5 / 0.5 = 9, the world distance.
        const glm::vec3 o = glm::vec3(toLocal * glm::vec4(ray.origin, 1.0f));
        const glm::vec3 p = glm::vec3(toLocal * glm::vec4(ray.origin + dir, 1.0f));
        // p - o spans one world unit, so the local parameter is the world distance.
        t = RayBox(o, p - o, box->center - box->size * 0.5f, box->center + box->size * 0.5f);
    } else if (c->shape() == Collider::Shape::Sphere) {
        const auto* sphere = static_cast<const SphereCollider*>(c);
        const glm::vec3 s = glm::abs(c->transform()->lossyScale());
        const glm::vec3 centre = glm::vec3(c->transform()->localToWorldMatrix() * glm::vec4(sphere->center, 1.0f));
        t = RaySphere(ray.origin, dir, centre, sphere->radius * std::max({s.x, s.y, s.z}));
    }
    // The limit itself still counts as a hit. Other and capsule shapes leave t at -1.
    return t <= limit ? t : -1.0f;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    const float len = glm::length(ray.direction);
    if (len <= 0.0f) return false;
    const glm::vec3 dir = ray.direction / len;
    bool found = false;
    float best = maxDistance;
    for (Collider* c : Collider::Enabled()) {
        // Passing the best distance so far as the limit lets later colliders be rejected early. At
        // equal distances the collider later in the list wins.
        const float t = CastCollider(c, ray, dir, best, layerMask);
        if (t >= 0.0f) {
            best = t;
            hit.collider = Handle<Collider>(c);
            hit.distance = t;
            hit.point = ray.origin + dir * t;
            found = true;
        }
    }
    return found;
}

void Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& hits, float maxDistance, int layerMask) {
    // Cleared before the direction is tested, so a zero direction leaves an empty list rather than
    // old hits.
    hits.clear();
    const float len = glm::length(ray.direction);
    if (len <= 0.0f) return;
    const glm::vec3 dir = ray.direction / len;
    for (Collider* c : Collider::Enabled()) {
        const float t = CastCollider(c, ray, dir, maxDistance, layerMask);
        if (t >= 0.0f) hits.push_back({Handle<Collider>(c), ray.origin + dir * t, t});
    }
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    RaycastAll(ray, hits, maxDistance, layerMask);
    return hits;
}

void Physics::ReportTrigger(SceneObject* object, ContactPhase phase, Collider* other) {
    Deliver(object, [&](IContactReceiver& r) {
        switch (phase) {
            case ContactPhase::Enter: r.OnTriggerEnter(other); break;
            case ContactPhase::Stay: r.OnTriggerStay(other); break;
            case ContactPhase::Exit: r.OnTriggerExit(other); break;
        }
    });
}

void Physics::ReportTrigger2D(SceneObject* object, ContactPhase phase, Collider2D* other) {
    Deliver(object, [&](IContactReceiver& r) {
        switch (phase) {
            case ContactPhase::Enter: r.OnTriggerEnter2D(other); break;
            case ContactPhase::Stay: r.OnTriggerStay2D(other); break;
            case ContactPhase::Exit: r.OnTriggerExit2D(other); break;
        }
    });
}

void Physics::ReportCollision(SceneObject* object, ContactPhase phase, const Collision& collision) {
    Deliver(object, [&](IContactReceiver& r) {
        switch (phase) {
            case ContactPhase::Enter: r.OnCollisionEnter(collision); break;
            case ContactPhase::Stay: r.OnCollisionStay(collision); break;
            case ContactPhase::Exit: r.OnCollisionExit(collision); break;
        }
    });
}

void Physics::ReportCollision2D(SceneObject* object, ContactPhase phase, const Collision2D& collision) {
    Deliver(object, [&](IContactReceiver& r) {
        switch (phase) {
            case ContactPhase::Enter: r.OnCollisionEnter2D(collision); break;
            case ContactPhase::Stay: r.OnCollisionStay2D(collision); break;
            case ContactPhase::Exit: r.OnCollisionExit2D(collision); break;
        }
    });
}

}  // namespace engine

// ---- what the scripts see ----

YARV_LUA_PUBLISH(engine_Collider) {
    engine::LuaClass<engine::Collider>("Collider").Field("isTrigger", &engine::Collider::isTrigger);
}
YARV_LUA_PUBLISH(engine_Collider2D) {
    engine::LuaClass<engine::Collider2D>("Collider2D").Field("isTrigger", &engine::Collider2D::isTrigger);
}
YARV_LUA_PUBLISH(engine_Collision) {
    using engine::Collision;
    engine::LuaClass<Collision>("Collision")
        .Field("collider", &Collision::collider)
        .Field("gameObject", &Collision::gameObject)
        .Field("relativeVelocity", &Collision::relativeVelocity)
        .Field("impulse", &Collision::impulse);
}
YARV_LUA_PUBLISH(engine_Collision2D) {
    using engine::Collision2D;
    engine::LuaClass<Collision2D>("Collision2D")
        .Field("collider", &Collision2D::collider)
        .Field("gameObject", &Collision2D::gameObject)
        .Field("relativeVelocity", &Collision2D::relativeVelocity);
}

namespace engine {

bool PolygonCollider2D::OverlapPoint(glm::vec2 worldPoint) const {
    if (points.size() < 3) return false;
    // The world point is placed at z 0 and the local z is dropped. Subtracting the offset brings
    // the point into the space of the stored points.
    const glm::vec3 local3 = transform()->InverseTransformPoint(glm::vec3(worldPoint, 0.0f));
    const glm::vec2 p = glm::vec2(local3) - offset;
    bool inside = false;
    // Here j trails i by one and starts at the last point, so the closing edge is tested first.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const glm::vec2 a = points[i];
        const glm::vec2 b = points[j];
        // On an edge: inside.
        const glm::vec2 ab = b - a;
        const float cross = ab.x * (p.y - a.y) - ab.y * (p.x - a.x);
        const float dot = (p.x - a.x) * ab.x + (p.y - a.y) * ab.y;
        if (std::abs(cross) < 1e-5f && dot >= 0.0f && dot <= ab.x * ab.x + ab.y * ab.y) return true;
        // Counts edges crossed by a ray towards positive x; an odd count means inside. Comparing
        // both ends with the same strict test counts a shared vertex consistently and rules out
        // horizontal edges, so b.y - a.y is not zero. For the unit square and (0.5, 0.5), only the
        // edge at x 1 toggles the result.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

}  // namespace engine
