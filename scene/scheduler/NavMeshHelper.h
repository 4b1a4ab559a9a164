#pragma once
// Placed in scene content: the scene's navigation mesh is present while the component is enabled, so
// exactly while its scene is shown (a hidden scene's roots are inactive).

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/nav/NavMesh.h"

namespace YarvGame {

class NavMeshHelper : public engine::Component {
public:
    std::shared_ptr<const engine::NavMeshData> navMesh;
    int32_t meshInstance = 0;  // 0: not added

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override;
};

}  // namespace YarvGame
