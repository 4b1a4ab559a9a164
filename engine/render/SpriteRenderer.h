#pragma once
// A renderer that draws one sprite in the world, sorted like any renderer.

#include <memory>

#include <glm/vec4.hpp>

#include "engine/render/Renderer.h"

namespace engine {

class SpriteRenderer : public Renderer {
public:
    Handle<Sprite> sprite;
    glm::vec4 color{1.0f};
    std::unique_ptr<Component> Clone() const override { return std::make_unique<SpriteRenderer>(*this); }
};

}  // namespace engine
