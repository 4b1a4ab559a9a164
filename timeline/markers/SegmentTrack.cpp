/*
 * Builds the playables of a segment track and reports when a clip is left. The clip playables are
 * plain data carriers; the mixer does the work by calling the player.
 */
#include "timeline/markers/SegmentTrack.h"

#include "engine/script/LuaClass.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

engine::Playable YarvSegmentClip::CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const {
    // No inputs, since nothing feeds a segment; the clip's text is not copied into the playable.
    return graph.CreatePlayable(std::make_unique<YarvSegmentData>(), 0);
}

void YarvSegmentMixer::OnLeaveClip(engine::Playable) {
    // Passes the director's time and not which clip was left, so the receiver has to work out the
    // segment from the time.
    if (timelineCtrl) timelineCtrl->OnSegmentTriggerExit(timelineCtrl->Time());
}

engine::Playable YarvSegmentTrack::CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*,
                                                    int inputCount) const {
    return CreateMixer<YarvSegmentMixer>(graph, inputCount, [](YarvSegmentMixer&) {});
}

void RegisterSegmentTrack(engine::TimelineTypeRegistry& types) {
    types.AddTrack<YarvSegmentTrack>("YarvSegmentTrack");
    types.AddClip<YarvSegmentClip>("YarvSegmentClip").Field("text", &YarvSegmentClip::text);
    types.AddBehaviour<YarvSegmentData>("YarvSegmentData").Field("time", &YarvSegmentData::time);
}

YARV_LUA_PUBLISH(YarvSegmentTrack) {
    engine::LuaClass<YarvSegmentTrack>("YarvSegmentTrack")
        .Constructor<>()
        .Method("CreateTrackMixer", &YarvSegmentTrack::CreateTrackMixer);
}

}  // namespace YarvTimeline
