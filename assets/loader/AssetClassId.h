#pragma once
// The class ids the build writes into the asset dictionary, and the dictionary itself: per class id, which
// bundle holds an asset of that name.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "engine/assets/AssetTypes.h"

namespace YarvGame::AssetBundleModule {

class AssetClassId {
public:
    // Specific kinds before their bases: the fallback of Type2Id takes the first base it meets.
    static const std::vector<std::pair<int32_t, engine::AssetKind>>& Types();
    static const std::map<int32_t, engine::AssetKind>& Id2Type();
    // The id of the kind, or of its first listed base other than the plain object; -1 (logged) otherwise.
    static int32_t Type2Id(engine::AssetKind realType);
    // True when target is absent, equals real, or is a base of real.
    static bool IsAssetType(engine::AssetKind realType, std::optional<engine::AssetKind> targetType);
};

class AssetDictConfig {
public:
    using NameMap = tsl::ordered_map<std::string, std::string>;

    // Top level: class id in decimal -> {asset name -> bundle name}. Throws engine::FormatException on bad text.
    static AssetDictConfig FromJson(std::string_view text);

    // The first map, in dictionary order, holding the name.
    std::optional<std::string> GetBundleName(const std::string& asset) const;
    // The map of the kind's id alone answers when there is one; else the first map of a strictly derived kind.
    std::optional<std::string> GetBundleName(const std::string& asset, engine::AssetKind kind) const;
    template <class T>
    std::optional<std::string> GetBundleName(const std::string& asset) const {
        return GetBundleName(asset, T::StaticKind);
    }

    bool empty() const { return maps_.empty(); }
    void Add(int32_t id, std::string asset, std::string bundle);

private:
    tsl::ordered_map<int32_t, NameMap> maps_;
};

}  // namespace YarvGame::AssetBundleModule
