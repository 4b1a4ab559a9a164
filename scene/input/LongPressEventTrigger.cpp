/*
 * Turns pointer events and frame time into the four events of a press. OnPointerDown arms a
 * countdown, Update runs it down and fires the long press, and OnPointerUp decides whether the
 * press was a short one. They share isPointDown and lastInvokeTime, where 0 means that no long
 * press has fired yet.
 */
#include "scene/input/LongPressEventTrigger.h"

#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/ScriptUiEvent.h"

namespace YarvGame::Input {

void LongPressEventTrigger::Start() { m_Delay = TimeDelay; }

void LongPressEventTrigger::Update() {
    if (!isPointDown) return;
    m_Delay -= engine::Time::deltaTime();
    if (m_Delay > 0.0f) return;
    float now = engine::Time::time();
    // With a 1 s delay and a 0.1 s interval, a press at time 20 first fires at about 21, since 21
    // - 0 exceeds 0.1, then on the first frame past 21.1. Without IsRepeat, the nonzero time
    // stored below blocks a second firing.
    bool fire = IsRepeat ? (now - lastInvokeTime) > TimeInterval : lastInvokeTime == 0.0f;
    if (!fire) return;
    // Stored before the listeners run, so one that raises does not make a single long press fire
    // again next frame.
    lastInvokeTime = now;
    OnLongPress.Invoke();
}

void LongPressEventTrigger::OnPointerDown(const engine::PointerEventData&) {
    isPointDown = true;
    lastInvokeTime = 0.0f;
    m_Delay = TimeDelay;
    OnDown.Invoke();
}

void LongPressEventTrigger::OnPointerUp(const engine::PointerEventData& data) {
    m_Delay = TimeDelay;
    bool shortPress =
        isPointDown && lastInvokeTime == 0.0f && !data.dragging && TimeDelay - engine::Time::deltaTime() > 0.0f;
    // The press ends even when a listener raises.
    struct EndPress {
        // The reset waits until the function is left, so listeners of OnPress and OnUp still see
        // isPointDown as it was during the press.
        LongPressEventTrigger& t;
        ~EndPress() {
            t.lastInvokeTime = 0.0f;
            t.isPointDown = false;
        }
    } end{*this};
    if (shortPress) OnPress.Invoke();
    OnUp.Invoke();
}

void LongPressEventTrigger::OnPointerExit(const engine::PointerEventData&) {
    // Leaving the element cancels the press without an event; a later release then raises OnUp but
    // not OnPress.
    isPointDown = false;
    lastInvokeTime = 0.0f;
    m_Delay = TimeDelay;
}

YARV_LUA_PUBLISH(LongPressEventTrigger) {
    engine::LuaClass<LongPressEventTrigger>("LongPressEventTrigger")
        .Field("TimeInterval", &LongPressEventTrigger::TimeInterval)
        .Field("TimeDelay", &LongPressEventTrigger::TimeDelay)
        .Field("IsRepeat", &LongPressEventTrigger::IsRepeat)
        .Field("isPointDown", &LongPressEventTrigger::isPointDown)
        .Field("lastInvokeTime", &LongPressEventTrigger::lastInvokeTime)
        .Field("m_Delay", &LongPressEventTrigger::m_Delay)
        .Property("OnLongPress", [](LongPressEventTrigger& t) { return engine::ScriptUiEvent(&t, &t.OnLongPress); })
        .Property("OnPress", [](LongPressEventTrigger& t) { return engine::ScriptUiEvent(&t, &t.OnPress); })
        .Property("OnUp", [](LongPressEventTrigger& t) { return engine::ScriptUiEvent(&t, &t.OnUp); })
        .Property("OnDown", [](LongPressEventTrigger& t) { return engine::ScriptUiEvent(&t, &t.OnDown); });
}

}  // namespace YarvGame::Input
