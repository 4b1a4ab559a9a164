#pragma once
// Connects a TcpClient with up to five attempts, waiting 0, 1, 2, 4 and 8 s before them and up to 2 s for
// each connect, all on the network clock.

#include <cstdint>
#include <memory>

#include "net/tcp/NetRoutine.h"
#include "net/tcp/TcpClient.h"

namespace YarvGame::Network {

class TcpClientConnector : public NetRoutine {
public:
    static constexpr uint64_t kConnectTimeout = 2000;
    static constexpr int _time_tryopen[5] = {0, 1, 2, 4, 8};

    explicit TcpClientConnector(TcpClient* client) : _client(client) {}

    bool Connected = false;
    int attempts() const { return _times_tryopen; }

protected:
    bool Advance() override;

private:
    enum class Phase { Pause, Connecting };
    bool NextAttemptOrEnd();

    TcpClient* _client;
    uint64_t _last_time = 0;
    int _times_tryopen = 0;
    Phase phase_ = Phase::Pause;
    bool pauseStarted_ = false;
    std::shared_ptr<ConnectHandle> handle_;
};

}  // namespace YarvGame::Network
