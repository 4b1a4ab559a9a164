#pragma once
// Objects that may veto unloading while asynchronous work of theirs still uses resources. The teardown
// waits for every registered handler to agree, unloads, and empties the registry.

#include <cstdint>

#include <tsl/ordered_map.h>

#include "engine/core/Object.h"

namespace YarvGame {

class IAsyncHandler {
public:
    virtual ~IAsyncHandler() = default;
    virtual bool CanUnload() = 0;
};

class AsyncHandler {
public:
    // A second registration under a key already present is ignored: the first handler stays. A handler
    // that is also an engine object (a component) is watched: once destroyed it is no longer asked.
    // Any other handler must stay alive until Clear.
    static void Add(int32_t hashCode, IAsyncHandler* handler);
    static bool CanUnload();
    // Takes out the handler under the key, if it is the one given (a plain object that goes away).
    static void Remove(int32_t hashCode, const IAsyncHandler* handler) {
        auto it = handlers.find(hashCode);
        if (it != handlers.end() && it->second.handler == handler) handlers.erase(it);
    }
    static void Clear() { handlers.clear(); }
    static size_t Count() { return handlers.size(); }

private:
    struct Entry {
        IAsyncHandler* handler = nullptr;
        engine::Handle<engine::Object> life;
        bool watched = false;
    };
    static inline tsl::ordered_map<int32_t, Entry> handlers;
};

}  // namespace YarvGame
