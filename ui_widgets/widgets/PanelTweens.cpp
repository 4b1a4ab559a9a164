/*
 * Plays a panel's enter or leave animation by starting one tween per node and, separately, a timed
 * routine for the callback. Init records the resting positions before anything moves, and Fly
 * works from those records, so repeated plays do not drift. A new play first completes the running
 * tweens and drops the pending callback, and disabling the component does the same. Automatic play
 * on enabling waits until Init has run.
 */
#include "ui_widgets/widgets/PanelTweens.h"

#include <utility>

#include <glm/geometric.hpp>

#include "engine/anim/PropertyTweens.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI {

namespace {
const engine::TweenSettings kEaseIn{engine::Ease::InQuart, false, {}};

// The callback is taken by value so that it lives in the coroutine itself; a reference would
// dangle once Play has returned.
engine::Routine CallAfter(float seconds, std::function<void()> callback) {
    co_await engine::WaitSeconds(seconds);
    if (callback) callback();
}
}  // namespace

// Copies settings only. Tweens, the pending routine and positions keyed by instance id belong to
// the original's nodes, and isInit stays false, so the copy needs its own Init.
UIAnimationTween::UIAnimationTween(const UIAnimationTween& other)
    : engine::Component(other),
      AnimationTarget(other.AnimationTarget),
      AnimationType(other.AnimationType),
      AnimTime(other.AnimTime),
      DistanceFactor(other.DistanceFactor),
      AutoPlay(other.AutoPlay) {}

// Visits direct children only, not deeper descendants.
template <class F>
void UIAnimationTween::ForEachNode(F&& f) {
    if (AnimationTarget == AnimTarget::SelfAnim) {
        f(*transform());
        return;
    }
    for (size_t i = 0; i < transform()->childCount(); ++i) f(*transform()->GetChild(i));
}

void UIAnimationTween::Init() {
    SetRecord(false);
    // Comes after recording, since playing moves the nodes to their start positions.
    if (AutoPlay && enabled()) Play({});
    isInit = true;
}

// Without refresh, known nodes keep their record and only new ones are added. Refresh overwrites
// with the present positions, so call it while the nodes are at rest and not in mid-flight.
void UIAnimationTween::SetRecord(bool refresh) {
    ForEachNode([&](engine::Transform& node) {
        engine::RectTransform* rect = engine::RectTransform::Of(&node);
        const glm::vec2 p = rect ? rect->anchoredPosition() : glm::vec2(node.localPosition());
        const int32_t key = node.GetInstanceID();
        if (refresh || !originPosDic.contains(key)) originPosDic[key] = glm::vec3(p, 0.0f);
    });
}

// Returns at once with the duration, so the caller can time its next step.
float UIAnimationTween::PlayEnterAnim(std::function<void()> callback) {
    animState = AnimState::Enter;
    Play(std::move(callback));
    return AnimTime;
}

float UIAnimationTween::PlayLeaveAnim(std::function<void()> callback) {
    animState = AnimState::Leave;
    Play(std::move(callback));
    return AnimTime;
}

void UIAnimationTween::StopAnim(bool bringToCompletion) {
    // Kill may complete a tween whose completion plays again: stop the ones of this play.
    auto running = std::move(tweenList);
    tweenList.clear();
    for (auto& tween : running) tween->Kill(bringToCompletion);
}

// A pending callback is dropped, not called.
void UIAnimationTween::StopCallback() {
    if (callback_ == engine::RoutineHandle()) return;
    StopRoutine(callback_);
    callback_ = engine::RoutineHandle();
}

void UIAnimationTween::ForceStop(bool bringToComplete) {
    StopAnim(bringToComplete);
    StopCallback();
}

void UIAnimationTween::Play(std::function<void()> callback) {
    // Completing the old tweens puts the nodes at their end points, so the new ones do not compete
    // with them.
    StopAnim(true);
    StopCallback();
    ForEachNode([&](engine::Transform& node) { Animate(node); });
    // Timed by AnimTime and not by the tweens, so it is called even if every node was skipped.
    if (callback) callback_ = StartRoutine(CallAfter(AnimTime, std::move(callback)));
}

bool UIAnimationTween::Skipped(engine::Transform& node) const {
    engine::SceneObject* o = node.sceneObject();
    if (!o->activeInHierarchy()) return true;
    if (auto* element = o->GetComponent<UIAnimationElement>(); element && element->IgnoreAnim) return true;
    // A nested panel plays its own animation.
    return &node != transform() && o->GetComponent<UIAnimationTween>() != nullptr;
}

void UIAnimationTween::Animate(engine::Transform& node) {
    if (Skipped(node)) return;
    if (AnimationType == UIAnimType::AlphaAnim)
        Fade(node);
    else
        Fly(node);
}

// Moves the node between its resting place and a point further out along its direction from the
// parent's origin. Resting at (300, 0) with factor 0.5 the distance is 200, so entering runs from
// (500, 0) to (300, 0) and leaving runs back.
void UIAnimationTween::Fly(engine::Transform& node) {
    auto* element = node.sceneObject()->GetComponent<UIAnimationElement>();
    const float distance = (element ? element->DistanceFactor : DistanceFactor) * float(DISTANCE);
    if (distance <= 0.0f) return;
    engine::RectTransform* rect = engine::RectTransform::Of(&node);
    if (!rect) return;
    const glm::vec3 local = node.localPosition();
    // A node at the origin has no direction, and normalizing a zero vector would give NaN; with a
    // zero direction, start equals end and no tween is made.
    const glm::vec2 dir = glm::length(local) <= 1e-5f ? glm::vec2(0.0f) : glm::vec2(glm::normalize(local));
    auto found = originPosDic.find(node.GetInstanceID());
    const glm::vec2 rest = found != originPosDic.end() ? glm::vec2(found->second) : rect->anchoredPosition();
    const glm::vec2 out = rest + distance * dir;
    const glm::vec2 start = animState == AnimState::Enter ? out : rest;
    const glm::vec2 end = animState == AnimState::Enter ? rest : out;
    // Set directly because the tween is given only its end value.
    rect->SetAnchoredPosition(start);
    if (start == end) return;
    tweenList.push_back(engine::PropertyTweens::AnchorPos(*rect, end, AnimTime, kEaseIn));
}

void UIAnimationTween::Fade(engine::Transform& node) {
    const float alpha = animState == AnimState::Enter ? 1.0f : 0.0f;
    // A CanvasGroup is preferred, as it fades everything below the node together; a Graphic
    // changes only its own colour. A node with neither is left as it is.
    if (auto* group = node.sceneObject()->GetComponent<engine::CanvasGroup>()) {
        tweenList.push_back(engine::PropertyTweens::Alpha(*group, alpha, AnimTime, kEaseIn));
    } else if (auto* graphic = node.sceneObject()->GetComponent<engine::Graphic>()) {
        const glm::vec4 c = graphic->color;
        tweenList.push_back(engine::PropertyTweens::Color(*graphic, {c.r, c.g, c.b, alpha}, AnimTime, kEaseIn));
    }
}

void UIAnimationTween::OnEnable() {
    // The first automatic play comes from Init, as no resting positions are recorded before it.
    if (!AutoPlay || !isInit) return;
    animState = AnimState::Enter;
    Play({});
}

void UIAnimationTween::OnDisable() {
    // Tweens are completed rather than frozen, so the panel is not left halfway when it is shown
    // again.
    StopAnim(true);
    StopCallback();
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_UIAnimationTween) {
    using YarvGame::UI::UIAnimationElement;
    using YarvGame::UI::UIAnimationTween;
    engine::LuaClass<UIAnimationTween>("UIAnimationTween")
        .Base<engine::Component>()
        .Method("ForceStop", &UIAnimationTween::ForceStop)
        .Method("Init", &UIAnimationTween::Init)
        .Method("SetRecord", &UIAnimationTween::SetRecord)
        .Method("PlayLeaveAnim", &UIAnimationTween::PlayLeaveAnim)
        .Method("PlayEnterAnim", &UIAnimationTween::PlayEnterAnim)
        .Method("StopAnim", &UIAnimationTween::StopAnim)
        .Method("StopCallback", &UIAnimationTween::StopCallback);
    engine::LuaClass<UIAnimationElement>("UIAnimationElement")
        .Base<engine::Component>()
        .Field("IgnoreAnim", &UIAnimationElement::IgnoreAnim)
        .Field("DistanceFactor", &UIAnimationElement::DistanceFactor);
}
