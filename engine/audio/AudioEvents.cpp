#include "engine/audio/AudioEvents.h"

#include "engine/core/World.h"

namespace engine {

namespace {

template <typename H>
struct Subscribers {
    std::map<int32_t, H> handlers;
    int32_t next = 0;

    int32_t Add(H h) {
        handlers.emplace(++next, std::move(h));
        return next;
    }
    // A copy, so that a handler may unsubscribe while the notice runs.
    template <typename... A>
    void Raise(const A&... args) {
        auto copy = handlers;
        for (auto& [token, h] : copy)
            if (handlers.count(token) && h) h(args...);
    }
};

Subscribers<AudioSettings::Handler>& ConfigSubscribers() {
    static Subscribers<AudioSettings::Handler> s;
    return s;
}
const bool registered = [] {
    World::RegisterReset("engine.audio.events", [] { ConfigSubscribers().handlers.clear(); });
    return true;
}();

}  // namespace

int32_t AudioSettings::SubscribeConfigurationChanged(Handler handler) {
    return ConfigSubscribers().Add(std::move(handler));
}
void AudioSettings::UnsubscribeConfigurationChanged(int32_t token) { ConfigSubscribers().handlers.erase(token); }
void AudioSettings::RaiseConfigurationChanged(bool deviceWasChanged) { ConfigSubscribers().Raise(deviceWasChanged); }
size_t AudioSettings::SubscriberCount() { return ConfigSubscribers().handlers.size(); }

// Set before any code runs (a draw from another library's start-up code is then well defined), seeded
// from the device once this library starts.
constinit RandomSource Random::source_{0x2545F4914F6CDD1Dull};
namespace {
const bool seeded = [] {
    Random::Source().Seed((uint64_t(std::random_device{}()) << 32) | std::random_device{}());
    return true;
}();
}  // namespace

}  // namespace engine
