#pragma once
// A projector: throws its material onto the surfaces in front of it, through a perspective or an
// orthographic frustum. Its settings are what scripts and effects write; nothing is drawn here.

#include <cstdint>
#include <memory>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {

class Projector : public Component {
public:
    Handle<Material> material;
    bool orthographic = false;
    // Half the height of the orthographic frustum, in world units.
    float orthographicSize = 10.0f;
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    // Layers whose surfaces it leaves alone.
    int32_t ignoreLayers = 0;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<Projector>(*this); }
};

}  // namespace engine
