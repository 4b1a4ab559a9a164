/*
 * Holds one process-wide answer to whether a network is reachable, and works out the default
 * answer from the machine's interface list. Get and Set share the pointer kept in Installed; it is
 * created on first use and Set swaps a null for the default, so Get can dereference it without a
 * check.
 */
#include "startup/steps/InternetReachability.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace YarvGame::StartUp {

namespace {

std::shared_ptr<IInternetReachability>& Installed() {
    static std::shared_ptr<IInternetReachability> source = std::make_shared<InterfaceReachability>();
    return source;
}

}  // namespace

NetworkReachability InterfaceReachability::internetReachability() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    bool up = false;
    for (ifaddrs* entry = list; entry && !up; entry = entry->ifa_next) {
        const unsigned flags = entry->ifa_flags;
        // An entry can come without an address, so ifa_addr is tested too; the first match ends
        // the loop.
        up = entry->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

const IInternetReachability& InternetReachability::Get() { return *Installed(); }

void InternetReachability::Set(std::shared_ptr<IInternetReachability> source) {
    Installed() = source ? std::move(source) : std::make_shared<InterfaceReachability>();
}

}  // namespace YarvGame::StartUp
