#pragma once
// The renderer of a trail left behind a moving object. Its sorting layer and order are the renderer's.

#include <memory>

#include "engine/render/Renderer.h"

namespace engine {

class TrailRenderer : public Renderer {
public:
    std::unique_ptr<Component> Clone() const override { return std::make_unique<TrailRenderer>(*this); }
};

}  // namespace engine
