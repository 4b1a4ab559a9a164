#pragma once
// A line through a list of points (world space unless told otherwise), coloured from its start colour to its end
// colour, as wide as its width multiplier. Nothing is drawn; the values are what the game sets.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
public:
    bool useWorldSpace = true;
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f};
    float widthMultiplier = 1.0f;

    int32_t positionCount() const { return static_cast<int32_t>(positions_.size()); }
    // A negative count is none; new points start at the origin.
    void SetPositionCount(int32_t count) { positions_.resize(count > 0 ? static_cast<size_t>(count) : 0); }
    // An index outside the points changes nothing.
    void SetPosition(int32_t index, const glm::vec3& position) {
        if (index >= 0 && index < positionCount()) positions_[static_cast<size_t>(index)] = position;
    }
    glm::vec3 GetPosition(int32_t index) const {
        return index >= 0 && index < positionCount() ? positions_[static_cast<size_t>(index)] : glm::vec3(0.0f);
    }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<LineRenderer>(*this); }

private:
    std::vector<glm::vec3> positions_;
};

}  // namespace engine
