#pragma once
// What both Forward+ variants write per light: the position vector, the colour with the culling mask's
// bits, the standard attenuation and spot direction, and the main light's globals.

#include <cstdint>

#include <glm/vec4.hpp>

#include "engine/render/Lights.h"

namespace YarvGame::Rendering {

// The four per-light vectors the scene shaders read.
struct LightVectors {
    glm::vec4 position{0.0f};
    glm::vec4 colorLayer{0.0f};
    glm::vec4 attenuation{0.0f};
    glm::vec4 spotDirection{0.0f};
};

// Directional: (-forward, 0), the negated third column; any other light: (position, 1), the fourth.
glm::vec4 LightPositionVector(const engine::VisibleLight& light);
// The light's culling mask; every layer for a light without a component.
int32_t LightCullingMask(const engine::VisibleLight& light);
LightVectors MakeLightVectors(const engine::VisibleLight& light);
// "_MainLightColor" (final colour) and "_MainLightPosition" (the position vector normalised as four
// components, all zero when its length is not above 0.00001).
void SetMainLightGlobals(const engine::VisibleLight& light);

}  // namespace YarvGame::Rendering
