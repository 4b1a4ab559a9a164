#pragma once
// Heartbeat, time sync and the server clock.

#include <atomic>
#include <cstdint>

#include "net/tcp/NetRoutine.h"
#include "proto/Packet.pb.h"

namespace YarvGame::Network {

class Net;

// Pings when nothing has arrived for 10 s or nothing has been sent for 10 s plus the scripts' extra time,
// and closes the connection when a ping stays unanswered for 5 s plus that time.
class TcpClientHeartBeat : public NetRoutine {
public:
    enum class Status { NONE = 0, PING_WAIT = 1, PING_REPLY_WAIT = 2 };
    static constexpr uint64_t kHeartBeatInterval = 10000;
    static constexpr uint64_t kHeartBeatReplyTimeout = 5000;

    explicit TcpClientHeartBeat(Net& net) : net_(net) {}
    ~TcpClientHeartBeat() override;

    void Close() { _closed = true; }
    void OnDisconnect() { _closed = true; }
    void OnSendPacket();
    void OnRecvPacket();
    void SendPing();
    uint64_t GetHeartBeatDelay() const;

    static void SetHeartBeatDelayTimeout(double seconds);
    static uint64_t GetHeartBeatDelayTimeout();

    Status status() const { return _status; }
    bool closed() const { return _closed; }

protected:
    bool Advance() override;

private:
    void End();

    static std::atomic<uint64_t> heartBeatDelayTimeout;
    Net& net_;
    uint64_t _last_time_send = 0;
    uint64_t _last_time_recv = 0;
    uint64_t _last_time_wait = 0;
    bool _closed = false;
    bool started_ = false;
    int subscription_ = 0;
    Status _status = Status::NONE;
};

// Asks the server for its time every interval and keeps the server clock corrected by half the best
// round trip seen.
class CSTimeSync : public NetRoutine {
public:
    static constexpr uint16_t SERVERTIME_SYNC_REQ = 25;

    explicit CSTimeSync(Net& net) : net_(net) {}

    void Close() { _is_end = true; }
    void SendSyncTime();
    void OnSyncTime(int64_t time, int64_t local_time, int64_t client_time);
    void UpdateSyncTime(int64_t time, int64_t local_time, int64_t delta_time);

    int64_t delta_time() const { return delta_time_; }
    int64_t interval() const { return kHeartBeatInterval; }

protected:
    bool Advance() override;

private:
    Net& net_;
    Packet::SyncTimeReq kPacketSyncTime;
    int64_t kHeartBeatInterval = 10000;
    int64_t _last_time_send = 0;
    int64_t delta_time_ = 0;
    bool _is_end = false;
    bool started_ = false;
};

// The server clock: a monotonic stopwatch plus offsets to the server's UTC and local time.
class ServerTime {
public:
    // Starts the stopwatch (once), re-bases both offsets, then starts a time sync on Net.
    static void Init(double _dServerUtcTime, double _dServerLocaltime);
    // Re-bases without starting anything.
    static void Update(double _dServerUtcTime, double _dServerLocaltime);
    static int64_t GetTickCount();
    static int64_t GetCurTime();
    static int64_t GetCurLocalTime();
    static void SetStartTime(uint64_t t);
    static uint64_t GetStartTime();
    static void SetMergeTime(uint64_t t);
    static uint64_t GetMergeTime();
    // Tests only: stopwatch stopped, offsets and dates zero.
    static void ResetForTest();
};

}  // namespace YarvGame::Network
