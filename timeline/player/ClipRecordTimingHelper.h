#pragma once
// Runs a mixer's clip-recording callbacks at a chosen moment: at the track's start, at the first clip
// entered, or at every clip entered. Equal begin and end timings call both, begin first.

#include <functional>
#include <utility>

#include "timeline/player/YarvBases.h"

namespace YarvTimeline {

enum class InitTiming { TrackStart = 0, FirstClipStart = 1, EveryClipStart = 2 };

template <class T>
class ClipRecordTimingHelper {
public:
    using Recorder = std::function<void(T*)>;

    ClipRecordTimingHelper(YarvStateMixer* mixer, InitTiming beginTiming, Recorder recordBegin, InitTiming endTiming,
                           Recorder recordEnd)
        : _beginTiming(beginTiming),
          _recordBegin(std::move(recordBegin)),
          _endTiming(endTiming),
          _recordEnd(std::move(recordEnd)),
          _mixer(mixer) {}

    // The owning mixer calls it at its first frame (or at init).
    void OnFirstFrame() { RecordAll(InitTiming::TrackStart); }
    // The owning mixer calls it from its OnEnterClip.
    void OnEnterClip(T* clipData) {
        if (_isFirstEnter) {
            _isFirstEnter = false;
            RecordAll(InitTiming::FirstClipStart);
        }
        RecordOne(clipData, InitTiming::EveryClipStart);
    }
    void Destroy() { _isFirstEnter = true; }

private:
    void RecordAll(InitTiming timing) {
        const std::vector<engine::Playable>* all = _mixer ? _mixer->allPlayables() : nullptr;
        if (!all) return;
        for (const engine::Playable& p : *all)
            if (T* clip = p.GetBehaviourAs<T>()) RecordOne(clip, timing);
    }
    void RecordOne(T* clip, InitTiming timing) {
        if (timing == _beginTiming && _recordBegin) _recordBegin(clip);
        if (timing == _endTiming && _recordEnd) _recordEnd(clip);
    }

    const InitTiming _beginTiming;
    const Recorder _recordBegin;
    const InitTiming _endTiming;
    const Recorder _recordEnd;
    YarvStateMixer* const _mixer;
    bool _isFirstEnter = true;
};

}  // namespace YarvTimeline
