#pragma once
// The resource module as the scripts reach it, with what they need on top of it: here, the unloading of
// the script text bundles once the scripts have been read into their state.

#include "assets/resource/ResourceModule.h"
#include "engine/core/Object.h"

namespace YarvGame {

class ResourceModuleHelper : public ResourceModule {
public:
    // The helper on its persistent object "ResourceModuleHelper", made on first use; a missing resource
    // module object is made with it.
    static ResourceModuleHelper* GetInst();
    // Force-unloads every loaded "lua_" bundle but the battle scripts, then the delayed bundles nothing
    // refers to.
    static void UnloadTextBundles();
};

}  // namespace YarvGame
