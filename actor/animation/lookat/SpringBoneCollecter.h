#pragma once
// The live spring-bone chains, switched on and off for the whole game or under one model.

#include <vector>

#include "engine/anim/SpringBone.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::Runtime {

class SpringBoneCollecter {
public:
    static inline bool globalSpringBoneEnabled = true;
    static inline std::vector<engine::Handle<engine::SpringBone>> bonesCollections;

    static void SetGlobalSpringBoneState(bool enable);
    static void CollectSpringBone(engine::SpringBone* bone);
    static void RemoveSpringBone(engine::SpringBone* bone);
    static void SetTargetSpringBoneState(engine::SceneObject* root, float weight);
    static void Dispose();

    // Lets the chains announce themselves here; the actors' installer calls it.
    static void Install();
};

}  // namespace YarvGame::Runtime
