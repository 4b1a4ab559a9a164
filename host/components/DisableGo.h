#pragma once
// Deactivates the listed objects when it is created, in list order.

#include <memory>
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

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DisableGo>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        for (auto& object : SceneObjectList) object = remap(object);
    }
};

}  // namespace YarvGame::Components
