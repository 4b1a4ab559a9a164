/*
 * Looks up the label on waking, then lets SetData write a record into the label, the object's name
 * and its height.
 */
#include "ui/lists/DiffSizeContentItem.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI {

void DiffSizeContentItem::Awake() {
    if (text.Get() || textPath.empty()) return;
    // If the path leads nowhere, or to an object without a text, the label stays empty and SetData
    // still names and sizes the item.
    if (engine::Transform* found = transform()->Find(textPath))
        text = engine::Handle<engine::Text>(found->sceneObject()->GetComponent<engine::Text>());
}

void DiffSizeContentItem::SetData(const ListItemData& record) {
    const std::string index = std::to_string(record.index);
    if (engine::Text* label = text.Get()) label->SetText(index);
    sceneObject()->SetName(index);
    if (engine::RectTransform* rect = engine::RectTransform::Of(sceneObject()))
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, record.itemSize.y);
}

glm::vec2 DiffSizeContentItem::GetItemSize(int32_t index, const std::vector<ListItemData>& records) {
    if (index < 0 || index >= int32_t(records.size())) return glm::vec2(0.0f);
    return records[size_t(index)].itemSize;
}

}  // namespace YarvGame::UI
