// The whole login step against the peer: account, background roles, zone, game login, wait, queue,
// ready and role entry, with the failures the player can meet on the way.
#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/script/LuaState.h"
#include "net/tcp/NetworkHelper.h"
#include "tests/support/ScriptSurface.h"
#include "tests/startup/LoginFlowFixture.h"

using namespace logintest;
using namespace YarvGame::StartUp::Login;
using YarvGame::Network::Net;
using YarvGame::Network::NetworkHelper;
using YarvGame::StartUp::MessageType;
using YarvGame::StartUp::ServerState;
using YarvGame::StartUp::SubStepState;

namespace {

// Adds nothing to the fixture but gives these tests their own suite name, apart from the
// parameterised role boxes below.
class FlowTest : public LoginFlowFixture {};

// Role ids are 64-bit and stand in the peer's JSON as strings, so the id is compared as text. The
// test for "body" has to come first, because reading a missing key of a const JSON object is
// undefined. A body without roleid gives an empty string and so no match.
bool HasRole(const Json& frame, uint64_t id) {
    return frame.contains("body") && frame["body"].value("roleid", std::string()) == std::to_string(id);
}

}  // namespace

TEST_F(FlowTest, AccountRolesZoneGameLoginReadyAndTheFirstRoleEntered) {
    ASSERT_TRUE(peer.Command(Script()));
    Build();
    Start();
    EXPECT_EQ(Count("account.show"), 1u);
    EnterAccount();
    // The roles sync runs in the background while the zone panel is already up, so its end is
    // awaited through its own callback and must not move the step on.
    ASSERT_TRUE(FramesUntil([&] { return !rolesSync.empty(); }));
    EXPECT_EQ(rolesSync.front(), (std::pair<bool, int32_t>{true, 0}));
    EXPECT_TRUE(IsCurrent<SubStepSelectZone>());
    EXPECT_EQ(Count("zone.show"), 1u);
    ChooseZone(5);
    ASSERT_TRUE(FramesUntil([&] { return !entered.empty(); }));
    EXPECT_EQ(entered, std::vector<bool>{true});
    // No waiting time is needed: the entry is reported after the list and the entry have been
    // answered, so both requests have long reached the peer.
    auto list = peer.WaitFrame(Packet::LISTROLE_REQ, 0ms);
    ASSERT_TRUE(list);
    auto enter = peer.WaitFrame(Packet::ENTERROLE_REQ, 0ms);
    ASSERT_TRUE(enter);
    // The script offers three roles, and 1001 is the first of them.
    EXPECT_TRUE(HasRole(*enter, 1001));
    EXPECT_EQ(RoleController::Instance().roleId, 1001u);
    ASSERT_TRUE(RoleController::Instance().RoleList());
    EXPECT_EQ(RoleController::Instance().RoleList()->size(), 3u);
    // The role list and the entry are kept until acknowledged.
    EXPECT_EQ(login->CurrentSubStep(), nullptr) << "the step is complete";
    // The statistics after the game login are passed over.
    EXPECT_EQ(statistics, (std::vector<int>{2, 4, 7}));
    // A real wait of 300 ms, because a second request could still be on its way when the first
    // check runs.
    EXPECT_FALSE(peer.WaitFrame(Packet::ENTERROLE_REQ, 300ms)) << "only the first role is entered";
}

TEST_F(FlowTest, TheWaitActsOnNoticesThatCameEarlierAndReadyWinsOverTheQueueInOnePoll) {
    // No peer script is needed. Notices are kept in static fields of Login, so the test sets them
    // by hand, enters the wait step and polls it once.
    Build();
    // A ready notice that arrived during the game login.
    Login::LoginReady();
    login->GoStep<SubStepLoginWait>();
    login->OnUpdate();
    EXPECT_TRUE(IsCurrent<SubStepLoginReady>());
    // The notice is used up, otherwise the next wait would take it for a new one.
    EXPECT_FALSE(Login::serverReady);

    // Both notices are pending before the single poll. It must go straight to ready, without
    // passing through the queue step or touching its panel.
    Login::queueNumber = 3;
    Login::LoginReady();
    login->GoStep<SubStepLoginWait>();
    login->OnUpdate();
    EXPECT_TRUE(IsCurrent<SubStepLoginReady>()) << "queue and ready in one poll";
    EXPECT_TRUE(queueUI.empty());
}

TEST_F(FlowTest, AQueueOf25SecondsRefreshesThePanelAndAsksTwiceThenReadyEndsIt) {
    Json script = Script();
    // The acknowledgement accepts the login but puts the player at place 7, and later requests are
    // answered with 4, so the number on the panel tells which message it came from.
    script["ack_rep"] = {{"errcode", 0}, {"gobackcode", 2}, {"queue", 7}};
    script["queue_rep"] = {{"waitnum", 4}};
    ASSERT_TRUE(peer.Command(script));
    // Pings are answered by the peer itself, so the connection lasts through the 25 seconds that
    // the clock runs.
    ASSERT_TRUE(peer.Command({{"op", "auto"}, {"ping", true}}));
    LogInToTheWait();
    ASSERT_TRUE(FramesUntil([&] { return IsCurrent<SubStepLoginQueue>(); }));
    // Taken once the queue step is current, so the times below count from the start of the queue.
    const uint64_t start = NetworkHelper::GetTickCount();
    std::vector<uint64_t> shownAt;
    std::vector<uint64_t> askedAt;
    // Index of the first panel call not yet timed. Each new call gets the time of the frame it
    // came in.
    size_t seen = 0;
    // 250 frames of 0.1 seconds make 25 seconds. The requests are collected inside the loop so
    // that each is noted close to the frame that sent it.
    for (int i = 0; i < 250; ++i) {
        clock->Advance(0.1);
        Frame();
        // The peer runs in real time, so a short real pause lets its answers arrive while the
        // manual clock moves on.
        std::this_thread::sleep_for(1ms);
        for (; seen < queueUI.size(); ++seen) shownAt.push_back(NetworkHelper::GetTickCount() - start);
        while (peer.WaitFrame(Packet::QUEUEINFO_REQ, 0ms)) askedAt.push_back(NetworkHelper::GetTickCount() - start);
    }
    while (auto f = peer.WaitFrame(Packet::QUEUEINFO_REQ, 300ms)) askedAt.push_back(0);
    // The panel is refreshed once more than a second has passed. In steps of 100 ms that is at
    // 1100, 2200 and so on: 22 refreshes end at 24200, and the next, at 25300, would lie outside
    // the 25 seconds.
    ASSERT_EQ(shownAt.size(), 22u);
    EXPECT_EQ(shownAt.front(), 1100u);
    EXPECT_EQ(shownAt[1], 2200u);
    EXPECT_EQ(queueUI.front(), (std::pair<bool, int32_t>{true, 7}));
    // Requests that reached the peer late were added with time 0 after the loop, so the number of
    // entries counts here and their times do not.
    ASSERT_EQ(askedAt.size(), 2u);
    // While the queue lasts the panel is only ever shown, never hidden in between.
    EXPECT_TRUE(std::all_of(queueUI.begin(), queueUI.end(), [](auto& q) { return q.first; }));
    EXPECT_EQ(queueUI.back().second, 4) << "the answer to the request is shown";

    ASSERT_TRUE(peer.SendMessage(Packet::GAMEREADY_NTF, "GameReadyNtf", Json::object()));
    ASSERT_TRUE(FramesUntil([&] { return !entered.empty(); }));
    // Ready ends the queue, and the last call to the panel hides it.
    EXPECT_EQ(queueUI.back(), (std::pair<bool, int32_t>{false, 0}));
}

TEST_F(FlowTest, AQueueCountDuringTheZoneChoiceIsLoggedAndDropped) {
    ASSERT_TRUE(peer.Command(Script()));
    Build();
    Start();
    EnterAccount();
    ASSERT_TRUE(FramesUntil([&] { return !rolesSync.empty(); }));
    // A count other than the incoming 9, so that an unchanged 2 proves the new one was dropped.
    // The call goes straight to Login, as the message handler would make it outside the wait.
    Login::queueNumber = 2;
    engine::ScopedLogCapture capture;
    Login::LoginQueue(9);
    EXPECT_EQ(Login::queueNumber, 2);
    EXPECT_TRUE(capture->Contains("[Login.Step7] LoginQueue:9,CurrentSubStep:SubStepSelectZone"));
}

// An account check that fails: one box, and a way back to account input with both texts empty.
TEST_F(FlowTest, NoLoginServerShowsOneNetworkBoxOkRetriesTheListCancelReturnsToAccountInput) {
    ASSERT_TRUE(peer.Command(Script()));
    // The first list is for the account check, the second for the game login. With a closed port
    // in the first, the flow never gets as far as the second.
    Build({Address(ClosedPort())}, {Address(peer)});
    Start();
    EnterAccount();
    // Refused connects pause between attempts on the manual clock.
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }, 10s, 500));
    // A few more frames would bring up a second box if the failed step reported again on each
    // update.
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageType::NetworkError);
    EXPECT_EQ(boxes[0].code, 10711);
    EXPECT_TRUE(IsCurrent<SubStepAccountLogin>());
    // OK runs the same address list again, so the failure returns as a second box with the same
    // code.
    boxes[0].ok();
    ASSERT_TRUE(FramesUntil([&] { return boxes.size() == 2; }, 10s, 500));
    EXPECT_EQ(boxes[1].code, 10711);
    // Cancel acts within the call, so the step can be checked without another frame.
    boxes[1].cancel();
    EXPECT_TRUE(IsCurrent<SubStepInputUserNamePassword>());
    EXPECT_EQ(Count("account.show"), 2u);
    EXPECT_EQ(Login::Account, "");
    EXPECT_EQ(Login::Password, "");
}

TEST_F(FlowTest, ARefusedPasswordShowsItsBoxOnceAndOkReturnsToAccountInput) {
    Json script = Script();
    // Code 2 is the refused password, which the account check reports as 10716.
    script["login_rep"] = {{"errcode", 2}};
    ASSERT_TRUE(peer.Command(script));
    Build();
    Start();
    EnterAccount();
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }));
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageType::VerifyErrorLoginPassword);
    EXPECT_EQ(boxes[0].code, 10716);
    // Another try with the same password would be refused again, so OK leads back to the input
    // here, where the network box repeats the check.
    boxes[0].ok();
    EXPECT_TRUE(IsCurrent<SubStepInputUserNamePassword>());
    EXPECT_EQ(Count("account.show"), 2u);
    EXPECT_EQ(Login::Account, "");
}

TEST_F(FlowTest, AnOverloadOnEveryGameAddressShowsTheOverloadBoxAndOkReturnsToAccountInput) {
    Json script = Script();
    // The peer gives this answer to each attempt. An overload alone only passes the login to the
    // next address, so the box comes up when no address is left.
    script["ack_rep"] = {{"errcode", 2}};
    ASSERT_TRUE(peer.Command(script));
    LogInToTheWait();
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].kind, MessageType::VerifyErrorGameOverload);
    EXPECT_EQ(boxes[0].code, 10747);
    // OK gives up the whole login and returns to the account, not just to the zone choice.
    boxes[0].ok();
    EXPECT_TRUE(IsCurrent<SubStepInputUserNamePassword>());
}

TEST_F(FlowTest, AZoneChosenDuringTheRolesSyncLeavesTheSyncToItsTimeOut) {
    Json script = Script();
    // Without this entry the peer takes the roles request and never answers it, which leaves the
    // sync to its time limit.
    script.erase("roles_rep");
    ASSERT_TRUE(peer.Command(script));
    // The heartbeat of the game connection is answered while the clock runs on.
    ASSERT_TRUE(peer.Command({{"op", "auto"}, {"ping", true}}));
    Build();
    Start();
    EnterAccount();
    auto request = FramesUntilPeerGets(peer, Packet::LOGINROLES_REQ);
    ASSERT_TRUE(request);
    // The clock has not moved since the request went out, so this is also its sending time.
    const uint64_t requestedAt = NetworkHelper::GetTickCount();
    ASSERT_TRUE(IsCurrent<SubStepSelectZone>());
    ChooseZone(5);
    ASSERT_TRUE(FramesUntil([&] { return !entered.empty(); }));
    // The player is already in the game while the sync is still open: choosing a zone neither ends
    // it nor waits for it.
    EXPECT_TRUE(rolesSync.empty());
    // The clock moves 100 ms a frame, so the first frame past the 20000 ms limit comes at 20100 at
    // the latest, which gives the two bounds below.
    ASSERT_TRUE(FramesUntil([&] { return !rolesSync.empty(); }, 15s, 100));
    EXPECT_EQ(rolesSync.front(), (std::pair<bool, int32_t>{false, 10722}));
    EXPECT_GT(rolesSyncAt.front() - requestedAt, 20000u);
    EXPECT_LE(rolesSyncAt.front() - requestedAt, 20100u);
}

TEST_F(FlowTest, ALogoutDuringTheAccountCheckRaisesNoFlowError) {
    Json script = Script();
    // Keeps the account check open, so that the logout meets it halfway.
    script.erase("login_rep");
    ASSERT_TRUE(peer.Command(script));
    Build();
    Start();
    EnterAccount();
    ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::LOGIN_REQ));
    YarvGame::StartUp::StartUpModule::Logout();
    // The cancelled check ends inside these frames. Its end must not be taken for a step that went
    // wrong, neither as an exception here nor as a box for the player.
    EXPECT_NO_THROW(FramesUntil([&] { return logouts == 1; }));
    EXPECT_EQ(logouts, 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FlowTest, ZoneZeroIsReportedOnceAndTheZonePanelComesBack) {
    ASSERT_TRUE(peer.Command(Script()));
    Build();
    Start();
    EnterAccount();
    ASSERT_TRUE(FramesUntil([&] { return !rolesSync.empty(); }));
    {
        // The capture covers only the frames after the bad choice. Comparing the full list of
        // error texts makes a message repeated on every frame fail.
        engine::ScopedLogCapture capture;
        ChooseZone(0);
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(capture->Texts(engine::LogLevel::Error),
                  std::vector<std::string>{"[Login.Step7]流程错误，没有选择Zone"});
    }
    EXPECT_EQ(Count("zone.show"), 2u);
    EXPECT_TRUE(IsCurrent<SubStepSelectZone>());
    // Waiting again means that the step takes a new choice, as the valid zone below then shows.
    EXPECT_EQ(login->CurrentSubStep()->state, SubStepState::Wait);
    ChooseZone(5);
    ASSERT_TRUE(FramesUntil([&] { return !entered.empty(); }));
}

// ---- roles ----

TEST_F(FlowTest, WithoutRolesTheScriptsAreToldAndACreatedRoleIsEnteredAfterTheStepCompleted) {
    Json script = Script();
    // A successful answer without any roles, which is not an error on a server that still takes
    // new players.
    script["list_role_rep"] = {{"errcode", 0}};
    script["create_role_rep"] = {{"errcode", 0}, {"roleid", "2001"}, {"nickname", "a"}};
    ASSERT_TRUE(peer.Command(script));
    LogInToTheWait();
    ASSERT_TRUE(FramesUntil([&] { return !entered.empty(); }));
    // False tells the scripts that no role was entered, so that they can offer to create one. The
    // login step counts as complete all the same.
    EXPECT_EQ(entered, std::vector<bool>{false});
    EXPECT_EQ(login->CurrentSubStep(), nullptr);

    bool filled = false;
    // The callback may add fields before the request is sent: the os set here must arrive at the
    // peer beside the nickname given to CreateRole.
    RoleController::Instance().SetFillCreateRoleReqCallBack([&](Packet::CreateRoleReq& req) {
        filled = true;
        req.set_os("linux");
    });
    engine::ScopedLogCapture capture;
    RoleController::Instance().CreateRole("a", 1);
    auto create = FramesUntilPeerGets(peer, Packet::CREATEROLE_REQ);
    ASSERT_TRUE(create);
    EXPECT_TRUE(filled);
    EXPECT_EQ((*create)["body"].value("nickname", ""), "a");
    EXPECT_EQ((*create)["body"].value("os", ""), "linux");
    // Nothing in the test asks for this entry: the create reply alone leads to it, with the id
    // 2001 from that reply.
    auto enter = FramesUntilPeerGets(peer, Packet::ENTERROLE_REQ);
    ASSERT_TRUE(enter);
    EXPECT_TRUE(HasRole(*enter, 2001));
    ASSERT_TRUE(FramesUntil([&] { return entered.size() == 2; }));
    EXPECT_EQ(entered, (std::vector<bool>{false, true}));
    // The step has already completed, so there is no current sub-step and its name is blank in the
    // text. The entry only warns about this and is still reported.
    EXPECT_TRUE(
        capture->Contains(engine::LogLevel::Warning,
                          "[Login.Step7] OnEnterGame cannot continue,CurrentSubStep: is not SubStepLoginReady"));
}

// One refusal: a change to the usual replies, the state of the chosen server and the box that must
// follow. The name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
struct RoleBoxCase {
    const char* name;
    ServerState state;
    std::function<void(Json&)> script;
    MessageType kind;
    int32_t code;
};

// A class of its own, because a parameterised test needs the parameter interface on its fixture.
class RoleBoxTest : public LoginFlowFixture, public ::testing::WithParamInterface<RoleBoxCase> {};

// Role replies that stop the entry: a box; OK goes back to the zones (full server) or logs out.
TEST_P(RoleBoxTest, ShowsItsBoxAndOkGoesOn) {
    const RoleBoxCase& c = GetParam();
    Json script = Script();
    // Starts from the script that works and changes just the one reply under test.
    c.script(script);
    ASSERT_TRUE(peer.Command(script));
    // Set before the login starts, since the flow decides with this state what an empty role list
    // means.
    serverState = c.state;
    LogInToTheWait();
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }));
    for (int i = 0; i < 5; ++i) Frame();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, c.kind);
    EXPECT_EQ(boxes[0].code, c.code);
    EXPECT_TRUE(entered.empty());
    // Calling an empty std::function would throw, so a box without an action fails here with a
    // clear message.
    ASSERT_TRUE(boxes[0].ok);
    boxes[0].ok();
    // A full server can be left for another zone, so the panel is shown a second time. In the
    // other cases the session is given up: a logout request goes to the server and the logout is
    // then reported.
    if (c.state == ServerState::BURST) {
        EXPECT_TRUE(IsCurrent<SubStepSelectZone>());
        EXPECT_EQ(Count("zone.show"), 2u);
    } else {
        ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::LOGOUT_REQ));
        ASSERT_TRUE(FramesUntil([&] { return logouts == 1; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Roles, RoleBoxTest,
                         ::testing::Values(RoleBoxCase{"NoRoleOnAFullServer", ServerState::BURST,
                                                       [](Json& s) {
                                                           // The same empty list that elsewhere leads to
                                                           // creating a role. On a full server it stops the
                                                           // entry with 10773.
                                                           s["list_role_rep"] = {{"errcode", 0}};
                                                       },
                                                       MessageType::VerifyErrorGameOverload, 10773},
                                           RoleBoxCase{"EntryRefusedWithAnUnlistedCode", ServerState::HOT,
                                                       [](Json& s) {
                                                           // A code without an entry of its own still brings up
                                                           // the box, but with 0 as its number, where code 1 in
                                                           // the next case gives 10791.
                                                           s["enter_role_rep"] = {{"errcode", 5}};
                                                       },
                                                       MessageType::SDKLoginError, 0},
                                           RoleBoxCase{"EntryRefusedForItsParameters", ServerState::HOT,
                                                       [](Json& s) {
                                                           s["enter_role_rep"] = {{"errcode", 1}};
                                                       },
                                                       MessageType::SDKLoginError, 10791},
                                           RoleBoxCase{"ListRefusedForItsParameters", ServerState::HOT,
                                                       [](Json& s) {
                                                           // Code 1 on the list gives 10771 and code 2 below
                                                           // gives 10772, so the list and the entry number
                                                           // their refusals apart.
                                                           s["list_role_rep"] = {{"errcode", 1}};
                                                       },
                                                       MessageType::SDKLoginError, 10771},
                                           RoleBoxCase{"ListRefusedUnknown", ServerState::HOT,
                                                       [](Json& s) {
                                                           s["list_role_rep"] = {{"errcode", 2}};
                                                       },
                                                       MessageType::SDKLoginError, 10772}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlowTest, ARefusedCreateShowsItsBoxWithoutActionAndARemovalOfAnUnknownIdChangesNothing) {
    Json script = Script();
    script["create_role_rep"] = {{"errcode", 1}};
    script["remove_role_rep"] = {{"errcode", 0}, {"roleid", "999"}};
    ASSERT_TRUE(peer.Command(script));
    LogInToTheWait();
    ASSERT_TRUE(FramesUntil([&] { return !entered.empty(); }));
    // Takes the first entry out of the peer's frames, otherwise the check after the refused create
    // would find it.
    ASSERT_TRUE(peer.WaitFrame(Packet::ENTERROLE_REQ, 0ms)) << "the first login's entry";
    RoleController::Instance().CreateRole("b", 2);
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].kind, MessageType::CreateRoleErrorParam);
    EXPECT_EQ(boxes[0].code, 10781);
    // The box has no action, because the player simply stays where they are and can try again.
    EXPECT_FALSE(boxes[0].ok);
    EXPECT_FALSE(peer.WaitFrame(Packet::ENTERROLE_REQ, 100ms)) << "a refused create enters nothing";

    RoleController::Instance().RemoveRole(999);
    ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::REMOVEROLE_REQ));
    // A reply that changes nothing leaves no sign to wait for, so the test gives it 20 frames and
    // about 40 ms of real time.
    for (int i = 0; i < 20; ++i) {
        Frame();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(RoleController::Instance().RoleList());
    EXPECT_EQ(RoleController::Instance().RoleList()->size(), 3u);
    // Called directly with an id that is in the list. From 1001, 1002 and 1003 the middle one
    // goes, and 1003 moves up to index 1.
    RoleController::Instance().OnRemoveRoleResponse(1002);
    ASSERT_EQ(RoleController::Instance().RoleList()->size(), 2u);
    EXPECT_EQ(RoleController::Instance().RoleList()->at(1).id(), 1003u);
}

TEST_F(FlowTest, AProcessThatOutlivesItsLoginStepReportsToNobody) {
    Json script = Script();
    script.erase("login_rep");
    ASSERT_TRUE(peer.Command(script));
    Build();
    // Not handed to the module: the test holds the only reference.
    login->Start();
    EnterAccount();
    // Since the module does not know this login, nothing else updates it. One poll by hand takes
    // it from the input to the account check.
    login->OnUpdate();
    ASSERT_TRUE(IsCurrent<SubStepAccountLogin>());
    ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::LOGIN_REQ));
    // Destroys the step while its process still waits for a reply. The process lives on by itself
    // and must not call into the step that is gone.
    login.reset();

    // The close ends the process with a failure, which would normally bring up a box.
    ASSERT_TRUE(peer.Command({{"op", "close"}}));
    for (int i = 0; i < 10; ++i) {
        Frame();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FlowTest, AStatisticsCallbackThatThrowsIsLoggedAndTheStepGoesOn) {
    ASSERT_TRUE(peer.Command(Script()));
    Build();
    // The position is part of the flow's order. If the steps are rearranged the cast gives null,
    // and the check below stops the test before the pointer is used.
    auto* stats = dynamic_cast<SubStepUploadLoginStatistics*>(login->GetSubSteps()[1].get());
    ASSERT_NE(stats, nullptr);
    // Statistics are a side matter: an error in them is written to the log and must not keep the
    // player from logging in.
    stats->startCallback = [] { throw engine::InvalidOperationException("no analytics"); };
    engine::ScopedLogCapture capture;
    Start();
    EnterAccount();
    ASSERT_TRUE(FramesUntil([&] { return !rolesSync.empty(); }));
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "UploadLoginStatistics Error,Message:no analytics"));
    EXPECT_TRUE(IsCurrent<SubStepSelectZone>());
}

TEST_F(FlowTest, TheScriptsReachTheRoleController) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"YarvGame.StartUp.Login.RoleController", {"Instance", "roleId", "ListRole", "OnListRoleResponse",
            "CreateRole", "OnCreateRoleResponse", "RemoveRole", "OnRemoveRoleResponse"}},
    })"),
              "");
    engine::LuaState lua;
    lua.PublishClasses();
    // Goes through real Lua, so the conversion of an empty table to a role list is tested as well.
    // Removing id 5 from that empty list must do nothing, and roleId stays 0 because no role was
    // entered.
    lua.DoString(R"lua(
        local c = YarvGame.StartUp.Login.RoleController.Instance
        c:OnListRoleResponse({})
        c:OnRemoveRoleResponse(5)
        Seen = tostring(c.roleId)
    )lua",
                 "role script");
    EXPECT_EQ(lua.GetPath("Seen").AsString(), "0");
}

TEST_F(FlowTest, NoGameServerShowsANetworkBoxWhoseCancelHidesTheZonePanelAndReturnsToAccountInput) {
    ASSERT_TRUE(peer.Command(Script()));
    LogInThroughTheZone({Address(ClosedPort())});
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }, 10s, 500));
    EXPECT_EQ(boxes[0].kind, MessageType::NetworkError);
    // No server answered, so there is no refusal code to show and the box carries 0.
    EXPECT_EQ(boxes[0].code, 0);
    EXPECT_TRUE(IsCurrent<SubStepGameLogin>());
    ASSERT_TRUE(boxes[0].cancel);
    boxes[0].cancel();
    // The zone panel is still up during the game login, so going back to the account has to hide
    // it first.
    EXPECT_EQ(Count("zone.hide"), 1u);
    EXPECT_TRUE(IsCurrent<SubStepInputUserNamePassword>());
}
