// The assets/ rows of the reachability check (Rows.h).

#include "tests/app/reachable/Rows.h"

namespace reachable {

// An empty result adds no component types, so assets/ contributes through its script rows alone.
ComponentRows AssetsComponentRows() { return {}; }

// One script type with its member names as plain strings, so renaming a member elsewhere will not
// break the build here.
ScriptRows AssetsScriptRows() {
    return {
        {"YarvGame.ResourceModuleHelper",
         {"GetInst", "GetRootGoByRootType", "LoadPrefabAsyncAndCreatePool", "LoadAssetAsync",
          "LoadPrefabSyncAndCreateActorCtrl", "LoadPrefabAsyncAndCreateActorCtrl", "PreloadPrefabListAsync",
          "ClearPoolByList", "GetPool", "LoadResource", "LoadVariantConfigBytes", "UnloadTextBundles",
          "UnloadAssetsImmediate", "EnableUnloadImmediate", "ScaleFixParam"}},
    };
}

}  // namespace reachable
