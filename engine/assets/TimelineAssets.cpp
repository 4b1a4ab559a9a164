/*
 * Keeps live timeline files listed by name, added on construction and removed on destruction, so
 * that FindLoaded returns the latest.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "engine/assets/AssetTypes.h"

namespace engine {

namespace {
// Live timeline files by name, in load order; main thread only, as all objects are.
std::map<std::string, std::vector<TimelineAssetFile*>, std::less<>>& Loaded() {
    static std::map<std::string, std::vector<TimelineAssetFile*>, std::less<>> loaded;
    return loaded;
}
}  // namespace

TimelineAssetFile::TimelineAssetFile(std::string name, std::vector<uint8_t> bytes, AssetKind kind)
    : Asset(std::move(name), std::move(bytes), kind) {
    // The parameter hides the method and has been moved from, so the name is read from the base
    // through this.
    Loaded()[this->name()].push_back(this);
}

TimelineAssetFile::~TimelineAssetFile() {
    auto it = Loaded().find(name());
    if (it == Loaded().end()) return;
    std::erase(it->second, this);
    if (it->second.empty()) Loaded().erase(it);
}

TimelineAssetFile* TimelineAssetFile::FindLoaded(std::string_view name) {
    auto it = Loaded().find(name);
    // Once the newest file is destroyed, an earlier one of that name is found again.
    return it == Loaded().end() || it->second.empty() ? nullptr : it->second.back();
}

}  // namespace engine
