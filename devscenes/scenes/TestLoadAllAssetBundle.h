#pragma once
// A smoke test of a bundle build: opens every bundle of the project's bundle folder with its dependencies,
// loads each scene and every asset, and puts the templates into the scene, so that a broken bundle, a
// stray variant or an unconfigured scene shows in the log before the build ships. It only reads.
//
// The manifest bundle "Android" holds the manifest text as its asset "AssetBundleManifest".

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"

namespace YarvGame::DevScenes {

class TestLoadAllAssetBundle : public engine::Component {
public:
    static constexpr const char* kManifestBundle = "Android";
    static constexpr const char* kManifestAsset = "AssetBundleManifest";

    std::string scene_config = "Assets/LuaFramework/Config/client/SceneInfo.json";
    std::vector<std::string> defaultScenes;
    bool isRunInstantiate = true;

    TestLoadAllAssetBundle() = default;
    // A copy opens its own bundles when it runs.
    TestLoadAllAssetBundle(const TestLoadAllAssetBundle& other);
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<TestLoadAllAssetBundle>(*this);
    }

    void Start() override { Run(); }
    void OnDestroy() override;
    void Run();

    // The data path with "Assets" replaced by "AssetBundles", then "/Android/".
    static std::string BundleFolder();
    const std::vector<std::string>& sceneNames() const { return sceneNames_; }
    const std::map<std::string, std::shared_ptr<engine::AssetBundle>>& openBundles() const { return open_; }

private:
    void CollectSceneNames();
    void LoadWithDependencies(const engine::AssetBundleManifest& manifest, const std::string& name);
    void LoadBundle(const std::string& name);
    void CloseSiblingVariant(const std::string& name);
    void LoadScenes(const std::string& name, const engine::AssetBundle& bundle);
    void LoadAssets(const std::string& name, const engine::AssetBundle& bundle);

    std::string folder_;
    std::vector<std::string> sceneNames_;
    std::map<std::string, std::shared_ptr<engine::AssetBundle>> open_;
    std::vector<std::unique_ptr<engine::Asset>> assets_;
};

}  // namespace YarvGame::DevScenes
