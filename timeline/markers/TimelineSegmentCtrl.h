#pragma once
// Segment play: the clips of the timeline's one segment track are its segments, played one after another
// in order of their start while the gaps between them are skipped; the play stops after the last. Hit
// markers are reported in segment time, the time at which playback reaches them when only the segments
// are played.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace YarvTimeline {

class YarvTimelineCtrl;

struct TMLSegment {
    double start = 0;
    double end = 0;
};

class TimelineSegmentCtrl : public engine::Component {
public:
    TimelineSegmentCtrl() = default;
    // A copy collects its own segments.
    TimelineSegmentCtrl(const TimelineSegmentCtrl& other) : Component(other) {}
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TimelineSegmentCtrl>(*this); }

    int32_t curRunSegmentIndex = 0;
    std::vector<TMLSegment> tMLSegments;
    bool isStop = false;
    bool isInitOk = false;

    // The player on the same object, found on first use.
    YarvTimelineCtrl* TimelineCtrl();
    // Moves the play head to the first segment; run from the play callback, before the player starts.
    void InitSegmentData();
    // A segment was left at that director time.
    void OnSegmentTriggerExit(double time);
    // The segment holding the time or the first after it, never the one being played (its next instead);
    // -1 when there is none.
    int32_t GetTimelineSegmentIndex(double time) const;
    bool GetSegmentTimeline(int32_t index, double& startTime, double& endTime) const;
    std::optional<std::vector<TMLSegment>> GetSegments() const;
    std::optional<std::vector<float>> GetHitMarkerTime();
    // Collects the segments once.
    void Initialized();

    double startTime() const { return _startTime; }
    double endTime() const { return _endTime; }

    void OnDestroy() override { ReleaseSegmentCache(); }

private:
    void ReleaseSegmentCache();

    double _startTime = 0;
    double _endTime = 0;
    engine::Handle<engine::Component> _timelineCtrl;
};

}  // namespace YarvTimeline
