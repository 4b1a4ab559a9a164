/*
 * Tells the component registry how to build the list components from data: for each type it adds
 * an entry and fills a table from field name to setter. References to other objects are mostly
 * taken as text paths and stored in members ending in Path, because the objects they name are
 * looked up by the component and not by the setter. Registration only records setters; no
 * component is created or changed here.
 */
#include "ui/lists/ListComponents.h"

#include "engine/assets/FieldSetters.h"
#include "engine/ui/UiComponents.h"
#include "ui/lists/CurveLayout.h"
#include "ui/lists/DiffSizeContentItem.h"
#include "ui/lists/PickerScrollRect.h"
#include "ui/lists/ScrollRectCurve.h"
#include "ui/lists/PrefabHelper.h"
#include "ui/lists/UIGroupWarpContent.h"
#include "ui/lists/UIRingWrapContent.h"
#include "ui/lists/UIDiffSizeWarpContent.h"
#include "ui/lists/UIWarpContent.h"

namespace YarvGame::UI {

// The keys have to match the names in the data letter for letter, while the C++ members may be
// named differently. Renaming a member is therefore harmless, but renaming a key cuts off the data
// that uses it.
void RegisterListComponents(engine::ComponentRegistry& r) {
    using W = UIWarpContent;
    // Taken by reference, because a copy of the table would collect the setters without the
    // registry ever seeing them. The same holds for the tables below.
    auto& warp = engine::fields::Add<W>(r, "UIWarpContent").fields;
    warp["arrangement"] = engine::fields::Member(&W::arrangement);
    warp["lerpType"] = engine::fields::Member(&W::lerpType);
    warp["maxPerLine"] = engine::fields::Member(&W::maxPerLine);
    warp["cellWidth"] = engine::fields::Member(&W::cellWidth);
    warp["cellHeight"] = engine::fields::Member(&W::cellHeight);
    warp["cellWidthSpace"] = engine::fields::Member(&W::cellWidthSpace);
    warp["cellHeightSpace"] = engine::fields::Member(&W::cellHeightSpace);
    warp["padding"] = engine::fields::Member(&W::padding);
    warp["viewCount"] = engine::fields::Member(&W::viewCount);
    // The key's spelling is part of the data format and has to stay as it is.
    warp["autoCaculateViewCount"] = engine::fields::Member(&W::autoCaculateViewCount);
    warp["FixMaxCount"] = engine::fields::Member(&W::FixMaxCount);
    warp["visibleCount"] = engine::fields::Member(&W::visibleCount);
    warp["offsetForVisible"] = engine::fields::Member(&W::offsetForVisible);
    warp["deleteLastSpace"] = engine::fields::Member(&W::deleteLastSpace);
    warp["CanLerp"] = engine::fields::Member(&W::CanLerp);
    warp["notIndexingAuto"] = engine::fields::Member(&W::notIndexingAuto);
    warp["ChangeItemSize"] = engine::fields::Member(&W::ChangeItemSize);
    // From here on the keys name objects, but the values go into path members: "scrollRect" fills
    // scrollRectPath.
    warp["scrollRect"] = engine::fields::Member(&W::scrollRectPath);
    warp["content"] = engine::fields::Member(&W::contentPath);
    warp["goItemPrefab"] = engine::fields::Member(&W::goItemPrefabPath);

    using D = UIDiffSizeWarpContent;
    auto& diff = engine::fields::Add<D>(r, "UIDiffSizeWarpContent").fields;
    diff["layout"] = engine::fields::Member(&D::layout);
    diff["spacing"] = engine::fields::Member(&D::spacing);
    diff["needMoveTop"] = engine::fields::Member(&D::needMoveTop);
    diff["alignment"] = engine::fields::Member(&D::alignment);
    diff["itemPrefab"] = engine::fields::Member(&D::itemPrefabPath);

    // The key "text" fills textPath, not the `text` handle; Awake turns the path into the label.
    engine::fields::Add<DiffSizeContentItem>(r, "DiffSizeContentItem").fields["text"] =
        engine::fields::Member(&DiffSizeContentItem::textPath);

    using C = ScrollRectCurve;
    // Tables are separate for each type, so keys that UIWarpContent also has, such as "viewCount",
    // are registered again with this type's own members.
    auto& curve = engine::fields::Add<C>(r, "ScrollRectCurve").fields;
    curve["arrangement"] = engine::fields::Member(&C::arrangement);
    curve["maxPerLine"] = engine::fields::Member(&C::maxPerLine);
    curve["cellWidth"] = engine::fields::Member(&C::cellWidth);
    curve["cellHeight"] = engine::fields::Member(&C::cellHeight);
    curve["cellWidthSpace"] = engine::fields::Member(&C::cellWidthSpace);
    curve["cellHeightSpace"] = engine::fields::Member(&C::cellHeightSpace);
    curve["viewCount"] = engine::fields::Member(&C::viewCount);
    curve["visibleCount"] = engine::fields::Member(&C::visibleCount);
    curve["FixMaxCount"] = engine::fields::Member(&C::FixMaxCount);
    curve["deleteLastSpace"] = engine::fields::Member(&C::deleteLastSpace);
    curve["ChangeItemSize"] = engine::fields::Member(&C::ChangeItemSize);
    // A negative value in either padding asks CurveLayout::SetOffset to work out both from the
    // view and the marker.
    curve["midOffsetPositive"] = engine::fields::Member(&C::midOffsetPositive);
    curve["midOffsetNegative"] = engine::fields::Member(&C::midOffsetNegative);
    curve["scrollRect"] = engine::fields::Member(&C::scrollRectPath);
    curve["content"] = engine::fields::Member(&C::contentPath);
    curve["goItemPrefab"] = engine::fields::Member(&C::goItemPrefabPath);

    using L = CurveLayout;
    auto& layout = engine::fields::Add<L>(r, "CurveLayout").fields;
    // False by default, and InitSiblingIndex and OnShowItem then leave the sibling order alone.
    layout["needUpdateSibling"] = engine::fields::Member(&L::needUpdateSibling);
    // Both factors default to 0. Data that sets neither gets items at a uniform scale of 0.9
    // (factor * 0 * 0.5 + 0.9) with no displacement along y.
    layout["scaleFactor"] = engine::fields::Member(&L::scaleFactor);
    layout["rangeFactor"] = engine::fields::Member(&L::rangeFactor);
    // A path below the layout's object, which CurveLayout::Awake resolves unless a marker is
    // already set.
    layout["unit"] = engine::fields::Member(&L::unitPath);

    using P = PickerScrollRect;
    // The whole entry is kept here, not just its table, because AddScrollRectFields takes the
    // entry to add the fields of the plain scroll rect. The picker's own two fields come on top of
    // those.
    auto& picker = engine::fields::Add<P>(r, "PickerScrollRect");
    engine::AddScrollRectFields(picker);
    picker.fields["slipVelocityRate"] = engine::fields::Member(&P::slipVelocityRate);
    picker.fields["autoScrollSeconds"] = engine::fields::Member(&P::autoScrollSeconds);

    using G = UIGroupWarpContent;
    auto& grouped = engine::fields::Add<G>(r, "UIGroupWarpContent").fields;
    grouped["CanLerp"] = engine::fields::Member(&G::CanLerp);
    grouped["topHover"] = engine::fields::Member(&G::topHover);
    grouped["lerpType"] = engine::fields::Member(&G::lerpType);
    grouped["cellHeight"] = engine::fields::Member(&G::cellHeight);
    grouped["headerHeight"] = engine::fields::Member(&G::headerHeight);
    grouped["heightSpace"] = engine::fields::Member(&G::heightSpace);
    grouped["viewPixel"] = engine::fields::Member(&G::viewPixel);
    grouped["scrollRect"] = engine::fields::Member(&G::scrollRectPath);
    grouped["content"] = engine::fields::Member(&G::contentPath);
    // This list works with two templates, one for items and one for group headers, each given as
    // its own path.
    grouped["goItemPrefab"] = engine::fields::Member(&G::goItemPrefabPath);
    grouped["goHeaderPrefab"] = engine::fields::Member(&G::goHeaderPrefabPath);

    using R = UIRingWrapContent;
    auto& ring = engine::fields::Add<R>(r, "UIRingWrapContent").fields;
    // The keys of this type carry the m_ prefix, and it has to appear in the data as well.
    ring["m_Content"] = engine::fields::Member(&R::m_ContentPath);
    ring["m_ItemPrefab"] = engine::fields::Member(&R::m_ItemPrefabPath);
    ring["m_Radius"] = engine::fields::Member(&R::m_Radius);
    ring["m_ItemRadius"] = engine::fields::Member(&R::m_ItemRadius);
    ring["m_StartAngle"] = engine::fields::Member(&R::m_StartAngle);
    ring["m_StartOffsetAngle"] = engine::fields::Member(&R::m_StartOffsetAngle);
    ring["m_EndOffsetAngle"] = engine::fields::Member(&R::m_EndOffsetAngle);
    ring["m_OneItemAngle"] = engine::fields::Member(&R::m_OneItemAngle);
    ring["m_ItemOffsetAngle"] = engine::fields::Member(&R::m_ItemOffsetAngle);
    ring["m_ViewItemNum"] = engine::fields::Member(&R::m_ViewItemNum);
    ring["m_Elasticity"] = engine::fields::Member(&R::m_Elasticity);
    ring["m_Inertia"] = engine::fields::Member(&R::m_Inertia);
    ring["m_Direction"] = engine::fields::Member(&R::m_Direction);
    ring["m_ShowType"] = engine::fields::Member(&R::m_ShowType);

    auto& helper = engine::fields::Add<PrefabHelper>(r, "PrefabHelper").fields;
    // One key serves two members: the value may fill either the path or the object handle.
    helper["prefabObj"] = engine::fields::OfComponent<PrefabHelper>(engine::fields::PathOrReference(
        &PrefabHelper::prefabObjPath, engine::fields::NodeObject(&PrefabHelper::prefabObj)));
    helper["hasGrid"] = engine::fields::Member(&PrefabHelper::hasGrid);

    auto& filler = engine::fields::Add<UIPrefabHelper>(r, "UIPrefabHelper").fields;
    filler["m_content"] = engine::fields::Member(&UIPrefabHelper::m_contentPath);
    filler["m_autoSetLayer"] = engine::fields::Member(&UIPrefabHelper::m_autoSetLayer);
    // The templates as paths below the helper's object.
    filler["m_itemPrefabs"] = [](engine::Component& c, const engine::FieldValue& value) {
        // The list is taken whole or not at all. Paths gather in a local vector, so a list such as
        // a string followed by a number returns false at the second entry and leaves the
        // component's earlier paths in place. An empty list is accepted and clears them.
        auto* list = std::get_if<engine::FieldList>(&value);
        if (!list) return false;
        std::vector<std::string> paths;
        for (const auto& item : list->items) {
            auto* path = std::get_if<std::string>(&item);
            if (!path) return false;
            paths.push_back(*path);
        }
        // The unchecked cast relies on this setter being stored only in UIPrefabHelper's own
        // table.
        static_cast<UIPrefabHelper&>(c).m_itemPrefabPaths = std::move(paths);
        return true;
    };
}

}  // namespace YarvGame::UI
