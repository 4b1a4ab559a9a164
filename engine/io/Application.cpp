/*
 * Holds the application settings and the list of opened addresses in one function-local state,
 * created on first use and accessed without a lock. Setters store what they are given, with no
 * range check, and getters hand it back; nothing here acts on the values. OpenURL is the exception
 * in that it logs and appends.
 */
#include "engine/io/Application.h"

#include "engine/log/Log.h"

namespace engine {

namespace {

struct AppState {
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::vector<std::string> opened;
    int32_t timeSlice = 2;
    int32_t bufferSize = 16;
    ThreadPriority priority = ThreadPriority::Normal;
    int32_t targetFrameRate = -1;
};

AppState& State() {
    static AppState state;
    return state;
}

}  // namespace

NetworkReachability Application::internetReachability() { return State().reachability; }
void Application::SetInternetReachability(NetworkReachability reachability) { State().reachability = reachability; }

void Application::OpenURL(const std::string& url) {
    Log::Info("[Application] OpenURL " + url);
    // Repeated addresses are kept, in call order.
    State().opened.push_back(url);
}
// The reference is to the live list, so later OpenURL and Reset calls show through it; copy it to
// keep a snapshot.
const std::vector<std::string>& Application::OpenedUrls() { return State().opened; }

int32_t Application::asyncUploadTimeSlice() { return State().timeSlice; }
void Application::SetAsyncUploadTimeSlice(int32_t milliseconds) { State().timeSlice = milliseconds; }
int32_t Application::asyncUploadBufferSize() { return State().bufferSize; }
void Application::SetAsyncUploadBufferSize(int32_t megabytes) { State().bufferSize = megabytes; }
ThreadPriority Application::backgroundLoadingPriority() { return State().priority; }
void Application::SetBackgroundLoadingPriority(ThreadPriority priority) { State().priority = priority; }

int32_t Application::targetFrameRate() { return State().targetFrameRate; }
void Application::SetTargetFrameRate(int32_t rate) { State().targetFrameRate = rate; }

// The member initialisers of AppState are the one place where the defaults are set.
void Application::Reset() { State() = AppState{}; }

}  // namespace engine
