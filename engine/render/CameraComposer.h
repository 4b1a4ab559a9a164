#pragma once
// The aim stage of a virtual camera that keeps its look-at target framed: the offset from the target's
// position at which it aims. It sits on the virtual camera's object.

#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"

namespace engine {

class CameraComposer : public Component {
public:
    glm::vec3 trackedObjectOffset{0.0f};

    // The composer of a virtual camera (any component on the camera's object), nullptr when it has none.
    static CameraComposer* Of(const Component* camera);

    std::unique_ptr<Component> Clone() const override { return std::make_unique<CameraComposer>(*this); }
};

}  // namespace engine
