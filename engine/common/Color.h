#pragma once
// A colour: red, green, blue and alpha, each nominally 0..1. It is glm's four-float vector (all of its
// maths applies, `.r` to `.a` name the channels) with a type of its own, so that a colour reaches the
// scripts as a colour (r, g, b, a) and not as a four-component vector.

#include <glm/vec4.hpp>

namespace engine {

struct Color : glm::vec4 {
    using glm::vec4::vec4;
    constexpr Color() : glm::vec4(0.0f) {}
    constexpr Color(const glm::vec4& v) : glm::vec4(v) {}  // NOLINT: a four-float vector is a colour
};

}  // namespace engine
