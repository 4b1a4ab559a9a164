/*
 * Keeps the table of added navigation meshes, answers nearest-point queries by scanning their
 * vertices, and moves agents over links or to a given place. The static functions share one table,
 * created on first use, while each agent holds its own link and counters.
 */
#include "engine/nav/NavMesh.h"

#include <glm/geometric.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {

namespace {

struct NavState {
    // Starts at 1, which keeps 0 free. A reset starts the numbering again, so handles do not
    // outlive it.
    int32_t next = 1;
    std::map<int32_t, std::shared_ptr<const NavMeshData>> added;
};

NavState& State() {
    // Registers its reset once, on first use, and is never deleted, so the pointer held by the
    // callback stays valid.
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

bool NavMesh::SamplePosition(const glm::vec3& source, NavMeshHit& hit, float maxDistance, int32_t areaMask) {
    hit = NavMeshHit{};
    float best = maxDistance;
    for (const auto& [handle, d] : State().added) {
        // The range check comes first because the shift is meaningful for areas 0 to 31 only.
        if (!d || d->area < 0 || d->area > 31 || (areaMask & (int32_t(1) << d->area)) == 0) continue;
        for (const glm::vec3& v : d->vertices) {
            const float dist = glm::distance(v, source);
            // Inclusive: a point exactly at maxDistance counts, and of equally near points the
            // last one visited wins.
            if (dist <= best) {
                best = dist;
                hit = {v, dist, true};
            }
        }
    }
    return hit.hit;
}

void NavMeshAgent::EnterOffMeshLink(const OffMeshLinkData& link) {
    link_ = link;
    link_.valid = true;
    if (autoTraverseOffMeshLink) CompleteOffMeshLink();
}

void NavMeshAgent::CompleteOffMeshLink() {
    if (!link_.valid) return;
    transform()->SetPosition(link_.endPos + glm::vec3(0.0f, baseOffset, 0.0f));
    // Cleared after the move, which still reads endPos; a second call then does nothing.
    link_ = OffMeshLinkData{};
    ++completedLinks_;
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
    if (!isActiveAndEnabled()) return false;
    transform()->SetPosition(position);
    // Warping drops the link without counting it as completed.
    link_ = OffMeshLinkData{};
    ++warps_;
    return true;
}

}  // namespace engine
