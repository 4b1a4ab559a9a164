#pragma once
// The resource module as the scripts reach it, with what they need on top of it: the unloading of the script
// text bundles once the scripts have been read into their state, and configuration read by variant.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    // The bytes of the ".json" configuration of that name in the active configuration variant, or none.
    // The variant asked for does not choose another file: the tables of every variant are found by the
    // same name.
    static std::optional<std::vector<uint8_t>> LoadVariantConfigBytes(const std::string& configName,
                                                                      const std::string& variant);
};

}  // namespace YarvGame
