#pragma once
// Graphics: what draws a rectangle (colour, material, whether pointers hit it), UI images of sprites,
// raw images of textures, the sprites and pixel textures they show, and the soft-mask package's
// per-graphic component. Nothing is drawn; the values are what the game reads and writes.

#include <memory>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Mesh.h"
#include "engine/ui/Screen.h"

namespace engine {

// A sprite with its rectangle in the atlas, in pixels.
class RectSprite : public Sprite {
public:
    RectSprite(std::string name, glm::vec2 rectSize, float pixelsPerUnit = 100.0f)
        : Sprite(std::move(name), {}), rectSize(rectSize), pixelsPerUnit(pixelsPerUnit) {}
    glm::vec2 rectSize;
    float pixelsPerUnit;
};

// A sprite cut from a texture it keeps: its rectangle in pixels and its pivot (0..1 of the rectangle).
class TextureSprite : public RectSprite {
public:
    TextureSprite(std::string name, std::shared_ptr<Texture2D> texture, glm::vec4 rect, glm::vec2 pivot,
                  float pixelsPerUnit = 100.0f)
        : RectSprite(std::move(name), glm::vec2(rect.z, rect.w), pixelsPerUnit),
          texture(std::move(texture)),
          rect(rect),
          pivot(pivot) {}
    // A sprite of the whole texture; none when the texture's size is not known.
    static std::unique_ptr<TextureSprite> Whole(std::string name, std::shared_ptr<Texture2D> texture, glm::vec2 pivot);

    std::shared_ptr<Texture2D> texture;
    glm::vec4 rect;  // x, y, width, height
    glm::vec2 pivot;
    glm::vec4 border{0.0f};  // left, bottom, right, top, in pixels (nine-slice edges)

    // The pivot in pixels of the rectangle.
    glm::vec2 pivotPixels() const { return pivot * glm::vec2(rect.z, rect.w); }
    // The rectangle's texture coordinates (0..1 of the texture, y up): u and v minimum, u and v maximum;
    // false when the texture's size is not known.
    bool TextureUv(glm::vec4& uv) const;
};

// A texture of a known size with its pixels (RGB, 3 bytes each, rows bottom to top).
class PixelTexture : public Texture2D {
public:
    PixelTexture(std::string name, int32_t width, int32_t height)
        : Texture2D(std::move(name), {}), width(width), height(height), rgb(size_t(width) * size_t(height) * 3, 0) {}
    int32_t width;
    int32_t height;
    std::vector<uint8_t> rgb;
};

// The pixel size of a texture whose size is known (pixel or decoded image textures); false otherwise.
bool TextureSize(const Texture* texture, glm::ivec2& size);
// The sprite's rectangle as fractions of its texture (uMin, vMin, uMax, vMax); the whole texture when
// there is no sprite or its texture's size is not known.
glm::vec4 OuterUV(const Sprite* sprite);

// What draws a graphic's mesh on its canvas; it carries the rectangle clip masks give the graphic.
class CanvasRenderer : public Component {
public:
    void EnableRectClipping(const Rect& rect) {
        clipRect_ = rect;
        rectClipping_ = true;
    }
    void DisableRectClipping() { rectClipping_ = false; }
    bool hasRectClipping() const { return rectClipping_; }
    // The last clip rectangle set, in the canvas's local space.
    const Rect& clipRect() const { return clipRect_; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<CanvasRenderer>(*this); }

private:
    Rect clipRect_;
    bool rectClipping_ = false;
};

class Graphic : public Component {
public:
    glm::vec4 color{1.0f};
    // None: the default material.
    Handle<Material> material;
    bool raycastTarget = true;
    // Whether masks (rectangle clips, stencils) reach it.
    bool maskable = true;

    // The canvas renderer on its object, added on first use.
    CanvasRenderer* canvasRenderer();

    // What interface graphics draw with when they name no material; it lives for the process.
    static Material* defaultGraphicMaterial();
    // The material it draws with: its own, else the default, as changed by the material modifiers on its
    // object (in the order of the components).
    Material* materialForRendering() const;

    // Rebuilds the mesh now (nothing is drawn; the mesh is what a renderer would get).
    void SetVerticesDirty();
    const VertexHelper& mesh() const { return mesh_; }
    // Asks for the material to be fetched again (through its modifiers) before the next draw; counted.
    void SetMaterialDirty() { ++materialDirties_; }
    int materialDirties() const { return materialDirties_; }
    int meshRebuilds() const { return meshRebuilds_; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Graphic>(*this); }

protected:
    // The default: one quad over the rectangle, in the graphic's colour, texture corners 0..1.
    virtual void OnPopulateMesh(VertexHelper& vh);
    // The rectangle's quad: corners lower left, upper left, upper right, lower right, with the texture
    // rectangle `uv` (uMin, vMin, uMax, vMax) on them.
    void AddQuad(VertexHelper& vh, glm::vec4 uv) const;

private:
    VertexHelper mesh_;
    int meshRebuilds_ = 0;
    int materialDirties_ = 0;
};

class UiImage : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    Handle<Sprite> sprite;
    Type type = Type::Simple;
    // The sprite's pixels per unit over its canvas's reference pixels per unit (100 each by default).
    float pixelsPerUnit() const;
    std::unique_ptr<Component> Clone() const override { return std::make_unique<UiImage>(*this); }

protected:
    // Its own quad, showing the sprite's rectangle of its texture.
    void OnPopulateMesh(VertexHelper& vh) override;
};

class RawImage : public Graphic {
public:
    Handle<Texture> texture;
    // The part of the texture shown: x, y, width, height in 0..1 of the texture.
    glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    std::unique_ptr<Component> Clone() const override { return std::make_unique<RawImage>(*this); }
};

// The soft-mask package's component on a masked graphic; the package rebuilds the material when the
// grey flag changes.
class SoftMaskable : public Component {
public:
    bool isGray() const { return isGray_; }
    void SetIsGray(bool gray) {
        if (gray != isGray_) ++materialRebuilds_;
        isGray_ = gray;
    }
    int materialRebuilds() const { return materialRebuilds_; }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SoftMaskable>(*this); }

private:
    bool isGray_ = false;
    int materialRebuilds_ = 0;
};

}  // namespace engine
