/*
 * Maps numeric class ids to engine asset kinds and finds the bundle that holds a named asset. A
 * JSON text is parsed into one name-to-bundle map per class id; a lookup by kind first turns the
 * kind into an id, then searches that id's map or, if there is none, the maps of derived kinds.
 * Both directions of the id conversion draw on one table, whose order decides between several
 * fitting rows. Malformed text throws, so callers get a complete dictionary or none.
 */
#include "assets/loader/AssetClassId.h"

#include <charconv>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"

namespace YarvGame::AssetBundleModule {

using engine::AssetKind;

// Row order matters to Type2Id, which takes the first row that fits: a base kind must stand after
// its derived kinds, as Texture does after Texture2D, or it would catch kinds meant for them.
const std::vector<std::pair<int32_t, AssetKind>>& AssetClassId::Types() {
    static const std::vector<std::pair<int32_t, AssetKind>> types = {
        {1, AssetKind::Prefab},
        {21, AssetKind::Material},
        {43, AssetKind::Mesh},
        {48, AssetKind::Shader},
        {213, AssetKind::Sprite},
        {86, AssetKind::CustomRenderTexture},
        {84, AssetKind::RenderTexture},
        {28, AssetKind::Texture2D},
        {117, AssetKind::Texture3D},
        {89, AssetKind::Cubemap},
        {158, AssetKind::WebCamTexture},
        {171, AssetKind::SparseTexture},
        {27, AssetKind::Texture},
        {74, AssetKind::AnimationClip},
        {83, AssetKind::AudioClip},
        {221, AssetKind::AnimatorOverrideController},
        {93, AssetKind::AnimatorController},
        {45, AssetKind::Skybox},
        {49, AssetKind::TextAsset},
        {128, AssetKind::Font},
        {90, AssetKind::Avatar},
        {240, AssetKind::AudioMixer},
        {319, AssetKind::AvatarMask},
        {0, AssetKind::Object},
    };
    return types;
}

const std::map<int32_t, AssetKind>& AssetClassId::Id2Type() {
    static const std::map<int32_t, AssetKind> map = [] {
        std::map<int32_t, AssetKind> m;
        for (const auto& [id, kind] : Types()) m.emplace(id, kind);
        return m;
    }();
    return map;
}

// An exact row wins. Otherwise the first row whose kind is a base of the given one supplies the
// id, and -1 after a logged error means that none fits.
int32_t AssetClassId::Type2Id(AssetKind realType) {
    for (const auto& [id, kind] : Types()) {
        if (kind == realType) return id;
    }
    for (const auto& [id, kind] : Types()) {
        // Id 0 is skipped because Object is too general: a kind related to nothing else yields -1,
        // not 0.
        if (id != 0 && IsAssetType(realType, kind)) return id;
    }
    engine::Log::ErrorF("[AssetClassId] Can`t find id for {}", engine::KindName(realType));
    return -1;
}

// No target type means any kind is accepted.
bool AssetClassId::IsAssetType(AssetKind realType, std::optional<AssetKind> targetType) {
    return !targetType || engine::IsKindOf(realType, *targetType);
}

// For example {"213": {"icon": "ui"}} stores "ui" under id 213 and name "icon". Names keep their
// case.
AssetDictConfig AssetDictConfig::FromJson(std::string_view text) {
    auto doc = nlohmann::ordered_json::parse(text);  // throws on bad text
    if (!doc.is_object()) throw engine::FormatException("asset dictionary: top level is not an object");
    AssetDictConfig dict;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        int32_t id = 0;
        auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
        // from_chars stops at the first character that is no digit, so "21x" yields 21 without an
        // error; the end check refuses it. Empty and overflowing keys fail through ec.
        if (ec != std::errc() || end != key.data() + key.size())
            throw engine::FormatException("asset dictionary: class id is not a number: " + key);
        if (!it.value().is_object())
            throw engine::FormatException("asset dictionary: entry " + key + " is not an object");
        // Creates the map even for an empty entry, which then counts as that id's own map in
        // GetBundleName.
        auto& names = dict.maps_[id];
        for (auto a = it.value().begin(); a != it.value().end(); ++a) {
            if (!a.value().is_string())
                throw engine::FormatException("asset dictionary: bundle of " + a.key() + " is not a text");
            names[a.key()] = a.value().get<std::string>();
        }
    }
    return dict;
}

void AssetDictConfig::Add(int32_t id, std::string asset, std::string bundle) {
    maps_[id][std::move(asset)] = std::move(bundle);
}

// Without a kind, a name listed under several ids resolves to the first map in iteration order.
std::optional<std::string> AssetDictConfig::GetBundleName(const std::string& asset) const {
    for (const auto& [id, names] : maps_) {
        auto it = names.find(asset);
        if (it != names.end()) return it->second;
    }
    return std::nullopt;
}

// If the id has its own map, a miss there is final. Derived kinds are searched only when that map
// is absent: a Texture request without map 27 can be answered from map 28.
std::optional<std::string> AssetDictConfig::GetBundleName(const std::string& asset, AssetKind kind) const {
    int32_t id = AssetClassId::Type2Id(kind);
    auto own = maps_.find(id);
    if (own != maps_.end()) {
        auto it = own->second.find(asset);
        if (it == own->second.end()) return std::nullopt;
        return it->second;
    }
    const auto& id2type = AssetClassId::Id2Type();
    for (const auto& [mapId, names] : maps_) {
        auto t = id2type.find(mapId);
        // Ids missing from the table have no kind to compare and are passed over.
        if (t == id2type.end() || t->second == kind || !engine::IsKindOf(t->second, kind)) continue;
        auto it = names.find(asset);
        if (it != names.end()) return it->second;
    }
    return std::nullopt;
}

}  // namespace YarvGame::AssetBundleModule
