/*
 * Keeps the handlers for the scene-loaded notice in one process-wide table keyed by token, and
 * calls them in token order, which is the order they subscribed.
 */
#include "engine/scene/SceneEvents.h"

#include <map>

#include "engine/core/World.h"

namespace engine {

namespace {

struct Subscribers {
    std::map<int32_t, SceneEvents::Handler> handlers;
    int32_t next = 0;
};

Subscribers& SceneSubscribers() {
    static Subscribers s;
    static const bool registered = [] {
        // The reset leaves next alone, so a token from before a world reset cannot remove a
        // handler added after it.
        World::RegisterReset("engine.scene.events", [] { s.handlers.clear(); });
        return true;
    }();
    (void)registered;
    return s;
}

}  // namespace

int32_t SceneEvents::SubscribeSceneLoaded(Handler handler) {
    auto& s = SceneSubscribers();
    s.handlers.emplace(++s.next, std::move(handler));
    return s.next;
}

void SceneEvents::UnsubscribeSceneLoaded(int32_t token) { SceneSubscribers().handlers.erase(token); }

void SceneEvents::RaiseSceneLoaded(const std::shared_ptr<LoadedScene>& scene) {
    auto& s = SceneSubscribers();
    // A copy, so that a handler may unsubscribe while the notice runs.
    auto copy = s.handlers;
    // The count check skips a handler that an earlier one removed; a handler added meanwhile is
    // not in the copy and waits for the next notice.
    for (auto& [token, h] : copy)
        if (s.handlers.count(token) && h) h(scene);
}

}  // namespace engine
