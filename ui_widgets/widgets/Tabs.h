#pragma once
// A tab strip of panel templates: the navigator numbers its tabs and selects the first; a tab shows its
// selection by its image's colour and shows its page while selected. One selection serves the process.

#include <memory>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Widgets.h"

namespace YarvGame::UI {

class TabItem : public engine::Component, public engine::ISelectHandler {
public:
    glm::vec4 NormalColor{1.0f};
    glm::vec4 SelectedColor{1.0f};
    int32_t index = 0;
    engine::Handle<engine::SceneObject> TabPage;

    void Awake() override;
    void BeSelect();
    void DeSelect();
    void OnSelect(const engine::PointerEventData& data) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TabItem>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { TabPage = remap(TabPage); }

private:
    void Paint(const glm::vec4& color);
};

class TabNavigator : public engine::Component {
public:
    std::vector<engine::Handle<engine::Selectable>> _Selectable;
    engine::Handle<engine::SceneObject> FirstSelect;
    // Shared by every navigator of the process.
    static inline engine::Handle<engine::SceneObject> lastSelect;

    void Awake() override;
    static void SetSelect(engine::SceneObject* tab);
    static int32_t getSelectedIndex();
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TabNavigator>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;
};

}  // namespace YarvGame::UI
