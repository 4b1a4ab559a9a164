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

RandomSource& Random::Source() {
    static RandomSource source{(uint64_t(std::random_device{}()) << 32) | std::random_device{}()};
    return source;
}
void Random::InitState(uint32_t seed) { Source().Seed(seed); }
int32_t Random::Range(int32_t min, int32_t max) { return Source().Range(min, max); }
float Random::Range(float min, float max) { return Source().Range(min, max); }

}  // namespace engine
