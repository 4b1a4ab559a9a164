/*
 * Finds the label on a scene object and forwards text and colour calls to it. GetComponent builds
 * the handle and adds the shadow; textType then decides which of the two label handles text,
 * SetText and SetColor use. Each call resolves its handle again and does nothing, or gives an
 * empty string, when no object is behind it. The Lua bindings at the end offer the same calls to
 * scripts.
 */
#include "ui_widgets/text/GeneralText.h"

#include "engine/script/LuaClass.h"

namespace YarvGame::UIWidgets {

// Only the handle that matches textType is set; the other stays empty.
GeneralText::GeneralText(engine::Text* text) : textType(TextType::UIText), ui_text(text) {}
GeneralText::GeneralText(engine::RichText* text) : textType(TextType::RichText), rich_text(text) {}

std::shared_ptr<GeneralText> GeneralText::GetComponent(engine::SceneObject* obj) {
    if (!obj) return nullptr;
    std::shared_ptr<GeneralText> handle;
    if (auto* rich = obj->GetComponent<engine::RichText>()) {
        handle = std::make_shared<GeneralText>(rich);
    } else if (auto* plain = obj->GetComponent<engine::Text>()) {
        handle = std::make_shared<GeneralText>(plain);
    } else {
        return nullptr;
    }
    // The constructors get only the label, so the shadow is looked up here on the same object; an
    // object without one still gets a usable handle.
    handle->drop_shadow = engine::Handle<engine::DropShadow>(obj->GetComponent<engine::DropShadow>());
    return handle;
}

std::string GeneralText::text() const {
    if (textType == TextType::RichText) return rich_text ? rich_text->text() : std::string();
    return ui_text ? ui_text->text() : std::string();
}

void GeneralText::SetText(const std::string& value) {
    if (textType == TextType::RichText) {
        if (engine::RichText* t = rich_text.Get()) t->SetText(value);
    } else if (engine::Text* t = ui_text.Get()) {
        t->SetText(value);
    }
}

void GeneralText::SetColor(glm::vec4 color) {
    if (textType == TextType::RichText) {
        if (engine::RichText* t = rich_text.Get()) t->SetColor(color);
    } else if (engine::Text* t = ui_text.Get()) {
        t->SetColor(color);
    }
}

void GeneralText::SetShadowColor(glm::vec4 color) {
    if (engine::DropShadow* shadow = drop_shadow.Get()) shadow->effectColor = color;
}

YARV_LUA_PUBLISH_ENUM(GeneralText_TextType) {
    engine::LuaEnum<GeneralText::TextType>("GeneralText.TextType")
        .Value("RichText", GeneralText::TextType::RichText)
        .Value("UIText", GeneralText::TextType::UIText);
}

YARV_LUA_PUBLISH(GeneralText) {
    engine::LuaClass<GeneralText>("GeneralText")
        .Static("GetComponent", &GeneralText::GetComponent)
        .Property("text", &GeneralText::text, &GeneralText::SetText)
        .Field("textType", &GeneralText::textType)
        .Method("SetColor", &GeneralText::SetColor)
        .Method("SetShadowColor", &GeneralText::SetShadowColor);
}

}  // namespace YarvGame::UIWidgets
