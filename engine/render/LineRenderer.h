#pragma once
// A line through points (world space unless told otherwise). Headless, nothing is drawn: callers place the
// points and tests read them back.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
public:
    bool useWorldSpace = true;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    void SetPositionCount(int count) { positions_.resize(count > 0 ? count : 0, glm::vec3(0.0f)); }
    // An index outside the line is ignored.
    void SetPosition(int index, const glm::vec3& position) {
        if (index >= 0 && index < positionCount()) positions_[index] = position;
    }
    glm::vec3 GetPosition(int index) const {
        return index >= 0 && index < positionCount() ? positions_[index] : glm::vec3(0.0f);
    }
    std::unique_ptr<Component> Clone() const override { return std::make_unique<LineRenderer>(*this); }

private:
    std::vector<glm::vec3> positions_;
};

}  // namespace engine
