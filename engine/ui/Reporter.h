#pragma once
// The in-game log viewer as the client meets it: a component that hears every log line while enabled and
// raises its capture-log event with the message, an (empty) stack trace and the line's type. Lines may come
// from any thread and are written under the log's lock, so they are queued and raised on the main thread
// at the viewer's next Update, in the order they were written; a listener may log without deadlocking.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/log/Log.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Reporter : public Component {
public:
    Reporter();
    // A copy hears the log on its own.
    Reporter(const Reporter& other);
    ~Reporter() override;

    UiEvent<const std::string& /*condition*/, const std::string& /*stackTrace*/, LogLevel> onCaptureLog;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    // Raises what was queued so far (Update does it each frame).
    void Deliver();

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
    std::shared_ptr<ILogSink> sink_;
};

}  // namespace engine
