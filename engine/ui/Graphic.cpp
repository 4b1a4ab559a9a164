#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/image/Image.h"
#include "engine/ui/Canvas.h"

namespace engine {

bool TextureSize(const Texture* texture, glm::ivec2& size) {
    if (auto* p = dynamic_cast<const PixelTexture*>(texture)) {
        size = {p->width, p->height};
        return true;
    }
    if (auto* i = dynamic_cast<const ImageTexture*>(texture)) {
        size = {i->width(), i->height()};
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
