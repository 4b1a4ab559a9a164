#include "engine/audio/AudioEvents.h"

#include <cmath>
#include <limits>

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
std::mt19937& Engine() {
    static std::mt19937 e{std::random_device{}()};
    return e;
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

void Random::InitState(uint32_t seed) { Engine().seed(seed); }
int32_t Random::Range(int32_t min, int32_t max) {
    if (max <= min) return min;
    return std::uniform_int_distribution<int32_t>(min, max - 1)(Engine());
}
float Random::Range(float min, float max) {
    if (max <= min) return min;
    // The closed interval: the next float above max as the open end.
    float r = std::uniform_real_distribution<float>(
        min, std::nextafter(max, std::numeric_limits<float>::infinity()))(Engine());
    return r > max ? max : r;
}

}  // namespace engine
