#include "net/tcp/TcpClientConnector.h"

#include "engine/log/Log.h"
#include "net/tcp/NetworkHelper.h"

namespace YarvGame::Network {

bool TcpClientConnector::NextAttemptOrEnd() {
    handle_.reset();
    if (_times_tryopen >= 5) {
        Connected = false;
        return false;
    }
    phase_ = Phase::Pause;
    pauseStarted_ = false;
    return true;
}

bool TcpClientConnector::Advance() {
    if (!_client) return false;
    // Loops until the routine has to wait for the next frame.
    while (true) {
        uint64_t now = NetworkHelper::GetTickCount();
        if (phase_ == Phase::Pause) {
            if (!pauseStarted_) {
                _last_time = now;
                pauseStarted_ = true;
            }
            if (now < _last_time) _last_time = now;  // the device clock was set back
            uint64_t pause = uint64_t(_time_tryopen[_times_tryopen]) * 1000;
            if (now - _last_time < pause) return true;
            ++_times_tryopen;
            engine::Log::InfoF("第{0}次尝试连接...", _times_tryopen);
            handle_ = _client->ConnectAsync();
            if (!handle_) {
                if (TcpClient::connectionFailed)
                    TcpClient::connectionFailed(*_client, false, _client->LastConnectError());
                if (!NextAttemptOrEnd()) return false;
                continue;
            }
            _last_time = NetworkHelper::GetTickCount();
            phase_ = Phase::Connecting;
        }
        now = NetworkHelper::GetTickCount();
        if (now < _last_time) _last_time = now;
        bool completed = handle_->IsCompleted();
        if (!completed && now - _last_time < kConnectTimeout) return true;
        if (_client->Connected()) {
            Connected = true;
            handle_.reset();
            return false;
        }
        // Not completed in time: the attempt timed out; completed without a connection: refused (the client
        // has recorded that already, and the close keeps it).
        _client->Close(completed ? DisconnectReason::Refused : DisconnectReason::ConnectTimedOut);
        if (TcpClient::connectionFailed) {
            std::string why = completed ? _client->LastConnectError() : std::string();
            TcpClient::connectionFailed(*_client, false, why.empty() ? std::string("timed out") : why);
        }
        if (!NextAttemptOrEnd()) return false;
    }
}

}  // namespace YarvGame::Network
