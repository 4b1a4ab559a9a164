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
    size_t listenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (const auto& entry : snapshot) (*entry.callback)(args...);
    }

private:
    struct Entry {
        uint32_t id;
        std::shared_ptr<Callback> callback;
    };
    std::vector<Entry> listeners_;
    uint32_t lastId_ = 0;
};

}  // namespace engine
