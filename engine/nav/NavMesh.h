#pragma once
// The navigation system as data: navigation meshes added and removed by handle; what is present is what
// agents would walk on. Main thread only; World::Reset empties it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

// A mesh as the points an agent may stand on, all of one area (0 "Walkable"; masks test bit 1 << area).
struct NavMeshData {
    std::string name;
    std::vector<glm::vec3> vertices;
    int32_t area = 0;
};

struct NavMeshHit {
    glm::vec3 position{0.0f};
    float distance = 0.0f;
    bool hit = false;
};

class NavMesh {
public:
    // A handle for the added data (never 0).
    static int32_t AddNavMeshData(std::shared_ptr<const NavMeshData> data);
    static void RemoveNavMeshData(int32_t handle);
    static size_t Count();
    static bool Contains(const NavMeshData* data);
    // The point of the added meshes nearest to `source` within `maxDistance` on an area of `areaMask`;
    // false (hit cleared) when there is none.
    static bool SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance, int32_t areaMask);
};

enum class ObstacleAvoidanceType : int32_t {
    NoObstacleAvoidance = 0,
    LowQualityObstacleAvoidance = 1,
    MedQualityObstacleAvoidance = 2,
    GoodQualityObstacleAvoidance = 3,
    HighQualityObstacleAvoidance = 4,
};

// The off-mesh link an agent stands on: where it starts and ends.
struct OffMeshLinkData {
    glm::vec3 startPos{0.0f};
    glm::vec3 endPos{0.0f};
    bool valid = false;
};

// The path-following agent, headless: nothing walks by itself. Its place is its object's; tests put it on
// a link (EnterOffMeshLink) as the walk would, and the game completes the link or lets it be traversed.
class NavMeshAgent : public Component {
public:
    float radius = 0.5f;
    float height = 2.0f;
    // Height of the object's pivot above the mesh.
    float baseOffset = 0.0f;
    ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQualityObstacleAvoidance;
    // Whether links are crossed by the agent itself; off, it waits on a link until CompleteOffMeshLink.
    bool autoTraverseOffMeshLink = true;

    bool isOnOffMeshLink() const { return link_.valid; }
    const OffMeshLinkData& currentOffMeshLinkData() const { return link_; }
    // The agent reached a link. With automatic traversal it is crossed at once: the agent is moved to its end.
    void EnterOffMeshLink(const OffMeshLinkData& link);
    // Moves the agent to the link's end and off it; nothing when it is on none.
    void CompleteOffMeshLink();
    int32_t completedLinks() const { return completedLinks_; }
    // Puts the agent (and its object) at the position; false for an agent that is not enabled on an active object.
    bool Warp(const glm::vec3& position);
    int32_t warps() const { return warps_; }

    std::unique_ptr<Component> Clone() const override { return std::make_unique<NavMeshAgent>(*this); }

private:
    OffMeshLinkData link_;
    int32_t completedLinks_ = 0;
    int32_t warps_ = 0;
};

}  // namespace engine
