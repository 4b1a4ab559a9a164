/*
 * Adds the navigation mesh on enable and removes it on disable; a nonzero meshInstance marks it as
 * added, so repeated calls do nothing twice.
 */
#include "scene/scheduler/NavMeshHelper.h"

namespace YarvGame {

void NavMeshHelper::OnEnable() {
    if (navMesh && meshInstance == 0) meshInstance = engine::NavMesh::AddNavMeshData(navMesh);
}

void NavMeshHelper::OnDisable() {
    if (meshInstance != 0) engine::NavMesh::RemoveNavMeshData(meshInstance);
    meshInstance = 0;
}

std::unique_ptr<engine::Component> NavMeshHelper::Clone() const {
    auto copy = std::make_unique<NavMeshHelper>();
    copy->navMesh = navMesh;  // the copy adds the data itself
    return copy;
}

}  // namespace YarvGame
