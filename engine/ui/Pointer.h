#pragma once
// A synthetic pointer: tests and tools send presses to an interface object, and every enabled
// component of that object that handles the event receives it, in component order.

#include <glm/vec2.hpp>

namespace engine {

class Camera;
class SceneObject;

// What the raycast under the pointer met: the object (none: nothing) and the screen point it was cast from.
struct PointerRaycast {
    SceneObject* gameObject = nullptr;
    glm::vec2 screenPosition{0.0f};
};

struct PointerEventData {
    enum class Button { Left = 0, Right = 1, Middle = 2 };
    Button button = Button::Left;
    glm::vec2 position{0.0f};
    // The press has turned into a drag.
    bool dragging = false;
    // Presses in quick succession (2 for a double click).
    int clickCount = 1;
    // The screen movement since the last event of this press.
    glm::vec2 delta{0.0f};
    // The camera that saw the press (none: a screen-space overlay).
    const Camera* pressEventCamera = nullptr;
    // The object being dragged by this pointer (none outside a drag).
    SceneObject* pointerDrag = nullptr;
    // The raycast at the pointer's current position.
    PointerRaycast pointerCurrentRaycast;
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(const PointerEventData& data) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(const PointerEventData& data) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& data) = 0;
};

// The pointer moved over the element (whether pressed or not).
class IPointerMoveHandler {
public:
    virtual ~IPointerMoveHandler() = default;
    virtual void OnPointerMove(const PointerEventData& data) = 0;
};

class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(const PointerEventData& data) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(const PointerEventData& data) = 0;
};

class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(const PointerEventData& data) = 0;
};

// The event system's select event: the element became the selected one (keyboard, pad or pointer focus).
class ISelectHandler {
public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect(const PointerEventData& data) = 0;
};

// A drag ended over the element.
class IDropHandler {
public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(const PointerEventData& data) = 0;
};

// The element was submitted (the confirm key, or a tap passed on as one).
class ISubmitHandler {
public:
    virtual ~ISubmitHandler() = default;
    virtual void OnSubmit(const PointerEventData& data) = 0;
};

class Pointer {
public:
    // Each returns the number of components that received the event; an object that is null or not
    // active in its hierarchy receives nothing. Exceptions of the handlers reach the caller.
    static int Down(SceneObject* target, const PointerEventData& data = {});
    static int Up(SceneObject* target, const PointerEventData& data = {});
    static int Enter(SceneObject* target, const PointerEventData& data = {});
    static int Exit(SceneObject* target, const PointerEventData& data = {});
    static int Click(SceneObject* target, const PointerEventData& data = {});
    static int BeginDrag(SceneObject* target, const PointerEventData& data = {});
    static int Drag(SceneObject* target, const PointerEventData& data = {});
    static int EndDrag(SceneObject* target, const PointerEventData& data = {});
    static int Move(SceneObject* target, const PointerEventData& data = {});
    // The select event to the target's handlers (the event system's focus moving onto it).
    static int Select(SceneObject* target, const PointerEventData& data = {});
    static int Drop(SceneObject* target, const PointerEventData& data = {});
    static int Submit(SceneObject* target, const PointerEventData& data = {});
    // The end of a drag over `dropTarget`, in the event system's order: the drop goes up from the target to
    // the first object that takes it, then the dragged object gets its end of drag. `data.pointerDrag` is
    // set to `dragged` for both.
    static void EndDragOnto(SceneObject* dragged, SceneObject* dropTarget, PointerEventData data = {});
    // A whole tap: down, up, then click.
    static void Tap(SceneObject* target, const PointerEventData& data = {});

    enum class Kind { Down, Up, Enter, Exit, Click, BeginDrag, Drag, EndDrag, Move, Drop, Submit };
    // One kind of event sent to the target or, when it has no handler of that kind, up its parent chain
    // to the first object that has one. That object, or nullptr when no handler took the event.
    static SceneObject* ExecuteHierarchy(Kind kind, SceneObject* target, const PointerEventData& data = {});
};

}  // namespace engine
