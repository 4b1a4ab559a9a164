#include "timeline_tracks/install/Install.h"

#include "effects/registry/ZQEffectManager.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline_tracks/effect/EffectOnNode.h"
#include "timeline_tracks/effect/EffectSiblings.h"
#include "timeline_tracks/effect/FollowActorNodes.h"
#include "timeline_tracks/effect/PathTrack.h"
#include "timeline_tracks/frame/VirtualCamTrack.h"
#include "timeline_tracks/presentation/TimelineCtrlWithAnimator.h"

namespace timeline_tracks {

void Install() {
    engine::TimelineTypeRegistry& types = engine::TimelineTypeRegistry::Default();
    YarvTimeline::RegisterFrameTracks(types);
    YarvTimeline::RegisterEffectTracks(types);
    YarvTimeline::RegisterEffectSiblingTracks(types);
    YarvTimeline::RegisterFollowTracks(types);
    YarvTimeline::RegisterPathTrack(types);
    YarvTimeline::EffectRegistrySlots::add.Fill(&YarvGame::ZQEffectManager::Add);
    YarvTimeline::EffectRegistrySlots::remove.Fill(&YarvGame::ZQEffectManager::Remove);
    // Saved templates name their owner, target and actors by nothing: those come from whoever plays them.
    engine::fields::Add<YarvTimeline::TimelineCtrlWithAnimator>(engine::ComponentRegistry::Default(),
                                                                "TimelineCtrlWithAnimator");
}

}  // namespace timeline_tracks
