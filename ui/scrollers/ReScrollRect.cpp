/*
 * Runs the base scroll view's handling for drags, then calls whichever hooks are set, and exposes
 * the class and its hook types to Lua. The end of a drag sets a flag that the per-frame late
 * update polls until the content's velocity is practically zero, so the stop report comes in a
 * later step than the end-of-drag hooks. Hooks are plain fields, written from C++ or script, and
 * an empty one is skipped.
 */
#include "ui/scrollers/ReScrollRect.h"

#include <glm/geometric.hpp>

#include "engine/script/LuaClass.h"
#include "ui/scrollers/Precision.h"

namespace YarvGame::UI {

namespace {
// Both hooks are tested because calling an empty std::function throws. The second test comes after
// the plain hook returns, so a parameter hook which that call sets or clears is already taken into
// account.
template <class Plain, class WithParam>
void Raise(const Plain& plain, const WithParam& withParam, const engine::PointerEventData& data) {
    if (plain) plain();
    if (withParam) withParam(data);
}
}  // namespace

void ReScrollRect::OnBeginDrag(const engine::PointerEventData& data) {
    ScrollRect::OnBeginDrag(data);
    Raise(onBeginDrag, onBeginDragWithParam, data);
}

void ReScrollRect::OnEndDrag(const engine::PointerEventData& data) {
    ScrollRect::OnEndDrag(data);
    Raise(onEndDrag, onEndDragWithParam, data);
    // Set whether or not a hook exists, and after the hooks have run.
    waitScrollEnd = true;
}

void ReScrollRect::OnDrag(const engine::PointerEventData& data) {
    ScrollRect::OnDrag(data);
    Raise(onDrag, onDragWithParam, data);
}

void ReScrollRect::OnPointerExit(const engine::PointerEventData& data) { Raise(OnExit, OnExitWithParam, data); }

void ReScrollRect::OnPointerClick(const engine::PointerEventData& data) { Raise(OnClick, OnClickWithParam, data); }

void ReScrollRect::LateUpdate() {
    ScrollRect::LateUpdate();
    const glm::vec2 v = velocity();
    // Compares squared speed, so 1e-10 means a speed of 0.00001 per axis-combined length.
    if (waitScrollEnd && glm::dot(v, v) <= 1e-10f) {
        // Cleared before the call, so a hook that sets the flag again keeps its new wait.
        waitScrollEnd = false;
        if (onMoveStop) onMoveStop();
    }
}

void ReScrollRect::SetContentAnchoredPosition(glm::vec2 position) {
    if (!content.Get()) return;
    // The -1 selects Precision::Epsilon, 0.01. From (0, 100), a write of (0, 100.005) is dropped,
    // while (0.005, 100.02) passes whole because one axis differs enough.
    if (Precision::Equal(position, content->anchoredPosition(), -1.0f)) return;
    ScrollRect::SetContentAnchoredPosition(position);
}

}  // namespace YarvGame::UI

namespace {
// Scripts make a hook of a named type from a Lua function: `OnScrollClick.New(f)`.
template <class Hook, int Tag>
struct HookType {};

// Several hooks share one std::function signature; the tag gives each published name its own C++
// type.
template <class Hook, int Tag>
void PublishHookType(const char* name) {
    engine::LuaClass<HookType<Hook, Tag>>(name).Static("New", [](Hook hook) { return hook; });
}
}  // namespace

YARV_LUA_PUBLISH(YarvGame_UI_ReScrollRectHooks) {
    using namespace YarvGame::UI;
    PublishHookType<OnMoveStop, 0>("OnMoveStop");
    PublishHookType<OnScrollClickWithParam, 1>("OnScrollClickWithParam");
    PublishHookType<OnScrollClick, 2>("OnScrollClick");
    PublishHookType<OnScrollExitWithParam, 3>("OnScrollExitWithParam");
    PublishHookType<OnScrollExit, 4>("OnScrollExit");
    PublishHookType<OnScrollDragWithParam, 5>("OnScrollDragWithParam");
    PublishHookType<OnScrollDrag, 6>("OnScrollDrag");
    PublishHookType<OnScrollEndDragWithParam, 7>("OnScrollEndDragWithParam");
    PublishHookType<OnScrollEndDrag, 8>("OnScrollEndDrag");
    PublishHookType<OnScrollBeginDragWithParam, 9>("OnScrollBeginDragWithParam");
    PublishHookType<OnScrollBeginDrag, 10>("OnScrollBeginDrag");
}

// The methods run the full handlers, so a script calling OnEndDrag also starts the wait for rest.
YARV_LUA_PUBLISH(YarvGame_UI_ReScrollRect) {
    using YarvGame::UI::ReScrollRect;
    engine::LuaClass<ReScrollRect>("ReScrollRect")
        .Base<engine::Component>()
        .Method("OnBeginDrag", [](ReScrollRect& s, const engine::PointerEventData& d) { s.OnBeginDrag(d); })
        .Method("OnEndDrag", [](ReScrollRect& s, const engine::PointerEventData& d) { s.OnEndDrag(d); })
        .Method("OnDrag", [](ReScrollRect& s, const engine::PointerEventData& d) { s.OnDrag(d); })
        .Method("OnPointerExit", [](ReScrollRect& s, const engine::PointerEventData& d) { s.OnPointerExit(d); })
        .Method("OnPointerClick", [](ReScrollRect& s, const engine::PointerEventData& d) { s.OnPointerClick(d); })
        .Field("onBeginDrag", &ReScrollRect::onBeginDrag)
        .Field("onBeginDragWithParam", &ReScrollRect::onBeginDragWithParam)
        .Field("onEndDrag", &ReScrollRect::onEndDrag)
        .Field("onEndDragWithParam", &ReScrollRect::onEndDragWithParam)
        .Field("onDrag", &ReScrollRect::onDrag)
        .Field("onDragWithParam", &ReScrollRect::onDragWithParam)
        .Field("OnExit", &ReScrollRect::OnExit)
        .Field("OnExitWithParam", &ReScrollRect::OnExitWithParam)
        .Field("OnClick", &ReScrollRect::OnClick)
        .Field("OnClickWithParam", &ReScrollRect::OnClickWithParam)
        .Field("onMoveStop", &ReScrollRect::onMoveStop);
}
