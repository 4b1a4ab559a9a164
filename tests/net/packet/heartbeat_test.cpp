// Heartbeat against the peer, on an injected network clock.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "net/packet/HeartBeat.h"
#include "net/packet/Net.h"
#include "net/packet/PacketHandlers.h"
#include "proto/Packet.pb.h"
#include "tests/net/packet/NetTestUtil.h"
#include "tests/support/ManualClock.h"
#include "tests/support/gameserver/GameServerPeer.h"

using namespace YarvGame::Network;
using nettest::Pump;
using testsupport::GameServerPeer;
using namespace std::chrono_literals;

namespace {

class HeartBeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.running());
        auto op = net.Open("127.0.0.1", peer.port());
        ASSERT_TRUE(Pump(net, [&] { return op->done(); }));
        ASSERT_TRUE(net.Connected);
        ASSERT_TRUE(peer.WaitEvent("connected"));
        net.AddDisconnectHandler([&] { ++disconnects; });
    }
    void TearDown() override {
        TcpClientHeartBeat::SetHeartBeatDelayTimeout(0);
        PacketHandlerFactory::Clear();
    }
    // Advances the network clock and runs one frame.
    void Step(double seconds) {
        clock->Advance(seconds);
        net.Update();
    }
    bool PingSeen(std::chrono::milliseconds wait = 1s) { return peer.WaitFrame(1, wait).has_value(); }

    testsupport::ScopedManualClock clock;
    GameServerPeer peer;
    Net net;
    PacketHandlerClientPingRep pingHandler;
    nettest::CountingHandler scriptHandler{101};
    int disconnects = 0;
};

}  // namespace

TEST_F(HeartBeatTest, PingAfterTenSecondsOfSilenceThenCloseWithoutReply) {
    engine::ScopedLogCapture cap;
    net.StartHeartBeat();
    EXPECT_TRUE(cap->Contains("心跳检测开始heartBeatDelayTimeout=:0"));
    Step(10.0);
    EXPECT_FALSE(PingSeen(100ms));  // not yet: strictly more than 10 s
    Step(0.001);
    EXPECT_TRUE(PingSeen());
    Step(5.0);
    EXPECT_TRUE(net.Connected);
    Step(0.001);
    // The client is closed; the loss is announced by the next drain.
    ASSERT_TRUE(Pump(net, [&] { return disconnects == 1; }));
    EXPECT_EQ(net.LastDisconnectReason(), DisconnectReason::HeartbeatTimeout);
    EXPECT_FALSE(net.IsAliveHeartBeat());
    EXPECT_TRUE(cap->Contains("心跳检测结束"));
}

TEST_F(HeartBeatTest, AReplyReturnsToWaitingAndSteadyTrafficStaysSilent) {
    ASSERT_TRUE(peer.Command({{"op", "auto"}, {"ping", true}}));
    net.StartHeartBeat();
    Step(10.001);
    ASSERT_TRUE(PingSeen());
    // The echo arrives (real time) and resets the reply wait.
    ASSERT_TRUE(Pump(net, [&] { return pingHandler.id() == 1 && net.GetHeartBeatDelay() == 0; }));
    Step(5.5);
    EXPECT_TRUE(net.Connected);

    // Traffic both ways every 2 s: no ping.
    Packet::ScriptCallNtf call;
    for (int i = 0; i < 10; ++i) {
        net.Send(101, call, false);
        ASSERT_TRUE(peer.WaitFrame(101));
        ASSERT_TRUE(peer.SendMessage(101, "ScriptCallNtf", nlohmann::json::object()));
        int before = scriptHandler.count;
        ASSERT_TRUE(Pump(net, [&] { return scriptHandler.count > before; }));
        Step(2.0);
    }
    EXPECT_FALSE(PingSeen(100ms));
    EXPECT_TRUE(net.Connected);
}

TEST_F(HeartBeatTest, ExtraTimeDelaysTheIdleSendPingAndTheReplyDeadline) {
    net.SetHeartBeatDelayTimeout(30);
    EXPECT_EQ(net.GetHeartBeatDelayTimeout(), 30000u);
    net.StartHeartBeat();
    // Only receiving: the peer sends every 5 s, we send nothing; the ping waits 10 s + 30 s.
    for (int t = 5; t <= 35; t += 5) {
        ASSERT_TRUE(peer.SendMessage(101, "ScriptCallNtf", nlohmann::json::object()));
        int before = scriptHandler.count;
        ASSERT_TRUE(Pump(net, [&] { return scriptHandler.count > before; }));
        Step(5.0);
        EXPECT_FALSE(PingSeen(20ms)) << t;
    }
    Step(5.001);  // 40.001 s after the last send
    EXPECT_TRUE(PingSeen());
    // The reply may take 35 s.
    Step(35.0);
    EXPECT_TRUE(net.Connected);
    Step(0.001);
    ASSERT_TRUE(Pump(net, [&] { return disconnects == 1; }));
}

TEST_F(HeartBeatTest, IdleReceivePingStillAfterTenSecondsWithExtraTime) {
    net.SetHeartBeatDelayTimeout(30);
    net.StartHeartBeat();
    Packet::ScriptCallNtf call;
    // Only sending, every 3 s.
    for (int i = 0; i < 3; ++i) {
        net.Send(101, call, false);
        ASSERT_TRUE(peer.WaitFrame(101));
        Step(3.0);
    }
    EXPECT_FALSE(PingSeen(20ms));
    Step(1.001);  // 10.001 s without receiving
    EXPECT_TRUE(PingSeen());
}

TEST_F(HeartBeatTest, ANewHeartBeatEndsTheOldOneAndCloseStopsIt) {
    engine::ScopedLogCapture cap;
    net.StartHeartBeat();
    net.StartHeartBeat();
    net.Update();
    EXPECT_EQ(cap->Texts(engine::LogLevel::Normal).size(), 3u);  // two starts, one end
    EXPECT_TRUE(net.IsAliveHeartBeat());
    net.CloseHeartBeat();
    net.Update();
    EXPECT_FALSE(net.IsAliveHeartBeat());
    Step(20.0);
    EXPECT_FALSE(PingSeen(100ms));
}

TEST_F(HeartBeatTest, DelayFollowsReceiptsAndNeverUnderflows) {
    EXPECT_EQ(net.GetHeartBeatDelay(), 0u);  // no heartbeat
    net.StartHeartBeat();
    Step(3.0);
    EXPECT_EQ(net.GetHeartBeatDelay(), 3000u);
    clock->SetUtcMilliseconds(clock->UtcMilliseconds() - 60'000);  // device clock set back
    EXPECT_EQ(net.GetHeartBeatDelay(), 0u);
}
