/*
 * Carries out tutorial steps for Lua: it finds an object by path, keeps a proxy rectangle over it,
 * points a mask or closing circle at it and forwards input to a chosen object. TutorialHelper
 * leads. FindSceneObject answers through FindAction, SetTarget places the proxy, FocusTarget then
 * hands it to the mask, and ForwardEvent arms an EventForward whose success comes back as
 * EventAction. Targets are held by handle and fetched again after each wait, since they can vanish
 * between frames. Most script callbacks are copied before the call, because the script may replace
 * them while it runs.
 */
#include "ui_widgets/guides/TutorialHelper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>

#include "engine/core/Invoke.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/maths/Motion.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "host/frame/AppFacade.h"
#include "host/frame/ManagerName.h"
#include "scene/input/LongPressEventTrigger.h"
#include "scene/scheduler/SceneSchedulerNative.h"
#include "ui/root/UIManager.h"
#include "ui_widgets/widgets/Fitters.h"
#include "ui_widgets/widgets/HollowOutMask.h"

namespace YarvGame::UI {

namespace {

// Accepts null, so callers can pass the result of Handle::Get directly.
bool ActiveHere(const engine::Component* c) {
    return c && c->sceneObject()->activeSelf() && c->sceneObject()->activeInHierarchy();
}

bool Busy() { return SceneSchedulerNative::IsBusy(); }

}  // namespace

// ---------------------------------------------------------------- forwarding

void EventForward::Succeed() {
    // Taken first: the action may arm the forwarder again.
    std::function<void()> action = SuccessAction;
    // Cleared before the action runs; clearing afterwards would wipe a target that the action has
    // just armed. With AlwaydForward both stay for the next event.
    if (!AlwaydForward) {
        SuccessAction = nullptr;
        Target = {};
    }
    if (action) action();
}

void EventForward::OnPointerClick(const engine::PointerEventData& data) {
    engine::SceneObject* target = Target.Get();
    if (!target) return;
    auto* trigger = target->GetComponent<Input::LongPressEventTrigger>();
    // A plain click is enough here: OnPress is invoked directly and no holding time is measured. A
    // target without the trigger leaves the forwarder armed.
    if (EventType == ForwardType::LongClick) {
        if (!trigger) return;
        trigger->OnPress.Invoke();
        Succeed();
    } else if (EventType == ForwardType::Click) {
        if (trigger) {
            trigger->OnPress.Invoke();
            // The trigger takes precedence, and its target gets no ordinary click. Otherwise the
            // step succeeds when at least one handler took the click, so a click that nobody
            // handled can be tried again.
            Succeed();
        } else if (engine::Pointer::Click(target, data) > 0) {
            Succeed();
        }
    }
}

void EventForward::OnPointerDown(const engine::PointerEventData& data) {
    engine::SceneObject* target = Target.Get();
    if (!target || EventType != ForwardType::LongPress) return;
    if (auto* trigger = target->GetComponent<Input::LongPressEventTrigger>()) {
        // Unscaled time, so slowing or stopping the game clock does not change how long the player
        // must hold.
        _beginTime = engine::Time::unscaledTime();
        trigger->OnPointerDown(data);
    }
}

void EventForward::OnPointerUp(const engine::PointerEventData& data) {
    engine::SceneObject* target = Target.Get();
    if (!target || EventType != ForwardType::LongPress) return;
    auto* trigger = target->GetComponent<Input::LongPressEventTrigger>();
    if (!trigger) return;
    // With PressTime 0.5 and a press at 10.0, a release at 10.6 counts. One at 10.3 is passed on
    // as a pointer exit instead, so the trigger sees no release, and the forwarder stays armed for
    // another try.
    if (engine::Time::unscaledTime() - _beginTime >= PressTime) {
        trigger->OnPointerUp(data);
        Succeed();
    } else {
        trigger->OnPointerExit(data);
    }
}

void EventForward::OnBeginDrag(const engine::PointerEventData& data) {
    if (engine::SceneObject* target = Target.Get(); target && EventType == ForwardType::Drag)
        engine::Pointer::BeginDrag(target, data);
}

void EventForward::OnDrag(const engine::PointerEventData& data) {
    if (engine::SceneObject* target = Target.Get(); target && EventType == ForwardType::Drag)
        engine::Pointer::Drag(target, data);
}

void EventForward::OnEndDrag(const engine::PointerEventData& data) {
    engine::SceneObject* target = Target.Get();
    if (!target || EventType != ForwardType::Drag) return;
    // Of the three drag events just the end can complete the step, and it needs at least one
    // handler that took it.
    if (engine::Pointer::EndDrag(target, data) > 0) Succeed();
}

// ---------------------------------------------------------------- circle

void TutorialCircle::Awake() {
    // Without a Graphic the handle stays empty, and the code that writes to the material skips it.
    if (auto* graphic = sceneObject()->GetComponent<engine::Graphic>()) _mat = graphic->material;
}

bool TutorialCircle::TargetScaleIsZero() const {
    const engine::RectTransform* t = _targetRect.Get();
    // A missing target counts as zero scale, which makes Close hide the circle and finish.
    if (!t) return true;
    const glm::vec3 s = t->transform()->localScale();
    // This is the squared length, so the limit is a scale vector shorter than 0.00001. A uniform
    // scale of 0.001 gives 0.000003 and still counts as visible.
    return glm::dot(s, s) < 1e-10f;
}

engine::RectTransform* TutorialCircle::CanvasRect() const {
    engine::SceneObject* canvas = UIManager::UICanvasObj();
    if (!canvas) canvas = engine::SceneObject::Find("UICanvas");
    return canvas ? engine::RectTransform::Of(canvas) : nullptr;
}

glm::vec2 TutorialCircle::ToCanvas(const engine::RectTransform& canvas, const glm::vec3& world) const {
    glm::vec2 local(0.0f);
    // The world x and y are used directly as a screen point, with no camera in between.
    engine::RectUtility::ScreenPointToLocalPointInRectangle(canvas, glm::vec2(world.x, world.y), nullptr, local);
    return local;
}

// Works out the centre and final radius in canvas units, opens the hole wide and starts Close to
// shrink it. A missing target or canvas leaves the circle as it was.
void TutorialCircle::FocusTarget() {
    engine::RectTransform* target = _targetRect.Get();
    if (!target) return;
    if (TargetScaleIsZero()) {
        // Close reads _radius each frame, so a closing already under way now heads for 0 too.
        _radius = 0.0f;
        HideCirlce();
        return;
    }
    engine::RectTransform* canvas = CanvasRect();
    if (!canvas) return;
    target->GetWorldCorners(_corners);
    const glm::vec2 bottomLeft = ToCanvas(*canvas, _corners[0]);
    const glm::vec2 topRight = ToCanvas(*canvas, _corners[2]);
    // Half the diagonal, so the circle encloses the whole rectangle: 300 by 400 has a diagonal of
    // 500 and gives 250. A MaxRadius of 200 would cut that to 200, and a MaxRadius of 0 or less
    // sets no limit.
    _radius = glm::distance(bottomLeft, topRight) * 0.5f;
    if (MaxRadius > 0.0f) _radius = std::min(_radius, MaxRadius);
    const glm::vec2 center = ToCanvas(*canvas, (_corners[0] + _corners[2]) * 0.5f);
    engine::Material* mat = _mat.Get();
    if (mat) mat->SetVector("_Center", glm::vec4(center.x, center.y, 0.0f, 0.0f));
    // The hole opens at least as wide as the screen, so the closing reads as a spotlight finding the target.
    const engine::Rect r = canvas->rect();
    // Takes the distance to the farthest corner. On a 1920 by 1080 canvas with the target in the
    // middle that is about 1101. A larger radius left from before is kept.
    for (glm::vec2 corner : {glm::vec2(r.xMin(), r.yMin()), glm::vec2(r.xMin(), r.yMax()),
                             glm::vec2(r.xMax(), r.yMax()), glm::vec2(r.xMax(), r.yMin())})
        _curRadius = std::max(_curRadius, glm::distance(center, corner));
    if (mat) mat->SetFloat("_Radius", _curRadius);
    // Has to come before the new routine, which saves IsHollowEvent: a closing cut short has left
    // it false, and that false would be saved as the wanted value.
    EndClosing();
    closing_ = StartRoutine(Close(engine::Handle<TutorialCircle>(this)));
}

// Stops a running closing and gives back the IsHollowEvent value that Close had put aside. With
// nothing running and nothing held it changes nothing.
void TutorialCircle::EndClosing() {
    StopRoutine(closing_);
    closing_ = {};
    if (heldHollow_) IsHollowEvent = true;
    heldHollow_ = false;
}

engine::Routine TutorialCircle::Close(engine::Handle<TutorialCircle> self) {
    TutorialCircle* c = self.Get();
    if (!c) co_return;
    if (c->TargetScaleIsZero()) {
        c->HideCirlce();
        co_return;
    }
    c->heldHollow_ = c->IsHollowEvent;
    // While the circle closes, IsRaycastLocationValid accepts all points, so input cannot reach
    // the target through the hole. The saved value returns when the closing ends.
    c->IsHollowEvent = false;
    float runTime = 0.0f;
    while (true) {
        c = self.Get();
        if (!c) co_return;
        // The smoothing time is what remains of AnimTime: with 0.5 in total and 0.2 gone it is
        // 0.3. The velocity is kept in the component because SmoothDamp carries it from frame to
        // frame.
        c->_curRadius = engine::Motion::SmoothDamp(c->_curRadius, c->_radius, c->_aniVelocity, c->AnimTime - runTime,
                                                   engine::Motion::kInfinity, engine::Time::deltaTime());
        if (engine::Material* mat = c->_mat.Get()) mat->SetFloat("_Radius", c->_curRadius);
        co_await engine::NextFrame();
        // Fetched again after the wait, as the circle may have been destroyed in the meantime.
        c = self.Get();
        if (!c) co_return;
        runTime += engine::Time::deltaTime();
        if (runTime >= c->AnimTime) {
            // The spring, with its shrinking smoothing time, stops short of the target: end on it.
            c->_curRadius = c->_radius;
            c->_aniVelocity = 0.0f;
            if (engine::Material* mat = c->_mat.Get()) mat->SetFloat("_Radius", c->_curRadius);
            if (c->heldHollow_) c->IsHollowEvent = true;
            c->heldHollow_ = false;
            co_return;
        }
    }
}

// Moves the centre without touching the radius. It takes the anchored position as it stands,
// without the conversion to canvas space that FocusTarget makes.
void TutorialCircle::RefreshCenter() {
    engine::RectTransform* target = _targetRect.Get();
    engine::Material* mat = _mat.Get();
    if (!target || !mat) return;
    const glm::vec2 p = target->anchoredPosition();
    mat->SetVector("_Center", glm::vec4(p.x, p.y, 0.0f, 0.0f));
}

void TutorialCircle::HideCirlce() {
    // Closes the hole through the material alone; the object and its fields stay as they are.
    if (engine::Material* mat = _mat.Get()) mat->SetFloat("_Radius", 0.0f);
}

// True means that the overlay itself takes the hit, false lets it through to what lies below. The
// opening for input is the target's rectangle, edges included, and not the drawn circle. With no
// target, or when the point cannot be converted, the overlay keeps the hit.
bool TutorialCircle::IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) {
    engine::RectTransform* target = _targetRect.Get();
    if (!IsHollowEvent || !target) return true;
    glm::vec2 local;
    if (!engine::RectUtility::ScreenPointToLocalPointInRectangle(*target, screenPoint, eventCamera, local)) return true;
    const engine::Rect r = target->rect();
    return !(local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax());
}

// ---------------------------------------------------------------- helper

engine::Component* TutorialHelper::RoutineHost() {
    auto& facade = LuaFramework::AppFacade::Instance();
    // The game manager is preferred as host, which unties the routine from this panel.
    if (auto* gm = facade.GetManager<engine::Component>(LuaFramework::ManagerName::Game)) return gm;
    // Without a game manager the panel itself carries the routine; it then ends with the panel.
    return this;
}

void TutorialHelper::FindSceneObject(const std::string& path, float waitTime, float timeout, bool ignoreActive) {
    // One search at a time: the former one is dropped without calling FindAction.
    search_.Stop();
    search_ = {};
    m_targetPath = path;
    engine::Component* host = RoutineHost();
    searchHost_ = engine::Handle<engine::Component>(host);
    // FindAction has to be set by now, because Search gives up without it. A timeout of 0 or less
    // means no limit.
    search_ = host->StartRoutine(Search(engine::Handle<TutorialHelper>(this), path, waitTime, timeout, ignoreActive));
}

bool TutorialHelper::TimeoutStep(float& timeout) {
    // Skips one step after the application resumes, so that a frame spanning the pause is not
    // charged. Otherwise 30 seconds in the background could use up a timeout of 5 at once.
    if (hasPause) {
        hasPause = false;
        return false;
    }
    timeout -= engine::Time::unscaledDeltaTime();
    if (timeout > 0.0f) return false;
    // The failure is reported here, so a caller that gets true must end without reporting again.
    Report(nullptr);
    return true;
}

void TutorialHelper::Report(engine::SceneObject* found) {
    // Cleared before the callback; clearing afterwards would lose the handle of a search that the
    // script starts from it.
    search_ = {};
    // A copy: the script may start the next search, which replaces the callback.
    engine::LuaFunction action = FindAction;
    if (!action.IsValid()) return;
    // The script tells success from failure by the argument: a failed search calls it with none.
    if (found)
        action.CallLogged({engine::LuaObject(found)});
    else
        action.CallLogged({});
}

// Polls once per frame until the path resolves, then waits for the object to become active unless
// ignoreActive is set, then for an idle scheduler and for waitTime, and reports last. The path is
// taken by value because the routine outlives the caller's string.
engine::Routine TutorialHelper::Search(engine::Handle<TutorialHelper> self, std::string path, float waitTime,
                                       float timeout, bool ignoreActive) {
    TutorialHelper* h = self.Get();
    if (!h || !h->FindAction.IsValid() || path.empty()) {
        if (h) h->search_ = {};
        co_return;
    }
    co_await engine::NextFrame();
    // Decided once, since timeout itself is counted down and shared by both loops: if finding the
    // object takes 2 of 3 seconds, 1 is left for it to become active.
    const bool timed = timeout > 0.0f;
    engine::Handle<engine::SceneObject> found;
    while (true) {
        while (Busy()) co_await engine::NextFrame();
        found = engine::Handle<engine::SceneObject>(engine::SceneObject::Find(path, ignoreActive));
        if (found.Get()) break;
        // The timeout is charged here and not in the loop that waits for Busy, so a long scene
        // operation does not use it up.
        co_await engine::NextFrame();
        if (!(h = self.Get())) co_return;
        if (timed && h->TimeoutStep(timeout)) co_return;
    }
    // If the object is destroyed meanwhile, the loop ends and Report later receives null, the same
    // as for a failed search.
    while (!ignoreActive && found.Get() && !found->activeInHierarchy()) {
        co_await engine::NextFrame();
        if (!(h = self.Get())) co_return;
        if (timed && h->TimeoutStep(timeout)) co_return;
    }
    while (Busy()) co_await engine::NextFrame();
    // Real seconds, not counted against the timeout.
    if (waitTime > 0.0f) co_await engine::WaitRealSeconds(waitTime);
    if (!(h = self.Get())) co_return;
    h->Report(found.Get());
}

engine::Routine TutorialHelper::WaitThenCall(float seconds, engine::LuaFunction fun) {
    co_await engine::WaitRealSeconds(seconds);
    if (fun.IsValid()) {
        fun.CallLogged({});
        // Lets go of the script function as soon as it has been called.
        fun.Reset();
    }
}

void TutorialHelper::Wait(float seconds, engine::LuaFunction fun) {
    // The handle is not kept, so neither a new search nor OnDestroy stops this wait. On the game
    // manager it can fire after the panel is gone.
    RoutineHost()->StartRoutine(WaitThenCall(seconds, std::move(fun)));
}

void TutorialHelper::SetTarget(engine::RectTransform* rectTrans, bool hollowEvent) {
    if (!rectTrans) return;
    m_followTarget = engine::Handle<engine::RectTransform>(rectTrans);
    m_needFollow = true;
    // A target under the same root as the panel is matched by rectangle alone; one elsewhere has
    // to be projected through the cameras.
    m_is2D = rectTrans->transform()->root() == transform()->root();
    // Done at once, so the proxy is in place before a FocusTarget that follows in the same frame.
    MatchProxy();
    if (HollowOutMask* mask = m_hollowMask.Get(); ActiveHere(mask)) {
        // Calling SetTarget again would otherwise add a second repeating timer beside the first.
        engine::Invoker::CancelInvoke(*this, "UpdateProxy");
        engine::Invoker::InvokeRepeating(*this, "UpdateProxy", 1.0f, 1.0f, [this] { MatchProxy(); });
        mask->IsHollowEvent = hollowEvent;
    }
    if (TutorialCircle* circle = Circle.Get(); ActiveHere(circle)) circle->IsHollowEvent = hollowEvent;
}

void TutorialHelper::MatchProxy() {
    engine::RectTransform* target = m_followTarget.Get();
    engine::RectTransform* proxy = m_transProxy.Get();
    engine::RectTransform* panel = engine::RectTransform::Of(sceneObject());
    // After ReleaseFollow the target is null, which makes the repeating timer's calls harmless
    // no-ops.
    if (!target || !proxy || !panel) return;
    if (m_is2D)
        Match2D(*panel, *proxy, *target);
    else
        Match3D(*panel, *proxy, *target);
}

void TutorialHelper::Match2D(engine::RectTransform& panel, engine::RectTransform& proxy,
                             const engine::RectTransform& target) {
    const engine::Rect r = ContentRatioFitter::CalculateRelativeRect(&panel, &target);
    // A rectangle at (100, 50) sized 200 by 80 has its centre at (200, 90).
    const glm::vec2 center(r.x + r.width * 0.5f, r.y + r.height * 0.5f);
    const float w = std::max(r.width, kMinProxySize);
    const float h = std::max(r.height, kMinProxySize);
    // The block follows the proxy here, but Match3D moves the proxy alone.
    for (engine::RectTransform* t : {&proxy, m_transBlock.Get()}) {
        if (!t) continue;
        t->SetLocalPosition2D(center);
        t->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, w);
        t->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, h);
    }
    // Runs on each match, thus once per frame while following, so the script's handler should be
    // cheap.
    if (OnProxyUpdate.IsValid()) OnProxyUpdate.CallLogged({});
}

void TutorialHelper::Match3D(engine::RectTransform& panel, engine::RectTransform& proxy,
                             const engine::RectTransform& target) {
    const engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    target.GetWorldCorners(corners);
    // Starts with an inverted box that the first corner replaces. lowest() is needed for hi,
    // because min() of a float is the smallest positive value and would be wrong for negative
    // coordinates.
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    // All four corners are needed, because a turned target can have its extremes at any of them:
    // screen x values of 300, 420, 410 and 310 span 300 to 420.
    for (const glm::vec3& c : corners) {
        const glm::vec3 s = cam->WorldToScreenPoint(c);
        lo = glm::min(lo, glm::vec2(s));
        hi = glm::max(hi, glm::vec2(s));
    }
    const engine::Camera* uiCam = UIManager::UICamera();
    glm::vec2 a(0.0f), b(0.0f);
    // If either corner cannot be converted, the proxy keeps its last place and the script is not
    // called.
    if (!engine::RectUtility::ScreenPointToLocalPointInRectangle(panel, lo, uiCam, a) ||
        !engine::RectUtility::ScreenPointToLocalPointInRectangle(panel, hi, uiCam, b))
        return;
    // With a = (-100, 20) and b = (60, 80) the centre is (-20, 50) and the size 160 by 60, unless
    // kMinProxySize is larger.
    proxy.SetLocalPosition2D((a + b) * 0.5f);
    proxy.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, std::max(b.x - a.x, kMinProxySize));
    proxy.SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, std::max(b.y - a.y, kMinProxySize));
    if (OnProxyUpdate.IsValid()) OnProxyUpdate.CallLogged({});
}

void TutorialHelper::FocusTarget() {
    // The mask is given the proxy and not the target, so it works for scene objects as well as for
    // UI elements.
    if (HollowOutMask* mask = m_hollowMask.Get(); ActiveHere(mask)) mask->SetTarget(m_transProxy.Get());
    if (TutorialCircle* circle = Circle.Get(); ActiveHere(circle)) {
        circle->FocusTarget();
        // Runs second, so the centre it writes replaces the one FocusTarget has just set.
        circle->RefreshCenter();
    }
}

// Stops the following but leaves the proxy where it was last placed.
void TutorialHelper::ReleaseFollow() {
    m_followTarget = {};
    m_needFollow = false;
}

void TutorialHelper::ForwardEvent(engine::SceneObject* dst, int eventType, bool alwaysForward) {
    EventForward* forward = m_forward.Get();
    if (!dst || !forward) return;
    forward->Target = engine::Handle<engine::SceneObject>(dst);
    // The number comes from the script unchecked. One that matches no known type makes the
    // forwarder ignore events.
    forward->EventType = static_cast<EventForward::ForwardType>(eventType);
    forward->AlwaydForward = alwaysForward;
    // Holds a handle, since the forwarder may outlive this helper. EventAction is read when the
    // event succeeds, so the script may set it after arming.
    forward->SuccessAction = [self = engine::Handle<TutorialHelper>(this)] {
        TutorialHelper* h = self.Get();
        if (!h || !h->EventAction.IsValid()) return;
        engine::LuaFunction action = h->EventAction;
        action.CallLogged({});
    };
}

void TutorialHelper::CoypBatch(const std::vector<std::string>& paths, engine::Transform* parent) {
    for (const std::string& path : paths) {
        engine::SceneObject* source = engine::SceneObject::Find(path);
        if (!source) continue;
        engine::SceneObject* copy = engine::Instantiate(source);
        if (!copy) continue;
        copy->transform()->SetParent(parent);
        // World position and rotation are set after SetParent, so the copy lies over its source
        // whatever the new parent's transform is. The scale is copied as a local value and still
        // combines with the parent's scale.
        copy->transform()->SetPosition(source->transform()->position());
        copy->transform()->SetLocalScale(source->transform()->localScale());
        copy->transform()->SetRotation(source->transform()->rotation());
    }
}

// Gives the offset from the centre of the bounds to a side or corner, with the extra distance
// pointing outward. Extents of (2, 1) with extraX 0.5 and extraY 0 give (-2.5, -1, 0) for
// LeftBottom.
glm::vec3 TutorialHelper::GetBoundsOffset(const engine::Bounds& bounds, ElementSide side, float extraX, float extraY) {
    const float x = bounds.extents.x + extraX;
    const float y = bounds.extents.y + extraY;
    switch (side) {
        case ElementSide::Top: return {0.0f, y, 0.0f};
        case ElementSide::RightTop: return {x, y, 0.0f};
        case ElementSide::Right: return {x, 0.0f, 0.0f};
        case ElementSide::RightBottom: return {x, -y, 0.0f};
        case ElementSide::Bottom: return {0.0f, -y, 0.0f};
        case ElementSide::LeftBottom: return {-x, -y, 0.0f};
        case ElementSide::Left: return {-x, 0.0f, 0.0f};
        case ElementSide::LeftTop: return {-x, y, 0.0f};
    }
    return {0.0f, 0.0f, 0.0f};
}

void TutorialHelper::Update() {
    if (m_needFollow && m_followTarget.Get()) MatchProxy();
    if (!AnyClickAction.IsValid()) return;
    if (engine::Input::GetMouseButtonDown(0)) {
        m_detect = true;
        return;
    }
    // Needs a press seen while AnyClickAction was set, so releasing a button that was already down
    // before that does not count.
    if (m_detect && engine::Input::GetMouseButtonUp(0)) {
        m_detect = false;
        engine::LuaFunction action = AnyClickAction;
        action.CallLogged({});
    }
}

void TutorialHelper::OnApplicationPause(bool paused) {
    // Set on resume, not on pause; TimeoutStep uses it up.
    if (!paused) hasPause = true;
}

void TutorialHelper::OnDestroy() {
    // The search may run on the game manager, so it would not end with this panel by itself.
    search_.Stop();
    search_ = {};
}

// After copying, these handles still name the original's nodes; remap turns them into the copy's
// own. A handle to a node inside the panel that is left out here would drive the original.
void TutorialHelper::RemapReferences(const engine::ObjectRemap& remap) {
    m_transProxy = remap(m_transProxy);
    m_transBlock = remap(m_transBlock);
    m_hollowMask = remap(m_hollowMask);
    m_forward = remap(m_forward);
    Circle = remap(Circle);
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH_ENUM(YarvGame_UI_ForwardType) {
    using FT = YarvGame::UI::EventForward::ForwardType;
    engine::LuaEnum<FT>("EventForward.ForwardType")
        .Value("Click", FT::Click)
        .Value("LongClick", FT::LongClick)
        .Value("LongPress", FT::LongPress)
        .Value("Drag", FT::Drag);
}

YARV_LUA_PUBLISH_ENUM(YarvGame_UI_ElementSide) {
    using S = YarvGame::UI::ElementSide;
    engine::LuaEnum<S>("ElementSide")
        .Value("Top", S::Top)
        .Value("RightTop", S::RightTop)
        .Value("Right", S::Right)
        .Value("RightBottom", S::RightBottom)
        .Value("Bottom", S::Bottom)
        .Value("LeftBottom", S::LeftBottom)
        .Value("Left", S::Left)
        .Value("LeftTop", S::LeftTop);
}

YARV_LUA_PUBLISH(YarvGame_UI_TutorialCircle) {
    using YarvGame::UI::TutorialCircle;
    // Scripts call these names as spelled, HideCirlce included, so changing a string breaks them.
    engine::LuaClass<TutorialCircle>("TutorialCircle")
        .Base<engine::Component>()
        .Field("IsHollowEvent", &TutorialCircle::IsHollowEvent)
        .Field("MaxRadius", &TutorialCircle::MaxRadius)
        .Field("AnimTime", &TutorialCircle::AnimTime)
        .Method("FocusTarget", &TutorialCircle::FocusTarget)
        .Method("RefreshCenter", &TutorialCircle::RefreshCenter)
        .Method("HideCirlce", &TutorialCircle::HideCirlce);
}

YARV_LUA_PUBLISH(YarvGame_UI_TutorialHelper) {
    using YarvGame::UI::TutorialCircle;
    using YarvGame::UI::TutorialHelper;
    // A member pointer carries no default arguments, so the lambdas add the shorter forms of
    // FindSceneObject and ForwardEvent. Circle is a property because scripts exchange a plain
    // pointer while the field is a handle.
    engine::LuaClass<TutorialHelper>("TutorialHelper")
        .Base<engine::Component>()
        .Field("FindAction", &TutorialHelper::FindAction)
        .Field("AnyClickAction", &TutorialHelper::AnyClickAction)
        .Field("EventAction", &TutorialHelper::EventAction)
        .Field("OnProxyUpdate", &TutorialHelper::OnProxyUpdate)
        .Property(
            "Circle", [](TutorialHelper& h) { return h.Circle.Get(); },
            [](TutorialHelper& h, TutorialCircle* c) { h.Circle = engine::Handle<TutorialCircle>(c); })
        .Method("FindSceneObject", &TutorialHelper::FindSceneObject)
        .Method("FindSceneObject", [](TutorialHelper& h, const std::string& path, float waitTime,
                                      float timeout) { h.FindSceneObject(path, waitTime, timeout); })
        .Method("Wait", &TutorialHelper::Wait)
        .Method("SetTarget", &TutorialHelper::SetTarget)
        .Method("FocusTarget", &TutorialHelper::FocusTarget)
        .Method("ReleaseFollow", &TutorialHelper::ReleaseFollow)
        .Method("ForwardEvent", &TutorialHelper::ForwardEvent)
        .Method("ForwardEvent",
                [](TutorialHelper& h, engine::SceneObject* dst, int eventType) { h.ForwardEvent(dst, eventType); })
        .Method("CoypBatch", &TutorialHelper::CoypBatch);
}
