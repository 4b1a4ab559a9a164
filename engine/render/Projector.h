#pragma once
// A projector: casts its material onto the renderers inside its frustum, except those on layers it
// ignores. Nothing is drawn headless; its frustum and material are what passes and tests read.

#include <cstdint>
#include <memory>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Projector : public Component {
public:
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    // Layers (bits) the projection does not fall on.
    int32_t ignoreLayers = 0;
    Handle<Material> material;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Projector>(*this); }
};

}  // namespace engine
