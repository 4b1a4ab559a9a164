/*
 * Opens every bundle listed in a folder's manifest, dependencies first, and reads what is in them
 * as a loading test. Run gathers the known scene names, closes what was open, reads the manifest
 * and walks its list. LoadBundle skips names already in open_, and passes a new bundle to
 * LoadScenes if it holds a scene, else to LoadAssets. Failures of single bundles or assets are
 * logged and the walk goes on, while a missing manifest ends it.
 */
#include "devscenes/scenes/TestLoadAllAssetBundle.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/common/Format.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneManager.h"
#include "foundation/json/ConfigTable.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame::DevScenes {

namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search goes on behind the inserted text, so a replacement that contains the search text
    // is not replaced again. The search text must not be empty, as it would be found at every
    // position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// "ui/a.ab.jp" gives "ui/a", "ab" and "jp"; a name without a dot gives itself as the one part.
std::vector<std::string> SplitDots(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', start)) {
        parts.push_back(name.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(name.substr(start));
    return parts;
}

// A variant bundle's variant ("ui/a.ab.jp" -> "jp"); empty for a bundle without one.
std::string VariantOf(const std::string& name) {
    const std::vector<std::string> parts = SplitDots(name);
    return parts.size() >= 3 ? parts[2] : std::string();
}

std::string Lower(std::string text) {
    // std::tolower is defined only for values of unsigned char, so the lambda takes that type
    // rather than a char that may be negative.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "scene/Town.ab" -> "town".
std::string SceneNameOf(const std::string& bundle) {
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole name is kept.
    std::string stem = bundle.substr(bundle.find_last_of('/') + 1);
    stem = stem.substr(0, stem.find('.'));
    return Lower(stem);
}

}  // namespace

// Only the settings are copied. The open bundles stay with the original, so destroying the copy
// does not unload them.
TestLoadAllAssetBundle::TestLoadAllAssetBundle(const TestLoadAllAssetBundle& other)
    : engine::Component(other),
      scene_config(other.scene_config),
      defaultScenes(other.defaultScenes),
      isRunInstantiate(other.isRunInstantiate) {}

std::string TestLoadAllAssetBundle::BundleFolder() {
    // A package path "D:/game/Assets" gives "D:/game/AssetBundles/Android/".
    return ReplaceAll(engine::Platform::PackagePath(), "Assets", "AssetBundles") + "/Android/";
}

void TestLoadAllAssetBundle::OnDestroy() {
    for (auto& [name, bundle] : open_) bundle->Unload();
    open_.clear();
}

void TestLoadAllAssetBundle::CollectSceneNames() {
    // The default scenes go in first, so they remain usable when the configuration is missing or
    // breaks off halfway.
    sceneNames_ = defaultScenes;
    // The configuration path is the project's: the data path's parent folder.
    const std::string data = engine::Platform::PackagePath();
    const size_t slash = data.find_last_of('/');
    // The slash is kept: "D:/game/Assets" becomes "D:/game/" followed by scene_config. A path
    // without a slash leaves scene_config as it stands.
    const std::string path = (slash == std::string::npos ? std::string() : data.substr(0, slash + 1)) + scene_config;
    if (!engine::Files::FileExists(path)) {
        engine::Log::Error("[TestLoadAllAssetBundle] no scene configuration at " + path);
        return;
    }
    std::unique_ptr<Json::ConfigTable> table = Json::JsonManager::Parse2Table(engine::Files::ReadAllText(path));
    if (!table) return;
    try {
        for (Json::ConfigRow& row : table->Iterate()) {
            std::string name = row.GetString("scene_name");
            if (!name.empty() && std::find(sceneNames_.begin(), sceneNames_.end(), name) == sceneNames_.end())
                sceneNames_.push_back(std::move(name));
        }
    } catch (const std::exception& e) {
        engine::Log::Error("[TestLoadAllAssetBundle] " + path + ": " + e.what());
    }
}

void TestLoadAllAssetBundle::Run() {
    CollectSceneNames();
    engine::AssetBundle::UnloadAllAssetBundles();
    // These entries refer to bundles unloaded by the line above; left in place, they would make
    // LoadBundle skip the same names in this run.
    open_.clear();
    folder_ = BundleFolder();
    std::shared_ptr<engine::AssetBundle> manifestBundle = engine::AssetBundle::LoadFromFile(folder_ + kManifestBundle);
    if (!manifestBundle) {
        engine::Log::Error(engine::Format("【加载AssetBundle】{0}加载失败", kManifestBundle));
        return;
    }
    std::unique_ptr<engine::AssetBundleManifest> manifest;
    try {
        const std::optional<std::string> text = manifestBundle->ReadAssetText(kManifestAsset);
        if (text) manifest = engine::AssetBundleManifest::FromJson(*text);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[TestLoadAllAssetBundle] the manifest cannot be read: ") + e.what());
    }
    // The manifest has been parsed into its own object by now, so its bundle is closed on success
    // and failure alike, before the result is checked.
    manifestBundle->Unload();
    if (!manifest) {
        engine::Log::Error(engine::Format("【加载AssetBundle】{0}加载失败", kManifestBundle));
        return;
    }
    const std::vector<std::string>& names = manifest->GetAllAssetBundles();
    for (size_t i = 0; i < names.size(); ++i) {
        engine::Log::Info(engine::Format("[TestLoadAllAssetBundle] {0}/{1} {2}", i + 1, names.size(), names[i]));
        LoadWithDependencies(*manifest, names[i]);
    }
    engine::Log::Info(engine::Format("[TestLoadAllAssetBundle] {0} bundles open", open_.size()));
}

void TestLoadAllAssetBundle::LoadWithDependencies(const engine::AssetBundleManifest& manifest,
                                                  const std::string& name) {
    // Dependencies are opened before the bundle that needs them. One in a variant other than "cn"
    // is only warned about and still opened.
    for (const std::string& dependency : manifest.GetAllDependencies(name)) {
        const std::string variant = VariantOf(dependency);
        if (!variant.empty() && variant != "cn")
            engine::Log::Warning(engine::Format("【资源包{0}】引用了非CN的变体资源{1}", name, dependency));
        LoadBundle(dependency);
    }
    LoadBundle(name);
}

// Closes the other open bundles whose name contains this one's name without its last part: for
// "ui/a.ab.jp" the base is "ui/a.ab", so an open "ui/a.ab.cn" is unloaded.
void TestLoadAllAssetBundle::CloseSiblingVariant(const std::string& name) {
    const std::string base = name.substr(0, name.find_last_of('.'));
    for (auto it = open_.begin(); it != open_.end();) {
        if (it->first != name && it->first.find(base) != std::string::npos) {
            engine::Log::Info("移除相同的变体资源：" + it->first);
            engine::Log::Info("另一个变体资源：" + name);
            it->second->Unload();
            // Erasing makes the current iterator invalid, so the loop goes on from the one erase
            // returns.
            it = open_.erase(it);
        } else {
            ++it;
        }
    }
}

void TestLoadAllAssetBundle::LoadBundle(const std::string& name) {
    if (open_.count(name)) return;
    // The sibling is closed before the new variant is opened, so the two are not open together. It
    // also leaves open_, so a later request for it opens it anew and closes this one.
    if (!VariantOf(name).empty()) CloseSiblingVariant(name);
    // Names come from the manifest of the folder being tested: one that would leave the folder is not opened.
    std::shared_ptr<engine::AssetBundle> bundle =
        engine::Files::IsSafeRelativePath(name) ? engine::AssetBundle::LoadFromFile(folder_ + name) : nullptr;
    if (!bundle) {
        engine::Log::Error(engine::Format("【加载AssetBundle】{0}加载失败", name));
        return;
    }
    open_[name] = bundle;
    // One scene entry is enough to treat the whole bundle as a scene bundle; its other entries are
    // then not read.
    const bool isScene = std::any_of(bundle->entries().begin(), bundle->entries().end(), [](const auto& entry) {
        return engine::KindFromName(entry.kind) == engine::AssetKind::SceneAsset;
    });
    if (isScene) {
        LoadScenes(name, *bundle);
    } else {
        LoadAssets(name, *bundle);
    }
}

void TestLoadAllAssetBundle::LoadScenes(const std::string& name, const engine::AssetBundle& bundle) {
    const std::string wanted = SceneNameOf(name);
    // Names are compared in lower case, but the scene is registered and loaded under the
    // configured spelling: bundle "scene/town.ab" finds "Town" and loads it as "Town". A scene
    // that is not configured is only warned about.
    auto configured = std::find_if(sceneNames_.begin(), sceneNames_.end(),
                                   [&](const std::string& scene) { return Lower(scene) == wanted; });
    if (configured == sceneNames_.end()) {
        engine::Log::Warning("在场景配置SceneInfo.json中未找到场景:" + wanted);
        return;
    }
    for (const engine::BundleAssetEntry& entry : bundle.entries()) {
        if (engine::KindFromName(entry.kind) != engine::AssetKind::SceneAsset) continue;
        const std::optional<std::string> tree = bundle.ReadAssetText(entry.name);
        if (!tree || !engine::SceneManager::Get().RegisterSceneAsset(*configured, *tree)) {
            engine::Log::Error(engine::Format("【加载AssetBundle】{0}加载失败", name));
            return;
        }
        engine::SceneManager::Get().LoadSceneAsync(*configured);
        engine::Log::Info("[TestLoadAllAssetBundle] scene " + *configured + " from " + name);
        // Only the first scene entry is used, as each one would be registered under the same
        // configured name.
        return;
    }
}

void TestLoadAllAssetBundle::LoadAssets(const std::string& name, const engine::AssetBundle& bundle) {
    const auto& entries = bundle.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const engine::BundleAssetEntry& entry = entries[i];
        std::optional<std::vector<uint8_t>> bytes = bundle.ReadAssetBytes(entry.name);
        if (!bytes) {
            engine::Log::Error(engine::Format("【加载AssetBundle】{0}加载失败", name + "/" + entry.name));
            continue;
        }
        const engine::AssetKind kind = engine::KindFromName(entry.kind);
        // The bytes are moved into the asset, so they must not be used after this; the restore
        // below reads the text back from the asset just added.
        assets_.push_back(engine::CreateAsset(kind, entry.name, std::move(*bytes)));
        engine::Log::Info(
            engine::Format("[TestLoadAllAssetBundle] {0}: {1}/{2} {3}", name, i + 1, entries.size(), entry.name));
        if (!isRunInstantiate || kind != engine::AssetKind::Prefab) continue;
        engine::TemplateRestoreResult restored = engine::RestoreTemplate(assets_.back()->text());
        // A prefab that cannot be restored is logged with its reason, and the loop moves on to the
        // next entry. A restored one is placed under this component's transform.
        if (!restored.root) {
            engine::Log::Error("[TestLoadAllAssetBundle] " + name + "/" + entry.name + ": " + restored.error);
            continue;
        }
        engine::Instantiate(restored.root, transform());
    }
}

}  // namespace YarvGame::DevScenes
