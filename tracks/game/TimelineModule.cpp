/*
 * Calls the registered callbacks in order of registration, passing the frame's delta time.
 * Registration appends at once even during a pass, while removal during a pass is queued, checked
 * before each call and carried out at the end, so the indices of the running loop stay valid.
 */
#include "tracks/game/TimelineModule.h"

#include <algorithm>

#include "engine/time/Time.h"

namespace YarvTimeline {

TimelineModule::TimelineModule() {
    _updateActions.reserve(64);
    _updateRemoveList.reserve(8);
}

void TimelineModule::RegisterUpdate(FloatCallback callback) {
    if (!callback) return;
    _updateActions.push_back(std::move(callback));
}

void TimelineModule::UnRegisterUpdate(const FloatCallback& callback) {
    if (!callback) return;
    if (_isUpdating) {
        _updateRemoveList.push_back(callback);
        return;
    }
    auto it = std::find(_updateActions.begin(), _updateActions.end(), callback);
    if (it != _updateActions.end()) _updateActions.erase(it);
}

void TimelineModule::OnUpdate() { Update(engine::Time::deltaTime()); }

void TimelineModule::Update(float dt) {
    _isUpdating = true;
    // The count is fixed up front, so a callback registered during this pass first runs in the
    // next.
    const size_t n = _updateActions.size();
    for (size_t i = 0; i < n; ++i) {
        if (std::find(_updateRemoveList.begin(), _updateRemoveList.end(), _updateActions[i]) != _updateRemoveList.end())
            continue;
        // A copy: the callback may register others, which can move the list's storage.
        FloatCallback callback = _updateActions[i];
        callback(dt);
    }
    _isUpdating = false;
    // Each queued request removes one entry, and a request that matches nothing is simply dropped.
    while (!_updateRemoveList.empty()) {
        auto it = std::find(_updateActions.begin(), _updateActions.end(), _updateRemoveList.back());
        if (it != _updateActions.end()) _updateActions.erase(it);
        _updateRemoveList.pop_back();
    }
}

}  // namespace YarvTimeline
