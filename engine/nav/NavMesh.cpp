#include "engine/nav/NavMesh.h"

#include "engine/core/World.h"

namespace engine {

namespace {

struct NavState {
    int32_t next = 1;
    std::map<int32_t, std::shared_ptr<const NavMeshData>> added;
};

NavState& State() {
    static NavState* state = [] {
        auto* s = new NavState();
        World::RegisterReset("NavMesh", [s] { *s = NavState(); });
        return s;
    }();
    return *state;
}

}  // namespace

int32_t NavMesh::AddNavMeshData(std::shared_ptr<const NavMeshData> data) {
    NavState& s = State();
    int32_t handle = s.next++;
    s.added[handle] = std::move(data);
    return handle;
}

void NavMesh::RemoveNavMeshData(int32_t handle) { State().added.erase(handle); }

size_t NavMesh::Count() { return State().added.size(); }

bool NavMesh::Contains(const NavMeshData* data) {
    for (const auto& [handle, d] : State().added)
        if (d.get() == data) return true;
    return false;
}

}  // namespace engine
