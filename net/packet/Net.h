#pragma once
// The client's single network endpoint: owns the current TcpClient, numbers outgoing messages, keeps
// reliable ones until acknowledged, drains received payloads once per frame and dispatches them by id.
// Main thread only.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <google/protobuf/message_lite.h>

#include "net/packet/Packet.h"
#include "net/tcp/NetRoutine.h"
#include "net/tcp/TcpClient.h"

namespace YarvGame::Network {

class TcpClientHeartBeat;
class CSTimeSync;

class Net {
public:
    // The single endpoint; on first use (and again after its scene object was destroyed) the scene
    // object "Net" with a NetComponent is found or made, kept across scene loads, so the frame loop
    // drives Update().
    static Net& Instance();
    static Net* InstanceIfExists();
    // Closes and drops the single instance and its scene object (teardown and tests).
    static void DestroyInstance();
    // The endpoint whose received message is being handled; outside a dispatch, the single instance.
    // Handlers act through this so that every endpoint answers for its own connection.
    static Net& Current();

    Net();
    ~Net();
    Net(const Net&) = delete;
    Net& operator=(const Net&) = delete;

    // The per-frame work: drain the receive queue, announce a lost connection, step the routines.
    void Update();

    // Routines run on this endpoint. Each runs its first step at once and then once per Update.
    std::shared_ptr<NetRoutine> Open(const std::vector<std::string>& urls);
    std::shared_ptr<NetRoutine> Open(const std::string& host, int port);
    std::shared_ptr<NetRoutine> Connect();

    // The default stream key of every connect; the deployment's setting, the same as the server's. Every
    // connection starts from it, whatever key the connection before was given; while it is empty,
    // connections run without the cipher.
    void SetDefaultKey(std::vector<uint8_t> key) { _cipher = std::move(key); }
    const std::vector<uint8_t>& DefaultKey() const { return _cipher; }

    void SetClietKey(const std::string& secrets);
    // One direction of SetClietKey each (see TcpClient::SetSendKey).
    void SetClietSendKey(const std::string& secrets);
    void SetClietReceiveKey(const std::string& secrets);

    void Send(uint16_t msgid, const google::protobuf::MessageLite& msg, bool retrans);
    void Send(std::span<const uint8_t> data);
    void RetransCmd();

    void Close();
    void Disconnect();

    void StartHeartBeat();
    void CloseHeartBeat();
    void StartTimeSync();
    void CloseTimeSync();
    void OnSyncTime(int64_t time, int64_t local_time, int64_t client_time);
    uint64_t GetHeartBeatDelay() const;
    void SetHeartBeatDelayTimeout(double delayTimeout);
    uint64_t GetHeartBeatDelayTimeout() const;

    void SetConnectionVerifying(bool v) { _connection_verifying = v; }
    void SetInReverifying(bool v) { _in_reverifying = v; }
    void SetConnectionVerifyingSeq(CONNECTION_VERIFYING_SEQ v) { _connection_verifying_seq = v; }
    void ResetSeqAndWaitRestore() { _seq_restore_wait = true; }

    size_t SndQueueCnt() const { return _snd_queue.size(); }
    bool IsAliveHeartBeat() const { return _client_heartbeat != nullptr; }
    bool IsAliveTimeSync() const { return _client_timesync != nullptr; }

    // Why the current connection ended, or the last one did (also a connect that never succeeded); None
    // while connected. Disconnect subscribers can read it.
    DisconnectReason LastDisconnectReason() const;

    // Disconnect subscribers; the id removes one again. Callbacks may (un)subscribe while running.
    int AddDisconnectHandler(std::function<void()> fn);
    void RemoveDisconnectHandler(int id);

    static void PrintDataSend(std::span<const uint8_t> data);
    static void PrintDataRecv(std::span<const uint8_t> data);

    TcpClient* client() { return _client.get(); }
    uint16_t seq() const { return _seq; }
    uint16_t ack() const { return _ack; }
    void SetSeqForTest(uint16_t seq, uint16_t ack) {
        _seq = seq;
        _ack = ack;
    }
    const std::deque<PacketData>& SendQueue() const { return _snd_queue; }
    // The shuffle of Open(urls) draws from this engine.
    void SeedShuffle(uint32_t seed) { rng_.seed(seed); }

    // Splits "host:port" at the last ':'; false when there is no ':' or the port is not a number 0-65535.
    static bool SplitHostPort(const std::string& text, std::string& host, int& port);

    bool Connected = false;
    bool DetailedLog = false;

    // Runs a routine on this endpoint: its first step now, then once per Update.
    void StartRoutine(std::shared_ptr<NetRoutine> routine);

    // One received message: seq restore, ack bookkeeping, acknowledgements, then the handler.
    bool OnRecvPacket(const PacketData& packet);

private:
    friend class OpenRoutine;
    friend class ConnectRoutine;

    void Drain();

    std::unique_ptr<TcpClient> _client;
    std::shared_ptr<TcpClientHeartBeat> _client_heartbeat;
    std::shared_ptr<CSTimeSync> _client_timesync;
    bool _seq_restore_wait = false;
    bool _in_reverifying = false;
    CONNECTION_VERIFYING_SEQ _connection_verifying_seq = CONNECTION_VERIFYING_SEQ::NONE;
    uint16_t _seq = 0;
    uint16_t _ack = 0;
    std::deque<PacketData> _snd_queue;
    bool _connection_verifying = false;
    std::vector<uint8_t> _cipher;
    DisconnectReason lastReason_ = DisconnectReason::None;

    struct Subscriber {
        int id;
        std::function<void()> fn;
    };
    std::vector<Subscriber> disconnectHandlers_;
    int nextHandlerId_ = 1;

    std::vector<std::shared_ptr<NetRoutine>> routines_;
    // The storage Update() walks its routines in, kept from one frame to the next.
    std::vector<std::shared_ptr<NetRoutine>> stepping_;
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace YarvGame::Network
