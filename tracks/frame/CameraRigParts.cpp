/*
 * Builds and removes the temporary camera hierarchy and supplies the field tables for two records
 * used by camera clips. The tables are function-local statics, built at the first call and shared
 * by later callers.
 */
#include "tracks/frame/CameraRigParts.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "tracks/core/TrackShared.h"
#include "tracks/core/TrackHelpers.h"

namespace YarvTimeline {

// A null player is accepted: the rig then gets no parent. The nodes are created from the top down
// because each needs its parent's transform, and the caller receives plain pointers and has to
// pass root to Destroy.
DynamicCameraRig DynamicCameraRig::Build(YarvTimelineCtrl* ctrl) {
    DynamicCameraRig rig;
    engine::Transform* parent = ctrl ? ctrl->sceneObject()->transform() : nullptr;
    rig.root = engine::SceneObject::Create("DynamicCameraRig", parent);
    rig.root->SetHideFlags(engine::HideFlags::DontSave);
    rig.node = engine::SceneObject::Create("CameraNode", rig.root->transform());
    rig.camera = engine::SceneObject::Create("VirtualCamera", rig.node->transform());
    for (engine::SceneObject* o : {rig.root, rig.node, rig.camera}) o->transform()->SetLocalPosition(glm::vec3(0.0f));
    rig.node->transform()->SetLocalScale(glm::vec3(1.0f));
    return rig;
}

void DynamicCameraRig::Destroy(engine::SceneObject* root) {
    if (root) engine::Destroy(root);
}

const engine::fields::Members<FloatRange>& FloatRangeMembers() {
    // Read once: the record readers keep a reference to their members.
    static const engine::fields::Members<FloatRange> members{
        {"min", engine::fields::Value(&FloatRange::min)},
        {"max", engine::fields::Value(&FloatRange::max)},
    };
    return members;
}

const engine::fields::Members<VirtualCamTargetSelectPlus>& VirtualCamTargetSelectPlusMembers() {
    // Static and declared first, since the member table below is built from it and may go on
    // referring to it.
    static const engine::fields::Members<VirtualCamTargetSelect> target = trackfields::VirtualCamTargetSelectMembers();
    static const engine::fields::Members<VirtualCamTargetSelectPlus> members{
        {"target", RecordOf<VirtualCamTargetSelectPlus>(&VirtualCamTargetSelectPlus::target, target)},
        {"rootType", engine::fields::Value(&VirtualCamTargetSelectPlus::rootType)},
    };
    return members;
}

}  // namespace YarvTimeline
