#pragma once
// Text components of the UI layer: the toolkit's plain text and the rich-text mesh text. Only the
// shown text is modelled here; layout and rendering belong to the rest of the UI layer.
#include <string>

#include <glm/vec4.hpp>

#include "engine/core/Component.h"

namespace engine {

// The UI toolkit's text component.
class Text : public Component {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string value) { text_ = std::move(value); }

private:
    std::string text_;
};

// The rich-text mesh text component (markup such as <color=red> is kept in the text as given).
class RichText : public Component {
public:
    glm::vec4 color{1.0f};
    const std::string& text() const { return text_; }
    void SetText(std::string value) { text_ = std::move(value); }

private:
    std::string text_;
};

}  // namespace engine
