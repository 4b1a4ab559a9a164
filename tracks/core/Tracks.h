#pragma once
// Every track family of this folder, registered for the timeline reader.

namespace engine {
class TimelineTypeRegistry;
}

namespace YarvTimeline {

void RegisterTrackTypes(engine::TimelineTypeRegistry& types);

}  // namespace YarvTimeline
