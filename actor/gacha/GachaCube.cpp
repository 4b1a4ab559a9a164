/*
 * Animates the magic cube with one component per child cube and a manager that drives them by
 * timers. The manager maps child cubes to grid keys, gives each its curves and then either sends
 * breathing outward from a start cube, neighbour by neighbour, or lets the cubes collapse toward
 * the centre and come back. They meet in a cube's curState: the manager's timers set it, and the
 * cube's Update acts on it once a frame and moves it on when a motion ends. Delayed steps hold
 * grid keys instead of cube pointers and look the cube up again when they fire.
 */
#include "actor/gacha/GachaCube.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace YarvGame::Gacha {

namespace {

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
}  // namespace

// 1e-10 is the square of 1e-5, so points closer than 0.00001 units count as equal, and no square
// root is needed.
bool CubeVectorEqual(const glm::vec3& a, const glm::vec3& b) {
    glm::vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

glm::vec3 CubeMoveTowards(const glm::vec3& from, const glm::vec3& target, float step) {
    glm::vec3 d = target - from;
    float distance = glm::length(d);
    // The zero test keeps the division below from running on a zero length. Returning target
    // itself, not a sum near it, lets arrival tests succeed: from 0 toward 3 a step of 1 gives 1,
    // a step of 5 gives 3.
    if (distance == 0.0f || distance <= step) return target;
    return from + d / distance * step;
}

// The grid of eight is centred on the origin, so -3.5 becomes 1 and 3.5 becomes 8.
glm::ivec3 CubeGridKey(const glm::vec3& p) {
    return {static_cast<int>(std::nearbyint(p.x + 4.5f)), static_cast<int>(std::nearbyint(p.y + 4.5f)),
            static_cast<int>(std::nearbyint(p.z + 4.5f))};
}

// For (3.5, -2.5, 0) the steps are (-1, 0, 0) and (0, 1, 0); the zero z adds none, and the origin
// gives an empty result.
CubeSteps CubeStepsToCentre(const glm::vec3& p) {
    CubeSteps steps;
    if (p.x != 0.0f) steps.items[static_cast<size_t>(steps.count++)] = {static_cast<int>(Sign(-p.x)), 0, 0};
    if (p.y != 0.0f) steps.items[static_cast<size_t>(steps.count++)] = {0, static_cast<int>(Sign(-p.y)), 0};
    if (p.z != 0.0f) steps.items[static_cast<size_t>(steps.count++)] = {0, 0, static_cast<int>(Sign(-p.z))};
    return steps;
}

int32_t PickByWeight(const std::vector<int32_t>& weights) {
    int32_t sum = 0;
    for (int32_t w : weights) sum += w;
    // The upper bound is exclusive, hence sum + 1. With weights 1 and 3 a draw of 1 picks index 0
    // and draws of 2 to 4 pick index 1; a weight of 0 adds nothing to the total and is passed
    // over.
    int32_t r = engine::Random::Range(1, sum + 1);
    int32_t total = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        total += weights[i];
        if (total >= r) return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- GachaCube ----

void GachaCube::SetCubeParameter(const std::vector<engine::AnimationCurve>& curves, const std::vector<int32_t>& weights,
                                 float duration) {
    curveList = curves;
    weight = weights;
    // Short durations are doubled: 0.5 becomes 1 and 1 becomes 2, while 1.5 stays as it is.
    animatorTime = duration <= 1.0f ? 2.0f * duration : duration;
    SetCurveForWeight();
}

void GachaCube::SetCubeParameter(const std::vector<engine::AnimationCurve>& curves, const std::vector<int32_t>& weights,
                                 float duration, engine::SceneObject* reference, float distance) {
    SetCubeParameter(curves, weights, duration);
    distanceReference = engine::Handle<engine::SceneObject>(reference);
    distanceParam = distance;
}

void GachaCube::SetWaitTime(float f) {
    // Splits f into a wait before the curve and a rest after it that add up to f, for example 0.6
    // and 1.4 for 2, so cubes fall out of step without changing the length of the cycle.
    circulationWaitTime = engine::Random::Range(0.0f, f);
    circulationStopTime = f - circulationWaitTime;
}

void GachaCube::SetCurveForWeight() {
    // No pick, or an index past the last curve, keeps the present curve, which starts out as a
    // constant 1.
    int32_t picked = PickByWeight(weight);
    if (picked >= 0 && static_cast<size_t>(picked) < curveList.size()) curve = curveList[static_cast<size_t>(picked)];
}

void GachaCube::Start() { originalPosition = transform()->localPosition(); }

void GachaCube::Update() {
    const float dt = engine::Time::deltaTime();
    switch (curState) {
        case CubeState::ACTIVATED: CubeActivatedMove(dt); break;
        case CubeState::DISTANCEACTIVATED: CubeDistanceActivatedMove(); break;
        case CubeState::COLLAPSEACTIVATED:
            if (collapseCanMove) CommonCollapseMove(dt);
            break;
        case CubeState::WAITCOLLAPSEACTIVATED:
        case CubeState::TRIGGERCOLLAPSEACTIVATED:
            if (collapseCanMove) curState = CubeState::COLLAPSEACTIVATED;
            break;
        case CubeState::COLLAPSERECOVER: CubeCollapseMoveRecover(dt); break;
        default: break;
    }
}

void GachaCube::CubeActivatedMove(float dt) {
    engine::Transform* t = transform();
    // A breath isn't cut short at an odd size: after a stop request the cube goes on until it
    // stands at full scale. OnClickCollapse forces the switch later for a cube that doesn't get
    // there in time.
    if (isActivatedStop && CubeVectorEqual(t->localScale(), glm::vec3(1.0f))) {
        curState = CubeState::SWITCHOVER;
        return;
    }
    // The clock gains 1 in animatorTime seconds, so with an animatorTime of 2 a wait of 0.5 lasts
    // one second.
    currentFrameIndex += dt / animatorTime;
    if (currentFrameIndex <= circulationWaitTime) return;
    const float local = currentFrameIndex - circulationWaitTime;
    // Read before the clock and curve may be replaced below, so the last frame of a cycle still
    // shows the old curve.
    const float v = curve.Evaluate(local);
    if (local > animatorTime + circulationStopTime && isLoop) {
        currentFrameIndex = 0.0f;
        const float total = circulationStopTime + circulationWaitTime;
        if (total > 0.0f) {
            circulationWaitTime = engine::Random::Range(0.0f, total);
            circulationStopTime = total - circulationWaitTime;
        }
        SetCurveForWeight();
    }
    t->SetLocalScale(glm::vec3(v));
}

void GachaCube::CubeDistanceActivatedMove() {
    engine::SceneObject* reference = distanceReference.Get();
    if (!reference) return;
    // With distanceParam 0.5 the scale is 5: a reference 2 units away gives size 0.4, one 8 units
    // away gives 1.6, which is capped at 1.
    const float scale = distanceParam * 10.0f;
    // A zero scale would divide by zero (0/0 with the reference on the cube): such a cube shows whole.
    float s = 1.0f;
    if (scale != 0.0f) s = glm::distance(reference->transform()->position(), transform()->position()) / scale;
    transform()->SetLocalScale(s > 1.0f ? glm::vec3(1.0f) : glm::vec3(s));
}

void GachaCube::CommonCollapseMove(float dt) {
    engine::Transform* t = transform();
    t->SetLocalPosition(CubeMoveTowards(t->localPosition(), collapseTarget, collapseSpeed * dt));
    if (CubeVectorEqual(t->localPosition(), collapseTarget)) {
        t->SetLocalScale(glm::vec3(0.0f));
        curState = CubeState::COLLAPSEOVER;
        collapseCanMove = false;
    }
}

void GachaCube::CubeCollapseMoveRecover(float dt) {
    engine::Transform* t = transform();
    t->SetLocalScale(glm::vec3(1.0f));
    // Tested before moving, so a cube that lands in this frame switches over in the next.
    if (CubeVectorEqual(t->localPosition(), originalPosition)) {
        curState = CubeState::SWITCHOVER;
        isRecoverCollapse = false;
    } else {
        t->SetLocalPosition(CubeMoveTowards(t->localPosition(), originalPosition, collapseSpeed * dt));
    }
}

// ---- GachaCubeManager ----

engine::Routine GachaCubeManager::DelayToInvoke(std::function<void()> action, float delaySeconds) {
    // Both parameters are taken by value, so the coroutine keeps its own copy of the action across
    // the wait.
    co_await engine::WaitSeconds(delaySeconds);
    action();
}

void GachaCubeManager::Later(float seconds, std::function<void()> action) {
    StartRoutine(DelayToInvoke(std::move(action), seconds));
}

float GachaCubeManager::Draw(const glm::vec2& interval) { return engine::Random::Range(interval.x, interval.y); }

GachaCube* GachaCubeManager::CubeAt(const glm::ivec3& key) const {
    auto it = childCubeArray.find(key);
    if (it == childCubeArray.end()) return nullptr;
    engine::SceneObject* o = it->second.Get();
    return o ? o->GetComponent<GachaCube>() : nullptr;
}

glm::ivec3 GachaCubeManager::StartCube() const {
    // An x of 0 counts as unset, as keys start at 1; y and z aren't looked at.
    if (originalCube.x == 0.0f) return {8, 8, 8};
    return {static_cast<int>(originalCube.x), static_cast<int>(originalCube.y), static_cast<int>(originalCube.z)};
}

void GachaCubeManager::Start() {
    engine::SceneObject* copy = engine::Instantiate(quorin.Get(), transform(), false);
    for (int32_t n = 1; n <= childLayerNum; ++n) {
        const std::string path = kCubeLayerPath + std::to_string(n);
        engine::Transform* layer = transform()->Find(path);
        // The copy is named after its template, so the layers lie one level further down when the template
        // holds "Root" rather than being it.
        if (!layer && copy) layer = copy->transform()->Find(path);
        if (!layer) continue;
        // Two cubes on one key end the whole start, so no breathing wave or collapse begins.
        if (!CollectLayer(layer, n)) return;
    }
    if (curMethod == CubeMethod::COLLAPSE) {
        OpenCollapse();
    } else if (curMethod == CubeMethod::AWAIT) {
        stopAwait = false;
        if (!distanceReference.Get()) AwaitAddComponent(StartCube());
    }
}

bool GachaCubeManager::CollectLayer(engine::Transform* layer, int32_t n) {
    for (size_t i = 0; i < layer->childCount(); ++i) {
        engine::Transform* child = layer->GetChild(i);
        const glm::ivec3 key = CubeGridKey(child->localPosition());
        auto* cube = child->sceneObject()->AddComponent<GachaCube>();
        if (!childCubeArray.emplace(key, engine::Handle<engine::SceneObject>(child->sceneObject())).second) {
            engine::Log::ErrorF("gacha cube: two child cubes at grid key ({}, {}, {})", key.x, key.y, key.z);
            return false;
        }
        cube->layerNum = n;
        // Collapse targets read other cubes' homes before those cubes have had their first frame.
        cube->originalPosition = child->localPosition();
        if (engine::SceneObject* reference = distanceReference.Get()) {
            cube->SetCubeState(CubeState::DISTANCEACTIVATED);
            cube->SetCubeParameter(awaitAnimatorCurveList, awaitAnimatorWeight, awaitAnimatorTime, reference,
                                   distanceParam);
        } else {
            cube->SetCubeParameter(awaitAnimatorCurveList, awaitAnimatorWeight, awaitAnimatorTime);
        }
    }
    return true;
}

void GachaCubeManager::AwaitAddComponent(const glm::ivec3& key) {
    GachaCube* cube = CubeAt(key);
    if (!cube || cube->curState == CubeState::SWITCHOVER) return;
    if (awaitAnimatorFloatTime > 0.0f) cube->SetWaitTime(awaitAnimatorFloatTime);
    float delay = 0.0f;
    if (cube->layerNum == 1) delay = awaitfirstLayerTime;
    if (cube->layerNum == 2) delay = awaitsecondLayerTime;
    if (cube->layerNum == 3) delay = awaitthirdLayerTime;
    // Runs now or after the layer's delay. stopAwait is read at that moment, so a collapse begun
    // meanwhile also halts starts already on their way.
    auto activate = [this, key] {
        if (stopAwait) return;
        GachaCube* c = CubeAt(key);
        if (!c) return;
        c->SetCubeState(CubeState::ACTIVATED);
        // With a trigger time of 1 and no layer delays, (8, 8, 8) starts at 0 seconds, (7, 8, 8)
        // at 1 and (6, 8, 8) at 2.
        Later(awaitTriggerTime, [this, key] { AnimatorDiffusion(key); });
    };
    if (delay > 0.0f)
        Later(delay, activate);
    else
        activate();
}

void GachaCubeManager::AnimatorDiffusion(const glm::ivec3& k) {
    const glm::ivec3 around[] = {{k.x - 1, k.y, k.z}, {k.x + 1, k.y, k.z}, {k.x, k.y + 1, k.z},
                                 {k.x, k.y - 1, k.z}, {k.x, k.y, k.z + 1}, {k.x, k.y, k.z - 1}};
    for (const glm::ivec3& n : around) {
        GachaCube* cube = CubeAt(n);
        // Only cubes not yet activated are started, which keeps the wave from running back into
        // cubes it has passed.
        if (cube && cube->curState == CubeState::NONACTIVATED && curMethod == CubeMethod::AWAIT) AwaitAddComponent(n);
    }
}

void GachaCubeManager::OpenCollapse() {
    for (auto& [key, object] : childCubeArray) {
        GachaCube* cube = CubeAt(key);
        if (!cube) continue;
        cube->SetCubeState(CubeState::WAITCOLLAPSEACTIVATED);
        cube->collapseCanMove = false;
        const glm::vec2& interval = cube->layerNum == 1   ? firstLayerTimeInterval
                                    : cube->layerNum == 2 ? secondLayerTimeInterval
                                                          : thirdLayerTimeInterval;
        glm::ivec3 k = key;
        Later(Draw(interval), [this, k] { CollapseTarget(k); });
    }
}

void GachaCubeManager::CollapseTarget(const glm::ivec3& key) {
    stopAwait = true;
    GachaCube* cube = CubeAt(key);
    if (!cube || cube->isRecoverCollapse || cube->curState == CubeState::COLLAPSEOVER) return;
    bool spread = false;
    const glm::ivec3 t = CollapseGetTarget(key, spread);
    if (GachaCube* into = CubeAt(t)) {
        cube->SetCubeCollapseParam(collapseSpeed, into->originalPosition);
        cube->collapseCanMove = true;
        if (spread) Later(Draw(triggerTimeInterval), [this, t] { SpreadCollapse(t); });
    } else {
        cube->SetCubeCollapseParam(collapseSpeed, glm::vec3(0.0f));
    }
}

void GachaCubeManager::SpreadCollapse(const glm::ivec3& key) {
    GachaCube* cube = CubeAt(key);
    if (!cube || cube->isRecoverCollapse || cube->curState == CubeState::COLLAPSEACTIVATED ||
        cube->curState == CubeState::COLLAPSEOVER)
        return;
    bool spread = false;
    const glm::ivec3 t = CollapseGetTarget(key, spread);
    GachaCube* into = CubeAt(t);
    cube->SetCubeCollapseParam(collapseSpeed, into ? into->originalPosition : glm::vec3(0.0f));
    cube->SetCubeState(CubeState::TRIGGERCOLLAPSEACTIVATED);
    cube->collapseCanMove = true;
    // The chain goes on cube by cube and ends at one that is already moving, done or at the
    // centre.
    if (into && spread) Later(Draw(triggerTimeInterval), [this, t] { SpreadCollapse(t); });
}

glm::ivec3 GachaCubeManager::CollapseGetTarget(const glm::ivec3& key, bool& spread) {
    GachaCube* cube = CubeAt(key);
    // A missing cube counts as sitting at the centre and returns below with no steps, so cube
    // isn't null where its layer is read.
    CubeSteps steps = CubeStepsToCentre(cube ? cube->originalPosition : glm::vec3(0.0f));
    if (steps.empty()) {
        spread = false;
        return {0, 0, 0};
    }
    spread = true;
    RandomList(steps);
    for (const glm::ivec3& d : steps) {
        // A waiting neighbour of the same layer is preferred; otherwise one of the steps is drawn,
        // whether or not a cube waits there.
        GachaCube* next = CubeAt(key + d);
        if (next && next->curState == CubeState::WAITCOLLAPSEACTIVATED && next->layerNum == cube->layerNum)
            return key + d;
    }
    return key + steps.items[static_cast<size_t>(engine::Random::Range(0, steps.count))];
}

void GachaCubeManager::OnClickCollapse() {
    if (curMethod != CubeMethod::AWAIT) return;
    stopAwait = true;
    for (auto& [key, object] : childCubeArray)
        if (GachaCube* cube = CubeAt(key)) cube->isActivatedStop = true;
    Later(awaitAnimatorTime + awaitAnimatorFloatTime, [this] {
        for (auto& [key, object] : childCubeArray) {
            if (GachaCube* cube = CubeAt(key)) {
                cube->SetCubeState(CubeState::SWITCHOVER);
                cube->isActivatedStop = false;
            }
        }
        curMethod = CubeMethod::COLLAPSE;
        OpenCollapse();
    });
}

void GachaCubeManager::OnClickAwait() {
    if (curMethod != CubeMethod::COLLAPSE) return;
    for (auto& [key, object] : childCubeArray) {
        GachaCube* cube = CubeAt(key);
        if (!cube) continue;
        cube->isRecoverCollapse = true;
        cube->SetCubeState(CubeState::WAITCOLLAPSEACTIVATED);
        cube->collapseCanMove = false;
        // The order of OpenCollapse reversed: layer 1 takes the third interval and layer 3 the
        // first.
        const glm::vec2& interval = cube->layerNum == 1   ? thirdLayerTimeInterval
                                    : cube->layerNum == 2 ? secondLayerTimeInterval
                                                          : firstLayerTimeInterval;
        glm::ivec3 k = key;
        Later(Draw(interval), [this, k] {
            if (GachaCube* c = CubeAt(k)) c->SetCubeState(CubeState::COLLAPSERECOVER);
        });
    }
    // With an upper end of 2 and a speed of 5 this fires after 2.5 seconds.
    Later(thirdLayerTimeInterval.y + collapseSpeed * 0.1f, [this] {
        for (auto& [key, object] : childCubeArray) {
            if (GachaCube* cube = CubeAt(key)) {
                cube->SetCubeState(CubeState::NONACTIVATED);
                cube->currentFrameIndex = 0.0f;
            }
        }
        curMethod = CubeMethod::AWAIT;
        // Cleared before the call below: with no layer delay the start cube is activated inside
        // that call, and a set flag would block it.
        stopAwait = false;
        AwaitAddComponent(StartCube());
    });
}

}  // namespace YarvGame::Gacha
