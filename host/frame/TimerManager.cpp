/*
 * Drives timer events from repeating routines, each of which calls Run, waits and calls it again
 * until StopTimer cancels it or the manager is gone. The event methods change just the list or an
 * entry's flags; Run then acts on those flags.
 */
#include "host/frame/TimerManager.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace LuaFramework {

namespace {

engine::Routine Repeat(engine::Handle<TimerManager> self, float every) {
    for (;;) {
        if (!self) co_return;
        self->Run();
        co_await engine::WaitSeconds(every);
    }
}

}  // namespace

void TimerManager::Start() {
    interval = 1;
    // StartTimer adds to this repeat and does not replace it: after StartTimer(0.5f) Run is called
    // about three times per scaled second, once from here and twice from the new routine.
    repeats_.push_back(StartRoutine(Repeat(this, 1.0f)));
}

void TimerManager::StartTimer(float value) {
    interval = value;
    if (value == 0.0f) {
        Run();
        return;
    }
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(value > 0.00001f)) {
        engine::Log::ErrorF("[TimerManager] repeat rate {} is too small; the timer was not started", value);
        return;
    }
    repeats_.push_back(StartRoutine(Repeat(this, value)));
}

void TimerManager::StopTimer() {
    for (auto& handle : repeats_) StopRoutine(handle);
    repeats_.clear();
}

std::shared_ptr<TimerInfo>* TimerManager::Find(const std::shared_ptr<TimerInfo>& info) {
    auto it = std::find(objects.begin(), objects.end(), info);
    return it == objects.end() ? nullptr : &*it;
}

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (info && !Find(info)) objects.push_back(info);
}

void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    // The entry is just flagged, because a target may call this while Run is walking the list by
    // index.
    if (auto* entry = Find(info)) (*entry)->delete_ = true;
}

void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (auto* entry = Find(info)) (*entry)->stop = true;
}

void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    // Resuming undoes a stop as well as a pending removal; otherwise a stopped event could never
    // run again.
    if (auto* entry = Find(info)) {
        (*entry)->delete_ = false;
        (*entry)->stop = false;
    }
}

void TimerManager::Run() {
    // By index and on a copy of each entry: a target may add events while it runs.
    for (size_t i = 0; i < objects.size(); ++i) {
        // The size is read again on each turn, so an event added by a target still runs in this
        // pass.
        std::shared_ptr<TimerInfo> info = objects[i];
        if (info->delete_ || info->stop) continue;
        if (info->target) info->target->TimerUpdate();
        info->tick += 1;
    }
    // Walking backwards keeps the indexes still to be visited valid after an erase.
    for (size_t i = objects.size(); i-- > 0;) {
        if (objects[i]->delete_) objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

}  // namespace LuaFramework
