#pragma once
// The network clock (wall-clock milliseconds; every network and download time-out is measured on it),
// the time-sync settings, and the packet dumps.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>

namespace YarvGame::Network {

class NetworkHelper {
public:
    // Whole milliseconds since 1970-01-01 UTC from the device clock; moves back when the clock is set back.
    static uint64_t GetTickCount();

    // The delay measured at the last time-sync reply.
    static void SetHeartHeatDelay(int64_t delay);
    static int64_t GetHeartHeatDelay();

    // Interval between time-sync requests; read by the time sync every frame.
    static void SetHeartBeatInterval(int64_t timeInterval);
    static int64_t GetHeartBeatInterval();

    // Packet dumps around sends and the drain. The head is always written; the body's bytes only when
    // SetDumpBodies(true) and never for login and handshake messages (they carry accounts and tokens).
    static void PrintDataSend(std::span<const uint8_t> data);
    static void PrintDataRecv(std::span<const uint8_t> data);
    static void SetDumpBodies(bool dump);
    static bool GetDumpBodies();

    // Ids whose bodies are never dumped.
    static bool IsSensitiveMessage(uint16_t id);

    // "AA BB CC " (every byte followed by a space).
    static std::string HexText(std::span<const uint8_t> data);

    // Settings back to their start values (tests and teardown).
    static void ResetSettings();
};

}  // namespace YarvGame::Network

namespace YarvGame::Util {

// The same clock and dumps, under the utility namespace.
class NetworkHelper {
public:
    static uint64_t GetTickCount() { return YarvGame::Network::NetworkHelper::GetTickCount(); }
    static void PrintDataSend(std::span<const uint8_t> data) { YarvGame::Network::NetworkHelper::PrintDataSend(data); }
    static void PrintDataRecv(std::span<const uint8_t> data) { YarvGame::Network::NetworkHelper::PrintDataRecv(data); }
};

}  // namespace YarvGame::Util
