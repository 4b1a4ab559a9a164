/*
 * Runs the client's endpoint: opening connections, numbering and sending messages, dispatching
 * received ones and stepping routines. OpenRoutine makes a TcpClient per target and lets
 * ConnectRoutine bring it up, which sets Connected. After that Update drives everything once per
 * frame: Drain hands payloads to OnRecvPacket, which updates the sequence state and calls the
 * handler, then a lost connection is announced, and last the routines step. Messages sent with
 * retrans stay in _snd_queue until the peer acknowledges them, and RetransCmd sends them again
 * under new numbers. Close() discards the client together with all state tied to it.
 */
#include "net/packet/Net.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "engine/core/World.h"
#include "net/packet/HeartBeat.h"
#include "net/packet/NetComponent.h"
#include "net/packet/PacketHandler.h"
#include "net/packet/ProtobufSerializer.h"
#include "net/tcp/NetworkHelper.h"
#include "net/tcp/TcpClientConnector.h"

namespace YarvGame::Network {

using engine::Log;

namespace {
std::unique_ptr<Net>& instanceSlot() {
    static std::unique_ptr<Net> n;
    return n;
}
// Main thread only, like the dispatch itself.
Net* dispatching = nullptr;
}  // namespace

// Connect(): the default key, then a connector over the existing client.
class ConnectRoutine : public NetRoutine {
public:
    explicit ConnectRoutine(Net& net) : net_(net) {}

protected:
    // Returns true to be stepped again and false when finished, with the outcome in
    // net_.Connected. The first step sets the key before the connector gets to run, and goes on to
    // step the connector at once.
    bool Advance() override {
        if (!started_) {
            started_ = true;
            if (!net_._client) return false;
            client_ = net_._client.get();
            // A session secret given to the connection before must not outlive it.
            if (!net_._cipher.empty()) {
                client_->SetKey(net_._cipher);
            } else {
                client_->ClearKey();
                Log::Warning("[网络] no default stream key is configured; the connection runs without the cipher");
            }
            // Close() records a reason only while this is None, so the previous connection's
            // reason has to be cleared here.
            net_.lastReason_ = DisconnectReason::None;
            connector_ = std::make_unique<TcpClientConnector>(client_);
        }
        // The client may have been replaced or closed while this ran.
        if (net_._client.get() != client_) return false;
        if (connector_->Step()) return true;
        net_.Connected = connector_->Connected;
        // Taken now because the client may be replaced by the next target.
        if (!net_.Connected) net_.lastReason_ = client_->LastDisconnectReason();
        return false;
    }

private:
    Net& net_;
    bool started_ = false;
    TcpClient* client_ = nullptr;
    std::unique_ptr<TcpClientConnector> connector_;
};

// Open(host, port): a new client, then Connect(); Open(urls): each entry in shuffled order until connected.
class OpenRoutine : public NetRoutine {
public:
    OpenRoutine(Net& net, std::string host, int port) : net_(net) { targets_.push_back({std::move(host), port}); }
    OpenRoutine(Net& net, std::vector<std::string> urls) : net_(net), urls_(std::move(urls)), fromList_(true) {}

protected:
    bool Advance() override {
        if (fromList_ && !shuffled_) {
            shuffled_ = true;
            // A Fisher-Yates shuffle: with three entries, position 0 swaps with one of 0-2, then
            // position 1 with one of 1-2. Writing i + 1 < size keeps an empty list from
            // underflowing.
            for (size_t i = 0; i + 1 < urls_.size(); ++i) {
                std::uniform_int_distribution<size_t> pick(i, urls_.size() - 1);
                std::swap(urls_[i], urls_[pick(net_.rng_)]);
            }
        }
        // Loops so that a failed target is followed by the next one in the same step; it leaves
        // only while a connect is pending, on success, or when the targets run out.
        while (true) {
            if (connect_) {
                if (connect_->Step()) return true;
                connect_.reset();
                if (net_.Connected) return false;
            }
            if (!NextTarget()) return false;
            // Close() resets sequence numbers, retransmit queue, heartbeat and time sync, so the
            // new client starts with none of the old connection's state.
            if (net_._client) net_.Close();
            net_._client = std::make_unique<TcpClient>(current_.host, current_.port, true);
            connect_ = std::make_unique<ConnectRoutine>(net_);
        }
    }

private:
    struct Target {
        std::string host;
        int port;
    };

    bool NextTarget() {
        if (!fromList_) {
            if (index_ >= targets_.size()) return false;
            current_ = targets_[index_++];
            return true;
        }
        while (index_ < urls_.size()) {
            // The index moves on before the entry is checked, so a malformed one is passed over
            // and none is tried twice.
            const std::string& entry = urls_[index_++];
            Log::InfoF("服务器[{0}]连接中...", entry);
            Target t;
            if (!Net::SplitHostPort(entry, t.host, t.port)) {
                Log::ErrorF("[网络] server entry \"{}\" is not host:port with a port of 0-65535; skipped", entry);
                continue;
            }
            current_ = std::move(t);
            return true;
        }
        return false;
    }

    Net& net_;
    std::vector<Target> targets_;
    std::vector<std::string> urls_;
    bool fromList_ = false;
    bool shuffled_ = false;
    size_t index_ = 0;
    Target current_;
    std::unique_ptr<ConnectRoutine> connect_;
};

namespace {
engine::Handle<NetComponent>& componentSlot() {
    static engine::Handle<NetComponent> h;
    return h;
}
// The component can be made several times over the program's life, but the reset callback must be
// registered once.
bool& resetRegistered() {
    static bool r = false;
    return r;
}
}  // namespace

// Endpoint and component are checked separately: if the scene object is gone, a new component is
// made while the same Net object stays.
Net& Net::Instance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_unique<Net>();
    auto& component = componentSlot();
    if (!component) {
        auto& world = engine::World::Get();
        NetComponent* found = world.FindObjectOfType<NetComponent>(true);
        if (!found) {
            engine::SceneObject* object = engine::SceneObject::Create("Net");
            found = object->AddComponent<NetComponent>();
            engine::DontDestroyOnLoad(object);
        }
        component = found;
        if (!resetRegistered()) {
            resetRegistered() = true;
            engine::World::RegisterReset("Net", [] { Net::DestroyInstance(); });
        }
    }
    return *slot;
}

Net* Net::InstanceIfExists() { return instanceSlot().get(); }

Net& Net::Current() { return dispatching ? *dispatching : Instance(); }

DisconnectReason Net::LastDisconnectReason() const { return lastReason_; }

namespace {
const engine::SettingSlot streamKeySlot{"Net.defaultKey", "app_settings.json traffic_key",
                                        [] {
                                            // InstanceIfExists instead of Instance, so that asking
                                            // for the key creates neither an endpoint nor a scene
                                            // object.
                                            Net* net = Net::InstanceIfExists();
                                            return net && !net->DefaultKey().empty();
                                        },
                                        [] {
                                            if (Net* net = Net::InstanceIfExists()) net->SetDefaultKey({});
                                        }};
}  // namespace

void Net::DestroyInstance() {
    // The endpoint goes first so that the component's OnDestroy finds nothing left to close.
    instanceSlot().reset();
    auto& component = componentSlot();
    if (NetComponent* c = component.Get()) engine::DestroyImmediate(c->sceneObject());
    component = nullptr;
}

Net::Net() = default;

Net::~Net() {
    Close();
    // Routines hold a reference to this Net, and a heartbeat's destructor unsubscribes from it, so
    // they are released while the members still exist.
    routines_.clear();
}

// host and port are written only on success. The last colon splits, so "[::1]:80" yields the host
// "[::1]".
bool Net::SplitHostPort(const std::string& text, std::string& host, int& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string_view digits(text.data() + colon + 1, text.size() - colon - 1);
    if (digits.empty()) return false;
    int value = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The number must use up all the digits: "80a" stops early and is refused, "-1" parses but is
    // out of range, and a value too large for int sets ec.
    if (ec != std::errc() || ptr != digits.data() + digits.size() || value < 0 || value > 65535) return false;
    host = text.substr(0, colon);
    port = value;
    return true;
}

void Net::StartRoutine(std::shared_ptr<NetRoutine> routine) {
    // A routine that finishes in its first step is never stored. One started while Update is
    // walking its list lands in routines_ and waits for the next pass.
    if (routine->Step()) routines_.push_back(std::move(routine));
}

std::shared_ptr<NetRoutine> Net::Open(const std::vector<std::string>& urls) {
    auto r = std::make_shared<OpenRoutine>(*this, urls);
    StartRoutine(r);
    return r;
}

std::shared_ptr<NetRoutine> Net::Open(const std::string& host, int port) {
    auto r = std::make_shared<OpenRoutine>(*this, host, port);
    StartRoutine(r);
    return r;
}

std::shared_ptr<NetRoutine> Net::Connect() {
    auto r = std::make_shared<ConnectRoutine>(*this);
    StartRoutine(r);
    return r;
}

void Net::SetClietKey(const std::string& secrets) {
    SetClietSendKey(secrets);
    SetClietReceiveKey(secrets);
}

void Net::SetClietSendKey(const std::string& secrets) {
    // An empty secret leaves the current key in place; it does not switch the cipher off.
    if (!_client || secrets.empty()) return;
    _client->SetSendKey(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(secrets.data()), secrets.size()));
}

void Net::SetClietReceiveKey(const std::string& secrets) {
    if (!_client || secrets.empty()) return;
    _client->SetReceiveKey(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(secrets.data()), secrets.size()));
}

void Net::Send(uint16_t msgid, const google::protobuf::MessageLite& msg, bool retrans) {
    bool phase = _connection_verifying_seq != CONNECTION_VERIFYING_SEQ::NONE;
    // While reverifying, ordinary messages get past this check. The raw Send below still holds
    // them back, but those with retrans are queued and can go out with RetransCmd.
    if (!phase && _connection_verifying && !_in_reverifying) {
        Log::ErrorF("[消息发送] 非重连连接建立中不允许发送其它协议 消息号:{0}", msgid);
        return;
    }
    // Serialised before a number is taken, so a message that cannot be written leaves no gap in seq.
    auto body = ProtobufSerializer::Serialize(msg);
    if (!body) return;
    uint16_t wireSeq;
    if (phase) {
        // A verification message carries the fixed number of its phase instead of a running one.
        // On a first connect _seq still counts it; on a reverify _seq stays as it was.
        wireSeq = static_cast<uint16_t>(_connection_verifying_seq);
        if (!_in_reverifying) ++_seq;
    } else {
        ++_seq;
        wireSeq = _seq;
    }
    PacketData data(PacketHead(msgid, wireSeq, _ack), std::move(*body));
    // Built before data is moved into the queue, which keeps the message itself rather than these
    // bytes, so that its head can be rewritten later.
    auto payload = data.ToArray();
    Send(payload);
    if (retrans) {
        _snd_queue.push_back(std::move(data));
        if (DetailedLog || !Connected) {
            const auto& h = _snd_queue.back()._head;
            Log::InfoF("[网络] 新增重传消息。当前cnt={0},id={1},seq={2},ack={3}", _snd_queue.size(), h._id, h._seq,
                       h._ack);
        }
    }
}

void Net::Send(std::span<const uint8_t> data) {
    // During verification only messages of a phase reach the wire; others are dropped here without
    // a log line.
    if (_connection_verifying && _connection_verifying_seq == CONNECTION_VERIFYING_SEQ::NONE) return;
    if (!_client) return;
    if (_client_heartbeat) _client_heartbeat->OnSendPacket();
    _client->Send(data);
}

void Net::RetransCmd() {
    size_t count = 0;
    for (auto& entry : _snd_queue) {
        // Old numbers are replaced, since _seq may have been restored from the server's ack: with
        // _seq at 40, three queued messages go out as 41, 42 and 43, in their original order.
        ++_seq;
        entry._head._seq = _seq;
        entry._head._ack = _ack;
        auto payload = entry.ToArray();
        Send(payload);
        ++count;
    }
    Log::InfoF("[网络] 共重传{0}条消息", count);
}

bool Net::OnRecvPacket(const PacketData& packet) {
    if (_seq_restore_wait) {
        // Applies to one packet only: the first one after ResetSeqAndWaitRestore sets _seq to the
        // number the server acknowledges, and sending continues from there.
        _seq_restore_wait = false;
        _seq = packet._head._ack;
    }
    if (!_in_reverifying) _ack = packet._head._seq;
    while (!_snd_queue.empty()) {
        // Copied, because the log line below reads it after the entry has been popped.
        PacketHead h = _snd_queue.front()._head;
        if (!IsAcknowledged(h._seq, packet._head._ack)) break;
        _snd_queue.pop_front();
        if (DetailedLog || !Connected)
            Log::InfoF("[网络] 删除重传消息。当前cnt={0},id={1},seq={2},ack={3}", _snd_queue.size(), h._id, h._seq,
                       h._ack);
    }
    // Saved and put back by a destructor, so nested dispatches and handlers that throw both leave
    // Current() as it was.
    Net* outer = dispatching;
    dispatching = this;
    struct Restore {
        Net* outer;
        ~Restore() { dispatching = outer; }
    } restore{outer};
    return PacketHandlerFactory::Process(packet._head._id, packet._body);
}

void Net::Drain() {
    if (!_client) return;
    // Tested again each round because a handler may call Close(), which destroys the client.
    while (_client) {
        auto payload = _client->DequeuePacket();
        if (!payload) break;
        // Counted before parsing, so even a malformed payload shows the heartbeat that the peer is
        // alive.
        if (_client_heartbeat) _client_heartbeat->OnRecvPacket();
        PacketData packet;
        if (!PacketData::Parse(*payload, packet)) {
            Log::ErrorF("[网络] a received payload of {} bytes is shorter than the 6-byte head; dropped",
                        payload->size());
            break;
        }
        bool handled;
        try {
            handled = OnRecvPacket(packet);
        } catch (const std::exception& e) {
            Log::ErrorF("[网络] handler of message {} failed: {}", packet._head._id, engine::DescribeException(e));
            // Ends this frame's draining but not the connection; payloads still queued are taken
            // up by the next Update.
            break;
        } catch (...) {
            Log::ErrorF("[网络] handler of message {} failed", packet._head._id);
            break;
        }
        if (!handled) {
            if (_client) _client->Close(DisconnectReason::UnknownMessage);
            break;
        }
    }
    if (_client && Connected && !_client->Connected()) {
        // Cleared before anyone is told, so one loss is announced once. Net::Close() clears it as
        // well, and a connection ended that way is not announced here.
        Connected = false;
        lastReason_ = _client->LastDisconnectReason();
        Log::InfoF("[网络] 连接断开，当前重传队列长度：{0}", _snd_queue.size());
        if (TcpClient::connectionFailed && lastReason_ != DisconnectReason::ClosedLocally)
            TcpClient::connectionFailed(*_client, true, ToString(lastReason_));
        // Callbacks may add or remove subscribers, which would invalidate the iteration; the copy
        // fixes who is called, and changes count from the next loss.
        auto subscribers = disconnectHandlers_;
        for (auto& s : subscribers) {
            if (s.fn) s.fn();
        }
    }
}

void Net::Update() {
    // Comes before the routines so that the heartbeat knows of this frame's packets when it checks
    // its time limits.
    Drain();
    // Routines started during this pass run their first step at once and join the next pass. The pass walks
    // the list it takes over, while the survivors go back into the storage the last pass walked: the two
    // lists trade places every frame and a steady frame allocates neither.
    std::vector<std::shared_ptr<NetRoutine>> running = std::move(stepping_);
    running.clear();
    running.swap(routines_);
    for (auto& r : running) {
        if (r->Step()) routines_.push_back(r);
    }
    // Drops the references to finished routines now; the kept storage would otherwise hold them
    // until the next frame.
    running.clear();
    stepping_ = std::move(running);
    // Drop references to ended heartbeat and time sync routines.
    if (_client_heartbeat && _client_heartbeat->done()) _client_heartbeat.reset();
    if (_client_timesync && _client_timesync->done()) _client_timesync.reset();
}

void Net::Close() {
    if (!_client) return;
    _client->Close();
    // Read before the client is destroyed. A reason already recorded by Drain or a failed connect
    // is kept.
    if (lastReason_ == DisconnectReason::None) lastReason_ = _client->LastDisconnectReason();
    _client.reset();
    CloseHeartBeat();
    CloseTimeSync();
    _snd_queue.clear();
    _seq = 0;
    _ack = 0;
    Connected = false;
}

void Net::Disconnect() {
    // Keeps the client, the numbers and the retransmit queue, unlike Close(), and leaves it to
    // Drain to notice and announce the loss.
    if (_client) _client->Close();
}

void Net::StartHeartBeat() {
    // The old routine is only marked; it unsubscribes and leaves the list at its next step.
    if (_client_heartbeat) _client_heartbeat->Close();
    _client_heartbeat = std::make_shared<TcpClientHeartBeat>(*this);
    StartRoutine(_client_heartbeat);
}

void Net::CloseHeartBeat() {
    if (_client_heartbeat) _client_heartbeat->Close();
    _client_heartbeat.reset();
}

void Net::StartTimeSync() {
    if (_client_timesync) _client_timesync->Close();
    _client_timesync = std::make_shared<CSTimeSync>(*this);
    StartRoutine(_client_timesync);
}

void Net::CloseTimeSync() {
    if (_client_timesync) _client_timesync->Close();
    _client_timesync.reset();
}

void Net::OnSyncTime(int64_t time, int64_t local_time, int64_t client_time) {
    // An answer that arrives after the sync was closed or has ended is ignored.
    if (_client_timesync && !_client_timesync->done()) _client_timesync->OnSyncTime(time, local_time, client_time);
}

uint64_t Net::GetHeartBeatDelay() const { return _client_heartbeat ? _client_heartbeat->GetHeartBeatDelay() : 0; }

void Net::SetHeartBeatDelayTimeout(double delayTimeout) {
    // The value is static, so it applies to the heartbeats of all endpoints, including one already
    // running, which reads it at each step.
    TcpClientHeartBeat::SetHeartBeatDelayTimeout(delayTimeout);
    Log::WarningF("动态调整心跳的超时时间delayTimeout={0}秒", delayTimeout);
}

// In milliseconds, although the setter takes seconds: 3 set there reads back as 3000.
uint64_t Net::GetHeartBeatDelayTimeout() const { return TcpClientHeartBeat::GetHeartBeatDelayTimeout(); }

int Net::AddDisconnectHandler(std::function<void()> fn) {
    // Ids start at 1 and are not reused, so a holder can keep 0 for "none".
    int id = nextHandlerId_++;
    disconnectHandlers_.push_back({id, std::move(fn)});
    return id;
}

void Net::RemoveDisconnectHandler(int id) {
    std::erase_if(disconnectHandlers_, [id](const Subscriber& s) { return s.id == id; });
}

void Net::PrintDataSend(std::span<const uint8_t> data) { NetworkHelper::PrintDataSend(data); }
void Net::PrintDataRecv(std::span<const uint8_t> data) { NetworkHelper::PrintDataRecv(data); }

}  // namespace YarvGame::Network
