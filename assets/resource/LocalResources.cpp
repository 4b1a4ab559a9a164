/*
 * Keeps a process-wide table from path to weakly held engine objects and returns the ones still
 * alive, in registration order.
 */
#include "assets/resource/LocalResources.h"

namespace YarvGame {

std::unordered_map<std::string, std::vector<engine::Handle<engine::Object>>>& LocalResources::table() {
    // Built on first use, so objects can be registered during static initialisation.
    static std::unordered_map<std::string, std::vector<engine::Handle<engine::Object>>> t;
    return t;
}

void LocalResources::Register(const std::string& path, engine::Object* object) {
    if (object) table()[path].emplace_back(object);
}

std::vector<engine::Object*> LocalResources::All(const std::string& path) {
    std::vector<engine::Object*> out;
    // Uses find, since operator[] would add an empty entry for every unknown path asked for.
    auto it = table().find(path);
    if (it == table().end()) return out;
    for (const auto& h : it->second)
        if (engine::Object* o = h.Get()) out.push_back(o);
    return out;
}

}  // namespace YarvGame
