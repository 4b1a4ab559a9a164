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
