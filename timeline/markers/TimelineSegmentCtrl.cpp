/*
 * Plays a timeline as a chain of segments by moving the player's time. InitSegmentData collects
 * the segments once, resets the run and jumps to the first start; after that each exit event looks
 * up the next segment and either jumps to it or marks the player to stop. The lookups rely on the
 * list being sorted by start, and curRunSegmentIndex tells them which segment is being left.
 * Without segments no jump or stop is made here.
 */
#include "timeline/markers/TimelineSegmentCtrl.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "timeline/markers/ScriptMarker.h"
#include "timeline/markers/SegmentTrack.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

YarvTimelineCtrl* TimelineSegmentCtrl::TimelineCtrl() {
    if (!_timelineCtrl && sceneObject())
        _timelineCtrl = engine::Handle<engine::Component>(sceneObject()->GetComponent<YarvTimelineCtrl>());
    // The cast holds because the handle is only ever filled with a YarvTimelineCtrl.
    return static_cast<YarvTimelineCtrl*>(_timelineCtrl.Get());
}

void TimelineSegmentCtrl::Initialized() {
    if (isInitOk) return;
    // Set before the work, so a later call neither collects the segments again nor adds the exit
    // handler a second time.
    isInitOk = true;
    tMLSegments.clear();
    YarvTimelineCtrl* ctrl = TimelineCtrl();
    if (!ctrl) return;
    ctrl->OnSegmentExit.Add(engine::Event<double>::Handler::Bind(this, &TimelineSegmentCtrl::OnSegmentTriggerExit));
    auto tracks = ctrl->GetTracks<YarvSegmentTrack>();
    if (!tracks || tracks->empty()) return;
    // With several tracks none is chosen: the list stays empty, and exit events are then ignored.
    if (tracks->size() > 1) {
        engine::Log::Error(name() + "分段轨道超过一个，策划检查Timeline");
        return;
    }
    for (const auto& clip : tracks->front()->clips) {
        // A clip of zero or negative length is reported but still added to the list.
        if (!(clip->start < clip->end()))
            engine::Log::Error(
                fmt::format("Timeline:{}配置的分段时间,起始时间大于截止时间{}>{}", name(), clip->start, clip->end()));
        tMLSegments.push_back({clip->start, clip->end()});
    }
    if (tMLSegments.empty()) return;
    // GetTimelineSegmentIndex takes the first match, which is the nearest following segment only
    // in ascending order. Clips with equal starts keep their track order.
    std::stable_sort(tMLSegments.begin(), tMLSegments.end(),
                     [](const TMLSegment& a, const TMLSegment& b) { return a.start < b.start; });
    if (auto markers = ctrl->GetMarkers<HitTimeMarker>()) {
        for (const HitTimeMarker* marker : *markers) {
            // Both ends count as inside here, whereas GetTimelineSegmentIndex leaves the end out.
            // A marker outside is only reported, not dropped.
            const bool inside = std::any_of(tMLSegments.begin(), tMLSegments.end(), [&](const TMLSegment& s) {
                return s.start <= marker->time && marker->time <= s.end;
            });
            if (!inside) engine::Log::Error(name() + "配置的HitMarker,在分段Timeline之外，策划检查配置");
        }
    }
}

void TimelineSegmentCtrl::InitSegmentData() {
    YarvTimelineCtrl* ctrl = TimelineCtrl();
    if (!ctrl) {
        engine::Log::Error(name() + "没有绑定YarvTimelineCtrl脚本");
        return;
    }
    Initialized();
    // The run state is reset on each call, so the same object can be played again with the
    // segments it already collected.
    _startTime = 0;
    curRunSegmentIndex = 0;
    _endTime = 0;
    isStop = false;
    if (!tMLSegments.empty()) {
        _startTime = tMLSegments[0].start;
        _endTime = tMLSegments[0].end;
        ctrl->ForceUpdateTimelineTime(_startTime);
    }
}

int32_t TimelineSegmentCtrl::GetTimelineSegmentIndex(double time) const {
    if (tMLSegments.empty()) return -1;
    int32_t found = -1;
    for (size_t i = 0; i < tMLSegments.size(); ++i) {
        const TMLSegment& s = tMLSegments[i];
        // With segments 0-2, 5-7 and 9-10, time 2 is past the first, whose end is excluded, and
        // before 5, so index 1 is found.
        if ((s.start <= time && time < s.end) || time < s.start) {
            found = static_cast<int32_t>(i);
            break;
        }
    }
    if (found == -1) return -1;
    // An exit may be reported slightly before the segment's end: leaving 0-2 at 1.98 still finds
    // index 0, the current one, so 1 is returned. For the last segment this gives an index one
    // past the end, which GetSegmentTimeline refuses.
    return found == curRunSegmentIndex ? found + 1 : found;
}

bool TimelineSegmentCtrl::GetSegmentTimeline(int32_t index, double& startTime, double& endTime) const {
    // Cleared first, so a caller that gets false reads 0 for both times.
    startTime = 0;
    endTime = 0;
    if (index < 0 || static_cast<size_t>(index) >= tMLSegments.size()) return false;
    startTime = tMLSegments[static_cast<size_t>(index)].start;
    endTime = tMLSegments[static_cast<size_t>(index)].end;
    return true;
}

void TimelineSegmentCtrl::OnSegmentTriggerExit(double time) {
    YarvTimelineCtrl* ctrl = TimelineCtrl();
    if (isStop || !isInitOk || tMLSegments.empty() || !ctrl) return;
    int32_t index = GetTimelineSegmentIndex(time);
    if (index != -1) {
        // Overlapping segments can make the lookup find an earlier one. Going on from the current
        // index keeps the play from moving back and repeating segments.
        if (index < curRunSegmentIndex) index = curRunSegmentIndex + 1;
        double start = 0;
        double end = 0;
        if (GetSegmentTimeline(index, start, end)) {
            // The new segment is recorded before the jump, so anything the jump triggers already
            // sees it as current.
            curRunSegmentIndex = index;
            _startTime = start;
            _endTime = end;
            ctrl->ForceUpdateTimelineTime(_startTime);
            return;
        }
    }
    // Set before the player is told, because stopping inside a clip also counts as leaving it;
    // such an exit is then ignored above.
    isStop = true;
    ctrl->SetForceStopMark();
}

std::optional<std::vector<TMLSegment>> TimelineSegmentCtrl::GetSegments() const {
    if (tMLSegments.empty()) return std::nullopt;
    return tMLSegments;
}

// Converts each marker's director time to segment time by adding the lengths of the segments
// before it and its offset in its own. With segments 1-3 and 5-8, a marker at 6 gives 2 + 1 = 3. A
// marker in no segment gets the total length, 5 here. While no segments are collected, the
// director times are returned unchanged, so call InitSegmentData first to get segment time.
std::optional<std::vector<float>> TimelineSegmentCtrl::GetHitMarkerTime() {
    YarvTimelineCtrl* ctrl = TimelineCtrl();
    auto markers = ctrl ? ctrl->GetMarkers<HitTimeMarker>() : std::nullopt;
    if (!markers || markers->empty()) return std::nullopt;
    std::vector<float> times;
    times.reserve(markers->size());
    for (const HitTimeMarker* marker : *markers) {
        if (tMLSegments.empty()) {
            times.push_back(static_cast<float>(marker->time));
            continue;
        }
        float sum = 0;
        for (const TMLSegment& s : tMLSegments) {
            if (s.start <= marker->time && marker->time <= s.end) {
                sum += static_cast<float>(marker->time - s.start);
                break;
            }
            sum += static_cast<float>(s.end - s.start);
        }
        times.push_back(sum);
    }
    return times;
}

void TimelineSegmentCtrl::ReleaseSegmentCache() {
    tMLSegments.clear();
    isInitOk = false;
    curRunSegmentIndex = 0;
    _startTime = 0;
    _endTime = 0;
    isStop = false;
}

YARV_LUA_PUBLISH(TMLSegment) {
    engine::LuaClass<TMLSegment>("TMLSegment")
        .Constructor<>()
        .Field("start", &TMLSegment::start)
        .Field("end", &TMLSegment::end);
}

YARV_LUA_PUBLISH(TimelineSegmentCtrl) {
    using C = TimelineSegmentCtrl;
    engine::LuaClass<C>("TimelineSegmentCtrl")
        .Base<engine::Component>()
        .Property("TimelineCtrl", [](C& c) { return c.TimelineCtrl(); })
        .Method("InitSegmentData", &C::InitSegmentData)
        .Method("OnSegmentTriggerExit", &C::OnSegmentTriggerExit)
        .Method("GetTimelineSegmentIndex", &C::GetTimelineSegmentIndex)
        .Method("GetSegmentTimeline", &C::GetSegmentTimeline)
        .Method("GetSegments", &C::GetSegments)
        .Method("GetHitMarkerTime", &C::GetHitMarkerTime)
        .Field("curRunSegmentIndex", &C::curRunSegmentIndex)
        .Field("isStop", &C::isStop)
        .Field("isInitOk", &C::isInitOk);
}

}  // namespace YarvTimeline
