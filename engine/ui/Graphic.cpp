#include "engine/ui/Graphic.h"

#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/image/Image.h"
#include "engine/image/ReadableTexture.h"
#include "engine/ui/Canvas.h"

namespace engine {

void Graphic::SetVerticesDirty() {
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    ++meshRebuilds_;
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    RectTransform* rt = RectTransform::Of(sceneObject());
    const Rect r = rt ? rt->rect() : Rect{};
    vh.AddVert({r.xMin(), r.yMin(), 0.0f}, color);
    vh.AddVert({r.xMin(), r.yMax(), 0.0f}, color);
    vh.AddVert({r.xMax(), r.yMax(), 0.0f}, color);
    vh.AddVert({r.xMax(), r.yMin(), 0.0f}, color);
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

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
    if (!texture || !TextureSize(texture.get(), size)) return nullptr;
    return std::make_unique<TextureSprite>(std::move(name), std::move(texture),
                                           glm::vec4(0.0f, 0.0f, float(size.x), float(size.y)), pivot);
}

bool TextureSprite::TextureUv(glm::vec4& uv) const {
    glm::ivec2 size;
    if (!texture || !TextureSize(texture.get(), size) || size.x <= 0 || size.y <= 0) return false;
    uv = {rect.x / float(size.x), rect.y / float(size.y), (rect.x + rect.z) / float(size.x),
          (rect.y + rect.w) / float(size.y)};
    return true;
}

float UiImage::pixelsPerUnit() const {
    float spritePpu = 100.0f;
    if (auto* s = dynamic_cast<const RectSprite*>(sprite.Get())) spritePpu = s->pixelsPerUnit;
    float reference = 100.0f;
    if (Canvas* canvas = sceneObject()->GetComponentInParent<Canvas>())
        if (auto* scaler = canvas->rootCanvas()->sceneObject()->GetComponent<CanvasScaler>())
            reference = scaler->referencePixelsPerUnit;
    return reference > 0.0f ? spritePpu / reference : spritePpu;
}

}  // namespace engine
