#pragma once
// The navigation system as data: navigation meshes added and removed by handle; what is present is what
// agents would walk on. Main thread only; World::Reset empties it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace engine {

struct NavMeshData {
    std::string name;
};

class NavMesh {
public:
    // A handle for the added data (never 0).
    static int32_t AddNavMeshData(std::shared_ptr<const NavMeshData> data);
    static void RemoveNavMeshData(int32_t handle);
    static size_t Count();
    static bool Contains(const NavMeshData* data);
};

}  // namespace engine
