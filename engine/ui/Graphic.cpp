/*
 * Builds the mesh and chooses the material that a graphic would be drawn with. SetVerticesDirty
 * empties the mesh, lets the virtual OnPopulateMesh fill it and then hands it to the mesh
 * modifiers on the same object; materialForRendering passes a material through the material
 * modifiers in a similar way. UiImage supplies texture coordinates worked out from its sprite's
 * pixel rectangle and the size TextureSize finds. The end of the code publishes graphics and
 * images to Lua.
 */
#include "engine/ui/Graphic.h"

#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/image/Image.h"
#include "engine/image/ReadableTexture.h"
#include "engine/ui/Canvas.h"

namespace engine {

Material* Graphic::defaultGraphicMaterial() {
    // Never freed: graphics of objects that outlive every reset may draw with it. It draws with the plain
    // interface shader, as a graphic without a material of its own does, so that material effects on such
    // a graphic copy it and give the copy their own shader.
    static Material* fallback = [] {
        // The material receives a raw pointer, so the shader is released from its owner as well
        // and lives as long as the material.
        static Shader* plain = Shader::Create("UI/Default", {""}).release();
        return Material::Create("Default UI Material", plain).release();
    }();
    return fallback;
}

CanvasRenderer* Graphic::canvasRenderer() {
    SceneObject* go = sceneObject();
    if (!go) return nullptr;
    if (auto* r = go->GetComponent<CanvasRenderer>()) return r;
    return go->AddComponent<CanvasRenderer>();
}

// Each modifier receives the result of the one before, so component order matters. Nothing is
// cached: the chain runs on each call. Whether a modifier is enabled is not tested here, so one
// that is switched off has to return its input itself.
Material* Graphic::materialForRendering() const {
    Material* own = material.Get();
    Material* current = own ? own : defaultGraphicMaterial();
    if (SceneObject* owner = sceneObject())
        for (size_t i = 0; i < owner->componentCount(); ++i)
            if (auto* modifier = dynamic_cast<IMaterialModifier*>(owner->GetComponentAt(i)))
                current = modifier->GetModifiedMaterial(current);
    return current;
}

void Graphic::SetVerticesDirty() {
    // AddQuad appends, so without this each rebuild would stack another quad on the old ones.
    // Modifiers run after the mesh is populated because they work on the finished vertices.
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    // Walked by index: a rebuild every frame must not allocate.
    if (SceneObject* owner = sceneObject())
        for (size_t i = 0; i < owner->componentCount(); ++i)
            if (auto* modifier = dynamic_cast<IMeshModifier*>(owner->GetComponentAt(i))) modifier->ModifyMesh(mesh_);
    ++meshRebuilds_;
}

void Graphic::AddQuad(VertexHelper& vh, glm::vec4 uv) const {
    RectTransform* rt = RectTransform::Of(sceneObject());
    const Rect r = rt ? rt->rect() : Rect{};
    // Indices count from the vertices already present: with four in the mesh, the triangles are 4,
    // 5, 6 and 6, 7, 4. Both share the diagonal from lower left to upper right and wind the same
    // way.
    const int first = vh.currentVertCount();
    vh.AddVert({r.xMin(), r.yMin(), 0.0f}, color, {uv.x, uv.y, 0.0f, 0.0f});
    vh.AddVert({r.xMin(), r.yMax(), 0.0f}, color, {uv.x, uv.w, 0.0f, 0.0f});
    vh.AddVert({r.xMax(), r.yMax(), 0.0f}, color, {uv.z, uv.w, 0.0f, 0.0f});
    vh.AddVert({r.xMax(), r.yMin(), 0.0f}, color, {uv.z, uv.y, 0.0f, 0.0f});
    vh.AddTriangle(first, first + 1, first + 2);
    vh.AddTriangle(first + 2, first + 3, first);
}

void Graphic::OnPopulateMesh(VertexHelper& vh) { AddQuad(vh, {0.0f, 0.0f, 1.0f, 1.0f}); }

glm::vec4 OuterUV(const Sprite* sprite) {
    const auto* s = dynamic_cast<const TextureSprite*>(sprite);
    glm::ivec2 size;
    // A null sprite, or one that is not a TextureSprite, fails the cast and shows the whole
    // texture. The size checks keep the divisions below from dividing by zero.
    if (!s || !TextureSize(s->texture.get(), size) || size.x <= 0 || size.y <= 0) return {0.0f, 0.0f, 1.0f, 1.0f};
    // A rectangle at (64, 0) of 32 x 32 in a 128 x 64 texture gives (0.5, 0, 0.75, 0.5).
    return {s->rect.x / float(size.x), s->rect.y / float(size.y), (s->rect.x + s->rect.z) / float(size.x),
            (s->rect.y + s->rect.w) / float(size.y)};
}

void UiImage::OnPopulateMesh(VertexHelper& vh) { AddQuad(vh, OuterUV(sprite.Get())); }

// A null texture fails each cast and returns false, leaving size unwritten. A known size may still
// be zero, so callers that divide by it check first.
bool TextureSize(const Texture* texture, glm::ivec2& size) {
    if (auto* p = dynamic_cast<const PixelTexture*>(texture)) {
        size = {p->width, p->height};
        return true;
    }
    if (auto* i = dynamic_cast<const ImageTexture*>(texture)) {
        size = {i->width(), i->height()};
        return true;
    }
    if (auto* r = dynamic_cast<const ReadableTexture*>(texture)) {
        size = {r->width(), r->height()};
        return true;
    }
    return false;
}

std::unique_ptr<TextureSprite> TextureSprite::Whole(std::string name, std::shared_ptr<Texture2D> texture,
                                                    glm::vec2 pivot) {
    glm::ivec2 size;
    // The size is read before the texture is moved into the sprite below.
    if (!texture || !TextureSize(texture.get(), size)) return nullptr;
    return std::make_unique<TextureSprite>(std::move(name), std::move(texture),
                                           glm::vec4(0.0f, 0.0f, float(size.x), float(size.y)), pivot);
}

bool TextureSprite::TextureUv(glm::vec4& uv) const {
    glm::ivec2 size;
    // On failure uv keeps the caller's value, unlike OuterUV, which falls back to the whole
    // texture.
    if (!texture || !TextureSize(texture.get(), size) || size.x <= 0 || size.y <= 0) return false;
    uv = {rect.x / float(size.x), rect.y / float(size.y), (rect.x + rect.z) / float(size.x),
          (rect.y + rect.w) / float(size.y)};
    return true;
}

float UiImage::pixelsPerUnit() const {
    float spritePpu = 100.0f;
    if (auto* s = dynamic_cast<const RectSprite*>(sprite.Get())) spritePpu = s->pixelsPerUnit;
    float reference = 100.0f;
    // The scaler is looked up on the root canvas, so images in nested canvases share its
    // reference; without a canvas or scaler it stays 100.
    if (Canvas* canvas = sceneObject()->GetComponentInParent<Canvas>())
        if (auto* scaler = canvas->rootCanvas()->sceneObject()->GetComponent<CanvasScaler>())
            reference = scaler->referencePixelsPerUnit;
    // A sprite of 200 pixels per unit against a reference of 100 gives 2. A reference of zero or
    // less is left out of the division.
    return reference > 0.0f ? spritePpu / reference : spritePpu;
}

}  // namespace engine

#include "engine/script/LuaClass.h"

// Scripts find an element's graphic by its type and read the material its effects and masks make it draw with.
YARV_LUA_PUBLISH(engine_Graphic) {
    // The property has only a getter, and each read from a script runs the modifier chain again.
    engine::LuaClass<engine::Graphic>("Graphic").Base<engine::Component>().Property(
        "materialForRendering", [](engine::Graphic& g) { return g.materialForRendering(); });
    engine::LuaClass<engine::UiImage>("Image").Base<engine::Graphic>();
}
