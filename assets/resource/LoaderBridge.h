#pragma once
// Puts the bundle loader behind the resource module and the delayed-removal watcher. A loaded template
// asset is handed out as a scene-object template (one per asset while it lives) so that pools can make
// instances of it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/resource/AssetBundleExtManager.h"
#include "assets/resource/IResourceLoader.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::AssetBundleModule {
class AssetBundleLoader;
}
namespace engine {
class Prefab;
}

namespace YarvGame {

class LoaderBridge final : public IResourceLoader, public IDelayRemoveSource {
public:
    using LoaderSource = std::function<AssetBundleModule::AssetBundleLoader*()>;

    // Without a source: the bundle module root's loader.
    explicit LoaderBridge(LoaderSource source = {});
    ~LoaderBridge() override;

    // Makes a bridge over the root's loader the resource module's loader and the watcher's source, the
    // resource module's LoadLuaFile the bundle source of the script reader, and its template and built-in
    // loads those of the configuration holder and the custom resource configuration.
    static std::shared_ptr<LoaderBridge> Install();

    void LoadPrefabAsync(const std::string& name, std::function<void(engine::Object*)> done,
                         const std::string& referenceKey) override;
    engine::SceneObject* LoadPrefabSync(const std::string& name, const std::string& referenceKey) override;
    void ReleaseResource(const std::string& name, const std::string& referenceKey, bool isPrefab) override;
    void LoadVideoClipAsync(const std::string& name, std::function<void(engine::Object*)> done) override;
    std::optional<std::string> LoadConfigString(const std::string& file, const std::string& ext) override;
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string& file, const std::string& ext) override;
    std::optional<std::vector<uint8_t>> LoadLua(const std::string& file) override;
    std::string ConfigVariantName() const override;
    std::string LanguageVariantName() const override;
    bool CheckAndListenLoadFinish(std::function<void()> action) override;
    std::optional<std::string> AssetBundleName(const std::string& asset, engine::AssetKind kind) override;
    void LoadAssetAsync(const std::string& bundle, const std::string& asset, engine::AssetKind kind,
                        std::function<void(engine::Object*)> done) override;
    void ForceRemoveDelayAB() override;

    void SubscribeDelayRemove(std::function<void(float deadline)> handler) override;
    void UnsubscribeDelayRemove() override;
    void CheckDelayRemoveAB() override;

    // The scene-object template standing for a loaded template asset; null for null.
    engine::SceneObject* TemplateFor(engine::Prefab* prefab);

private:
    AssetBundleModule::AssetBundleLoader* Loader() const;

    struct Made {
        engine::Handle<engine::Object> asset;
        engine::Handle<engine::SceneObject> root;
    };
    LoaderSource source_;
    std::map<int32_t, Made> templates_;  // by the asset's instance id
    // The loader's notice chain cannot drop a handler; the bridge's own handler is swapped instead.
    std::shared_ptr<std::function<void(float)>> delayHandler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool chained_ = false;
    AssetBundleModule::AssetBundleLoader* chainedTo_ = nullptr;
};

}  // namespace YarvGame
