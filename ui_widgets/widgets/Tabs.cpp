/*
 * Switches tabs by repainting their images and turning their pages on or off. A select event
 * reaches TabItem::OnSelect, which passes its scene object to the static SetSelect; that deselects
 * the previous tab, records the new one and selects it.
 */
#include "ui_widgets/widgets/Tabs.h"

#include "engine/ui/Graphic.h"

namespace YarvGame::UI {

void TabItem::Paint(const glm::vec4& color) {
    if (auto* image = sceneObject()->GetComponent<engine::UiImage>()) image->color = color;
}

void TabItem::Awake() { Paint(NormalColor); }

void TabItem::BeSelect() {
    Paint(SelectedColor);
    if (engine::SceneObject* page = TabPage.Get()) page->SetActive(true);
}

void TabItem::DeSelect() {
    Paint(NormalColor);
    if (engine::SceneObject* page = TabPage.Get()) page->SetActive(false);
}

void TabItem::OnSelect(const engine::PointerEventData&) { TabNavigator::SetSelect(sceneObject()); }

void TabNavigator::Awake() {
    lastSelect = FirstSelect;
    if (engine::SceneObject* first = FirstSelect.Get())
        if (auto* tab = first->GetComponent<TabItem>()) tab->BeSelect();
    // Positions in the list become the tab indices that getSelectedIndex reports.
    for (size_t i = 0; i < _Selectable.size(); ++i)
        if (engine::Selectable* s = _Selectable[i].Get())
            if (auto* tab = s->sceneObject()->GetComponent<TabItem>()) tab->index = int32_t(i);
}

void TabNavigator::SetSelect(engine::SceneObject* tab) {
    // Choosing the current tab again changes nothing, so its page is not switched off and on.
    if (!tab || lastSelect == tab) return;
    // A tab whose panel is gone reads as absent and is left alone.
    if (engine::SceneObject* previous = lastSelect.Get())
        if (auto* item = previous->GetComponent<TabItem>()) item->DeSelect();
    lastSelect = tab;
    if (auto* item = tab->GetComponent<TabItem>()) item->BeSelect();
}

int32_t TabNavigator::getSelectedIndex() {
    engine::SceneObject* selected = lastSelect.Get();
    auto* item = selected ? selected->GetComponent<TabItem>() : nullptr;
    // 0 also stands for no selection, not just for the first tab.
    return item ? item->index : 0;
}

void TabNavigator::RemapReferences(const engine::ObjectRemap& remap) {
    // Clones must refer to their own tabs, not the original's.
    for (auto& s : _Selectable) s = remap(s);
    FirstSelect = remap(FirstSelect);
}

}  // namespace YarvGame::UI
