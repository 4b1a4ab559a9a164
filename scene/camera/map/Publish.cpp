// What the scripts see of the map cameras.

#include <functional>

#include "engine/script/LuaClass.h"
#include "scene/camera/map/DungeonCameraCtrl.h"
#include "scene/camera/map/MapObjectTriggers.h"
#include "scene/camera/map/VirtualCamMapSceneCtrl.h"
#include "scene/camera/map/WorldMapCameras.h"

namespace YarvGame {

namespace {

using Callback = std::function<void()>;

// The members the map and dungeon cameras share, published on each under its own name.
template <class T>
void PublishDriver(engine::LuaClass<T>& c) {
    // Fields are bound straight to the data members, so a script's write runs no controller code.
    // Target, CameraState and VirtualCamMapConfig go through their setters instead, and SetTarget
    // is virtual, so a controller can react to a new target. Progress and DragController have no
    // setter and are read-only to scripts.
    c.Method("ChangeMapConfig", [](T& s, VirtualCamMapConfig* config) { s.ChangeMapConfig(config); })
        .Method("Begin", [](T& s) { s.Begin(); })
        .Method("End", [](T& s) { s.End(); })
        .Method("IsBegin", [](T& s) { return s.IsBegin(); })
        .Method("MoveCameraOffset", [](T& s, glm::vec3 offset, float time, bool needClamp,
                                       Callback onFinish) { s.MoveCameraOffset(offset, time, needClamp, onFinish); })
        .Method("MoveCameraToTarget",
                [](T& s, glm::vec3 position, float time, bool needClamp, Callback onFinish) {
                    // needClamp and the callback are handed on unchanged; this layer neither
                    // checks the position nor calls onFinish itself.
                    s.MoveCameraToTarget(position, time, needClamp, onFinish);
                })
        .Method("GetVirtualCameraPosition", [](T& s) { return s.GetVirtualCameraPosition(); })
        .Method("GetVirtualCameraRotation", [](T& s) { return s.GetVirtualCameraRotation(); })
        .Field("AutoUseCameraOffset", &T::AutoUseCameraOffset)
        .Field("VirtualCamera", &T::VirtualCamera)
        .Field("BeginOnEnable", &T::BeginOnEnable)
        .Field("MinDragDistance", &T::MinDragDistance)
        .Field("DragSpeed", &T::DragSpeed)
        .Field("AutoSpeed", &T::AutoSpeed)
        .Field("FollowSpeed", &T::FollowSpeed)
        .Field("movementType", &T::movementType)
        .Field("Elasticity", &T::Elasticity)
        .Field("viewSize", &T::viewSize)
        .Field("maxPoint", &T::maxPoint)
        .Field("minPoint", &T::minPoint)
        .Field("boundLB", &T::boundLB)
        .Field("boundRT", &T::boundRT)
        .Field("DebugMode", &T::DebugMode)
        .Property(
            "Target", [](T& s) { return s.Target(); }, [](T& s, engine::Transform* t) { s.SetTarget(t); })
        .Property("Progress", [](T& s) { return s.Progress(); })
        .Property("DragController", [](T& s) { return s.DragController(); })
        .Property(
            "CameraState", [](const T& s) { return s.CameraState(); },
            [](T& s, MapCameraState state) { s.SetCameraState(state); })
        .Property(
            "VirtualCamMapConfig", [](const T& s) { return s.MapConfig(); },
            [](T& s, VirtualCamMapConfig* config) { s.SetMapConfig(config); });
}

}  // namespace

// The strings are the names scripts use, so changing one breaks the scripts that use it, even when
// the C++ member keeps its name. A class is published before those that name it in Base.
YARV_LUA_PUBLISH(MapCameras) {
    engine::LuaEnum<MapCameraState>("MapCameraState")
        .Value("Anim", MapCameraState::Anim)
        .Value("Drag", MapCameraState::Drag)
        .Value("None", MapCameraState::None);
    // These are the values for the movementType field that PublishDriver binds on both
    // controllers.
    engine::LuaEnum<MovementType>("MovementType")
        .Value("Unrestricted", MovementType::Unrestricted)
        .Value("Elastic", MovementType::Elastic)
        .Value("Clamped", MovementType::Clamped);
    // OffsetFromCenter and SceneCtrl are not bound, so scripts can tune the lens, angles and
    // distance but cannot reach those two here.
    engine::LuaClass<VirtualCamMapConfig>("VirtualCamMapConfig")
        .Field("Fov", &VirtualCamMapConfig::Fov)
        .Field("PitchAngle", &VirtualCamMapConfig::PitchAngle)
        .Field("YawAngle", &VirtualCamMapConfig::YawAngle)
        .Field("Distance", &VirtualCamMapConfig::Distance);

    // Kept in a named variable because PublishDriver takes a non-const reference, which a
    // temporary cannot bind to.
    auto map = engine::LuaClass<VirtualCamMapSceneCtrl>("VirtualCamMapSceneCtrl");
    PublishDriver(map);
    // SetBounds is overloaded in C++, so a plain member pointer would be ambiguous; each lambda
    // picks one overload by its parameter types. From a script, the first form takes two scene
    // objects and the second takes two positions and a flag, so they differ in argument count, 2
    // against 3.
    map.Method("SetDebugMode", &VirtualCamMapSceneCtrl::SetDebugMode)
        .Method("Init", &VirtualCamMapSceneCtrl::Init)
        .Method("SetBounds", [](VirtualCamMapSceneCtrl& s, engine::SceneObject* left,
                                engine::SceneObject* right) { s.SetBounds(left, right); })
        .Method("SetBounds", [](VirtualCamMapSceneCtrl& s, glm::vec3 leftBelow, glm::vec3 rightTop,
                                bool checkBorder) { s.SetBounds(leftBelow, rightTop, checkBorder); })
        .Field("AutoCheckFOV", &VirtualCamMapSceneCtrl::AutoCheckFOV)
        .Field("ForceAdapterBorderZ", &VirtualCamMapSceneCtrl::ForceAdapterBorderZ);

    // The shared driver members come through Base, so PublishDriver is not called again for this
    // class or the two after it. The spelling SetCemeraFov is part of the script interface.
    // OnPathValueChange is bound to the member scriptOnPathValueChange, so the script name and the
    // C++ name differ here.
    engine::LuaClass<WorldMapSceneCtrl>("WorldMapSceneCtrl")
        .Base<VirtualCamMapSceneCtrl>()
        .Method("SetPathPosition", &WorldMapSceneCtrl::SetPathPosition)
        .Method("SetPathOffset", &WorldMapSceneCtrl::SetPathOffset)
        .Method("GetPathPosition", &WorldMapSceneCtrl::GetPathPosition)
        .Method("GetPositionAtPath", &WorldMapSceneCtrl::GetPositionAtPath)
        .Method("SetPathRange", &WorldMapSceneCtrl::SetPathRange)
        .Method("SetCemeraFov", &WorldMapSceneCtrl::SetCemeraFov)
        .Method("StartZoom", &WorldMapSceneCtrl::StartZoom)
        .Method("StopZoom", &WorldMapSceneCtrl::StopZoom)
        .Method("IsZoomOn", &WorldMapSceneCtrl::IsZoomOn)
        .Field("ZoomController", &WorldMapSceneCtrl::ZoomController)
        .Field("ZoomSpeed", &WorldMapSceneCtrl::ZoomSpeed)
        .Field("ZoomFollowSpeed", &WorldMapSceneCtrl::ZoomFollowSpeed)
        .Field("TranslateTime", &WorldMapSceneCtrl::TranslateTime)
        .Field("ResetSpeed", &WorldMapSceneCtrl::ResetSpeed)
        .Field("MiddlePathValue", &WorldMapSceneCtrl::MiddlePathValue)
        .Field("OnPathValueChange", &WorldMapSceneCtrl::scriptOnPathValueChange);
    // Adds no members of its own; the entry makes the type known to scripts under its own name,
    // with what the base publishes.
    engine::LuaClass<CharacterOverviewCameraCtrl>("CharacterOverviewCameraCtrl").Base<VirtualCamMapSceneCtrl>();
    // FOVMAX and FOVMIN are passed as values, not member pointers, so they belong to the class and
    // scripts need no instance to read them.
    engine::LuaClass<SimulationTrainCameraCtrl>("SimulationTrainCameraCtrl")
        .Base<VirtualCamMapSceneCtrl>()
        .Constant("FOVMAX", SimulationTrainCameraCtrl::FOVMAX)
        .Constant("FOVMIN", SimulationTrainCameraCtrl::FOVMIN);

    // Published without a Base, so the shared members have to be added by a PublishDriver call of
    // its own.
    auto dungeon = engine::LuaClass<DungeonCameraCtrl>("DungeonCameraCtrl");
    PublishDriver(dungeon);
    dungeon.Method("Init", &DungeonCameraCtrl::Init)
        .Method("SetBounds", &DungeonCameraCtrl::SetBounds)
        .Method("MoveCameraToTargetWithRevolve", &DungeonCameraCtrl::MoveCameraToTargetWithRevolve)
        .Field("NeedRevolve", &DungeonCameraCtrl::NeedRevolve);

    engine::LuaClass<ThreeDObjectTrigger>("ThreeDObjectTrigger")
        .Field("OnClickEvent", &ThreeDObjectTrigger::OnClickEvent)
        .Field("DisableClickWhenDrag", &ThreeDObjectTrigger::DisableClickWhenDrag);
    // The script name OnClickEvent is bound to OnMapClickEvent here, so scripts set the same field
    // on both trigger types but get different arguments. With index 3 the callback receives the
    // object and 3, while on a ThreeDObjectTrigger it receives the object alone.
    engine::LuaClass<MapObjectTrigger>("MapObjectTrigger")
        .Base<ThreeDObjectTrigger>()
        .Field("OnClickEvent", &MapObjectTrigger::OnMapClickEvent)
        .Field("index", &MapObjectTrigger::index);
}

}  // namespace YarvGame
