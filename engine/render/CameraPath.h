#pragma once
// A path of the virtual-camera system: waypoints local to the path's object, straight between them.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

class CameraPath : public Component {
public:
    std::vector<glm::vec3> m_Waypoints;
    bool m_Looped = false;

    // The world position of waypoint `index`; the object's position for an index it does not have.
    glm::vec3 WaypointWorld(size_t index) const;

    std::unique_ptr<Component> Clone() const override { return std::make_unique<CameraPath>(*this); }
};

}  // namespace engine
