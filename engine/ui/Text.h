#pragma once
// Text components of the UI layer: the toolkit's plain text and the rich-text mesh text. Only the
// shown text is modelled here; layout and rendering belong to the rest of the UI layer.
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

// The UI toolkit's text component.
class Text : public Component {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string value) { text_ = std::move(value); }
    // None: the default material.
    Handle<Material> material;

private:
    std::string text_;
};

// The rich-text mesh text component (markup such as <color=red> is kept in the text as given).
class RichText : public Component {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string value) { text_ = std::move(value); }
    // Draws the label on top of the scene (the overlay pass) instead of in depth.
    bool overlay = false;

private:
    std::string text_;
};

}  // namespace engine
