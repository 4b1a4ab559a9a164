/*
 * Keeps the registry of handlers and lets unloading go ahead when no handler that can still be
 * asked objects; an empty registry agrees at once.
 */
#include "assets/resource/AsyncHandler.h"

namespace YarvGame {

void AsyncHandler::Add(int32_t hashCode, IAsyncHandler* handler) {
    if (!handler) return;
    Entry entry;
    entry.handler = handler;
    if (auto* object = dynamic_cast<engine::Object*>(handler)) {
        entry.life = engine::Handle<engine::Object>(object);
        entry.watched = true;
    }
    handlers.try_emplace(hashCode, entry);
}

bool AsyncHandler::CanUnload() {
    for (const auto& [key, entry] : handlers) {
        // The handle is tested before entry.handler, a raw pointer that dangles once the watched
        // object is destroyed.
        if (entry.watched && !entry.life) continue;
        if (!entry.handler->CanUnload()) return false;
    }
    return true;
}

}  // namespace YarvGame
