// The game login against loopback game-server peers: the syn and acknowledgement as the peer checks
// them, the key switch, the address order and the fall-backs, the key pin.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "startup/framework/MessageType.h"
#include "startup/steps/StartUpUtility.h"
#include "tests/startup/LoginFixture.h"

using namespace logintest;
using namespace YarvGame::StartUp::Login;
using testsupport::GameServerPeer;
using Json = GameServerPeer::Json;
using YarvGame::Network::Net;

namespace {

// The acknowledgement reply that lets the login through, used wherever a test does not name
// another.
const Json kAccept = {{"errcode", 0}, {"gobackcode", 2}};

// Builds the peer's two answers. A null ack leaves the second one out, so the peer takes the
// acknowledgement and stays silent. Leaving the argument away is different: that gives the
// accepting reply.
Json Script(Json syn, Json ack = kAccept) {
    Json cmd = {{"op", "login"}, {"syn_rep", std::move(syn)}};
    if (!ack.is_null()) cmd["ack_rep"] = std::move(ack);
    return cmd;
}

// Whether a character may occur in the client's secret. The casts are needed because isalnum and
// ispunct are undefined for negative char values.
bool InPool(char c) {
    const std::string custom = "OnLoginSyn";
    return std::isalnum(static_cast<unsigned char>(c)) || std::ispunct(static_cast<unsigned char>(c)) ||
           custom.find(c) != std::string::npos;
}

class HandshakeTest : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        Login::Zone = 5;
        // A token as the login server issued it, with a field this client does not know (tag 101).
        Packet::Token issued;
        issued.set_accid(77);
        issued.set_signature("sig");
        // The extra bytes are one protobuf field: tag 101 shifted left by 3, with wire type 0, is
        // 808, written as the varint a8 06, and 01 is its value. The length is given so that
        // exactly these three bytes are appended.
        std::string bytes = issued.SerializeAsString() + std::string("\xa8\x06\x01", 3);
        Login::token = Packet::Token();
        // Parsed from the bytes and not set field by field, so that the unknown field is inside
        // the token and must be sent on with it.
        ASSERT_TRUE(Login::token->ParseFromString(bytes));
        tokenHex = GameServerPeer::Hex(bytes);
    }

    // `order`: the address index each shuffle step picks (none: keep the given order).
    std::shared_ptr<ProcessGameVerify> StartGameLogin(std::vector<std::string> urls, bool swapFirst = false) {
        // Replaces the random choice of the address shuffle. For two addresses the first step asks
        // for an index from 0 to 1: returning the lower one keeps the order, returning the upper
        // one puts the second address in front.
        auto p = std::make_shared<ProcessGameVerify>(
            [swapFirst](size_t lo, size_t hi) { return swapFirst && lo == 0 ? hi : lo; });
        Run(p, p->Start(std::move(urls), Recorder()));
        return p;
    }

    std::string tokenHex;
};

}  // namespace

TEST_F(HandshakeTest, TheSynAndTheAcknowledgementPassThePeersChecksAndBothDirectionsChangeKey) {
    engine::ScopedLogCapture cap;
    GameServerPeer peer(kKeyHex);
    ASSERT_TRUE(peer.Command(Script({{"syn", 41}, {"task_id", 9}, {"version", "3.2.1"}})));
    auto login = std::make_shared<Login>();
    std::string versionSeen;
    // The handler and the static field must both get the version, the handler for those who want
    // to be told of it.
    login->OnServerVersionSync = [&](const std::string& v) { versionSeen = v; };

    StartGameLogin({Address(peer)});
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NONE, 0}}));

    auto syn = peer.WaitFrame(Packet::LOGIN_SYN_REQ);
    ASSERT_TRUE(syn);
    // The sequence numbers start at 1 on a new connection and go up with each message, so the
    // acknowledgement below carries 2.
    EXPECT_EQ((*syn)["seq"], 1);
    auto ack = peer.WaitEvent("login_ack");
    ASSERT_TRUE(ack);
    EXPECT_EQ((*ack)["seq"], 2);
    // The acknowledgement answers the syn with its number plus one: 41 gives 42.
    EXPECT_EQ((*ack)["ack_field"], 42);
    EXPECT_EQ((*ack)["isfirst"], true);
    EXPECT_EQ((*ack)["zone"], 5);
    // The syn reply carried a task id, but the acknowledgement does not send it back.
    EXPECT_EQ((*ack)["task_id_set"], false);
    // Compared byte for byte, so a client that dropped the field it does not know would fail here.
    EXPECT_EQ((*ack)["token_hex"], tokenHex);
    ASSERT_TRUE(ack->contains("secret")) << ack->dump();
    const std::string secret = (*ack)["secret"];
    EXPECT_EQ(secret.size(), 12u);
    EXPECT_TRUE(std::all_of(secret.begin(), secret.end(), InPool)) << secret;
    ASSERT_TRUE(Login::LoginSyncData);
    // The peer decrypted the same secret that the client keeps, so both sides use one key after
    // the switch.
    EXPECT_EQ(Login::LoginSyncData->clientSecrets, secret);
    EXPECT_EQ(Login::LoginSyncData->loginSyn, 41);
    EXPECT_EQ(Login::ServerVersion, "3.2.1");
    EXPECT_EQ(versionSeen, "3.2.1");

    // The reply came under the secret (it was understood); a later message goes out under it too.
    Packet::ScriptCallNtf call;
    call.set_buff("after the switch");
    Net::Instance().Send(Packet::SCRIPTCALL_NTF, call, true);
    auto later = peer.WaitFrame(Packet::SCRIPTCALL_NTF);
    ASSERT_TRUE(later);
    // A bytes field is base64 in protobuf's JSON form, and this is the text sent above. The peer
    // could read it only with the changed key.
    EXPECT_EQ((*later)["body"]["buff"], "YWZ0ZXIgdGhlIHN3aXRjaA==");
    EXPECT_TRUE(Net::Instance().Connected);
    // The accepted zone is recorded.
    ASSERT_NE(LoginRecord::GetRecord("0", 5), nullptr);
    // No secret reaches the log.
    EXPECT_FALSE(cap->Contains(secret));
    // The encrypted form of the secret must stay out of the log too.
    EXPECT_FALSE(cap->Contains(Login::LoginSyncData->encrptSecrets));
    EXPECT_TRUE(Login::GameVerifiedHandler.Empty());
    EXPECT_TRUE(Login::LoginSynHandler.Empty());
}

TEST_F(HandshakeTest, AnOverloadedServerPassesToTheNextAddressInEitherOrder) {
    for (bool swapFirst : {false, true}) {
        SCOPED_TRACE(swapFirst);
        reports.clear();
        GameServerPeer a(kKeyHex), b(kKeyHex);
        // Code 2 is an overload, which passes the login on to the next address and does not end
        // it.
        ASSERT_TRUE(a.Command(Script({{"syn", 3}}, {{"errcode", 2}})));
        ASSERT_TRUE(b.Command(Script({{"syn", 4}})));
        auto p = StartGameLogin({Address(a), Address(b)}, swapFirst);
        ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
        EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NONE, 0}}));
        // Confirms that the chosen index really decided the order before the connections are
        // judged by it.
        EXPECT_EQ(p->Order().front(), swapFirst ? Address(b) : Address(a));
        // B first: A is never asked.
        EXPECT_EQ(bool(a.WaitEvent("connected", swapFirst ? 200ms : 2s)), !swapFirst);
        EXPECT_TRUE(b.WaitEvent("login_ack"));
    }
}

TEST_F(HandshakeTest, AVerifyRefusalEndsTheLoginWithoutTheNextAddress) {
    GameServerPeer a(kKeyHex), b(kKeyHex);
    // Code 1 refuses the player and not just this server, so asking the next address would be
    // pointless, and the result is a process error instead of a network one.
    ASSERT_TRUE(a.Command(Script({{"syn", 3}}, {{"errcode", 1}})));
    ASSERT_TRUE(b.Command(Script({{"syn", 4}})));
    StartGameLogin({Address(a), Address(b)});
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_PROCESS, 10746}}));
    EXPECT_EQ(Login::errorCodeVerify, YarvGame::StartUp::MessageType::VerifyErrorGameVerify);
    EXPECT_FALSE(b.WaitEvent("connected", 200ms));
}

TEST_F(HandshakeTest, UnreachableAddressesReportANetworkErrorWithAnEarlierRefusalsCode) {
    GameServerPeer a(kKeyHex);
    ASSERT_TRUE(a.Command(Script({{"syn", 3}}, {{"errcode", 2}})));
    StartGameLogin({Address(a), Address(ClosedPort())});
    // A's refusal first, on a clock that stands still; then the refused connects with their pauses.
    {
        engine::ScopedLogCapture cap;
        ASSERT_TRUE(FramesUntil([&] { return cap->Contains("登陆失败，超过负载"); }));
    }
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }, 10s, 500));
    // The last failure was a refused connect, which makes it a network error, but the code comes
    // from the overload that A reported before. Without such an earlier refusal the code is 0, as
    // the next round shows.
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NETWORK, 10747}}));

    reports.clear();
    StartGameLogin({Address(ClosedPort()), Address(ClosedPort())});
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }, 10s, 500));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NETWORK, 0}}));

    // No address at all is no server reached, not a verified connection.
    reports.clear();
    StartGameLogin({});
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NETWORK, 0}}));
}

TEST_F(HandshakeTest, ANegativeSynMovesOnAtOnceAnUnreadableKeyAfterTheSynWait) {
    {
        GameServerPeer a(kKeyHex), b(kKeyHex);
        // A negative number is the server's own refusal in the syn reply, so the login leaves this
        // address without sending it an acknowledgement.
        ASSERT_TRUE(a.Command(Script({{"syn", -1}})));
        ASSERT_TRUE(b.Command(Script({{"syn", 4}})));
        StartGameLogin({Address(a), Address(b)});
        // The clock stands still: no time-out is involved.
        ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
        EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NONE, 0}}));
        EXPECT_FALSE(a.WaitEvent("login_ack", 100ms));
    }
    for (const char* key : {"not a key", "empty"}) {
        SCOPED_TRACE(key);
        engine::ScopedLogCapture cap;
        reports.clear();
        GameServerPeer a(kKeyHex), b(kKeyHex);
        ASSERT_TRUE(a.Command(Script({{"syn", 3}, {"key", key}, {"version", "of A"}})));
        ASSERT_TRUE(b.Command(Script({{"syn", 4}, {"version", "of B"}})));
        // The process reaches the version handler through this object, so it has to live until the
        // login ends.
        auto login = std::make_shared<Login>();
        std::vector<std::string> versions;
        login->OnServerVersionSync = [&](const std::string& v) { versions.push_back(v); };
        StartGameLogin({Address(a), Address(b)});
        // The reply is seen (and refused) without any time passing; only the syn wait moves the login on.
        ASSERT_TRUE(
            FramesUntil([&] { return cap->Contains(engine::LogLevel::Error, "[LoginSyn] the syn reply cannot"); }));
        Frame();
        // The wait for a usable syn reply includes its limit: at exactly 10.0 seconds B is not yet
        // asked, and one millisecond later the login moves on.
        clock->Advance(10.0);
        Frame();
        EXPECT_FALSE(b.WaitEvent("connected", 100ms));
        clock->Advance(0.001);
        ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
        EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NONE, 0}}));
        EXPECT_TRUE(cap->Contains("[LoginSyn]验证超时"));
        // The version of the server whose key could not be used is not confirmed.
        EXPECT_EQ(versions, (std::vector<std::string>{"of B"}));
    }
}

TEST_F(HandshakeTest, APinnedKeyRefusesAnyOtherKeyAtOnce) {
    GameServerPeer a(kKeyHex), b(kKeyHex);
    // Each peer has a key pair of its own. Pinning B's public key therefore makes A the server
    // with the wrong key.
    ASSERT_TRUE(b.Command({{"op", "rsa"}}));
    auto pem = b.WaitEvent("rsa");
    ASSERT_TRUE(pem);
    for (bool asDigest : {false, true}) {
        SCOPED_TRACE(asDigest);
        engine::ScopedLogCapture cap;
        reports.clear();
        // The pin may be the key itself or its digest, and both forms must refuse A in the same
        // way.
        const std::string pin =
            asDigest ? YarvGame::StartUp::StartUpUtility::PublicKeyDigest(
                           YarvGame::StartUp::StartUpUtility::ReadPublicKey((*pem)["pem"].get<std::string>()))
                     : (*pem)["pem"].get<std::string>();
        // A static setting, not one of a single process, so it has to be in place before the login
        // starts.
        ProcessLoginSyn::SetPinnedServerKey(pin);
        ASSERT_TRUE(a.Command(Script({{"syn", 3}})));
        ASSERT_TRUE(b.Command(Script({{"syn", 4}})));
        StartGameLogin({Address(a), Address(b)});
        // The clock does not move here, so the refusal passes to B without the syn wait that an
        // unreadable key needs.
        ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
        EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NONE, 0}}));
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "not the pinned one"));
        // Nothing went to A after its syn reply.
        EXPECT_FALSE(a.WaitEvent("login_ack", 100ms));
        EXPECT_TRUE(b.WaitEvent("login_ack"));
    }
    // Text that is neither a key nor a digest is rejected when it is set, and not taken for a pin
    // that no server could match.
    EXPECT_THROW(ProcessLoginSyn::SetPinnedServerKey("neither"), engine::ArgumentException);
}

TEST_F(HandshakeTest, ADroppedAcknowledgementTriesTheNextAddressAndACancelEndsTheLogin) {
    GameServerPeer a(kKeyHex), b(kKeyHex);
    ASSERT_TRUE(a.Command(Script({{"syn", 3}}, nullptr)));  // no acknowledgement reply
    ASSERT_TRUE(b.Command(Script({{"syn", 4}})));
    StartGameLogin({Address(a), Address(b)});
    // Asking with 0 ms keeps the frames running between the looks at the peer. A longer wait would
    // hold up the client that has to send the acknowledgement.
    ASSERT_TRUE(FramesUntil([&] { return bool(a.WaitEvent("login_ack", 0ms)); }));
    ASSERT_TRUE(a.Command({{"op", "close"}}));
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::ERROR_NONE, 0}}));
    // Also uses up B's event, so that the last check of this test can only see one from the second
    // login.
    ASSERT_TRUE(b.WaitEvent("login_ack"));

    reports.clear();
    auto p = StartGameLogin({Address(a), Address(b)});
    ASSERT_TRUE(FramesUntil([&] { return bool(a.WaitEvent("login_ack", 0ms)); }));
    // A cancel ends the whole login, whereas the dropped connection above only moved it to the
    // next address.
    p->Close();
    ASSERT_TRUE(FramesUntil([&] { return Reported(); }));
    EXPECT_EQ(reports, (std::vector<Report>{{RoutineProcessErrorCode::PROCESS_CANCEL, 0}}));
    EXPECT_FALSE(b.WaitEvent("login_ack", 100ms));
    EXPECT_TRUE(Login::GameVerifiedHandler.Empty());
}
