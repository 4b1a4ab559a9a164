// The start-up module: its callbacks, the registry of running steps, the poll, and the stop, logout,
// return and cache-clear routines (the network ones against the loopback game-server peer).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "engine/wiring/Slot.h"
#include "host/frame/FrameServices.h"
#include "net/packet/Net.h"
#include "net/packet/PacketHandler.h"
#include "proto/Packet.pb.h"
#include "startup/install/InstallStartUp.h"
#include "startup/framework/StartUpModule.h"
#include "tests/startup/StepProbes.h"
#include "tests/support/TempDir.h"
#include "tests/support/gameserver/GameServerPeer.h"

using namespace YarvGame::StartUp;
using namespace startuptest;
using namespace std::chrono_literals;

namespace {

// Advances the engine by one frame of a sixtieth of a second; the module's poll of its running
// steps happens inside it.
void Frame() { engine::Player::Step(1 / 60.f); }

// Frames (with a short real pause, for the network threads) until `pred` holds.
template <typename Pred>
bool FramesUntil(Pred pred, std::chrono::milliseconds timeout = 3s) {
    // The limit is real time on a steady clock, because the network threads do not follow the
    // simulated frame time.
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        // Checked before the frame, so a condition that already holds costs no frame and moves
        // nothing.
        if (pred()) return true;
        Frame();
        std::this_thread::sleep_for(1ms);
    }
    // The last frame may have met the condition just as the time ran out, so it is looked at once
    // more.
    return pred();
}

// Keeps two journals apart: calls for what the module reports to its host, and log for what the
// probes go through. The module's callbacks are static, so a test that depends on them calls Init
// first.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override {
        engine::World::Reset();
        // Packet handlers are registered in a static factory, which is emptied here so that one
        // test's handlers do not reach the next.
        YarvGame::Network::PacketHandlerFactory::Clear();
    }

    // Init with callbacks that write "<tag>.<callback>" into `calls`.
    void InitTagged(const std::string& tag) {
        // The action passed with a message box is dropped here, so showing a box has no further
        // effect. A test that needs the action stores it through its own Init.
        StartUpModule::Init([this, tag](MessageType, int32_t, std::function<void()>) { calls.push_back(tag + ".ok"); },
                            [this, tag](MessageType, int32_t, std::function<void()>, std::function<void()>) {
                                calls.push_back(tag + ".okCancel");
                            },
                            [this, tag] { calls.push_back(tag + ".logout"); },
                            [this, tag](std::function<void()> cb) {
                                calls.push_back(tag + ".step2");
                                // GotoStep2(nullptr) hands on an empty function, and calling an
                                // empty std::function throws.
                                if (cb) cb();
                            });
    }
    // Calls every stored callback once; an empty one writes "-".
    std::vector<std::string> CallStored() {
        calls.clear();
        // An unset callback still takes up its place in the result, so the four positions stay
        // fixed: ok, okCancel, logout, step2.
        auto note = [this](bool set) {
            if (!set) calls.push_back("-");
        };
        note(bool(StartUpModule::messageOkCallBack));
        if (StartUpModule::messageOkCallBack) StartUpModule::messageOkCallBack(MessageType::None, 0, nullptr);
        note(bool(StartUpModule::messageOkCancelCallBack));
        if (StartUpModule::messageOkCancelCallBack)
            StartUpModule::messageOkCancelCallBack(MessageType::None, 0, nullptr, nullptr);
        note(bool(StartUpModule::OnLogoutCallBack));
        if (StartUpModule::OnLogoutCallBack) StartUpModule::OnLogoutCallBack();
        note(bool(StartUpModule::OnGotoStep2CallBack));
        if (StartUpModule::OnGotoStep2CallBack) StartUpModule::OnGotoStep2CallBack(nullptr);
        return calls;
    }

    // A step of class S with one probe sub-step.
    template <typename S>
    std::pair<std::shared_ptr<S>, std::shared_ptr<Probe>> MakeStep(const std::string& name) {
        // The class S matters more than the name, because the module registers running steps by
        // class: two steps of the same S collide, while StepX and StepY do not.
        auto step = std::make_shared<S>();
        auto probe = std::make_shared<ProbeA>(log, name);
        step->BindSubSteps({probe});
        return {step, probe};
    }

    std::vector<std::string> calls;
    Journal log = std::make_shared<std::vector<std::string>>();
};

}  // namespace

// The first Init makes a scene object that survives scene loads. Later calls find it again and
// replace the callbacks without adding a second component.
TEST_F(ModuleTest, InitMakesTheObjectOnceAndStoresCallbacksUpToTheFirstMissingMessageBox) {
    engine::ScopedLogCapture cap;
    InitTagged("a");
    EXPECT_TRUE(cap->Contains("[StartUpModule]LoginModule不存在，创建LoginModule"));
    engine::SceneObject* object = engine::SceneObject::Find("StartUpModule");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->keptAcrossLoads());
    auto* component = object->GetComponent<StartUpModule>();
    ASSERT_NE(component, nullptr);

    InitTagged("b");
    EXPECT_TRUE(cap->Contains("[StartUpModule]LoginModule已存在，跳过创建，刷新状态"));
    EXPECT_EQ(engine::SceneObject::Find("StartUpModule"), object);
    EXPECT_EQ(object->GetComponents<StartUpModule>().size(), 1u);
    EXPECT_EQ(CallStored(), (std::vector<std::string>{"b.ok", "b.okCancel", "b.logout", "b.step2"}));

    // msg1 to step2 say which callbacks are passed; a false one is passed as null.
    struct Case {
        const char* what;
        bool msg1, msg2, logout, step2;
        std::vector<std::string> stored;  // after an Init with tag "c" over the "b" callbacks
        const char* error;
    };
    // A missing message box ends Init at that point. Without msg1 the four "b" callbacks stay, and
    // without msg2 just c.ok has been stored. A missing logout or return callback is logged but
    // stored as empty, and Init carries on.
    const std::vector<Case> cases = {
        {"no msg1",
         false,
         true,
         true,
         true,
         {"b.ok", "b.okCancel", "b.logout", "b.step2"},
         "[StartUpModule]错误，初始化的时候没有传入MessageOkCallBack方法"},
        {"no msg2",
         true,
         false,
         true,
         true,
         {"c.ok", "b.okCancel", "b.logout", "b.step2"},
         "[StartUpModule]错误，初始化的时候没有传入MessageOkCancelCallBack方法"},
        {"no logout",
         true,
         true,
         false,
         true,
         {"c.ok", "c.okCancel", "-", "c.step2"},
         "[StartUpModule]错误，初始化的时候没有传入LogoutCallBack方法"},
        {"no return",
         true,
         true,
         true,
         false,
         {"c.ok", "c.okCancel", "c.logout", "-"},
         "[StartUpModule]错误，初始化的时候没有传入GotoCheckUpdateCallBack方法"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row may have left "c" or empty callbacks behind, so the starting point is
        // set up again.
        InitTagged("b");
        // Clears the captured log, so the error looked for below must come from this row's Init.
        cap->Clear();
        StartUpModule::Init(
            c.msg1 ? MessageOkCallBack([this](MessageType, int32_t, std::function<void()>) { calls.push_back("c.ok"); })
                   : nullptr,
            c.msg2 ? MessageOkCancelCallBack([this](MessageType, int32_t, std::function<void()>,
                                                    std::function<void()>) { calls.push_back("c.okCancel"); })
                   : nullptr,
            c.logout ? LogoutCallBack([this] { calls.push_back("c.logout"); }) : nullptr,
            c.step2 ? GotoStep2CallBack([this](std::function<void()>) { calls.push_back("c.step2"); }) : nullptr);
        EXPECT_EQ(CallStored(), c.stored);
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, c.error));
    }
}

TEST_F(ModuleTest, AStartedStepLeavesTheRegistryBeforeItsEndCallbackTheLoginStepStays) {
    InitTagged("h");
    auto [step, probe] = MakeStep<StepX>("x");
    // Finishing in the update rather than in the start keeps the step registered after
    // Step1_ShowLogo returns, so the next check can see it.
    probe->onUpdate = [](Probe& p) { p.FinishAndPause(); };
    // Starts as true, so the false expected later shows both that the callback ran and that the
    // class had already left the registry.
    bool runningInCallback = true;
    step->stepEndCallBack = [&] { runningInCallback = StartUpModule::IsStepRunning(typeid(StepX)); };
    StartUpModule::Step1_ShowLogo(step);
    EXPECT_TRUE(StartUpModule::IsStepRunning(typeid(StepX)));
    Frame();
    EXPECT_EQ(probe->updates, 1);
    EXPECT_FALSE(runningInCallback);
    EXPECT_EQ(StartUpModule::RunningStepCount(), 0u);

    auto [login, loginProbe] = MakeStep<LoginLike>("login");
    loginProbe->onUpdate = [](Probe& p) {
        if (p.state == SubStepState::Start) p.FinishAndPause();
    };
    bool loginEnded = false;
    login->stepEndCallBack = [&] {
        loginEnded = true;
        // The flag is false from the first half, so true here can come from the login step's
        // callback alone.
        runningInCallback = StartUpModule::IsStepRunning(typeid(LoginLike));
    };
    StartUpModule::Step7_Login(login);
    Frame();
    EXPECT_TRUE(loginEnded);
    EXPECT_TRUE(runningInCallback);
    EXPECT_TRUE(StartUpModule::IsStepRunning(typeid(LoginLike)));
    // Still polled, but past its last sub-step nothing is left to update.
    Frame();
    // Two frames have passed but the count stays at 1: the second poll finds no current sub-step.
    EXPECT_EQ(loginProbe->updates, 1);

    // The module's object going away reaches every running step.
    log->clear();
    engine::DestroyImmediate(engine::SceneObject::Find("StartUpModule"));
    // StepX left the registry when it ended and is not told. The finished login step is still
    // registered, so its probe is.
    EXPECT_EQ(*log, (std::vector<std::string>{"login.Destroy"}));
}

// The console's view of the run: each step with its number as it starts, before its first sub-step, and
// each sub-step as it starts.
TEST_F(ModuleTest, WatchersSeeEveryStepWithItsNumberBeforeItsSubSteps) {
    InitTagged("h");
    std::vector<std::string> seen;
    // Both hooks are static and write to a local vector by reference, which is why they are set
    // back to null at the end of the test.
    StartUpModule::stepStarted = [&](int number, const StartUpStep& step) {
        seen.push_back(std::to_string(number) + ":" + step.ToString());
    };
    StartUpSubStep::started = [&](const StartUpSubStep& sub) { seen.push_back("sub:" + sub.ToString()); };
    using Starter = void (*)(std::shared_ptr<StartUpStep>);
    // The number belongs to the starting function, not to the step: the same class StepX is used
    // in every row and is still reported as 1 to 7.
    const std::vector<std::pair<int, Starter>> starters = {{1, &StartUpModule::Step1_ShowLogo},
                                                           {2, &StartUpModule::Step2_StartLanguageSystem1},
                                                           {3, &StartUpModule::Step3_VersionLocation},
                                                           {4, &StartUpModule::Step4_1_StartResourceSystem},
                                                           {5, &StartUpModule::Step5_AssetsUpdate},
                                                           {6, &StartUpModule::Step6_StartLanguageSystem2},
                                                           {7, &StartUpModule::Step7_Login}};
    for (const auto& [number, start] : starters) {
        seen.clear();
        auto [step, probe] = MakeStep<StepX>("s" + std::to_string(number));
        // A name different from the class shows that the watcher receives the step's own name.
        step->name = "Named";
        start(step);
        // For row 2 the journal reads "2:Named", then "sub:s2", so a watcher knows the step before
        // its first sub-step reports.
        EXPECT_EQ(seen, (std::vector<std::string>{std::to_string(number) + ":Named", "sub:s" + std::to_string(number)}))
            << number;
        Frame();
        // The probe does not finish, so each row leaves a StepX under way. The module's object is
        // destroyed and made again before the next row starts another one.
        engine::DestroyImmediate(engine::SceneObject::Find("StartUpModule"));
        InitTagged("h");
    }
    StartUpModule::stepStarted = nullptr;
    StartUpSubStep::started = nullptr;
}

// The registry holds one step per class. The second is refused there with an error, but its Start
// still runs, so it sits in its first sub-step without updates.
TEST_F(ModuleTest, ASecondStepOfARunningClassIsStartedButNotPolled) {
    engine::ScopedLogCapture cap;
    InitTagged("h");
    auto [first, firstProbe] = MakeStep<StepX>("first");
    auto [second, secondProbe] = MakeStep<StepX>("second");
    bool secondEnded = false;
    second->stepEndCallBack = [&] { secondEnded = true; };
    // The two steps go through different starting functions; what collides is their class, not the
    // step number.
    StartUpModule::Step2_StartLanguageSystem1(first);
    StartUpModule::Step3_VersionLocation(second);
    EXPECT_TRUE(
        cap->Contains(engine::LogLevel::Error, "[StartUpModule.RegisterRunningStep]内部错误，模块已注册：StepX"));
    EXPECT_EQ(secondProbe->state, SubStepState::Start);
    Frame();
    Frame();
    EXPECT_EQ(firstProbe->updates, 2);
    EXPECT_EQ(secondProbe->updates, 0);

    // Its end unregisters the class, taking the first step out of the poll.
    secondProbe->Finish();
    EXPECT_TRUE(secondEnded);
    // Unregistering looks up the class and not the instance, so the second step's end removes the
    // first step's entry.
    EXPECT_FALSE(StartUpModule::IsStepRunning(typeid(StepX)));
    Frame();
    // Still 2 after a third frame, which shows that the first step is no longer polled.
    EXPECT_EQ(firstProbe->updates, 2);
    // The first step's own end now finds nothing to unregister.
    cap->Clear();
    firstProbe->Finish();
    EXPECT_TRUE(
        cap->Contains(engine::LogLevel::Error, "[StartUpModule.UnregisterSubModule]内部错误，模块还未注册：StepX"));
}

// The poll catches the exception for each step separately, so one faulty step does not cost the
// others their update.
TEST_F(ModuleTest, AFlowErrorInThePollIsLoggedAndTheOtherStepsGoOn) {
    engine::ScopedLogCapture cap;
    InitTagged("h");
    auto [broken, brokenProbe] = MakeStep<StepX>("broken");
    brokenProbe->onUpdate = [](Probe& p) { p.Continue(); };  // still in Start: a flow error
    auto [other, otherProbe] = MakeStep<StepY>("other");
    StartUpModule::Step4_1_StartResourceSystem(broken);
    StartUpModule::Step5_AssetsUpdate(other);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(otherProbe->updates, 3);
    // The faulty step is not removed either: it is polled again in each of the three frames and
    // raises each time, hence three logged exceptions.
    EXPECT_EQ(brokenProbe->updates, 3);
    EXPECT_EQ(brokenProbe->state, SubStepState::Start);
    auto exceptions = cap->Texts(engine::LogLevel::Exception);
    ASSERT_EQ(exceptions.size(), 3u);
    // Looks for the message inside the logged text, so whatever else the log puts around it does
    // not matter.
    EXPECT_NE(exceptions[0].find("[Login.Step7]流程错误，调用Continue的时候状态不是wait"), std::string::npos);
}

// While a stop is running the registry does not change: a step that ends stays in it, a new one is
// not added, and the stop routine clears everything in one go at the end.
TEST_F(ModuleTest, AStepEndingDuringAStopStaysUntilTheFinalClearing) {
    engine::ScopedLogCapture cap;
    InitTagged("h");
    auto [step, probe] = MakeStep<StepX>("slow");
    // Holds the stop routine at this probe until the test sets the state to End, which gives time
    // to act in the middle of a stop.
    probe->slowStop = true;
    bool ended = false;
    step->stepEndCallBack = [&] { ended = true; };
    StartUpModule::Step6_StartLanguageSystem2(step);
    StartUpModule::GotoStep2(nullptr);
    // True straight after the call and before any frame, so the stopping flag is set without
    // waiting for the routine's next turn.
    EXPECT_TRUE(StartUpModule::IsStopping());
    EXPECT_TRUE(cap->Contains("[StartUpModule]强制停止StartUp流程开始"));
    Frame();
    Frame();
    // Still polled while it winds down; its sub-step returns at once on its own.
    EXPECT_EQ(probe->updates, 2);
    // FinishDirectly advances the step without changing the probe's state. The step therefore
    // completes while the stop routine is still waiting for End.
    probe->FinishDirectly();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(StartUpModule::IsStepRunning(typeid(StepX)));
    // Nothing new joins during a stop.
    auto [late, lateProbe] = MakeStep<StepY>("late");
    StartUpModule::Step1_ShowLogo(late);
    EXPECT_FALSE(StartUpModule::IsStepRunning(typeid(StepY)));

    // Releases the stop routine, which can now finish this step, clear the registry and go on to
    // the host's callback.
    probe->state = SubStepState::End;
    ASSERT_TRUE(FramesUntil([&] { return !calls.empty(); }));
    EXPECT_FALSE(StartUpModule::IsStopping());
    EXPECT_EQ(StartUpModule::RunningStepCount(), 0u);
    EXPECT_TRUE(cap->Contains("[StartUpModule]强制停止StartUp流程结束"));
    EXPECT_EQ(calls, (std::vector<std::string>{"h.step2"}));
    // A fresh step of the same class can run again.
    auto [again, againProbe] = MakeStep<StepX>("again");
    StartUpModule::Step2_StartLanguageSystem1(again);
    EXPECT_TRUE(StartUpModule::IsStepRunning(typeid(StepX)));
}

// A raising stop is contained at the sub-step: the next sub-step of the same step still stops, and
// so does the following step.
TEST_F(ModuleTest, AStopThatRaisesIsLoggedAndTheOtherStopsGoOn) {
    engine::ScopedLogCapture cap;
    InitTagged("h");
    auto broken = std::make_shared<StepX>();
    auto brokenFirst = std::make_shared<ProbeA>(log, "brokenFirst");
    auto brokenSecond = std::make_shared<ProbeB>(log, "brokenSecond");
    brokenFirst->throwOnStop = true;
    broken->BindSubSteps({brokenFirst, brokenSecond});
    auto [other, otherProbe] = MakeStep<StepY>("other");
    StartUpModule::Step1_ShowLogo(broken);
    StartUpModule::Step2_StartLanguageSystem1(other);
    // Removes the start entries, so the journal holds the stops alone.
    log->clear();
    StartUpModule::GotoStep2(nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !calls.empty(); }));
    // brokenFirst is missing because it raised before writing an entry. The steps are stopped one
    // after the other, in the order in which they were started.
    EXPECT_EQ(*log, (std::vector<std::string>{"brokenSecond.StopStart", "brokenSecond.StopEnd", "other.StopStart",
                                              "other.StopEnd"}));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Exception, "stop broke"));
    // The failed stop does not keep its step registered.
    EXPECT_EQ(StartUpModule::RunningStepCount(), 0u);
}

TEST_F(ModuleTest, OnLogoutShowsTheReasonAndItsOkLogsOut) {
    // boxes records what is shown and ok keeps the action of the latest box, so the test can press
    // the button itself.
    std::vector<std::pair<MessageType, int32_t>> boxes;
    std::function<void()> ok;
    StartUpModule::Init(
        [&](MessageType kind, int32_t code, std::function<void()> action) {
            boxes.emplace_back(kind, code);
            ok = action;
        },
        [](MessageType, int32_t, std::function<void()>, std::function<void()>) {},
        [this] { calls.push_back("logout"); }, [](std::function<void()>) {});
    struct Case {
        int32_t reason;
        MessageType kind;
    };
    // Reasons 1 to 3 have their own message kind. The values just outside that range, 0 and 4, and
    // the more distant 7 fall back to LogoutUnknown.
    const Case cases[] = {{1, MessageType::LogoutKickOut}, {2, MessageType::LogoutReplace},
                          {3, MessageType::LogoutClose},   {0, MessageType::LogoutUnknown},
                          {4, MessageType::LogoutUnknown}, {7, MessageType::LogoutUnknown}};
    for (const auto& c : cases) {
        boxes.clear();
        // The code differs per row, for example 10762 for reason 2, to show that it reaches the
        // box unchanged whatever the reason.
        StartUpModule::OnLogout(c.reason, 10760 + c.reason);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].first, c.kind) << c.reason;
        EXPECT_EQ(boxes[0].second, 10760 + c.reason);
    }
    ASSERT_TRUE(ok);
    // The action only begins the logout. The callback follows after the stop and close have run,
    // so frames are needed.
    ok();
    ASSERT_TRUE(FramesUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"logout"}));
}

TEST_F(ModuleTest, ClearCacheDeletesAfterTheCallbackOnTheWayBackToStep2) {
    testsupport::TempDir dir;
    // A copy, not a reference, because the platform information is replaced below and has to be
    // put back at the end.
    const engine::PlatformInfo saved = *engine::Platform::Info();
    engine::PlatformInfo info = saved;
    // Points the data path at the temporary directory, so the deletion under test works on the
    // files written here.
    info.persistentDataPath = dir.str();
    engine::Platform::Set(info);
    engine::PlayerPrefs::Open((dir / "prefs.json").string());
    // The wrapper caches its state, so what it remembered from an earlier store is dropped before
    // keys go into this one.
    YarvGame::Resource::YarvPlayerPrefs::ResetCache();
    YarvGame::Resource::YarvPlayerPrefs::SetString("LoginRecord", "r");
    YarvGame::Resource::YarvPlayerPrefs::SetInt("DownloadResMark", 2);
    // Written past the wrapper, so it is not in the wrapper's list of keys and must survive the
    // clearing.
    engine::PlayerPrefs::SetString("untracked", "u");
    dir.Write("Download/a.ab", "x");
    dir.Write("Download/sub/b.ab", "y");

    std::vector<std::string> order;
    StartUpModule::Init([](MessageType, int32_t, std::function<void()>) {},
                        [](MessageType, int32_t, std::function<void()>, std::function<void()>) {}, [] {},
                        [&](std::function<void()> cb) {
                            order.push_back("host begins");
                            cb();
                            order.push_back("host ends");
                        });
    bool keptAtCallback = false;
    EXPECT_TRUE(StartUpModule::ClearCache([&] {
        order.push_back("callback");
        // Looks at the disk and the store from inside the callback: both must still be complete
        // here, which places the deletion after it.
        keptAtCallback = std::filesystem::exists(dir / "Download/a.ab") && engine::PlayerPrefs::HasKey("LoginRecord");
    }));
    // Three entries mean that the host's callback has returned, so the wait does not stop halfway
    // through the sequence.
    ASSERT_TRUE(FramesUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"host begins", "callback", "host ends"}));
    EXPECT_TRUE(keptAtCallback);
    EXPECT_FALSE(std::filesystem::exists(dir / "Download"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("LoginRecord"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("DownloadResMark"));
    // The list of tracked keys is itself stored as a preference and goes along with the keys it
    // names.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(YarvGame::Resource::YarvPlayerPrefs::YARV_PLAYER_PREFS_KEYS));
    EXPECT_EQ(engine::PlayerPrefs::GetString("untracked"), "u");

    // The store lives in the temporary directory, so it is reset before dir is destroyed at the
    // end of the scope.
    engine::PlayerPrefs::Reset();
    YarvGame::Resource::YarvPlayerPrefs::ResetCache();
    engine::Platform::Set(saved);
}

// The routines run on the module's scene object, which Init creates. ClearCache turns its absence
// into a warning and false, while Logout and GotoStep2 let the exception through.
TEST_F(ModuleTest, WithoutTheModuleObjectTheRoutinesCannotStart) {
    engine::ScopedLogCapture cap;
    EXPECT_FALSE(StartUpModule::ClearCache([] { ADD_FAILURE() << "called without a return to step 2"; }));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning,
                              "Clear Cache GotoStep2 Error:StartUpModule: Init has not made the module's scene "
                              "object,Code:10302"));
    EXPECT_THROW(StartUpModule::Logout(), engine::InvalidOperationException);
    EXPECT_THROW(StartUpModule::GotoStep2(nullptr), engine::InvalidOperationException);
    // No bundle module: nothing to rebuild.
    EXPECT_FALSE(StartUpModule::CheckAfterForceUpdate(false));
}

// InstallStartUp connects the frame's logout slot and the download receiver's message box to the
// module. The connection holds before Init too, and later calls pick up the callbacks that Init
// stores.
TEST_F(ModuleTest, InstallStartUpAnswersTheFrameAndTheDownloadReceiver) {
    YarvGame::StartUp::InstallStartUp();
    engine::ScopedLogCapture cap;
    // Before Init the frame's logout is logged, not thrown into the game manager.
    LuaFramework::FrameServices::startUpLogout();
    EXPECT_EQ(cap->Count(engine::LogLevel::Exception), 1u);
    YarvGame::StartUpMessageBox::messageOkCallBack(3, 10501, [] {});
    // With no message box callback stored yet, the code ends up in the error log instead of being
    // lost.
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "10501"));

    std::vector<std::pair<MessageType, int32_t>> boxes;
    StartUpModule::Init([&](MessageType kind, int32_t code, std::function<void()>) { boxes.emplace_back(kind, code); },
                        [](MessageType, int32_t, std::function<void()>, std::function<void()>) {},
                        [this] { calls.push_back("logout"); }, [](std::function<void()>) {});
    YarvGame::StartUpMessageBox::messageOkCallBack(3, 10501, [] {});
    // The receiver passes the kind as a plain number, and 3 arrives as MessageType::NetworkError
    // with the code unchanged.
    EXPECT_EQ(boxes, (std::vector<std::pair<MessageType, int32_t>>{{MessageType::NetworkError, 10501}}));
    LuaFramework::FrameServices::startUpLogout();
    ASSERT_TRUE(FramesUntil([&] { return !calls.empty(); }));

    // The slots are global, so they are emptied to keep this test's wiring out of the next one.
    engine::Slots::ResetAll();
}

// ---- against the game-server peer ----

namespace {

// The same eight bytes in two forms, hex text for the peer and raw bytes for the client. They have
// to change together, or the two sides no longer share a key.
const std::string kKeyHex = "a1b2c3d4e5f60718";
const std::vector<uint8_t> kKey = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};

class ModulePeerTest : public ModuleTest {
protected:
    void SetUp() override {
        // The base resets the world first, so the connection is opened in the new one.
        ModuleTest::SetUp();
        ASSERT_TRUE(peer.running());
        YarvGame::Network::Net& net = YarvGame::Network::Net::Instance();
        net.SetDefaultKey(kKey);
        auto op = net.Open("127.0.0.1", peer.port());
        // The open completes through frames and network threads together, so it is awaited with
        // FramesUntil. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(FramesUntil([&] { return op->done(); }));
        ASSERT_TRUE(net.Connected);
        ASSERT_TRUE(peer.WaitEvent("connected"));
    }

    // The first frame or disconnect the peer reports.
    std::optional<nlohmann::json> NextFrameOrClose() {
        // Accepts either event and takes whichever comes first, so a close before the expected
        // request shows up as "disconnected". The next call goes on to the following event.
        return peer.WaitEvent(
            [](const nlohmann::json& e) { return e["event"] == "frame" || e["event"] == "disconnected"; });
    }

    // As a member the peer is constructed before SetUp runs and destroyed after TearDown, so it
    // outlives the client's side of the test.
    testsupport::GameServerPeer peer{kKeyHex};
};

}  // namespace

TEST_F(ModulePeerTest, LogoutStopsTheStepsSendsOneEmptyRequestClosesThenCallsBack) {
    YarvGame::Network::Net& net = YarvGame::Network::Net::Instance();
    std::vector<std::string> order;
    StartUpModule::Init([](MessageType, int32_t, std::function<void()>) {},
                        [](MessageType, int32_t, std::function<void()>, std::function<void()>) {},
                        [&] { order.push_back("logout, seq " + std::to_string(net.seq())); },
                        [](std::function<void()>) {});
    auto [step, probe] = MakeStep<StepX>("x");
    // Parks the probe in Wait, so the step is still under way when Logout has to stop it.
    probe->onStart = [](Probe& p) { p.state = SubStepState::Wait; };
    StartUpModule::Step1_ShowLogo(step);
    log->clear();
    StartUpModule::Logout();
    ASSERT_TRUE(FramesUntil([&] { return !order.empty(); }));
    EXPECT_EQ(*log, (std::vector<std::string>{"x.StopStart", "x.StopEnd"}));
    EXPECT_EQ(order, (std::vector<std::string>{"logout, seq 1"}));
    // Nothing is left in the send queue, so the request went out before the close.
    EXPECT_EQ(net.SndQueueCnt(), 0u);

    auto first = NextFrameOrClose();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["event"], "frame");
    EXPECT_EQ((*first)["id"], 15);
    EXPECT_EQ((*first)["payload"].get<std::string>().size(), 12u);  // the 6-byte head alone
    // The request has no fields, so its decoded body is an empty object.
    EXPECT_EQ((*first)["body"], nlohmann::json::object());
    auto second = NextFrameOrClose();
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["event"], "disconnected");
    // Gives a second request the chance to appear: twenty more frames on this side, then 200 ms of
    // waiting on the peer's.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(peer.WaitFrame(15, 200ms));
}

TEST_F(ModulePeerTest, GotoStep2StopsAndClosesWithoutARequest) {
    YarvGame::Network::Net& net = YarvGame::Network::Net::Instance();
    InitTagged("h");
    auto [step, probe] = MakeStep<StepX>("x");
    StartUpModule::Step1_ShowLogo(step);
    bool called = false;
    StartUpModule::GotoStep2([&] { called = true; });
    ASSERT_TRUE(FramesUntil([&] { return called; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"h.step2"}));
    EXPECT_EQ(StartUpModule::RunningStepCount(), 0u);
    // The sequence number has not moved and the peer's first event is the close, so both ends
    // confirm that no request was sent.
    EXPECT_EQ(net.seq(), 0);
    auto first = NextFrameOrClose();
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)["event"], "disconnected");
}

TEST_F(ModulePeerTest, ThePeerReadsTheLoginMessagesWithTheSameSchema) {
    YarvGame::Network::Net& net = YarvGame::Network::Net::Instance();
    Packet::LoginRolesReq roles;
    roles.mutable_token()->set_accid(5);
    roles.mutable_token()->set_os("Android");
    net.Send(Packet::LOGINROLES_REQ, roles, false);
    auto f = peer.WaitFrame(Packet::LOGINROLES_REQ);
    ASSERT_TRUE(f);
    // accid is set as the number 5 and read back as the text "5", since protobuf's JSON form
    // writes 64-bit integers as strings. The ack value further down stays a plain number.
    EXPECT_EQ((*f)["body"], (nlohmann::json{{"token", {{"accid", "5"}, {"os", "Android"}}}}));

    Packet::LoginAckReq ack;
    ack.set_ack(8);
    ack.set_isfirst(true);
    net.Send(Packet::LOGIN_ACK_REQ, ack, false);
    auto g = peer.WaitFrame(Packet::LOGIN_ACK_REQ);
    ASSERT_TRUE(g);
    EXPECT_EQ((*g)["body"], (nlohmann::json{{"ack", 8}, {"isfirst", true}}));
}
