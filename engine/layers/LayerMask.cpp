/*
 * Looks layers up in one table of 32 names, filled with the engine's own names on first use, where
 * an empty string marks an unnamed layer.
 */
#include "engine/layers/LayerMask.h"

#include <array>

namespace engine {

namespace {

std::array<std::string, LayerMask::kLayers> Defaults() {
    std::array<std::string, LayerMask::kLayers> names;
    names[0] = "Default";
    names[2] = "Ignore Raycast";
    names[5] = "UI";
    return names;
}

std::array<std::string, LayerMask::kLayers>& Names() {
    static std::array<std::string, LayerMask::kLayers> names = Defaults();
    return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed slots hold empty strings, so without this an empty name would match the first of
    // them.
    if (name.empty()) return -1;
    const auto& names = Names();
    for (int i = 0; i < kLayers; ++i)
        if (names[i] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayers) return {};
    return Names()[layer];
}

bool LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer >= kLayers) return false;
    int existing = NameToLayer(name);
    // Giving a layer the name it already has passes, and so does an empty name, which NameToLayer
    // never finds.
    if (existing >= 0 && existing != layer) return false;
    Names()[layer] = std::move(name);
    return true;
}

int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    // Unsigned, so that the bit of layer 31 can be set. "Default" and "UI" give 1 | 32 = 33.
    uint32_t mask = 0;
    for (std::string_view name : names) {
        const int layer = NameToLayer(name);
        if (layer >= 0) mask |= 1u << layer;
    }
    return static_cast<int32_t>(mask);
}

void LayerMask::Reset() { Names() = Defaults(); }

}  // namespace engine
