#pragma once
// Deactivates the listed objects when it is created, in list order.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::Components {

class DisableGo : public engine::Component {
public:
    std::vector<engine::Handle<engine::SceneObject>> SceneObjectList;

    // Every entry must be set; an empty one is logged and skipped.
    void Awake() override;
};

}  // namespace YarvGame::Components
