// Asset dictionary, the generic synchronous load and the configuration and Lua text loads.
#include <algorithm>
#include <cctype>

#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/loader/AssetBundleLoader.h"
#include "engine/log/Log.h"

namespace YarvGame::AssetBundleModule {

namespace {
// The cast to unsigned char matters: std::tolower is undefined for negative values, which plain
// char can yield for non-ASCII bytes.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}
bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}
std::string JoinConfig(const std::string& file) { return "Config/" + file; }
}  // namespace

// Only the query is lowered here; AssetDictConfig stores its keys as given, so a dictionary name
// containing capitals would not be found.
std::optional<std::string> AssetBundleLoader::GetBundleName(const std::string& asset, engine::AssetKind kind) const {
    return m_AssetDict.GetBundleName(Lower(asset), kind);
}

// Blocks until the bundle is open. An empty bundle name is looked up in the asset dictionary by
// name and kind; a given one skips the dictionary, which is how text can be loaded before any
// dictionary exists.
engine::Object* AssetBundleLoader::LoadAssetSync(const std::string& assetIn, const std::string& bundleIn,
                                                 engine::AssetKind kind) {
    std::string asset = Lower(assetIn);
    std::string bundle;
    if (bundleIn.empty()) {
        auto found = m_AssetDict.GetBundleName(asset, kind);
        if (!found) {
            engine::Log::ErrorF("[AssetBundle]找不到资源[{}]所在的AB包。", asset);
            return nullptr;
        }
        bundle = *found;
    } else {
        bundle = Lower(bundleIn);
    }
    // The extension goes on before the variant remap, the same form of name that _UnloadAsset
    // looks up after its own remap.
    bundle = RemapVariantName(WithExt(bundle));
    auto record = _LoadBundleSync(bundle);
    if (!record) return nullptr;
    // An asset of another kind counts as not found: derived kinds pass IsKindOf, the rest give
    // null. The bundle stays open in that case.
    auto* object = record->GetAsset(asset, kind);
    auto* typed = dynamic_cast<engine::Asset*>(object);
    return typed && engine::IsKindOf(typed->kind(), kind) ? object : nullptr;
}

// The cache key is the name alone and the directory is ignored, so the extension of the first call
// for a name sticks for later calls. Callers must use one extension per name.
std::string AssetBundleLoader::GetABFileName(const std::string&, const std::string& name, const std::string& ext) {
    auto it = abFileNameDict.find(name);
    if (it != abFileNameDict.end()) return it->second;
    std::string full = name + ext;
    abFileNameDict.emplace(name, full);
    return full;
}

// Turns a path into a bundle and an asset name: folders become part of the bundle name, joined by
// underscores. "Config/client/AssetDict" with ".json" gives bundle "Lua_Config_client" plus the
// bundle extension and asset "AssetDict.json". A path with no folder, or with just a leading
// slash, falls into bundle "Lua".
std::pair<engine::Object*, AssetBundleLoader::AssetUnloadOp> AssetBundleLoader::GetTextAsset(
    const std::string& file, const std::string& ext, const std::string& postfix) {
    auto slash = file.rfind('/');
    std::string dir, name;
    if (slash == std::string::npos || slash == 0) {
        name = slash == 0 ? file.substr(1) : file;
    } else {
        dir = file.substr(0, slash);
        name = file.substr(slash + 1);
    }
    std::string base = "Lua";
    if (!dir.empty()) {
        std::replace(dir.begin(), dir.end(), '/', '_');
        base += "_" + dir;
    }
    if (!EndsWith(name, ext)) name += ext;
    std::string extension(AssetBundleDefine::ExtName);
    // Names with a postfix bypass the cache, whose key has no room for it: "Lua_ui" and
    // "Lua_ui_64" must stay apart.
    std::string bundle = postfix.empty() ? GetABFileName("", base, extension) : base + postfix + extension;
    auto* asset = LoadAssetSync<engine::TextAsset>(name, bundle);
    // The returned operation is filled even when the asset is null; callers test the asset first
    // and run the operation after they have copied the content.
    return {asset, AssetUnloadOp{Lower(bundle), Lower(name), this}};
}

std::optional<std::string> AssetBundleLoader::LoadStringFromConfigFile(const std::string& file,
                                                                       const std::string& ext) {
    auto [asset, op] = GetTextAsset(file, ext, "");
    auto* text = dynamic_cast<engine::TextAsset*>(asset);
    if (!text) return std::nullopt;
    // The text is copied out before Unload, since the asset may be gone afterwards.
    std::string result = text->text();
    op.Unload();
    return result;
}

std::optional<std::vector<uint8_t>> AssetBundleLoader::LoadConfigFile(const std::string& file, const std::string& ext,
                                                                      const std::string& postfix) {
    auto [asset, op] = GetTextAsset(file, ext, postfix);
    auto* text = dynamic_cast<engine::TextAsset*>(asset);
    if (!text) return std::nullopt;
    std::vector<uint8_t> result = text->bytes();
    op.Unload();
    return result;
}

std::optional<std::string> AssetBundleLoader::LoadConfigString(const std::string& file, const std::string& ext) {
    return LoadStringFromConfigFile(JoinConfig(file), ext);
}

std::optional<std::vector<uint8_t>> AssetBundleLoader::LoadConfigBytes(const std::string& file,
                                                                       const std::string& ext) {
    return LoadConfigFile(JoinConfig(file), ext, "");
}

// On 64-bit builds "ui/main" is read from bundle "Lua_ui_64" as "main.lua", otherwise from
// "Lua_ui". Lua paths get no "Config/" prefix.
std::optional<std::vector<uint8_t>> AssetBundleLoader::LoadLua(const std::string& file) {
    return LoadConfigFile(file, ".lua", isLua64 ? "_64" : "");
}

std::optional<AssetDictConfig> AssetBundleLoader::LoadStringFromConfig(const std::string& path,
                                                                       const std::string& ext) {
    auto text = LoadStringFromConfigFile(JoinConfig(path), ext);
    if (!text) return std::nullopt;
    // Parse errors end here as an empty result, so a malformed dictionary is logged and does not
    // throw through the start-up routine.
    try {
        return AssetDictConfig::FromJson(*text);
    } catch (const std::exception& e) {
        engine::Log::Error("[LoadAssetDict] " + path + ext + ": " + e.what());
        return std::nullopt;
    }
}

// Without a configuration object the default path is used, while a configured empty path means
// there is no dictionary to load. On failure the previous dictionary stays in place, as the member
// is assigned only after a full parse.
void AssetBundleLoader::LoadAssetDict() {
    auto* config = Locator::Config();
    std::string path = config ? config->AssetDictPath : std::string("client/AssetDict");
    if (path.empty()) return;
    auto dict = LoadStringFromConfig(path, ".json");
    if (!dict) {
        engine::Log::Error("[LoadAssetDict] the asset dictionary cannot be read: " + path);
        return;
    }
    m_AssetDict = std::move(*dict);
}

// Takes the name before variant remapping, as AssetUnloadOp carries it, and remaps it to find the
// record. A bundle closed in the meantime is silently ignored.
void AssetBundleLoader::_UnloadAsset(const std::string& bundle, const std::string& asset) {
    auto it = m_LoadedAssetBundles.find(RemapVariantName(bundle));
    if (it == m_LoadedAssetBundles.end()) return;
    it->second->UnloadAsset(asset);
}

}  // namespace YarvGame::AssetBundleModule
