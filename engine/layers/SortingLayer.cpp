/*
 * Keeps one process-wide list of sorting layers whose positions are the drawing order, and
 * resolves names and ids by searching it from the front. Failed lookups fall back to the default
 * layer. NameToID and IDToName also warn the first time a missing value is asked for, while
 * GetLayerValueFromID stays silent.
 */
#include "engine/layers/SortingLayer.h"

#include <set>

#include "engine/log/Log.h"

namespace engine {

namespace {

struct Registry {
    std::vector<SortingLayer::Layer> layers{{SortingLayer::kDefaultId, SortingLayer::kDefaultName}};
    // 0 belongs to "Default", so added layers get 1, 2 and so on.
    int nextId = 1;
    std::set<std::string, std::less<>> warnedNames;
    std::set<int> warnedIds;
};

Registry& State() {
    static Registry registry;
    return registry;
}

// The pointer is good only until the list next grows or is reset.
const SortingLayer::Layer* Find(std::string_view name) {
    for (const auto& layer : State().layers)
        if (layer.name == name) return &layer;
    return nullptr;
}

int IndexOf(int id) {
    const auto& layers = State().layers;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].id == id) return int(i);
    return -1;
}

}  // namespace

int SortingLayer::Add(std::string name) {
    if (name.empty()) return -1;
    if (const Layer* layer = Find(name)) return layer->id;
    Registry& r = State();
    const int id = r.nextId++;
    r.layers.push_back({id, std::move(name)});
    return id;
}

bool SortingLayer::Exists(std::string_view name) { return Find(name) != nullptr; }

int SortingLayer::NameToID(std::string_view name) {
    if (const Layer* layer = Find(name)) return layer->id;
    Registry& r = State();
    // The insert reports true only for a name not yet in the set, so repeats stay quiet.
    if (r.warnedNames.insert(std::string(name)).second)
        Log::Warning("sorting layer \"" + std::string(name) + "\" does not exist; drawn on \"Default\"");
    return kDefaultId;
}

std::string SortingLayer::IDToName(int id) {
    const int index = IndexOf(id);
    if (index >= 0) return State().layers[size_t(index)].name;
    if (State().warnedIds.insert(id).second)
        Log::Warning("sorting layer id " + std::to_string(id) + " does not exist; drawn on \"Default\"");
    return kDefaultName;
}

bool SortingLayer::IsValid(int id) { return IndexOf(id) >= 0; }

int SortingLayer::GetLayerValueFromID(int id) {
    const int index = IndexOf(id);
    return index >= 0 ? index : IndexOf(kDefaultId);
}

const std::vector<SortingLayer::Layer>& SortingLayer::layers() { return State().layers; }

// Numbering starts again at 1, so an id kept from before may belong to a different layer
// afterwards.
void SortingLayer::Reset() { State() = Registry(); }

}  // namespace engine
