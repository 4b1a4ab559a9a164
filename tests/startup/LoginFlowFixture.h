/*
 * Drives the login step through its account and zone stages over a loopback connection, and keeps
 * what the step asks of its host where a test can read it. A test calls Build, then Start, then
 * EnterAccount and ChooseZone, running frames in between so that the peer's answers can arrive.
 * The callbacks that report something append to the journal, the boxes and the other lists, while
 * those that supply something return the server addresses and `serverState`. `login` is null until
 * Build, so Start, Sub, IsCurrent and the two buttons need it first.
 */
#pragma once
// The login step as the start-up controller builds it (fifteen sub-steps in the controller's order),
// against one loopback peer that plays login and game server. The fixture plays the controller: it
// records the host callbacks and boxes, sets the login state and continues the current sub-step as
// the controller's buttons do.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/tcp/NetworkHelper.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/Relogin.h"
#include "startup/login/RoleController.h"
#include "tests/startup/LoginFixture.h"

namespace logintest {

using Json = testsupport::GameServerPeer::Json;

// A recorded host box. Nothing is shown, so a test presses a button by calling `ok` or `cancel`.
// `cancel` is empty for a box that came through the one-button callback.
struct Box {
    YarvGame::StartUp::MessageType kind;
    int32_t code;
    std::function<void()> ok;
    std::function<void()> cancel;
};

class LoginFlowFixture : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        using YarvGame::StartUp::MessageType;
        // The last callback runs what it is given at once, so a request that goes through it
        // completes within the same call, without a frame between.
        YarvGame::StartUp::StartUpModule::Init(
            [this](MessageType kind, int32_t code, std::function<void()> ok) {
                boxes.push_back({kind, code, std::move(ok), nullptr});
            },
            [this](MessageType kind, int32_t code, std::function<void()> ok, std::function<void()> cancel) {
                boxes.push_back({kind, code, std::move(ok), std::move(cancel)});
            },
            [this] { ++logouts; },
            [](std::function<void()> cb) {
                if (cb) cb();
            });
        // The peer is a member and so already constructed here. A fatal failure in SetUp keeps the
        // test body from running, so no test waits for answers from a peer that never started.
        ASSERT_TRUE(peer.running());
    }

    // The peer's replies: account accepted with a token, roles per zone, syn and acknowledgement, the
    // ready notice after the acknowledgement, three roles and their entry.
    Json Script() const {
        // Each call builds a new value, so a test can change one reply before use. The fixture
        // does not hand the script to the peer; the test has to.
        return {{"op", "login"},
                {"login_rep", {{"errcode", 0}, {"token", {{"accid", "77"}, {"signature", "sig"}}}}},
                {"roles_rep", {{"errcode", 0}}},
                {"syn_rep", {{"syn", 41}}},
                {"ack_rep", {{"errcode", 0}, {"gobackcode", 2}, {"ready", true}}},
                {"list_role_rep",
                 {{"errcode", 0},
                  {"rolelist",
                   {{{"id", "1001"}, {"nickname", "one"}, {"role", 1}},
                    {{"id", "1002"}, {"nickname", "two"}, {"role", 2}},
                    {{"id", "1003"}, {"nickname", "three"}, {"role", 3}}}}}},
                {"enter_role_rep", {{"errcode", 0}}}};
    }

    template <typename T>
    T* Sub() const {
        // Finds a sub-step by class. The four statistics sub-steps share one class, so they are
        // better told apart by the numbers in `statistics`.
        return login->GetSubStep<T>();
    }

    void Build(std::vector<std::string> loginUrls, std::vector<std::string> gameUrls) {
        using namespace YarvGame::StartUp::Login;
        login = std::make_shared<Login>();
        login->OnEnterGameCallBack = [this](bool hasRole) { entered.push_back(hasRole); };
        login->ShowUserNamePasswordUI = [this](bool show) { Note(show ? "account.show" : "account.hide"); };
        login->ShowGameLoginUI = [this](bool show) { Note(show ? "zone.show" : "zone.hide"); };
        login->ShowWaitingUI = [this](bool show) { Note(show ? "waiting.show" : "waiting.hide"); };
        // `serverState` is read at each call, so a test can change it while the login is running.
        // The address lists below are copied into their callbacks and stay as they were at Build.
        login->getServerState = [this](int32_t) { return serverState; };
        login->sdkChannel = 3000;
        login->sdkId = 12;
        // The number is the sub-step's place in the list bound below, counted from one: stats(2)
        // comes second, after the account input, and stats(7) seventh, after the zone choice. A
        // moved sub-step needs its number changed too.
        auto stats = [this](int i) {
            auto s = std::make_shared<SubStepUploadLoginStatistics>();
            s->startCallback = [this, i] { statistics.push_back(i); };
            return s;
        };
        auto account = std::make_shared<SubStepAccountLogin>();
        account->getLoginUrls = [loginUrls](int32_t) { return loginUrls; };
        auto roles = std::make_shared<SubStepRolesSync>();
        roles->getLoginUrls = [loginUrls](int32_t) { return loginUrls; };
        roles->OnRolesSyncCallBack = [this](bool ok, int32_t err) {
            rolesSync.push_back({ok, err});
            // Pushed together with `rolesSync`, so the same index in both lists belongs to one
            // answer, and the difference of two entries is the time between two answers.
            rolesSyncAt.push_back(YarvGame::Network::NetworkHelper::GetTickCount());
        };
        auto game = std::make_shared<SubStepGameLogin>();
        game->getGameServerUrls = [gameUrls](int32_t) { return gameUrls; };
        auto queue = std::make_shared<SubStepLoginQueue>();
        queue->ShowLoginQueueUI = [this](bool show, int32_t n) { queueUI.push_back({show, n}); };
        auto reverify = std::make_shared<SubStepGameReverify>();
        reverify->GoBackAction = [this](int32_t code) { goBacks.push_back(code); };
        auto relogin = std::make_shared<SubStepGameRelogin>();
        relogin->getGameServerUrls = [gameUrls](int32_t) { return gameUrls; };
        login->BindSubSteps({std::make_shared<SubStepInputUserNamePassword>(), stats(2), account, stats(4), roles,
                             std::make_shared<SubStepSelectZone>(), stats(7), game, stats(9),
                             std::make_shared<SubStepLoginWait>(), queue, std::make_shared<SubStepAutoCheckRelogin>(),
                             reverify, relogin, std::make_shared<SubStepLoginReady>()});
    }
    void Build() { Build({Address(peer)}, {Address(peer)}); }

    void Start() { YarvGame::StartUp::StartUpModule::Step7_Login(login); }

    // The controller's account button.
    void EnterAccount(const std::string& account = "alice", const std::string& password = "pw") {
        // The values are stored before the step continues, so they are in place for whatever runs
        // inside ContinueSubStep. The call continues whichever sub-step is current, so make it
        // while the account input is waiting.
        YarvGame::StartUp::Login::Login::Account = account;
        YarvGame::StartUp::Login::Login::Password = password;
        login->ContinueSubStep();
    }
    // The controller's zone button.
    void ChooseZone(int32_t zone) {
        YarvGame::StartUp::Login::Login::Zone = zone;
        login->ContinueSubStep();
    }

    template <typename T>
    bool IsCurrent() const {
        // Compares the exact dynamic class, so a sub-step derived from T does not match. Without a
        // current sub-step the answer is false.
        auto* current = login->CurrentSubStep();
        return current && typeid(*current) == typeid(T);
    }

    // Through account and zone to the moment the game login has been accepted and the wait is current.
    void LogInToTheWait(int32_t zone = 5) { LogInThroughTheZone({Address(peer)}, zone); }
    // Through account and zone, with these game servers.
    void LogInThroughTheZone(std::vector<std::string> gameUrls, int32_t zone = 5) {
        Build({Address(peer)}, std::move(gameUrls));
        Start();
        EnterAccount();
        // Waits for an answer to the roles request, good or bad; a test that needs success checks
        // the pair itself. On a timeout the assertion leaves this helper only, with no zone
        // chosen, and the calling test goes on.
        ASSERT_TRUE(FramesUntil([&] { return !rolesSync.empty(); }));
        // Returns right after the zone is chosen without running more frames; the caller runs them
        // until the sub-step it wants is current.
        ChooseZone(zone);
    }

    // The account, zone and waiting panels share one journal, so the order of their show and hide
    // calls can be checked across panels.
    void Note(const std::string& what) { journal.push_back(what); }
    size_t Count(const std::string& what) const { return std::count(journal.begin(), journal.end(), what); }

    // The key is the hex form of the bytes that LoginFixture sets as the default network key; the
    // two must stay equal for both ends to understand each other.
    testsupport::GameServerPeer peer{kKeyHex};
    std::shared_ptr<YarvGame::StartUp::Login::Login> login;
    YarvGame::StartUp::ServerState serverState = YarvGame::StartUp::ServerState::HOT;
    std::vector<std::string> journal;
    std::vector<Box> boxes;
    std::vector<bool> entered;
    std::vector<int> statistics;
    std::vector<std::pair<bool, int32_t>> rolesSync;
    std::vector<uint64_t> rolesSyncAt;
    std::vector<std::pair<bool, int32_t>> queueUI;
    std::vector<int32_t> goBacks;
    int logouts = 0;
};

}  // namespace logintest
