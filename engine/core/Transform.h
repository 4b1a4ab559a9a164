#pragma once
// The transform every scene object has: its place in the hierarchy (parent, children in sibling
// order) and its pose, local and in the world. World values are worked out from the parents when asked.
// Euler angles are in degrees, applied Z first, then X, then Y.

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"

namespace engine {

class Transform : public Component {
public:
    Transform* parent() const { return parent_; }
    // Moves this transform under `parent` (nullptr: a root), as the last child. With worldPositionStays
    // the world pose is kept, else the local values are. Refused (false, with an error) for a parent
    // inside this transform's own subtree, an object being destroyed, or a mix of template and scene.
    bool SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;
    // True when `ancestor` is this transform or one of its parents.
    bool IsChildOf(const Transform* ancestor) const;

    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
    // Among the parent's children (or the roots of the scene or template set).
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the valid range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A descendant by relative path ("B/C"), inactive ones included; nullptr when absent.
    Transform* Find(std::string_view path) const;

    const glm::vec3& localPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) {
        localPosition_ = p;
        Touch();
    }
    const glm::quat& localRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q) {
        localRotation_ = glm::normalize(q);
        Touch();
    }
    const glm::vec3& localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) {
        localScale_ = s;
        Touch();
    }
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    // The object's axes in the world: +Z, +X and +Y turned by its world rotation.
    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    // The scale of the whole chain, ignoring the skew that rotated, unevenly scaled parents make.
    glm::vec3 lossyScale() const;

    glm::mat4 localMatrix() const;
    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const;  // rotation only
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const;
    glm::vec3 TransformVector(const glm::vec3& v) const;  // rotation and scale

    // Set by any change of this transform's pose, parent or rectangle, or of a parent's, since whoever
    // watches it last cleared it; a new transform starts with it set. One flag, shared by all who read it.
    bool hasChanged() const {
        for (const Transform* t = this; t; t = t->parent_)
            if (t->changeStamp_ > clearedAt_) return true;
        return false;
    }
    void SetHasChanged(bool changed) {
        if (changed)
            Touch();
        else
            clearedAt_ = changeClock_;
    }

    // A clock that moves on with every write of any transform's pose or parent: a value worked out from
    // world poses holds while neither its transform nor a parent was written after the clock stood at `at`.
    static uint64_t poseClock() { return poseClock_; }
    bool PoseUnchangedSince(uint64_t at) const {
        for (const Transform* t = this; t; t = t->parent_)
            if (t->poseStamp_ > at) return false;
        return true;
    }

    // Called with each transform SetParent moved (after the move); one process-wide watcher, which the
    // interface layer sets to tell its components about new parents.
    static void (*parentChangedHook)(Transform& moved);

    static glm::quat EulerToQuat(const glm::vec3& degrees);
    static glm::vec3 QuatToEuler(const glm::quat& q);  // each angle in [0, 360)

    // Transforms go with their object; a copy of one is never made on its own.
    std::unique_ptr<Component> Clone() const override { return nullptr; }

private:
    friend class SceneObject;
    friend class World;
    Transform() = default;

    std::vector<Transform*>& siblings() const;
    void Touch() {
        changeStamp_ = ++changeClock_;
        PoseWritten();
    }
    // For the few places that set a local value without a change stamp: the kept matrices, this one's and
    // those below, are worked out again.
    void PoseWritten() { poseStamp_ = ++poseClock_; }

    // Main thread only, as transforms are: stamps order the changes, so that a child sees its parents'.
    static uint64_t changeClock_;
    uint64_t changeStamp_ = ++changeClock_;
    uint64_t clearedAt_ = 0;
    // A clock of its own for the kept matrices, so that the places that write a pose without a change
    // stamp can still drop them without raising hasChanged.
    static uint64_t poseClock_;
    uint64_t poseStamp_ = ++poseClock_;

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    // The world matrix and its inverse as last worked out, with the pose clock then: ray casts ask for them
    // of every collider and rectangle many times a frame while few of them move.
    // Kept apart and made on first use: most transforms are never asked for a matrix, and the pose and
    // hierarchy fields that activation and spawning walk stay packed without them.
    struct KeptMatrices {
        uint64_t worldAt = 0;
        uint64_t inverseAt = 0;
        glm::mat4 world{1.0f};
        glm::mat4 inverse{1.0f};
    };
    KeptMatrices& kept() const {
        if (!kept_) kept_ = std::make_unique<KeptMatrices>();
        return *kept_;
    }
    mutable std::unique_ptr<KeptMatrices> kept_;
};

}  // namespace engine
