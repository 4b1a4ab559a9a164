/*
 * Turns pointer positions into link indices of a rich-text label and acts on them. FindLink serves
 * the raycast filter, the click handler and the per-frame hover check. A click either opens the
 * address at once or goes through clickedHandler and on to script. For hovering, Highlight saves
 * the vertex colours and paints the link, and Restore puts them back; m_lastLinkIndex, -1 when no
 * link is painted, ties the two together.
 */
#include "ui_widgets/text/HyperLinkHelper.h"

#include <set>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/io/Application.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "host/lua/Util.h"
#include "ui/root/UIManager.h"

namespace YarvGame::UIWidgets {

void HyperLinkHelper::OpenAddress(const std::string& id) {
    if (id.rfind("http://", 0) != 0 && id.rfind("https://", 0) != 0) {
        engine::Log::Warning("[HyperLinkHelper] the link is not a web address and is not opened: " + id);
        return;
    }
    engine::Application::OpenURL(id);
}

void HyperLinkHelper::Awake() {
    m_Text = engine::Handle<engine::RichText>(sceneObject()->GetComponent<engine::RichText>());
    // This listener is what opens OpenURL links. As the click still passes through clickedHandler,
    // script hears of it too, unlike with NativeOpenURL.
    clickedHandler.AddListener([](HyperLinkType type, const std::string& id, const std::string&) {
        if (type == HyperLinkType::OpenURL) OpenAddress(id);
    });
}

int32_t HyperLinkHelper::FindLink(glm::vec2 screenPoint) const {
    UIManager::GetInst();
    engine::Camera* camera = UIManager::UICamera();
    engine::RichText* label = m_Text.Get();
    if (!camera || !label) return -1;
    return label->FindIntersectingLink(screenPoint, camera);
}

bool HyperLinkHelper::IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera*) {
    return FindLink(screenPoint) != -1;
}

void HyperLinkHelper::OnPointerClick(const engine::PointerEventData& data) {
    const int32_t link = FindLink(data.position);
    engine::RichText* label = m_Text.Get();
    if (link < 0 || !label) return;
    // A copy, so the id and text stay valid if a handler changes the label.
    const engine::RichTextLinkInfo info = label->textInfo().linkInfo[size_t(link)];
    if (m_LinkType == HyperLinkType::NativeOpenURL) {
        OpenAddress(info.id);
        return;
    }
    clickedHandler.Invoke(m_LinkType, info.id, info.text);
    const auto type = double(static_cast<int32_t>(m_LinkType));
    if (clickedHandlerLua.IsValid()) {
        clickedHandlerLua.CallLogged({type, info.id, info.text});
        return;
    }
    LuaFramework::Util::CallMethod("_G", "OnHyperLinkClick",
                                   {type, info.id, info.text, engine::LuaObject(sceneObject())});
}

void HyperLinkHelper::LateUpdate() {
    if (!m_hoverChangeColor) return;
    const int32_t link = FindLink(engine::Input::mousePosition());
    if (link < 0) {
        if (m_lastLinkIndex >= 0) Restore();
        m_lastLinkIndex = -1;
        return;
    }
    if (link == m_lastLinkIndex) return;
    // Restore must come before Highlight: two links can share a sub-mesh, and Highlight would then
    // save the old link's hover colour as the original.
    if (m_lastLinkIndex >= 0) Restore();
    Highlight(link);
}

void HyperLinkHelper::Highlight(int32_t link) {
    engine::RichText* label = m_Text.Get();
    if (!label) return;
    engine::RichTextInfo& info = label->mutableTextInfo();
    const engine::RichTextLinkInfo& l = info.linkInfo[size_t(link)];
    // A link can span several sub-meshes; the set makes each be saved once, however many of the
    // link's characters it holds.
    std::set<int32_t> meshes;
    for (int32_t i = l.firstCharacterIndex; i < l.firstCharacterIndex + l.characterCount; ++i)
        meshes.insert(info.characterInfo[size_t(i)].materialReferenceIndex);
    m_oldVertColors.clear();
    for (int32_t m : meshes) m_oldVertColors.emplace_back(m, info.meshInfo[size_t(m)].colors32);
    for (int32_t i = l.firstCharacterIndex; i < l.firstCharacterIndex + l.characterCount; ++i) {
        const engine::RichTextCharacterInfo& c = info.characterInfo[size_t(i)];
        if (!c.isVisible || c.vertexIndex < 0) continue;
        auto& colors = info.meshInfo[size_t(c.materialReferenceIndex)].colors32;
        // Each visible character is a quad of four vertices: a vertexIndex of 8 paints 8 to 11.
        for (int v = 0; v < 4; ++v) colors[size_t(c.vertexIndex + v)] = m_hoverColor;
    }
    label->UpdateVertexData();
    m_lastLinkIndex = link;
}

void HyperLinkHelper::Restore() {
    engine::RichText* label = m_Text.Get();
    if (label && !m_oldVertColors.empty()) {
        engine::RichTextInfo& info = label->mutableTextInfo();
        // A text change since Highlight can alter the sub-meshes; saved colours whose index or
        // size no longer fits are dropped, not copied back.
        for (auto& [mesh, colors] : m_oldVertColors)
            if (size_t(mesh) < info.meshInfo.size() && info.meshInfo[size_t(mesh)].colors32.size() == colors.size())
                info.meshInfo[size_t(mesh)].colors32 = colors;
        label->UpdateVertexData();
    }
    m_oldVertColors.clear();
}

// LateUpdate does not run while disabled, so the highlight has to be undone here.
void HyperLinkHelper::OnDisable() {
    if (m_lastLinkIndex >= 0) Restore();
    m_lastLinkIndex = -1;
}

void HyperLinkHelper::OnDestroy() { clickedHandlerLua = {}; }

YARV_LUA_PUBLISH_ENUM(HyperLinkType) {
    engine::LuaEnum<HyperLinkType>("HyperLinkType")
        .Value("Custom", HyperLinkType::Custom)
        .Value("OpenURL", HyperLinkType::OpenURL)
        .Value("NativeOpenURL", HyperLinkType::NativeOpenURL);
}

YARV_LUA_PUBLISH(HyperLinkHelper) {
    engine::LuaClass<HyperLinkHelper>("HyperLinkHelper")
        .Field("m_LinkType", &HyperLinkHelper::m_LinkType)
        .Field("m_hoverChangeColor", &HyperLinkHelper::m_hoverChangeColor)
        .Field("clickedHandlerLua", &HyperLinkHelper::clickedHandlerLua);
}

}  // namespace YarvGame::UIWidgets
