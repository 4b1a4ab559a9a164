#pragma once
// What the actor asks of the level-of-detail controller on its model node. The controller reads the actor and
// the render assets, so it lives above the actor's own parts and implements this.

#include <cstdint>

namespace engine {
class Camera;
}

namespace YarvGame::Actor {

class IDynamicLOD {
public:
    virtual ~IDynamicLOD() = default;
    // The camera whose distance picks the level; none for the main 3D camera.
    virtual void SetLODUsedCamera(engine::Camera* camera) = 0;
    virtual void LoadAssets(int32_t lod) = 0;
};

}  // namespace YarvGame::Actor
