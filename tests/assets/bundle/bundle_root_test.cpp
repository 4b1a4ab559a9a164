#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/Utility.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "startup/leveldownload/ChangeDownloadModeGUI.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "platform/device/DeviceTool.h"
#include "tests/assets/bundle/BundleTestEnv.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::AssetBundleModule;
using bundletest::BundleEnv;

namespace {

std::vector<std::string> g_calls;

// The query adds no entry to the list, so the exact comparisons do not depend on how often the
// manager asks.
struct RecordingUpdater : IAssetBundleUpdaterPart {
    void Initialize() override { g_calls.push_back("updater.Initialize"); }
    void OnUpdate() override { g_calls.push_back("updater.OnUpdate"); }
    void Stop() override { g_calls.push_back("updater.Stop"); }
    bool IsSpecialDownloaded(const std::string&) const override { return false; }
};

struct RecordingLoader : IAssetBundleLoaderPart {
    // Static because the manager makes its loader through a factory and the tests hold no pointer
    // to it. It outlives a test, so SetUp puts it back to 0.
    static inline int pending = 0;
    void Initialize() override { g_calls.push_back("loader.Initialize"); }
    void UpdateAssetBundleLoad() override { g_calls.push_back("loader.UpdateAssetBundleLoad"); }
    void UpdateAssetLoad() override { g_calls.push_back("loader.UpdateAssetLoad"); }
    // Stays true while a test leaves pending above 0, which is what holds
    // AssetBundleManager::Reset back.
    bool IsLoadingAB() const override { return pending > 0; }
    void Reset() override { g_calls.push_back("loader.Reset"); }
    const std::vector<std::string>& ActiveVariants() const override { return variants; }
    const engine::AssetBundleManifest* AssetBundleManifestObject() const override { return nullptr; }
    std::string RemapVariantName(const std::string& n) override { return n; }
    std::vector<std::string> variants;
};

struct RecordingPatch : IAssetBundleCheckPatchPart {
    void OnUpdate() override { g_calls.push_back("patch.OnUpdate"); }
    void Stop() override { g_calls.push_back("patch.Stop"); }
};

class BundleRoot : public BundleEnv {
protected:
    // The base set-up has to run first: config_ starts as a null pointer and is written through at
    // the end.
    void SetUp() override {
        BundleEnv::SetUp();
        g_calls.clear();
        RecordingLoader::pending = 0;
        AssetBundleManager::SetPartFactories({[] { return std::make_unique<RecordingUpdater>(); },
                                              [] { return std::make_unique<RecordingLoader>(); },
                                              [] { return std::make_unique<RecordingPatch>(); }});
        // No resource server: the machine is left at its start and only its step is looked at.
        config_->selectDownloadMode = DownloadABMode::DontDownloadAB;
    }
};

}  // namespace

TEST_F(BundleRoot, TickRunsThePartsInOrderOnlyOnceInitialised) {
    AssetBundleManager::Tick();
    EXPECT_TRUE(g_calls.empty());

    AssetBundleManager::Initialize(locator_, nullptr);
    // The loader is initialised before the updater, the reverse of their order within a tick.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"loader.Initialize", "updater.Initialize"}));
    EXPECT_EQ(fm().nowStep, ABFileManagerInitStep::Start);
    ASSERT_NE(AssetBundleManager::GetInst(), nullptr);
    EXPECT_EQ(AssetBundleManager::GetInst()->sceneObject()->name(), "AssetBundleManager");

    g_calls.clear();
    // Goes through the player's frame instead of calling Tick, so it also shows that Initialize
    // left a live component in the world.
    engine::Player::Step(1.0f / 60);  // the component's per-frame hook
    EXPECT_EQ(g_calls, (std::vector<std::string>{"updater.OnUpdate", "loader.UpdateAssetBundleLoad",
                                                 "loader.UpdateAssetLoad", "patch.OnUpdate"}));
    EXPECT_NE(fm().nowStep, ABFileManagerInitStep::Start) << "the file manager ticked first";
}

TEST_F(BundleRoot, DownloadModeWithUiWaitsForTheChooser) {
    // Both answers run against the same static manager, so the second round starts from what the
    // first one left.
    for (bool ok : {true, false}) {
        ChangeDownloadModeGUI::InstallChooser();  // the chooser window, as the start-up installer gives it
        config_->selectDownloadMode = DownloadABMode::DownloadABWithUI;
        g_calls.clear();
        engine::ScopedLogCapture cap;
        AssetBundleManager::Initialize(locator_, nullptr);
        AssetBundleManager::Tick();
        EXPECT_TRUE(g_calls.empty()) << "nothing initialised or ticked before the choice";
        // The first round ended with this flag true, so in the second round the check also shows
        // that starting again takes it back.
        EXPECT_FALSE(AssetBundleManager::isInitOkAssetBundleMoudle);
        engine::SceneObject* host = engine::SceneObject::Find("ChangeDownloadModeGUI");
        ASSERT_NE(host, nullptr);
        auto* chooser = host->GetComponent<ChangeDownloadModeGUI>();
        ASSERT_NE(chooser, nullptr);
        EXPECT_TRUE(chooser->can_cancel);
        engine::Gui::RunPass();
        engine::Gui::Click(ok ? "确定" : "取消");
        engine::Gui::RunPass();
        EXPECT_EQ(AssetBundleManager::IsNeedDownloadAssetBundle, ok);
        EXPECT_TRUE(AssetBundleManager::isInitOkAssetBundleMoudle);
        // Cancelling still initialises the parts; the two answers differ only in the download flag
        // and the logged line.
        EXPECT_EQ(g_calls, (std::vector<std::string>{"loader.Initialize", "updater.Initialize"}));
        EXPECT_TRUE(cap->Contains(ok ? "[AssetBundleFileManager]选择更新下载模式"
                                     : "[AssetBundleFileManager]取消选择更新下载模式"));
        // The window's object goes before the next round, so that Find there can only meet the new
        // one.
        engine::DestroyImmediate(host);
    }
    engine::Slots::ResetAll();
}

TEST_F(BundleRoot, ModesSetTheDownloadFlag) {
    struct Case {
        int mode;
        bool initialised;
        bool download;
    };
    for (Case c : {Case{0, true, false}, Case{2, true, true}, Case{7, false, false}}) {
        config_->selectDownloadMode = static_cast<DownloadABMode>(c.mode);
        // Cleared for each case because the flag is static: the true set by mode 2 could otherwise
        // still stand when mode 7, which initialises nothing, is checked.
        AssetBundleManager::IsNeedDownloadAssetBundle = false;
        AssetBundleManager::Initialize(locator_, nullptr);
        EXPECT_EQ(AssetBundleManager::isInitOkAssetBundleMoudle, c.initialised) << c.mode;
        EXPECT_EQ(AssetBundleManager::IsNeedDownloadAssetBundle, c.download) << c.mode;
    }
}

TEST_F(BundleRoot, ResetWaitsFrameByFrameForPendingLoads) {
    AssetBundleManager::Initialize(locator_, nullptr);
    RecordingLoader::pending = 1;
    g_calls.clear();
    auto* hostObject = engine::SceneObject::Create("reset-host");
    // A bare component, there only to run the routine, so the wait does not hang on the manager's
    // own object.
    struct Host : engine::Component {};
    auto* h = hostObject->AddComponent<Host>();
    h->StartRoutine(AssetBundleManager::Reset());
    // Both stops are recorded before any frame has run: the routine does this much as soon as it
    // is started.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"updater.Stop", "patch.Stop"}));
    EXPECT_EQ(fm().nowState, ABFileManagerInitStepState::Pause);
    for (int i = 0; i < 3; ++i) engine::Player::Step(1.0f / 60);
    // Counts one entry instead of comparing the whole list, as the frames in between may record
    // ticks too.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "loader.Reset"), 0);
    EXPECT_NE(Locator::Inst(), nullptr);
    RecordingLoader::pending = 0;
    // Two frames are allowed for the routine to notice that nothing is pending and finish; the
    // test does not fix which of them resets the loader.
    engine::Player::Step(1.0f / 60);
    engine::Player::Step(1.0f / 60);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "loader.Reset"), 1);
    EXPECT_EQ(Locator::Inst(), nullptr);
}

TEST(BundleConfig, SetXorPadsTheKeyToWholeBlocks) {
    testsupport::ScopedManualClock clock;
    // Pins the zone so that the expected minute counts do not vary with the machine's; tzset makes
    // the C library take it up.
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        int64_t utcMs;
        std::string desKey;
    };
    // 2026: an 8-digit minute count stays as it is; 2200: 9 digits are padded to 16.
    const int64_t y2026 = 1767225600000;
    const int64_t y2200 = 7258118400000;
    // For 2200 the count is 7258118400000 / 60000 = 120968640, nine digits, so seven zeros bring
    // the text to 16. For 2026 it is 29453760, already eight.
    for (Case c :
         {Case{y2026, std::to_string(y2026 / 60000)}, Case{y2200, std::to_string(y2200 / 60000) + "0000000"}}) {
        clock->SetUtcMilliseconds(c.utcMs);
        AssetBundleConfig cfg;
        cfg.SetXOR(true);
        // The numeric key keeps the bare minute count; only the text key is padded.
        EXPECT_EQ(cfg.XORKey, c.utcMs / 60000);
        EXPECT_EQ(cfg.DESKey, c.desKey);
        cfg.SetXOR(false);
        EXPECT_EQ(cfg.XORKey, 0);
        EXPECT_EQ(cfg.DESKey, "");
    }
}

TEST(BundleLocator, GameLocatorAnswers) {
    YarvGame::ZQAssetBundleLocator locator;
    // The game's receiver, as the exception receivers' installer gives it; made once and kept.
    DownLoadExceptionReceiver::InstallFactories();
    auto* first = locator.ExceptionHandler();
    EXPECT_NE(dynamic_cast<DownLoadExceptionReceiver*>(first), nullptr);
    EXPECT_EQ(locator.ExceptionHandler(), first);
    engine::Slots::ResetAll();
    EXPECT_TRUE(locator.Variants().empty());
    EXPECT_FALSE(locator.CacheAllUsedAssets());
    // With the slots just emptied no device answers, so this is the locator's own fallback.
    EXPECT_EQ(locator.DelayRemoveTime(), 15.0f);
    // With the device installed, the time is the device rating's: none while delayed removal is off.
    YarvGame::Device::InstallDevice();
    YarvGame::Device::DeviceRating::EnableDelayRemove = false;
    EXPECT_EQ(locator.DelayRemoveTime(), 0.0f);
    YarvGame::Device::DeviceRating::EnableDelayRemove = true;
    YarvGame::Device::DeviceRating::DelayRemoveTime = 40;
    EXPECT_EQ(locator.DelayRemoveTime(), 40.0f);
    YarvGame::Device::DeviceRating::Reset();
    engine::Slots::ResetAll();

    engine::ScopedLogCapture cap;
    // The instance is static and may be left from an earlier test, so it is cleared explicitly
    // before the error is reported.
    Locator::SetInst(nullptr);
    Locator::LoadResError("ignored without a locator");
    EXPECT_FALSE(cap->Contains("ignored without a locator"));
}

TEST(BundleUtility, PlatformFolderNames) {
    using P = RuntimePlatform;
    const std::vector<std::pair<P, std::optional<std::string>>> cases = {{P::OSXPlayer, "OSX"},
                                                                         {P::WindowsPlayer, "Windows"},
                                                                         {P::IPhonePlayer, "iOS"},
                                                                         {P::Android, "Android"},
                                                                         {P::WebGLPlayer, "WebGL"},
                                                                         {P::OSXEditor, std::nullopt},
                                                                         {P::WindowsEditor, std::nullopt},
                                                                         {P::LinuxPlayer, std::nullopt}};
    for (const auto& [p, name] : cases) EXPECT_EQ(Utility::GetPlatformForAssetBundles(p), name);
    EXPECT_EQ(Utility::GetPlatformName(), "Android");
    // Only the low byte of the key counts: 256 + 0x0f acts as 0x0f, and XOR turns 0x00 into 0x0f,
    // 0xff into 0xf0 and 0x10 into 0x1f.
    EXPECT_EQ(Utility::EncryptBuff({0x00, 0xff, 0x10}, 256 + 0x0f), (std::vector<uint8_t>{0x0f, 0xf0, 0x1f}));
}

TEST_F(BundleRoot, DestroyedComponentIsNotKeptAndInitializeMakesANewOne) {
    AssetBundleManager::Initialize(locator_, nullptr);
    auto* first = AssetBundleManager::GetInst();
    ASSERT_TRUE(first);
    engine::DestroyImmediate(first->sceneObject());
    EXPECT_EQ(AssetBundleManager::GetInst(), nullptr);
    // Taken while no component exists, so the file manager can be reached without one. The same
    // address after the next Initialize means that references to it outlast the component.
    auto* parts = &AssetBundleManager::fileManager();
    AssetBundleManager::Initialize(locator_, nullptr);
    EXPECT_NE(AssetBundleManager::GetInst(), nullptr);
    EXPECT_EQ(&AssetBundleManager::fileManager(), parts) << "the working parts live on";
}
