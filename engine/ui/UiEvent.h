#pragma once
// The widgets' events: an ordered listener list raised with the event's arguments.
//
// Listeners added or removed while the event is being raised take effect from the next raise. An
// exception thrown by a listener is not caught here: it leaves Invoke and reaches whoever raised the
// event (the pointer that clicked, the code that changed a value), and later listeners of that raise
// are not called.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UiEvent {
public:
    using Callback = std::function<void(Args...)>;

private:
    struct Entry {
        uint32_t id;
        std::shared_ptr<Callback> callback;
        bool persistent = false;
    };
    // The listeners as a raise found them.
    struct Snapshot {
        std::vector<Entry> entries;
        bool busy = false;
    };
    // A copy of an event gets a buffer of its own.
    struct SnapshotBox {
        std::shared_ptr<Snapshot> held = std::make_shared<Snapshot>();
        SnapshotBox() = default;
        SnapshotBox(const SnapshotBox&) {}
        SnapshotBox& operator=(const SnapshotBox&) { return *this; }
    };

public:
    // Returns an id for RemoveListener; an empty callback is not added (0).
    uint32_t AddListener(Callback callback) {
        if (!callback) return 0;
        uint32_t id = ++lastId_;
        listeners_.push_back({id, std::make_shared<Callback>(std::move(callback))});
        return id;
    }
    void RemoveListener(uint32_t id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            if (it->id == id) {
                listeners_.erase(it);
                return;
            }
        }
    }
    void RemoveAllListeners() { listeners_.clear(); }
    // A listener authored in a template: it stays when the run-time listeners are removed.
    uint32_t AddPersistentListener(Callback callback) {
        const uint32_t id = AddListener(std::move(callback));
        if (id) listeners_.back().persistent = true;
        return id;
    }
    // Removes the listeners added at run time (AddListener), keeping the authored ones.
    void RemoveRuntimeListeners() {
        std::erase_if(listeners_, [](const Entry& e) { return !e.persistent; });
    }
    size_t listenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        // The outermost raise reuses one snapshot buffer, so that raising allocates nothing once warm. The
        // raise holds the buffer, so a listener may destroy the event's owner; a raise from inside a
        // listener takes its own copy.
        std::shared_ptr<Snapshot> snap = snapshot_.held;
        if (snap->busy) {
            auto copy = listeners_;
            for (const auto& entry : copy) (*entry.callback)(args...);
            return;
        }
        struct Release {
            Snapshot* s;
            ~Release() {
                s->entries.clear();
                s->busy = false;
            }
        } release{snap.get()};
        snap->busy = true;
        snap->entries.assign(listeners_.begin(), listeners_.end());
        for (const auto& entry : snap->entries) (*entry.callback)(args...);
    }

private:
    std::vector<Entry> listeners_;
    SnapshotBox snapshot_;
    uint32_t lastId_ = 0;
};

}  // namespace engine
