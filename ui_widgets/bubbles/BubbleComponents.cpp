/*
 * Enters the bubble, health-bar and follow components into a component registry under their type
 * names, together with the fields that can be authored. Plain values are bound through Member,
 * while references to objects go through a setter wrapped in OfComponent. Each field table is
 * filled through a reference into the registry and finished before the next Add, so no reference
 * has to outlive a later registration.
 */
#include "ui_widgets/bubbles/BubbleComponents.h"

#include "engine/assets/FieldSetters.h"
#include "ui_widgets/bubbles/BubbleOverlay.h"
#include "ui_widgets/bubbles/Bubbles.h"
#include "ui_widgets/bubbles/WorldFollow.h"

namespace YarvGame::UI {

void RegisterBubbleComponents(engine::ComponentRegistry& r) {
    using engine::fields::Add;
    using engine::fields::Member;
    using engine::fields::OfComponent;
    // Registered without fields, which makes the type known by name but gives it nothing to author
    // here.
    Add<BubbleInfo>(r, "BubbleInfo");
    // Has to stay a reference: the entries below must land in the registry's own table, not in a
    // copy.
    auto& size = Add<BubbleAutoSize>(r, "BubbleAutoSize").fields;
    size["MaxZoomDis"] = Member(&BubbleAutoSize::MaxZoomDis);
    size["MinZoomDis"] = Member(&BubbleAutoSize::MinZoomDis);
    size["MaxScale"] = Member(&BubbleAutoSize::MaxScale);
    size["Mirror"] = Member(&BubbleAutoSize::Mirror);
    Add<BubbleFollowTarget>(r, "BubbleFollowTarget").fields["Offset"] = Member(&BubbleFollowTarget::Offset);
    auto& rotate = Add<BubbleRotateToCamera>(r, "BubbleRotateToCamera").fields;
    rotate["ConstraintX"] = Member(&BubbleRotateToCamera::ConstraintX);
    rotate["ConstraintY"] = Member(&BubbleRotateToCamera::ConstraintY);
    rotate["ConstraintZ"] = Member(&BubbleRotateToCamera::ConstraintZ);
    rotate["RotateAwake"] = Member(&BubbleRotateToCamera::RotateAwake);
    Add<BubbleRotateToCameraV2>(r, "BubbleRotateToCameraV2");
    auto& overlay = Add<BubbleOverlay>(r, "BubbleOverlay").fields;
    overlay["IsOverrideLayer"] = Member(&BubbleOverlay::IsOverrideLayer);
    overlay["SortingLayerName"] = Member(&BubbleOverlay::SortingLayerName);
    overlay["SortingOrder"] = Member(&BubbleOverlay::SortingOrder);
    overlay["AutoOrder"] = Member(&BubbleOverlay::AutoOrder);
    overlay["AutoReorder"] = Member(&BubbleOverlay::AutoReorder);
    overlay["AddExtraOrder"] = Member(&BubbleOverlay::AddExtraOrder);
    Add<AddGUIOverlayShader>(r, "AddGUIOverlayShader").fields["NoChangeGray"] =
        Member(&AddGUIOverlayShader::NoChangeGray);
    // The key is a string independent of the C++ member, so renaming the member does not change
    // the key, and the two have to be kept in step by hand.
    Add<IgnoreBubbleOverlay>(r, "IgnoreBubbleOverlay").fields["IgnoreOverley"] =
        Member(&IgnoreBubbleOverlay::IgnoreOverley);
    Add<HPBarFollow>(r, "HPBarFollow").fields["followOffset"] = Member(&HPBarFollow::followOffset);
    auto& text = Add<UI_WorldText_Update>(r, "UI_WorldText_Update").fields;
    text["offset"] = Member(&UI_WorldText_Update::offset);
    // This target and the one of SceneObjectFollow share a key but not a setter: NodeObject here,
    // Ref there. The setter has to suit the member's type, so the two lines are not
    // interchangeable.
    text["target"] = OfComponent<UI_WorldText_Update>(engine::fields::NodeObject(&UI_WorldText_Update::target));
    auto& follow = Add<SceneObjectFollow>(r, "SceneObjectFollow").fields;
    follow["offset"] = Member(&SceneObjectFollow::offset);
    follow["target"] = OfComponent<SceneObjectFollow>(engine::fields::Ref(&SceneObjectFollow::target));
    auto& bar = Add<HpBarFollow3DSceneObject>(r, "HpBarFollow3DSceneObject").fields;
    bar["ExtraScale"] = Member(&HpBarFollow3DSceneObject::ExtraScale);
    bar["Mirror"] = Member(&HpBarFollow3DSceneObject::Mirror);
    Add<LookAtCamera>(r, "LookAtCamera").fields["ConstrainX"] = Member(&LookAtCamera::ConstrainX);
    Add<HexagonCellOffset>(r, "HexagonCellOffset");
}

}  // namespace YarvGame::UI
