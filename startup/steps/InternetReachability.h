#pragma once
// Whether the device can reach a network at all, as the phone platform reports it. The default answer
// looks at the machine's network interfaces; tests and tools install their own.

#include <cstdint>
#include <memory>

namespace YarvGame::StartUp {

enum class NetworkReachability : int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

class IInternetReachability {
public:
    virtual ~IInternetReachability() = default;
    virtual NetworkReachability internetReachability() const = 0;
};

// Reachable via the local area network while any interface other than loopback is up and running with
// an address.
class InterfaceReachability final : public IInternetReachability {
public:
    NetworkReachability internetReachability() const override;
};

class InternetReachability {
public:
    // The installed answer (InterfaceReachability until another is set; null puts it back).
    static const IInternetReachability& Get();
    static void Set(std::shared_ptr<IInternetReachability> source);
};

}  // namespace YarvGame::StartUp
