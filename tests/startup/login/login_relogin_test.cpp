// The game connection after the first login: a drop resumes the place on the same server (the
// reverify) or, when the server sends the player back, a full game login again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/startup/LoginFlowFixture.h"

using namespace logintest;
using namespace YarvGame::StartUp::Login;
using YarvGame::Network::Net;
using YarvGame::StartUp::MessageType;
using YarvGame::StartUp::StartUpModule;

namespace {

// A test first calls EnterTheGame, then Reverify to prepare the peer's answers, and only then
// Drop, because the client reconnects by itself once frames run. NextAck shows which kind of login
// the reconnect made.
class ReloginTest : public LoginFlowFixture {
protected:
    // In the game with the first of three roles; every event so far is read.
    void EnterTheGame() {
        ASSERT_TRUE(peer.Command(Script()));
        LogInToTheWait();
        ASSERT_TRUE(FramesUntil([&] { return entered.size() == 1; }));
        // Taking the event out of the peer's queue here means that a later NextAck can only return
        // the ack of a reconnect. The ack is kept because its secret is compared with the one of a
        // full relogin.
        first = peer.WaitEvent("login_ack", 0ms);
        ASSERT_TRUE(first);
        ASSERT_TRUE(first->value("isfirst", false));
    }
    // The peer's answers to the reverify (none: no answer at all), with a new syn number.
    void Reverify(Json answer, int syn = 55) {
        // Starts from a fresh Script(), so the overrides of an earlier call are not carried over
        // into this one.
        Json script = Script();
        script["syn_rep"] = {{"syn", syn}};
        script["reverify_rep"] = std::move(answer);
        ASSERT_TRUE(peer.Command(script));
    }
    // Some reliable messages the server has not acknowledged yet.
    void SendUnacknowledged(int n) {
        for (int i = 0; i < n; ++i) {
            Packet::ScriptCallNtf call;
            call.set_buff("call" + std::to_string(i));
            Net::Instance().Send(Packet::SCRIPTCALL_NTF, call, true);
        }
        // Waits until the peer has received each message. That proves they were really sent, and
        // it takes them out of the peer's queue, so the ones a test reads after the drop are the
        // repeats.
        for (int i = 0; i < n; ++i) ASSERT_TRUE(FramesUntilPeerGets(peer, Packet::SCRIPTCALL_NTF));
    }
    // The server's end closes the connection; the client has to notice the loss by itself.
    void Drop() { ASSERT_TRUE(peer.Command({{"op", "close"}})); }
    // The condition polls with no wait, so frames keep running and the client can get on with its
    // reconnect. If the ack does not come in time, the last poll leaves the optional empty and the
    // caller's ASSERT fails.
    std::optional<Json> NextAck() {
        std::optional<Json> ack;
        FramesUntil([&] { return (ack = peer.WaitEvent("login_ack", 0ms)).has_value(); });
        return ack;
    }

    std::optional<Json> first;
};

}  // namespace

TEST_F(ReloginTest, ADropInPlayIsReverifiedTheUnacknowledgedMessagesComeAgainAndASecondDropIsCaught) {
    EnterTheGame();
    Reverify({{"errcode", 0}, {"gobackcode", 2}});
    SendUnacknowledged(2);
    // Read after both sends and before the drop, so the check on new numbers compares with the
    // numbering of the lost connection.
    const uint16_t seqBefore = Net::Instance().seq();
    engine::ScopedLogCapture capture;
    Drop();
    auto ack = NextAck();
    ASSERT_TRUE(ack);
    // The fallback passed to value() is the failing answer in these checks, so a key missing from
    // the event fails the test instead of passing unnoticed.
    EXPECT_FALSE(ack->value("isfirst", true));
    EXPECT_TRUE(ack->value("ack_ok", false)) << ack->dump();
    EXPECT_TRUE(ack->value("same_secret", false)) << "the first login's secret";
    ASSERT_TRUE(FramesUntil([&] { return goBacks.size() == 1; }));
    EXPECT_EQ(goBacks, std::vector<int32_t>{2});
    EXPECT_TRUE(capture->Contains("[网络] 共重传2条消息"));
    // Both come again, under the secret, with consecutive numbers.
    auto one = FramesUntilPeerGets(peer, Packet::SCRIPTCALL_NTF);
    auto two = FramesUntilPeerGets(peer, Packet::SCRIPTCALL_NTF);
    ASSERT_TRUE(one && two);
    EXPECT_EQ((*two)["seq"].get<int>(), (*one)["seq"].get<int>() + 1);
    EXPECT_NE((*one)["seq"].get<int>(), seqBefore - 1) << "new numbers";
    EXPECT_TRUE(Net::Instance().IsAliveHeartBeat());
    EXPECT_TRUE(boxes.empty());

    // The peer's script is not sent again; its reverify answer serves the second drop as well.
    Drop();
    auto again = NextAck();
    ASSERT_TRUE(again) << "the same watcher catches the second drop";
    EXPECT_TRUE(again->value("same_secret", false));
    ASSERT_TRUE(FramesUntil([&] { return goBacks.size() == 2; }));
}

TEST_F(ReloginTest, AConnectionLostInTheFrameAfterASuccessfulReverifyIsReverifiedToo) {
    EnterTheGame();
    Reverify({{"errcode", 0}, {"gobackcode", 2}});
    Drop();
    ASSERT_TRUE(NextAck());
    ASSERT_TRUE(FramesUntil([&] { return goBacks.size() == 1; }));
    // No frame has passed since the reverify ended: the next one reports the loss before the watcher
    // would otherwise have looked again.
    Net::Instance().Disconnect();
    auto again = NextAck();
    ASSERT_TRUE(again) << "the loss is caught";
    EXPECT_FALSE(again->value("isfirst", true));
    // The ack alone shows only that a second reverify began; the second go-back report shows that
    // it was answered.
    ASSERT_TRUE(FramesUntil([&] { return goBacks.size() == 2; }));
    EXPECT_TRUE(Net::Instance().Connected);
}

TEST_F(ReloginTest, NoAcknowledgementInTimeClosesTheSocketAndOffersRetryOrLogout) {
    EnterTheGame();
    Reverify({{"silent", true}});
    Drop();
    ASSERT_TRUE(NextAck());
    // Takes the event of the drop itself out of the queue. The later wait for "disconnected" then
    // has to be met by the client closing the new socket.
    ASSERT_TRUE(peer.WaitEvent("disconnected"));
    // The clock moves only after the ack request has been seen, when the wait for its answer is
    // already running, and goes just past five seconds.
    clock->Advance(5.001);
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].kind, MessageType::VerifyErrorGameReverify);
    ASSERT_TRUE(boxes[0].ok && boxes[0].cancel);
    EXPECT_TRUE(peer.WaitEvent("disconnected", 2s)) << "the socket is closed";
    // OK: another reverify.
    boxes[0].ok();
    // The peer is still silent, so the retry runs into the same time limit and brings the second
    // box, whose cancel is then pressed.
    ASSERT_TRUE(NextAck());
    clock->Advance(5.001);
    ASSERT_TRUE(FramesUntil([&] { return boxes.size() == 2; }));
    boxes[1].cancel();
    ASSERT_TRUE(FramesUntil([&] { return logouts == 1; }));
    // No reverify reply arrived in either attempt, so no go-back code was passed on.
    EXPECT_TRUE(goBacks.empty());
}

TEST_F(ReloginTest, BackToTheCityWaitsForTheScriptsThenAFullReloginEntersARole) {
    EnterTheGame();
    Reverify({{"errcode", 1}, {"gobackcode", 1}});
    Drop();
    ASSERT_TRUE(NextAck());
    ASSERT_TRUE(FramesUntil([&] { return !goBacks.empty(); }));
    EXPECT_EQ(goBacks, std::vector<int32_t>{1});
    // Twenty frames give the step a chance to go on by itself. It must stay in the reverify
    // sub-step until ContinueSubStep is called.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(IsCurrent<SubStepGameReverify>()) << "nothing until the scripts go on";
    EXPECT_EQ(entered.size(), 1u);

    // The controller's relogin entry.
    login->ContinueSubStep();
    auto relogin = NextAck();
    ASSERT_TRUE(relogin);
    // The isfirst flag separates the two paths: a reverify sends false and keeps the secret, while
    // a full game login sends true and makes a new one.
    EXPECT_TRUE(relogin->value("isfirst", false));
    EXPECT_NE(relogin->value("secret", ""), first->value("secret", "")) << "a new secret";
    ASSERT_TRUE(FramesUntil([&] { return entered.size() == 2; }));
    EXPECT_EQ(entered, (std::vector<bool>{true, true}));
    // Once the role is entered no sub-step is left running, so the login is back where it was
    // after the first entry.
    EXPECT_EQ(login->CurrentSubStep(), nullptr);
}

TEST_F(ReloginTest, ARefusedReloginShowsItsBoxAndOkLogsOut) {
    EnterTheGame();
    Reverify({{"errcode", 1}, {"gobackcode", 0}});
    Drop();
    ASSERT_TRUE(FramesUntil([&] { return !goBacks.empty(); }));
    EXPECT_EQ(goBacks, std::vector<int32_t>{0});
    // The script changes only after the go-back report, when the reverify has been answered. The
    // refusal therefore meets the relogin and not the reverify before it.
    Json script = Script();
    script["ack_rep"] = {{"errcode", 1}};
    ASSERT_TRUE(peer.Command(script));
    login->ContinueSubStep();
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].kind, MessageType::VerifyErrorGameRelogin);
    EXPECT_EQ(boxes[0].code, 10746);
    boxes[0].ok();
    ASSERT_TRUE(FramesUntil([&] { return logouts == 1; }));
}

TEST_F(ReloginTest, ALogoutNoticeStopsTheWatcherSoTheDropAfterItStartsNoReverify) {
    EnterTheGame();
    Reverify({{"errcode", 0}, {"gobackcode", 2}});
    ASSERT_TRUE(peer.SendMessage(Packet::LOGOUT_NTF, "LogoutNtf", {{"reason", 1}}));
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(boxes[0].kind, MessageType::LogoutKickOut);
    // Empties the queue of "connected" events left by the login; one of them would otherwise be
    // taken for a reconnect below.
    while (peer.WaitEvent("connected", 0ms)) {
    }
    Drop();
    // The short sleeps give the socket real time to report the loss, and the frames give a watcher
    // that was still alive the chance to act on it.
    for (int i = 0; i < 30; ++i) {
        Frame();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_FALSE(peer.WaitEvent("connected", 200ms)) << "no reconnect";
    EXPECT_FALSE(IsCurrent<SubStepGameReverify>());
}

namespace {

// A logout frees the login step while a box of one of its sub-steps can still be pressed.
enum class BoxOf { AccountCheck, GameLogin, Reverify, Relogin };

class BoxAfterLogoutTest : public ReloginTest, public ::testing::WithParamInterface<BoxOf> {
protected:
    // Brings the flow to the point where the chosen box is due and leaves the wait for it to the
    // test. AccountCheck fails on a closed port for the account server, GameLogin on a closed port
    // for the zone; the other two fail on the peer's answers.
    void Reach(BoxOf which) {
        switch (which) {
            case BoxOf::AccountCheck:
                Build({Address(ClosedPort())}, {Address(peer)});
                Start();
                EnterAccount();
                break;
            case BoxOf::GameLogin:
                ASSERT_TRUE(peer.Command(Script()));
                LogInThroughTheZone({Address(ClosedPort())});
                break;
            case BoxOf::Reverify:
                EnterTheGame();
                Reverify({{"silent", true}});
                Drop();
                ASSERT_TRUE(NextAck());
                break;
            case BoxOf::Relogin: {
                EnterTheGame();
                Reverify({{"errcode", 1}, {"gobackcode", 0}});
                Drop();
                ASSERT_TRUE(FramesUntil([&] { return !goBacks.empty(); }));
                Json script = Script();
                script["ack_rep"] = {{"errcode", 1}};
                ASSERT_TRUE(peer.Command(script));
                login->ContinueSubStep();
                break;
            }
        }
    }
};

}  // namespace

TEST_P(BoxAfterLogoutTest, PressingItDoesNothing) {
    // Indexed by the value of BoxOf, so the order has to follow the enumerators: Reverify is 2 and
    // picks the third entry. A new enumerator needs an entry here and in BoxName.
    const MessageType kinds[] = {MessageType::NetworkError, MessageType::NetworkError,
                                 MessageType::VerifyErrorGameReverify, MessageType::VerifyErrorGameRelogin};
    // A failed ASSERT inside Reach returns only from Reach. This wrapper ends the test as well, so
    // it does not go on from a half-built state.
    ASSERT_NO_FATAL_FAILURE(Reach(GetParam()));
    ASSERT_TRUE(FramesUntil([&] { return !boxes.empty(); }, 10s, 500));
    // A copy, so the callbacks remain usable whatever happens to the list afterwards.
    Box box = boxes.back();
    ASSERT_EQ(box.kind, kinds[static_cast<int>(GetParam())]);

    StartUpModule::Logout();
    ASSERT_TRUE(FramesUntil([&] { return logouts == 1; }));
    std::weak_ptr<Login> step = login;
    login.reset();
    // Proves that nothing else owns the login step. If the box's callbacks held it, the step would
    // still be alive and the press below would not test a freed one.
    ASSERT_TRUE(step.expired());
    const size_t shown = boxes.size();
    box.ok();
    // The reverify's cancel is the logout itself, bound to no sub-step.
    if (GetParam() != BoxOf::Reverify && box.cancel) box.cancel();
    // An effect of the press might only show some frames later, so frames run before the counts
    // are compared.
    for (int i = 0; i < 10; ++i) {
        Frame();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(boxes.size(), shown);
    EXPECT_EQ(logouts, 1);
}

namespace {

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique.
// The array follows the order of BoxOf.
std::string BoxName(const ::testing::TestParamInfo<BoxOf>& info) {
    static const char* const names[] = {"AccountCheck", "GameLogin", "Reverify", "Relogin"};
    return names[static_cast<int>(info.param)];
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Boxes, BoxAfterLogoutTest,
                         ::testing::Values(BoxOf::AccountCheck, BoxOf::GameLogin, BoxOf::Reverify, BoxOf::Relogin),
                         BoxName);
