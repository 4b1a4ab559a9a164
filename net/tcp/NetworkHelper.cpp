/*
 * Keeps the process-wide heartbeat and dump settings and writes packet traces to the log.
 * PrintDataSend() and PrintDataRecv() both go through Dump(), which logs the head fields and then
 * the bytes in hex. The body is included when dumping is switched on and the message id is not on
 * the sensitive list.
 */
#include "net/tcp/NetworkHelper.h"

#include <ctime>

#include <fmt/format.h>

#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace YarvGame::Network {
namespace {

// Atomics, so threads can read and set them without a lock; each is independent of the others.
std::atomic<int64_t> g_heartHeatDelay{0};
std::atomic<int64_t> g_heartBeatInterval{10000};
std::atomic<bool> g_dumpBodies{false};

// "yyyy-MM-dd HH:mm:ss.ffff" in local time.
std::string LocalTimeText() {
    int64_t ms = engine::Time::UtcNowMilliseconds();
    // Rounds down for times before 1970 too: -1 ms gives second -1 and fraction 999, where plain
    // division would give second 0 and a negative fraction.
    int64_t secs = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    int64_t frac = ms - secs * 1000;
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    // Fills the local `tm` instead of the shared buffer that localtime() returns.
    localtime_r(&t, &tm);
    // The fraction has four digits but the clock gives milliseconds, hence the factor 10: 7 ms
    // prints as 0070.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:04}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                       tm.tm_hour, tm.tm_min, tm.tm_sec, frac * 10);
}

// Unchecked: at + 1 must lie inside `d`. Dump() ensures this by turning away anything under 6
// bytes.
uint16_t ReadU16(std::span<const uint8_t> d, size_t at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); }

void Dump(std::span<const uint8_t> data, bool sending) {
    if (data.size() < 6) {
        engine::Log::WarningF("packet dump: {} bytes are shorter than the 6-byte head", data.size());
        return;
    }
    uint16_t id = ReadU16(data, 0), seq = ReadU16(data, 2), ack = ReadU16(data, 4);
    if (sending)
        engine::Log::InfoF("{0}：[消息发送]，消息ID:{1}, 消息序号:{2}, 确认序号:{3}", LocalTimeText(), id, seq, ack);
    else
        engine::Log::InfoF("{0}：[消息接收], 消息ID:{1}, 消息序号:{2}, 确认序号:{3}", LocalTimeText(), id, seq, ack);
    // Both conditions must hold; otherwise the hex text stops after the 6-byte head, while the
    // length logged for a sent packet is still the full one.
    bool withBody = g_dumpBodies.load() && !NetworkHelper::IsSensitiveMessage(id);
    std::string hex = NetworkHelper::HexText(withBody ? data : data.first(6));
    if (sending)
        engine::Log::InfoF("{0}：[发送数据], 长度:{1}, 内容:{2}", LocalTimeText(), data.size(), hex);
    else
        engine::Log::InfoF("{0}：[接收数据], 内容:{1}", LocalTimeText(), hex);
}

}  // namespace

// Milliseconds of the same clock that stamps the log lines, counted from 1970 and not from program
// start.
uint64_t NetworkHelper::GetTickCount() { return static_cast<uint64_t>(engine::Time::UtcNowMilliseconds()); }

void NetworkHelper::SetHeartHeatDelay(int64_t delay) { g_heartHeatDelay = delay; }
int64_t NetworkHelper::GetHeartHeatDelay() { return g_heartHeatDelay; }
void NetworkHelper::SetHeartBeatInterval(int64_t timeInterval) { g_heartBeatInterval = timeInterval; }
int64_t NetworkHelper::GetHeartBeatInterval() { return g_heartBeatInterval; }

void NetworkHelper::SetDumpBodies(bool dump) { g_dumpBodies = dump; }
bool NetworkHelper::GetDumpBodies() { return g_dumpBodies; }

bool NetworkHelper::IsSensitiveMessage(uint16_t id) {
    // Account login, token login, role list across zones and the game-server handshake.
    switch (id) {
        case 3:
        case 4:
        case 5:
        case 6:
        case 23:
        case 24:
        case 27:
        case 28:
        case 29:
        case 30: return true;
        default: return false;
    }
}

std::string NetworkHelper::HexText(std::span<const uint8_t> data) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Three characters per byte: 0A FF becomes "0A FF " with a trailing space.
    out.reserve(data.size() * 3);
    for (uint8_t b : data) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
        out.push_back(' ');
    }
    return out;
}

void NetworkHelper::PrintDataSend(std::span<const uint8_t> data) { Dump(data, true); }
void NetworkHelper::PrintDataRecv(std::span<const uint8_t> data) { Dump(data, false); }

// Repeats the initial values given at the definitions above; change both together.
void NetworkHelper::ResetSettings() {
    g_heartHeatDelay = 0;
    g_heartBeatInterval = 10000;
    g_dumpBodies = false;
}

}  // namespace YarvGame::Network
