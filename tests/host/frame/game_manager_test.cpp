/*
 * Pins down the game manager's frame loop: which modules it holds and in what order, how frame
 * time is cut into fixed steps, and how pause, focus, start, quit and destruction are passed on. A
 * frame adds its time to an unscaled and a scaled accumulator, runs the whole steps of the first
 * and then of the second, and finishes with the update and late calls. Recording modules and a
 * fake Lua manager write to a shared journal, which the tests compare line by line. Module
 * providers must be registered before the manager is created, since its slots are filled at that
 * point. Later tests replace modules or throw from them during a walk over the list.
 */
#include <cmath>
#include <limits>
#include <stdexcept>

#include <gtest/gtest.h>

#include "FrameFixture.h"
#include "engine/anim/TweenAnimation.h"
#include "engine/common/Exceptions.h"
#include "host/timer/NormalScriptTimer.h"
#include "host/timer/ScalableScriptTimer.h"

using namespace LuaFramework;

using LuaFramework::FrameServices;
using LuaFramework::GameManager;
using LuaFramework::GameModule;
using LuaFramework::NormalScriptTimer;
using LuaFramework::ScalableScriptTimer;
using LuaFramework::ScriptTimer;
using namespace frametest;

namespace {

class GameManagerTest : public FrameTest {
protected:
    // One recording module in the first slot, `tag` "m".
    GameManager* MakeWithRecorder(const char* slot = "TimelineModule", const char* tag = "m") {
        // The provider keeps the bare `tag` pointer and reads it when the manager is made, so pass
        // text that lives that long, such as a literal.
        GameManager::ProvideModule(slot, [tag] { return std::make_shared<RecordingModule>(tag); });
        return MakeGameManager();
    }

    // Returns the journal lines that start with `prefix`, in their order and with repeats.
    // "m.scaled" picks "m.scaled:1" but not "m.unscaled:1", because the match has to begin at the
    // first character.
    static std::vector<std::string> Only(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& line : Journal())
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }
};

}  // namespace

TEST_F(GameManagerTest, ModulesAreTheTenSlotsInOrderWithUnfilledSlotsSkipped) {
    EXPECT_EQ(std::vector<std::string>(GameManager::kModuleOrder.begin(), GameManager::kModuleOrder.end()),
              (std::vector<std::string>{"MessageManagerHelper", "CameraModule", "UIManager", "TimelineModule",
                                        "ScalableScriptTimer", "NormalScriptTimer", "BubbleOrderModule",
                                        "EnvironmentVolumeManager", "LightSettingVolumeManager", "ZqProfiler"}));
    // The providers are registered against the slot order, the last slot first, so the list below
    // proves that the slot table decides the order.
    GameManager::ProvideModule("ZqProfiler", [] { return std::make_shared<RecordingModule>("z"); });
    GameManager::ProvideModule("TimelineModule", [] { return std::make_shared<RecordingModule>("c"); });
    {
        engine::ScopedLogCapture cap;
        // Refused are a name that is no slot and a slot the manager fills itself. The two script
        // timers therefore appear in the list below without a provider.
        EXPECT_FALSE(GameManager::ProvideModule("NoSuchModule", [] { return std::make_shared<GameModule>(); }));
        EXPECT_FALSE(GameManager::ProvideModule("NormalScriptTimer", [] { return std::make_shared<GameModule>(); }));
        EXPECT_EQ(cap->Count(engine::LogLevel::Error), 2u);
    }
    engine::ScopedLogCapture cap;
    GameManager* gm = MakeGameManager();
    EXPECT_TRUE(cap->Contains("===========> GameManager Awake"));
    std::vector<std::string> names;
    for (const auto& [name, module] : gm->GameModuleList()) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"TimelineModule", "ScalableScriptTimer", "NormalScriptTimer", "ZqProfiler"}));
    EXPECT_NE(dynamic_cast<NormalScriptTimer*>(gm->GetGameModule("NormalScriptTimer")), nullptr);
    // "UIManager" is a valid slot, but nothing filled it, so asking for it throws just as an
    // unknown name would.
    EXPECT_THROW(gm->GetGameModule("UIManager"), engine::ArgumentException);

    // Re-registering a name keeps its place in the order.
    gm->RegisterGameModule("TimelineModule", std::make_shared<RecordingModule>("c2"));
    EXPECT_EQ(gm->GameModuleList().begin()->first, "TimelineModule");
    // A frame of zero length adds no time and so causes no fixed steps; what is left is start,
    // update and late, with the replaced module's successor in the first place.
    engine::Player::Step(0.0f);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"c2.start", "z.start", "c2.update", "z.update", "c2.late", "z.late"}));
}

// One frame length with the steps it should cause. The remainder is given as a closed range,
// because most lengths are not whole multiples of the step in 32-bit floats.
struct StepCase {
    float frame;
    int steps;
    float remainderAtLeast;
    float remainderAtMost;
};

TEST_F(GameManagerTest, UnscaledStepsFromAnEmptyAccumulator) {
    // The step is 1/60. A frame of 1/30 is exactly two steps in binary floats, hence the remainder
    // of exactly zero, while 0.1 gives six steps and may leave a tiny rest. At 0.05 the third step
    // is missed by a rounding error, so nearly a whole step is carried over.
    const StepCase cases[] = {
        {1.0f / 30.0f, 2, 0.0f, 0.0f},
        {0.1f, 6, 0.0f, 1e-6f},
        {0.05f, 2, 0.0166666f, 0.0166667f},  // just under one step is carried
        {0.01f, 0, 0.01f, 0.01f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        // The cases share one SetUp, so the world, the providers and the journal are cleaned by
        // hand before the next manager is made.
        Clean();
        GameManager* gm = MakeWithRecorder();
        engine::Player::Step(1.0f / 60.0f);  // one step first, so the numbers are seen to go on from n
        const uint64_t n = gm->CurUnscaledFrame;
        ASSERT_EQ(n, 1u);
        // The warm-up frame is cancelled out of the accumulator but not out of the counter: the
        // case starts with no carried time and continues from step 1. The 1/30 case therefore
        // expects "m.unscaled:2" and "m.unscaled:3".
        gm->UnscaledElsp = 0.0f;
        Journal().clear();
        engine::Player::Step(c.frame);
        EXPECT_EQ(gm->CurUnscaledFrame, n + c.steps);
        EXPECT_GE(gm->UnscaledElsp, c.remainderAtLeast);
        EXPECT_LE(gm->UnscaledElsp, c.remainderAtMost);
        std::vector<std::string> expected;
        for (int i = 1; i <= c.steps; ++i) expected.push_back("m.unscaled:" + std::to_string(n + i));
        EXPECT_EQ(Only("m.unscaled"), expected);
    }
}

TEST_F(GameManagerTest, FiftyMillisecondsCarriesTheExactFloatRemainder) {
    GameManager* gm = MakeWithRecorder();
    engine::Player::Step(0.05f);
    const float step = 1.0f / 60.0f;
    const float expected = (0.05f - step) - step;  // the same 32-bit sums
    EXPECT_EQ(gm->UnscaledElsp, expected);
    EXPECT_LT(gm->UnscaledElsp, step);
    EXPECT_NEAR(gm->UnscaledElsp, 0.0166666638f, 1e-9f);
    // About 0.0166667 is carried, a few billionths below the step. Another 0.000001 lifts the sum
    // over it, so a frame of almost no length runs step 3.
    engine::Player::Step(1e-6f);  // the carried time plus a little makes the third step
    EXPECT_EQ(gm->CurUnscaledFrame, 3u);
}

TEST_F(GameManagerTest, HalfTimeScaleGivesOneScaledStepInTwoFrames) {
    GameManager* gm = MakeWithRecorder();
    gm->SetTimeScale(0.5f);
    EXPECT_EQ(engine::Time::timeScale(), 0.5f);
    EXPECT_EQ(gm->GetTimeScale(), 0.5f);
    // Each frame adds a full 1/60 to the unscaled side but 1/120 to the scaled side. After two
    // frames that makes two unscaled steps and one scaled step.
    engine::Player::Step(1.0f / 60.0f);
    engine::Player::Step(1.0f / 60.0f);
    EXPECT_EQ(gm->CurUnscaledFrame, 2u);
    EXPECT_EQ(gm->CurScaledFrame, 1u);
    EXPECT_EQ(Only("m.scaled"), (std::vector<std::string>{"m.scaled:1"}));
}

TEST_F(GameManagerTest, AFrameRunsAllUnscaledThenAllScaledStepsThenTheFrameCalls) {
    GameManager::ProvideModule("TimelineModule", [] { return std::make_shared<RecordingModule>("a"); });
    GameManager::ProvideModule("ZqProfiler", [] { return std::make_shared<RecordingModule>("b"); });
    MakeGameManager();
    engine::Player::Step(0.0f);  // first frame: the start calls
    Journal().clear();
    // The extra 1e-5 keeps the frame clearly above two steps. The expected lines show that a step
    // visits both modules before the next step begins, instead of one module taking its two steps
    // in a row.
    engine::Player::Step(2.0f / 60.0f + 1e-5f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a.unscaled:1", "b.unscaled:1", "a.unscaled:2", "b.unscaled:2",
                                                   "a.scaled:1", "b.scaled:1", "a.scaled:2", "b.scaled:2", "a.update",
                                                   "b.update", "a.late", "b.late"}));
}

TEST_F(GameManagerTest, TimeScaleZeroStopsOnlyTheScaledTimer) {
    GameManager* gm = MakeGameManager();
    gm->SetTimeScale(0.0f);
    // Nine frames are nine unscaled steps, and a logic frame takes three steps, so the count is 3.
    // At scale 0 the battle count stays at 0.
    for (int i = 0; i < 9; ++i) engine::Player::Step(1.0f / 60.0f);
    EXPECT_EQ(gm->GetLogicFrame(), 3);
    EXPECT_EQ(gm->GetBattleLogicFrame(), 0);
    gm->SetTimeScale(2.0f);
    // At scale 2 the same nine frames give 18 scaled steps and so 6 battle logic frames, while the
    // unscaled count grows by 3 as before.
    for (int i = 0; i < 9; ++i) engine::Player::Step(1.0f / 60.0f);
    EXPECT_EQ(gm->GetLogicFrame(), 6);
    EXPECT_EQ(gm->GetBattleLogicFrame(), 6);
}

TEST_F(GameManagerTest, ScriptTimePointsFireThroughTheStepLoop) {
    GameManager* gm = MakeGameManager();
    std::vector<std::pair<double, bool>> fired;
    ScriptTimer::RegisterOnTimeCallback([&](double p, bool s) { fired.emplace_back(p, s); });
    auto* normal = static_cast<NormalScriptTimer*>(gm->GetGameModule("NormalScriptTimer"));
    auto* scalable = static_cast<ScalableScriptTimer*>(gm->GetGameModule("ScalableScriptTimer"));
    // Registering the same point twice fires it once. The flag in the callback is false for the
    // normal timer and true for the scalable one.
    normal->Register(2);
    normal->Register(2);
    scalable->Register(1);
    // Six steps: logic frames 1 and 2 on both clocks, every unscaled step before the scaled ones.
    engine::Player::Step(0.1f);
    EXPECT_EQ(fired, (std::vector<std::pair<double, bool>>{{2.0, false}, {1.0, true}}));
}

TEST_F(GameManagerTest, ALongStallRunsEveryCatchUpStep) {
    GameManager* gm = MakeWithRecorder();
    // Sixty seconds at 1/60 are 3600 steps, or 1200 logic frames. There is no cap on catching up,
    // so a long stall is paid for within a single frame.
    engine::Player::Step(60.0f);
    EXPECT_EQ(gm->CurUnscaledFrame, 3600u);
    EXPECT_EQ(gm->CurScaledFrame, 3600u);
    EXPECT_EQ(gm->GetLogicFrame(), 1200);
    EXPECT_EQ(Only("m.unscaled").size(), 3600u);
}

TEST_F(GameManagerTest, StepLengthThatWouldStallTheLoopIsRefused) {
    GameManager* gm = MakeWithRecorder();
    const float before = GameManager::ExecuteFrameTime();
    // Zero and a negative length would not bring the accumulator down, and NaN or infinity give no
    // usable step. Each is refused with an error, and the old length stays in force.
    for (float bad : {0.0f, -0.01f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        engine::ScopedLogCapture cap;
        EXPECT_FALSE(GameManager::SetExecuteFrameTime(bad));
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "ExecuteFrameTime"));
        EXPECT_EQ(GameManager::ExecuteFrameTime(), before);
    }
    engine::Player::Step(1.0f / 30.0f);
    EXPECT_EQ(gm->CurUnscaledFrame, 2u);

    EXPECT_TRUE(GameManager::SetExecuteFrameTime(0.1f));
    // A quarter second at a step of 0.1 gives two more steps, from 2 to 4, and carries about 0.05.
    engine::Player::Step(0.25f);
    EXPECT_EQ(gm->CurUnscaledFrame, 4u);
}

TEST_F(GameManagerTest, StepTooSmallForTheAccumulatorDropsTheRestInsteadOfHanging) {
    GameManager* gm = MakeWithRecorder();
    // This length is positive and finite, so the setter accepts it. Yet 1.0f minus 1e-12f is 1.0f
    // again in 32-bit floats, so subtracting steps would go on for ever. The loop has to notice
    // this, log it and empty the accumulator without counting a step.
    ASSERT_TRUE(GameManager::SetExecuteFrameTime(1e-12f));
    engine::ScopedLogCapture cap;
    engine::Player::Step(1.0f);
    EXPECT_EQ(gm->CurUnscaledFrame, 0u);
    EXPECT_EQ(gm->UnscaledElsp, 0.0f);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "remainder is dropped"));
}

TEST_F(GameManagerTest, PauseAndFocusReachTheScriptsOnlyThroughALuaManager) {
    MakeGameManager();
    {
        engine::ScopedLogCapture cap;
        engine::Player::SetPaused(true);  // no Lua manager yet: logged, nothing called
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Normal, "==========> OnApplicationPause True"));
        EXPECT_EQ(Journal(), std::vector<std::string>{});
    }
    // From here on a script host is registered, and both events go to the Lua function
    // "Game.CommonCSCall" with the event's name and the new state as arguments.
    AppFacade::Instance().AddManager<FakeLuaManager>("LuaManager");
    engine::ScopedLogCapture cap;
    engine::Player::SetPaused(false);
    engine::Player::SetFocused(false);
    EXPECT_TRUE(cap->Contains("==========> OnApplicationPause False"));
    EXPECT_TRUE(cap->Contains("==========> OnApplicationFocus : False"));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"lua.call Game.CommonCSCall OnApplicationPause false",
                                                   "lua.call Game.CommonCSCall OnApplicationFocus false"}));
}

TEST_F(GameManagerTest, InitStartsTheScriptsOneFrameLaterUnlessTheyAreReady) {
    GameManager* gm = MakeGameManager();
    AppFacade::Instance().AddManager<FakeLuaManager>("LuaManager");
    // Both flags are set to stale values first, so the checks below show that Init itself clears
    // them.
    GameManager::m_bOnReseting = true;
    GameManager::initialize = true;
    engine::ScopedLogCapture cap;
    // The tween settings are static and not covered by the fixture's Clean. They are reset before
    // Init so that the values seen come from it, and reset afterwards so that they don't leak into
    // later tests.
    engine::TweenSettings::Reset();
    gm->Init();
    EXPECT_TRUE(gm->sceneObject()->keptAcrossLoads());
    EXPECT_EQ(engine::TweenSettings::defaultEase, engine::TweenEase::Linear) << "the game's tween defaults";
    EXPECT_TRUE(engine::TweenSettings::useSafeMode);
    engine::TweenSettings::Reset();
    EXPECT_FALSE(GameManager::initialize);
    EXPECT_FALSE(GameManager::OnReseting());
    EXPECT_TRUE(cap->Contains("[InitAsync]"));
    EXPECT_EQ(Journal(), std::vector<std::string>{});

    // Init itself leaves the journal empty; the scripts are started by the frame that follows.
    engine::Player::Step(0.0f);
    EXPECT_EQ(Journal(), std::vector<std::string>{"lua.InitStart"});
    EXPECT_TRUE(cap->Contains("[OnInitialize] initialize: False"));

    // Quitting needs two things: the scripts have reported ready through LuaOK, and
    // `forbidQuitGame` is not set. The three checks cover not ready, ready, and ready but
    // forbidden.
    EXPECT_FALSE(GameManager::CanQuitGame());
    gm->LuaOK();
    EXPECT_TRUE(GameManager::initialize);
    EXPECT_TRUE(GameManager::CanQuitGame());
    GameManager::forbidQuitGame = true;
    EXPECT_FALSE(GameManager::CanQuitGame());

    gm->OnInitialize();  // ready scripts: no second program
    EXPECT_TRUE(cap->Contains("[OnInitialize] initialize: True"));
    EXPECT_EQ(Journal(), std::vector<std::string>{"lua.InitStart"});
}

TEST_F(GameManagerTest, ResetAndCacheFlagsAndQuitAndDestroy) {
    GameManager* gm = MakeWithRecorder();
    AppFacade::Instance().AddManager<FakeLuaManager>("LuaManager");
    EXPECT_FALSE(GameManager::OnReseting());
    GameManager::SetOnClearCache(true);
    // The clear-cache flag alone makes OnReseting true as well, although no reset was asked for.
    EXPECT_TRUE(GameManager::OnReseting());
    EXPECT_TRUE(GameManager::OnClearCache());
    GameManager::SetOnClearCache(false);

    Journal().clear();
    // Quitting closes the modules but not the Lua manager. Destroying the game manager below does
    // the reverse, and the modules are not closed a second time.
    engine::World::Get().BroadcastQuit();
    EXPECT_EQ(Journal(), std::vector<std::string>{"m.close"});

    Journal().clear();
    engine::ScopedLogCapture cap;
    engine::DestroyImmediate(gm);
    EXPECT_EQ(Journal(), std::vector<std::string>{"lua.Close"});
    EXPECT_TRUE(cap->Contains("~GameManager was destroyed"));
}

TEST_F(GameManagerTest, StepNumbersKeepCountingAcrossASecondInit) {
    GameManager* gm = MakeGameManager();
    engine::Player::Step(0.05f);
    gm->Init();
    // The first 0.05 ran two steps and carried nearly one. With the next 0.05 that makes three
    // more, 5 in total; had Init cleared the carried time, the count would end at 4.
    engine::Player::Step(0.05f);
    EXPECT_EQ(gm->CurUnscaledFrame, 5u);
}

namespace {

// Replaces itself (and adds a newcomer) from inside its own call, then still uses its own state.
class SelfReplacingModule : public GameModule {
public:
    explicit SelfReplacingModule(GameManager* gm) : gm_(gm) {}
    void OnUpdate() override {
        gm_->RegisterGameModule("CameraModule", std::make_shared<RecordingModule>("new"));
        gm_->RegisterGameModule("Extra", std::make_shared<RecordingModule>("extra"));
        // By now the list no longer refers to this object, and the test keeps no reference to it
        // either. Reading `tag_` is valid only because the manager holds a replaced module until
        // its running call has returned.
        Journal().push_back("old.update " + tag_);
    }

private:
    GameManager* gm_;
    std::string tag_ = "still-alive";
};

}  // namespace

TEST_F(GameManagerTest, AModuleMayReplaceItselfWhileItRuns) {
    GameManager* gm = MakeWithRecorder("ZqProfiler", "z");
    gm->RegisterGameModule("CameraModule", std::make_shared<SelfReplacingModule>(gm));
    engine::Player::Step(0.0f);
    // The walk goes on over the changed list: the newcomer at the end also gets its call.
    EXPECT_EQ(Only("old.update"), std::vector<std::string>{"old.update still-alive"});
    EXPECT_EQ(Only("z.update").size(), 1u);
    EXPECT_EQ(Only("extra.update").size(), 1u);
    Journal().clear();
    engine::Player::Step(0.0f);
    // "CameraModule" was registered after the slots were filled, so it follows "ZqProfiler".
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"z.update", "new.update", "extra.update", "z.late", "new.late", "extra.late"}));
}

namespace {

class ThrowingModule : public GameModule {
public:
    void OnUpdate() override { throw std::runtime_error("module failed"); }
};

}  // namespace

TEST_F(GameManagerTest, AThrowingModuleDoesNotLeaveTheWalkOpen) {
    GameManager* gm = MakeWithRecorder("ZqProfiler", "z");
    auto thrower = std::make_shared<ThrowingModule>();
    // The weak pointer observes the module without owning it. Moving `thrower` into the manager on
    // the next line gives up the test's own reference, so `watch` expires as soon as the manager
    // lets go.
    std::weak_ptr<GameModule> watch = thrower;
    gm->RegisterGameModule("MessageManagerHelper", std::move(thrower));
    {
        engine::ScopedLogCapture cap;
        engine::Player::Step(0.0f);  // the engine logs the failure and the frame goes on
        EXPECT_TRUE(cap->Contains("module failed"));
    }
    // Outside any walk a replaced module is let go at once.
    gm->RegisterGameModule("MessageManagerHelper", std::make_shared<RecordingModule>("m"));
    // A replaced module is held back while a walk is running. Had the exception left the walk
    // marked as open, the thrower would still be alive here.
    EXPECT_TRUE(watch.expired());
    Journal().clear();
    // Both the replacement and the module registered earlier get their update again, so the failed
    // frame has no lasting effect on the list.
    engine::Player::Step(1.0f / 60.0f);
    EXPECT_EQ(Only("m.update").size(), 1u);
    EXPECT_EQ(Only("z.update").size(), 1u);
}

namespace {

// Implements only the late call; the subclass adds the unscaled step and inherits the late call.
class LateOnlyModule : public GameModule {
public:
    explicit LateOnlyModule(std::string tag) : tag_(std::move(tag)) {}
    void OnLateUpdate() override { Journal().push_back(tag_ + ".late"); }

protected:
    std::string tag_;
};

class LateAndUnscaledModule : public LateOnlyModule {
public:
    using LateOnlyModule::LateOnlyModule;
    // Together with the inherited late call this module answers two calls. It gets the late one
    // only if overrides from a base class between it and GameModule are recognised too.
    void OnUnscaledFixedUpdate(uint64_t frame) override {
        Journal().push_back(tag_ + ".unscaled:" + std::to_string(frame));
    }
};

}  // namespace

TEST_F(GameManagerTest, EachCallReachesTheModulesThatImplementItInSlotOrderAlsoAfterAReplacement) {
    GameManager::ProvideModule("MessageManagerHelper", [] { return std::make_shared<LateOnlyModule>("a"); });
    GameManager::ProvideModule("CameraModule", [] { return std::make_shared<RecordingModule>("r"); });
    GameManager::ProvideModule("UIManager", [] { return std::make_shared<LateAndUnscaledModule>("b"); });
    GameManager* gm = MakeGameManager();
    engine::Player::Step(0.0f);
    Journal().clear();
    // One step on each clock. "a" appears just in the late calls and "b" in the unscaled and late
    // ones, while "r" implements the full set; within a call the slot order holds.
    engine::Player::Step(1.0f / 60.0f + 1e-5f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"r.unscaled:1", "b.unscaled:1", "r.scaled:1", "r.update", "a.late",
                                                   "r.late", "b.late"}));
    // The replacement implements every call, the one it replaces only one: it gets them all, in its slot.
    gm->RegisterGameModule("MessageManagerHelper", std::make_shared<RecordingModule>("a2"));
    // The opposite change: the old module took unscaled steps, the new one implements just the
    // late call. "b2" must therefore be missing from the steps, and the old "b" must not be called
    // any more.
    gm->RegisterGameModule("UIManager", std::make_shared<LateOnlyModule>("b2"));
    Journal().clear();
    engine::Player::Step(1.0f / 60.0f);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"a2.unscaled:2", "r.unscaled:2", "a2.scaled:2", "r.scaled:2",
                                                   "a2.update", "r.update", "a2.late", "r.late", "b2.late"}));
}
