#pragma once
// Makes the links of a rich-text label clickable, optionally highlighting the link under the pointer.
// Clicks go to native listeners, then a script function or the global script function OnHyperLinkClick,
// or open the link as a web address.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Mesh.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"

namespace YarvGame::UIWidgets {

enum class HyperLinkType : int32_t { Custom = 1, OpenURL = 2, NativeOpenURL = 3 };

class HyperLinkHelper : public engine::Component,
                        public engine::IPointerClickHandler,
                        public engine::ICanvasRaycastFilter {
public:
    HyperLinkType m_LinkType = HyperLinkType::Custom;
    bool m_hoverChangeColor = false;
    glm::vec<4, uint8_t> m_hoverColor{200, 200, 200, 255};
    engine::UiEvent<HyperLinkType, std::string, std::string> clickedHandler;
    engine::LuaFunction clickedHandlerLua;

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerClick(const engine::PointerEventData& data) override;
    // True only over a link, so that clicks beside the links reach what lies below.
    bool IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) override;

    // The link under the screen point seen through the UI camera; -1 when none (or no camera).
    int32_t FindLink(glm::vec2 screenPoint) const;
    int32_t lastLinkIndex() const { return m_lastLinkIndex; }
    // Opens an address only when it is a web address: link ids come from markup that shows chat and
    // server texts.
    static void OpenAddress(const std::string& id);

private:
    void Highlight(int32_t link);
    void Restore();

    engine::Handle<engine::RichText> m_Text;
    int32_t m_lastLinkIndex = -1;
    // Saved vertex colours of each sub-mesh, by sub-mesh index.
    std::vector<std::pair<int32_t, std::vector<glm::vec<4, uint8_t>>>> m_oldVertColors;
};

}  // namespace YarvGame::UIWidgets
