#include "timeline_tracks/install/Install.h"

#include "effects/registry/ZQEffectManager.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline_tracks/effect/EffectOnNode.h"
#include "timeline_tracks/frame/VirtualCamTrack.h"

namespace timeline_tracks {

void Install() {
    engine::TimelineTypeRegistry& types = engine::TimelineTypeRegistry::Default();
    YarvTimeline::RegisterFrameTracks(types);
    YarvTimeline::RegisterEffectTracks(types);
    YarvTimeline::EffectRegistrySlots::add.Fill(&YarvGame::ZQEffectManager::Add);
    YarvTimeline::EffectRegistrySlots::remove.Fill(&YarvGame::ZQEffectManager::Remove);
}

}  // namespace timeline_tracks
