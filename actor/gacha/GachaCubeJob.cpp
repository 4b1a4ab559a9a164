/*
 * Animates the child cubes of the magic cube with one transform job instead of a component per
 * cube. Start, or Update after ChangeCubeState, builds the slot arrays from the current parameter
 * set; then Update schedules AwaitTransformJob each frame, and LateUpdate completes it and writes
 * the next requests. In a slot, cubeState is where the cube is and cubeNextState where it should
 * go, and Execute walks from one to the other. Slots and transforms share one index per cube. The
 * slots may be changed from outside only while no job runs, so CompleteJob comes before a rebuild
 * or teardown.
 */
#include "actor/gacha/GachaCubeJob.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "actor/gacha/GachaCube.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/maths/Motion.h"
#include "engine/time/Time.h"

namespace YarvGame::Gacha {

namespace {

constexpr const char* kAxisRoot = "/MofangPosition/Mofang/Root/Pre_MagicCube_03/AxisRoot/";
constexpr const char* kAxisNames[3] = {"X", "Y", "Z"};
constexpr const char* kMissingSlices[3] = {"【魔方】【旋转】X轴的层设置不能为空！",
                                           "【魔方】【旋转】Y轴的层设置不能为空！",
                                           "【魔方】【旋转】Z轴的层设置不能为空！"};
constexpr int32_t kX = 0, kY = 1, kZ = 2;
using S = CubeStateMethod;

const GachaAxisSetting* Axis(const GachaRotateSetting& r, int32_t axis) {
    return axis == kX ? &r.m_axisXSetting : axis == kY ? &r.m_axisYSetting : &r.m_axisZSetting;
}
GachaAxisSetting* Axis(GachaRotateSetting& r, int32_t axis) {
    return const_cast<GachaAxisSetting*>(Axis(static_cast<const GachaRotateSetting&>(r), axis));
}

// Keys by time and value alone: the blend works on the shapes, not the tangents.
engine::AnimationCurve FlatKeys(const engine::AnimationCurve& from) {
    engine::AnimationCurve out;
    for (const engine::Keyframe& k : from.keys()) out.AddKey({k.time, k.value});
    return out;
}

S TurnStateOf(int32_t axis) { return axis == kX ? S::ROTATEAROUNDX : axis == kY ? S::ROTATEAROUNDY : S::ROTATEAROUNDZ; }
// The order is Y, X, Z.
S AfterAxis(int32_t axis) { return axis == kY ? S::AWAITROTATEX : axis == kX ? S::AWAITROTATEZ : S::STOPROTATE; }
// Z is the fallback, so the result holds only for the waiting and turning states of an axis;
// Execute calls it for no others.
int32_t AxisOf(S s) {
    switch (s) {
        case S::AWAITROTATEX:
        case S::ROTATEAROUNDX: return kX;
        case S::AWAITROTATEY:
        case S::ROTATEAROUNDY: return kY;
        default: return kZ;
    }
}

}  // namespace

// ---- the job ----

void AwaitTransformJob::Execute(int32_t i, engine::Transform& t) {
    // One step of one cube. The switch goes by where the cube is, the tests inside it by what
    // LateUpdate last asked for; a pair not listed leaves the cube as it is. Apart from the end of
    // a recovery, which sets both, the request is only read here.
    GachaCubeSlots& s = *slots;
    auto idx = static_cast<size_t>(i);
    S& state = s.cubeState[idx];
    S& next = s.cubeNextState[idx];
    float& timer = s.jobTimer[idx];
    const float dt = deltaTime;
    // The timer isn't reset when due passes, as CubeRecoverCollapsePositionChange measures the
    // whole recovery with it. With a due of 1 and a recoverCollapseOverTime of 3, the cube rests
    // for one second and moves for two.
    auto recoverAfter = [&](float due) {
        timer += dt;
        if (timer >= due) {
            CubeRecoverCollapsePositionChange(i, t);
            // LOOPANIM passes this very value as due, so from here on its wait counts as over.
            s.jobTiming[idx] = 0.0f;
        }
    };
    // Restarts the timer, so the cube's own collapse time counts from the end of this correction
    // wait and not from the request.
    auto enterCollapseWait = [&](bool resize) {
        timer += dt;
        if (timer >= awaitToCorrectionTiming) {
            if (resize) t.SetLocalScale(glm::vec3(1.0f));
            state = S::AWAITCOLLAPSE;
            timer = 0.0f;
        }
    };
    switch (state) {
        case S::AWAIT:
            if (next == S::LOOPANIM) {
                state = S::LOOPANIM;
                timer = 0.0f;
                s.jobTiming[idx] = 0.0f;
            } else if (next == S::AWAITCOLLAPSE) {
                enterCollapseWait(true);
            } else if (next == S::RECOVERCOLLAPSE) {
                state = S::RECOVERCOLLAPSE;
            } else if (next == S::AWAITROTATEROUND) {
                state = S::AWAITROTATEROUND;
            }
            break;
        case S::RECOVERCOLLAPSE:
            if (next == S::AWAITCOLLAPSE) {
                enterCollapseWait(true);
            } else if (next == S::RECOVERCOLLAPSE) {
                timer += dt;
                if (timer >= recoverCollapseOverTime) {
                    timer = 0.0f;
                    s.jobTiming[idx] = 0.0f;
                    // The clock goes back to the slot's starting phase, the one its restored size
                    // was worked out for, so the cubes take up the wave again.
                    s.currentFrameIndex[idx] = s.jobAwaitTiming[idx];
                    state = S::LOOPANIM;
                    next = S::LOOPANIM;
                }
            } else if (next == S::LOOPANIM) {
                state = S::LOOPANIM;
            }
            break;
        case S::LOOPANIM:
            if (next == S::LOOPANIM) {
                CubeScaleChange(i, t);
            } else if (next == S::AWAITCOLLAPSE) {
                enterCollapseWait(false);
            } else if (next == S::RECOVERCOLLAPSE) {
                recoverAfter(s.jobTiming[idx]);
            } else if (next == S::AWAITROTATEROUND) {
                // Rotation waits rotateDelay seconds here, and the cube is held at home meanwhile,
                // so that a turn starts from exact slice positions.
                timer += dt;
                if (timer >= rotateDelay)
                    state = S::AWAITROTATEROUND;
                else
                    t.SetLocalPosition(s.cubeCoord[idx]);
            }
            break;
        case S::AWAITCOLLAPSE:
            if (next == S::AWAITCOLLAPSE) {
                timer += dt;
                if (timer >= s.jobTiming[idx]) {
                    state = S::COLLAPSE;
                    timer = 0.0f;
                    s.jobTiming[idx] = 0.0f;
                } else {
                    CubeScaleChange(i, t);
                }
            } else if (next == S::RECOVERCOLLAPSE) {
                recoverAfter(recoverCollapseTime);
            } else if (next == S::LOOPANIM) {
                state = S::LOOPANIM;
            }
            break;
        case S::COLLAPSE:
            if (next == S::AWAITCOLLAPSE)
                CubePositionChange(i, t);
            else if (next == S::RECOVERCOLLAPSE)
                recoverAfter(recoverCollapseTime);
            else if (next == S::LOOPANIM)
                state = S::LOOPANIM;
            break;
        case S::COLLAPSEOVER:
            if (next == S::RECOVERCOLLAPSE)
                recoverAfter(recoverCollapseTime);
            else if (next == S::AWAITCOLLAPSE)
                state = S::AWAITCOLLAPSE;
            break;
        case S::AWAITROTATEROUND:
            if (next == S::AWAITROTATEROUND) {
                // A round starts with Y, and only once no slice is flagged as turning.
                if (!IsRotate()) state = S::AWAITROTATEY;
            } else if (next == S::LOOPANIM) {
                state = S::LOOPANIM;
            }
            break;
        case S::AWAITROTATEX:
        case S::AWAITROTATEY:
        case S::AWAITROTATEZ:
            if (next == S::AWAITROTATEROUND) {
                const int32_t axis = AxisOf(state);
                s.jobAxisDelay[idx] += dt;
                if (s.jobAxisDelay[idx] > s.axisDelay[static_cast<size_t>(axis)]) {
                    state = TurnStateOf(axis);
                    // Counters of the previous axis are cleared, or its finished total angle could
                    // end the new axis before it turned.
                    s.jobAxisDelay[idx] = s.jobAngle[idx] = s.jobDelay[idx] = s.jobPause[idx] = s.jobTotalAngle[idx] =
                        0.0f;
                }
            } else if (next == S::LOOPANIM) {
                state = S::LOOPANIM;
            }
            break;
        case S::ROTATEAROUNDX:
        case S::ROTATEAROUNDY:
        case S::ROTATEAROUNDZ:
            if (next == S::AWAITROTATEROUND)
                RotateStep(AxisOf(state), i, t);
            else if (next == S::LOOPANIM)
                state = S::LOOPANIM;
            break;
        case S::STOPROTATE:
            // One round of Y, X and Z ends in this state; it takes a LOOPANIM request to leave it.
            if (next == S::LOOPANIM) state = S::LOOPANIM;
            break;
    }
}

void AwaitTransformJob::CubeScaleChange(int32_t i, engine::Transform& t) {
    auto idx = static_cast<size_t>(i);
    float& clock = slots->currentFrameIndex[idx];
    clock += deltaTime / animatorTime;
    const float w = slots->loopWaitTime[idx];
    if (clock <= w) return;
    const float v = actionCubeCurves.Callback()(i, clock - w);
    // The wait cancels out on both sides: the cycle ends when the clock passes animatorTime +
    // awaitAnimatorFloatTime, the same for each cube. With 2 and 1 it ends at 3; a wait of 0.4 has
    // then played the curve up to about 2.6.
    if (clock - w > animatorTime + awaitAnimatorFloatTime - w) clock = 0.0f;
    t.SetLocalScale(glm::vec3(v));
}

void AwaitTransformJob::CubePositionChange(int32_t i, engine::Transform& t) {
    auto idx = static_cast<size_t>(i);
    const glm::vec3& target = slots->cubeTargetCoords[idx];
    t.SetLocalPosition(CubeMoveTowards(t.localPosition(), target, collapseSpeed * deltaTime));
    // Shrinking starts only on arrival. From size 1 a collapseLessenSpeed of 2 takes half a second
    // to reach 0 and COLLAPSEOVER.
    if (!CubeVectorEqual(t.localPosition(), target)) return;
    glm::vec3 scale = t.localScale();
    if (scale.x > 0.0f) scale -= glm::vec3(deltaTime * collapseLessenSpeed);
    if (scale.x <= 0.0f) {
        scale = glm::vec3(0.0f);
        slots->cubeState[idx] = S::COLLAPSEOVER;
    }
    t.SetLocalScale(scale);
}

void AwaitTransformJob::CubeRecoverCollapsePositionChange(int32_t i, engine::Transform& t) {
    auto idx = static_cast<size_t>(i);
    const glm::vec3& home = slots->cubeCoord[idx];
    const glm::vec3& size = slots->cubeRecoverCollapseCoords[idx];
    t.SetLocalPosition(CubeMoveTowards(t.localPosition(), home, recoverCollapseSpeed * deltaTime));
    glm::vec3 scale = t.localScale();
    // The size changes by a fixed amount per job run, not per second, and so settles within one
    // such step of the goal; the assignment at the end makes it exact.
    if (scale.x > size.x) scale -= glm::vec3(recoverCollapseCubeScaleSpeed);
    if (scale.x < size.x) scale += glm::vec3(recoverCollapseCubeScaleSpeed);
    t.SetLocalScale(scale);
    if (slots->jobTimer[idx] >= recoverCollapseOverTime) {
        t.SetLocalPosition(home);
        t.SetLocalScale(size);
        slots->cubeState[idx] = S::RECOVERCOLLAPSE;
    }
}

void AwaitTransformJob::SetRotateState(int32_t axis, int32_t slice, bool on) {
    // Children without a three-part name carry -1 for each slice and so set no flag.
    if (slice < 0 || slice >= kSlices) return;
    slots->rotateState[static_cast<size_t>(axis)][static_cast<size_t>(slice)] = on ? 1.0f : 0.0f;
}

bool AwaitTransformJob::IsRotate() const {
    for (const auto& axis : slots->rotateState)
        for (float flag : axis)
            if (flag != 0.0f) return true;
    return false;
}

void AwaitTransformJob::RotateStep(int32_t axis, int32_t i, engine::Transform& t) {
    // A slice keeps its flag while its cubes turn and drops it once their total reaches the loops,
    // 720 degrees for a loop of 2. When the last flag goes, all slots move on to the next axis
    // together.
    GachaCubeSlots& s = *slots;
    auto idx = static_cast<size_t>(i);
    auto a = static_cast<size_t>(axis);
    const float tag = s.cubeTags[idx][axis];
    const auto slice = static_cast<int32_t>(tag);
    const float loop = s.layerLoop[a][idx];
    if (s.jobTotalAngle[idx] >= loop * 360.0f) {
        SetRotateState(axis, slice, false);
        // A cube whose slice has no setting has a loop of 0 and is finished at once; the second
        // test keeps it from ending the axis for the others.
        if (!IsRotate() && loop != 0.0f) {
            const S after = AfterAxis(axis);
            for (S& each : s.cubeState) each = after;
        }
        return;
    }
    // Only cubes of layer 1 are turned here; those of other layers just flag their slice.
    if (s.cubeLayerNums[idx] == 1) {
        int32_t turns = 1;
        // On Y the step runs once per entry of the axis list with this slice number, so a slice
        // listed twice is stepped twice in a frame; X and Z take one step.
        if (axis == kY) turns = static_cast<int32_t>(std::count((*layers)[a].begin(), (*layers)[a].end(), tag));
        for (int32_t k = 0; k < turns; ++k) SingleRotateAroundAxis(axis, i, t);
    }
    SetRotateState(axis, slice, true);
}

void AwaitTransformJob::SingleRotateAroundAxis(int32_t axis, int32_t i, engine::Transform& t) {
    GachaCubeSlots& s = *slots;
    auto idx = static_cast<size_t>(i);
    auto a = static_cast<size_t>(axis);
    s.jobDelay[idx] += deltaTime;
    if (!(s.jobDelay[idx] > s.layerDelay[a][idx] && s.jobTotalAngle[idx] < s.layerLoop[a][idx] * 360.0f)) return;
    const float step = s.layerAngle[a][idx];
    const float done = s.jobAngle[idx];
    if (done < step) {
        float turn = deltaTime * s.layerSpeed[a][idx];
        // Cuts the last bit so the cube stops on the angle: at 85 of 90 degrees a turn of 10
        // becomes 5.
        if (done + turn >= step) turn = step - done;
        // Counted before the direction test, so a slice that can't turn still runs through its
        // angle and lets the round end.
        s.jobAngle[idx] += turn;
        const glm::vec3& direction = s.layerRotateDirection[a][idx];
        // An axis object at the world origin gives no direction: such a slice stays where it is.
        if (glm::dot(direction, direction) == 0.0f) return;
        // Only the sign of direction matters, not its length: normalising leaves 1 or -1 on the
        // axis, as the counter-clockwise flag has chosen.
        const glm::quat q = glm::angleAxis(glm::radians(turn), glm::normalize(direction));
        const glm::vec3& centre = s.layerPos[a][idx];
        t.SetLocalRotation(q * t.localRotation());
        t.SetPosition(centre + q * (t.position() - centre));
    } else if (s.jobPause[idx] < s.layerPause[a][idx]) {
        s.jobPause[idx] += deltaTime;
    } else {
        s.jobPause[idx] = 0.0f;
        s.jobAngle[idx] = 0.0f;
        // Added after the pause, a whole step at a time: steps of 90 fill a loop of 1 in four,
        // while steps of 100 end at 400 degrees.
        s.jobTotalAngle[idx] += step;
    }
}

// ---- the component ----

engine::Routine GachaCubeJob::DelayToInvoke(std::function<void()> action, float delaySeconds) {
    return GachaCubeManager::DelayToInvoke(std::move(action), delaySeconds);
}

void GachaCubeJob::ChangeCubeState(int32_t state) {
    if (state == curState_) return;
    // Only noted here; Update does the rebuild, since a running job may still use the slots. Going
    // to state 1 also starts the curve blend.
    curState_ = state;
    needUpdateState = true;
    if (state == 1) is_changing = true;
}

bool GachaCubeJob::GetCubeTag(const std::string& name, glm::vec3& tag) {
    // The name 3-1-8 gives (3, 1, 8). A name that doesn't split into three parts keeps -1 in each
    // and still returns true, while three parts of which one isn't a number, as in 3-x-8 or 3--8,
    // return false and stop the build.
    tag = glm::vec3(-1.0f);
    if (name.find('-') == std::string::npos) return true;
    std::vector<std::string_view> parts;
    std::string_view rest(name);
    for (size_t at; (at = rest.find('-')) != std::string_view::npos; rest.remove_prefix(at + 1))
        parts.push_back(rest.substr(0, at));
    parts.push_back(rest);
    if (parts.size() != 3) return true;
    glm::vec3 parsed;
    for (int k = 0; k < 3; ++k) {
        const std::string_view p = parts[static_cast<size_t>(k)];
        auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), parsed[k]);
        if (ec != std::errc() || end != p.data() + p.size() || p.empty()) return false;
    }
    tag = parsed;
    return true;
}

std::unique_ptr<engine::Component> GachaCubeJob::Clone() const {
    // Copies the sets in depth, because LerpCurve and the slice sort write into them, and keeps
    // null entries so the indices stay the same. Slots, job and recorded positions are left out;
    // the copy builds its own in Start.
    auto copy = std::make_unique<GachaCubeJob>();
    for (const auto& state : gachaCubeJobStateList) {
        if (!state) {
            copy->gachaCubeJobStateList.push_back(nullptr);
            continue;
        }
        auto own = std::make_shared<GachaCubeJobState>(*state);
        if (state->rotateSetting) own->rotateSetting = std::make_shared<GachaRotateSetting>(*state->rotateSetting);
        copy->gachaCubeJobStateList.push_back(std::move(own));
    }
    copy->lerp_time = lerp_time;
    return copy;
}

void GachaCubeJob::Start() {
    // The sets are edited before the cube's first frame; their first two curves are the blend's ends.
    if (!curvesTaken_ && gachaCubeJobStateList.size() >= 2) {
        state1_curve = FlatKeys(gachaCubeJobStateList[0]->awaitAnimatorCurve);
        state2_curve = FlatKeys(gachaCubeJobStateList[1]->awaitAnimatorCurve);
        // Taken once, as LerpCurve later overwrites the curve of the current set and a second
        // reading could pick up a half-blended one.
        curvesTaken_ = true;
    }
    built_ = UpdateState();
}

// Builds everything for the set numbered curState_. After false, built_ keeps Update from
// scheduling, and a bad number isn't tried again until ChangeCubeState asks for another.
bool GachaCubeJob::UpdateState() {
    if (curState_ < 0 || static_cast<size_t>(curState_) >= gachaCubeJobStateList.size() ||
        !gachaCubeJobStateList[static_cast<size_t>(curState_)]) {
        engine::Log::ErrorF("gacha cube: no parameter set {}", curState_);
        return false;
    }
    // Shared with the list, not copied, so edits to the entry reach the running cube.
    curGachaCubeJobState = gachaCubeJobStateList[static_cast<size_t>(curState_)];
    if (is_changing && !state1_curve.keys().empty()) curGachaCubeJobState->awaitAnimatorCurve = state1_curve;
    slots_ = std::make_unique<GachaCubeSlots>();
    // Has to come first: it sizes layers_, which SetChildCubeArray fills only up to that size.
    InitRotateParam();
    if (!InitChildCube()) return false;
    jobCurve_ = curGachaCubeJobState->awaitAnimatorCurve;
    // Taken after InitChildCube has filled the list: growing it later could move its storage and
    // leave this pointer dangling.
    const engine::AnimationCurve* const* curves = cubeCurves_.data();
    const size_t curveCount = cubeCurves_.size();
    awaitJob.actionCubeCurves =
        VJobAction<std::function<float(int32_t, float)>>([curves, curveCount](int32_t i, float t) {
            return static_cast<size_t>(i) < curveCount ? curves[i]->Evaluate(t) : 0.0f;
        });
    CalculateStartupTime();
    return true;
}

void GachaCubeJob::InitRotateParam() {
    const GachaRotateSetting* rotate = curGachaCubeJobState->rotateSetting.get();
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (!rotate) {
            engine::Log::Error(kMissingSlices[axis]);
            layers_[static_cast<size_t>(axis)].assign(kCubeSlots, 0.0f);
        } else {
            layers_[static_cast<size_t>(axis)].assign(Axis(*rotate, axis)->m_singleLayerSettings.size(), 0.0f);
        }
    }
}

bool GachaCubeJob::InitChildCube() {
    cubeIndex_ = 0;
    cubeTransforms_.fill(nullptr);
    cubeCurves_.clear();
    originalIndex_ = -1;
    for (int32_t n = 1; n <= curGachaCubeJobState->childLayerNum; ++n) {
        engine::Transform* layer = transform()->Find(kCubeLayerPath + std::to_string(n));
        if (!layer) continue;
        for (size_t c = 0; c < layer->childCount(); ++c)
            if (!SetChildCubeArray(layer->GetChild(c), n)) return false;
        // The entries all point at the one jobCurve_, so the list's length just decides which
        // slots have a curve; an index past it evaluates to 0.
        for (int k = 0; k < 8; ++k) cubeCurves_.push_back(&jobCurve_);
    }
    for (auto& axis : slots_->rotateState) axis.fill(0.0f);
    // Unused slots stay in as null, which keeps an index here equal to the slot index.
    transformsAccessArray =
        engine::TransformAccessArray(std::vector<engine::Transform*>(cubeTransforms_.begin(), cubeTransforms_.end()));
    is_init = true;
    return true;
}

bool GachaCubeJob::SetChildCubeArray(engine::Transform* child, int32_t n) {
    const GachaCubeJobState& set = *curGachaCubeJobState;
    GachaCubeSlots& s = *slots_;
    if (cubeIndex_ >= kCubeSlots) {
        engine::Log::ErrorF("gacha cube: more than {} child cubes", kCubeSlots);
        return false;
    }
    const auto i = static_cast<size_t>(cubeIndex_);
    auto recorded = CubeOriPos.find(child);
    // Home is recorded when a child is first seen. A rebuild in the middle of a collapse puts the
    // cube back there instead of taking its present place as home.
    if (recorded == CubeOriPos.end()) recorded = CubeOriPos.emplace(child, child->localPosition()).first;
    const glm::vec3 p = recorded->second;
    child->SetLocalPosition(p);

    glm::vec3 tag;
    if (!GetCubeTag(child->name(), tag)) {
        engine::Log::ErrorF("gacha cube: child name '{}' is not three slice numbers", child->name());
        return false;
    }
    cubeTransforms_[i] = child;
    s.currentFrameIndex[i] = 100.0f;
    s.cubeCoord[i] = p;
    s.jobTiming[i] = 100.0f;
    s.cubeNextState[i] = S::LOOPANIM;
    // originalCube is a local position here. The cube standing there breathes at once; the others
    // pass through AWAIT first.
    if (CubeVectorEqual(p, set.originalCube)) {
        s.cubeState[i] = S::LOOPANIM;
        originalIndex_ = cubeIndex_;
        s.jobTiming[i] = 0.0f;
        s.jobAwaitTiming[i] = 0.0f;
    } else {
        s.cubeState[i] = S::AWAIT;
    }
    s.jobTimer[i] = 0.0f;
    cubeCurves_.push_back(&jobCurve_);
    s.loopWaitTime[i] = engine::Random::Range(0.0f, set.awaitAnimatorFloatTime);
    s.cubeLayerNums[i] = n;
    s.cubeTags[i] = tag;

    if (GachaRotateSetting* rotate = set.rotateSetting.get()) {
        for (int32_t axis = 0; axis < 3; ++axis) {
            const auto a = static_cast<size_t>(axis);
            GachaAxisSetting* setting = Axis(*rotate, axis);
            s.axisDelay[a] = setting->m_axisDelay;
            auto& list = setting->m_singleLayerSettings;
            std::stable_sort(list.begin(), list.end(), GachaSort{});
            for (size_t j = 0; j < list.size() && j < layers_[a].size(); ++j) {
                const GachaSingleLayerRotateSetting& slice = list[j];
                layers_[a][j] = static_cast<float>(slice.m_layer);
                // A later entry with the same slice number overwrites an earlier one. A cube
                // without a match keeps zeros, and with a loop of 0 it doesn't turn.
                if (tag[axis] != static_cast<float>(slice.m_layer)) continue;
                s.layerDelay[a][i] = slice.m_delayTime;
                s.layerPause[a][i] = slice.m_pauseTime;
                s.layerAngle[a][i] = slice.m_pauseAngle;
                s.layerSpeed[a][i] = slice.m_Speed;
                s.layerLoop[a][i] = static_cast<float>(slice.m_loop);
                engine::Transform* axisObject = GetRotateAxis(child, tag[axis], axis);
                const glm::vec3 centre = axisObject->position();
                s.layerPos[a][i] = centre;
                // With the axis object at (0, 3, 4) d is 5, or -5 for counter-clockwise. Having
                // one non-zero component, the direction lies along the axis.
                float d = glm::length(centre);
                if (slice.m_counterClockwise) d = -d;
                glm::vec3 direction(0.0f);
                direction[axis] = d;
                s.layerRotateDirection[a][i] = direction;
            }
        }
    }
    s.jobAxisDelay[i] = s.jobDelay[i] = s.jobAngle[i] = s.jobPause[i] = s.jobTotalAngle[i] = 0.0f;
    ++cubeIndex_;
    return true;
}

engine::Transform* GachaCubeJob::GetRotateAxis(engine::Transform* child, float tag, int32_t axis) const {
    // The axis object is looked up by the slice number as fmt prints it, which has to equal the
    // object's name. Without a match the cube itself is returned, so the caller never gets null
    // and the cube turns on the spot.
    engine::SceneObject* root = engine::SceneObject::Find(std::string(kAxisRoot) + kAxisNames[axis]);
    if (!root) return child;
    const std::string name = fmt::format("{}", tag);
    engine::Transform* t = root->transform();
    for (size_t c = 0; c < t->childCount(); ++c)
        if (t->GetChild(c)->name() == name) return t->GetChild(c);
    return child;
}

void GachaCubeJob::CalculateStartupTime() {
    const GachaCubeJobState& set = *curGachaCubeJobState;
    GachaCubeSlots& s = *slots_;
    // Only filled slots take a phase; the curve list is shorter than the slot count for small cubes.
    for (int32_t i = 0; i < cubeIndex_; ++i) {
        const auto idx = static_cast<size_t>(i);
        // Cubes farther from originalCube start further along the curve. A distance of 3 with a
        // trigger time of 0.5 gives 1.5; an animator time of 1 wraps that to 0.5.
        float d = glm::distance(set.originalCube, s.cubeCoord[idx]) * set.awaitTriggerTime;
        if (d > set.awaitAnimatorTime) d = std::fmod(d, set.awaitAnimatorTime);
        s.currentFrameIndex[idx] = s.jobAwaitTiming[idx] = d;
        const float v = set.awaitAnimatorCurve.Evaluate(d);
        s.cubeRecoverCollapseCoords[idx] = glm::vec3(v);
    }
}

void GachaCubeJob::LerpCurve(float dt) {
    engine::AnimationCurve& curve = curGachaCubeJobState->awaitAnimatorCurve;
    timer += dt;
    // Also covers a lerp_time of 0, which would otherwise divide by zero below. The second curve
    // is taken whole, with any keys beyond the first one's count.
    if (timer >= lerp_time) {
        is_changing = false;
        timer = 0.0f;
        curve = state2_curve;
        return;
    }
    const float f = engine::Motion::Clamp01(timer / lerp_time);
    const auto& from = state1_curve.keys();
    const auto& to = state2_curve.keys();
    curve.ClearKeys();
    for (size_t k = 0; k < from.size(); ++k) {
        // A shorter second curve blends its missing keys toward its last one rather than reading past it.
        const engine::Keyframe& b = to.empty() ? from[k] : to[std::min(k, to.size() - 1)];
        // At 0.5 of 2 seconds f is 0.25, so a key value going from 1 to 0.6 stands at 0.9.
        curve.AddKey({from[k].time + (b.time - from[k].time) * f, from[k].value + (b.value - from[k].value) * f});
    }
}

void GachaCubeJob::AwaitUseJob() {
    const GachaCubeJobState& set = *curGachaCubeJobState;
    // Written in place, since cubeCurves_ points at jobCurve_; LateUpdate has completed the last
    // job, so nothing is reading it now.
    jobCurve_ = set.awaitAnimatorCurve;
    awaitJob.deltaTime = engine::Time::deltaTime();
    awaitJob.animatorTime = set.awaitAnimatorTime;
    awaitJob.awaitAnimatorFloatTime = set.awaitAnimatorFloatTime;
    awaitJob.collapseSpeed = set.collapseSpeed;
    awaitJob.collapseLessenSpeed = set.collapseLessenSpeed;
    awaitJob.recoverCollapseTime = set.recoverCollapseTime;
    awaitJob.awaitToCorrectionTiming = set.awaitToCorrectionTiming;
    awaitJob.recoverCollapseOverTime = set.recoverCollapseOverTime;
    awaitJob.recoverCollapseSpeed = set.recoverCollapseSpeed;
    awaitJob.recoverCollapseCubeScaleSpeed = set.recoverCollapseCubeScaleSpeed;
    awaitJob.collapseCubeScaleSpeed = set.collapseCubeScaleSpeed;
    awaitJob.rotateDelay = set.rotateSetting ? set.rotateSetting->m_awaitRotate : 0.0f;
    awaitJob.slots = slots_.get();
    awaitJob.layers = &layers_;
    awaitJobHandle = engine::ScheduleTransformJob(awaitJob, transformsAccessArray);
    jobScheduled_ = true;
}

void GachaCubeJob::CompleteJob() {
    if (!jobScheduled_) return;
    awaitJobHandle.Complete();
    jobScheduled_ = false;
}

void GachaCubeJob::DisableList() {
    // The job works on the slots and curves through raw pointers, so it has to end before any of
    // them goes.
    CompleteJob();
    slots_.reset();
    awaitJob.actionCubeCurves.Dispose();
    awaitJob.slots = nullptr;
    transformsAccessArray.Dispose();
    cubeCurves_.clear();
}

void GachaCubeJob::Update() {
    if (needUpdateState) {
        CompleteJob();
        DisableList();
        built_ = UpdateState();
        // Cleared even when the build failed, or the same failing build would run again each
        // frame.
        needUpdateState = false;
    }
    if (!built_) return;
    if (is_changing) LerpCurve(engine::Time::deltaTime());
    AwaitUseJob();
}

void GachaCubeJob::LateUpdate() {
    CompleteJob();
    if (!built_) return;
    GachaCubeJobState& set = *curGachaCubeJobState;
    GachaCubeSlots& s = *slots_;
    // isCollapse is a lasting setting, not an event: isSetCollapseParam makes the collapse start
    // once, and StartRecoverCollapse clears it for the next time.
    if (set.isCollapse && !isSetCollapseParam) {
        isRecoverCollapse = false;
        // 0 means no time drawn yet; leftovers could be taken for times passed on by a neighbour.
        s.jobTiming.fill(0.0f);
        StartCollapse();
    }
    if (!set.isCollapse && _isCollapse) StartRecoverCollapse();
    const bool rotateOn = set.rotateSetting && set.rotateSetting->m_enableRotate;
    if (rotateOn) {
        if (!set.isCollapse) {
            s.cubeNextState.fill(S::AWAITROTATEROUND);
            isRotate = true;
        }
    } else if (!_isCollapse && isRotate) {
        s.jobTimer.fill(0.0f);
        s.jobTiming.fill(0.0f);
        s.cubeNextState.fill(S::LOOPANIM);
        isRotate = false;
    }
}

void GachaCubeJob::StartCollapse() {
    const GachaCubeJobState& set = *curGachaCubeJobState;
    GachaCubeSlots& s = *slots_;
    for (size_t i = 0; i < static_cast<size_t>(kCubeSlots); ++i) {
        const glm::vec2& interval = s.cubeLayerNums[i] == 1   ? set.firstLayerTimeInterval
                                    : s.cubeLayerNums[i] == 2 ? set.secondLayerTimeInterval
                                                              : set.thirdLayerTimeInterval;
        float t = s.jobTiming[i];
        // Slots earlier in the loop may have set a time for this one. With an interval of 1 to 2 a
        // passed-on 1.8 is kept, while 2.1 lies past the end and is drawn anew.
        if (t == 0.0f || t > interval.y) {
            t = engine::Random::Range(interval.x, interval.y);
            s.jobTiming[i] = t;
        }
        s.cubeTargetCoords[i] = CollapseGetTarget(s.cubeCoord[i], t, s.cubeLayerNums[i]);
        s.jobTimer[i] = 0.0f;
        s.cubeNextState[i] = S::AWAITCOLLAPSE;
    }
    _isCollapse = true;
    isSetCollapseParam = true;
}

glm::vec3 GachaCubeJob::CollapseGetTarget(const glm::vec3& home, float t, int32_t layer) {
    const GachaCubeJobState& set = *curGachaCubeJobState;
    GachaCubeSlots& s = *slots_;
    // Picks a cell one step nearer the centre and lets the cube found there follow a little after
    // this one. Steps are tried in random order, and the first with an eligible cube wins, even
    // one of another layer when a later step would lead to the same layer.
    CubeSteps steps = CubeStepsToCentre(home);
    if (steps.empty()) return glm::vec3(0.0f);
    RandomList(steps);
    const glm::vec2& trigger = set.triggerTimeInterval;
    for (const glm::ivec3& d : steps) {
        const glm::vec3 p = home + glm::vec3(d);
        int32_t remembered = -1;
        for (size_t j = 0; j < static_cast<size_t>(kCubeSlots); ++j) {
            if (!CubeVectorEqual(s.cubeCoord[j], p)) continue;
            // Takes cubes with no time or a time later than this chain would give: with t 1.5 and
            // a trigger end of 0.4, one due at 2.5 is pulled forward and one due at 1.8 is left.
            if (!(s.jobTiming[j] == 0.0f || s.jobTiming[j] > trigger.y + t)) continue;
            if (s.cubeLayerNums[j] == layer) {
                s.jobTiming[j] = engine::Random::Range(trigger.x, trigger.y) + t;
                return p;
            }
            remembered = static_cast<int32_t>(j);
        }
        if (remembered >= 0) {
            s.jobTiming[static_cast<size_t>(remembered)] = engine::Random::Range(trigger.x, trigger.y) + t;
            return s.cubeCoord[static_cast<size_t>(remembered)];
        }
    }
    return home + glm::vec3(steps.items[static_cast<size_t>(engine::Random::Range(0, steps.count))]);
}

void GachaCubeJob::StartRecoverCollapse() {
    GachaCubeSlots& s = *slots_;
    s.jobTimer.fill(0.0f);
    // Cubes that are still in LOOPANIM read their wait from here; those further into the collapse
    // use recoverCollapseTime directly.
    s.jobTiming.fill(curGachaCubeJobState->recoverCollapseTime);
    s.cubeNextState.fill(S::RECOVERCOLLAPSE);
    _isCollapse = false;
    isSetCollapseParam = false;
    isRecoverCollapse = true;
}

void GachaCubeJob::OnDestroy() { DisableList(); }

}  // namespace YarvGame::Gacha

#include "engine/script/LuaClass.h"

namespace YarvGame::Gacha {

YARV_LUA_PUBLISH(GachaCubeJobState) {
    using G = GachaCubeJobState;
    // The names here are the script interface; for a set they repeat the keys of StateMembers, and
    // the two lists have to be kept in step by hand.
    engine::LuaClass<G>("GachaCubeJobState")
        .Constructor<>()
        .Field("childLayerNum", &G::childLayerNum)
        .Field("awaitAnimatorCurve", &G::awaitAnimatorCurve)
        .Field("awaitAnimatorTime", &G::awaitAnimatorTime)
        .Field("originalCube", &G::originalCube)
        .Field("awaitTriggerTime", &G::awaitTriggerTime)
        .Field("awaitAnimatorFloatTime", &G::awaitAnimatorFloatTime)
        .Field("awaitfirstLayerTime", &G::awaitfirstLayerTime)
        .Field("awaitsecondLayerTime", &G::awaitsecondLayerTime)
        .Field("awaitthirdLayerTime", &G::awaitthirdLayerTime)
        .Field("awaitToCorrectionTiming", &G::awaitToCorrectionTiming)
        .Field("isCollapse", &G::isCollapse)
        .Field("collapseSpeed", &G::collapseSpeed)
        .Field("firstLayerTimeInterval", &G::firstLayerTimeInterval)
        .Field("secondLayerTimeInterval", &G::secondLayerTimeInterval)
        .Field("thirdLayerTimeInterval", &G::thirdLayerTimeInterval)
        .Field("triggerTimeInterval", &G::triggerTimeInterval)
        .Field("collapseLessenSpeed", &G::collapseLessenSpeed)
        .Field("recoverCollapseTime", &G::recoverCollapseTime)
        .Field("triggerCorrectionTiming", &G::triggerCorrectionTiming)
        .Field("recoverCollapseSpeed", &G::recoverCollapseSpeed)
        .Field("recoverCollapseOverTime", &G::recoverCollapseOverTime)
        .Field("recoverCollapseCubeScaleSpeed", &G::recoverCollapseCubeScaleSpeed)
        .Field("collapseCubeScaleSpeed", &G::collapseCubeScaleSpeed)
        .Field("rotateSetting", &G::rotateSetting);
    using L = GachaSingleLayerRotateSetting;
    engine::LuaClass<L>("GachaSingleLayerRotateSetting")
        .Constructor<>()
        .Field("m_layer", &L::m_layer)
        .Field("m_delayTime", &L::m_delayTime)
        .Field("m_loop", &L::m_loop)
        .Field("m_pauseAngle", &L::m_pauseAngle)
        .Field("m_pauseTime", &L::m_pauseTime)
        .Field("m_Speed", &L::m_Speed)
        .Field("m_counterClockwise", &L::m_counterClockwise);
    engine::LuaClass<GachaAxisSetting>("GachaAxisSetting")
        .Constructor<>()
        .Field("m_axisDelay", &GachaAxisSetting::m_axisDelay)
        .Field("m_singleLayerSettings", &GachaAxisSetting::m_singleLayerSettings);
    using R = GachaRotateSetting;
    engine::LuaClass<R>("GachaRotateSetting")
        .Constructor<>()
        .Field("m_enableRotate", &R::m_enableRotate)
        .Field("m_awaitRotate", &R::m_awaitRotate)
        .Field("m_axisYSetting", &R::m_axisYSetting)
        .Field("m_axisXSetting", &R::m_axisXSetting)
        .Field("m_axisZSetting", &R::m_axisZSetting);
    // Scripts steer the cube through the current set. isCollapse, m_enableRotate, the curve and
    // the collapse speeds are read each frame, while childLayerNum, originalCube, awaitTriggerTime
    // and the slice lists count only at the next rebuild.
    engine::LuaClass<GachaCubeJob>("GachaCubeJob")
        .Method("ChangeCubeState", &GachaCubeJob::ChangeCubeState)
        .Static("DelayToInvoke", &GachaCubeJob::DelayToInvoke)
        .Field("gachaCubeJobStateList", &GachaCubeJob::gachaCubeJobStateList)
        .Field("curGachaCubeJobState", &GachaCubeJob::curGachaCubeJobState);
}

}  // namespace YarvGame::Gacha
