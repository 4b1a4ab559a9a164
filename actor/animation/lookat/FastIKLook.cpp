/*
 * Each LateUpdate turns a bone so that its +Y points at a target, starting from the rotation
 * written last frame and moving a fraction of the way to the goal. InLimits helps choose between
 * looking and easing back to the animated pose, Ease supplies the fraction, and weight blends the
 * result over the animation. LastRotation and LastTargetPos carry over between frames, so
 * RecordLastInfo refreshes them on enabling and when SetLookTarget or EnableLook is called. Leaf
 * particle systems under the bone are stepped by hand after its final rotation is set.
 */
#include "actor/animation/lookat/FastIKLook.h"

#include <cmath>

#include "actor/core/ActorCtrl.h"
#include "engine/core/SceneObject.h"
#include "engine/maths/Motion.h"
#include "engine/time/Time.h"

namespace YarvGame::Runtime {

namespace {

constexpr glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};

// Vectors of length 1e-5 or less become exactly zero, which is why callers can test the result
// with ==.
glm::vec3 NormalizedOrZero(const glm::vec3& v) {
    float length = glm::length(v);
    return length > 1e-5f ? v / length : glm::vec3(0.0f);
}

// Degrees between +Y and `n` once `n` is flattened onto the plane with normal `planeNormal` (local axes).
float AngleFromUp(const glm::vec3& n, const glm::vec3& planeNormal) {
    // With normal (1,0,0), the direction (0,1,1) scaled to unit length keeps y = 0.707 and gives
    // 45 degrees. A direction along the normal flattens to zero and gives 90. The result has no
    // sign, so a limit applies equally to both sides.
    glm::vec3 flat = NormalizedOrZero(n - glm::dot(n, planeNormal) * planeNormal);
    float cosine = glm::clamp(flat.y, -1.0f, 1.0f);
    return glm::degrees(std::acos(cosine));
}

// The rotation whose +Z lies along `forward` and whose +Y is `up` (both unit and perpendicular).
glm::quat FromAxes(const glm::vec3& forward, const glm::vec3& up) {
    // The columns are the X, Y and Z axes; up x forward, in that order, keeps the matrix a pure
    // rotation, which quat_cast needs.
    glm::mat3 m(glm::cross(up, forward), up, forward);
    return glm::normalize(glm::quat_cast(m));
}

void CollectLeaves(engine::Transform* node, std::vector<engine::Handle<engine::ParticleSystem>>& out) {
    if (node->childCount() == 0) {
        if (auto* ps = node->sceneObject()->GetComponent<engine::ParticleSystem>())
            out.emplace_back(engine::Handle<engine::ParticleSystem>(ps));
        return;
    }
    for (size_t i = 0; i < node->childCount(); ++i) CollectLeaves(node->GetChild(i), out);
}

}  // namespace

void FastIKLook::SetLookTarget(engine::Transform* t) {
    RealTarget = engine::Handle<engine::Transform>(t);
    // Runs after RealTarget is set, so LastTargetPos belongs to the new target and the switch is
    // not measured as a sudden move.
    RecordLastInfo();
    isOpen = t != nullptr;
    isLookTarget = true;
}

void FastIKLook::EnableLook(bool open, bool lookTarget) {
    RecordLastInfo();
    isOpen = open;
    isLookTarget = lookTarget;
}

void FastIKLook::Release() {
    if (!isOpen) return;
    RealTarget = nullptr;
    isOpen = false;
}

void FastIKLook::RecordLastInfo() {
    if (engine::Transform* bone = RotTransform.Get()) LastRotation = bone->rotation();
    if (engine::Transform* target = RealTarget.Get()) LastTargetPos = target->position();
}

void FastIKLook::CollectParticles() {
    p_systems.clear();
    if (engine::Transform* bone = RotTransform.Get()) CollectLeaves(bone, p_systems);
    particlesCollected_ = true;
}

// Easing state, isOpen and isLookTarget are left at their defaults, so a copy starts open even if
// its source was closed. The three transforms still name the source's nodes until RemapReferences
// replaces them.
std::unique_ptr<engine::Component> FastIKLook::Clone() const {
    auto copy = std::make_unique<FastIKLook>();
    copy->BaseTransform = BaseTransform;
    copy->RotTransform = RotTransform;
    copy->RealTarget = RealTarget;
    copy->lookSpeed = lookSpeed;
    copy->lookBackSpeed = lookBackSpeed;
    copy->targetMaxMoveSpeed = targetMaxMoveSpeed;
    copy->slowSmoothPara = slowSmoothPara;
    copy->RotateAngleLimit = RotateAngleLimit;
    copy->weight = weight;
    return copy;
}

void FastIKLook::RemapReferences(const engine::ObjectRemap& remap) {
    BaseTransform = remap(BaseTransform);
    RotTransform = remap(RotTransform);
    RealTarget = remap(RealTarget);
}

void FastIKLook::Awake() {
    auto* actor = sceneObject()->GetComponentInParent<YarvGame::Actor::ActorCtrl>();
    if (!actor) return;
    actor->OnActorRelease.Add(engine::Event<>::Handler::Bind(this, &FastIKLook::Release));
    releaseSource_ = engine::Handle<engine::Component>(actor);
}

void FastIKLook::OnDestroy() {
    // The cast holds because Awake stores nothing but an ActorCtrl here; the handle is empty if no
    // actor was found or it has already gone.
    if (auto* actor = static_cast<YarvGame::Actor::ActorCtrl*>(releaseSource_.Get()))
        actor->OnActorRelease.Remove(engine::Event<>::Handler::Bind(this, &FastIKLook::Release));
    releaseSource_ = nullptr;
}

void FastIKLook::OnEnable() {
    RecordLastInfo();
    CollectParticles();
}

void FastIKLook::OnDisable() {
    // Collected afresh so that systems added under the bone since the last collection are also set
    // playing, now that LateUpdate no longer steps them.
    CollectParticles();
    for (auto& handle : p_systems)
        if (engine::ParticleSystem* ps = handle.Get()) ps->Play();
    p_systems.clear();
    particlesCollected_ = false;
}

bool FastIKLook::InLimits(const glm::vec3& worldPoint) {
    // Without a reference frame the bone becomes its own, and that choice is kept for later calls.
    if (!BaseTransform.Get()) BaseTransform = RotTransform;
    engine::Transform* base = BaseTransform.Get();
    if (!base) return false;
    glm::vec3 n = NormalizedOrZero(base->InverseTransformPoint(worldPoint));
    float theta = AngleFromUp(n, glm::vec3(1, 0, 0));
    float phi = AngleFromUp(n, glm::vec3(0, 0, 1));
    return std::fabs(theta) < RotateAngleLimit.x && std::fabs(phi) < RotateAngleLimit.y;
}

// Builds a rotation with +Y along dir and +Z horizontal, at right angles to both dir and world up.
// A target at the bone's own position gives no direction, so current is returned.
glm::quat FastIKLook::GoalToward(const glm::vec3& dir, const glm::quat& current) const {
    glm::vec3 up = NormalizedOrZero(dir);
    if (up == glm::vec3(0.0f)) return current;
    glm::vec3 forward = NormalizedOrZero(glm::cross(dir, kWorldUp));
    if (forward == glm::vec3(0.0f)) {
        // Straight above or below: world up gives no plane, so the bone's own forward keeps its heading.
        glm::vec3 own = current * glm::vec3(0, 0, 1);
        forward = NormalizedOrZero(own - glm::dot(own, up) * up);
        if (forward == glm::vec3(0.0f)) {
            // The bone's forward is itself parallel to dir here, so its side axis, perpendicular
            // to both, supplies the plane instead.
            glm::vec3 side = current * glm::vec3(1, 0, 0);
            forward = NormalizedOrZero(glm::cross(side, up));
        }
    }
    return FromAxes(forward, up);
}

void FastIKLook::Ease(float dt, float speed) {
    // maxDegree is a Slerp fraction, not an angle. With speed 40, dt 0.02 and s_step at 0.5 after
    // this line, it grows by 40 * 0.02 * 0.01 * 0.5 = 0.004; growth fades as s_step nears 1.
    s_step = engine::Motion::SmoothDamp(s_step, 1.0f, smooth_v, slowSmoothPara, engine::Motion::kInfinity, dt);
    maxDegree += speed * dt * 0.01f * (1.0f - s_step);
}

void FastIKLook::LateUpdate() {
    engine::Transform* bone = RotTransform.Get();
    engine::Transform* target = RealTarget.Get();
    if (!isOpen || !bone || !target || weight <= 0.0f) return;
    const float dt = engine::Time::deltaTime();
    const glm::quat animRot = bone->rotation();
    const glm::vec3 targetPos = target->position();
    glm::quat looked;
    // Tested before the bone is changed: when the bone is its own reference frame, the limits are
    // then measured from this frame's pose, not from last frame's look.
    if (isLookTarget && InLimits(targetPos)) {
        bool restart = !comingToView;
        // A target that moved 0.2 units in 0.02 s has a speed of 10, above the default 5, so
        // easing restarts and the bone does not whip after it. The dt test avoids dividing by
        // zero.
        if (comingToView && dt > 0.0f && glm::distance(targetPos, LastTargetPos) / dt > targetMaxMoveSpeed)
            restart = true;
        comingToView = true;
        if (restart) s_step = 0.0f, maxDegree = 0.0f;
        bone->SetRotation(LastRotation);
        glm::quat goal = GoalToward(targetPos - bone->position(), LastRotation);
        Ease(dt, lookSpeed);
        looked = engine::Motion::Slerp(LastRotation, goal, engine::Motion::Clamp01(maxDegree));
    } else {
        // Only the first frame out of view restarts the easing; later frames let the fraction
        // build up.
        if (comingToView) comingToView = false, s_step = 0.0f, maxDegree = 0.0f;
        Ease(dt, lookBackSpeed);
        looked = engine::Motion::Slerp(LastRotation, animRot, engine::Motion::Clamp01(maxDegree));
    }
    // LastRotation takes the blended result, so the next frame continues from what was actually
    // shown.
    bone->SetRotation(engine::Motion::Slerp(animRot, looked, weight));
    LastRotation = bone->rotation();
    LastTargetPos = targetPos;
    if (!particlesCollected_) CollectParticles();
    for (auto& handle : p_systems)
        if (engine::ParticleSystem* ps = handle.Get()) ps->Simulate(dt, false, false);
}

}  // namespace YarvGame::Runtime

#include "engine/script/LuaClass.h"

namespace YarvGame::Runtime {

// Assigning RealTarget directly changes neither isOpen nor the recorded positions; SetLookTarget
// does both, and an empty handle passed to it closes the look.
YARV_LUA_PUBLISH(FastIKLook) {
    using F = FastIKLook;
    engine::LuaClass<F>("YarvGame.Runtime.FastIKLook")
        .Field("BaseTransform", &F::BaseTransform)
        .Field("RotTransform", &F::RotTransform)
        .Field("RealTarget", &F::RealTarget)
        .Field("lookSpeed", &F::lookSpeed)
        .Field("lookBackSpeed", &F::lookBackSpeed)
        .Field("targetMaxMoveSpeed", &F::targetMaxMoveSpeed)
        .Field("slowSmoothPara", &F::slowSmoothPara)
        .Field("RotateAngleLimit", &F::RotateAngleLimit)
        .Field("weight", &F::weight)
        .Method("SetBaseTransform", [](F& f, engine::Handle<engine::Transform> t) { f.SetBaseTransform(t.Get()); })
        .Method("SetRotTransform", [](F& f, engine::Handle<engine::Transform> t) { f.SetRotTransform(t.Get()); })
        .Method("SetLookTarget", [](F& f, engine::Handle<engine::Transform> t) { f.SetLookTarget(t.Get()); })
        .Method("EnableLook", &F::EnableLook)
        .Method("Release", &F::Release);
}

}  // namespace YarvGame::Runtime
