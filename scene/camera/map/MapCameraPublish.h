/*
 * Registers the controls that two otherwise separate camera controllers inherit from
 * MapCameraDriver on whichever script class the caller passes in. T is the concrete controller, so
 * each script class gets its own entries and no script class for the driver itself is needed.
 * Calls go through to the driver's methods, plain settings are bound as fields, and state with
 * accessors becomes properties.
 */
#pragma once
// The script members the map and dungeon cameras share, published on each under its own name.

#include <functional>

#include <glm/glm.hpp>

#include "engine/script/LuaClass.h"
#include "scene/camera/map/MapCameraDriver.h"

namespace YarvGame {

template <class T>
inline void PublishDriver(engine::LuaClass<T>& c) {
    // The lambdas take T& because a pointer to an inherited member function has the driver's class
    // in its type, not T. Begin, End and IsBegin are virtual, so a controller's override is what
    // the script reaches.
    c.Method("ChangeMapConfig", [](T& s, VirtualCamMapConfig* config) { s.ChangeMapConfig(config); })
        .Method("Begin", [](T& s) { s.Begin(); })
        .Method("End", [](T& s) { s.End(); })
        .Method("IsBegin", [](T& s) { return s.IsBegin(); })
        .Method("MoveCameraOffset",
                [](T& s, glm::vec3 offset, float time, bool needClamp, std::function<void()> onFinish) {
                    s.MoveCameraOffset(offset, time, needClamp, onFinish);
                })
        .Method("MoveCameraToTarget",
                [](T& s, glm::vec3 position, float time, bool needClamp, std::function<void()> onFinish) {
                    // The driver takes the callback by value and so receives its own copy,
                    // independent of this lambda's parameter, which is gone once the call returns.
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

}  // namespace YarvGame
