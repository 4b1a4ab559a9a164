/*
 * Keeps a static list of spring-bone chains and switches them by writing their weights. Chains
 * enter and leave through CollectSpringBone and RemoveSpringBone, which Install plugs into the
 * engine's hooks. The global flag decides the weight a new chain gets and blocks per-model changes
 * while it is off. DropDead runs before the list is walked for writing or its membership changes.
 */
#include "actor/animation/lookat/SpringBoneCollecter.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace YarvGame::Runtime {

namespace {

// A null bone would match an emptied handle, so callers pass only live bones.
auto Find(engine::SpringBone* bone) {
    return std::find_if(SpringBoneCollecter::bonesCollections.begin(), SpringBoneCollecter::bonesCollections.end(),
                        [bone](const engine::Handle<engine::SpringBone>& h) { return h.Get() == bone; });
}

// Destroyed chains leave empty handles behind; they must not count as members nor be written.
void DropDead() {
    auto& list = SpringBoneCollecter::bonesCollections;
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& h) { return h.Get() == nullptr; }), list.end());
}

// Registered during static initialisation; the returned value only gives the constant something to
// hold. The list and flag are static, so a world reset has to restore them explicitly.
const bool kResetHooked = [] {
    engine::World::RegisterReset("SpringBoneCollecter", [] {
        SpringBoneCollecter::bonesCollections.clear();
        SpringBoneCollecter::globalSpringBoneEnabled = true;
    });
    return true;
}();

}  // namespace

void SpringBoneCollecter::SetGlobalSpringBoneState(bool enable) {
    globalSpringBoneEnabled = enable;
    // The loop below uses each handle without a null check, so dead ones must go first.
    DropDead();
    for (auto& handle : bonesCollections) {
        engine::SpringBone* bone = handle.Get();
        if (enable) {
            bone->weight = bone->savedWeight;
        } else {
            // Saved before being zeroed: a chain at 0.4 stores 0.4, drops to 0 and gets 0.4 back
            // when switched on.
            bone->savedWeight = bone->weight;
            bone->weight = 0.0f;
        }
    }
}

void SpringBoneCollecter::CollectSpringBone(engine::SpringBone* bone) {
    if (!bone) return;
    DropDead();
    if (Find(bone) != bonesCollections.end()) {
        engine::Log::Error("Try to Add an exists bone to the collection");
        return;
    }
    bonesCollections.emplace_back(bone);
    // Replaces whatever weight the chain had before joining.
    bone->weight = globalSpringBoneEnabled ? 1.0f : 0.0f;
}

void SpringBoneCollecter::RemoveSpringBone(engine::SpringBone* bone) {
    if (!bone) return;
    DropDead();
    auto it = Find(bone);
    if (it == bonesCollections.end()) {
        engine::Log::Error("Failed to Remove the bone in the collection");
        return;
    }
    bonesCollections.erase(it);
    // A chain that leaves the list is also switched off; one that was not in it keeps its weight,
    // as the error path returns earlier.
    bone->weight = 0.0f;
}

void SpringBoneCollecter::SetTargetSpringBoneState(engine::SceneObject* root, float weight) {
    // While the global switch is off this does nothing, so a single model cannot bring its chains
    // back.
    if (!globalSpringBoneEnabled) return;
    if (!root) {
        engine::Log::Error("Target Object is Null, Failed to Set Bone State");
        return;
    }
    // Chains under the root that were never collected, or were removed, keep their weight.
    for (engine::SpringBone* bone : root->GetComponentsInChildren<engine::SpringBone>())
        if (Find(bone) != bonesCollections.end()) bone->weight = weight;
}

// Forgets the chains without touching their weights or the global flag, unlike the reset hook,
// which also turns the flag on.
void SpringBoneCollecter::Dispose() { bonesCollections.clear(); }

void SpringBoneCollecter::Install() {
    engine::SpringBone::collect.Fill(&SpringBoneCollecter::CollectSpringBone);
    engine::SpringBone::remove.Fill(&SpringBoneCollecter::RemoveSpringBone);
}

}  // namespace YarvGame::Runtime

#include "engine/script/LuaClass.h"

namespace YarvGame::Runtime {

YARV_LUA_PUBLISH(SpringBoneCollecter) {
    using S = SpringBoneCollecter;
    // Assigning globalSpringBoneEnabled from a script changes only the flag;
    // SetGlobalSpringBoneState also rewrites the weights of the collected chains.
    engine::LuaClass<S>("YarvGame.Runtime.SpringBoneCollecter")
        .Constructor<>()
        .StaticProperty(
            "globalSpringBoneEnabled", [] { return S::globalSpringBoneEnabled; },
            [](bool v) { S::globalSpringBoneEnabled = v; })
        .Static("SetGlobalSpringBoneState", &S::SetGlobalSpringBoneState)
        .Static("CollectSpringBone", [](engine::Handle<engine::SpringBone> b) { S::CollectSpringBone(b.Get()); })
        .Static("RemoveSpringBone", [](engine::Handle<engine::SpringBone> b) { S::RemoveSpringBone(b.Get()); })
        .Static("SetTargetSpringBoneState",
                [](engine::Handle<engine::SceneObject> root, float w) { S::SetTargetSpringBoneState(root.Get(), w); })
        .Static("Dispose", &S::Dispose);
}

}  // namespace YarvGame::Runtime
