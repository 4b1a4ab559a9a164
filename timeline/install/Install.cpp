#include "timeline/install/Install.h"

#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineTypes.h"
#include "host/frame/GameManager.h"
#include "host/frame/StartUpCommand.h"
#include "host/teardown/GameManagerReset.h"
#include "timeline/game/markers/ScriptMarker.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/game/TimelineModule.h"
#include "timeline/game/YarvTmlEnv.h"
#include "timeline/player/TrackMask.h"
#include "timeline/player/TrailPause.h"
#include "timeline/player/YarvTimelineCtrl.h"
#include "timeline/player/YarvTmlPool.h"
#include "timeline/tracks/Tracks.h"
#include "timeline/tracks/MotionTrackTypes.h"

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
    YarvTimeline::RegisterMarkerTypes(engine::TimelineTypeRegistry::Default(), registry);
    YarvTimeline::RegisterTrackTypes(engine::TimelineTypeRegistry::Default());
    YarvTimeline::RegisterMotionTrackTypes(engine::TimelineTypeRegistry::Default(), registry);
    Add<YarvTimeline::TmlAssetHolder>(registry, "TmlAssetHolder");
    auto& actor = Add<YarvTimeline::DefaultActor>(registry, "DefaultActor");
    actor.fields["forceId"] =
        Set<YarvTimeline::DefaultActor, double>([](auto& a, const double& v) { a.SetForceId(int32_t(v)); });
    actor.fields["formationId"] =
        Set<YarvTimeline::DefaultActor, double>([](auto& a, const double& v) { a.SetFormationId(int32_t(v)); });
    actor.fields["unitActorType"] = Enum(&YarvTimeline::DefaultActor::unitActorType);

    LuaFramework::GameManagerReset::timelinePoolClear.Fill([] { YarvTimeline::YarvTmlPool::Clear(); });

    LuaFramework::StartUpCommand::ProvideManager<YarvTimeline::TMLManager>("TMLManager");
    LuaFramework::GameManager::ProvideModule("TimelineModule",
                                             [] { return std::make_shared<YarvTimeline::TimelineModule>(); });
}

}  // namespace timeline
