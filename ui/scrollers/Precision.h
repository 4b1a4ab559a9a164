#pragma once
// Float comparison with the tolerance the scrollers agree on: one hundredth of a canvas unit.

#include <cmath>

#include <glm/vec2.hpp>

namespace YarvGame::UI {

struct Precision {
    static constexpr float Epsilon = 0.01f;

    static bool Equal(float a, float b) { return std::fabs(a - b) < Epsilon; }
    static bool Equal(float a, float b, float epsilon) { return std::fabs(a - b) < epsilon; }
    // Both components closer than epsilon; an epsilon below 0 stands for Epsilon.
    static bool Equal(glm::vec2 a, glm::vec2 b, float epsilon) {
        const float e = epsilon < 0.0f ? Epsilon : epsilon;
        return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e;
    }
};

}  // namespace YarvGame::UI
