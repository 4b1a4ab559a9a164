/*
 * Plays an effect in three stages: hold in place, fly along a curve, then highlight at the end.
 * Awake records the start position and the path; PlayEffect resets the state and starts the Hold
 * routine, which hands over to Fly, and Fly calls itself for each path point until Highlight takes
 * over. The stages share isHideByOthers, which tells the later ones that the object was disabled
 * midway, and isPlayFinish, which tells OnDisable that a play ended normally.
 */
#include "effects/motion/EffectPlayer.h"

#include "engine/anim/Animator.h"
#include "engine/script/LuaClass.h"
#include "ui_widgets/widgets/PresentationHelpers.h"

namespace YarvGame::Effects {

namespace {

bool Active(const engine::Handle<engine::SceneObject>& h) {
    const engine::SceneObject* o = h.Get();
    return o && o->activeSelf();
}

void SetActive(const engine::Handle<engine::SceneObject>& h, bool active) {
    if (engine::SceneObject* o = h.Get()) o->SetActive(active);
}

// Compares the squared length, so vectors shorter than about 0.00001 count as zero.
bool IsZero(const glm::vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z < 1e-10f; }

}  // namespace

// Only the template's settings are copied. The running routine and tween, the start position and
// the path stay with the original, and the copy works out its own path in Awake.
EffectPlayer::EffectPlayer(const EffectPlayer& other)
    : engine::Component(other),
      holdEffect(other.holdEffect),
      moveEffect(other.moveEffect),
      highlightEffect(other.highlightEffect),
      intervalTrans(other.intervalTrans),
      toTrans(other.toTrans),
      highlightTime(other.highlightTime) {}

void EffectPlayer::RemapReferences(const engine::ObjectRemap& remap) {
    holdEffect = remap(holdEffect);
    moveEffect = remap(moveEffect);
    highlightEffect = remap(highlightEffect);
    intervalTrans = remap(intervalTrans);
    toTrans = remap(toTrans);
}

// The quadratic curve starts at p0, ends at p2 and is pulled towards p1: at t = 0.5 the weights
// are 0.25, 0.5 and 0.25.
glm::vec3 EffectPlayer::CalculateCubicBezierPoint(float t, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2) {
    const float u = 1.0f - t;
    return u * u * p0 + 2.0f * u * t * p1 + t * t * p2;
}

void EffectPlayer::Awake() {
    originPos = transform()->position();
    points.clear();
    const engine::Transform* control = intervalTrans.Get();
    const engine::Transform* target = toTrans.Get();
    if (control && target) {
        const glm::vec3 p1 = control->position();
        const glm::vec3 p2 = target->position();
        // Starts at 1 because t = 0 is the place where the object already stands; the last step
        // has t = 1 and lands on the target. The points are fixed here, so moving the control or
        // target object later does not bend the path.
        for (size_t i = 1; i <= kPathPoints; ++i)
            points.push_back(CalculateCubicBezierPoint(float(i) / float(kPathPoints), originPos, p1, p2));
    }
    HideAll();
}

void EffectPlayer::HideAll() {
    if (Active(holdEffect)) {
        if (auto* animator = sceneObject()->GetComponent<engine::Animator>(); animator && animator->enabled())
            animator->SetEnabled(false);
        SetActive(holdEffect, false);
    }
    if (Active(moveEffect)) SetActive(moveEffect, false);
    if (Active(highlightEffect)) SetActive(highlightEffect, false);
}

// The test looks at the recorded start, not at the present position: a start at world zero means
// no move.
void EffectPlayer::MoveBackUnlessAtOrigin() {
    if (!IsZero(originPos)) transform()->SetPosition(originPos);
}

// The first three arguments are unused; timing comes from the last three.
void EffectPlayer::PlayEffect(float, float, float, float playTime, float delayTime, float highTime) {
    highlightTime = highTime;
    isHideByOthers = false;
    // One play at a time: a play started over a running one replaces it instead of racing it.
    if (flight_) std::exchange(flight_, nullptr)->Kill(false);
    if (hold_) StopRoutine(hold_);
    HideAll();
    sceneObject()->SetActive(true);
    hold_ = StartRoutine(Hold(playTime, delayTime));
}

engine::Routine EffectPlayer::Hold(float playTime, float delayTime) {
    isPlayFinish = false;
    engine::Transform* iconTransform = transform()->Find("Image_Icon");
    engine::Handle<engine::SceneObject> icon(iconTransform ? iconTransform->sceneObject() : nullptr);
    if (auto* animator = sceneObject()->GetComponent<engine::Animator>()) animator->SetEnabled(true);
    SetActive(holdEffect, true);
    SetActive(icon, true);
    co_await engine::WaitSeconds(delayTime);
    // The object may have been disabled during the wait, and then the flight must not begin.
    if (isHideByOthers) co_return;
    if (auto* animator = sceneObject()->GetComponent<engine::Animator>(); animator && animator->enabled())
        animator->SetEnabled(false);
    SetActive(holdEffect, false);
    SetActive(icon, false);
    SetActive(moveEffect, true);
    // The play time is shared equally among the segments: 2 seconds over 10 points gives 0.2 each.
    // Without a path, Fly goes straight to the highlight.
    Fly(0, points.empty() ? playTime : playTime / float(points.size()));
}

void EffectPlayer::Fly(size_t segment, float segmentTime) {
    if (segment >= points.size()) {
        Highlight();
        return;
    }
    engine::Handle<EffectPlayer> self(this);
    // flight_ is replaced at each segment, so PlayEffect kills the segment that is running now.
    // The callback holds a handle because the component may be gone when the segment ends.
    flight_ = engine::Tweens::MoveWorld(*transform(), points[segment], segmentTime, [self, segment, segmentTime] {
        EffectPlayer* me = self.Get();
        if (!me) return;
        // An interrupted play ends here: the object returns to its start and no further segment
        // follows.
        if (me->isHideByOthers) {
            me->MoveBackUnlessAtOrigin();
            return;
        }
        me->Fly(segment + 1, segmentTime);
    });
}

void EffectPlayer::Highlight() {
    flight_ = nullptr;
    SetActive(moveEffect, false);
    SetActive(highlightEffect, true);
    engine::SceneObject* highlight = highlightEffect.Get();
    if (!highlight) return;
    auto* delay = highlight->GetComponent<UI::DelayTimeRemove>();
    // Without its timer the play would never end; the template is expected to carry one.
    if (!delay) delay = highlight->AddComponent<UI::DelayTimeRemove>();
    engine::Handle<EffectPlayer> self(this);
    delay->SetDelayCallBack(highlightTime, [self] {
        EffectPlayer* me = self.Get();
        if (!me) return;
        SetActive(me->highlightEffect, false);
        // Must be set before the object is switched off, since OnDisable would otherwise take this
        // normal end for an interruption.
        me->isPlayFinish = true;
        me->sceneObject()->SetActive(false);
        me->transform()->SetPosition(me->originPos);
    });
}

// Reached with isPlayFinish unset, this is a disable from outside in the middle of a play: the
// flag stops the pending stages, and the parts are hidden so that the next play starts from a
// clean state.
void EffectPlayer::OnDisable() {
    if (isPlayFinish) return;
    isHideByOthers = true;
    HideAll();
    sceneObject()->SetActive(false);
    MoveBackUnlessAtOrigin();
}

}  // namespace YarvGame::Effects

YARV_LUA_PUBLISH(YarvGame_Effects_EffectPlayer) {
    using YarvGame::Effects::EffectPlayer;
    engine::LuaClass<EffectPlayer>("EffectPlayer")
        .Base<engine::Component>()
        .Method("PlayEffect", &EffectPlayer::PlayEffect)
        .Static("CalculateCubicBezierPoint", &EffectPlayer::CalculateCubicBezierPoint);
}
