/*
 * Delivers pointer events to the components of a scene object, synchronously and on the caller's
 * stack. The public senders funnel into one template that picks the components implementing the
 * matching handler interface and reports how many were called. That count drives the climb through
 * the parents, which stops at the first object where it is above zero. Handlers may destroy
 * objects while an event is under way, so object and component pointers are held in handles and
 * read again after handler calls. The end of the file publishes the event data to Lua.
 */
#include "engine/ui/Pointer.h"

#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/script/LuaClass.h"

namespace engine {

namespace {

// Collects the receivers first and calls them second, so a component that a handler adds during
// the event does not receive it.
template <class Handler, class Call>
int Send(SceneObject* target, Call&& call) {
    // The active test is made once, on entry; a handler that deactivates the object later is
    // noticed only through the per-component test below.
    if (!target || !target->activeInHierarchy()) return 0;
    // Handles, so that a handler that destroys a later one does not leave it to be called.
    std::vector<Handle<Component>> receivers;
    for (size_t i = 0; i < target->componentCount(); ++i) {
        Component* c = target->GetComponentAt(i);
        // The cast goes sideways from the component to the handler interface and yields null for a
        // component that does not implement it.
        if (dynamic_cast<Handler*>(c)) receivers.emplace_back(c);
    }
    int sent = 0;
    for (const auto& h : receivers) {
        Component* c = h.Get();
        // Enabled state is read just before each call, so an earlier handler can switch a later
        // one off. Skipped components do not count as sent.
        if (!c || !c->isActiveAndEnabled()) continue;
        call(*dynamic_cast<Handler*>(c));
        ++sent;
    }
    return sent;
}

}  // namespace

// Like the senders below, this reaches the given object alone and hands every receiver the same
// event data.
int Pointer::Down(SceneObject* target, const PointerEventData& data) {
    return Send<IPointerDownHandler>(target, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
}
int Pointer::Up(SceneObject* target, const PointerEventData& data) {
    return Send<IPointerUpHandler>(target, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
}
int Pointer::Enter(SceneObject* target, const PointerEventData& data) {
    return Send<IPointerEnterHandler>(target, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
}
int Pointer::Exit(SceneObject* target, const PointerEventData& data) {
    return Send<IPointerExitHandler>(target, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
}
int Pointer::Click(SceneObject* target, const PointerEventData& data) {
    return Send<IPointerClickHandler>(target, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
}
int Pointer::BeginDrag(SceneObject* target, const PointerEventData& data) {
    return Send<IBeginDragHandler>(target, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
}
int Pointer::Drag(SceneObject* target, const PointerEventData& data) {
    return Send<IDragHandler>(target, [&](IDragHandler& h) { h.OnDrag(data); });
}

// Select has no entry in Kind, so it cannot be sent up the parent chain through ExecuteHierarchy.
int Pointer::Select(SceneObject* target, const PointerEventData& data) {
    return Send<ISelectHandler>(target, [&](ISelectHandler& h) { h.OnSelect(data); });
}

int Pointer::EndDrag(SceneObject* target, const PointerEventData& data) {
    return Send<IEndDragHandler>(target, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
}

int Pointer::Move(SceneObject* target, const PointerEventData& data) {
    return Send<IPointerMoveHandler>(target, [&](IPointerMoveHandler& h) { h.OnPointerMove(data); });
}

int Pointer::Drop(SceneObject* target, const PointerEventData& data) {
    return Send<IDropHandler>(target, [&](IDropHandler& h) { h.OnDrop(data); });
}

int Pointer::Submit(SceneObject* target, const PointerEventData& data) {
    return Send<ISubmitHandler>(target, [&](ISubmitHandler& h) { h.OnSubmit(data); });
}

// The event data comes by value, so setting pointerDrag leaves the caller's copy alone.
void Pointer::EndDragOnto(SceneObject* dragged, SceneObject* dropTarget, PointerEventData data) {
    Handle<SceneObject> keep(dragged);
    data.pointerDrag = dragged;
    ExecuteHierarchy(Kind::Drop, dropTarget, data);
    // A drop handler may have destroyed the dragged object. Reading the handle again then gives
    // null, and EndDrag sends nothing.
    data.pointerDrag = keep.Get();
    EndDrag(keep.Get(), data);
}

// Each step tests the target afresh: if the down handler destroys or deactivates it, up and click
// reach nobody.
void Pointer::Tap(SceneObject* target, const PointerEventData& data) {
    Handle<SceneObject> keep(target);
    Down(keep.Get(), data);
    Up(keep.Get(), data);
    Click(keep.Get(), data);
}

namespace {
int SendKind(Pointer::Kind kind, SceneObject* target, const PointerEventData& data) {
    switch (kind) {
        case Pointer::Kind::Down: return Pointer::Down(target, data);
        case Pointer::Kind::Up: return Pointer::Up(target, data);
        case Pointer::Kind::Enter: return Pointer::Enter(target, data);
        case Pointer::Kind::Exit: return Pointer::Exit(target, data);
        case Pointer::Kind::Click: return Pointer::Click(target, data);
        case Pointer::Kind::BeginDrag: return Pointer::BeginDrag(target, data);
        case Pointer::Kind::Drag: return Pointer::Drag(target, data);
        case Pointer::Kind::EndDrag: return Pointer::EndDrag(target, data);
        case Pointer::Kind::Move: return Pointer::Move(target, data);
        case Pointer::Kind::Drop: return Pointer::Drop(target, data);
        case Pointer::Kind::Submit: return Pointer::Submit(target, data);
    }
    // Reached only by a value outside the enumerators; zero makes the climb treat it as not taken.
    return 0;
}
}  // namespace

SceneObject* Pointer::ExecuteHierarchy(Kind kind, SceneObject* target, const PointerEventData& data) {
    for (SceneObject* o = target; o;) {
        Handle<SceneObject> keep(o);
        // An object whose matching handlers are all disabled sends zero, so the climb passes it
        // by. If the handler that took the event destroyed its own object, the result is null
        // although the event was delivered.
        if (SendKind(kind, o, data) > 0) return keep.Get();
        o = keep.Get();
        if (!o) return nullptr;
        Transform* parent = o->transform()->parent();
        o = parent ? parent->sceneObject() : nullptr;
    }
    return nullptr;
}

}  // namespace engine

// The button crosses to Lua as an integer, so 1 reads as Right and 2 as Middle.
YARV_LUA_PUBLISH(engine_PointerEventData) {
    engine::LuaClass<engine::PointerEventData>("PointerEventData")
        .Constructor<>()
        .Property(
            "button", [](engine::PointerEventData& d) { return int(d.button); },
            [](engine::PointerEventData& d, int b) { d.button = engine::PointerEventData::Button(b); })
        .Field("position", &engine::PointerEventData::position)
        .Field("dragging", &engine::PointerEventData::dragging)
        .Field("clickCount", &engine::PointerEventData::clickCount)
        .Property(
            "pointerDrag", [](engine::PointerEventData& d) { return d.pointerDrag; },
            [](engine::PointerEventData& d, engine::SceneObject* o) { d.pointerDrag = o; });
}
