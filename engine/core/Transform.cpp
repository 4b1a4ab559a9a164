/*
 * Links transforms into sibling lists and works out world poses from local ones. A write stamps
 * just the transform written; nothing is pushed down to children, and readers compare the stamps
 * up the parent chain instead. World matrices are kept per transform until a stamp on that chain
 * is newer, while world rotation and scale are multiplied up the chain on each call. SetParent
 * ties the two halves together: it moves the link, puts the pose right and has the world refresh
 * the active state below.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/common/Rotation.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

// Defined here, not inline, so that every library sees the one clock and the one watcher.
uint64_t Transform::changeClock_ = 0;
// Moves at least as often as changeClock_: Touch advances both clocks, PoseWritten this one alone.
uint64_t Transform::poseClock_ = 0;
void (*Transform::parentChangedHook)(Transform& moved) = nullptr;

// The answer depends on parent_, so a reference taken before parent_ changes still names the old
// list.
std::vector<Transform*>& Transform::siblings() const {
    return parent_ ? parent_->children_ : World::Get().RootsOf(*sceneObject());
}

// The tests come before the first write, so a refusal leaves the hierarchy as it was. An unchanged
// parent counts as success and keeps the sibling order.
bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
    SceneObject* self = sceneObject();
    if (parent == parent_) return true;
    if (IsDestroyed() || self->dying_ || (parent && (parent->IsDestroyed() || parent->sceneObject()->dying_))) {
        Log::ErrorF("cannot move '{}': an object involved is being destroyed", self->name());
        return false;
    }
    // IsChildOf counts the transform itself, so this also refuses a transform as its own parent. A
    // cycle would make the upward walks endless.
    if (parent && parent->IsChildOf(this)) {
        Log::ErrorF("cannot move '{}' under '{}', which is inside it", self->name(), parent->sceneObject()->name());
        return false;
    }
    if (parent && parent->sceneObject()->isTemplate_ != self->isTemplate_) {
        Log::ErrorF("cannot move '{}' under '{}': templates and scene objects do not mix", self->name(),
                    parent->sceneObject()->name());
        return false;
    }
    // World values derive from the old chain, so they are read before parent_ changes.
    glm::vec3 worldPos{}, worldScale{};
    glm::quat worldRot{};
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }
    auto& from = siblings();
    from.erase(std::find(from.begin(), from.end(), this));
    parent_ = parent;
    siblings().push_back(this);
    // Needed even when the local values stay: the new parent alone changes the world pose here and
    // below.
    Touch();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // A world scale of 6 under a parent scale of 2 becomes a local 3. A zero parent axis gives
        // 0 instead of a division by zero.
        for (int i = 0; i < 3; ++i) localScale_[i] = parentScale[i] != 0.0f ? worldScale[i] / parentScale[i] : 0.0f;
        PoseWritten();
    }
    // Reads the new parent, so it follows the relinking. Awake, OnEnable or OnDisable hooks may
    // run inside this call.
    World::Get().RefreshActive(*self);
    if (parentChangedHook) parentChangedHook(*this);
    return true;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    if (!ancestor) return false;
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    auto& list = siblings();
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

// The index counts places among the others, since this one is taken out first: in A, B, C, moving
// A to 2 gives B, C, A.
void Transform::SetSiblingIndex(int index) {
    auto& list = siblings();
    auto it = std::find(list.begin(), list.end(), this);
    list.erase(it);
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
}

// Passes one more than the last valid place and leaves the rest to the clamp: with three siblings,
// 3 becomes 2.
void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(siblings().size())); }

// Each part follows the first child of that name and does not go back to try a later namesake.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* child : t->children_)
            if (child->sceneObject()->name() == part) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        t = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
        if (path.empty()) return nullptr;  // a trailing "/" names nothing
    }
    // An empty path never leaves this transform, and that counts as not found.
    return t == this ? nullptr : const_cast<Transform*>(t);
}

glm::quat Transform::EulerToQuat(const glm::vec3& degrees) { return engine::EulerToQuat(degrees); }

glm::vec3 Transform::QuatToEuler(const glm::quat& q) { return engine::QuatToEuler(q); }

// Worked out from the quaternion, so angles may read back in another form than they were set: a
// turn of -90 about Y reads as about 270.
glm::vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    localRotation_ = EulerToQuat(degrees);
    Touch();
}

// A point is scaled first, then rotated, then moved.
glm::mat4 Transform::localMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
}

// The recursion ends at the nearest ancestor whose kept matrix still holds. Pose stamps start at 1
// or more and worldAt at 0, so the first request computes.
glm::mat4 Transform::localToWorldMatrix() const {
    KeptMatrices& k = kept();
    if (PoseUnchangedSince(k.worldAt)) return k.world;
    k.world = parent_ ? parent_->localToWorldMatrix() * localMatrix() : localMatrix();
    k.worldAt = poseClock_;
    return k.world;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    KeptMatrices& k = kept();
    if (PoseUnchangedSince(k.inverseAt)) return k.inverse;
    k.inverse = glm::inverse(localToWorldMatrix());
    k.inverseAt = poseClock_;
    return k.inverse;
}

glm::vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

// Under a parent at x = 10 with scale 2 and no rotation, world x = 16 is stored as local 3.
void Transform::SetPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

glm::quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// World rotation is parent times local, so the parent's inverse goes on the left.
void Transform::SetRotation(const glm::quat& q) {
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
    Touch();
}

glm::vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(EulerToQuat(degrees)); }

glm::vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const { return glm::inverse(rotation()) * d; }
// The zero fourth component leaves the translation out; TransformPoint uses 1 to include it.
glm::vec3 Transform::TransformVector(const glm::vec3& v) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f));
}

}  // namespace engine
