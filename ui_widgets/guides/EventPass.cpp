/*
 * Re-sends pointer events to the objects that lie behind this one in the raycast order. The
 * handlers check their enable flag and hand over to Pass, which walks a hit list and stops at the
 * first raycast target. A drag works on the list stored when it began, so its moves and its end
 * reach the same objects even after the pointer has left them; other events use a fresh raycast.
 * Lua and the SceneServices slots can read and switch enablePointerClick, which the drag handlers
 * change as well.
 */
#include "ui_widgets/guides/EventPass.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Graphic.h"
#include "scene/services/SceneServices.h"
#include "ui/root/UITools.h"

namespace YarvGame::UI {

void EventPass::Raycast(const engine::PointerEventData& data, std::vector<engine::RaycastResult>& into) const {
    into.clear();
    if (engine::EventSystem* events = engine::EventSystem::current()) events->RaycastAll(data.position, into);
}

void EventPass::Pass(engine::Pointer::Kind kind, const engine::PointerEventData& data,
                     const std::vector<engine::RaycastResult>* results) {
    // A copy: a receiver may start a drag or click of its own through this component.
    std::vector<engine::RaycastResult> list;
    if (results) {
        list = *results;
    } else {
        Raycast(data, fresh_);
        list = fresh_;
    }
    engine::SceneObject* self = sceneObject();
    size_t start = 0;
    // Searched from the back, so the last entry of this object counts. In the list A, self, B, C
    // the match is at i = 2, which makes B the first receiver. If this object is not in the list,
    // start stays 0 and delivery begins at the front.
    for (size_t i = list.size(); i > 0; --i) {
        if (list[i - 1].gameObject.Get() == self) {
            start = i;
            break;
        }
    }
    for (size_t i = start; i < list.size(); ++i) {
        engine::SceneObject* target = list[i].gameObject.Get();
        if (!target || target == self) continue;
        // A receiver may destroy its own object. The handle then yields null, and the walk goes on
        // with the next entry instead of touching a dead pointer.
        engine::Handle<engine::SceneObject> keep(target);
        // Raised just around the dispatch, so that receivers can tell a passed event from a direct
        // one.
        UITools::SetIsPassedEvent(true);
        engine::Pointer::ExecuteHierarchy(kind, target, data);
        UITools::SetIsPassedEvent(false);
        target = keep.Get();
        if (!target) continue;
        auto* graphic = target->GetComponent<engine::Graphic>();
        if (graphic && graphic->raycastTarget) break;
    }
}

void EventPass::OnBeginDrag(const engine::PointerEventData& data) {
    // Stored even when begin drags are not passed, because OnDrag, OnEndDrag and PassDragEnd have
    // their own flags and read this list.
    Raycast(data, dragRaycastResults);
    dragged_ = true;
    if (!enableBeginDrag) return;
    Pass(engine::Pointer::Kind::BeginDrag, data, &dragRaycastResults);
    // Keeps the click, press, release and exit that come during the drag from being passed;
    // OnEndDrag turns them on again.
    enablePointerClick = false;
}

void EventPass::OnDrag(const engine::PointerEventData& data) {
    if (enableDrag) Pass(engine::Pointer::Kind::Drag, data, &dragRaycastResults);
}

void EventPass::OnEndDrag(const engine::PointerEventData& data) {
    if (!enableEndDrag) return;
    Pass(engine::Pointer::Kind::EndDrag, data, &dragRaycastResults);
    enablePointerClick = true;
}

void EventPass::OnPointerClick(const engine::PointerEventData& data) {
    if (enablePointerClick) Pass(engine::Pointer::Kind::Click, data, nullptr);
}

void EventPass::PassDragEnd(const engine::PointerEventData& data) {
    if (!enableEndDrag) return;
    // Before the first drag there is no stored list, so null asks Pass for a fresh raycast.
    Pass(engine::Pointer::Kind::EndDrag, data, dragged_ ? &dragRaycastResults : nullptr);
}

void EventPass::OnPointerDown(const engine::PointerEventData& data) {
    PassDragEnd(data);
    if (enablePointerClick) Pass(engine::Pointer::Kind::Down, data, nullptr);
}

void EventPass::OnPointerUp(const engine::PointerEventData& data) {
    PassDragEnd(data);
    if (enablePointerClick) Pass(engine::Pointer::Kind::Up, data, nullptr);
}

void EventPass::OnPointerExit(const engine::PointerEventData& data) {
    if (enablePointerClick) Pass(engine::Pointer::Kind::Exit, data, nullptr);
}

void EventPass::PrintPath(engine::SceneObject* obj) {
    if (!obj) return;
    std::string path = obj->name();
    // Parents are put in front one by one: Dot under Panel under Canvas gives "Canvas/Panel/Dot".
    for (engine::Transform* p = obj->transform()->parent(); p; p = p->parent())
        path = p->sceneObject()->name() + "/" + path;
    engine::Log::Info("===> path " + path);
}

void InstallEventPassSlots() {
    // The result tells whether the object has the component. The out pointer may be null, and it
    // is left unwritten when the result is false.
    SceneServices::getEventPass.Fill([](engine::SceneObject* object, bool* enablePointerClick) {
        auto* pass = object ? object->GetComponent<EventPass>() : nullptr;
        if (!pass) return false;
        if (enablePointerClick) *enablePointerClick = pass->enablePointerClick;
        return true;
    });
    SceneServices::setEventPass.Fill([](engine::SceneObject* object, bool enablePointerClick) {
        if (auto* pass = object ? object->GetComponent<EventPass>() : nullptr)
            pass->enablePointerClick = enablePointerClick;
    });
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_EventPass) {
    using YarvGame::UI::EventPass;
    engine::LuaClass<EventPass>("EventPass")
        .Base<engine::Component>()
        .Field("enableBeginDrag", &EventPass::enableBeginDrag)
        .Field("enableDrag", &EventPass::enableDrag)
        .Field("enableEndDrag", &EventPass::enableEndDrag)
        .Field("enablePointerClick", &EventPass::enablePointerClick)
        .Method("OnBeginDrag", &EventPass::OnBeginDrag)
        .Method("OnDrag", &EventPass::OnDrag)
        .Method("OnEndDrag", &EventPass::OnEndDrag)
        .Method("OnPointerClick", &EventPass::OnPointerClick)
        .Method("OnPointerUp", &EventPass::OnPointerUp)
        .Method("OnPointerDown", &EventPass::OnPointerDown)
        .Method("OnPointerExit", &EventPass::OnPointerExit)
        .Static("PrintPath", &EventPass::PrintPath);
}
