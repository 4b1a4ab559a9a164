/*
 * Turns a local waypoint into a world position through the path object's transform.
 */
#include "engine/render/CameraPath.h"

#include "engine/core/Transform.h"

namespace engine {

glm::vec3 CameraPath::WaypointWorld(size_t index) const {
    const Transform* t = transform();
    return index < m_Waypoints.size() ? t->TransformPoint(m_Waypoints[index]) : t->position();
}

}  // namespace engine
