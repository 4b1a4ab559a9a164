#pragma once
// Installs a manual clock source and a zeroed frame clock for a test's lifetime.

#include <memory>

#include "engine/time/Time.h"

namespace testsupport {

class ScopedManualClock {
public:
    ScopedManualClock() : source_(std::make_shared<engine::ManualClockSource>()) {
        engine::Time::SetSource(source_);
        engine::Time::Reset();
    }
    ~ScopedManualClock() {
        engine::Time::SetSource(nullptr);
        engine::Time::Reset();
    }
    engine::ManualClockSource& operator*() { return *source_; }
    engine::ManualClockSource* operator->() { return source_.get(); }

private:
    std::shared_ptr<engine::ManualClockSource> source_;
};

}  // namespace testsupport
