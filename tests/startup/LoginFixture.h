#pragma once
// Shared ground of the login tests: a fresh world on a manual clock, the network endpoint with the
// default key the peers speak, the login's reply handlers, and frame pumps with bounded real waits.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "net/packet/HeartBeat.h"
#include "net/packet/Net.h"
#include "net/packet/PacketHandler.h"
#include "startup/login/Login.h"
#include "startup/login/LoginProcesses.h"
#include "startup/login/LoginRecord.h"
#include "startup/login/MessageManager.h"
#include "tests/support/ManualClock.h"
#include "tests/support/gameserver/GameServerPeer.h"

namespace logintest {

using namespace std::chrono_literals;
using YarvGame::StartUp::Login::RoutineProcessErrorCode;

inline const std::string kKeyHex = "0f1e2d3c4b5a6978";
inline const std::vector<uint8_t> kKey = {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78};

// A loopback port nobody listens on.
inline int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

inline std::string Address(int port) { return "127.0.0.1:" + std::to_string(port); }
inline std::string Address(const testsupport::GameServerPeer& peer) { return Address(peer.port()); }

struct Report {
    RoutineProcessErrorCode code;
    int32_t errCode;
    bool operator==(const Report&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Report& r) {
    return os << YarvGame::StartUp::Login::ToString(r.code) << "/" << r.errCode;
}

class LoginFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::PlayerPrefs::Reset();
        YarvGame::Network::Net& net = YarvGame::Network::Net::Instance();
        net.SetDefaultKey(kKey);
        net.SeedShuffle(7);
        YarvGame::StartUp::Login::MessageManager::Instance().Start();
    }
    void TearDown() override {
        engine::World::Reset();
        YarvGame::Network::PacketHandlerFactory::Clear();
        engine::PlayerPrefs::Reset();
        YarvGame::StartUp::Login::ProcessLoginSyn::SetPinnedServerKey("");
        YarvGame::Network::ServerTime::ResetForTest();
    }

    static void Frame() { engine::Player::Step(1 / 60.f); }

    // Frames (with a short real pause, for the network threads) until `pred` holds; each frame first
    // moves the manual clock on by `advanceMs`.
    template <typename Pred>
    bool FramesUntil(Pred pred, std::chrono::milliseconds timeout = 15s, int advanceMs = 0) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            if (advanceMs) clock->Advance(advanceMs / 1000.0);
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return pred();
    }

    // Frames until the peer has received a message with that id; the message.
    std::optional<testsupport::GameServerPeer::Json> FramesUntilPeerGets(testsupport::GameServerPeer& peer, int id,
                                                                         std::chrono::milliseconds timeout = 15s) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (auto f = peer.WaitFrame(id, 0ms)) return f;
            Frame();
            std::this_thread::sleep_for(1ms);
        }
        return peer.WaitFrame(id, 0ms);
    }

    // A report slot and the completion callback that fills it.
    YarvGame::StartUp::Login::InternalLoginContinue Recorder() {
        return [this](RoutineProcessErrorCode code, int32_t err) { reports.push_back({code, err}); };
    }
    bool Reported() const { return !reports.empty(); }

    template <typename P>
    void Run(std::shared_ptr<P> process, engine::Routine routine) {
        processes.push_back(process);
        YarvGame::StartUp::Login::Login::LoginBehaviour()->StartRoutine(std::move(routine));
    }

    testsupport::ScopedManualClock clock;
    std::vector<Report> reports;
    std::vector<std::shared_ptr<YarvGame::StartUp::Login::LoginRoutineBase>> processes;
};

}  // namespace logintest
