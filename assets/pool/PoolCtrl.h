#pragma once
// Base component of pooled objects that hand themselves back to their pool, at once or after a delay
// counted down on scaled frame time while the object is active.

#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/time/Time.h"

namespace YarvGame {

class PoolCtrl : public engine::Component {
public:
    using ReleaseFunc = std::function<bool(engine::SceneObject*)>;

    struct PoolTransform {
        PoolTransform(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& scale)
            : Position(position), Rotation(rotation), Scale(scale) {}
        glm::vec3 Position;
        glm::quat Rotation;
        glm::vec3 Scale;
    };

    void Awake() override { OnCreate(); }
    void Update() override { OnUpdate(engine::Time::deltaTime()); }

    // Creation hook for subclasses.
    virtual void OnCreate() {}
    virtual void Initialize(bool allowPause);
    virtual void Release();
    virtual void Release(float releaseTime);
    virtual bool OnUpdate(float deltaTime);
    virtual void Preload() {}

    void SetReleaseFunc(ReleaseFunc fn) { m_kReleaseFunc = std::move(fn); }
    bool IsInitialized() const { return m_bInitialized; }
    float ReleaseTimeLeft() const { return m_fReleaseTime; }

    bool AllowPause = true;

protected:
    ReleaseFunc m_kReleaseFunc;
    bool m_bInitialized = false;
    float m_fReleaseTime = 0;
};

}  // namespace YarvGame
