#include <gtest/gtest.h>

#include "scene/camera/AdventureLOD.h"
#include "scene/camera/Mixer.h"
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

}  // namespace
