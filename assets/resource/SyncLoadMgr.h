#pragma once
// Synchronous loads for code that cannot wait a frame: the asset comes from the bundle the asset list
// names for it, opened under the loader's root referrer.

#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"

namespace YarvGame {

class SyncLoadMgr {
public:
    // The one instance, made when missing; Destroy drops it (the game manager's teardown) and the next
    // Inst makes a new one.
    static SyncLoadMgr& Inst();
    static bool HasInstance() { return static_cast<bool>(instance_); }
    static void Destroy();

    template <class T>
    static T* LoadSync(const std::string& assetName) {
        return dynamic_cast<T*>(LoadSync(assetName, T::StaticKind));
    }
    template <class T>
    static void Release(const std::string& assetName) {
        Release(assetName, T::StaticKind);
    }

    static engine::Object* LoadSync(const std::string& assetName, engine::AssetKind kind);
    // Drops one root reference of the asset's bundle.
    static void Release(const std::string& assetName, engine::AssetKind kind);

private:
    static inline std::unique_ptr<SyncLoadMgr> instance_;
};

}  // namespace YarvGame
