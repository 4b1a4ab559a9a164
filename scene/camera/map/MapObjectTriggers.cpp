/*
 * Turns pointer clicks on a 3D object into script callbacks. OnPointerClick filters the click and
 * hands it to the virtual ExecuteClickEvent, where the map variant adds its index.
 */
#include "scene/camera/map/MapObjectTriggers.h"

#include "engine/script/LuaClass.h"

namespace YarvGame {

void ThreeDObjectTrigger::Start() {
    collider = engine::Handle<engine::Collider>(sceneObject()->GetComponentInChildren<engine::Collider>());
    // Without a collider the pointer never reaches the object; the added one is not kept.
    if (!collider) sceneObject()->AddComponent<engine::BoxCollider>();
}

void ThreeDObjectTrigger::OnPointerClick(const engine::PointerEventData&) {
    // Works only while the click arrives before OnEndDrag, which clears onDraging.
    if (DisableClickWhenDrag && onDraging) return;
    ExecuteClickEvent();
}

void ThreeDObjectTrigger::ExecuteClickEvent() {
    if (OnClickEvent) OnClickEvent(sceneObject());
}

// Does not call the base version, so a callback stored in the inherited OnClickEvent is not run
// for map objects.
void MapObjectTrigger::ExecuteClickEvent() {
    if (OnMapClickEvent) OnMapClickEvent(sceneObject(), index);
}

YARV_LUA_PUBLISH(MapObjectTriggers) {
    engine::LuaClass<ThreeDObjectTrigger>("ThreeDObjectTrigger")
        .Field("OnClickEvent", &ThreeDObjectTrigger::OnClickEvent)
        .Field("DisableClickWhenDrag", &ThreeDObjectTrigger::DisableClickWhenDrag);
    engine::LuaClass<MapObjectTrigger>("MapObjectTrigger")
        .Base<ThreeDObjectTrigger>()
        .Field("OnClickEvent", &MapObjectTrigger::OnMapClickEvent)
        .Field("index", &MapObjectTrigger::index);
}

}  // namespace YarvGame
