#pragma once
// Click receivers on 3D objects of a map: the interface's pointer events reach the object's collider
// and a script callback is called with the object (and, for map objects, their index). A click that
// ends a drag can be swallowed.

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Pointer.h"

namespace YarvGame {

class ThreeDObjectTrigger : public engine::Component,
                            public engine::IPointerClickHandler,
                            public engine::IDragHandler,
                            public engine::IBeginDragHandler,
                            public engine::IEndDragHandler,
                            public engine::IPointerDownHandler,
                            public engine::IPointerUpHandler {
public:
    std::function<void(engine::SceneObject*)> OnClickEvent;
    bool DisableClickWhenDrag = false;
    engine::Handle<engine::Collider> collider;
    bool onDraging = false;

    void Start() override;
    void OnPointerClick(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override {}
    void OnBeginDrag(const engine::PointerEventData& data) override { onDraging = true; }
    void OnEndDrag(const engine::PointerEventData& data) override { onDraging = false; }
    void OnPointerDown(const engine::PointerEventData& data) override {}
    void OnPointerUp(const engine::PointerEventData& data) override {}
    virtual void ExecuteClickEvent();
    // The script's callback stays with the original.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<ThreeDObjectTrigger>();
        copy->DisableClickWhenDrag = DisableClickWhenDrag;
        copy->collider = collider;
        return copy;
    }
    void RemapReferences(const engine::ObjectRemap& remap) override { collider = remap(collider); }
};

class MapObjectTrigger : public ThreeDObjectTrigger {
public:
    int32_t index = 0;

    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<MapObjectTrigger>();
        copy->DisableClickWhenDrag = DisableClickWhenDrag;
        copy->collider = collider;
        copy->index = index;
        return copy;
    }
    // Replaces the base callback for map objects.
    std::function<void(engine::SceneObject*, int32_t)> OnMapClickEvent;

    void ExecuteClickEvent() override;
};

}  // namespace YarvGame
