/*
 * Drives the scene scheduler through its static calls, steps frames, and checks the result in the
 * scene manager, the camera and the log. A typical test registers scene names under a numeric
 * alias and calls Goto, which only starts a switch; the outcome can be judged once UntilIdle has
 * run the frames. Alias 0 stands for no current scene. GCMode and the low-memory flag are static
 * and outlast a single call, so the tables that switch scenes call SetUp again for each row.
 */
#include <gtest/gtest.h>

#include "engine/nav/NavMesh.h"
#include "scene/install/Install.h"
#include "scene/scheduler/NavMeshHelper.h"
#include "tests/scene/scheduler/SchedulerFixture.h"

namespace scenetest {
namespace {

using YarvGame::SceneSchedulerGCMode;

// Scene names are compared in lower case. "Town" and "town" under alias 3 therefore make one
// entry, and "TOWN" under alias 4 points to the very same loader object instead of a second one
// for the same scene.
TEST_F(SchedulerTest, OneLoaderPerNameSharedAcrossAliases) {
    SceneSchedulerNative::AddScene(3, "Town");
    SceneSchedulerNative::AddScene(3, "town");
    SceneSchedulerNative::AddScene(4, "TOWN");
    auto& impl = scheduler->Scheduler();
    ASSERT_EQ(impl.m_kSceneLoaders.size(), 1u);
    EXPECT_EQ(impl.m_kSceneLoaders.begin()->first, "town");
    EXPECT_EQ(impl.GetBundle(3)->m_kLoaders.size(), 1u);
    EXPECT_EQ(impl.GetBundle(3)->m_kLoaders[0], impl.GetBundle(4)->m_kLoaders[0]);

    // Alias 0 is refused because it means no current scene, and an empty name is refused too.
    // Neither call may leave a trace: the loader count stays at 1 and alias 5 gets no bundle.
    engine::ScopedLogCapture log;
    SceneSchedulerNative::AddScene(0, "forest");
    SceneSchedulerNative::AddScene(5, "");
    EXPECT_TRUE(
        log->Contains(engine::LogLevel::Error, "[SceneLoad] Invalid argument to add scene. alias=0, sceneName=forest"));
    EXPECT_EQ(impl.m_kSceneLoaders.size(), 1u);
    EXPECT_EQ(impl.GetBundle(5), nullptr);
}

// With nothing registered, the scheduler counts as loaded and an empty bundle reports full
// progress, so nobody waits for work that does not exist. A single unknown alias, in contrast, is
// not loaded.
TEST_F(SchedulerTest, EmptyStateAnswers) {
    EXPECT_TRUE(SceneSchedulerNative::IsLoaded());
    EXPECT_FALSE(SceneSchedulerNative::IsSceneLoaded(9));
    EXPECT_FLOAT_EQ(YarvGame::SceneBundle().LoadProgress(), 1.0f);
    bool called = false;
    // Clearing an unknown alias still calls the function, so a caller that continues from it does
    // not get stuck.
    SceneSchedulerNative::ClearScene(9, [&] { called = true; });
    EXPECT_TRUE(called);  // at once, inside the call
}

// Fixes the order of a switch: load all scenes hidden, blank the camera, call the start function,
// show the scenes, call the complete function, and only then set the current alias and become
// idle.
TEST_F(SchedulerTest, FirstSwitchLoadsHiddenThenShowsWithCameraBlankedBetween) {
    Register(1, {"town", "forest"});
    std::vector<std::string> events;
    // The mask is 0 when blanked and -1 when restored, so -2 can only remain if the start function
    // was never called.
    int maskAtStart = -2;
    SceneSchedulerNative::Goto(
        1,
        [&] {
            events.push_back("start");
            maskAtStart = camera->RealCamera()->cullingMask;
            EXPECT_FALSE(Shown("town"));
            EXPECT_TRUE(Loaded("town") && Loaded("forest"));
        },
        [&] {
            events.push_back("complete");
            // The complete function runs while the switch is still in progress: the scheduler is
            // busy and the current alias is still the old one, here 0. Code called from it must
            // not expect the new alias yet.
            EXPECT_TRUE(SceneSchedulerNative::IsBusy());
            EXPECT_EQ(scheduler->Scheduler().m_sCurrSceneAlias, 0);
        },
        nullptr, 0.0f);
    EXPECT_TRUE(SceneSchedulerNative::IsBusy());
    UntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"start", "complete"}));
    EXPECT_EQ(maskAtStart, 0);
    EXPECT_EQ(camera->RealCamera()->cullingMask, -1);
    EXPECT_EQ(camera->MaskSetCount(), 0);
    EXPECT_TRUE(Shown("town") && Shown("forest"));
    EXPECT_EQ(Active(), "town");
    EXPECT_EQ(scheduler->Scheduler().m_sCurrSceneAlias, 1);
    // The loader drops "GameManager" roots of a loaded scene.
    for (auto* r : engine::SceneManager::Get().GetSceneByName("town")->GetRootGameObjects())
        EXPECT_NE(r->name(), "GameManager");
    EXPECT_TRUE(SceneSchedulerNative::IsSceneLoaded(1));
}

// SetUnloadSceneFunction is not called here, so leaving a scene merely hides it. After three
// switches all three scenes are in memory and the last one is visible.
TEST_F(SchedulerTest, UnloadingOffKeepsLeftScenesLoadedAndHidden) {
    Register(1, {"town"});
    Register(2, {"forest"});
    Register(3, {"castle"});
    for (int alias : {1, 2, 3}) {
        SceneSchedulerNative::Goto(alias, nullptr, nullptr, nullptr, 0);
        UntilIdle();
    }
    EXPECT_TRUE(Loaded("town") && Loaded("forest") && Loaded("castle"));
    EXPECT_FALSE(Shown("town"));
    EXPECT_FALSE(Shown("forest"));
    EXPECT_TRUE(Shown("castle"));
}

// One row of the unload table. The two flags say how alias 1 is marked before the switch away from
// it, and townStaysLoaded is the expected result for the scene that only alias 1 uses.
struct UnloadCase {
    const char* what;
    bool resident, preload;
    bool townStaysLoaded;
};

TEST_F(SchedulerTest, UnloadingOnUnloadsTheLeftBundleUnlessResidentOrPreloaded) {
    const UnloadCase cases[] = {
        {"plain", false, false, false},
        {"resident", true, false, true},
        {"preloaded", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each row from a fresh world; otherwise a resident or preload mark and the loaded
        // scenes of one row would carry over into the next.
        SetUp();
        SceneSchedulerNative::SetUnloadSceneFunction(true);
        // "shared" belongs to both aliases, so leaving alias 1 must not unload or hide it: the
        // target still needs it, in all three rows.
        Register(1, {"town", "shared"});
        Register(2, {"forest", "shared"});
        if (c.resident) SceneSchedulerNative::SetResidentScene(1);
        if (c.preload) SceneSchedulerNative::SetPreloadScene(1);
        SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
        UntilIdle();
        SceneSchedulerNative::Goto(2, nullptr, nullptr, nullptr, 0);
        UntilIdle();
        EXPECT_EQ(Loaded("town"), c.townStaysLoaded);
        EXPECT_FALSE(Shown("town"));
        EXPECT_TRUE(Loaded("shared") && Shown("shared"));
        EXPECT_TRUE(Shown("forest"));
    }
}

// Unloading is off, so going back to alias 1 finds town still in memory. The switch has nothing to
// load, yet it must go through the same hide, blank, show and callback steps as a real one.
TEST_F(SchedulerTest, CachedSwitchStillHidesShowsAndCallsBack) {
    Register(1, {"town"});
    Register(2, {"forest"});
    SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
    UntilIdle();
    SceneSchedulerNative::Goto(2, nullptr, nullptr, nullptr, 0);
    UntilIdle();
    int loads = engine::SceneManager::Get().loadsStarted;
    int masks = -2;
    bool completed = false;
    SceneSchedulerNative::Goto(
        1, [&] { masks = camera->RealCamera()->cullingMask; }, [&] { completed = true; },
        [](std::vector<std::string>) { return true; }, 0);
    UntilIdle();
    // An unchanged load counter proves that the cached scene was reused and not loaded a second
    // time.
    EXPECT_EQ(engine::SceneManager::Get().loadsStarted, loads);
    EXPECT_EQ(masks, 0);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(Shown("town"));
    EXPECT_FALSE(Shown("forest"));
    EXPECT_EQ(camera->RealCamera()->cullingMask, -1);
}

// The fourth argument of Goto is polled during the switch and holds it back until it returns true;
// the fifth is its ratio in the reported progress. With ratio 0.4 the expected value at count 30
// is 0.8, which equals 0.6 plus half of 0.4.
TEST_F(SchedulerTest, ProgressIsPointEightAtRatioPointFourAfterThirtyCountedFrames) {
    Register(1, {"town"});
    int asked = 0;
    float progressAt30 = -1;
    SceneSchedulerNative::Goto(
        1, nullptr, nullptr,
        [&](std::vector<std::string> args) {
            // When no arguments are set, the function still receives a list with one empty string,
            // not an empty list.
            EXPECT_EQ(args, std::vector<std::string>{""});
            ++asked;
            // The sample is taken at exactly 30, in the same call that then returns true and lets
            // the switch go on, so it is the last value seen while the function holds the switch.
            if (scheduler->Scheduler().m_iProgressCount == 30) progressAt30 = SceneSchedulerNative::GetLoadProgress();
            return scheduler->Scheduler().m_iProgressCount >= 30;
        },
        0.4f);
    UntilIdle();
    EXPECT_NEAR(progressAt30, 0.8f, 1e-5);
    EXPECT_GT(asked, 30);
}

// A refused Goto does not change the target, but it does replace the start and complete functions.
// The running switch to alias 1 therefore ends by calling the functions passed with the refused
// request for alias 2.
TEST_F(SchedulerTest, RefusedGotosReplaceTheHeldFunctions) {
    Register(1, {"town"});
    Register(2, {"forest"});
    std::vector<std::string> calls;
    SceneSchedulerNative::Goto(
        1, [&] { calls.push_back("start1"); }, [&] { calls.push_back("complete1"); }, nullptr, 0);
    engine::ScopedLogCapture log;
    SceneSchedulerNative::Goto(
        2, [&] { calls.push_back("start2"); }, [&] { calls.push_back("complete2"); }, nullptr, 0);
    // The warning names scene 0 because the current alias is set at the end of a switch, and the
    // first one is still running.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning,
                              "[SceneLoad] Scene(0) is loading... you can NOT go to the specified scene(2)"));
    UntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"start2", "complete2"}));
    EXPECT_EQ(scheduler->Scheduler().m_sCurrSceneAlias, 1);

    // To the current alias: refused, yet held.
    SceneSchedulerNative::Goto(
        1, [] {}, [] {}, nullptr, 0);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "[SceneLoad] Scene(1) is the current scene."));
    EXPECT_TRUE(bool(scheduler->Scheduler().m_luaLoadCompleteCallback));

    // From inside the complete function: busy.
    bool refused = false;
    SceneSchedulerNative::Goto(
        2, nullptr,
        [&] {
            // The log already holds a busy warning from the earlier refusal, so it is emptied
            // first; otherwise the search below would match that old line.
            log->Clear();
            SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
            refused = log->Contains("is loading... you can NOT go");
        },
        nullptr, 0);
    UntilIdle();
    EXPECT_TRUE(refused);
    EXPECT_EQ(scheduler->Scheduler().m_sCurrSceneAlias, 2);
}

// A full clear ignores the resident mark that protects a scene during an ordinary switch. It makes
// the temporary scene active within the call, then unloads the others over the following frames.
TEST_F(SchedulerTest, FullClearUnloadsEverythingIntoTheTempScene) {
    Register(1, {"town", "forest"});
    SceneSchedulerNative::SetResidentScene(1);
    SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
    UntilIdle();
    SceneSchedulerNative::ClearScene();
    EXPECT_EQ(Active(), "_TEMPSCENE_");
    EXPECT_TRUE(SceneSchedulerNative::IsUnloading());
    EXPECT_TRUE(SceneSchedulerNative::IsSwitchScenario);
    int frames = 0;
    // The limit of 50 frames turns an unload that never finishes into a failed check instead of an
    // endless loop.
    while (SceneSchedulerNative::IsUnloading() && frames < 50) {
        Frames(1);
        ++frames;
        // Never done while a scene is still loaded.
        if (Loaded("town") || Loaded("forest")) {
            EXPECT_TRUE(SceneSchedulerNative::IsUnloading());
        }
    }
    EXPECT_GE(frames, 2);
    EXPECT_FALSE(SceneSchedulerNative::IsUnloading());
    EXPECT_FALSE(Loaded("town") || Loaded("forest"));
    EXPECT_EQ(Active(), "_TEMPSCENE_");
    EXPECT_EQ(scheduler->Scheduler().m_sCurrSceneAlias, 0);
}

// A path starts at a root object of a loaded scene, and a leading slash makes no difference.
TEST_F(SchedulerTest, FindByPathInLoadedScenes) {
    Register(1, {"town"});
    SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
    UntilIdle();
    engine::SceneObject* root = SceneSchedulerNative::Find("townRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(SceneSchedulerNative::Find("/townRoot/Child"), SceneSchedulerNative::Find("townRoot/Child"));
    EXPECT_NE(SceneSchedulerNative::Find("townRoot/Child", false, true), nullptr);  // inactive child found
    // With the root inactive and the second argument true, the lookup gives null and logs a
    // warning with the path. The Chinese text says that the object was not found.
    root->SetActive(false);
    engine::ScopedLogCapture log;
    EXPECT_EQ(SceneSchedulerNative::Find("townRoot/Child", true), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "未找到物体，path: townRoot/Child"));
}

TEST_F(SchedulerTest, NavigationMeshIsPresentExactlyWhileItsSceneIsShown) {
    // The scene source adds a helper that carries this data, and the test keeps its own reference
    // so that it can ask for the same object by pointer after the scene is hidden.
    auto data = std::make_shared<engine::NavMeshData>();
    data->name = "town";
    engine::SceneManager::Get().RegisterSource("town", [data](engine::Scene& scene) {
        engine::SceneObject* root = engine::SceneManager::Get().CreateRoot(scene, "Ground");
        root->AddComponent<YarvGame::NavMeshHelper>()->navMesh = data;
    });
    Register(1, {"town"});
    Register(2, {"forest"});
    // Starts as true so that the check for false also fails when the start function is never
    // called.
    bool presentAtStart = true;
    SceneSchedulerNative::Goto(
        1, [&] { presentAtStart = engine::NavMesh::Contains(data.get()); }, nullptr, nullptr, 0);
    UntilIdle();
    EXPECT_FALSE(presentAtStart);  // loaded hidden
    EXPECT_TRUE(engine::NavMesh::Contains(data.get()));
    SceneSchedulerNative::Goto(2, nullptr, nullptr, nullptr, 0);
    UntilIdle();
    // Unloading is off, so town is still in memory here. The mesh must therefore be taken out when
    // the scene is hidden, not when it is unloaded.
    EXPECT_TRUE(Loaded("town"));
    EXPECT_FALSE(engine::NavMesh::Contains(data.get()));
}

// ---------------------------------------------------------------- faults mended

TEST_F(SchedulerTest, SwitchFaults) {
    // The run functions capture nothing and get the fixture as an argument, because one table
    // serves all rows and SetUp is repeated before each of them.
    struct Case {
        const char* what;
        std::function<void(SchedulerTest&)> run;
    };
    const Case cases[] = {
        {"a Goto waiting for a full clear is busy",
         [](SchedulerTest& t) {
             Register(1, {"town"});
             SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
             UntilIdle();
             SceneSchedulerNative::ClearScene();
             Register(2, {"forest"});
             Register(3, {"castle"});
             // This Goto is accepted although the clear is still unloading, and it waits for the
             // clear to end. It counts as busy from the start, so the request for alias 3 is
             // refused and the final alias is 2.
             SceneSchedulerNative::Goto(2, nullptr, nullptr, nullptr, 0);
             EXPECT_TRUE(SceneSchedulerNative::IsBusy());
             SceneSchedulerNative::Goto(3, nullptr, nullptr, nullptr, 0);
             UntilIdle();
             EXPECT_EQ(t.scheduler->Scheduler().m_sCurrSceneAlias, 2);
         }},
        {"a full clear stops a running switch, releases its functions and gives the camera back",
         [](SchedulerTest& t) {
             Register(1, {"town"});
             bool completed = false;
             SceneSchedulerNative::Goto(
                 1, nullptr, [&] { completed = true; }, nullptr, 0);
             // One frame is enough for the switch to blank the camera, which puts the clear below
             // in the middle of a running switch.
             Frames(1);
             EXPECT_EQ(t.camera->RealCamera()->cullingMask, 0);
             SceneSchedulerNative::ClearScene();
             // These three checks come before any further frame: the clear itself must drop the
             // held functions, restore the mask and end the busy state.
             EXPECT_FALSE(bool(t.scheduler->Scheduler().m_luaLoadCompleteCallback));
             EXPECT_EQ(t.camera->RealCamera()->cullingMask, -1);
             EXPECT_FALSE(SceneSchedulerNative::IsBusy());
             UntilIdle();
             // Extra frames after idle give a late completion the chance to show itself.
             Frames(10);
             EXPECT_FALSE(completed);
             EXPECT_EQ(t.scheduler->Scheduler().m_sCurrSceneAlias, 0);
         }},
        {"clearing an alias leaves another current alias",
         [](SchedulerTest& t) {
             Register(1, {"town"});
             Register(2, {"forest"});
             SceneSchedulerNative::Goto(2, nullptr, nullptr, nullptr, 0);
             UntilIdle();
             // Clearing alias 1 removes its bundle but must not reset the current alias, which is
             // 2. Clearing alias 2 afterwards does reset it to 0.
             SceneSchedulerNative::ClearScene(1, "town", nullptr);
             Frames(3);
             EXPECT_EQ(t.scheduler->Scheduler().GetBundle(1), nullptr);
             EXPECT_EQ(t.scheduler->Scheduler().m_sCurrSceneAlias, 2);
             SceneSchedulerNative::ClearScene(2, "forest", nullptr);
             Frames(3);
             EXPECT_EQ(t.scheduler->Scheduler().m_sCurrSceneAlias, 0);
         }},
        {"an undefined target changes nothing",
         [](SchedulerTest& t) {
             engine::ScopedLogCapture log;
             SceneSchedulerNative::Goto(
                 7, nullptr, [] {}, nullptr, 0);
             EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "[SceneLoad] to-scene(7) is undefined"));
             EXPECT_FALSE(SceneSchedulerNative::IsBusy());
             // The switch does not start, but the complete function is held all the same, as with
             // the other refused requests.
             EXPECT_TRUE(bool(t.scheduler->Scheduler().m_luaLoadCompleteCallback));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.run(*this);
    }
}

// Uses no fixture, so after the reset there is no scheduler in the world. The static calls must
// then log an error and return a harmless default, such as false or null, instead of failing.
TEST(SchedulerWithout, NoSchedulerLogsAndDoesNothing) {
    engine::World::Reset();
    SceneSchedulerNative::ResetStatics();
    engine::ScopedLogCapture log;
    SceneSchedulerNative::AddScene(1, "town");
    SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
    EXPECT_FALSE(SceneSchedulerNative::IsBusy());
    EXPECT_EQ(SceneSchedulerNative::Find("x"), nullptr);
    EXPECT_GE(log->Count(engine::LogLevel::Error), 3u);
    engine::World::Reset();
}

// ---------------------------------------------------------------- memory rules

TEST_F(SchedulerTest, MemoryCheckAtTwoGigabytes) {
    auto& m = engine::SceneManager::Get();
    // The limit is given in gigabytes, and the second argument turns the check on. Reaching the
    // limit is enough: 2 GB against a limit of 2 answers true, and 1 MB less answers false.
    SceneSchedulerNative::SetDeviceMemoryLimit(2.0f, true);
    m.reservedMemory = 2ull << 30;
    EXPECT_TRUE(SceneSchedulerNative::CheckIsNeedReleaseResource());
    m.reservedMemory = (2ull << 30) - (1ull << 20);
    EXPECT_FALSE(SceneSchedulerNative::CheckIsNeedReleaseResource());
    // With the check off, even 8 GB reserved does not ask for a release.
    SceneSchedulerNative::SetForceMemoryCheck(false);
    m.reservedMemory = 8ull << 30;
    EXPECT_FALSE(SceneSchedulerNative::CheckIsNeedReleaseResource());
    // Since equality counts, a limit of 0 asks for a release even with nothing reserved.
    SceneSchedulerNative::SetDeviceMemoryLimit(0.0f, true);
    m.reservedMemory = 0;
    EXPECT_TRUE(SceneSchedulerNative::CheckIsNeedReleaseResource());
}

TEST_F(SchedulerTest, LowMemoryActsOncePerNoticeAndGradeZeroReleasesAtOnce) {
    auto& m = engine::SceneManager::Get();
    m.deviceMemory = 3ull << 30;  // below the first threshold: grade 0
    engine::ScopedLogCapture log;
    m.RaiseLowMemory();
    EXPECT_TRUE(SceneSchedulerNative::isTriggerLowMemory);
    EXPECT_TRUE(log->Contains("[Goto]gc start"));  // grade 0: released at once
    Frames(2);
    EXPECT_EQ(m.unusedAssetUnloads, 1);
    log->Clear();
    // The flag from the first notice is still set, so a second notice is ignored: no new log line
    // and no further unload until a switch has consumed the first.
    m.RaiseLowMemory();
    EXPECT_FALSE(log->Contains("触发了低内存事件"));
    Frames(2);
    EXPECT_EQ(m.unusedAssetUnloads, 1);

    // The next switch consumes the notice and releases with forced removal.
    SceneSchedulerNative::GCMode = SceneSchedulerGCMode::BELOW_THRESHOLD;
    Register(1, {"town"});
    SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
    UntilIdle();
    EXPECT_FALSE(SceneSchedulerNative::isTriggerLowMemory);
    // In this mode a switch without a notice releases nothing, so the second unload comes from the
    // notice.
    EXPECT_EQ(m.unusedAssetUnloads, 2);
    EXPECT_TRUE(log->Contains("强制清空延迟卸载列表"));
}

TEST_F(SchedulerTest, LowMemoryAboveGradeZeroWaitsForTheNextSwitch) {
    auto& m = engine::SceneManager::Get();
    // 8 GB lies in grade 3, where a notice only sets the flag and leaves the costly release to the
    // next switch.
    m.deviceMemory = 8ull << 30;
    m.RaiseLowMemory();
    Frames(2);
    EXPECT_EQ(m.unusedAssetUnloads, 0);
    EXPECT_TRUE(SceneSchedulerNative::isTriggerLowMemory);
    // Registering twice subscribes once; unregistering twice is harmless.
    SceneSchedulerNative::RegisterLowMemoryEvent();
    // The scheduler was already subscribed, as the notice above reached it, so the extra call must
    // leave the count at 1.
    EXPECT_EQ(m.LowMemoryListenerCount(), 1u);
    SceneSchedulerNative::UnRegisterLowMemoryEvent();
    SceneSchedulerNative::UnRegisterLowMemoryEvent();
    EXPECT_EQ(m.LowMemoryListenerCount(), 0u);
}

TEST_F(SchedulerTest, ReleaseStepFollowsTheModeTheScenarioAndTheCloseFlag) {
    // clearFirst runs a full clear before the switch, closeFlag then calls SetForceCloseCGFlag,
    // and releases is the number of unused-asset unloads expected after the switch.
    struct Case {
        const char* what;
        SceneSchedulerGCMode mode;
        bool clearFirst, closeFlag;
        int releases;
    };
    // A full clear makes the next switch release even in the below-threshold mode, and the close
    // flag cancels that: the same mode gives 0, then 1, then 0 again.
    const Case cases[] = {
        {"always", SceneSchedulerGCMode::ALWAYS, false, false, 1},
        {"below threshold", SceneSchedulerGCMode::BELOW_THRESHOLD, false, false, 0},
        {"after a full clear", SceneSchedulerGCMode::BELOW_THRESHOLD, true, false, 1},
        {"after a full clear, close flag set", SceneSchedulerGCMode::BELOW_THRESHOLD, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        SceneSchedulerNative::GCMode = c.mode;
        if (c.clearFirst) SceneSchedulerNative::ClearScene();
        if (c.closeFlag) SceneSchedulerNative::SetForceCloseCGFlag();
        Register(1, {"town"});
        SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
        UntilIdle();
        EXPECT_EQ(engine::SceneManager::Get().unusedAssetUnloads, c.releases);
        // The close flag holds for one switch; if it stayed set, later releases would be
        // suppressed as well.
        EXPECT_FALSE(scheduler->Scheduler().closeForceGC);
    }
}

TEST_F(SchedulerTest, MemoryGradeSetsTheCollectionMode) {
    scene::Install();  // the scheduler's installer takes the device's collection-mode calls
    using YarvGame::Device::DeviceRating;
    using YarvGame::Device::DeviceTool;
    struct Case {
        uint64_t mb;
        int grade;
        bool delay, cache;
        SceneSchedulerGCMode mode;
    };
    // The rows sit on the edges of the grades: 5119 MB is grade 0 and 5120 MB grade 1, with
    // further steps at 6144 and 7168. Caching starts at grade 1, delayed removal at grade 2.
    const Case cases[] = {
        {5119, 0, false, false, SceneSchedulerGCMode::ALWAYS},
        {5120, 1, false, true, SceneSchedulerGCMode::BELOW_THRESHOLD},
        {6144, 2, true, true, SceneSchedulerGCMode::BELOW_THRESHOLD},
        {7168, 3, true, true, SceneSchedulerGCMode::BELOW_THRESHOLD},
        {12288, 3, true, true, SceneSchedulerGCMode::BELOW_THRESHOLD},  // above 2 GB in 32 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mb);
        engine::SceneManager::Get().deviceMemory = c.mb << 20;
        EXPECT_EQ(DeviceTool::MemoryLevel(), c.grade);
        DeviceRating::UpdateMemory();
        EXPECT_EQ(DeviceRating::EnableDelayRemove, c.delay);
        EXPECT_EQ(DeviceRating::CacheAllAssetsForResident, c.cache);
        EXPECT_EQ(SceneSchedulerNative::GCMode, c.mode);
        EXPECT_FLOAT_EQ(DeviceRating::UsingDelayRemoveTime(), c.delay ? 15.0f : 0.0f);
    }
    // The device still has the 12288 MB of the last row, so grade 0 comes from the override alone.
    // It also sets the collection mode at once, without another UpdateMemory call.
    DeviceTool::SetLowMemoryLevel(true);
    EXPECT_EQ(DeviceTool::MemoryLevel(), 0);
    EXPECT_EQ(SceneSchedulerNative::GCMode, SceneSchedulerGCMode::ALWAYS);
}

}  // namespace
}  // namespace scenetest
