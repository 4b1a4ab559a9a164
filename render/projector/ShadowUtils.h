#pragma once
// Fits an orthographic camera around a box, turned as it is.

#include <array>

#include <glm/vec3.hpp>

#include "engine/ui/Camera.h"
#include "engine/ui/RectUtility.h"

namespace YarvGame::Rendering {

class ShadowUtils {
public:
    // Reused for the box's corners.
    static inline std::array<glm::vec3, 8> m_vMaxMin{};

    // Centres the camera on the box, pulls it back until the whole box lies in front of it and sizes
    // its orthographic frustum to the box as the camera sees it. A flat or empty box keeps aspect 1.
    static void SetLightCamera(const engine::Bounds& box, engine::Camera& camera);
};

}  // namespace YarvGame::Rendering
