/*
 * Turns the manifest's JSON into a name list and a dependency map, writes both back as JSON, and
 * answers direct and transitive dependency queries. Parsing and code-built manifests share
 * AddBundle, which keeps the list and the map in step; the list holds the order, since the map has
 * none.
 */
#include "engine/assets/AssetBundleManifest.h"
#include "engine/common/Exceptions.h"

#include <stdexcept>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace engine {

std::unique_ptr<AssetBundleManifest> AssetBundleManifest::FromJson(std::string_view text) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& ex) {
        throw FormatException(std::string("manifest is not JSON: ") + ex.what());
    }
    auto format = doc.is_object() ? doc.find("format") : doc.end();
    if (!doc.is_object() || format == doc.end() || !format->is_string() || format->get<std::string>() != kFormat)
        throw FormatException("manifest: missing format \"" + std::string(kFormat) + "\"");
    auto it = doc.find("bundles");
    if (it == doc.end() || !it->is_array()) throw FormatException("manifest: \"bundles\" must be an array");
    auto manifest = std::make_unique<AssetBundleManifest>();
    for (const auto& b : *it) {
        if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
            throw FormatException("manifest: every bundle needs a \"name\" text");
        std::vector<std::string> deps;
        // An absent key means no dependencies, but a present null or text is rejected.
        if (auto d = b.find("dependencies"); d != b.end()) {
            if (!d->is_array()) throw FormatException("manifest: \"dependencies\" must be an array");
            for (const auto& n : *d) {
                if (!n.is_string()) throw FormatException("manifest: a dependency must be a text");
                deps.push_back(n.get<std::string>());
            }
        }
        manifest->AddBundle(b["name"].get<std::string>(), std::move(deps));
    }
    return manifest;
}

std::string AssetBundleManifest::ToJson() const {
    // The ordered variant writes keys in insertion order rather than sorted by name.
    nlohmann::ordered_json doc;
    doc["format"] = kFormat;
    doc["version"] = 1;
    doc["bundles"] = nlohmann::ordered_json::array();
    // at() cannot miss: AddBundle gives each listed name a map entry.
    for (const auto& n : names_) doc["bundles"].push_back({{"name", n}, {"dependencies", deps_.at(n)}});
    return doc.dump(1);
}

void AssetBundleManifest::AddBundle(const std::string& name, std::vector<std::string> directDependencies) {
    auto [it, inserted] = deps_.try_emplace(name);
    if (inserted) names_.push_back(name);
    it->second = std::move(directDependencies);
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
    auto it = deps_.find(std::string(bundle));
    return it == deps_.end() ? std::vector<std::string>{} : it->second;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
    std::vector<std::string> out;
    // Seeding with the start bundle keeps it out of the result when a cycle leads back. With a ->
    // [b, c] and b -> [c, a], the answer for a is b, c.
    std::unordered_set<std::string> seen{std::string(bundle)};
    // Explicit stack so that a deep chain cannot overflow the call stack.
    std::vector<std::pair<const std::vector<std::string>*, size_t>> stack;
    if (auto it = deps_.find(std::string(bundle)); it != deps_.end()) stack.emplace_back(&it->second, 0);
    while (!stack.empty()) {
        // Bound by reference so that advancing pos is remembered when the walk returns to this
        // list.
        auto& [list, pos] = stack.back();
        if (pos >= list->size()) {
            stack.pop_back();
            continue;
        }
        const std::string& dep = (*list)[pos++];
        if (!seen.insert(dep).second) continue;
        out.push_back(dep);
        // A dependency without its own entry is still reported, just not followed. The push may
        // reallocate the stack, so list and pos must not be used after it.
        if (auto it = deps_.find(dep); it != deps_.end()) stack.emplace_back(&it->second, 0);
    }
    return out;
}

}  // namespace engine
