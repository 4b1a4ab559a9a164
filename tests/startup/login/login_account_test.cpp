// The account check and the role list against the loopback login-server peer, on the manual clock.
#include <gtest/gtest.h>

#include "engine/io/PlayerPrefs.h"
#include "startup/framework/MessageType.h"
#include "tests/startup/LoginFixture.h"

using namespace logintest;
using YarvGame::StartUp::MessageType;
using namespace YarvGame::StartUp::Login;
using testsupport::GameServerPeer;
using Json = GameServerPeer::Json;
using YarvGame::Network::Net;

namespace {

// GoogleTest builds a new object of this class for every test, so each test talks to its own peer.
// The tests start the two processes directly, let frames drive them and read the outcome from the
// recorded reports.
class AccountTest : public LoginFixture {
protected:
    // The base fixture is set up first. The check on the peer makes a server that failed to start
    // end the test here, rather than later as a time-out that looks like a login error.
    void SetUp() override {
        LoginFixture::SetUp();
        ASSERT_TRUE(peer.running());
        Login::SDKChannel = 3000;
        Login::SDKId = 12;
        Login::Account = "alice";
        Login::Password = "pw-secret-1";
    }
    // Starts one account check whose outcome ends up in the reports. A test that has to cancel the
    // check builds the process itself, since this helper keeps no handle to it.
    void StartVerify(std::vector<std::string> urls) {
        auto p = std::make_shared<ProcessLoginVerify>();
        Run(p, p->Start(std::move(urls), Recorder()));
    }
    void StartRoles(std::vector<std::string> urls) {
        auto p = std::make_shared<ProcessLoginRolesSync>();
        // Kept so that a test can call Close on the running process.
        rolesProcess = p;
        Run(p, p->Start(std::move(urls), Recorder()));
    }

    GameServerPeer peer{kKeyHex};
    std::shared_ptr<ProcessLoginRolesSync> rolesProcess;
};

}  // namespace

TEST_F(AccountTest, SuccessKeepsTheTokenSavesTheAccountAndClosesTheLoginConnection) {
    engine::ScopedLogCapture cap;
    auto login = std::make_shared<Login>();
    int modified = 0;
    // The reply below carries no os, so the "Android" read back later can only come from this
    // handler, and the counter shows that it ran once.
    login->ModifyTokenHandler = [&](Packet::Token& t) {
        ++modified;
        t.set_os("Android");
    };
    ASSERT_TRUE(peer.Command(
        {{"op", "login"},
         {"login_rep", {{"token", {{"accid", "77"}, {"expirytime", "1900000000"}, {"signature", "sig"}}}}}}));
    StartVerify({Address(peer)});
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NONE, 0}}));

    auto req = peer.WaitFrame(Packet::LOGIN_REQ);
    ASSERT_TRUE(req);
    // The whole body is compared, so a field added to the request fails the test just as a missing
    // one does.
    EXPECT_EQ((*req)["body"],
              (Json{{"platform", 3000}, {"account", "alice"}, {"password", "pw-secret-1"}, {"sdk_id", 12}}));
    ASSERT_TRUE(Login::token);
    EXPECT_EQ(Login::token->accid(), 77u);
    EXPECT_EQ(Login::token->os(), "Android");
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(engine::PlayerPrefs::GetString("LastUserACCID"), "77");
    EXPECT_EQ(LoginRecord::LastUserACCID(), "77");
    // A successful check drops its connection, unlike the roles sync, which leaves its own open.
    EXPECT_EQ(Net::Instance().client(), nullptr);
    EXPECT_TRUE(peer.WaitEvent("disconnected"));
    EXPECT_TRUE(cap->Contains("登陆成功，accid = 77, expiretime = 1900000000"));
    EXPECT_TRUE(cap->Contains("登录服务器验证成功"));
    // Neither the password nor the token's signature reaches the log.
    EXPECT_FALSE(cap->Contains("pw-secret-1"));
    // The closing quote limits the search to a quoted value that ends in sig, so other words with
    // these letters do not count.
    EXPECT_FALSE(cap->Contains("sig\""));
    // The finished process has taken its handler off, so a late reply cannot reach it.
    EXPECT_TRUE(Login::LoginVerifiedHandler.Empty());
}

TEST_F(AccountTest, RefusalsReportTheirCodeAndKindAndLeaveTheSavedAccount) {
    // A known earlier value, so that a refusal that wrote or cleared the saved account would show.
    engine::PlayerPrefs::SetString("LastUserACCID", "5");
    struct Case {
        int errcode;
        int32_t code;
        MessageType kind;
        const char* line;
    };
    // Codes 1, 2 and 5 each have their own kind and log line, while 9 stands for a code without
    // one: its kind is Unknown, but it still reports a number of its own, 10720.
    const std::vector<Case> cases = {
        {1, 10715, MessageType::VerifyErrorLoginParam, "登陆失败，参数错误"},
        {2, 10716, MessageType::VerifyErrorLoginPassword, "登陆失败，密码错误"},
        {5, 10719, MessageType::VerifyErrorGameOverload, "登陆失败，数量限制"},
        {9, 10720, MessageType::Unknown, "登陆失败，未知错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errcode);
        engine::ScopedLogCapture cap;
        // Reports pile up across rounds, and the comparison below expects exactly one.
        reports.clear();
        // A token is put in place first, so that finding none afterwards proves the refusal
        // cleared it.
        Login::token = Packet::Token();
        ASSERT_TRUE(peer.Command({{"op", "login"}, {"login_rep", {{"errcode", c.errcode}}}}));
        StartVerify({Address(peer)});
        ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
        EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_PROCESS, c.code}}));
        EXPECT_EQ(Login::errorCodeVerify, c.kind);
        EXPECT_FALSE(Login::token);
        EXPECT_EQ(engine::PlayerPrefs::GetString("LastUserACCID"), "5");
        EXPECT_TRUE(cap->Contains(c.line));
        EXPECT_TRUE(cap->Contains("登录服务器验证失败"));
        // Uses up this round's event and lets the connection end before the next round starts.
        ASSERT_TRUE(peer.WaitEvent("disconnected"));
    }
}

TEST_F(AccountTest, NoReplyTimesOutJustAfterTwentySeconds) {
    ASSERT_TRUE(peer.Command({{"op", "login"}}));  // answers nothing
    StartVerify({Address(peer)});
    ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::LOGIN_REQ));
    // The clock stood still while connecting: the request went out at the start time.
    for (int i = 0; i < 3; ++i) Frame();
    // The limit itself still counts as in time: two frames at exactly 20.0 seconds report nothing,
    // and the frame at 20.001 ends the check with 10712.
    clock->Advance(20.0);
    Frame();
    Frame();
    EXPECT_FALSE(Reported());
    clock->Advance(0.001);
    Frame();
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NETWORK, 10712}}));
    EXPECT_EQ(Net::Instance().client(), nullptr);
}

TEST_F(AccountTest, BytesThatAreNoFrameForTheReplyEndTheCheckAtOnceAsAClosedConnection) {
    // An HTTP answer stands in for a server that speaks another protocol. Its first bytes cannot
    // be read as a frame header, and the check ends with 10714, the same code as for a closed
    // connection.
    ASSERT_TRUE(peer.Command(
        {{"op", "login"}, {"login_rep", {{"garbage_hex", GameServerPeer::Hex("HTTP/1.1 400 Bad Request\r\n\r\n")}}}}));
    engine::ScopedLogCapture cap;
    StartVerify({Address(peer)});
    ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::LOGIN_REQ));
    // The clock stands still: only the malformed frame can end the check, not its 20-second time-out.
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NETWORK, 10714}}));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Network Receive malformed frame: header 0x"));
}

TEST_F(AccountTest, AReplyAndAClosedConnectionInOneFrameReportTheClose) {
    ASSERT_TRUE(peer.Command({{"op", "login"}, {"login_rep", {{"token", {{"accid", "8"}}}, {"close", true}}}}));
    StartVerify({Address(peer)});
    // Frames stop as soon as the connection is up, so that what the peer sends next stays in the
    // client's queue.
    ASSERT_TRUE(FramesUntil([&] { return Net::Instance().client() && Net::Instance().Connected; }));
    // Without frames, let the reply and the close both arrive before the next drain.
    ASSERT_TRUE(peer.WaitEvent("disconnected"));
    // The peer's close is not yet the client's knowledge of it. The wait uses real time, as the
    // manual clock would never reach a deadline here.
    auto end = std::chrono::steady_clock::now() + 3s;
    while (Net::Instance().client()->Connected() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    // Proves that the reply is really waiting in the queue, so the next frame meets both the reply
    // and the close.
    ASSERT_GE(Net::Instance().client()->QueuedCount(), 1u);
    Frame();
    Frame();
    // The close wins: the token in the queue does not turn the result into a success.
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NETWORK, 10714}}));
}

TEST_F(AccountTest, NoServerAndACancelReportTheirCodes) {
    StartVerify({Address(ClosedPort())});
    // Five refused attempts with their pauses on the manual clock.
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }, 10s, 500));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NETWORK, 10711}}));

    reports.clear();
    // A login script without a reply keeps the check pending, so that Close meets it while it
    // runs.
    ASSERT_TRUE(peer.Command({{"op", "login"}}));
    auto p = std::make_shared<ProcessLoginVerify>();
    Run(p, p->Start({Address(peer)}, Recorder()));
    ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::LOGIN_REQ));
    p->Close();
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::PROCESS_CANCEL, 10713}}));
    EXPECT_TRUE(Login::LoginVerifiedHandler.Empty());
}

TEST_F(AccountTest, RolesSyncFillsTheRoleListAndKeepsTheConnection) {
    Login::token = Packet::Token();
    Login::token->set_accid(9);
    // The second role has only a zone and an id, so the list must also take entries with fields
    // left out.
    ASSERT_TRUE(peer.Command(
        {{"op", "login"},
         {"roles_rep",
          {{"roles",
            {{{"zone", 3}, {"id", "31"}, {"nickname", "a"}, {"level", "12"}}, {{"zone", 4}, {"id", "41"}}}}}}}));
    StartRoles({Address(peer)});
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NONE, 0}}));
    ASSERT_EQ(Login::RoleList.size(), 2u);
    EXPECT_EQ(Login::RoleList[0].zone(), 3);
    EXPECT_EQ(Login::RoleList[0].level(), 12);
    EXPECT_EQ(Login::RoleList[1].id(), 41u);
    EXPECT_TRUE(Net::Instance().Connected);
    auto req = peer.WaitFrame(Packet::LOGINROLES_REQ);
    ASSERT_TRUE(req);
    // Just accid was set on the token, and unset fields do not appear in the body.
    EXPECT_EQ((*req)["body"], (Json{{"token", {{"accid", "9"}}}}));
}

TEST_F(AccountTest, RolesSyncTimeOutCloseAndCancel) {
    // This script stays in force for all three rounds, so no roles request is answered. Each round
    // then ends in its own way: time-out 10722, close 10724, cancel 10723.
    ASSERT_TRUE(peer.Command({{"op", "login"}}));
    StartRoles({Address(peer)});
    ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::LOGINROLES_REQ));
    Frame();
    // One millisecond past the same 20-second limit that the account check has.
    clock->Advance(20.001);
    Frame();
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NETWORK, 10722}}));

    reports.clear();
    // The new request also shows that a sync can connect again after one that timed out.
    StartRoles({Address(peer)});
    ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::LOGINROLES_REQ));
    ASSERT_TRUE(peer.Command({{"op", "close"}}));
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NETWORK, 10724}}));

    reports.clear();
    StartRoles({Address(peer)});
    ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::LOGINROLES_REQ));
    rolesProcess->Close();
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::PROCESS_CANCEL, 10723}}));
    EXPECT_TRUE(Login::LoginRolesSyncHandler.Empty());
}
