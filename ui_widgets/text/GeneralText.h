#pragma once
// One handle over either kind of label a template may carry (a rich-text label or a plain UI text), with
// the drop shadow on the same object, so that code setting texts and colours need not care which.

#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

namespace YarvGame::UIWidgets {

class GeneralText {
public:
    enum class TextType { RichText = 0, UIText = 1 };

    explicit GeneralText(engine::Text* text);
    explicit GeneralText(engine::RichText* text);

    // None when the object has neither label; the rich-text one when it has both.
    static std::shared_ptr<GeneralText> GetComponent(engine::SceneObject* obj);

    std::string text() const;
    void SetText(const std::string& value);
    TextType textType = TextType::RichText;
    void SetColor(glm::vec4 color);
    // Nothing without a shadow component.
    void SetShadowColor(glm::vec4 color);

    engine::Handle<engine::RichText> rich_text;
    engine::Handle<engine::Text> ui_text;
    engine::Handle<engine::DropShadow> drop_shadow;
};

}  // namespace YarvGame::UIWidgets
