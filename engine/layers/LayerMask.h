#pragma once
// Names of the layers scene objects are put on (SceneObject::layer is the index, 0..31). The engine
// defines "Default" (0), "Ignore Raycast" (2) and "UI" (5); the game names the others.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

class LayerMask {
public:
    static constexpr int kLayers = 32;
    // The index of a named layer, -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // The name of a layer, empty when it has none or is out of range.
    static std::string LayerToName(int layer);
    // The bits of the named layers; a name no layer carries adds nothing.
    static int32_t GetMask(std::initializer_list<std::string_view> names);
    // Names a layer (an empty name frees it); false for an index out of range or a name in use
    // by another layer.
    static bool SetLayerName(int layer, std::string name);
    // Back to the engine's own layers only.
    static void Reset();
};

}  // namespace engine
