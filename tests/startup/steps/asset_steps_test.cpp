// Steps 4 and 5 against a resource server: the bundle module started, the update decided, confirmed,
// downloaded and preloaded, a stop in the middle of a download, and the polled form of the same work.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleConfig.h"
#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/IAssetBundleLocator.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/loader/AssetBundleLoader.h"
#include "assets/module/BundleModuleAssembly.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "startup/framework/StartUpModule.h"
#include "startup/steps/ResourceSteps.h"
#include "tests/startup/StepProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/nginx/NginxServer.h"

using namespace YarvGame::StartUp;
namespace ab = YarvGame::AssetBundleModule;
namespace fs = std::filesystem;

namespace {

std::string Fixture(const std::string& name) { return std::string(YARV_STARTUP_RES_FIXTURES) + "/" + name; }

// Runs both steps against a local server, with the user's answers held back as callbacks that a
// case calls when it wants. Two cases call SetUp and TearDown themselves for each table row, so
// both must be repeatable within one fixture object.
class AssetSteps : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        // Every case starts from a fresh install: no downloads, no preferences.
        fs::remove_all(data.path());
        fs::create_directories(data.path());
        // Has to follow Clean, which empties all the slots.
        ab::InstallBundleModuleParts();
        engine::PlatformInfo info;
        info.streamingAssetsPath = Fixture("pkg");
        info.packagePath = info.streamingAssetsPath;
        info.persistentDataPath = data.str();
        engine::Platform::Set(info);
        // Comes after the new platform info is set, so the paths are taken from this case's
        // folders.
        ab::AssetBundleFileManager::ResetPathsForTests();
        engine::PlayerPrefs::Open((data / "prefs.json").string());
        YarvGame::Resource::YarvPlayerPrefs::ResetCache();
        config = std::make_shared<ab::AssetBundleConfig>();
        config->IncludeAssetBundle = true;
        config->selectDownloadMode = ab::DownloadABMode::DownloadABNoUI;
        locator = std::make_shared<YarvGame::ZQAssetBundleLocator>();
        locator->SetConfig(config);
        // Boxes are not shown but recorded with their number of buttons, which tells the two
        // callbacks apart. The OK action is kept for the case to run; the Cancel action is
        // dropped.
        StartUpModule::messageOkCallBack = [this](MessageType kind, int32_t code, std::function<void()> ok) {
            boxes.push_back({kind, code, 1});
            lastOk = std::move(ok);
        };
        StartUpModule::messageOkCancelCallBack = [this](MessageType kind, int32_t code, std::function<void()> ok,
                                                        std::function<void()>) {
            boxes.push_back({kind, code, 2});
            lastOk = std::move(ok);
        };
    }
    void TearDown() override {
        // A download may still be running, and it must be stopped before Clean destroys the bundle
        // manager. The updater can be null when that manager is already gone.
        if (auto* updater = ab::AssetBundleUpdater::Get()) updater->Stop();
        Clean();
    }
    static void Clean() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        ab::AssetBundleManager::DestroyForTests();
        AssetUpdate::Reset();
        // These callbacks are static but capture the fixture, so one left behind would call into a
        // destroyed object.
        YarvGame::ResourceModule::messageOkCallBack = nullptr;
        YarvGame::ResourceModule::messageOkCancelCallBack = nullptr;
        YarvGame::ResourceModule::assetsNeedUpdate = nullptr;
        StartUpModule::messageOkCallBack = nullptr;
        StartUpModule::messageOkCancelCallBack = nullptr;
        engine::PlayerPrefs::Reset();
        engine::Platform::Reset();
    }

    // The resource server holds `pack` (a server layout made from the fixtures).
    void Serve(const std::string& pack) {
        // The server folder is not emptied between table rows, so a later pack is laid over the
        // earlier one and must overwrite the files they share.
        fs::copy(Fixture(pack), server.root(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // Belongs before RunStep4, which looks for updates at this address.
        locator->SetDownloadPath({server.BaseUrl()});
    }

    // Runs frames until the condition holds, or returns false at the deadline. The deadline and
    // the short sleep use real time because the downloads do, while each frame moves game time by
    // 1/60 s. A condition that already holds costs no frame.
    template <class Pred>
    bool PumpUntil(Pred done, int seconds = 10) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::Player::Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Step 4 to its end; the update prompt is recorded.
    void RunStep4() {
        auto step = std::make_shared<StartResourceSystem>();
        resource = std::make_shared<SubStepResourceSystem>();
        resource->assetBundleLocator = locator;
        // The question is only noted: nothing is downloaded until a case calls confirm.
        resource->assetsNeedUpdateCallback = [this](int64_t size, std::function<void()> ok) {
            prompts.push_back(size);
            confirm = std::move(ok);
        };
        step->BindSubSteps({resource});
        step->stepEndCallBack = [this] { ++step4Ends; };
        step->Start();
        // The counter must be 0 on entry, or the wait is over before the step has run. A failure
        // here leaves only this helper, and the calling case goes on.
        ASSERT_TRUE(PumpUntil([this] { return step4Ends > 0; }));
    }

    // Step 5 as the start-up sequence builds it: statistics, update, statistics, preload, statistics.
    void BuildStep5(bool maintenance) {
        step5 = std::make_shared<StartUpStep>("AssetUpdate");
        auto journalled = [this](const char* what) {
            auto probe = std::make_shared<startuptest::Probe>(journal, what);
            probe->onStart = [](startuptest::Probe& p) { p.FinishAndPause(); };
            return probe;
        };
        update = std::make_shared<SubStepAssetsUpdate>();
        update->IsServerMaintenanceDuring = maintenance;
        update->assetsUpdateEnd = std::function<void(int32_t)>([this](int32_t id) { groupEnds.push_back(id); });
        // Only the number of reports is kept, as the figures depend on the speed of the download.
        update->assetsUpdate = std::function<void(int32_t, float, float, int64_t, int64_t)>(
            [this](int32_t, float, float, int64_t, int64_t) { ++progressReports; });
        preload = std::make_shared<SubStepAssetsPreload>();
        preload->assetsPreload = std::make_shared<AssetsPreload>();
        // One small set of bundles is enough to make the preload do real work.
        preload->assetsPreload->bundlePreload.Configs = {"config/tables"};
        preload->assetsPreload->preloadCallback = [this] { journal->push_back("preloadCallback"); };
        step5->BindSubSteps({journalled("stats1"), update, journalled("stats2"), preload, journalled("stats3")});
        step5->stepEndCallBack = [this] { journal->push_back("end"); };
    }
    // The journal must be cleared between rounds, or the "end" of the previous one counts for the
    // new one.
    bool Step5Ended() const { return !journal->empty() && journal->back() == "end"; }
    // The mark records that level 0 is completely downloaded; a skipped or partial update must not
    // set it.
    static bool LevelZeroMarked() { return ab::DownloadStepCacheManager::GetCacheDownloadLevel() == 0; }

    struct Box {
        MessageType kind;
        int32_t code;
        int buttons;
    };

    testsupport::TempDir data{"yarv-asset-steps"};
    testsupport::NginxServer server{[] {
        testsupport::NginxServer::Options o;
        // Applies to addresses made with SlowUrl; the case that stops a download is the one that
        // uses them.
        o.slowRate = 200;
        return o;
    }()};
    std::shared_ptr<ab::AssetBundleConfig> config;
    std::shared_ptr<YarvGame::ZQAssetBundleLocator> locator;
    std::shared_ptr<SubStepResourceSystem> resource;
    std::shared_ptr<StartUpStep> step5;
    std::shared_ptr<SubStepAssetsUpdate> update;
    std::shared_ptr<SubStepAssetsPreload> preload;
    // Shared with the probes, which keep their own reference and write to the same list.
    startuptest::Journal journal = std::make_shared<std::vector<std::string>>();
    std::vector<Box> boxes;
    std::function<void()> lastOk;
    std::vector<int64_t> prompts;
    // Stays callable after its first use, which lets a case answer the same question twice.
    std::function<void()> confirm;
    std::vector<int32_t> groupEnds;
    int progressReports = 0;
    int step4Ends = 0;
    engine::ScopedLogCapture capture;
};

TEST_F(AssetSteps, Step4EndsWithoutThePauseFlagAndRelaysTheResourceBoxes) {
    Serve("server_v1");
    RunStep4();
    EXPECT_EQ(step4Ends, 1);
    EXPECT_EQ(resource->state, SubStepState::End);
    // The sub-step finishes without the pause flag, unlike the update in step 5, which pauses
    // while it waits for an answer.
    EXPECT_FALSE(resource->IsPause());
    EXPECT_TRUE(capture->Contains("[Login.Step4]第四步，初始化资源管理系统" + std::string(90, '-')));
    EXPECT_TRUE(capture->Contains("[Login.Step4]第四步，初始化资源管理系统结束" + std::string(86, '-')));

    // The resource module's boxes, through both of the callbacks it was given.
    struct Case {
        YarvGame::ResourceMessageType msg;
        bool shown;
        MessageType kind;
    };
    // None means that there is nothing to tell, so no box may appear for it through either
    // callback.
    for (const Case& c : {Case{YarvGame::ResourceMessageType::Unknown, true, MessageType::Unknown},
                          Case{YarvGame::ResourceMessageType::NetworkError, true, MessageType::NetworkError},
                          Case{YarvGame::ResourceMessageType::None, false, MessageType::None}}) {
        SCOPED_TRACE(int(c.msg));
        // Installed by step 4, the two callbacks differ only in the number of buttons; kind and
        // code are the same for both.
        for (int buttons : {1, 2}) {
            boxes.clear();
            lastOk = nullptr;
            int oks = 0, cancels = 0;
            if (buttons == 1)
                YarvGame::ResourceModule::messageOkCallBack(c.msg, [&oks] { ++oks; });
            else
                YarvGame::ResourceModule::messageOkCancelCallBack(
                    c.msg, [&oks] { ++oks; }, [&cancels] { ++cancels; });
            if (!c.shown) {
                EXPECT_TRUE(boxes.empty());
                continue;
            }
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].kind, c.kind);
            EXPECT_EQ(boxes[0].code, 10502);
            EXPECT_EQ(boxes[0].buttons, buttons);
            // The answer has to travel back through the relay to the resource module's own action,
            // exactly once.
            lastOk();
            EXPECT_EQ(oks, 1);
        }
    }
}

// Four ways to have nothing to download. The first two skip the check and leave level 0 unmarked;
// in the other two the check ran and found level 0 complete, so it is marked.
TEST_F(AssetSteps, Step5DecidesByMaintenanceModeAndPatchSize) {
    struct Case {
        const char* what;
        const char* server;
        bool maintenance;
        ab::DownloadABMode mode;
        const char* line;
        bool marked;
    };
    const std::vector<Case> cases = {
        {"maintenance", "server_v2", true, ab::DownloadABMode::DownloadABNoUI,
         "[Login.Step5]服务器维护中，跳过热更步骤", false},
        {"package mode", "server_v2", false, ab::DownloadABMode::DontDownloadAB,
         "[Login.Step5]模拟模式不需要热更，跳过热更步骤", false},
        {"up to date", "server_v1", false, ab::DownloadABMode::DownloadABNoUI, "[Login.Step5]不需要热更，跳过热更步骤",
         true},
        {"only a later level changed", "server_divided_l1", false, ab::DownloadABMode::DownloadABNoUI,
         "[Login.Step5]不需要热更，跳过热更步骤", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a fresh install, since the level mark and the downloads of the previous
        // row would change the decision.
        SetUp();
        // SetUp does not clear what the fixture collects, so it is done here. A step4Ends left at
        // 1 would end the wait in RunStep4 too early.
        journal->clear();
        step4Ends = 0;
        prompts.clear();
        capture->Clear();
        // After SetUp, which creates a new configuration with the default mode, and before step 4
        // reads it.
        config->selectDownloadMode = c.mode;
        Serve(c.server);
        RunStep4();
        BuildStep5(c.maintenance);
        step5->Start();
        // Nothing to ask: the whole step, preload included, runs on in frames without a question.
        ASSERT_TRUE(PumpUntil([this] { return Step5Ended(); }));
        EXPECT_TRUE(prompts.empty());
        EXPECT_TRUE(capture->Contains(c.line));
        EXPECT_EQ(LevelZeroMarked(), c.marked);
        // The update writes nothing to the journal itself; that it was passed shows in stats2
        // following stats1. The preload callback must come before stats3.
        EXPECT_EQ(*journal,
                  (std::vector<std::string>{"stats1.Start", "stats2.Start", "preloadCallback", "stats3.Start", "end"}));
        EXPECT_TRUE(capture->Contains("[Login.Step5]开始预加载资源"));
        EXPECT_TRUE(capture->Contains("[Login.Step5]预加载资源结束"));
        // Stops the updater and clears the static callbacks before the next row sets them up
        // again.
        TearDown();
    }
}

TEST_F(AssetSteps, AConfirmedPatchIsDownloadedAndMarksLevelZeroOnlyWhenUndivided) {
    struct Case {
        const char* server;
        int32_t group;
        bool marked;
    };
    // The undivided server reports its download as group 1 and completes level 0. The divided one
    // reports group 0 and leaves the level unmarked.
    for (const Case& c : {Case{"server_v2", 1, true}, Case{"server_divided", 0, false}}) {
        SCOPED_TRACE(c.server);
        SetUp();
        journal->clear();
        step4Ends = 0;
        prompts.clear();
        groupEnds.clear();
        capture->Clear();
        Serve(c.server);
        RunStep4();
        BuildStep5(false);
        step5->Start();
        // The question comes during Start, with no frame in between, and the sub-step then pauses
        // until it is answered.
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_GT(prompts[0], 0);
        EXPECT_TRUE(update->IsPause());
        EXPECT_TRUE(capture->Contains("[Login.Step5]需要热更，大小：" + std::to_string(prompts[0]) + "，等待项目确认"));
        // Nothing is fetched before the user says yes.
        for (int i = 0; i < 30; ++i) engine::Player::Step(1.0f / 60);
        EXPECT_FALSE(ab::AssetBundleUpdater::Get()->IsDownloadingAB(false));
        // The statistics after the update must not start while the question is open.
        EXPECT_EQ(*journal, std::vector<std::string>{"stats1.Start"});

        // From here the sub-step resumes by itself: download, second statistics, preload and end,
        // all driven by frames.
        confirm();
        ASSERT_TRUE(PumpUntil([this] { return Step5Ended(); }));
        EXPECT_EQ(groupEnds, std::vector<int32_t>{c.group});
        EXPECT_GT(progressReports, 0);
        EXPECT_EQ(LevelZeroMarked(), c.marked);
        // Checks the result and not just the callbacks: this bundle no longer counts as missing.
        EXPECT_FALSE(ab::AssetBundleManager::fileManager().GetAssetBundleNeedDownload("ui/a.ab"));
        TearDown();
    }
}

TEST_F(AssetSteps, ADividedUpdateWithNothingLeftForItsLevelsEndsAsAFinishedDownload) {
    Serve("server_divided_l1");
    RunStep4();
    ASSERT_TRUE(ab::AssetBundleManager::fileManager().IsDivideAssetBundle());
    // Confirmed, but levels 0 to the cached level have nothing to fetch (only level 1 changed).
    SubStepAssetsUpdate confirmed;
    confirmed.assetsUpdateEnd = std::function<void(int32_t)>([this](int32_t id) { groupEnds.push_back(id); });
    bool ended = false;
    confirmed.onSubStepEnd = [&ended] { ended = true; };
    confirmed.UpdateAssets();
    EXPECT_TRUE(capture->Contains("[资源更新模块]登录之前没有L0-L0的任何资源更新"));
    // Group 0 is reported although nothing was fetched, so listeners see the same end as after a
    // real download. Without it the launch would wait for a download that never starts.
    EXPECT_EQ(groupEnds, std::vector<int32_t>{0});
    EXPECT_TRUE(ended);
    EXPECT_EQ(confirmed.state, SubStepState::End);
    EXPECT_FALSE(ab::AssetBundleUpdater::Get()->IsDownloadingAB(false));
}

// Stopping the step and stopping the download are different things: the step is over at once,
// while the updater goes on and its late result must find no listener.
TEST_F(AssetSteps, AStopMidDownloadEndsTheSubStepAtOnceAndTheLateEndAdvancesNothing) {
    Serve("server_v2");
    RunStep4();
    // The bundles come over the slow line.
    ab::AssetBundleUpdater::BaseDownloadingURLs = {server.SlowUrl("Android/")};
    BuildStep5(false);
    step5->Start();
    ASSERT_EQ(prompts.size(), 1u);
    confirm();
    // The download starts some frames after the answer, so the case waits for it before stopping.
    ASSERT_TRUE(PumpUntil([] { return ab::AssetBundleUpdater::Get()->IsDownloadingAB(false); }));
    for (int i = 0; i < 10; ++i) engine::Player::Step(1.0f / 60);
    // Makes sure that the stop below really falls into a running download; had it finished
    // already, the rest would prove nothing.
    ASSERT_TRUE(ab::AssetBundleUpdater::Get()->IsDownloadingAB(false));

    // OnStop is a routine and needs a component to run it frame by frame.
    auto host = engine::SceneObject::Create("host")->AddComponent<startuptest::RoutineHost>();
    engine::RoutineHandle stop = host->StartRoutine(step5->OnStop());
    // The update's own stop does not wait for its download: the whole step's stop is over in a few frames.
    for (int i = 0; i < 10 && stop.IsRunning(); ++i) engine::Player::Step(1.0f / 60);
    EXPECT_FALSE(stop.IsRunning());
    EXPECT_EQ(update->state, SubStepState::End);
    // The updater is left to itself; only the sub-step has ended.
    EXPECT_TRUE(ab::AssetBundleUpdater::Get()->IsDownloadingAB(false));

    // The download runs on to its end; the stopped step hears nothing of it.
    journal->clear();
    // The slow line needs more than the usual ten seconds.
    ASSERT_TRUE(PumpUntil([] { return !ab::AssetBundleUpdater::Get()->IsDownloadingAB(false); }, 30));
    // Leaves room for an end notice that arrives a few frames late.
    for (int i = 0; i < 10; ++i) engine::Player::Step(1.0f / 60);
    EXPECT_TRUE(groupEnds.empty());
    EXPECT_TRUE(journal->empty());
    // The bundles did arrive, but the mark is set by the sub-step, which no longer listens.
    EXPECT_FALSE(LevelZeroMarked());
    // And a prompt answered after the stop starts nothing.
    confirm();
    EXPECT_FALSE(ab::AssetBundleUpdater::Get()->IsDownloadingAB(false));
}

// The same work without sub-steps: the machine keeps its position in nowStep and nowState and
// moves only when OnUpdate is called. The update question still goes through the callback that
// step 4 installed.
TEST_F(AssetSteps, ThePolledMachineRunsTheSameWorkStepByStep) {
    Serve("server_v2");
    RunStep4();
    auto preloadDesc = std::make_shared<AssetsPreload>();
    preloadDesc->bundlePreload.Configs = {"config/tables"};
    std::vector<std::string> order;
    preloadDesc->preloadCallback = [&order] { order.push_back("preloaded"); };
    int stepEnds = 0;

    // Missing arguments are named and nothing starts.
    AssetUpdate::Start(nullptr, std::function<void(int32_t)>([](int32_t) {}), {}, [] {});
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "[Login.Step5]错误，初始化的时候没有传入AssetsPreload对象"));
    // The preload object is present this time, so the check reaches the empty progress callback
    // and names that instead.
    AssetUpdate::Start(preloadDesc, std::function<void(int32_t)>([](int32_t) {}), {}, [] {});
    EXPECT_TRUE(
        capture->Contains(engine::LogLevel::Error, "[Login.Step5]错误，初始化的时候没有传入AssetsUpdateCallBack方法"));
    // A refused start leaves the machine untouched, so the proper start below begins from None.
    EXPECT_EQ(AssetUpdate::nowStep, AssetsUpdateStep::None);

    AssetUpdate::Start(
        preloadDesc,
        std::function<void(int32_t)>([&order](int32_t id) { order.push_back("group" + std::to_string(id)); }),
        std::function<void(int32_t, float, float, int64_t, int64_t)>([](int32_t, float, float, int64_t, int64_t) {}),
        [&stepEnds] { ++stepEnds; });
    EXPECT_EQ(AssetUpdate::nowStep, AssetsUpdateStep::Start);
    // One poll of the machine and one engine frame, as an owner would do in its own update.
    auto poll = [] {
        AssetUpdate::OnUpdate();
        engine::Player::Step(1.0f / 60);
    };
    poll();
    poll();
    // Two polls lead from Start to the check, which asks the question and pauses.
    EXPECT_EQ(AssetUpdate::nowStep, AssetsUpdateStep::CheckAssetsUpdate);
    EXPECT_EQ(AssetUpdate::nowState, AssetsUpdateStepState::Pause);
    ASSERT_EQ(prompts.size(), 1u);
    confirm();
    // The answer moves the machine on within the call and does not wait for the next poll.
    EXPECT_EQ(AssetUpdate::nowStep, AssetsUpdateStep::AssetsUpdate);
    // The condition polls the machine itself, so each round of PumpUntil drives both the machine
    // and the engine.
    ASSERT_TRUE(PumpUntil([&] {
        AssetUpdate::OnUpdate();
        return stepEnds > 0;
    }));
    EXPECT_EQ(order, (std::vector<std::string>{"group1", "preloaded"}));
    EXPECT_EQ(AssetUpdate::nowStep, AssetsUpdateStep::End);
    EXPECT_TRUE(LevelZeroMarked());
    // The end is reported on every poll until the owner stops polling.
    AssetUpdate::OnUpdate();
    // The wait stopped at the first report, so this one poll makes it two.
    EXPECT_EQ(stepEnds, 2);
}

TEST_F(AssetSteps, AFailingStepOfTheMachinePausesItAndNamesTheStep) {
    // No bundle module at all: the check has no updater to ask.
    ab::AssetBundleManager::DestroyForTests();
    // Tells the check that bundles are to be downloaded, so it goes on to the updater that does
    // not exist.
    ab::AssetBundleManager::IsNeedDownloadAssetBundle = true;
    auto preloadDesc = std::make_shared<AssetsPreload>();
    AssetUpdate::Start(
        preloadDesc, std::function<void(int32_t)>([](int32_t) {}),
        std::function<void(int32_t, float, float, int64_t, int64_t)>([](int32_t, float, float, int64_t, int64_t) {}),
        [] {});
    // The first poll only gets past Start; the second runs the check and throws.
    AssetUpdate::OnUpdate();
    try {
        AssetUpdate::OnUpdate();
        FAIL() << "the check should have failed";
    } catch (const engine::Exception& e) {
        // The exception is passed to the caller with the name of the failing step in front, so a
        // log shows where the launch stopped.
        EXPECT_NE(std::string(e.what()).find("[Login.Step5]在CheckAssetsUpdate出现错误"), std::string::npos);
    }
    // Paused, so further polls do not run the failing check again.
    EXPECT_EQ(AssetUpdate::nowState, AssetsUpdateStepState::Pause);
}

}  // namespace
