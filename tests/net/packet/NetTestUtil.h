#pragma once
#include <chrono>
#include <thread>

#include "net/packet/Net.h"
#include "net/packet/PacketHandler.h"

namespace nettest {

using namespace std::chrono_literals;

// Runs Net frames (with a short real pause so the receive thread can work) until `pred` holds.
template <typename Pred>
bool Pump(YarvGame::Network::Net& net, Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        net.Update();
        if (pred()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return pred();
}

// Counts the messages it receives.
class CountingHandler : public YarvGame::Network::PacketHandler {
public:
    explicit CountingHandler(uint16_t id) : PacketHandler(id) {}
    void OnMessage(std::span<const uint8_t> content) override {
        ++count;
        last.assign(content.begin(), content.end());
    }
    int count = 0;
    std::vector<uint8_t> last;
};

}  // namespace nettest
