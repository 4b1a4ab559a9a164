#include "scene/camera/map/MapObjectTriggers.h"

namespace YarvGame {

void ThreeDObjectTrigger::Start() {
    collider = engine::Handle<engine::Collider>(sceneObject()->GetComponentInChildren<engine::Collider>());
    // Without a collider the pointer never reaches the object; the added one is not kept.
    if (!collider) sceneObject()->AddComponent<engine::BoxCollider>();
}

void ThreeDObjectTrigger::OnPointerClick(const engine::PointerEventData&) {
    if (DisableClickWhenDrag && onDraging) return;
    ExecuteClickEvent();
}

void ThreeDObjectTrigger::ExecuteClickEvent() {
    if (OnClickEvent) OnClickEvent(sceneObject());
}

void MapObjectTrigger::ExecuteClickEvent() {
    if (OnMapClickEvent) OnMapClickEvent(sceneObject(), index);
}

}  // namespace YarvGame
