/*
 * Sends each log line to an optional console sink and then to the added sinks, in the order they
 * were added. One registry holds them all, and its mutex covers both changes to the sinks and the
 * writes themselves, so once RemoveSink returns, no write to that sink through Log is still
 * running. CaptureSink guards its lines with a mutex of its own, because its readers do not hold
 * the registry's.
 */
#include "engine/log/Log.h"

#include <algorithm>
#include <atomic>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

namespace engine {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::shared_ptr<ILogSink>> sinks;
    std::shared_ptr<ILogSink> console;
};

// Never destroyed: a worker thread that outlives main (a transfer cut by the quit, writing its last line)
// still finds its sinks while the process's static objects go.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

class ConsoleSink : public ILogSink {
public:
    explicit ConsoleSink(LogLevel minimum) : minimum_(minimum) {
        // The single-threaded spdlog sink is enough because Log::Write holds the registry's lock
        // around each call. spdlog registers the logger under this name and throws if the name is
        // taken.
        logger_ = spdlog::stderr_color_st("yarv-console");
        logger_->set_pattern("%H:%M:%S.%e %^%l%$ %v");
        // spdlog's own level lets everything through, which leaves minimum_ to do the filtering.
        logger_->set_level(spdlog::level::trace);
    }
    // Frees the name for the next console sink.
    ~ConsoleSink() override { spdlog::drop("yarv-console"); }

    void Write(LogLevel level, std::string_view message) override {
        if (level < minimum_) return;
        switch (level) {
            // The message goes in as an argument, so braces in it are not read as a format.
            case LogLevel::Normal: logger_->info("{}", message); break;
            case LogLevel::Warning: logger_->warn("{}", message); break;
            case LogLevel::Error: logger_->error("{}", message); break;
            case LogLevel::Exception: logger_->critical("{}", message); break;
        }
    }

private:
    LogLevel minimum_;
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Normal: return "normal";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Exception: return "exception";
    }
    return "normal";
}

void Log::Write(LogLevel level, std::string_view message) {
    auto& r = registry();
    // Sinks are called under the lock so that lines from the receive and download threads never interleave.
    std::lock_guard lock(r.mutex);
    // The mutex is not recursive: a sink must not log, or add or remove sinks, from its own Write.
    if (r.console) r.console->Write(level, message);
    for (auto& sink : r.sinks) sink->Write(level, message);
}

void Log::AddSink(std::shared_ptr<ILogSink> sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<ILogSink>& sink) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Compares pointers and removes every entry for this sink; one that was never added changes
    // nothing.
    r.sinks.erase(std::remove(r.sinks.begin(), r.sinks.end(), sink), r.sinks.end());
}

void Log::ClearSinks() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The console sink is held apart from this list and stays.
    r.sinks.clear();
}

void Log::EnableConsole(LogLevel minimum) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The old sink must go first: its destructor drops the logger name that the new one registers,
    // and a plain assignment would build the new one before releasing the old.
    r.console.reset();
    r.console = std::make_shared<ConsoleSink>(minimum);
}

void Log::DisableConsole() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.console.reset();
}

void CaptureSink::Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(message)});
}

std::vector<CaptureSink::Line> CaptureSink::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> CaptureSink::Texts(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& l : lines_)
        if (l.level == level) out.push_back(l.text);
    return out;
}

// An empty fragment matches any line, but the result is still false when nothing was captured.
bool CaptureSink::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.text.find(fragment) != std::string::npos; });
}

bool CaptureSink::Contains(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.level == level && l.text.find(fragment) != std::string::npos; });
}

size_t CaptureSink::Count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) { return l.level == level; }));
}

void CaptureSink::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureSink>()) { Log::AddSink(sink_); }
ScopedLogCapture::~ScopedLogCapture() { Log::RemoveSink(sink_); }

}  // namespace engine
