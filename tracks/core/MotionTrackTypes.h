#pragma once
// Enters the movement, tween, transform-control and trajectory families in the timeline reader, and the
// waypoint paths in the saved-object reader.

namespace engine {
class ComponentRegistry;
class TimelineTypeRegistry;
}  // namespace engine

namespace YarvTimeline {

void RegisterMotionTrackTypes(engine::TimelineTypeRegistry& types, engine::ComponentRegistry& components);

}  // namespace YarvTimeline
