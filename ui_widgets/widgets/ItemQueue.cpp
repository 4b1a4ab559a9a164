/*
 * Runs a vertical list of timed entries and arranges the layers of a selectable slot. In the list,
 * adding hands out the next slot downwards, and the frame update ages entries and lifts them to
 * their slots. An entry that runs out is only marked; the next update removes it, reports it,
 * destroys its object and recomputes the slots of the rest. The slot frame relies on child order,
 * background first, content at index 1 and mark last, and looks its mark up by name.
 */
#include "ui_widgets/widgets/ItemQueue.h"

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Graphic.h"

namespace YarvGame::UI {

void UIItemQueue::AddNewItem(engine::RectTransform* rect, float lifeTime, glm::vec2 cellSize) {
    if (!rect) return;
    const glm::vec2 slot = lastTargetPos;
    // Slots go down as y falls: from 0, cells 100 high with a padding of 10 get 0, -110, -220.
    lastTargetPos.y -= cellSize.y + Padding.y;
    glm::vec2 start = slot;
    if (!allItems.empty()) {
        const UIFlowItem& last = allItems.back();
        // The last entry may still be rising, so the new one starts below where it is now, not
        // below its slot. With the last at -130 on its way to -110, the new one starts at -240 and
        // climbs to -220.
        if (engine::RectTransform* r = last.transform.Get())
            start = r->anchoredPosition() - glm::vec2(0.0f, last.CellSize.y + Padding.y);
    }
    // Both vertical anchors go to the parent's top edge, so the position counts from there and the
    // size delta is the real height. The horizontal anchors are kept.
    rect->SetAnchorMin({rect->anchorMin().x, 1.0f});
    rect->SetAnchorMax({rect->anchorMax().x, 1.0f});
    rect->SetAnchoredPosition(start);
    rect->SetSizeDelta(cellSize);
    allItems.push_back({rect, lifeTime, cellSize, true, slot});
}

bool UIItemQueue::RemoveExpired() {
    bool removed = false;
    // Going backwards keeps the indexes still to be visited valid after an erase.
    for (size_t i = allItems.size(); i-- > 0;) {
        if (allItems[i].IsActive) continue;
        // Copied because the erase ends the original. The callback then runs with the entry
        // already out of the list but its object not yet destroyed; it gets null if the object has
        // gone by itself.
        UIFlowItem item = allItems[i];
        allItems.erase(allItems.begin() + std::ptrdiff_t(i));
        removed = true;
        engine::SceneObject* object = item.transform.Get() ? item.transform->sceneObject() : nullptr;
        if (OnItemDisappear) OnItemDisappear(object);
        if (object) engine::Destroy(object);
    }
    return removed;
}

// Packs the remaining entries from OriginPos in their order and leaves lastTargetPos at the next
// free slot. If the first of three 100-high entries goes, with a padding of 10, the others move
// from -110 and -220 to 0 and -110, and the next slot is -220.
void UIItemQueue::ReassignSlots() {
    glm::vec2 slot = OriginPos;
    for (UIFlowItem& item : allItems) {
        item.TargetPos = slot;
        slot.y -= item.CellSize.y + Padding.y;
    }
    lastTargetPos = slot;
}

void UIItemQueue::UpdateItemQueues() {
    if (RemoveExpired()) ReassignSlots();
}

void UIItemQueue::Update() {
    if (allItems.empty()) return;
    UpdateItemQueues();
    // Unscaled time keeps entries ageing and moving while the game's time scale is zero.
    const float dt = engine::Time::unscaledDeltaTime();
    for (UIFlowItem& item : allItems) {
        if (!item.IsActive) continue;
        item.lifeTime -= dt;
        // Only marked here, since erasing would invalidate the loop. The entry stays visible until
        // the next removal.
        if (item.lifeTime <= 0.0f) item.IsActive = false;
        engine::RectTransform* rect = item.transform.Get();
        if (!rect) continue;
        const glm::vec2 p = rect->anchoredPosition();
        // At a moveSpeed of 100, a frame of 0.02 seconds lifts the entry by 2 units. It stops once
        // it is level with its slot or above, and is never moved down.
        if (p.y < item.TargetPos.y) rect->SetAnchoredPosition({p.x, p.y + moveSpeed * dt});
    }
}

engine::Transform* UI_Item_Container::Child(const std::string& name) const {
    for (size_t i = 0; i < transform()->childCount(); ++i)
        if (transform()->GetChild(i)->sceneObject()->name() == name) return transform()->GetChild(i);
    return nullptr;
}

// The names given here matter: SetChoosed finds the mark by TopMarkName among the direct children.
// The mark stays hidden until the slot is chosen.
void UI_Item_Container::Start() {
    isChoosed = false;
    if (engine::SceneObject* bottom = BottomImage.Get()) {
        bottom->SetName(BottomImageName);
        bottom->transform()->SetParent(transform(), false);
        bottom->transform()->SetAsFirstSibling();
        bottom->transform()->SetLocalScale(glm::vec3(1.0f));
    }
    if (engine::SceneObject* mark = TopMarkImage.Get()) {
        mark->SetName(TopMarkName);
        mark->SetActive(false);
        mark->transform()->SetParent(transform(), false);
        mark->transform()->SetAsLastSibling();
        mark->transform()->SetLocalScale(glm::vec3(1.0f));
    }
}

void UI_Item_Container::setContent(engine::SceneObject* templ) {
    contentObject = templ;
    engine::SceneObject* content = engine::Instantiate(templ, transform(), false);
    if (!content) return;
    content->SetName(contentName);
    // Index 1 lies just above the background, and changeContent expects the content there.
    content->transform()->SetSiblingIndex(1);
    content->transform()->SetLocalScale(glm::vec3(1.0f));
}

void UI_Item_Container::deleteContent() { (void)Child(contentName); }

void UI_Item_Container::SetChoosed(bool chosen) {
    isChoosed = chosen;
    if (engine::Transform* mark = Child(TopMarkName)) mark->sceneObject()->SetActive(chosen);
}

void UI_Item_Container::changeContent(engine::SceneObject* object) {
    auto* from = object ? object->GetComponent<engine::UiImage>() : nullptr;
    engine::Transform* slot = transform()->GetChild(1);
    auto* to = slot ? slot->sceneObject()->GetComponent<engine::UiImage>() : nullptr;
    // Only the sprite is taken over; without an image on both sides the content keeps its own.
    if (from && to) to->sprite = from->sprite;
}

}  // namespace YarvGame::UI

// DefaultCellSize is shared by all queues and is not read by AddNewItem, so scripts pass a size
// with each entry.
YARV_LUA_PUBLISH(YarvGame_UI_UIItemQueue) {
    using YarvGame::UI::UIItemQueue;
    engine::LuaClass<UIItemQueue>("UIItemQueue")
        .Base<engine::Component>()
        .Method("AddNewItem", &UIItemQueue::AddNewItem)
        .Method("UpdateItemQueues", &UIItemQueue::UpdateItemQueues)
        .StaticProperty(
            "DefaultCellSize", [] { return UIItemQueue::DefaultCellSize; },
            [](glm::vec2 v) { UIItemQueue::DefaultCellSize = v; })
        .Field("OriginPos", &UIItemQueue::OriginPos)
        .Field("Padding", &UIItemQueue::Padding)
        .Field("moveSpeed", &UIItemQueue::moveSpeed)
        .Field("OnItemDisappear", &UIItemQueue::OnItemDisappear);
}
