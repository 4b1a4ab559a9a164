#pragma once
// Text components of the UI layer: the toolkit's plain text and the rich-text mesh text. The rich-text
// label parses its markup and lays the characters out in a monospace grid (every glyph half the font
// size wide, sprites a full size, one font size per line), which is what the game reads back: character
// counts and source positions, per-character visibility, sub-meshes and vertex colours, lines, links.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichTextAssets.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Camera;
class RichTextSubMesh;
class SceneObject;

// The toolkit's text component.
class Text : public Component {
public:
    const std::string& text() const { return text_; }
    // Marks the vertices dirty when the text changes.
    void SetText(std::string value);
    glm::vec4 color() const { return color_; }
    void SetColor(glm::vec4 value);
    bool supportRichText = true;

    // Listeners told whenever the vertices are marked dirty (the text or the colour changed).
    int32_t RegisterDirtyVerticesCallback(std::function<void()> callback);
    void UnregisterDirtyVerticesCallback(int32_t id);
    void SetVerticesDirty();
    // None: the default material.
    Handle<Material> material;

    // The font as the layout sees it: a fixed advance of half the font size per character and one font
    // size per line ("\n" breaks lines); best fit shrinks the size between its bounds to fit the rectangle.
    int32_t fontSize = 14;
    bool resizeTextForBestFit = false;
    int32_t resizeTextMinSize = 10;
    int32_t resizeTextMaxSize = 40;
    // The size the whole text wants at the font size, unwrapped.
    float preferredWidth() const;
    float preferredHeight() const;
    // The font size the text is drawn at: with best fit the largest size within the bounds at which the
    // text fits its rectangle (the smallest bound when none fits), else the font size.
    int32_t BestFitSize() const;

private:
    std::string text_;
    glm::vec4 color_{1.0f};
    std::map<int32_t, std::function<void()>> dirtyCallbacks_;
    int32_t nextCallback_ = 1;
};

// The drop-shadow effect component of the UI effect package.
class DropShadow : public Component {
public:
    glm::vec4 effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    // Told, process-wide, with the object of a shadow whose parent (or a parent's) changed.
    static UiEvent<SceneObject*>& ParentChanged();
};

struct RichTextCharacterInfo {
    char32_t character = 0;
    int32_t index = 0;         // byte offset of the character in the source text
    int32_t stringLength = 0;  // its bytes there (a sprite tag: the whole tag)
    bool isVisible = false;    // drawn: not white space and within the visible-character limit
    int32_t materialReferenceIndex = 0;
    int32_t vertexIndex = -1;  // first of its 4 vertices in its sub-mesh; -1 for white space
    int32_t lineNumber = 0;
    float origin = 0.0f;    // the cursor x before the character, local units
    float xAdvance = 0.0f;  // the cursor x after it
    glm::vec2 bottomLeft{0.0f}, topRight{0.0f};
    int32_t linkIndex = -1;
    glm::vec4 color{1.0f};
};

struct RichTextLinkInfo {
    std::string id;
    std::string text;
    int32_t firstCharacterIndex = 0;
    int32_t characterCount = 0;
};

struct RichTextLineInfo {
    int32_t firstCharacterIndex = 0;
    int32_t lastCharacterIndex = -1;
    int32_t characterCount = 0;
};

struct RichTextMeshInfo {
    std::string material;  // empty: the font's own material
    std::vector<glm::vec<4, uint8_t>> colors32;
};

struct RichTextInfo {
    int32_t characterCount = 0;
    std::vector<RichTextCharacterInfo> characterInfo;
    std::vector<RichTextLinkInfo> linkInfo;
    std::vector<RichTextLineInfo> lineInfo;
    std::vector<RichTextMeshInfo> meshInfo;
};

// The rich-text mesh text component (markup such as <color=red> is kept in the text as given).
class RichText : public Component {
public:
    const std::string& text() const { return text_; }
    void SetText(std::string value) {
        text_ = std::move(value);
        dirty_ = true;
    }
    glm::vec4 color() const { return color_; }
    void SetColor(glm::vec4 value) {
        color_ = value;
        dirty_ = true;
    }
    float fontSize = 20.0f;
    bool richText = true;
    // Lines break at the rectangle's width (when the object has a rectangle of some width).
    bool enableWordWrapping = true;

    int32_t maxVisibleCharacters() const { return maxVisibleCharacters_; }
    void SetMaxVisibleCharacters(int32_t value) {
        maxVisibleCharacters_ = value;
        dirty_ = true;
    }

    // The layout of the current text, made again first when anything changed.
    const RichTextInfo& textInfo();
    // Lays the text out now and rebuilds the mesh (vertex colours back to the characters' colours).
    void ForceMeshUpdate();
    // Pushes the vertex colours as they are now in textInfo to the mesh.
    void UpdateVertexData() { ++vertexPushes_; }
    RichTextInfo& mutableTextInfo() {
        textInfo();
        return info_;
    }
    int32_t meshUpdates() const { return meshUpdates_; }
    int32_t vertexPushes() const { return vertexPushes_; }

    // The link whose characters hold the screen point seen through the camera; -1 when none.
    int32_t FindIntersectingLink(glm::vec2 screenPoint, const Camera* camera);
    // Whether the font can draw the character: every character but control characters and those listed
    // as missing.
    bool HasCharacter(char32_t c) const;
    std::u32string missingGlyphs;
    // Draws the label on top of the scene (the overlay pass) instead of in depth.
    bool overlay = false;
    // Its font, and the material the font draws with: one shared by the labels that use it, until a label is
    // given a material of its own, which then becomes its shared one. None: the label has no font material.
    Handle<Font> font;
    Handle<Material> fontSharedMaterial;

    // Told, process-wide, whenever a label's sub-mesh graphic is created or changes.
    static UiEvent<RichTextSubMesh*>& SubMeshChanged();

    // A label made by its type's name (templates, scripts) has no copy function but this one, and Instantiate
    // would leave it out.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RichText>(*this); }

private:
    void Layout();

    std::string text_;
    glm::vec4 color_{1.0f};
    int32_t maxVisibleCharacters_ = 99999;
    bool dirty_ = true;
    RichTextInfo info_;
    int32_t meshUpdates_ = 0;
    int32_t vertexPushes_ = 0;
};

// A sub-mesh of a rich-text label that draws its inline sprites: their asset, the main texture of its
// shared material and the texture its canvas renderer draws.
class RichTextSubMesh : public Graphic {
public:
    // Inline sprites never catch pointers: the label they belong to does.
    RichTextSubMesh() { raycastTarget = false; }
    Handle<RichTextSpriteAsset> spriteAsset;
    Handle<Material> sharedMaterial;
    Handle<Texture> materialMainTexture;
    Handle<Texture> canvasTexture;

    // Tells the labels' watchers that this sub-mesh changed (its creation is told when it wakes).
    void NotifyChanged() { RichText::SubMeshChanged().Invoke(this); }
    void Awake() override { NotifyChanged(); }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RichTextSubMesh>(*this); }
};

// The text without the markup the label would take for tags (what it counts and shows).
std::string RichTextStripTags(const std::string& text);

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
