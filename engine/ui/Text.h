#pragma once
// Text components of the UI layer: the toolkit's plain text and the rich-text mesh text. Only the
// shown text is modelled here; layout and rendering belong to the rest of the UI layer.
#include <memory>
#include <string>

#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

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

// The rich-text label placed in the 3D scene: its text is laid out into a mesh of its own, drawn with its
// font material. Copies make their own mesh.
class RichText3D : public RichText {
public:
    Handle<Material> fontMaterial;

    RichText3D() = default;
    RichText3D(const RichText3D& other) : RichText(other), fontMaterial(other.fontMaterial) {}
    Mesh* mesh() {
        if (!mesh_) mesh_ = std::make_unique<Mesh>("TextMesh", std::vector<uint8_t>{});
        return mesh_.get();
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RichText3D>(*this); }

private:
    std::unique_ptr<Mesh> mesh_;
};

}  // namespace engine
