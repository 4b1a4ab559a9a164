#pragma once
// The temporary camera rig that the animated and the battle-focus clips build under the player for the span
// of a clip: "DynamicCameraRig" (not saved with the scene) > "CameraNode" (placed and moved) >
// "VirtualCamera" (the virtual camera, the animator, the light).

#include "engine/assets/FieldSetters.h"
#include "engine/core/SceneObject.h"
#include "foundation/toolkit/FloatRange.h"
#include "timeline/player/TargetSelect.h"

namespace YarvTimeline {

class YarvTimelineCtrl;

struct DynamicCameraRig {
    engine::SceneObject* root = nullptr;
    engine::SceneObject* node = nullptr;
    engine::SceneObject* camera = nullptr;

    // Under the player's object, each node at local zero and the camera node at scale one.
    static DynamicCameraRig Build(YarvTimelineCtrl* ctrl);
    // The running game destroys it at the end of the frame, as every other object a clip leaves behind.
    static void Destroy(engine::SceneObject* root);
};

// The authored fields of the records the camera clips carry.
const engine::fields::Members<FloatRange>& FloatRangeMembers();
const engine::fields::Members<VirtualCamTargetSelectPlus>& VirtualCamTargetSelectPlusMembers();

}  // namespace YarvTimeline
