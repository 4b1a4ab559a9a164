#pragma once
// The whole start-up chain against loopback peers: nginx serves the web configuration of group g1 (as the
// version step's tests do) and, under "patch", a resource server packed from the same bundles as the
// package, so nothing is to be downloaded. The controller's world is that of ControllerFixture, with the
// package and data folders on disk, the bundle module's parts installed and the login scene registered.
// Frames advance the manual clock by `dt` and give the HTTP threads a moment.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/module/BundleModuleAssembly.h"
#include "assets/resource/ResourceModule.h"
#include "engine/io/Files.h"
#include "engine/scene/SceneManager.h"
#include "engine/web/WebRequest.h"
#include "foundation/config/assets/ZQAssetBundleConfig.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "startup/steps/InternetReachability.h"
#include "startup/steps/WebConfigFiles.h"
#include "tests/startup/ControllerFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/nginx/NginxServer.h"

namespace controllertest {

// The packed package and resource server ("pkg", "server"); the test defines where they are.
std::string ControllerFixtures();

class ChainReachability : public YarvGame::StartUp::IInternetReachability {
public:
    YarvGame::StartUp::NetworkReachability internetReachability() const override {
        return YarvGame::StartUp::NetworkReachability::ReachableViaLocalAreaNetwork;
    }
};

class ChainTest : public ControllerTest {
protected:
    static void SetUpTestSuite() { server = new testsupport::NginxServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        ControllerTest::SetUp();
        namespace fs = std::filesystem;
        namespace ab = YarvGame::AssetBundleModule;
        ab::AssetBundleManager::DestroyForTests();
        ab::InstallBundleModuleParts();
        fs::copy(ControllerFixtures() + "/pkg", package.path(), fs::copy_options::recursive);
        engine::PlatformInfo info = *engine::Platform::Info();
        info.packagePath = package.str();
        info.streamingAssetsPath = package.str();
        info.persistentDataPath = data.str();
        engine::Platform::Set(info);
        engine::PlayerPrefs::Open((data / "prefs.json").string());
        YarvGame::Resource::YarvPlayerPrefs::ResetCache();
        ab::AssetBundleFileManager::ResetPathsForTests();
        engine::Player::AddFrameSystem("web", [] { engine::WebRequest::StepAll(); });
        YarvGame::StartUp::InternetReachability::Set(std::make_shared<ChainReachability>());
        engine::SceneManager::Get().RegisterSource(StartUpController::kLoginScene, [](engine::Scene& scene) {
            engine::SceneManager::Get().CreateRoot(scene, "LoginRoot");
        });

        {
            using namespace YarvGame::Language;
            auto group = std::make_shared<LanguageConfigGroup>();
            LanguageConfig cn{SystemLanguage::Chinese, "中文", "cn", "vo_cn", {}};
            for (int i = 0; i < 40; ++i) cn.BundleStringList.push_back("B" + std::to_string(i) + ":{0}");
            group->languageConfigs = {cn};
            languageGroup = group;
        }
        WritePackageFile("logo_config.json", R"([{"id":1,"time":0,"logo_type":4}])");
        WritePackageFile("web_server_url.json", "{\"urls\":[\"" + server->Url("web/") + "\"]}");
        WritePackageFile("Android/client_version", "1.5.0.0");
        fs::remove_all(server->root() / "web");
        fs::remove_all(server->root() / "patch");
        fs::copy(ControllerFixtures() + "/server", server->root() / "patch", fs::copy_options::recursive);
        server->WriteFile("patch/Android/client_version", "1.5.0.0");
        Web("package_config.json", "[]");
        Web("group.json", R"([{"id":1,"name":"main","version":"9.0.0","group":"g1",
            "channels":[{"id":"3000000","urls":["http://dl.example/3.apk"]}]}])");
        Web("g1/notice.json", "[]");
        Web("g1/server_list.json", R"({"logins":[],"games":[{"id":1,"name":"S1","logins":["l:1"],"urls":["g:1"]}]})");
        Web("g1/web_config.json",
            R"({"version_min":"1.0.0.0","version_max":"1.9.0.0","patch_urls":[")" + server->Url("patch") + R"("]})");
        Web("g1/debug.json", R"({"show_clear_cache_btn":true,"max_mb_download_silently":50})");
    }
    void TearDown() override {
        YarvGame::StartUp::InternetReachability::Set(nullptr);
        YarvGame::ResourceModule::messageOkCallBack = nullptr;
        YarvGame::ResourceModule::messageOkCancelCallBack = nullptr;
        YarvGame::ResourceModule::assetsNeedUpdate = nullptr;
        YarvGame::StartUp::WebConfig::Reset();
        ControllerTest::TearDown();
        YarvGame::AssetBundleModule::AssetBundleManager::DestroyForTests();
        YarvGame::AssetBundleModule::AssetBundleFileManager::ResetPathsForTests();
    }

    void WritePackageFile(const std::string& name, const std::string& text) {
        package.Write(name, text);
        source->packageFiles[name] = text;
    }
    static void Web(const std::string& path, const std::string& content) { server->WriteFile("web/" + path, content); }

    // The controller with a bundle configuration that downloads bundles, and the language group of the
    // panels' world.
    StartUpController* CreateForChain() {
        StartUpController* c = Create();
        auto config = std::make_shared<YarvGame::ZQAssetBundleConfig>();
        config->IncludeAssetBundle = true;
        config->selectDownloadMode = YarvGame::AssetBundleModule::DownloadABMode::DownloadABNoUI;
        c->assetBundleConfig = config;
        c->languageConfigGroup = languageGroup;
        return c;
    }

    void ChainFrame() {
        Frame(dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Frames until `done` holds; false after `maxFrames`.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            ChainFrame();
        }
        return done();
    }

    static inline testsupport::NginxServer* server = nullptr;
    testsupport::TempDir package{"yarv-chain-package"};
    testsupport::TempDir data{"yarv-chain-data"};
    std::shared_ptr<const YarvGame::Language::LanguageConfigGroup> languageGroup;
    float dt = 0.1f;
};

}  // namespace controllertest
