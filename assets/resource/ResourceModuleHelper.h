#pragma once
// The scripts' extension of the resource module. It holds the configuration read by variant so far.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/resource/ResourceModule.h"

namespace YarvGame {

class ResourceModuleHelper : public ResourceModule {
public:
    // The bytes of the ".json" configuration of that name in the active configuration variant, or none.
    // The variant asked for does not choose another file: the tables of every variant are found by the
    // same name.
    static std::optional<std::vector<uint8_t>> LoadVariantConfigBytes(const std::string& configName,
                                                                      const std::string& variant);
};

}  // namespace YarvGame
