#pragma once
// Two pools of empty particle-system instances, one per particle template, from which the particle player
// builds baked effects and to which it gives them back. The templates load asynchronously through the
// resource module; until a template has arrived its type has no pool and serves nothing. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace engine {
class SceneObject;
}

namespace YarvGame {
class PoolModule;
class SceneObjectPool;
}  // namespace YarvGame

namespace YarvGame::Effects {

enum class PSTemplateType : int32_t { None = 0, ApplyActiveColorSpace = 1, NotApplyActiveColorSpace = 2 };

class ParticleSystemPool {
public:
    using PoolDict = std::map<PSTemplateType, SceneObjectPool*>;

    static constexpr int32_t kInitialCount = 10;
    static constexpr int32_t kMaxCapacity = 50;

    static void OnInit();
    // Starts loading one of the two templates unless its type already has a pool.
    static void LoadPrefab(const std::string& name);
    // An instance at the origin, or none (type 0 is logged; a type without a pool is not).
    static engine::SceneObject* GetNewParticleSystem(PSTemplateType type);
    static void UnSpawn(PSTemplateType type, engine::SceneObject* instance);
    // Destroys every pooled instance, releases the templates, cancels loads in flight and empties the blob
    // cache.
    static void Release();
    static void GetParticleSystemCount();
    static void SetPoolDictTest(PoolDict dict);

    static inline PoolDict poolDict;
    static inline std::map<std::string, PSTemplateType> templateDict;
    static inline std::map<std::string, int32_t> templateCallbacks;

private:
    // The pool of a type while it lives: the pool module may free a pool (its own Release) behind this
    // map's back, and a freed pool must read as none rather than be used.
    static SceneObjectPool* Pool(PSTemplateType type);
    static void Track(PSTemplateType type, SceneObjectPool* pool);

    static inline std::map<PSTemplateType, std::weak_ptr<const void>> alive_;
};

}  // namespace YarvGame::Effects
