#pragma once
// Facts about the device the client reports: its network address, model, graphics device and battery. The
// model, graphics device and battery come from the engine's platform identity. Main thread only.

#include <chrono>
#include <string>

namespace YarvGame::Platform {

class DeviceFacts {
public:
    static constexpr const char* kNoIp = "NO IP";

    // The host name's first IPv4 or IPv6 address, "NO IP" when there is none. The name is resolved on a
    // worker so that a slow name service never holds the caller up: a lookup still running after `wait`
    // gives "NO IP" now, and its answer serves the calls after it.
    static std::string IP(std::chrono::milliseconds wait = std::chrono::milliseconds(300));
    static std::string DeviceModel();
    static std::string GPUName();
    static float BatteryLevel();

    // Forgets a finished lookup (tests).
    static void ResetIp();
};

}  // namespace YarvGame::Platform
