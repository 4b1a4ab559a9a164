/*
 * Fills the process-wide default registries so that saved object trees and timelines can be built
 * from the type names they carry. Component classes with a registration function of their own are
 * handed the registry, while the holder and the actor are described here field by field. The last
 * step hands the reset code a callback, so that code can empty the timeline pool without knowing
 * its type.
 */
#include "timeline/install/Install.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineTypes.h"
#include "startup/teardown/GameManagerReset.h"
#include "timeline/markers/ScriptMarker.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/TrackMask.h"
#include "timeline/player/TrailPause.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTmlPool.h"

namespace timeline {

void Install() {
    using namespace engine::fields;
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Default();
    engine::PlayableDirector::RegisterComponent(registry);
    // Animated templates (actors, the objects animator tracks and animator-driven timelines play) carry their
    // animator with its controller.
    engine::Animator::RegisterComponent(registry);
    YarvTimeline::YarvTimelineCtrl::RegisterComponent(registry);
    YarvTimeline::TrackMask::RegisterComponent(registry);
    YarvTimeline::TrailPause::RegisterComponent(registry);
    // Needs both registries, since markers are looked up as timeline types but their receiver is a
    // component.
    YarvTimeline::RegisterMarkerTypes(engine::TimelineTypeRegistry::Default(), registry);
    // The scene's author points the holder at the scene's camera brain, its rendering camera and the
    // formation markers' root.
    using Holder = YarvTimeline::TmlAssetHolder;
    // Kept by reference: the fields added below must land in the registered entry, not in a copy.
    auto& holder = Add<Holder>(registry, "TmlAssetHolder");
    holder.fields["CamBrain"] = OfComponent<Holder>(NodeComponent(&Holder::CamBrain));
    holder.fields["RealCamera"] = OfComponent<Holder>(NodeComponent(&Holder::RealCamera));
    holder.fields["FormationRoot"] = OfComponent<Holder>(Ref(&Holder::FormationRoot));
    auto& actor = Add<YarvTimeline::DefaultActor>(registry, "DefaultActor");
    // Numbers arrive as double and the cast drops the fraction, so 3.9 becomes 3; a value outside
    // the int32_t range has no defined result.
    actor.fields["forceId"] =
        Set<YarvTimeline::DefaultActor, double>([](auto& a, const double& v) { a.SetForceId(int32_t(v)); });
    actor.fields["formationId"] =
        Set<YarvTimeline::DefaultActor, double>([](auto& a, const double& v) { a.SetFormationId(int32_t(v)); });
    // Bound straight to the member, unlike the two ids, which go through their setters.
    actor.fields["unitActorType"] = Enum(&YarvTimeline::DefaultActor::unitActorType);

    // Captures nothing, so it stays valid after this function returns.
    LuaFramework::GameManagerReset::timelinePoolClear.Fill([] { YarvTimeline::YarvTmlPool::Clear(); });
}

}  // namespace timeline
