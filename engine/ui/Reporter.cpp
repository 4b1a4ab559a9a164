/*
 * Log lines go from the writing thread into a mutex-guarded queue, and Deliver hands them to the
 * listeners in batches.
 */
#include "engine/ui/Reporter.h"

#include <utility>

namespace engine {

struct Reporter::Queue : ILogSink {
    std::mutex mutex;
    std::vector<std::pair<LogLevel, std::string>> lines;

    void Write(LogLevel level, std::string_view message) override {
        std::lock_guard lock(mutex);
        lines.emplace_back(level, std::string(message));
    }
};

Reporter::Reporter() : queue_(std::make_shared<Queue>()) {}
// The copy has an empty queue and no sink, so it hears nothing until its own OnEnable.
Reporter::Reporter(const Reporter& other)
    : Component(other), onCaptureLog(other.onCaptureLog), queue_(std::make_shared<Queue>()) {}

Reporter::~Reporter() {
    if (sink_) Log::RemoveSink(sink_);
}

void Reporter::OnEnable() {
    if (sink_) return;
    sink_ = queue_;
    Log::AddSink(sink_);
}

void Reporter::OnDisable() {
    if (!sink_) return;
    Log::RemoveSink(sink_);
    sink_.reset();
}

void Reporter::Update() { Deliver(); }

void Reporter::Deliver() {
    std::vector<std::pair<LogLevel, std::string>> lines;
    {
        // The lock covers only the swap; a line logged by a listener lands in the emptied queue
        // and waits for the next Deliver.
        std::lock_guard lock(queue_->mutex);
        lines.swap(queue_->lines);
    }
    static const std::string kNoStackTrace;
    for (const auto& [level, text] : lines) onCaptureLog.Invoke(text, kNoStackTrace, level);
}

}  // namespace engine
