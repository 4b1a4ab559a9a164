// TcpClient and TcpClientConnector against the loopback game-server peer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "engine/log/Log.h"
#include "net/tcp/NetworkHelper.h"
#include "net/tcp/TcpClient.h"
#include "net/tcp/TcpClientConnector.h"
#include "tests/support/ManualClock.h"
#include "tests/support/gameserver/GameServerPeer.h"
#include "tests/support/loopback/Loopback.h"

using namespace YarvGame::Network;
using testsupport::GameServerPeer;
using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The same key in two forms, hex for the peer and bytes for the client. They have to change
// together, or neither side can read the other.
const std::string kKeyHex = "0102030405060708";
const std::vector<uint8_t> kKey = {1, 2, 3, 4, 5, 6, 7, 8};

// The salt gives payloads of equal length different contents, so a test can tell which of its
// frames arrived.
std::vector<uint8_t> Seq(size_t n, uint8_t salt = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + salt);
    return v;
}

std::string HexOf(const std::vector<uint8_t>& v) { return GameServerPeer::Hex(std::string(v.begin(), v.end())); }

// Polls on the real steady clock, so it also works while a test holds the injected clock still.
// The condition is tried once more after the deadline, for a change that came during the last
// sleep.
template <typename Pred>
bool WaitFor(Pred pred, std::chrono::milliseconds timeout = 3s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return pred();
}

// The predicate itself takes the packet out of the queue and stops at the first success, so no
// more than one is removed. On a time-out the result is empty, which compares unequal to any
// expected payload.
std::optional<std::vector<uint8_t>> WaitPacket(TcpClient& c, std::chrono::milliseconds timeout = 3s) {
    std::optional<std::vector<uint8_t>> p;
    WaitFor([&] { return (p = c.DequeuePacket()).has_value(); }, timeout);
    return p;
}

// A loopback port with nothing listening on it.
int RefusedPort() { return testsupport::FreeLoopbackPort(); }

class TcpClientPeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.running());
        client = std::make_unique<TcpClient>("127.0.0.1", peer.port(), true);
        // The key is in place before the connection opens, so the first frame is already
        // enciphered. Waiting for the peer's event afterwards makes sure it has a connection to
        // act on when a test sends it commands.
        client->SetKey(kKey);
        ASSERT_TRUE(client->Connect(5000));
        ASSERT_TRUE(peer.WaitEvent("connected"));
    }
    // Declared before the client and so destroyed after it: the client shuts down while its peer
    // is still there.
    GameServerPeer peer{kKeyHex};
    std::unique_ptr<TcpClient> client;
};

}  // namespace

TEST_F(TcpClientPeerTest, CompressionBoundaryAsThePeerSeesIt) {
    auto p128 = Seq(128);
    // Equal bytes deflate well, which the check that the wire length is below 129 relies on; mixed
    // bytes this short might not shrink.
    std::vector<uint8_t> p129(129, 'a');
    client->Send(p128);
    client->Send(p129);
    auto f1 = peer.WaitFrame();
    auto f2 = peer.WaitFrame();
    ASSERT_TRUE(f1 && f2);
    EXPECT_EQ((*f1)["header"].get<uint32_t>(), 128u);
    EXPECT_FALSE((*f1)["zip"].get<bool>());
    EXPECT_EQ((*f1)["payload"], HexOf(p128));
    uint32_t h2 = (*f2)["header"].get<uint32_t>();
    EXPECT_EQ(h2 & 0x40000000u, 0x40000000u);
    // Without the flag in bit 30 the rest of the header must be exactly the number of payload
    // bytes on the wire.
    EXPECT_EQ(h2 & ~0x40000000u, (*f2)["wire_length"].get<uint32_t>());
    EXPECT_LT((*f2)["wire_length"].get<uint32_t>(), 129u);
    EXPECT_EQ((*f2)["payload"], HexOf(p129));
}

TEST_F(TcpClientPeerTest, ReceivesSplitHeaderIgnoredBitsAndCompressedFrames) {
    auto a = Seq(20, 1), b = Seq(300, 2), c = Seq(9, 3);
    // Header in two pieces, 1 then 3 bytes, 30 ms apart.
    ASSERT_TRUE(peer.Command({{"op", "send"}, {"payload_hex", HexOf(a)}, {"chunks", {1, 3}}, {"chunk_delay_ms", 30}}));
    // Deflated by the peer (over 128 bytes).
    ASSERT_TRUE(peer.Command({{"op", "send"}, {"payload_hex", HexOf(b)}}));
    // Bits 16-29 set in the header are ignored.
    ASSERT_TRUE(peer.Command({{"op", "send"}, {"payload_hex", HexOf(c)}, {"header_or", 0x3FFF0000}}));
    EXPECT_EQ(WaitPacket(*client), a);
    EXPECT_EQ(WaitPacket(*client), b);
    EXPECT_EQ(WaitPacket(*client), c);
    // None of the three unusual frames may count as malformed, so the connection has to survive
    // them all.
    EXPECT_TRUE(client->Connected());
}

TEST_F(TcpClientPeerTest, TwoFramesTogetherAreQueuedOnePerCycleInOrder) {
    auto a = Seq(10, 4), b = Seq(11, 5);
    ASSERT_TRUE(peer.Command(
        {{"op", "send_many"}, {"frames", Json::array({{{"payload_hex", HexOf(a)}}, {{"payload_hex", HexOf(b)}}})}}));
    // Both frames are left to queue up before either is taken. The times read below are those of
    // queuing, so a slow test thread cannot create the gap by itself.
    ASSERT_TRUE(WaitFor([&] { return client->QueuedCount() >= 2; }));
    std::chrono::steady_clock::time_point first, second;
    EXPECT_EQ(client->DequeuePacket(&first), a);
    EXPECT_EQ(client->DequeuePacket(&second), b);
    EXPECT_FALSE(client->DequeuePacket());
    // One frame per receive cycle: the second was queued at least one 5 ms pause after the first.
    EXPECT_GE(second - first, 5ms);
}

TEST_F(TcpClientPeerTest, BothSidesReKeyAtAFrameBoundary) {
    std::vector<uint8_t> newKey = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    client->Send(Seq(30, 1));
    // Waiting here makes sure the peer has deciphered the first frame with the old key before
    // either side switches; otherwise the new key could meet old bytes.
    auto before = peer.WaitFrame();
    ASSERT_TRUE(before);
    EXPECT_EQ((*before)["payload"], HexOf(Seq(30, 1)));
    client->SetKey(newKey);
    // The peer follows before it sends anything more, so the next frame is the first under the new
    // key on both sides. The new key has nine bytes against eight before, so the length may change
    // as well.
    ASSERT_TRUE(peer.Command({{"op", "set_key"}, {"hex", HexOf(newKey)}}));
    ASSERT_TRUE(peer.Command({{"op", "send"}, {"payload_hex", HexOf(Seq(40, 2))}}));
    EXPECT_EQ(WaitPacket(*client), Seq(40, 2));
    client->Send(Seq(200, 3));
    auto after = peer.WaitFrame();
    ASSERT_TRUE(after);
    EXPECT_EQ((*after)["payload"], HexOf(Seq(200, 3)));
}

TEST_F(TcpClientPeerTest, ReKeyDuringAFrameTakesEffectAfterIt) {
    std::vector<uint8_t> newKey = {5, 5, 5, 5, 6, 6, 6, 6};
    auto slow = Seq(50, 1);
    // The header and the first payload bytes; the key changes once the client has read them, inside the
    // frame, and only then does the peer send the rest.
    ASSERT_TRUE(peer.Command({{"op", "send"}, {"payload_hex", HexOf(slow)}, {"chunks", {10}}, {"hold_rest", true}}));
    ASSERT_TRUE(peer.Command({{"op", "wait_read"}}));
    // Called inside the frame. The 44 bytes still to come were enciphered with the old key, so
    // switching at once would garble them.
    client->SetKey(newKey);
    ASSERT_TRUE(peer.Command({{"op", "release"}}));
    EXPECT_EQ(WaitPacket(*client), slow);
    // The peer changes its key after the slow frame has gone out whole, the same boundary at which
    // the client makes its own switch.
    ASSERT_TRUE(peer.Command({{"op", "set_key"}, {"hex", HexOf(newKey)}}));
    ASSERT_TRUE(peer.Command({{"op", "send"}, {"payload_hex", HexOf(Seq(20, 2))}}));
    EXPECT_EQ(WaitPacket(*client), Seq(20, 2));
}

TEST_F(TcpClientPeerTest, AnAbandonedConnectNeverTouchesTheNewerSocket) {
    client->SetKey(kKey);
    // Nothing waits between the two calls, so the second replaces the first while that one may
    // still be connecting.
    auto first = client->ConnectAsync();
    auto second = client->ConnectAsync();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(WaitFor([&] { return second->IsCompleted(); }));
    ASSERT_TRUE(client->Connected());
    EXPECT_TRUE(first->IsCompleted());  // replaced: reports done and does nothing
    EXPECT_TRUE(client->Connected());
    // The peer serves the newest connection.
    client->Send(Seq(9, 4));
    // Matches on event type and payload because other events, such as those for new connections,
    // may come before the frame.
    auto f = peer.WaitEvent(
        [](const Json& j) { return j.value("event", "") == "frame" && j.value("payload", "") == HexOf(Seq(9, 4)); });
    EXPECT_TRUE(f);
}

TEST_F(TcpClientPeerTest, OnlyOneSideReKeyedGivesGarbage) {
    client->SetKey(std::vector<uint8_t>{42, 42, 42});
    client->Send(Seq(20, 7));
    // A header deciphered with the wrong key may announce any length, so a frame may not be
    // reported at all. The short limit keeps that accepted outcome from costing the full wait.
    auto f = peer.WaitFrame(-1, 500ms);
    // The peer deciphers with the old key: either nothing sensible arrives or the bytes differ.
    if (f && f->contains("payload")) {
        EXPECT_NE((*f)["payload"], HexOf(Seq(20, 7)));
    }
}

TEST(TcpClientFrameEnds, EachMalformedOrCutFrameEndsWithItsOwnReason) {
    struct Case {
        const char* name;
        std::vector<Json> commands;
        DisconnectReason reason;
        const char* log;
    };
    // In the cut frame the header promises 10 bytes and 3 arrive before the close, so the reason
    // is the peer's close and not a bad frame. The header in the last row is eight raw FF bytes
    // run through the cipher, so it depends on kKey and has to be worked out again if the key
    // changes.
    const Case cases[] = {
        {"zero-length header",
         {{{"op", "send"}, {"payload_hex", ""}}},
         DisconnectReason::BadFrame,
         "Network Receive Connect is shutdown rev:0 Error Code: Success (malformed frame: header 0x00000000 has "
         "length 0)"},
        {"bit 31 of the header",
         {{{"op", "send"}, {"payload_hex", "0102"}, {"header_or", 0x80000000u}}},
         DisconnectReason::BadFrame,
         "Network Receive malformed frame: header 0x80000002"},
        {"frame cut mid-body",
         {{{"op", "send"}, {"payload_hex", "010203"}, {"length", 10}}, {{"op", "close"}}},
         DisconnectReason::ClosedByPeer,
         "Network Receive Connect is shutdown rev:0 Error Code: Success (the peer closed the connection inside a "
         "frame, after 3 of its 10 payload bytes)"},
        // Bytes that are no frame, deciphered: a header with bit 31 is refused at once, not after the wait for
        // 21,608 payload bytes that never come.
        {"garbage instead of a frame",
         {{{"op", "raw"}, {"hex", "ffffffffffffffff"}}},
         DisconnectReason::BadFrame,
         "Network Receive malformed frame: header 0xE4755468"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer and client for each row, since every one of them ends its connection and the
        // next must start with fresh cipher states on both sides.
        GameServerPeer peer{kKeyHex};
        ASSERT_TRUE(peer.running());
        TcpClient client("127.0.0.1", peer.port(), true);
        client.SetKey(kKey);
        ASSERT_TRUE(client.Connect(5000));
        ASSERT_TRUE(peer.WaitEvent("connected"));
        engine::ScopedLogCapture cap;
        for (const Json& command : c.commands) ASSERT_TRUE(peer.Command(command));
        ASSERT_TRUE(WaitFor([&] { return !client.Connected(); }, 2s)) << "ended at once, not by a time-out";
        EXPECT_EQ(client.LastDisconnectReason(), c.reason) << ToString(client.LastDisconnectReason());
        // The connection can be seen as closed before the receive thread has written its line, so
        // the log is polled instead of read once.
        EXPECT_TRUE(WaitFor([&] { return cap->Contains(engine::LogLevel::Error, c.log); }));
        client.Close();
    }
}

TEST_F(TcpClientPeerTest, PeerCloseAndGarbageCloseTheSocket) {
    {
        engine::ScopedLogCapture cap;
        ASSERT_TRUE(peer.Command({{"op", "close"}}));
        ASSERT_TRUE(WaitFor([&] { return !client->Connected(); }));
        EXPECT_TRUE(cap->Contains("Network socket not available"));
        // Sending on a closed client is dropped without advancing the keystream.
        client->Send(Seq(5));
    }
    // Reconnect on the same client: the old receive thread has ended and is joined first.
    client->SetKey(kKey);
    ASSERT_TRUE(client->Connect(5000));
    ASSERT_TRUE(peer.WaitEvent("connected"));
    client->Send(Seq(12, 9));
    auto f = peer.WaitFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ((*f)["payload"], HexOf(Seq(12, 9)));

    engine::ScopedLogCapture cap;
    // A frame flagged compressed that holds no zlib stream.
    ASSERT_TRUE(peer.Command(
        {{"op", "send"}, {"payload_hex", "0102030405060708"}, {"compress", false}, {"header_or", 0x40000000}}));
    ASSERT_TRUE(WaitFor([&] { return !client->Connected(); }));
    EXPECT_TRUE(WaitFor([&] { return cap->Contains(engine::LogLevel::Error, "Network Receive inflate failed"); }));
}

TEST_F(TcpClientPeerTest, CloseAndReconnectRepeatedlyKeepsOneReceiveThread) {
    for (int i = 0; i < 5; ++i) {
        client->SetKey(kKey);
        // Connecting again without a Close in between, so each round has to retire the previous
        // socket and its receive thread. The payload changes with i, so a packet left from an
        // earlier round would not pass.
        ASSERT_TRUE(client->Connect(5000));
        ASSERT_TRUE(peer.WaitEvent("connected"));
        ASSERT_TRUE(peer.Command({{"op", "send"}, {"payload_hex", HexOf(Seq(8, uint8_t(i)))}}));
        EXPECT_EQ(WaitPacket(*client), Seq(8, uint8_t(i)));
    }
    client->Close();
    // A second Close on a closed client has to be harmless.
    client->Close();
    EXPECT_FALSE(client->Connected());
}

TEST(TcpClientTest, LargePayloadsRoundTripThroughThePeer) {
    GameServerPeer peer(kKeyHex);
    ASSERT_TRUE(peer.running());
    TcpClient client("127.0.0.1", peer.port(), true);
    client.SetKey(kKey);
    ASSERT_TRUE(client.Connect(5000));
    // Incompressible bytes over the socket buffer size: the send is finished by the receive thread.
    std::vector<uint8_t> big(60000);
    uint32_t x = 12345;
    // Takes bits 16 to 23 of the generator's state, because the low bits of such a generator
    // repeat after short periods and would compress.
    for (auto& b : big) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    client.Send(big);
    auto f = peer.WaitFrame(-1, 10s);
    ASSERT_TRUE(f);
    EXPECT_EQ((*f)["payload"], HexOf(big));
}

TEST(TcpClientTest, APeerThatStopsReadingEndsTheConnectionInsteadOfGrowingMemory) {
    GameServerPeer peer;
    ASSERT_TRUE(peer.running());
    TcpClient client("127.0.0.1", peer.port(), false);
    ASSERT_TRUE(client.Connect(5000));
    ASSERT_TRUE(peer.WaitEvent("connected"));
    ASSERT_TRUE(peer.Command({{"op", "stall"}, {"on", true}}));
    engine::ScopedLogCapture cap;
    std::vector<uint8_t> chunk(60000, 0x5A);
    int sent = 0;
    // The client itself has to end this loop by closing. The limit of 1000 sends, 60 MB in all,
    // turns a client that queues without bound into a failure instead of an endless run.
    while (client.Connected() && sent < 1000) {
        client.Send(chunk);
        ++sent;
    }
    EXPECT_FALSE(client.Connected());
    EXPECT_LT(sent, 1000);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Network Send the peer has not taken"));
}

TEST(TcpClientTest, ConnectFailuresReturnNothing) {
    engine::ScopedLogCapture cap;
    // The .invalid domain is reserved and does not resolve, so the failure comes before any socket
    // connects and there is no attempt to return. The refused port below gets as far as connecting
    // and makes Connect return false.
    TcpClient bad("no-such-host.invalid", 1, true);
    EXPECT_EQ(bad.ConnectAsync(), nullptr);
    EXPECT_TRUE(cap->Contains("Network ConnectAsync: "));
    TcpClient refused("127.0.0.1", RefusedPort(), true);
    EXPECT_FALSE(refused.Connect(2000));
    EXPECT_FALSE(refused.Connected());
}

TEST(TcpClientConnectorTest, FiveRefusedConnectsEndAfterThePausesOnTheInjectedClock) {
    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture cap;
    const int port = RefusedPort();
    TcpClient client("127.0.0.1", port, true);
    // Each failed attempt is told, with the system's reason.
    std::vector<std::string> told;
    // The hook is static and captures told by reference, so it must not outlive this test.
    TcpClient::connectionFailed = [&](const TcpClient& c, bool dropped, const std::string& why) {
        told.push_back(c.host() + ":" + std::to_string(c.port()) + (dropped ? " dropped " : " ") + why);
    };
    // A destructor clears the hook even when an ASSERT leaves the function early. It is declared
    // after told, so it runs before told is destroyed.
    struct Unhook {
        ~Unhook() { TcpClient::connectionFailed = nullptr; }
    } unhook;
    TcpClientConnector connector(&client);
    uint64_t start = NetworkHelper::GetTickCount();
    int frames = 0;
    while (connector.Step()) {
        // At 50 ms of injected time per frame the expected 15 s take about 300 frames, so 2000
        // stops a connector that does not give up.
        ASSERT_LT(++frames, 2000);
        std::this_thread::sleep_for(1ms);  // lets a refused connect complete between frames
        clock->Advance(0.05);
    }
    uint64_t elapsed = NetworkHelper::GetTickCount() - start;
    EXPECT_FALSE(connector.Connected);
    EXPECT_EQ(connector.attempts(), 5);
    EXPECT_GE(elapsed, 15000u);
    // Five attempts share 15 s, 3 s each on average. The slack of 200 ms per attempt is four
    // frames, for refusals that arrive a little late in real time.
    EXPECT_LE(elapsed, 15000u + 5 * 200u);
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(cap->Contains("第" + std::to_string(k) + "次尝试连接..."));
    // Exactly five reports, one per attempt, and none marked as dropped: that word is kept for
    // another kind of end than a refused connect.
    EXPECT_EQ(told, std::vector<std::string>(5, "127.0.0.1:" + std::to_string(port) + " Connection refused"));
    EXPECT_EQ(client.LastConnectError(), "Connection refused");
}

TEST(TcpClientConnectorTest, ConnectsOnTheFirstAttempt) {
    GameServerPeer peer;
    ASSERT_TRUE(peer.running());
    TcpClient client("127.0.0.1", peer.port(), true);
    TcpClientConnector connector(&client);
    // Step returns false once the connector is done. The limit of 2000 rounds of at least 1 ms
    // keeps a connect that hangs from blocking the run.
    for (int i = 0; i < 2000 && connector.Step(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(connector.Connected);
    EXPECT_EQ(connector.attempts(), 1);
    EXPECT_TRUE(client.Connected());
}
