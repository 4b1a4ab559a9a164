// The login step's set-up, sub-step reports and stop, the reply handlers' table of state changes, the
// verification-error box and the account-input sub-step.
#include <gtest/gtest.h>

#include "net/packet/HeartBeat.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/SubStepLoginBase.h"
#include "tests/startup/LoginFixture.h"

using namespace logintest;
using namespace YarvGame::StartUp::Login;
using testsupport::GameServerPeer;
using YarvGame::Network::Net;
using YarvGame::Network::PacketHandlerFactory;
using YarvGame::StartUp::MessageType;
using YarvGame::StartUp::StartUpFlowException;
using YarvGame::StartUp::StartUpModule;
using YarvGame::StartUp::SubStepState;

namespace {

using Journal = std::shared_ptr<std::vector<std::string>>;

// A login sub-step that writes what happens to it.
class ProbeStep : public SubStepLoginBase {
public:
    // The journal is shared with the fixture and with the other probes, so entries from different
    // sub-steps and callbacks form one list whose order can be checked.
    explicit ProbeStep(Journal j) : journal(std::move(j)) {}
    // Moving to Wait after the base start keeps the login on this probe until a test ends or
    // continues it.
    void Start() override {
        SubStepLoginBase::Start();
        journal->push_back(ToString() + ".Start");
        state = SubStepState::Wait;
    }
    // With slowStop the base class is not called: the stop is only noted and the state does not
    // reach End. The test then sets End by hand, which lets it look at the login while a stop is
    // still under way.
    void OnStopStart() override {
        journal->push_back(ToString() + ".StopStart");
        if (slowStop)
            forceStopStart = true;
        else
            SubStepLoginBase::OnStopStart();
    }
    bool stopping() const { return forceStopStart; }
    Journal journal;
    bool slowStop = false;
};
// The probes differ only in type. Their journal entries carry the type's name through ToString,
// and GoStep picks its target by type, so tests with two sub-steps need two classes.
class ProbeOne : public ProbeStep {
    using ProbeStep::ProbeStep;
};
class ProbeTwo : public ProbeStep {
    using ProbeStep::ProbeStep;
};
// Stands in for the relogin watcher of the login flow.
class WatcherProbe : public ProbeStep, public IAutoReloginWatcher {
public:
    using ProbeStep::ProbeStep;
    // Writes a fixed name, unlike the other entries, so a forced stop of the watcher cannot be
    // mistaken for the ordinary StopStart of the same object.
    void ForceStop() override { journal->push_back("Watcher.ForceStop"); }
};

// Gives the bare message body as the byte vector that PacketHandlerFactory::Process takes, so a
// handler can be run without a connection.
template <typename M>
std::vector<uint8_t> Body(const M& m) {
    std::string s = m.SerializeAsString();
    return {s.begin(), s.end()};
}

class StepTest : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        // The host's side of the step, in the order Init expects: the box with one button, the box
        // with two, the logout, and an action that runs its callback at once. Only the first box
        // keeps its OK action, in okAction, so a test can press it.
        StartUpModule::Init(
            [this](MessageType kind, int32_t code, std::function<void()> ok) {
                boxes.push_back({kind, code});
                okAction = std::move(ok);
            },
            [this](MessageType kind, int32_t code, std::function<void()>, std::function<void()>) {
                boxes.push_back({kind, code});
            },
            [this] { journal->push_back("host.logout"); },
            [](std::function<void()> cb) {
                if (cb) cb();
            });
    }
    // Returns a login whose set-up is complete, so a test states only what it removes or changes.
    // The account and waiting panels write to the journal; the enter-game and zone callbacks do
    // nothing but must be set for Start to accept the login.
    std::shared_ptr<Login> MakeLogin() {
        auto login = std::make_shared<Login>();
        login->OnEnterGameCallBack = [](bool) {};
        login->ShowUserNamePasswordUI = [this](bool show) {
            journal->push_back(show ? "account.show" : "account.hide");
        };
        login->ShowGameLoginUI = [](bool) {};
        login->ShowWaitingUI = [this](bool show) { journal->push_back(show ? "waiting.show" : "waiting.hide"); };
        login->sdkChannel = 3000;
        login->sdkId = 12;
        return login;
    }

    Journal journal = std::make_shared<std::vector<std::string>>();
    std::vector<std::pair<MessageType, int32_t>> boxes;
    std::function<void()> okAction;
};

}  // namespace

TEST_F(StepTest, StartRefusesAnIncompleteSetUpAndStartsNoSubStep) {
    struct Case {
        const char* what;
        std::function<void(Login&)> unset;
        std::string message;
    };
    // Each case takes away exactly one thing, so the message can only come from that check. The
    // sdk id is an optional: resetting it makes it unset, which shows as nothing after "sdkId:".
    const std::vector<Case> cases = {
        {"enter game", [](Login& l) { l.OnEnterGameCallBack = nullptr; },
         "[Login.Step7]流程错误，没有设置进入游戏的回调函数"},
        {"account panel", [](Login& l) { l.ShowUserNamePasswordUI = nullptr; },
         "[Login.Step7]流程错误，没有设置显示用户名密码界面的回调函数"},
        {"zone panel", [](Login& l) { l.ShowGameLoginUI = nullptr; },
         "[Login.Step7]流程错误，没有设置选服、进入游戏界面回调函数"},
        {"waiting", [](Login& l) { l.ShowWaitingUI = nullptr; },
         "[Login.Step7]流程错误，没有设置显示waiting界面的回调函数"},
        {"sdk id", [](Login& l) { l.sdkId.reset(); }, "[Login.Step7]流程错误，没有设置channel:3000,sdkId:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        journal->clear();
        // A new login for each case, since the one before has lost a part of its set-up.
        auto login = MakeLogin();
        login->BindSubSteps({std::make_shared<ProbeOne>(journal)});
        c.unset(*login);
        try {
            login->Start();
            ADD_FAILURE() << "no flow error";
        } catch (const StartUpFlowException& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // ProbeOne would have written its start here. An empty journal shows that the checks come
        // before the first sub-step and before the panel callbacks.
        EXPECT_TRUE(journal->empty());
    }
}

TEST_F(StepTest, StartFillsOnlyUnsetPanelCallbacksAndSubStepEndsAreReported) {
    auto login = MakeLogin();
    auto one = std::make_shared<ProbeOne>(journal);
    auto two = std::make_shared<ProbeTwo>(journal);
    // Set before Start, which must leave it alone; ProbeOne has none and gets the login's own.
    two->ShowWaitingUI = [this](bool) { journal->push_back("own.waiting"); };
    login->BindSubSteps({one, two});
    std::vector<std::pair<std::string, RoutineProcessErrorCode>> ends;
    login->OnLoginSubStepEnd = [&](YarvGame::StartUp::StartUpSubStep* s, RoutineProcessErrorCode code) {
        ends.push_back({s->ToString(), code});
    };
    login->Start();
    // Start copies the instance's channel and id to the static members.
    EXPECT_EQ(Login::SDKChannel, 3000);
    EXPECT_EQ(Login::SDKId, 12);
    one->ShowWaitingUI(true);
    two->ShowWaitingUI(true);
    // The second probe has not started, yet it can already show its panel: Start fills the
    // callbacks of every bound sub-step, not just the current one.
    EXPECT_EQ(*journal, (std::vector<std::string>{"ProbeOne.Start", "waiting.show", "own.waiting"}));

    // The code has to be in place before the sub-step finishes, because the end report carries
    // whatever it holds at that moment.
    one->processErrorCode = RoutineProcessErrorCode::ERROR_PROCESS;
    one->FinishAndPause();
    EXPECT_EQ(ends, (std::vector<std::pair<std::string, RoutineProcessErrorCode>>{
                        {"ProbeOne", RoutineProcessErrorCode::ERROR_PROCESS}}));
    EXPECT_EQ(login->CurrentSubStep(), two.get());
}

TEST_F(StepTest, OnStopStopsTheSubStepsThenTheWatcherThenClosesTheConnection) {
    GameServerPeer peer(kKeyHex);
    auto open = Net::Instance().Open("127.0.0.1", peer.port());
    ASSERT_TRUE(FramesUntil([&] { return open->done(); }));
    ASSERT_TRUE(Net::Instance().Connected);

    auto login = MakeLogin();
    auto one = std::make_shared<ProbeOne>(journal);
    // Keeps the first sub-step short of End, so OnStop has something to wait for.
    one->slowStop = true;
    login->BindSubSteps({one, std::make_shared<WatcherProbe>(journal)});
    login->Start();
    // OnStop is a routine that waits across frames, so it has to be started on the behaviour and
    // given frames to run.
    Login::LoginBehaviour()->StartRoutine(login->OnStop());
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(Net::Instance().Connected);  // the first sub-step is still winding down
    one->state = SubStepState::End;
    // The connection goes last. Closing it any earlier would cut it off under a sub-step that is
    // still finishing its work.
    ASSERT_TRUE(FramesUntil([&] { return Net::Instance().client() == nullptr; }));
    // The watcher gets its StopStart although it was never started, and its ForceStop comes only
    // after ProbeOne has ended.
    EXPECT_EQ(*journal, (std::vector<std::string>{"ProbeOne.Start", "ProbeOne.StopStart", "WatcherProbe.StopStart",
                                                  "Watcher.ForceStop"}));
    EXPECT_TRUE(peer.WaitEvent("disconnected"));
}

TEST_F(StepTest, ASecondLoginReplacesTheHandlersSoOneReplyMakesOneReport) {
    auto first = MakeLogin();
    auto second = MakeLogin();
    // The login made last becomes the instance, and its handlers take the place of the first
    // one's.
    EXPECT_EQ(Login::Inst, second.get());
    for (int id : {1, 4, 16, 19, 20, 22, 24, 26, 28, 30})
        EXPECT_NE(PacketHandlerFactory::Find(uint16_t(id)), nullptr) << id;
    int reportsSeen = 0;
    // Success counts 1 and failure 100, so a total of 1 can only mean one successful report: two
    // would give 2, and a single failure 100.
    int sub = Login::LoginVerifiedHandler.Add([&](bool ok, int32_t) { reportsSeen += ok ? 1 : 100; });
    Packet::LoginRep rep;
    rep.mutable_token()->set_accid(3);
    ASSERT_TRUE(PacketHandlerFactory::Process(Packet::LOGIN_REP, Body(rep)));
    EXPECT_EQ(reportsSeen, 1);
    // The handler list is static and the lambda refers to a local counter, so it must be removed
    // before the test ends.
    Login::LoginVerifiedHandler.Remove(sub);
    // Destroying the older login must not clear an instance that already belongs to the newer one.
    first.reset();
    EXPECT_EQ(Login::Inst, second.get());
}

TEST_F(StepTest, TheLogoutNoticeStopsTheWatcherAndShowsItsReasonAndCode) {
    auto login = MakeLogin();
    // Start is not called: the notice finds the watcher among the bound sub-steps without the
    // login running.
    login->BindSubSteps({std::make_shared<WatcherProbe>(journal)});
    struct Case {
        int reason;
        const char* line;
        MessageType kind;
        int32_t code;
    };
    // Reason 7 is outside the enum: it still stops the watcher and shows the unknown box with code
    // 0, but logs no line at all.
    const std::vector<Case> cases = {
        {0, "退出游戏成功", MessageType::LogoutUnknown, 0},
        {1, "您已被踢出游戏，请重新登陆", MessageType::LogoutKickOut, 10762},
        {2, "该账号已在其它地方登陆，请重新登陆", MessageType::LogoutReplace, 10763},
        {3, "服务器关闭", MessageType::LogoutClose, 10761},
        {4, "退出游戏，未知原因", MessageType::LogoutUnknown, 10764},
        {7, nullptr, MessageType::LogoutUnknown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        engine::ScopedLogCapture cap;
        journal->clear();
        boxes.clear();
        Packet::LogoutNtf ntf;
        ntf.set_reason(c.reason);
        ASSERT_TRUE(PacketHandlerFactory::Process(Packet::LOGOUT_NTF, Body(ntf)));
        EXPECT_EQ(*journal, (std::vector<std::string>{"Watcher.ForceStop"}));
        EXPECT_EQ(boxes, (std::vector<std::pair<MessageType, int32_t>>{{c.kind, c.code}}));
        if (c.line)
            EXPECT_TRUE(cap->Contains(c.line));
        else
            EXPECT_TRUE(cap->Lines().empty());
    }
}

TEST_F(StepTest, TheVerificationBoxLeadsBackToAccountInputLogsOutOrRefusesTheKind) {
    auto login = MakeLogin();
    // The real account sub-step is bound because the box's OK has to lead back to it; its
    // "account.show" entry is the sign that it started again.
    login->BindSubSteps({std::make_shared<SubStepInputUserNamePassword>(), std::make_shared<ProbeOne>(journal)});
    login->Start();
    struct Case {
        MessageType kind;
        const char* okLeadsTo;  // nullptr: no box
    };
    const std::vector<Case> cases = {
        {MessageType::VerifyErrorLoginParam, "account.show"},   {MessageType::VerifyErrorLoginPassword, "account.show"},
        {MessageType::VerifyErrorGameOverload, "account.show"}, {MessageType::Unknown, "account.show"},
        {MessageType::VerifyErrorGameVerify, "host.logout"},    {MessageType::NetworkError, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // Leaves the account input before each case, so that a return to it is a new start. The
        // journal is cleared afterwards, which discards anything the move itself wrote.
        login->GoStep<ProbeOne>();
        journal->clear();
        boxes.clear();
        // Reset so that a case whose box sets no action fails at the ASSERT below instead of
        // pressing the button of the case before.
        okAction = nullptr;
        if (!c.okLeadsTo) {
            try {
                // A kind outside the verification errors is a flow error: it throws before any box
                // is shown.
                Login::ShowVerifyErrorMessageBox(c.kind, 1);
                ADD_FAILURE() << "no flow error";
            } catch (const StartUpFlowException& e) {
                EXPECT_EQ(std::string(e.what()), "[Login.Step7]处理验证错误失败，:NetworkError");
            }
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        Login::ShowVerifyErrorMessageBox(c.kind, 10720);
        ASSERT_EQ(boxes, (std::vector<std::pair<MessageType, int32_t>>{{c.kind, 10720}}));
        ASSERT_TRUE(okAction);
        okAction();
        // The sub-step change or the logout may take some frames after the press, so the journal
        // is polled.
        ASSERT_TRUE(
            FramesUntil([&] { return std::find(journal->begin(), journal->end(), c.okLeadsTo) != journal->end(); }));
    }
}

TEST_F(StepTest, AccountInputEmptiesTheFieldsWaitsAndChecksWhatWasStoredOnceFinished) {
    auto login = MakeLogin();
    auto input = std::make_shared<SubStepInputUserNamePassword>();
    auto next = std::make_shared<ProbeOne>(journal);
    login->BindSubSteps({input, next});
    // Left-over values, to show that the start of the sub-step empties both fields.
    Login::Account = "old";
    Login::Password = "old";
    login->Start();
    EXPECT_TRUE(Login::Account.empty());
    EXPECT_TRUE(Login::Password.empty());
    EXPECT_EQ(input->state, SubStepState::Wait);
    EXPECT_EQ(*journal, (std::vector<std::string>{"account.show"}));
    // An update alone must not move a waiting sub-step on; only the controller's ContinueSubStep
    // does.
    login->OnUpdate();
    EXPECT_EQ(login->CurrentSubStep(), input.get());

    // The controller continues it; an empty password is refused after the sub-step has finished.
    Login::Account = "bob";
    // Only the account is filled in. The call itself passes, and the error comes from the update
    // after it.
    login->ContinueSubStep();
    try {
        login->OnUpdate();
        ADD_FAILURE() << "no flow error";
    } catch (const StartUpFlowException& e) {
        EXPECT_EQ(std::string(e.what()), "[Login.Step7]流程错误，没有输入用户名密码");
    }
    EXPECT_EQ(login->CurrentSubStep(), next.get());
}

TEST_F(StepTest, AProcessReportAfterAStopIsKeptWithoutAFlowError) {
    auto login = MakeLogin();
    auto one = std::make_shared<ProbeOne>(journal);
    login->BindSubSteps({one});
    login->Start();
    // The stop comes first, so the cancel reported next reaches a sub-step that is already
    // stopping. Its two codes are stored and nothing is thrown.
    one->OnStopStart();
    EXPECT_NO_THROW(one->InternalContinue(RoutineProcessErrorCode::PROCESS_CANCEL, 10713));
    EXPECT_EQ(one->processErrorCode, RoutineProcessErrorCode::PROCESS_CANCEL);
    EXPECT_EQ(one->errorCode, 10713);

    auto two = std::make_shared<ProbeTwo>(journal);
    // Waiting but not stopped: here a report without an error ends the sub-step, even though no
    // login owns it.
    two->state = SubStepState::Wait;
    two->InternalContinue(RoutineProcessErrorCode::ERROR_NONE, 0);
    EXPECT_EQ(two->state, SubStepState::End);
}

TEST_F(StepTest, TheRoutineRegistryRefusesADuplicateKeyAndCancelsOnStop) {
    engine::ScopedLogCapture cap;
    auto one = std::make_shared<ProbeOne>(journal);
    auto first = std::make_shared<ProcessLoginVerify>();
    auto second = std::make_shared<ProcessLoginVerify>();
    // The process comes in as a parameter and not as a capture. A coroutine keeps its parameters
    // in its own frame, while captures would live in the lambda object, which may be gone when the
    // routine resumes.
    auto idle = [](std::shared_ptr<ProcessLoginVerify> p) -> engine::Routine {
        while (!p->IsCanceled()) co_await engine::NextFrame();
    };
    EXPECT_TRUE(one->StartRoutine("login_verify", first, idle(first)));
    // The key is taken, so the second routine is refused and the first stays registered. The
    // refusal does not cancel the second process, which is why it can be used again under the key
    // "a" below.
    EXPECT_FALSE(one->StartRoutine("login_verify", second, idle(second)));
    EXPECT_TRUE(
        cap->Contains(engine::LogLevel::Error, "[Login.Step7]添加协程方法到字典中时，已经存在同样的方法:login_verify"));
    one->StopRoutine("login_verify", false);
    EXPECT_TRUE(first->IsCanceled());
    EXPECT_FALSE(second->IsCanceled());
    EXPECT_FALSE(one->HasRoutine("login_verify"));
    // The stop has already taken the key out, so removing it again finds nothing and only logs an
    // error.
    one->RemoveRoutine("login_verify");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[Login.Step7]从字典中移除协程方法时，不存在key:login_verify"));
    EXPECT_TRUE(one->StartRoutine("a", second, idle(second)));
    one->StopAllRoutines();
    EXPECT_TRUE(second->IsCanceled());
}

TEST_F(StepTest, NoticesSetTheClockTheQueueCountAndTheReadyFlag) {
    Packet::ServerTimeSync sync;
    sync.set_time(1767225600000);
    // 28,800,000 ms more than the time above: the server's local clock runs 8 hours ahead.
    sync.set_local_time(1767254400000);
    sync.set_start_time(1700000000);
    sync.set_merge_time(1710000000);
    ASSERT_TRUE(PacketHandlerFactory::Process(Packet::SERVERTIME_SYNC, Body(sync)));
    EXPECT_EQ(YarvGame::Network::ServerTime::GetStartTime(), 1700000000u);
    EXPECT_EQ(YarvGame::Network::ServerTime::GetMergeTime(), 1710000000u);
    EXPECT_TRUE(Net::Instance().IsAliveTimeSync());

    engine::ScopedLogCapture cap;
    auto login = MakeLogin();
    login->BindSubSteps({std::make_shared<ProbeOne>(journal)});
    login->Start();
    Packet::QueueInfoSync queue;
    queue.set_waitnum(9);
    ASSERT_TRUE(PacketHandlerFactory::Process(Packet::QUEUEINFO_SYNC, Body(queue)));
    EXPECT_TRUE(cap->Contains("[Login.Step7] LoginQueue:9,CurrentSubStep:ProbeOne"));
    // The count of 9 is logged but not stored, because ProbeOne is not a sub-step of the queue.
    EXPECT_EQ(Login::queueNumber, 0);  // dropped outside the queue's sub-steps
    // A server that sends the count every frame: one line a second.
    auto queueLines = [&] {
        size_t n = 0;
        for (const std::string& line : cap->Texts(engine::LogLevel::Normal))
            n += line.find("LoginQueue:") != std::string::npos;
        return n;
    };
    // 90 steps of 1/60 s make 1.5 s. The notice before the loop logged at 0 s, the repeats are
    // held back until 1 s has passed, and the next line would be due at 2 s, so two are counted.
    for (int frame = 0; frame < 90; ++frame) {
        ASSERT_TRUE(PacketHandlerFactory::Process(Packet::QUEUEINFO_SYNC, Body(queue)));
        clock->Advance(1.0 / 60);
    }
    EXPECT_EQ(queueLines(), 2u) << "at 0 s and 1 s of the 1.5 s";
    // This notice has no fields, so an empty body is a valid message.
    ASSERT_TRUE(PacketHandlerFactory::Process(Packet::GAMEREADY_NTF, {}));
    EXPECT_TRUE(Login::serverReady);
    EXPECT_TRUE(cap->Contains("[Login.Step7] LoginReady"));
}

TEST_F(StepTest, LogoutSendsOneRequestStopsTheWatcherAndClosesAndTheHostAnswersServerQuestions) {
    GameServerPeer peer(kKeyHex);
    auto open = Net::Instance().Open("127.0.0.1", peer.port());
    ASSERT_TRUE(FramesUntil([&] { return open->done(); }));
    auto login = MakeLogin();
    login->BindSubSteps({std::make_shared<WatcherProbe>(journal)});
    Login::Logout();
    // The request reaches the peer although Logout closes the connection, so it must go out before
    // the close.
    auto req = peer.WaitFrame(Packet::LOGOUT_REQ);
    ASSERT_TRUE(req);
    EXPECT_EQ((*req)["payload"].get<std::string>().size(), 12u);  // the head alone: an empty body
    EXPECT_EQ(*journal, (std::vector<std::string>{"Watcher.ForceStop"}));
    EXPECT_EQ(Net::Instance().client(), nullptr);
    EXPECT_EQ(Net::Instance().SndQueueCnt(), 0u);

    EXPECT_FALSE(Login::IsInternalMode());
    // Without host callbacks the answers fall back to no internal mode and role creation allowed.
    EXPECT_TRUE(Login::IsSelectServerCanCreateRole());
    login->checkInternalLoginMode = [] { return true; };
    std::vector<int32_t> asked;
    login->getServerState = [&](int32_t zone) {
        asked.push_back(zone);
        // Zone 8 reports state 2, the one that forbids new roles; other zones report 3.
        return static_cast<YarvGame::StartUp::ServerState>(zone == 8 ? 2 : 3);
    };
    EXPECT_TRUE(Login::IsInternalMode());
    Login::Zone = 8;
    EXPECT_FALSE(Login::IsSelectServerCanCreateRole());  // BURST
    Login::Zone = 9;
    EXPECT_TRUE(Login::IsSelectServerCanCreateRole());
    // Each query asked the host once, with the zone selected at that moment, so no answer was
    // reused from the zone before.
    EXPECT_EQ(asked, (std::vector<int32_t>{8, 9}));
}
