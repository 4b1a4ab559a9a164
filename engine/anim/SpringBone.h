#pragma once
// The spring-bone package's chain component, as far as the game switches it: a weight (0 stops the
// simulation and leaves the bones at rest), a saved weight the game may stash there, and the package's
// habit of announcing itself to the game's collector when it is enabled and disabled.

#include "engine/core/Component.h"
#include "engine/wiring/Slot.h"

namespace engine {

class SpringBone : public Component {
public:
    float weight = 1.0f;
    float savedWeight = 1.0f;

    // Where the chain announces itself; filled by the game's collector.
    static inline Slot<void(SpringBone*)> collect{"SpringBone.collect", "yarv_actor_animation_lookat"};
    static inline Slot<void(SpringBone*)> remove{"SpringBone.remove", "yarv_actor_animation_lookat"};

    // The chain is set up on its first frame, which is when it takes its weight as the saved one.
    void Start() override { savedWeight = weight; }
    void OnEnable() override {
        if (collect) collect(this);
    }
    void OnDisable() override {
        if (remove) remove(this);
    }
};

}  // namespace engine
