#pragma once
// What the game asks of the running application beyond files: the network reachability the platform
// reports, opening an address in the system browser (recorded, never launched), and the background
// loading settings. All of it is injected, so that tests and the headless client choose the answers.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class NetworkReachability : int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

enum class ThreadPriority : int32_t { Low = 0, BelowNormal = 1, Normal = 2, High = 4 };

class Application {
public:
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // Records the address; nothing is started on this machine.
    static void OpenURL(const std::string& url);
    static const std::vector<std::string>& OpenedUrls();

    // The asynchronous upload budget: milliseconds per frame and the ring buffer in megabytes.
    static int32_t asyncUploadTimeSlice();
    static void SetAsyncUploadTimeSlice(int32_t milliseconds);
    static int32_t asyncUploadBufferSize();
    static void SetAsyncUploadBufferSize(int32_t megabytes);
    static ThreadPriority backgroundLoadingPriority();
    static void SetBackgroundLoadingPriority(ThreadPriority priority);

    // The frame rate the application asks the display for; -1 leaves it to the platform.
    static int32_t targetFrameRate();
    static void SetTargetFrameRate(int32_t rate);

    // Back to the defaults: LAN reachable, nothing opened, 2 ms, 16 MB, normal priority, frame rate -1.
    static void Reset();
};

}  // namespace engine
