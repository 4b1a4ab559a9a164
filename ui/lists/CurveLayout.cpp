/*
 * Shapes a curve list's items by their distance from the marker `unit` and orders them as siblings
 * around the selected one. Awake hooks the layout into the list, Init then hands over the slots,
 * and the later passes reach the item instances through them. SetOffset supplies the half size by
 * which UpdateItemPos scales distances. The sibling methods share currentSelected, where -1 means
 * no selection; as later siblings draw over earlier ones, the selected item has to come last.
 */
#include "ui/lists/CurveLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "ui/lists/ScrollRectCurve.h"

namespace YarvGame::UI {

// These handles may point at objects copied along with this one, so a clone has to be redirected
// to its own copies. A new handle field needs a line here too.
void CurveLayout::RemapReferences(const engine::ObjectRemap& remap) {
    content = remap(content);
    m_curve = remap(m_curve);
    unit = remap(unit);
}

void CurveLayout::Awake() {
    if (!unit.Get() && !unitPath.empty())
        if (engine::Transform* t = transform()->Find(unitPath))
            unit = engine::Handle<engine::SceneObject>(t->sceneObject());
    ScrollRectCurve* curve = sceneObject()->GetComponent<ScrollRectCurve>();
    m_curve = engine::Handle<ScrollRectCurve>(curve);
    if (!curve) return;
    // The hooks capture a handle instead of `this` and check it on each call, so a hook run after
    // the layout is gone does nothing. The hook types are written with their namespace because
    // methods such as SetOffset and OnShowItem would hide types of the same name.
    engine::Handle<CurveLayout> self(this);
    using Slots = std::vector<WarpItemData>;
    curve->onLayoutInit = YarvGame::UI::OnLayoutInit(std::function<void(int32_t, engine::SceneObject*, Slots*)>(
        [self](int32_t n, engine::SceneObject* c, Slots* slots) {
            if (CurveLayout* l = self.Get()) l->Init(n, c, slots);
        }));
    curve->onRelease = YarvGame::UI::OnRelease([self] {
        if (CurveLayout* l = self.Get()) l->Release();
    });
    curve->setOffset = YarvGame::UI::SetOffset([self] {
        if (CurveLayout* l = self.Get()) l->SetOffset();
    });
    curve->onShowItem = YarvGame::UI::OnShowItem([self](int32_t i) {
        if (CurveLayout* l = self.Get()) l->OnShowItem(i);
    });
    curve->onLayoutSelectItem = YarvGame::UI::OnLayoutSelectItem([self](int32_t i) {
        if (CurveLayout* l = self.Get()) l->OnSelectItem(i);
    });
    curve->layoutSlipStop = YarvGame::UI::LayoutSlipStop([self](int32_t i) {
        if (CurveLayout* l = self.Get()) l->OnSlipStop(i);
    });
    curve->delayUpdatePos = YarvGame::UI::DelayUpdatePos([self] {
        if (CurveLayout* l = self.Get()) l->DelayUpdatePos();
    });
    curve->updateItemPos = YarvGame::UI::UpdateItemPos([self] {
        if (CurveLayout* l = self.Get()) l->UpdateItemPos();
    });
    curve->onAimAtSelectedPos = YarvGame::UI::OnAimAtSelectedPos([self](int32_t i) {
        if (CurveLayout* l = self.Get()) l->AimAtSelectedPos(i);
    });
}

void CurveLayout::OnDestroy() {
    updatePos_.Stop();
    m_kItemList = nullptr;
}

// The slots are borrowed, not copied: the vector has to outlive its use here, which ends with
// OnDestroy or the next Init.
void CurveLayout::Init(int32_t count, engine::SceneObject* c, std::vector<WarpItemData>* slots) {
    currentSelected = -1;
    viewCount = count;
    content = engine::Handle<engine::SceneObject>(c);
    m_kItemList = slots;
}

// Clearing siblingInited lets the next InitSiblingIndex(false) order the items again once
// something is selected.
void CurveLayout::Release() {
    currentSelected = -1;
    siblingInited = false;
}

WarpItemData* CurveLayout::Slot(int32_t index) const {
    if (!m_kItemList || index < 0 || size_t(index) >= m_kItemList->size()) return nullptr;
    return &(*m_kItemList)[size_t(index)];
}

// Null for an index outside the slots, such as -1, and for a slot that has no instance at the
// moment; callers rely on this to skip items out of view.
engine::Transform* CurveLayout::InstanceOf(int32_t index) const {
    WarpItemData* slot = Slot(index);
    PoolCtrl* ctrl = slot ? slot->ItemPoolCtrl.Get() : nullptr;
    return ctrl ? ctrl->transform() : nullptr;
}

void CurveLayout::SetOffset() {
    ScrollRectCurve* curve = m_curve.Get();
    // Paddings that are both zero or more are kept as they are. If either is negative, both are
    // computed, along with the half size.
    if (!curve || (curve->midOffsetPositive >= 0.0f && curve->midOffsetNegative >= 0.0f)) return;
    PickerScrollRect* picker = curve->scrollRect.Get();
    engine::RectTransform* view = picker ? picker->viewRect() : nullptr;
    if (!view) return;
    const bool vertical = curve->arrangement == ScrollRectCurve::Arrangement::Vertical;
    const engine::Rect r = view->rect();
    const float m = vertical ? r.min().y : r.min().x;
    curve->scrollHalfSize = std::fabs(m * 0.5f);
    float u = 0.0f;
    if (engine::SceneObject* marker = unit.Get()) {
        const glm::vec3 local = view->transform()->InverseTransformPoint(marker->transform()->position());
        u = std::fabs(vertical ? local.y : local.x);
    }
    const float cell = vertical ? curve->cellHeight : curve->cellWidth;
    // Half a cell is taken off so that the item's centre, not its edge, meets the marker. For a
    // vertical view 400 high with its pivot at the top, a marker 150 below the top and cells of
    // 80, the paddings are 150 - 40 = 110 and 400 - 150 - 40 = 210.
    curve->midOffsetPositive = u - cell * 0.5f;
    curve->midOffsetNegative = std::fabs(m) - u - cell * 0.5f;
}

void CurveLayout::GetPosAndScaleByPos(float d, float& pos, float& scale, float& factor) const {
    const float h = m_curve.Get() ? m_curve->scrollHalfSize : 0.0f;
    // The ratio is 0 on the selection line and 1 at half the view's size. With h = 200 and d = 100
    // it is 0.5, so posCurve is read at 0.25 and scaleCurve at 0.75. On the line they are read at
    // 0 and 1. A half size of zero counts as on the line, which avoids a division by zero.
    const float ratio = h != 0.0f ? std::fabs(d) / h : 0.0f;
    pos = posCurve.Evaluate(ratio * 0.5f);
    factor = scaleCurve.Evaluate((1.0f - ratio) * 0.5f + 0.5f);
    scale = factor * scaleFactor * 0.5f + 0.9f;
}

void CurveLayout::UpdateItemPos() {
    ScrollRectCurve* curve = m_curve.Get();
    engine::SceneObject* c = content.Get();
    if (!curve || !c || !m_kItemList) return;
    // Marker and instances are compared in the content's local space, so the content's own
    // scrolling is already accounted for.
    const float yu = unit.Get() ? c->transform()->InverseTransformPoint(unit->transform()->position()).y : 0.0f;
    const float h = curve->scrollHalfSize;
    for (const WarpItemData& slot : *m_kItemList) {
        PoolCtrl* ctrl = slot.ItemPoolCtrl.Get();
        if (!ctrl) continue;
        engine::Transform* instance = ctrl->transform();
        const float d = instance->localPosition().y - yu;
        tempDis.y = d;
        float pos = 0.0f, scale = 0.0f, factor = 0.0f;
        GetPosAndScaleByPos(d, pos, scale, factor);
        // Only the "Item" child is moved and scaled. The instance keeps the position the list gave
        // it, from which d is measured, so repeated passes do not add up.
        if (engine::Transform* item = instance->Find("Item")) {
            item->SetLocalPosition({0.0f, (d > 0.0f ? 1.0f : -1.0f) * pos * h * rangeFactor, 0.0f});
            item->SetLocalScale(glm::vec3(scale));
        }
        // The further an item is from full factor, the darker its mask: factor 1 gives alpha 0,
        // 0.6 gives 0.3, and 0 or less gives the limit of 0.75.
        MaskColor.a = std::clamp((1.0f - factor) * 0.75f, 0.0f, 0.75f);
        if (engine::Transform* mask = instance->Find("Item/Mask"))
            if (auto* image = mask->sceneObject()->GetComponent<engine::UiImage>()) image->color = MaskColor;
        if (OnUpdateFactor) OnUpdateFactor.CallLogged({engine::LuaObject(ctrl->sceneObject()), factor});
    }
}

engine::Routine CurveLayout::UpdatePos() {
    co_await engine::NextFrame();
    UpdateItemPos();
}

void CurveLayout::DelayUpdatePos() {
    // Stopping the pending routine first means that several requests within one frame lead to a
    // single pass.
    updatePos_.Stop();
    updatePos_ = StartRoutine(UpdatePos());
}

void CurveLayout::InitSiblingIndex(bool ignoreInited) {
    if (!needUpdateSibling) return;
    if (currentSelected == -1 || (siblingInited && !ignoreInited)) return;
    siblingInited = true;
    ScrollRectCurve* curve = m_curve.Get();
    const int32_t count = curve ? curve->dataCount : 0;
    // Each instance is pushed to the front in turn, so the one handled first ends up last and on
    // top. With 5 selected and items 3 to 7 present, the first loop leaves 7, 6, 5 and the second
    // puts 3, 4 before them: 3, 4, 7, 6, 5.
    for (int32_t i = currentSelected; i < count; ++i)
        if (engine::Transform* t = InstanceOf(i)) t->SetAsFirstSibling();
    const int32_t first = curve ? curve->curScrollPerLineIndex : 0;
    for (int32_t i = currentSelected - 1; i >= first; --i)
        if (engine::Transform* t = InstanceOf(i)) t->SetAsFirstSibling();
}

void CurveLayout::OnSelectItem(int32_t idx) {
    currentSelected = idx;
    InitSiblingIndex(true);
}

void CurveLayout::OnSlipStop(int32_t index) {
    const int32_t slots = m_kItemList ? int32_t(m_kItemList->size()) : 0;
    InitSiblingIndex(index == slots);
}

void CurveLayout::OnShowItem(int32_t index) {
    if (!needUpdateSibling || currentSelected == -1) return;
    engine::Transform* shown = InstanceOf(index);
    if (!shown) return;
    shown->SetSiblingIndex(GetSiblingForRecycle(index));
}

// With 5 selected, an item 8 coming into view takes the sibling index of item 4, while item 3 goes
// to 0, behind the others.
int32_t CurveLayout::GetSiblingForRecycle(int32_t index) {
    engine::Transform* before = InstanceOf(currentSelected - 1);
    if (index <= currentSelected || currentSelected == 0 || !before) return 0;
    return before->GetSiblingIndex();
}

void CurveLayout::AimAtSelectedPos(int32_t i) {
    currentSelected = nextSelected = i;
    UpdateItemPos();
    InitSiblingIndex(true);
}

int32_t CurveLayout::GetSiblingForMiddle(int32_t index) {
    // The largest int stands for "no place"; UpdateItemSiblingBySingleMove then leaves the order
    // alone.
    if (currentSelected == -1) return std::numeric_limits<int32_t>::max();
    if (index == currentSelected) return viewCount - 1;
    if (index < currentSelected && index <= 0) return 0;
    engine::Transform* before = InstanceOf(index - 1);
    if (!before) return viewCount - 1;
    return index < currentSelected ? before->GetSiblingIndex() + 1 : before->GetSiblingIndex() - 1;
}

bool CurveLayout::UpdateItemSiblingBySingleMove(int32_t idx) {
    const int32_t previous = currentSelected;
    currentSelected = idx;
    if (previous == -1) {
        InitSiblingIndex(false);
        return true;
    }
    if (idx > previous) {
        // Moving down: the newly selected item goes on top.
        engine::Transform* t = InstanceOf(idx);
        if (!t) return false;
        t->SetAsLastSibling();
        return true;
    }
    engine::Transform* t = InstanceOf(previous);
    if (!t) return false;
    // currentSelected already holds the new index here, so the item being left is placed relative
    // to the new selection.
    const int32_t at = GetSiblingForMiddle(previous);
    if (at != std::numeric_limits<int32_t>::max()) t->SetSiblingIndex(at);
    return true;
}

void CurveLayout::UpdateSiblingByMove() {
    if (nextSelected == -1 || nextSelected == currentSelected) return;
    if (currentSelected == -1) {
        UpdateItemSiblingBySingleMove(nextSelected);
        return;
    }
    // The selection walks one item at a time: from 2 to 5 it raises 3, 4 and 5 in turn, leaving 5
    // on top. currentSelected advances even when an instance is missing, so the loop ends, and the
    // order is then rebuilt as a whole.
    bool missing = false;
    const int32_t step = nextSelected > currentSelected ? 1 : -1;
    while (currentSelected != nextSelected) missing |= !UpdateItemSiblingBySingleMove(currentSelected + step);
    if (missing) InitSiblingIndex(true);
}

}  // namespace YarvGame::UI
