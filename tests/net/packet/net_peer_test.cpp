// Net against the loopback game-server peer: open, send, drain, dispatch, disconnects.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "net/packet/HeartBeat.h"
#include "net/packet/Net.h"
#include "net/packet/PacketHandlers.h"
#include "net/packet/PacketHandler.h"
#include "net/tcp/TcpClient.h"
#include "proto/Packet.pb.h"
#include "tests/net/packet/NetTestUtil.h"
#include "tests/support/gameserver/GameServerPeer.h"

using namespace YarvGame::Network;
using nettest::Pump;
using testsupport::GameServerPeer;
using namespace std::chrono_literals;

namespace {
// The same eight bytes in two forms: hex for the peer's constructor, raw for Net. Change them
// together, or the two ends no longer share a key.
const std::string kKeyHex = "a1b2c3d4e5f60718";
const std::vector<uint8_t> kKey = {0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6, 0x07, 0x18};

// Gives each test a Net already connected to a keyed peer. The peer is declared before the Net, so
// the Net is destroyed first, while the other end still exists.
class NetPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.running());
        // The key goes in before Open, because the peer is built with its key and expects it from
        // the start of the connection.
        net.SetDefaultKey(kKey);
        auto op = net.Open("127.0.0.1", peer.port());
        ASSERT_TRUE(Pump(net, [&] { return op->done(); }));
        ASSERT_TRUE(net.Connected);
        // Net can report connected before the peer has accepted, and peer commands act on the
        // accepted connection, so both sides are awaited.
        ASSERT_TRUE(peer.WaitEvent("connected"));
    }
    // Handler registrations sit behind a static call rather than in the fixture, so they are
    // cleared here before another test depends on which ids are handled.
    void TearDown() override { PacketHandlerFactory::Clear(); }

    GameServerPeer peer{kKeyHex};
    Net net;
};
}  // namespace

TEST_F(NetPeerTest, ScriptCallGoesOutNumberedAndAcknowledged) {
    // Constructing the handler is enough to register it for id 101; no separate call follows.
    nettest::CountingHandler handler(101);
    Packet::ScriptCallNtf call;
    call.set_buff(std::string(200, 'z'));  // deflated on the wire
    // With true as the last argument the message stays in the send queue until the peer
    // acknowledges its number, which the count of 1 below shows.
    net.Send(101, call, true);
    auto f = peer.WaitFrame(101);
    ASSERT_TRUE(f);
    EXPECT_TRUE((*f)["zip"].get<bool>());
    EXPECT_EQ((*f)["seq"], 1);
    // Nothing has been received yet, so there is no peer number to acknowledge.
    EXPECT_EQ((*f)["ack"], 0);
    EXPECT_EQ(net.SndQueueCnt(), 1u);

    // The peer answers with its own seq 7 acknowledging our 1.
    Packet::ScriptCallNtf reply;
    // The JSON form of a bytes field is base64; this one is the "hello" checked below.
    ASSERT_TRUE(peer.SendMessage(101, "ScriptCallNtf", {{"buff", "aGVsbG8="}}, {{"seq", 7}, {"ack", 1}}));
    ASSERT_TRUE(Pump(net, [&] { return handler.count == 1; }));
    // The handler gets the serialized message, not a parsed one: 0x0a is field 1 with a
    // length-delimited value, 0x05 is the length, then the five characters.
    EXPECT_EQ(std::string(handler.last.begin(), handler.last.end()), std::string("\x0a\x05hello"));
    // The peer's ack of 1 covers our message 1, which leaves the queue. Its own number 7 becomes
    // the ack we send next; the two counters are independent.
    EXPECT_EQ(net.SndQueueCnt(), 0u);
    EXPECT_EQ(net.ack(), 7);

    net.Send(101, call, false);
    auto g = peer.WaitFrame(101);
    ASSERT_TRUE(g);
    // A message sent with false still takes the next number, so numbering does not depend on being
    // queued for resending.
    EXPECT_EQ((*g)["seq"], 2);
    EXPECT_EQ((*g)["ack"], 7);
}

TEST_F(NetPeerTest, UnregisteredIdClosesAndDisconnectCallbacksRunOnce) {
    engine::ScopedLogCapture cap;
    int calls = 0;
    net.AddDisconnectHandler([&] { ++calls; });
    ASSERT_TRUE(peer.Command({{"op", "send"}, {"id", 999}, {"body_hex", "0102"}}));
    ASSERT_TRUE(Pump(net, [&] { return !net.Connected; }));
    // Further frames after the loss give a repeated notification the chance to show up; the count
    // must stay at 1.
    for (int i = 0; i < 10; ++i) net.Update();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[消息处理]消息未处理，消息ID = 999"));
    // The logged queue length is 0 because this test sent nothing that awaits an acknowledgement.
    EXPECT_TRUE(cap->Contains("[网络] 连接断开，当前重传队列长度：0"));
    EXPECT_TRUE(peer.WaitEvent("disconnected"));
}

namespace {
class ThrowingHandler : public PacketHandler {
public:
    ThrowingHandler() : PacketHandler(101) {}
    void OnMessage(std::span<const uint8_t>) override {
        // The count goes up before the throw, so a failed call is counted too. Only the first call
        // throws; later ones succeed.
        if (++calls == 1) throw std::runtime_error("handler broke");
    }
    int calls = 0;
};
}  // namespace

TEST_F(NetPeerTest, AFailingHandlerOrAShortPayloadStopsTheDrainUntilTheNextFrame) {
    engine::ScopedLogCapture cap;
    ThrowingHandler handler;
    // Two good messages, a raw payload of two bytes, then another good message. Each bad one must
    // end its own frame's drain without losing what is queued behind it.
    ASSERT_TRUE(peer.Command(
        {{"op", "send_many"}, {"frames", {{{"id", 101}}, {{"id", 101}}, {{"payload_hex", "0102"}}, {{"id", 101}}}}}));
    // Let the receive thread queue all four before the first drain.
    auto end = std::chrono::steady_clock::now() + 3s;
    while (net.client()->QueuedCount() < 4 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    // The wait loop also ends on timeout, so this tells the two apart. It does not call Update,
    // which would start draining early.
    ASSERT_EQ(net.client()->QueuedCount(), 4u);
    net.Update();  // the first handler call throws: the drain stops
    EXPECT_EQ(handler.calls, 1);
    // Four minus one: the message whose handler threw is already off the queue and is not
    // delivered again.
    EXPECT_EQ(net.client()->QueuedCount(), 3u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "handler broke"));
    net.Update();  // the second message, then the 2-byte payload stops the drain
    EXPECT_EQ(handler.calls, 2);
    // This frame removed two entries, the good message and the short payload, leaving one of
    // three.
    EXPECT_EQ(net.client()->QueuedCount(), 1u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "shorter than the 6-byte head"));
    net.Update();
    EXPECT_EQ(handler.calls, 3);
    // Neither error costs the connection, unlike an id without a handler.
    EXPECT_TRUE(net.Connected);
}

TEST_F(NetPeerTest, LostConnectionKeepsStateForReverification) {
    int calls = 0;
    net.AddDisconnectHandler([&] { ++calls; });
    Packet::ScriptCallNtf call;
    call.set_buff("abc");
    net.Send(101, call, true);
    ASSERT_TRUE(peer.WaitFrame(101));
    ASSERT_TRUE(peer.Command({{"op", "close"}}));
    ASSERT_TRUE(Pump(net, [&] { return calls == 1; }));
    // The peer never acknowledged the message, so it survives the loss, as does the sequence
    // counter. Compare Close(), which resets both.
    EXPECT_EQ(net.SndQueueCnt(), 1u);
    EXPECT_EQ(net.seq(), 1);

    // Connect() again on the same client, re-verify, then resend what is still queued.
    net.SetInReverifying(true);
    // Both flags are set before Connect() so that an ordinary send made after reconnecting is
    // queued instead of going out ahead of verification.
    net.SetConnectionVerifying(true);
    auto op = net.Connect();
    ASSERT_TRUE(Pump(net, [&] { return op->done(); }));
    ASSERT_TRUE(net.Connected);
    ASSERT_TRUE(peer.WaitEvent("connected"));
    net.Send(101, call, true);  // held back while re-verifying
    EXPECT_EQ(net.SndQueueCnt(), 2u);
    net.SetConnectionVerifying(false);
    net.SetInReverifying(false);
    // Resending comes after both flags are cleared, and covers the message from before the loss as
    // well as the one held back.
    net.RetransCmd();
    auto a = peer.WaitFrame(101), b = peer.WaitFrame(101);
    ASSERT_TRUE(a && b);
    // Resent messages get fresh numbers: the first send took 1 and the held one 2, so the two
    // resends go out as 3 and 4.
    EXPECT_EQ((*a)["seq"], 3);
    EXPECT_EQ((*b)["seq"], 4);
    // No third frame may follow, which would mean that a queued message was sent twice.
    EXPECT_FALSE(peer.WaitFrame(101, 200ms));
}

// A deliberate Close differs from a lost connection: subscribers are not told, even on later
// frames, and the queue, the numbering and the client are dropped. Code using client() must expect
// null afterwards.
TEST_F(NetPeerTest, CloseResetsAndRunsNoCallbacks) {
    int calls = 0;
    net.AddDisconnectHandler([&] { ++calls; });
    Packet::ScriptCallNtf call;
    net.Send(101, call, true);
    net.Close();
    for (int i = 0; i < 5; ++i) net.Update();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(net.SndQueueCnt(), 0u);
    EXPECT_EQ(net.seq(), 0);
    EXPECT_FALSE(net.Connected);
    EXPECT_EQ(net.client(), nullptr);
}

// Splitting at the last colon lets "::1:8080" give host "::1" and port 8080. The port must be a
// whole number in range, so 70000, -1 and "12x" are refused.
TEST(NetOpenTest, UrlListSkipsBadEntriesAndSplitsAtTheLastColon) {
    struct Case {
        std::string text;
        bool ok;
        std::string host;
        int port;
    } cases[] = {
        {"h:1", true, "h", 1},   {"::1:8080", true, "::1", 8080}, {"nocolon", false, "", 0}, {"h:", false, "", 0},
        {"h:abc", false, "", 0}, {"h:70000", false, "", 0},       {"h:-1", false, "", 0},    {"h:12x", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        int port = 0;
        EXPECT_EQ(Net::SplitHostPort(c.text, host, port), c.ok) << c.text;
        // The outputs are compared only on success; a failed split promises nothing about them.
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }

    GameServerPeer peer;
    ASSERT_TRUE(peer.running());
    engine::ScopedLogCapture cap;
    Net net;
    // Entries without a usable port are logged and skipped.
    auto bad = net.Open({"nocolon", "127.0.0.1:port"});
    // done() means the attempt has finished, not that it succeeded, so Connected is checked
    // separately.
    ASSERT_TRUE(Pump(net, [&] { return bad->done(); }));
    EXPECT_FALSE(net.Connected);
    EXPECT_TRUE(cap->Contains("服务器[nocolon]连接中..."));
    EXPECT_TRUE(cap->Contains("服务器[127.0.0.1:port]连接中..."));
    // One error for each unusable entry.
    EXPECT_EQ(cap->Count(engine::LogLevel::Error), 2u);
    // Whatever the shuffled order, the list ends connected to the one good entry.
    auto op = net.Open({"nocolon", "127.0.0.1:" + std::to_string(peer.port()), "127.0.0.1:x"});
    ASSERT_TRUE(Pump(net, [&] { return op->done(); }));
    EXPECT_TRUE(net.Connected);
    EXPECT_TRUE(peer.WaitEvent("connected"));
}

// Without a default key: a session secret given to one connection does not outlive it.
TEST(NetSessionKeyTest, ReconnectAfterASessionSecretStartsPlain) {
    GameServerPeer peer;  // plain on every accepted connection
    ASSERT_TRUE(peer.running());
    Net net;
    auto op = net.Open("127.0.0.1", peer.port());
    ASSERT_TRUE(Pump(net, [&] { return op->done(); }));
    ASSERT_TRUE(net.Connected);
    ASSERT_TRUE(peer.WaitEvent("connected"));

    const std::string secret = "session-secret";
    // Both ends must switch before the next message: Net here, the peer by the command below. A
    // send in between would be read with the wrong key.
    net.SetClietKey(secret);
    ASSERT_TRUE(peer.Command({{"op", "set_key"}, {"hex", GameServerPeer::Hex(secret)}}));
    Packet::ScriptCallNtf call;
    call.set_buff("keyed");
    net.Send(101, call, false);
    auto keyed = peer.WaitFrame(101);
    ASSERT_TRUE(keyed);
    // The peer can only report the right text if it read the frame with the same secret.
    EXPECT_EQ((*keyed)["body"]["buff"], "a2V5ZWQ=");

    ASSERT_TRUE(peer.Command({{"op", "close"}}));
    ASSERT_TRUE(Pump(net, [&] { return !net.Connected; }));
    // The peer starts the new connection without a key. If Net still applied the old secret, the
    // body checked below would not come out as "plain".
    auto again = net.Connect();
    ASSERT_TRUE(Pump(net, [&] { return again->done(); }));
    ASSERT_TRUE(net.Connected);
    ASSERT_TRUE(peer.WaitEvent("connected"));

    call.set_buff("plain");
    net.Send(101, call, false);
    auto plain = peer.WaitFrame(101);
    ASSERT_TRUE(plain);
    EXPECT_EQ((*plain)["body"]["buff"], "cGxhaW4=");
    // And the answer comes back readable.
    nettest::CountingHandler handler(101);
    ASSERT_TRUE(peer.SendMessage(101, "ScriptCallNtf", {{"buff", "b2s="}}));
    ASSERT_TRUE(Pump(net, [&] { return handler.count == 1; }));
    EXPECT_EQ(std::string(handler.last.begin(), handler.last.end()), std::string("\x0a\x02ok"));
    // This test has no fixture to clear the registrations for it.
    PacketHandlerFactory::Clear();
}

// Each way a connection ends leaves its reason on the endpoint for the disconnect subscribers.
TEST(NetDisconnectReasonTest, EachEndCarriesItsReason) {
    struct Case {
        const char* name;
        GameServerPeer::Json command;
        DisconnectReason reason;
    } cases[] = {
        {"peer close", {{"op", "close"}}, DisconnectReason::ClosedByPeer},
        {"zero-length frame", {{"op", "send"}, {"payload_hex", ""}}, DisconnectReason::BadFrame},
        {"broken zlib",
         {{"op", "send"}, {"payload_hex", "0102030405060708"}, {"compress", false}, {"header_or", 0x40000000}},
         DisconnectReason::InflateFailure},
        {"unhandled id", {{"op", "send"}, {"id", 999}, {"body_hex", "0102"}}, DisconnectReason::UnknownMessage},
    };
    engine::ScopedLogCapture cap;
    // The console hears of each drop, with the server's address and the reason.
    struct Told {
        std::string host;
        int port;
        bool dropped;
        std::string why;
    };
    std::vector<Told> told;
    // The hook is static, shared by all clients, and captures a local by reference, so it must not
    // outlive this test.
    TcpClient::connectionFailed = [&](const TcpClient& client, bool dropped, const std::string& why) {
        told.push_back({client.host(), client.port(), dropped, why});
    };
    // Removes the hook on every exit, including the early return of a failed ASSERT. Declared
    // after the vector, it is destroyed first, so the hook never refers to a dead vector.
    struct Unhook {
        ~Unhook() { TcpClient::connectionFailed = nullptr; }
    } unhook;
    for (const auto& c : cases) {
        GameServerPeer peer;
        ASSERT_TRUE(peer.running());
        told.clear();
        Net net;
        auto op = net.Open("127.0.0.1", peer.port());
        ASSERT_TRUE(Pump(net, [&] { return op->done(); })) << c.name;
        ASSERT_TRUE(net.Connected) << c.name;
        // Our side may be connected before the peer has accepted; its commands need the connection.
        ASSERT_TRUE(peer.WaitEvent("connected")) << c.name;
        EXPECT_EQ(net.LastDisconnectReason(), DisconnectReason::None) << c.name;
        DisconnectReason seen = DisconnectReason::None;
        // Reads the reason inside the callback, which proves it is set before subscribers run and
        // not merely afterwards.
        net.AddDisconnectHandler([&] { seen = net.LastDisconnectReason(); });
        ASSERT_TRUE(peer.Command(c.command)) << c.name;
        ASSERT_TRUE(Pump(net, [&] { return !net.Connected; })) << c.name;
        // Pumping stops at the first frame that sees the connection gone, so the callback must
        // have run by the end of that same Update.
        EXPECT_EQ(seen, c.reason) << c.name << ": " << ToString(seen);
        EXPECT_EQ(net.LastDisconnectReason(), c.reason) << c.name;
        ASSERT_EQ(told.size(), 1u) << c.name;
        EXPECT_EQ(told[0].host, "127.0.0.1") << c.name;
        EXPECT_EQ(told[0].port, peer.port()) << c.name;
        EXPECT_TRUE(told[0].dropped) << c.name;
        EXPECT_EQ(told[0].why, ToString(c.reason)) << c.name;
    }

    // A port nobody listens on: refused.
    int closedPort;
    {
        // Borrows a port from a peer that is destroyed at the end of the block, so its listener is
        // gone before the connect below.
        GameServerPeer gone;
        closedPort = gone.port();
    }
    TcpClient client("127.0.0.1", closedPort, true);
    // Used without a Net, Connect gives its result directly and needs no pumping.
    EXPECT_FALSE(client.Connect(3000));
    EXPECT_EQ(client.LastDisconnectReason(), DisconnectReason::Refused);
}

// A time-sync reply reaches the endpoint that received it, not the single instance.
TEST(NetHandlersTest, TimeSyncReplyActsOnTheReceivingEndpoint) {
    // Starts with no single instance, so the null check at the end shows that handling the reply
    // did not create one.
    Net::DestroyInstance();
    GameServerPeer peer;
    ASSERT_TRUE(peer.running());
    Net net;
    auto op = net.Open("127.0.0.1", peer.port());
    ASSERT_TRUE(Pump(net, [&] { return op->done(); }));
    ASSERT_TRUE(peer.WaitEvent("connected"));
    PacketHandlerServerTimeSyncRep timeSyncHandler;
    engine::ScopedLogCapture cap;
    // Server time is static state; it is reset before and after so that neither this test nor a
    // later one sees leftovers.
    ServerTime::ResetForTest();
    net.StartTimeSync();
    ASSERT_TRUE(net.IsAliveTimeSync());
    ASSERT_TRUE(peer.SendMessage(Packet::SERVERTIME_SYNC_REP, "SyncTimeRep",
                                 {{"time", "5000000"}, {"local_time", "5000000"}, {"client_time", "0"}}));
    // The logged correction is the visible sign that the reply was acted on, since the handler
    // itself exposes no result here.
    ASSERT_TRUE(Pump(net, [&] { return cap->Contains("[同步服务器时间]修正时间"); }));
    EXPECT_EQ(Net::InstanceIfExists(), nullptr);
    net.CloseTimeSync();
    ServerTime::ResetForTest();
    PacketHandlerFactory::Clear();
}
