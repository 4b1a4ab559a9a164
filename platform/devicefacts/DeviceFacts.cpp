/*
 * Answers the device's IP from a background host-name lookup and takes the other facts straight
 * from the platform info. The first IP call creates a shared Lookup record and a detached worker
 * that fills it; that caller and later ones wait on the same record, up to their own limit.
 * LookupLock guards which record is current, while the record's own mutex guards its address.
 */
#include "platform/devicefacts/DeviceFacts.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/io/Platform.h"

namespace YarvGame::Platform {
namespace {

// Owned jointly by the worker and the waiting callers, so a detached worker can still store its
// answer after ResetIp has dropped the record.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<std::string> address;
};

std::mutex& LookupLock() {
    static std::mutex lock;
    return lock;
}

std::shared_ptr<Lookup>& Current() {
    static std::shared_ptr<Lookup> lookup;
    return lookup;
}

std::string Resolve() {
    char host[256] = {};
    // Passing one byte less than the buffer keeps the final zero in place, so a truncated name is
    // still terminated.
    if (gethostname(host, sizeof host - 1) != 0) return DeviceFacts::kNoIp;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return DeviceFacts::kNoIp;
    std::string text = DeviceFacts::kNoIp;
    for (addrinfo* a = found; a; a = a->ai_next) {
        char buffer[INET6_ADDRSTRLEN] = {};
        const void* where = nullptr;
        if (a->ai_family == AF_INET)
            where = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        else if (a->ai_family == AF_INET6)
            where = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
        if (where && inet_ntop(a->ai_family, where, buffer, sizeof buffer)) {
            text = buffer;
            break;
        }
    }
    freeaddrinfo(found);
    return text;
}

}  // namespace

std::string DeviceFacts::IP(std::chrono::milliseconds wait) {
    std::shared_ptr<Lookup> lookup;
    {
        std::lock_guard guard(LookupLock());
        lookup = Current();
        if (!lookup) {
            lookup = Current() = std::make_shared<Lookup>();
            std::thread([lookup] {
                // The worker holds no lock while it resolves, so callers can time out on the
                // record meanwhile.
                std::string address = Resolve();
                std::lock_guard inner(lookup->mutex);
                lookup->address = std::move(address);
                lookup->done.notify_all();
            }).detach();
        }
    }
    std::unique_lock inner(lookup->mutex);
    // The predicate returns at once when the answer is already stored and ignores spurious
    // wake-ups. A failed lookup stores "NO IP" as its answer, which then stays until ResetIp.
    lookup->done.wait_for(inner, wait, [&] { return lookup->address.has_value(); });
    return lookup->address.value_or(kNoIp);
}

void DeviceFacts::ResetIp() {
    std::lock_guard guard(LookupLock());
    Current().reset();
}

std::string DeviceFacts::DeviceModel() { return engine::Platform::Info()->deviceModel; }
std::string DeviceFacts::GPUName() { return engine::Platform::Info()->graphicsDeviceName; }
float DeviceFacts::BatteryLevel() { return engine::Platform::Info()->batteryLevel; }

}  // namespace YarvGame::Platform
