/*
 * Checks which names scripts can see on the model controllers and camera mixers, and that
 * components made from a registry take their tuning by field name. The first test hands a table of
 * classes and members to the checker and expects an empty text back. The second fills a local
 * registry, builds two controllers through its factories, attaches them to one object, writes
 * fields through the registry's setters and reads them back from the typed members.
 */
#include <gtest/gtest.h>

#include "scene/camera/AdventureLOD.h"
#include "scene/camera/Mixer.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "scene/input/models/ModelComponents.h"
#include "scene/input/models/ModelDragCtrl.h"
#include "scene/input/models/PetControllers.h"
#include "tests/support/ScriptSurface.h"

namespace {

TEST(ModelsSurface, ScriptsSeeWhatTheyUse) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        { "ModelDragCtrl", { "Clear", "SetPlane", "Target", "PickTargetLayer", "SweepLayer", "ClickLayer", "FstParam",
                             "OnPickTarget", "OnDragEnd", "OnSweepObject", "OnClickObject", "SceneCamera" } },
        { "PetRotateController", { "SetCmTargetPos", "SetModelRotateSpeed", "SetCameraRotateSpeed", "StartRevert",
                                   "OnGesturePan", "rotateSceneObject", "verticalRoot", "RTTextureObj", "CanUICamera",
                                   "Though3DUI", "modelRotateSpeed", "cameraRotateSpeed", "maxUpAngle",
                                   "maxDownAngle", "maxPitchAngle", "minPitchAngle", "canRotate", "rotateMulti",
                                   "moveDamp", "deltax", "deltay", "target_deltax", "target_deltay" } },
        { "AdventureLODManager", { "Instance", "DefaultProgress", "Progress", "AddLODComponent",
                                   "RemoveLODComponent" } },
        { "Mixer", { "Trigger", "animationCurve", "OneMinusGlobalWeight", "DoUpdate", "GetMixerUnits" } },
        { "VirtualCamMixer", { "DoUpdate", "GetMixerUnits", "mixingCamera" } },
        { "VirtualCamMixerUnit", { "IsGlobal", "BlendDistance", "Weight", "virtualCamera" } },
        { "AnimationCurve", { "New", "Linear", "Evaluate" } },
    })"),
              "");
    EXPECT_FALSE(testsupport::IsPublished("PetZoomController", "zoomSpeed")) << "the zoom is not the scripts'";
}

TEST(ModelComponents, TemplatesHoldTheControllersWithTheirTuning) {
    engine::World::Reset();
    engine::ComponentRegistry registry;
    YarvGame::Input::RegisterModelComponents(registry);
    auto* o = engine::SceneObject::Create("Holder");
    // The cast is unchecked, so the name looked up and the type cast to have to be changed
    // together.
    auto* zoom = static_cast<YarvGame::Input::PetZoomController*>(
        o->AddComponent(registry.Find("PetZoomController")->factory()));
    // The setter takes the number as a double and reports success; the member is then compared at
    // float precision, as 0.05 has no exact form.
    EXPECT_TRUE(registry.Find("PetZoomController")->fields.at("deadZone")(*zoom, 0.05));
    EXPECT_FLOAT_EQ(zoom->deadZone, 0.05f);
    auto* drag =
        static_cast<YarvGame::Input::ModelDragCtrl*>(o->AddComponent(registry.Find("ModelDragCtrl")->factory()));
    // A whole number also arrives as a double here: 512.0 has to come out of the setter as exactly
    // 512.
    EXPECT_TRUE(registry.Find("ModelDragCtrl")->fields.at("ClickLayer")(*drag, 512.0));
    EXPECT_EQ(drag->ClickLayer, 512);
    EXPECT_NE(registry.Find("PetRotateController"), nullptr);
    // There is no fixture to clean up, so "Holder" is dropped here; `zoom` and `drag` must not be
    // used after this.
    engine::World::Reset();
}

}  // namespace
