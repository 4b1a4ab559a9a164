// The packet layer without a socket: heads, dumps, sequence numbers, acknowledgements and resends.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/core/World.h"
#include "net/packet/HeartBeat.h"
#include "net/packet/NetComponent.h"
#include "net/packet/Net.h"
#include "net/packet/Packet.h"
#include "net/packet/PacketHandler.h"
#include "net/packet/ProtobufSerializer.h"
#include "net/tcp/NetworkHelper.h"
#include "proto/Packet.pb.h"
#include "tests/net/packet/NetTestUtil.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::Network;

namespace {

// An arriving message cut down to its head: id, the sender's own number, and the number of ours
// that it acknowledges. The body stays empty because these tests look at the queue, seq and ack
// rather than at content.
PacketData Incoming(uint16_t id, uint16_t seq, uint16_t ack) { return PacketData(PacketHead(id, seq, ack), {}); }

// Walks the resend queue from front to back, so comparing the result checks the order of the
// waiting messages as well as which ones are left.
std::vector<uint16_t> QueuedSeqs(const Net& net) {
    std::vector<uint16_t> out;
    for (auto& p : net.SendQueue()) out.push_back(p._head._seq);
    return out;
}

Packet::ScriptCallNtf Call(const std::string& buff) {
    Packet::ScriptCallNtf m;
    m.set_buff(buff);
    return m;
}

}  // namespace

TEST(PacketHeadTest, LittleEndianHeadAndShortPayloads) {
    // Three 16-bit fields make a six-byte head, low byte first: 0x0102 becomes 02 01 and 0xFFFE
    // becomes FE FF. With two body bytes the length is 8.
    PacketData d(PacketHead(0x0102, 0xFFFE, 3), {9, 8});
    EXPECT_EQ(d.Length(), 8u);
    EXPECT_EQ(d.ToArray(), (std::vector<uint8_t>{0x02, 0x01, 0xFE, 0xFF, 3, 0, 9, 8}));
    PacketData back(d.ToArray());
    EXPECT_EQ(back._head._id, 0x0102);
    EXPECT_EQ(back._head._seq, 0xFFFE);
    EXPECT_EQ(back._body, (std::vector<uint8_t>{9, 8}));
    PacketData shortOne;
    // One byte less than a head, so Parse has to report false instead of reading past the end.
    std::vector<uint8_t> five = {1, 2, 3, 4, 5};
    EXPECT_FALSE(PacketData::Parse(five, shortOne));
}

TEST(PacketDumpTest, HeadAndHexLines) {
    engine::ScopedLogCapture cap;
    std::vector<uint8_t> p = {0x01, 0x00, 0x05, 0x00, 0x03, 0x00};
    Net::PrintDataSend(p);
    Net::PrintDataRecv(p);
    auto lines = cap->Texts(engine::LogLevel::Normal);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("：[消息发送]，消息ID:1, 消息序号:5, 确认序号:3"), std::string::npos);
    EXPECT_NE(lines[1].find("：[发送数据], 长度:6, 内容:01 00 05 00 03 00 "), std::string::npos);
    EXPECT_NE(lines[2].find("：[消息接收], 消息ID:1, 消息序号:5, 确认序号:3"), std::string::npos);
    EXPECT_NE(lines[3].find("：[接收数据], 内容:01 00 05 00 03 00 "), std::string::npos);
    // "yyyy-MM-dd HH:mm:ss.ffff" before the text.
    EXPECT_EQ(lines[0].find("："), 24u);
}

TEST(PacketDumpTest, BodiesOnlyWhenAskedAndNeverForLogin) {
    engine::ScopedLogCapture cap;
    // The id is the first two bytes, low byte first: 101 here and 29 for the login reply. AA BB
    // and CC DD occur in neither head, so a text search tells whether a body was dumped.
    std::vector<uint8_t> script = {101, 0, 1, 0, 0, 0, 0xAA, 0xBB};
    std::vector<uint8_t> loginAck = {29, 0, 2, 0, 0, 0, 0xCC, 0xDD};
    Net::PrintDataSend(script);
    EXPECT_FALSE(cap->Contains("AA BB"));
    NetworkHelper::SetDumpBodies(true);
    Net::PrintDataSend(script);
    Net::PrintDataSend(loginAck);
    // The dump switch is static and outlives this test, so it has to be put back before another
    // test counts on the default.
    NetworkHelper::ResetSettings();
    EXPECT_TRUE(cap->Contains("内容:65 00 01 00 00 00 AA BB "));
    EXPECT_FALSE(cap->Contains("CC DD"));
    // The stated length still covers the whole packet, 8, although only the six head bytes follow
    // it.
    EXPECT_TRUE(cap->Contains("长度:8, 内容:1D 00 02 00 00 00 "));
    // Two bytes cannot hold a head. The count of exactly one warning also shows that the three
    // dumps above raised none.
    Net::PrintDataRecv(std::vector<uint8_t>{1, 2});
    EXPECT_EQ(cap->Count(engine::LogLevel::Warning), 1u);
}

TEST(AckOrderTest, WrapAroundTable) {
    struct Case {
        uint16_t seq, ack;
        bool acked;
    } cases[] = {
        {5, 5, true},          {5, 6, true},        {6, 5, false},         {65534, 0, true},
        {65535, 0, true},      {0, 0, true},        {65534, 65533, false}, {0, 65535, false},
        {65535, 65534, false}, {100, 40000, false}, {40000, 100, true},
    };
    // The answers fit a forward distance from seq to ack, modulo 65536, that must stay under half
    // the range. From 65534 to 0 is 2 steps, and from 40000 to 100 is 25636, so both count as
    // acknowledged; from 100 to 40000 is 39900, so that ack is older. No row sits at exactly half,
    // 32768.
    for (auto c : cases) EXPECT_EQ(IsAcknowledged(c.seq, c.ack), c.acked) << c.seq << " / " << c.ack;
}

class NetNoSocketTest : public ::testing::Test {
protected:
    // The factory is static, while handler and net belong to the fixture. TearDown runs before the
    // members are destroyed, so the registrations are cleared while the handler still exists.
    void TearDown() override { PacketHandlerFactory::Clear(); }
    Net net;
    nettest::CountingHandler handler{50};
};

TEST_F(NetNoSocketTest, ReliableSendsAndAcknowledgements) {
    net.SetSeqForTest(10, 7);
    // Sending advances seq first and then stamps the message, so from 10 the two reliable sends
    // get 11 and 12. The unreliable ping uses up 13 but does not enter the queue.
    net.Send(101, Call("a"), true);
    net.Send(101, Call("b"), true);
    net.Send(1, Packet::ClientPing(), false);
    ASSERT_EQ(QueuedSeqs(net), (std::vector<uint16_t>{11, 12}));
    EXPECT_EQ(net.SendQueue()[0]._head._ack, 7);
    EXPECT_EQ(net.seq(), 13);

    // The ack covers everything up to its number: 11 drops the first message and leaves 12. The
    // message's own number, 20, becomes our ack, and the handler registered for id 50 runs once.
    EXPECT_TRUE(net.OnRecvPacket(Incoming(50, 20, 11)));
    EXPECT_EQ(QueuedSeqs(net), (std::vector<uint16_t>{12}));
    EXPECT_EQ(net.ack(), 20);
    EXPECT_EQ(handler.count, 1);
    // The ack of 13 names the ping, which was not queued, and still releases 12 because 12 lies
    // before it.
    net.OnRecvPacket(Incoming(50, 21, 13));
    EXPECT_TRUE(QueuedSeqs(net).empty());
}

TEST_F(NetNoSocketTest, WrapAroundAcknowledgements) {
    struct Case {
        uint16_t ack;
        std::vector<uint16_t> left;
    } cases[] = {
        {65533, {65534, 65535, 0}},
        {65534, {65535, 0}},
        {65535, {0}},
        {0, {}},
    };
    // Each row gets a fresh Net, since an ack changes the queue for good. Starting at 65533, the
    // sends are numbered 65534, 65535 and 0; an ack of 65533 precedes them all and removes none,
    // while 0 is the newest and clears the queue.
    for (const auto& c : cases) {
        Net n;
        n.SetSeqForTest(65533, 0);
        for (int i = 0; i < 3; ++i) n.Send(101, Call("x"), true);
        ASSERT_EQ(QueuedSeqs(n), (std::vector<uint16_t>{65534, 65535, 0}));
        n.OnRecvPacket(Incoming(50, 1, c.ack));
        EXPECT_EQ(QueuedSeqs(n), c.left) << "ack " << c.ack;
    }
}

TEST_F(NetNoSocketTest, RetransCmdRenumbersWithTheCurrentAck) {
    engine::ScopedLogCapture cap;
    net.SetSeqForTest(65533, 0);
    for (int i = 0; i < 3; ++i) net.Send(101, Call(std::string(1, char('a' + i))), true);
    // Not connected: every queue change is logged.
    EXPECT_TRUE(cap->Contains("[网络] 新增重传消息。当前cnt=3,id=101,seq=0,ack=0"));
    // Moves the counters as if the session had gone on, so that renumbering shows: the queued
    // 65534, 65535 and 0 become 101, 102 and 103 in the same order, and their heads carry the
    // current ack, 42, instead of the 0 they were queued with.
    net.SetSeqForTest(100, 42);
    net.RetransCmd();
    EXPECT_EQ(QueuedSeqs(net), (std::vector<uint16_t>{101, 102, 103}));
    for (auto& p : net.SendQueue()) EXPECT_EQ(p._head._ack, 42);
    EXPECT_TRUE(cap->Contains("[网络] 共重传3条消息"));
    EXPECT_EQ(net.seq(), 103);
    // Acknowledging 102 removes 101 and then 102. The line checked is for the second removal, with
    // one message left; its ack=42 is the one stamped by the resend, not the 43 just received.
    net.OnRecvPacket(Incoming(50, 43, 102));
    EXPECT_TRUE(cap->Contains("[网络] 删除重传消息。当前cnt=1,id=101,seq=102,ack=42"));
}

TEST_F(NetNoSocketTest, SeqRestoreMovesSeqToTheAckBeforeAcknowledging) {
    net.SetSeqForTest(5, 0);
    net.Send(101, Call("q"), true);  // seq 6
    net.ResetSeqAndWaitRestore();
    // While a restore is awaited, the first ack to arrive sets seq, here 300. Message 6 lies
    // behind it and leaves the queue, and the next send continues at 301.
    net.OnRecvPacket(Incoming(50, 9, 300));
    EXPECT_EQ(net.seq(), 300);
    EXPECT_TRUE(QueuedSeqs(net).empty());
    net.Send(101, Call("r"), true);
    EXPECT_EQ(QueuedSeqs(net), (std::vector<uint16_t>{301}));
}

TEST_F(NetNoSocketTest, HandshakePhasesInSeq) {
    engine::ScopedLogCapture cap;
    net.SetSeqForTest(3, 0);
    net.SetConnectionVerifying(true);
    net.SetConnectionVerifyingSeq(CONNECTION_VERIFYING_SEQ::LOGIN_SYN);
    net.Send(27, Packet::ClientPing(), false);
    EXPECT_EQ(net.seq(), 4);  // the phase goes on the wire, _seq still advances
    // Verification is still on but no phase is set, which is the state in which an ordinary
    // message is refused. The refusal must not use up a number: seq stays at 4.
    net.SetConnectionVerifyingSeq(CONNECTION_VERIFYING_SEQ::NONE);
    // A script's send during the first handshake is refused.
    net.Send(101, Call("no"), true);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[消息发送] 非重连连接建立中不允许发送其它协议 消息号:101"));
    EXPECT_EQ(net.SndQueueCnt(), 0u);
    EXPECT_EQ(net.seq(), 4);

    // During a re-verification it is queued; received messages do not move the ack, handshake sends do not
    // move seq.
    net.SetInReverifying(true);
    net.Send(101, Call("later"), true);
    EXPECT_EQ(net.SndQueueCnt(), 1u);
    net.SetConnectionVerifyingSeq(CONNECTION_VERIFYING_SEQ::LOGIN_ACK);
    net.Send(29, Packet::ClientPing(), false);
    EXPECT_EQ(net.seq(), 5);
    // The sender's number 77 would normally become our ack; during re-verification it has to stay
    // at 0.
    net.OnRecvPacket(Incoming(50, 77, 0));
    EXPECT_EQ(net.ack(), 0);
}

TEST(ProtobufSerializerTest, MalformedBodiesAreLoggedAndGiveNothing) {
    engine::ScopedLogCapture cap;
    std::vector<uint8_t> bad = {0x0A, 0x05, 0x01};  // field 1, length 5, only one byte
    EXPECT_FALSE(ProtobufSerializer::Deserialize<Packet::ScriptCallNtf>(bad));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Protobuf deserialize error "));
    Packet::PlayerValuesSync v;
    // A negative value is sign-extended to 64 bits before it is written, and at seven bits a byte
    // that takes ten bytes.
    v.set_source(-1);
    auto bytes = ProtobufSerializer::Serialize(v);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 11u);  // tag + ten-byte varint
}

// A field set to its default does not go on the wire, however deep it sits; everything else does.
TEST(ProtobufSerializerTest, FieldsAtTheirDefaultAreNotWritten) {
    // Failure is reported by the EXPECT, and value_or then supplies an empty vector so the loop
    // has something valid to walk.
    auto hex = [](const google::protobuf::MessageLite& m) {
        auto bytes = ProtobufSerializer::Serialize(m);
        EXPECT_TRUE(bytes);
        std::string out;
        for (uint8_t b : bytes.value_or(std::vector<uint8_t>{})) out += fmt::format("{:02x}", b);
        return out;
    };
    Packet::SyncTimeReq zero;
    zero.set_client_time(0);
    EXPECT_EQ(hex(zero), "");
    Packet::SyncTimeReq five;
    five.set_client_time(5);
    EXPECT_EQ(hex(five), "0805");

    Packet::PlayerBaseInfoSync info;
    info.set_id(0);
    info.set_nickname("");
    info.set_role(3);
    // 10 is the tag of field 2 as a varint and 03 its value. The id and the empty nickname were
    // set explicitly and still leave no bytes.
    EXPECT_EQ(hex(info), "1003");
    EXPECT_TRUE(info.has_id()) << "the sender's message is left as it was";

    // Inside repeated sub-messages too; an element left empty is still an element.
    Packet::PlayerValuesSync values;
    auto* a = values.add_values();
    a->set_key(0);
    a->set_value(7);
    auto* b = values.add_values();
    b->set_key(0);
    b->set_value(0);
    values.set_source(0);
    // 0a 02 opens the first element with two bytes, 10 07 for value 7, its zero key dropped. 0a 00
    // is the second element with nothing inside; dropping it would change the element count on the
    // receiving side. The zero source adds nothing.
    EXPECT_EQ(hex(values), "0a0210070a00");
}

TEST(TimeSyncTest, ReBasesOnlyOnABetterRoundTripByHalfOfIt) {
    testsupport::ScopedManualClock clock;
    ServerTime::ResetForTest();
    NetworkHelper::ResetSettings();
    Net::DestroyInstance();
    engine::ScopedLogCapture cap;
    ServerTime::Init(1'000'000, 2'000'000);
    EXPECT_EQ(ServerTime::GetCurTime(), 1'000'000);
    clock->Advance(0.25);
    EXPECT_EQ(ServerTime::GetCurTime(), 1'000'250);
    EXPECT_EQ(ServerTime::GetCurLocalTime(), 2'000'250);
    ASSERT_TRUE(Net::Instance().IsAliveTimeSync());
    EXPECT_TRUE(cap->Contains("开启时间同步"));

    // Round trips 80, 120, 60 ms: the clock moves for the first and the third only.
    struct Reply {
        int64_t rtt;
        bool moves;
    } replies[] = {{80, true}, {120, false}, {60, true}};
    int64_t serverTime = 5'000'000;
    // Half the round trip stands for the reply's way back. The first reply gives 5,010,000 + 40;
    // the second, at 120 ms, is worse than 80 and leaves the clock running on; the third gives
    // 5,030,000 + 30, the 5030030 in the log line.
    for (auto r : replies) {
        int64_t sent = ServerTime::GetTickCount();
        clock->Advance(r.rtt / 1000.0);
        int64_t before = ServerTime::GetCurTime();
        serverTime += 10'000;
        Net::Instance().OnSyncTime(serverTime, serverTime + 3600'000, sent);
        if (r.moves) {
            EXPECT_EQ(ServerTime::GetCurTime(), serverTime + r.rtt / 2);
            EXPECT_EQ(ServerTime::GetCurLocalTime(), serverTime + 3600'000 + r.rtt / 2);
        } else {
            EXPECT_EQ(ServerTime::GetCurTime(), before);
        }
    }
    EXPECT_TRUE(cap->Contains("[同步服务器时间]修正时间 delta_time:60, time:5030030, delta_time:60"));

    // Requests follow the interval on the server clock; the last-delay setting follows every reply.
    NetworkHelper::SetHeartBeatInterval(1000);
    Net::Instance().Update();
    clock->Advance(0.5);
    Net::Instance().Update();
    clock->Advance(0.2);
    Net::Instance().OnSyncTime(serverTime, serverTime, ServerTime::GetTickCount() - 10);
    // 200 is the 0.2 s since the second Update, not the 10 ms implied by the sent time passed in,
    // nor the 700 ms since the first Update.
    EXPECT_EQ(NetworkHelper::GetHeartHeatDelay(), 200);

    // Server times at the ends of the range (a uint64 read as a time, a sent time from far away) stop there.
    ServerTime::Update(18446744073709551615.0, -1e300);
    EXPECT_EQ(ServerTime::GetCurTime(), INT64_MAX);
    EXPECT_EQ(ServerTime::GetCurLocalTime(), INT64_MIN + ServerTime::GetTickCount());
    ServerTime::Update(std::nan(""), 0);
    EXPECT_EQ(ServerTime::GetCurTime(), 0);
    // Sent times at both ends of int64, where a plain subtraction from the current tick can
    // overflow. The server clock, at 0 after the NaN, has to end up at the upper limit.
    Net::Instance().OnSyncTime(INT64_MAX, INT64_MIN, INT64_MIN);
    Net::Instance().OnSyncTime(INT64_MAX, INT64_MIN, INT64_MAX);
    EXPECT_EQ(ServerTime::GetCurTime(), INT64_MAX);

    Net::Instance().CloseTimeSync();
    Net::Instance().Update();
    EXPECT_TRUE(cap->Contains("时间同步断开"));
    // The endpoint, the server clock and the settings are all global, so each is reset to keep
    // this test's extreme times away from later ones.
    Net::DestroyInstance();
    ServerTime::ResetForTest();
    NetworkHelper::ResetSettings();
}

TEST(NetInstanceTest, LivesOnASceneObjectDrivenByTheFrameLoop) {
    engine::World::Reset();
    // After the world reset this call has to build the endpoint anew, together with the scene
    // object that carries it.
    Net& net = Net::Instance();
    engine::SceneObject* object = engine::SceneObject::Find("Net");
    ASSERT_NE(object, nullptr);
    EXPECT_NE(object->GetComponent<NetComponent>(), nullptr);
    EXPECT_EQ(&Net::Instance(), &net);

    // The frame loop's Update steps the endpoint's routines.
    engine::ScopedLogCapture cap;
    net.StartTimeSync();
    net.CloseTimeSync();
    auto& world = engine::World::Get();
    world.BeginFrame();
    world.RunUpdate();
    world.EndFrame();
    EXPECT_TRUE(cap->Contains("时间同步断开"));

    // A scene change keeps it; a world reset drops it.
    world.ChangeScene();
    world.EndFrame();
    EXPECT_NE(engine::SceneObject::Find("Net"), nullptr);
    engine::World::Reset();
    // Instance() would build a new endpoint here, so the check asks for an existing one. The
    // reference net must not be used after the reset.
    EXPECT_EQ(Net::InstanceIfExists(), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("Net"), nullptr);
}
