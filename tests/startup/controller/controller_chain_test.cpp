// The start-up chain from the controller's creation to the end of step 6 against loopback peers, the cache
// reset that sends it back to step 2, the return to step 2 itself, and the tools' path to the scripts.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <typeindex>
#include <vector>

#include "audio/manager/IAudioAssets.h"
#include "startup/install/InstallStartUp.h"
#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/resource/LocalResources.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "foundation/config/assets/ZQAssetBundleConfig.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/Util.h"
#include "startup/framework/StartUpModule.h"
#include "startup/panels/StartUpUIManager.h"
#include "startup/panels/UI_MessageBox.h"
#include "startup/statistics/SubStepUploadStatistics.h"
#include "startup/steps/LanguageSteps.h"
#include "startup/steps/ResourceSteps.h"
#include "startup/steps/UI_Logo_Ctrl.h"
#include "tests/startup/ChainFixture.h"

using namespace YarvGame::StartUp;
using controllertest::ChainTest;

std::string controllertest::ControllerFixtures() { return YARV_CONTROLLER_FIXTURES; }

namespace {

bool Contains(const std::vector<int>& events, int id) {
    return std::find(events.begin(), events.end(), id) != events.end();
}

// The funnel from the first frame to the end of step 6 when nothing is downloaded.
const std::vector<int> kChain{100010, 100020, 100030, 100040, 101000, 101990, 102500, 102990, 102000,
                              103000, 103210, 103220, 103230, 103240, 103250, 103260, 103270, 103280,
                              103290, 103300, 103990, 104010, 104990, 105000, 105010, 105015, 105020,
                              105030, 105990, 106000, 106010, 106500, 106990, 107000};

class Chain : public ChainTest {
protected:
    bool Reached(int id) { return Contains(Events(), id); }
    static bool LogoShown() { return engine::World::Get().FindObjectOfType<UI_Logo_Ctrl>() != nullptr; }
    // The stages sent after the first `count`.
    static std::vector<int> Since(size_t count) {
        const std::vector<int> all = Events();
        return std::vector<int>(all.begin() + std::min(count, all.size()), all.end());
    }
};

}  // namespace

TEST_F(Chain, RunsFromTheFirstFrameToTheEndOfStepSix) {
    StartUpController* c = CreateForChain();

    // Step 1 shows the logo panel until its entry has faded in and out.
    ASSERT_TRUE(RunUntil([] { return LogoShown(); }));
    ASSERT_TRUE(RunUntil([&] { return Reached(101990); }));
    EXPECT_GE(engine::Time::unscaledTime(), 1.0f - 1e-4);

    // Step 3's sub-steps, read while it runs.
    std::vector<std::string> stepThree;
    ASSERT_TRUE(RunUntil([&] {
        if (auto step = StartUpModule::RunningStep(typeid(Version::VersionLocationAndUpdate)))
            for (const auto& sub : step->GetSubSteps()) stepThree.push_back(typeid(*sub).name());
        return !stepThree.empty();
    }));
    ASSERT_EQ(stepThree.size(), 20u);
    for (size_t i = 1; i < stepThree.size(); i += 2)
        EXPECT_EQ(stepThree[i], typeid(SubStepUploadStatistics).name()) << i;
    EXPECT_EQ(stepThree[0], typeid(Version::SubStepCheckVersion).name());
    EXPECT_EQ(stepThree[16], typeid(Version::SubStepDownloadOtherConfig).name());
    EXPECT_EQ(stepThree[18], typeid(Version::SubStepCheckBundleUpdate).name());

    // Step 4 starts half a second (of frame time) after step 3 has ended.
    ASSERT_TRUE(RunUntil([&] { return Reached(103990) || BoxPanel() != nullptr; }));
    ASSERT_TRUE(Reached(103990)) << "step 3 stopped at a message box";
    const double stepThreeEnd = engine::Time::unscaledTime();
    ASSERT_TRUE(RunUntil([] { return StartUpModule::IsStepRunning(typeid(StartResourceSystem)); }));
    const double waited = engine::Time::unscaledTime() - stepThreeEnd;
    EXPECT_GE(waited, 0.5 - 1e-4);
    EXPECT_LT(waited, 0.5 + dt + 1e-4);

    ASSERT_TRUE(RunUntil([&] { return Reached(107000); }));
    // Step 7 starts in the frame step 6 ends: the chain of steps 1 to 6 is what comes up to 107000.
    std::vector<int> upToStepSeven = Events();
    upToStepSeven.erase(std::find(upToStepSeven.begin(), upToStepSeven.end(), 107000) + 1, upToStepSeven.end());
    EXPECT_EQ(upToStepSeven, kChain);
    for (const auto& t : engine::analytics::Sdk::tracks())
        if (t.properties.value("id", 0) == 105015) {
            EXPECT_EQ(t.properties.value("patch_size", int64_t(-1)), 0);
            EXPECT_EQ(t.properties.value("server_maintain", -1), 0);
        }
    EXPECT_TRUE(c->IsPreloadAssetsOK());
    // The audio manager's mixer waits for that preload: the installers hand it the controller's flag.
    EXPECT_FALSE(YarvGame::Audio::AudioAssets::Get().PreloadDone());
    YarvGame::StartUp::InstallStartUp();
    EXPECT_TRUE(YarvGame::Audio::AudioAssets::Get().PreloadDone());
    EXPECT_EQ(c->LocatedGroup(), "g1");
    EXPECT_EQ(YarvGame::Client::LocatedGroupName, "g1");
    ASSERT_TRUE(YarvGame::Client::FileServerUrls);
    EXPECT_EQ(*YarvGame::Client::FileServerUrls, std::vector<std::string>{server->Url("web/")});
    ASSERT_TRUE(c->Locator());
    EXPECT_EQ(c->Locator()->DownloadPath(), std::vector<std::string>{server->Url("patch")});
    EXPECT_EQ(c->Locator()->Variants(), std::vector<std::string>{"vo_cn"});

    // The debug configuration is stored below the data root and loaded.
    EXPECT_EQ(c->DebugFilePath(), LuaFramework::Util::DataPath() + "g1/debug.json");
    EXPECT_TRUE(engine::Files::FileExists(c->DebugFilePath()));
    ASSERT_NE(YarvGame::DebugConfig::Instance(), nullptr);
    EXPECT_EQ(YarvGame::DebugConfig::Instance()->max_mb_download_silently, 50);
    EXPECT_NE(engine::SceneObject::Find("LoginRoot"), nullptr);
    EXPECT_NE(engine::SceneObject::Find(StartUpController::kObjectName), nullptr);
}

TEST_F(Chain, ADebugFileNameThatLeavesItsFolderIsNotStored) {
    StartUpController::debugFileName = "../x";
    StartUpController* c = CreateForChain();
    Web("x", R"({"max_mb_download_silently":7})");
    engine::ScopedLogCapture log;
    ASSERT_TRUE(RunUntil([&] { return Reached(104010) || BoxPanel() != nullptr; }));
    ASSERT_TRUE(Reached(104010));
    EXPECT_FALSE(engine::Files::FileExists(LuaFramework::Util::DataPath() + "x"));
    EXPECT_FALSE(std::filesystem::exists(data.path() / "x"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "the debug configuration is not stored"));
    // The bytes still configure the client.
    ASSERT_NE(YarvGame::DebugConfig::Instance(), nullptr);
    EXPECT_EQ(YarvGame::DebugConfig::Instance()->max_mb_download_silently, 7);
    (void)c;
}

TEST_F(Chain, AConfirmedCacheResetClearsTheCacheAndGoesBackToStepTwo) {
    StartUpController* c = CreateForChain();
    ASSERT_TRUE(RunUntil([&] { return Reached(107000); }));
    namespace prefs = YarvGame::Resource;
    prefs::YarvPlayerPrefs::SetString("TrackedKey", "v");
    prefs::YarvPlayerPrefs::SetString("KeptKey", "v", true);
    const std::string downloads = data.str() + "/Download/";
    ASSERT_TRUE(std::filesystem::exists(downloads));
    // The chain writes into the folder again as soon as step 3 runs; a file of the old cache shows the clear.
    engine::Files::AtomicWrite(downloads + "old.ab", "x");
    YarvGame::AssetBundleModule::DownloadStepCacheManager::SetDownloadFinish(0);
    const size_t before = Events().size();

    engine::ScopedLogCapture log;
    c->ResetCache();
    Frame();
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(LabelText(BoxPanel()->text_title), "B8:{0}");
    BoxPanel()->m_ActionOk();
    EXPECT_TRUE(log->Contains("ResetCache----->OK"));
    EXPECT_TRUE(LuaFramework::GameManager::m_bOnClearCache);
    // A second request while the first runs is ignored.
    c->ResetCache();
    Frame();
    EXPECT_EQ(BoxPanel(), nullptr);

    ASSERT_TRUE(RunUntil([&] { return Contains(Since(before), 108010); }));
    std::vector<int> after = Since(before);
    // Step 7 was running: its waits end on the return to step 2 and still report their stage (1070xx, 1075xx);
    // the reset's own events and the new pass are what this test reads.
    std::erase_if(after, [](int id) { return id > 107000 && id < 108000; });
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], 108000);
    EXPECT_EQ(after[1], 108010);
    EXPECT_FALSE(LuaFramework::GameManager::m_bOnClearCache);
    EXPECT_EQ(YarvGame::AssetBundleModule::DownloadStepCacheManager::GetCacheDownloadLevel(), -1);
    EXPECT_FALSE(prefs::YarvPlayerPrefs::HasKey("TrackedKey"));
    EXPECT_TRUE(prefs::YarvPlayerPrefs::HasKey("KeptKey"));
    EXPECT_FALSE(std::filesystem::exists(downloads + "old.ab"));
    // Step 2 again, without the logo, and the first-frame set-up once more.
    EXPECT_TRUE(Contains(after, 102500));
    EXPECT_TRUE(Contains(after, 100010));
    EXPECT_FALSE(Contains(after, 101000));
    EXPECT_EQ(c->Pass(), 1);

    // The chain runs to the end of step 6 again, with no logo on the way.
    bool logo = false;
    ASSERT_TRUE(RunUntil([&] {
        logo = logo || LogoShown();
        return Contains(Since(before), 107000);
    }));
    EXPECT_FALSE(logo);
}

TEST_F(Chain, WithoutAScriptHostTheReturnIsDoneWithinTheCall) {
    StartUpController* c = CreateForChain();
    ASSERT_TRUE(RunUntil([&] { return Reached(103000); }));
    const size_t before = Events().size();
    c->OnLogout();
    EXPECT_FALSE(c->IsLogout());
    EXPECT_EQ(c->Pass(), 1);
    const std::vector<int> after = Since(before);
    EXPECT_TRUE(Contains(after, 101990) && Contains(after, 102500) && Contains(after, 100010));
    EXPECT_FALSE(Contains(after, 101000));
}

TEST_F(Chain, ASecondRequestDuringAReturnOnlyRunsItsCallback) {
    StartUpController* c = CreateForChain();
    ASSERT_TRUE(RunUntil([&] { return Reached(103000); }));
    LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
    c->OnLogout();
    EXPECT_TRUE(c->IsLogout());
    int ends = 0;
    c->GotoStep2([&] { ++ends; });
    EXPECT_EQ(ends, 1);
    c->OnLogout();
    EXPECT_EQ(c->Pass(), 0);
    ASSERT_TRUE(RunUntil([&] { return !c->IsLogout(); }));
    EXPECT_EQ(c->Pass(), 1);
    Frame();
    EXPECT_EQ(c->Pass(), 1);
}

namespace {

// Scripts that report at once that they run.
class ReadyScripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name != "Main") return std::nullopt;
        return std::string("function Main() LuaFramework.LuaHelper.GetGameManager():LuaOK() end");
    }
};

}  // namespace

// The tool path against a development bundle server holding the same bundles as the package.
TEST_F(Chain, TheToolPathRunsToTheScriptsWithoutFunnelLogoOrUpdatePanel) {
    namespace fs = std::filesystem;
    fs::remove_all(server->root() / "ProjectZQ");
    fs::create_directories(server->root() / "ProjectZQ");
    fs::copy(controllertest::ControllerFixtures() + "/server", server->root() / "ProjectZQ/assets",
             fs::copy_options::recursive);
    StartUpController::developmentBundleServer = server->BaseUrl().substr(0, server->BaseUrl().size() - 1);
    auto config = std::make_shared<YarvGame::ZQAssetBundleConfig>();
    config->IncludeAssetBundle = true;
    config->selectDownloadMode = YarvGame::AssetBundleModule::DownloadABMode::DownloadABNoUI;
    // Development builds keep the bundle configuration among the built-in resources.
    auto configAsset = std::make_unique<YarvGame::ZQAssetBundleConfigAsset>(config);
    YarvGame::LocalResources::Register(YarvGame::ZQAssetBundleConfig::kResourceName, configAsset.get());
    LuaFramework::LuaLoader::SetBundleSource(std::make_shared<ReadyScripts>());
    engine::ScopedLogCapture log;

    StartUpController* c = Create(true);
    c->languageConfigGroup = languageGroup;
    ChainFrame();  // the first frame takes the server's address
    StartUpController::developmentBundleServer.clear();
    ASSERT_NE(c->Locator(), nullptr);
    EXPECT_EQ(c->Locator()->DownloadPath(), std::vector<std::string>{server->Url("ProjectZQ/assets")});
    // The second language pass runs after the asset update and again once the scripts run.
    const auto secondPasses = [&] {
        size_t n = 0;
        for (const auto& line : log->Texts(engine::LogLevel::Normal))
            if (line.find("[Login.Step6]初始化多语言系统json部分完成") != std::string::npos) ++n;
        return n;
    };
    bool logo = false;
    bool updatePanel = false;
    const auto watch = [&] {
        logo = logo || LogoShown();
        updatePanel = updatePanel || StartUpUIManager::Instance().uiResUpdateCtrl.Get() != nullptr;
    };
    const bool ready = RunUntil([&] {
        watch();
        return LuaFramework::GameManager::initialize && secondPasses() >= 2;
    });
    ASSERT_TRUE(ready) << "second language passes: " << secondPasses();
    RunUntil(
        [&] {
            watch();
            return false;
        },
        20);
    EXPECT_EQ(secondPasses(), 2u);
    EXPECT_TRUE(Events().empty()) << "no funnel event on the tool path";
    EXPECT_FALSE(logo);
    EXPECT_FALSE(updatePanel);
    EXPECT_TRUE(c->IsPreloadAssetsOK());
    EXPECT_TRUE(c->CanUnload());
    EXPECT_EQ(BoxPanel(), nullptr);
}
