/*
 * Turns the main camera's distance into a factor and applies it to a named member of a sibling
 * component or to the object's own scale. DistanceValue does the arithmetic for both components
 * and decides whether there is anything to do, using the camera position that each of them keeps.
 * For named members, a fixed table maps component and member names to type-erased getters and
 * setters; a search at start picks one entry and records the member's value. Later writes multiply
 * that recorded value, so the factor does not build up from frame to frame.
 */
#include "render/objects/CameraDistance.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string_view>
#include <utility>
#include <variant>

#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraRig.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Camera.h"

namespace ObjectOperationWithCamera {

using MemberValue = std::variant<float, bool, glm::vec3, glm::vec4>;

// Access to one member with its type hidden behind MemberValue. `isField` decides whether the
// search stores the entry in field_ or in property_.
struct NamedMember {
    bool isField = true;
    std::function<MemberValue(engine::Component&)> get;
    std::function<void(engine::Component&, const MemberValue&)> set;
};

namespace {

// Compared with a squared length, so a camera move shorter than about 0.00001 units counts as
// standing still.
constexpr float kMoveEpsilon = 9.99999944e-11f;

// `find` fetches the component of the very type that the accessors in `members` cast to; the two
// must stay paired.
struct NamedComponent {
    std::function<engine::Component*(const engine::SceneObject&)> find;
    std::map<std::string, NamedMember, std::less<>> members;
};

// The static_cast is unchecked and relies on the component coming from the `find` of the same
// entry. A value of another type than the field's is dropped by the setter. V has to be one of
// MemberValue's alternatives.
template <typename C, typename V>
NamedMember FieldOf(V C::*field) {
    return {true, [field](engine::Component& c) { return MemberValue(static_cast<C&>(c).*field); },
            [field](engine::Component& c, const MemberValue& v) {
                if (auto* typed = std::get_if<V>(&v)) static_cast<C&>(c).*field = *typed;
            }};
}

// Like FieldOf, but through a getter and setter that pass V by value.
template <typename C, typename V>
NamedMember PropertyOf(V (C::*getter)() const, void (C::*setter)(V)) {
    return {false, [getter](engine::Component& c) { return MemberValue((static_cast<C&>(c).*getter)()); },
            [setter](engine::Component& c, const MemberValue& v) {
                if (auto* typed = std::get_if<V>(&v)) (static_cast<C&>(c).*setter)(*typed);
            }};
}

// Separate from PropertyOf because these accessors pass vectors by const reference, which does not
// match its signature.
template <typename C>
NamedMember LocalVector(const glm::vec3& (C::*getter)() const, void (C::*setter)(const glm::vec3&)) {
    return {false, [getter](engine::Component& c) { return MemberValue((static_cast<C&>(c).*getter)()); },
            [setter](engine::Component& c, const MemberValue& v) {
                if (auto* typed = std::get_if<glm::vec3>(&v)) (static_cast<C&>(c).*setter)(*typed);
            }};
}

// Adds "enabled" to the members given, so a type listed with none, such as MeshRenderer, still
// offers that one.
template <typename C>
NamedComponent Named(std::map<std::string, NamedMember, std::less<>> members) {
    members.emplace("enabled",
                    PropertyOf<engine::Component, bool>(&engine::Component::enabled, &engine::Component::SetEnabled));
    return {[](const engine::SceneObject& o) -> engine::Component* { return o.GetComponent<C>(); }, std::move(members)};
}

// The only components and members a scene asset can reach by name.
const std::map<std::string, NamedComponent, std::less<>>& Registry() {
    // Built once and not changed afterwards; the components keep plain pointers to its members,
    // which would dangle if entries were removed or rebuilt.
    static const auto registry = [] {
        std::map<std::string, NamedComponent, std::less<>> r;
        using engine::Transform;
        r.emplace("Transform",
                  Named<Transform>({
                      {"localScale", LocalVector(&Transform::localScale, &Transform::SetLocalScale)},
                      {"localPosition", LocalVector(&Transform::localPosition, &Transform::SetLocalPosition)},
                  }));
        r.emplace("Light", Named<engine::Light>({
                               {"intensity", FieldOf(&engine::Light::intensity)},
                               {"range", FieldOf(&engine::Light::range)},
                               {"spotAngle", FieldOf(&engine::Light::spotAngle)},
                               {"color", FieldOf(&engine::Light::color)},
                           }));
        r.emplace("Camera", Named<engine::Camera>({
                                {"fieldOfView", FieldOf(&engine::Camera::fieldOfView)},
                                {"orthographicSize", FieldOf(&engine::Camera::orthographicSize)},
                                {"orthographic", FieldOf(&engine::Camera::orthographic)},
                            }));
        r.emplace("LineRenderer", Named<engine::LineRenderer>({
                                      {"widthMultiplier", FieldOf(&engine::LineRenderer::widthMultiplier)},
                                  }));
        r.emplace("TrailRenderer", Named<engine::TrailRenderer>({
                                       {"time", FieldOf(&engine::TrailRenderer::time)},
                                       {"emitting", FieldOf(&engine::TrailRenderer::emitting)},
                                   }));
        r.emplace("MeshRenderer", Named<engine::MeshRenderer>({}));
        return r;
    }();
    return registry;
}

}  // namespace

// On a false return neither `out` nor `lastCameraPos` is touched, so the caller must leave its
// target alone.
bool DistanceValue(const glm::vec3& objectPos, const CameraAxis& axis, float extraDistance, float scaleFactor,
                   glm::vec3& lastCameraPos, float& out) {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera) return false;
    const glm::vec3 c = camera->transform()->position();
    const glm::vec3 moved = c - lastCameraPos;
    if (glm::dot(moved, moved) < kMoveEpsilon) return false;
    // Switched-off axes are dropped before the length is taken. With the camera at (3, 10, 4), the
    // object at the origin and x and z on, the length is 5; an extraDistance of 1 and a factor of
    // 0.1 then give 0.4.
    glm::vec3 d = c - objectPos;
    if (!axis.x) d.x = 0.0f;
    if (!axis.y) d.y = 0.0f;
    if (!axis.z) d.z = 0.0f;
    // Within extraDistance the result is 0 rather than negative, so a scaled value shrinks to
    // nothing but does not flip its sign.
    out = std::max(glm::length(d) - extraDistance, 0.0f) * scaleFactor;
    // Stored only when a value is given, so a slow drift adds up against the last used position
    // until it passes the threshold.
    lastCameraPos = c;
    return true;
}

// Finds the named member and records its present value as the base for later scaling, replacing
// what was saved in `value` for that type. Calling it again after a write would take the scaled
// value as the new base.
ObjectPropertyChangeEnum ObjectPropertyChangeWithCameraCtrl::SerachProperty() {
    // Drops the previous match first, so a failed search leaves SearchSuccess false.
    Clear();
    if (componentName.empty() || propertyName.empty()) return ObjectPropertyChangeEnum::EnmtyName;
    const auto& registry = Registry();
    auto type = registry.find(componentName);
    engine::Component* found = type == registry.end() ? nullptr : type->second.find(*sceneObject());
    if (!found) return ObjectPropertyChangeEnum::NotSearched;
    auto member = type->second.members.find(propertyName);
    if (member == type->second.members.end()) return ObjectPropertyChangeEnum::NotSearched;
    component = found;
    const MemberValue current = member->second.get(*found);
    if (auto* f = std::get_if<float>(&current)) {
        value.fValue = *f;
    } else if (auto* b = std::get_if<bool>(&current)) {
        value.bValue = *b;
    } else if (auto* v = std::get_if<glm::vec3>(&current)) {
        // A vec4 member matches none of the three cases and ends as NotPropertyType, since `value`
        // has no slot for it.
        value.V3Value = *v;
    } else {
        Clear();
        return ObjectPropertyChangeEnum::NotPropertyType;
    }
    (member->second.isField ? field_ : property_) = &member->second;
    return ObjectPropertyChangeEnum::Searched;
}

void ObjectPropertyChangeWithCameraCtrl::Clear() {
    property_ = nullptr;
    field_ = nullptr;
}

// Reads the member just to learn its type, then writes the recorded base times the scale. A base
// of 2 gives 0.8 at scale 0.4 and 1.0 at 0.5, whatever the member held in between.
void ObjectPropertyChangeWithCameraCtrl::Write(const NamedMember& member, float scale) {
    engine::Component* target = component.Get();
    if (!target) return;
    const MemberValue current = member.get(*target);
    if (std::holds_alternative<float>(current))
        member.set(*target, value.fValue * scale);
    else if (std::holds_alternative<glm::vec3>(current))
        member.set(*target, value.V3Value * scale);
    else if (std::holds_alternative<bool>(current))
        member.set(*target, value.bValue);
}

void ObjectPropertyChangeWithCameraCtrl::SetObjectValueByProperty(float scale) {
    if (property_) Write(*property_, scale);
}

void ObjectPropertyChangeWithCameraCtrl::SetObjectValueByField(float scale) {
    if (field_) Write(*field_, scale);
}

void ObjectPropertyChangeWithCameraCtrl::Start() { SerachProperty(); }

void ObjectPropertyChangeWithCameraCtrl::Update() {
    if (!SearchSuccess()) return;
    float v = 0.0f;
    if (!DistanceValue(transform()->position(), CamAxis, ExtraDistance, ScaleFactor, m_CameraPos, v)) return;
    // The search fills one of the two slots at most, so one of these calls does nothing.
    SetObjectValueByProperty(v);
    SetObjectValueByField(v);
}

// The base for later scaling, taken once; a scale set by other code afterwards is overwritten.
void ObjScalesWithCameraCtrl::Start() { m_OrginLocalScale = transform()->localScale(); }

void ObjScalesWithCameraCtrl::LateUpdate() {
    float v = 0.0f;
    if (!DistanceValue(transform()->position(), CamAxis, ExtraDistance, ScaleFactor, m_CameraPos, v)) return;
    // Starts from the stored scale and not the current one, so the factor does not compound and
    // axes that are off return to their starting size.
    glm::vec3 scale = m_OrginLocalScale;
    if (ScaleAxis.x) scale.x *= v;
    if (ScaleAxis.y) scale.y *= v;
    if (ScaleAxis.z) scale.z *= v;
    transform()->SetLocalScale(scale);
}

// An infinitely distant last position makes the next difference infinite, so the first LateUpdate
// after enabling computes the scale again even if the camera has not moved.
void ObjScalesWithCameraCtrl::OnDisable() { m_CameraPos = glm::vec3(-std::numeric_limits<float>::infinity()); }

}  // namespace ObjectOperationWithCamera
