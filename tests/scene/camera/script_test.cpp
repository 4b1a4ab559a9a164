/*
 * Checks the map camera from the side of its users, Lua scripts and stored scenes. One test loads
 * a script fixture, hands it the controller, camera and bound markers as globals, and lets it set
 * up the camera and start a move whose callback arrives while frames are stepped. The results are
 * read from both sides: the controller's fields in C++ and the values the script kept in
 * MapScript. The other test needs no stage and checks by name that the components are registered
 * and that the listed members are visible to scripts.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/assets/ComponentRegistry.h"
#include "scene/camera/helpers/CameraHelperComponents.h"
#include "scene/camera/map/MapCameraComponents.h"
#include "scene/camera/map/VirtualCamMapSceneCtrl.h"
#include "tests/scene/camera/map_support.h"
#include "tests/support/ScriptSurface.h"

namespace {

using namespace YarvGame;
using namespace maptest;

// Returns the whole script as text. The path is a macro that the build has to define. A file that
// cannot be opened gives an empty string here, so the problem shows up only later, when MapScript
// is used.
std::string ReadFixture() {
    std::ifstream in(YARV_MAP_CAMERA_FIXTURE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses the plain stage because the script itself has to call Init; initOk confirms that it did.
TEST_F(MapStage, AScriptSetsUpBoundsAndMovesTheCameraWithACallback) {
    auto* ctrl = Controller<VirtualCamMapSceneCtrl>();
    engine::VirtualCamera* vcam = TopDownCamera();
    engine::LuaState lua;
    // Publishing comes before any script is run, so the fixture can already refer to the classes
    // while it loads.
    lua.PublishClasses();
    lua.DoString(ReadFixture(), "map_camera.lua");
    // These names are the ones passed to SetUp below. The objects have to outlive the Lua calls
    // that use them, and the stage clears them only in TearDown.
    lua.SetGlobal("ctrl", engine::LuaObject(ctrl));
    lua.SetGlobal("vcam", engine::LuaObject(vcam));
    lua.SetGlobal("left", engine::LuaObject(At("LB", {-5, 0, -5})));
    lua.SetGlobal("right", engine::LuaObject(At("RT", {5, 0, 5})));
    lua.DoString("MapScript.SetUp(ctrl, vcam, left, right)");
    EXPECT_TRUE(ctrl->initOk);
    EXPECT_EQ(ctrl->movementType, MovementType::Clamped);
    EXPECT_FLOAT_EQ(ctrl->DragSpeed, 2.0f);
    // The script sets bounds in two ways and keeps what it read after each: the marker objects
    // give -5 and 5, the vectors -3.
    EXPECT_EQ(lua.GetPath("MapScript.fromObjects.minX").AsNumber(), -5);
    EXPECT_EQ(lua.GetPath("MapScript.fromObjects.maxZ").AsNumber(), 5);
    EXPECT_EQ(lua.GetPath("MapScript.fromVectors.minX").AsNumber(), -3);
    // Enum values reach the script as numbers, so changing the order of MapCameraState changes
    // what scripts compare against.
    EXPECT_EQ(lua.GetPath("MapScript.state").AsNumber(), static_cast<int>(MapCameraState::None));

    lua.DoString("MapScript.Move(ctrl)");
    EXPECT_TRUE(lua.GetPath("MapScript.moving").AsBool());
    // The move ends during these 8 frames, 0.16 seconds in all. The callback then has to have run
    // exactly once, with the progress at 1.
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(lua.GetPath("MapScript.finished").AsNumber(), 1);
    EXPECT_EQ(lua.GetPath("MapScript.progress").AsNumber(), 1);
    Near(ctrl->Target()->position(), {3, 0, 1});  // clamped to the bounds the script set
}

// Scenes and scripts refer to types and members by name, so a rename in C++ still compiles but
// breaks them at run time. This test turns such a rename into a failure.
TEST(MapCameraSurfaceTest, ScenesHoldTheComponentsAndScriptsSeeTheMembersTheyUse) {
    engine::ComponentRegistry registry;
    RegisterCameraHelperComponents(registry);
    RegisterMapCameraComponents(registry);
    // Both registration functions fill the same registry, and each type listed here has to come
    // from one of them.
    for (const char* type : {"VirtualCamMapSceneCtrl", "WorldMapSceneCtrl", "DungeonCameraCtrl", "MapObjectTrigger",
                             "MapCameraOffsetConfig", "AdjustCameraFovCtrl", "CameraPropertyFollower", "CamCfg"})
        EXPECT_NE(registry.Find(type), nullptr) << type;
    // The text lists each class with the members that scripts use. A member that scripts start to
    // use belongs in this list, and one that is renamed has to change here and in the scripts
    // together.
    const std::string missing = testsupport::CheckSurface(R"({
        { "VirtualCamMapSceneCtrl", { "SetDebugMode", "Init", "ChangeMapConfig", "Begin", "End", "IsBegin", "SetBounds",
            "MoveCameraOffset", "MoveCameraToTarget", "GetVirtualCameraPosition", "GetVirtualCameraRotation",
            "AutoCheckFOV", "ForceAdapterBorderZ", "AutoUseCameraOffset", "VirtualCamera", "BeginOnEnable",
            "MinDragDistance", "DragSpeed", "AutoSpeed", "FollowSpeed", "movementType", "Elasticity", "viewSize",
            "maxPoint", "minPoint", "DebugMode", "Target", "Progress", "DragController", "CameraState",
            "VirtualCamMapConfig" } },
        { "WorldMapSceneCtrl", { "GetVirtualCameraPosition", "SetPathPosition", "SetPathOffset", "GetPathPosition",
            "GetPositionAtPath", "SetPathRange", "SetCemeraFov", "StartZoom", "StopZoom", "IsZoomOn", "Begin", "End",
            "ZoomController", "ZoomSpeed", "ZoomFollowSpeed", "TranslateTime", "ResetSpeed", "MiddlePathValue",
            "OnPathValueChange", "Init", "DragSpeed" } },
        { "CharacterOverviewCameraCtrl", { "Init", "SetBounds" } },
        { "SimulationTrainCameraCtrl", { "FOVMAX", "FOVMIN", "Init" } },
        { "DungeonCameraCtrl", { "Init", "ChangeMapConfig", "Begin", "End", "IsBegin", "SetBounds", "MoveCameraOffset",
            "MoveCameraToTarget", "MoveCameraToTargetWithRevolve", "GetVirtualCameraPosition",
            "GetVirtualCameraRotation", "AutoUseCameraOffset", "VirtualCamera", "BeginOnEnable", "MinDragDistance",
            "DragSpeed", "AutoSpeed", "FollowSpeed", "boundLB", "boundRT", "movementType", "Elasticity", "viewSize",
            "NeedRevolve", "DebugMode", "Target", "Progress", "DragController", "CameraState",
            "VirtualCamMapConfig" } },
        { "VirtualCamMapConfig", { "Fov", "PitchAngle", "YawAngle", "Distance" } },
        { "MapCameraOffsetComponent", { "Offset", "Complete", "OffsetOver", "RegisterConfig", "Enter", "Leave" } },
        { "MapCameraOffsetConfig", { "Spot", "SpotTime", "offset", "offset_y", "time", "path" } },
        { "ThreeDObjectTrigger", { "OnClickEvent", "DisableClickWhenDrag" } },
        { "MapObjectTrigger", { "OnClickEvent", "index" } },
        { "AdjustCameraFovCtrl", { "CalculateAdaptiveFov", "CameraChange", "OnCameraVisible", "OnFOVUpdate" } },
        { "AdjustCamFovCfg", { "IsAdjust", "InitialFov" } },
        { "CameraPropertyFollower", { "selectedProperty", "updateType", "source", "follower", "SetTargetProperty" } },
        { "VirtualCamExtensions", { "SetVCMDamping" } },
        { "VirtualCamera", { "SetVCMDamping" } },
        { "ResetCameraTransform", { "Save", "Reset" } },
        { "CameraNearPlane", { "New", "SetCamera", "ProjectPoint" } },
    })");
    // Comparing with the empty string, instead of testing a flag, prints whatever is missing when
    // the check fails.
    EXPECT_EQ(missing, "");
}

}  // namespace
