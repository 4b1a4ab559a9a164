#pragma once
// Synchronous loads for code that cannot wait a frame: the asset comes from the bundle the asset list
// names for it, opened under the loader's root referrer.

#include <string>

#include "engine/assets/AssetTypes.h"

namespace YarvGame {

class SyncLoadMgr {
public:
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
};

}  // namespace YarvGame
