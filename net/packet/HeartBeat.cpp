/*
 * Watches a connection for silence and keeps a clock that follows the server's. TcpClientHeartBeat
 * compares the times of the last send and receive, which Net reports to it, with its limits; it
 * pings when they are passed and closes the client when a ping stays unanswered. CSTimeSync sends
 * its own tick to the server and passes the server time that comes back, corrected for the trip,
 * to ServerTime. ServerTime has to be started by Init before its ticks advance, and the sync
 * measures in those ticks, whereas the heartbeat uses NetworkHelper's tick count.
 */
#include "net/packet/HeartBeat.h"

#include <cmath>
#include <limits>

#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "net/packet/Net.h"
#include "net/tcp/NetworkHelper.h"

namespace YarvGame::Network {

using engine::Log;

namespace {

// Times from a server are outside input: sums with them stop at the ends of the range rather than overflow,
// and one that is no whole number of milliseconds in range (a uint64 beyond int64, not a number) is clamped.
int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

int64_t SaturatingSub(int64_t a, int64_t b) {
    int64_t r = 0;
    // A subtraction overflows only when the signs differ, so a negative b means the result ran off
    // the top.
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

int64_t ClampedMs(double t) {
    constexpr double kEnd = 9223372036854775808.0;  // 2^63
    if (std::isnan(t)) return 0;
    // 2^63 is exact as a double while the int64 maximum is not, hence >= here; -2^63 itself fits,
    // hence < below.
    if (t >= kEnd) return std::numeric_limits<int64_t>::max();
    if (t < -kEnd) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(t);
}

}  // namespace

std::atomic<uint64_t> TcpClientHeartBeat::heartBeatDelayTimeout{0};

namespace {
const Packet::ClientPing& PingMessage() {
    static const Packet::ClientPing kPacketPing;
    return kPacketPing;
}
}  // namespace

TcpClientHeartBeat::~TcpClientHeartBeat() {
    if (subscription_) net_.RemoveDisconnectHandler(subscription_);
}

void TcpClientHeartBeat::SetHeartBeatDelayTimeout(double seconds) {
    double ms = seconds * 1000.0;
    // 2.5 seconds become 2500 ms; zero, negative, infinite or NaN input means no extra time.
    heartBeatDelayTimeout = (std::isfinite(ms) && ms > 0) ? static_cast<uint64_t>(ms) : 0;
}

uint64_t TcpClientHeartBeat::GetHeartBeatDelayTimeout() { return heartBeatDelayTimeout; }

void TcpClientHeartBeat::OnSendPacket() { _last_time_send = NetworkHelper::GetTickCount(); }

void TcpClientHeartBeat::OnRecvPacket() {
    _last_time_recv = NetworkHelper::GetTickCount();
    // Whatever arrives counts as the answer to an outstanding ping, not just a ping reply.
    _status = Status::PING_WAIT;
}

void TcpClientHeartBeat::SendPing() { net_.Send(static_cast<uint16_t>(Packet::CLIENT_PING), PingMessage(), false); }

uint64_t TcpClientHeartBeat::GetHeartBeatDelay() const {
    uint64_t now = NetworkHelper::GetTickCount();
    // A device clock set back would otherwise show the scripts a delay of centuries.
    return now > _last_time_recv ? now - _last_time_recv : 0;
}

void TcpClientHeartBeat::End() {
    if (subscription_) net_.RemoveDisconnectHandler(subscription_);
    // Zero marks "not subscribed", since Net hands out ids from 1; it keeps the destructor from
    // removing the handler a second time.
    subscription_ = 0;
    Log::Info("心跳检测结束");
}

bool TcpClientHeartBeat::Advance() {
    if (!started_) {
        started_ = true;
        Log::InfoF("心跳检测开始heartBeatDelayTimeout=:{}", heartBeatDelayTimeout.load());
        _status = Status::PING_WAIT;
        _last_time_send = _last_time_recv = NetworkHelper::GetTickCount();
        subscription_ = net_.AddDisconnectHandler([this] { OnDisconnect(); });
    }
    uint64_t D = heartBeatDelayTimeout;
    uint64_t now = NetworkHelper::GetTickCount();
    if (_closed) {
        End();
        return false;
    }
    // With D = 2000 a ping may wait 7000 ms; the first step after that closes the client. A
    // received packet sets PING_WAIT and so cancels this check.
    if (_status == Status::PING_REPLY_WAIT && _last_time_wait + D + kHeartBeatReplyTimeout < now) {
        if (net_.client()) net_.client()->Close(DisconnectReason::HeartbeatTimeout);
        End();
        return false;
    }
    if (_status == Status::PING_WAIT && _last_time_recv + kHeartBeatInterval < now) {
        SendPing();
        _status = Status::PING_REPLY_WAIT;
        _last_time_wait = now;
    }
    // Covers the send side. The ping above normally refreshes _last_time_send through Net::Send,
    // so one step does not ping twice.
    if (_last_time_send + D + kHeartBeatInterval < now) {
        SendPing();
        _status = Status::PING_REPLY_WAIT;
        _last_time_wait = now;
    }
    return true;
}

bool CSTimeSync::Advance() {
    if (!started_) {
        started_ = true;
        Log::Info("开启时间同步");
    }
    if (_is_end) {
        Log::Info("时间同步断开");
        return false;
    }
    kHeartBeatInterval = NetworkHelper::GetHeartBeatInterval();
    // Ticks stay 0 until ServerTime::Init, so with a positive interval nothing is sent before
    // that. A sync begun when the clock is already past the interval sends at its first step.
    if (_last_time_send + kHeartBeatInterval < ServerTime::GetTickCount()) {
        SendSyncTime();
        _last_time_send = ServerTime::GetTickCount();
    }
    return true;
}

void CSTimeSync::SendSyncTime() {
    kPacketSyncTime.set_client_time(ServerTime::GetTickCount());
    net_.Send(SERVERTIME_SYNC_REQ, kPacketSyncTime, false);
}

void CSTimeSync::OnSyncTime(int64_t time, int64_t local_time, int64_t client_time) {
    int64_t now = ServerTime::GetTickCount();
    int64_t rtt = std::max<int64_t>(SaturatingSub(now, client_time), 0);
    // Only a faster round trip than the best so far moves the clock, as its error is smaller: of
    // 80, 120 and 60 ms, the first and third are applied. Zero or less means there is no best yet.
    if (delta_time_ <= 0 || rtt < delta_time_) {
        delta_time_ = rtt;
        UpdateSyncTime(time, local_time, rtt);
    }
    NetworkHelper::SetHeartHeatDelay(now - _last_time_send);
}

void CSTimeSync::UpdateSyncTime(int64_t time, int64_t local_time, int64_t delta_time) {
    // The server's stamp is taken to be half a round trip old on arrival: time 1000000 with a trip
    // of 80 becomes 1000040.
    int64_t half = delta_time / 2;
    ServerTime::Update(double(SaturatingAdd(time, half)), double(SaturatingAdd(local_time, half)));
    Log::InfoF("[同步服务器时间]修正时间 delta_time:{0}, time:{1}, delta_time:{2}", delta_time,
               SaturatingAdd(time, half), delta_time);
}

namespace {
struct Clock {
    bool started = false;
    int64_t startNs = 0;
    int64_t deltaUtc = 0;
    int64_t deltaLocal = 0;
    uint64_t startUtc = 0;
    uint64_t mergeUtc = 0;
};
Clock& clock() {
    static Clock c;
    return c;
}
}  // namespace

int64_t ServerTime::GetTickCount() {
    auto& c = clock();
    if (!c.started) return 0;
    return (engine::Time::MonotonicNanoseconds() - c.startNs) / 1000000;
}

// Stores each time as an offset from the current tick, read once for both. A server time of 500000
// at tick 2000 gives the offset 498000, so at tick 3000 GetCurTime returns 501000.
void ServerTime::Update(double utc, double local) {
    int64_t ms = GetTickCount();
    clock().deltaUtc = SaturatingSub(ClampedMs(utc), ms);
    clock().deltaLocal = SaturatingSub(ClampedMs(local), ms);
}

void ServerTime::Init(double utc, double local) {
    auto& c = clock();
    // A later Init keeps the first start, so ticks already stored as send times stay comparable.
    if (!c.started) {
        c.started = true;
        c.startNs = engine::Time::MonotonicNanoseconds();
    }
    Update(utc, local);
    // Comes last because the sync runs its first step at once and reads the clock.
    Net::Current().StartTimeSync();
}

int64_t ServerTime::GetCurTime() { return SaturatingAdd(GetTickCount(), clock().deltaUtc); }
int64_t ServerTime::GetCurLocalTime() { return SaturatingAdd(GetTickCount(), clock().deltaLocal); }
void ServerTime::SetStartTime(uint64_t t) { clock().startUtc = t; }
uint64_t ServerTime::GetStartTime() { return clock().startUtc; }
void ServerTime::SetMergeTime(uint64_t t) { clock().mergeUtc = t; }
uint64_t ServerTime::GetMergeTime() { return clock().mergeUtc; }
void ServerTime::ResetForTest() { clock() = Clock{}; }

}  // namespace YarvGame::Network
