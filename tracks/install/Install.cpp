#include "tracks/install/Install.h"

#include <string>

#include "assets/resource/LocalResources.h"
#include "effects/registry/ZQEffectManager.h"
#include "engine/anim/StateBehaviours.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/timeline/TimelineTypes.h"
#include "host/frame/GameManager.h"
#include "host/frame/StartUpCommand.h"
#include "tracks/core/MotionTrackTypes.h"
#include "tracks/core/Tracks.h"
#include "tracks/effect/ActivationTracks.h"
#include "tracks/effect/EffectOnNode.h"
#include "tracks/effect/EffectSiblings.h"
#include "tracks/effect/FollowActorNodes.h"
#include "tracks/effect/PlayActorOnNode.h"
#include "tracks/effect/PlacementTracks.h"
#include "tracks/effect/VideoTrack.h"
#include "tracks/effect/PathTrack.h"
#include "tracks/frame/VirtualCamTrack.h"
#include "tracks/game/TimelineModule.h"
#include "tracks/game/YarvTmlEnv.h"
#include "tracks/presentation/MultilingualAudio.h"
#include "tracks/presentation/SubtitleTracks.h"
#include "tracks/presentation/TimelineCtrlWithAnimator.h"
#include "tracks/presentation/UIShakeGradient.h"
#include "tracks/material/CharacterMaterialTracks.h"
#include "tracks/material/MaterialTracks.h"
#include "tracks/scene/SceneTracks.h"
#include "tracks/scene/VolumeTracks.h"

namespace tracks {

namespace {

// A timeline template an animator controller's state names: its path among the built-in resources, where the
// game's timeline templates are put before the animators that play them are first used.
engine::StateBehaviourRegistry::Setter TimelineTemplate(
    engine::Handle<engine::SceneObject> YarvTimeline::TimelineState::*field) {
    return engine::behaviours::Of<YarvTimeline::TimelineState>(
        [field](YarvTimeline::TimelineState& state, const engine::FieldValue& value) {
            auto* path = std::get_if<std::string>(&value);
            if (!path) return false;
            // An empty field plays nothing when the state changes.
            engine::SceneObject* templ =
                path->empty() ? nullptr : YarvGame::LocalResources::Load<engine::SceneObject>(*path);
            if (!templ && !path->empty()) return false;
            state.*field = engine::Handle<engine::SceneObject>(templ);
            return true;
        });
}

void RegisterStateBehaviours(engine::StateBehaviourRegistry& registry) {
    auto& state = engine::behaviours::Add<YarvTimeline::TimelineState>(registry, "TimelineState");
    state.fields["enterTML"] = TimelineTemplate(&YarvTimeline::TimelineState::enterTML);
    state.fields["exitTML"] = TimelineTemplate(&YarvTimeline::TimelineState::exitTML);
}

}  // namespace

void Install() {
    engine::TimelineTypeRegistry& types = engine::TimelineTypeRegistry::Default();
    // Every track family timelines may name, the runtime's own first.
    YarvTimeline::RegisterTrackTypes(types);
    YarvTimeline::RegisterMotionTrackTypes(types, engine::ComponentRegistry::Default());
    YarvTimeline::RegisterFrameTracks(types);
    YarvTimeline::RegisterEffectTracks(types);
    YarvTimeline::RegisterEffectSiblingTracks(types);
    YarvTimeline::RegisterFollowTracks(types);
    YarvTimeline::RegisterPlayActorTracks(types);
    YarvTimeline::RegisterActivationTracks(types);
    YarvTimeline::RegisterPlacementTracks(types);
    YarvTimeline::RegisterVideoTracks(types);
    YarvTimeline::RegisterSubtitleTracks(types);
    YarvTimeline::RegisterMultilingualAudioTracks(types);
    YarvTimeline::RegisterUIShakeGradientTracks(types);
    YarvTimeline::RegisterMaterialTracks(types);
    YarvTimeline::RegisterCharacterMaterialTracks(types);
    YarvTimeline::RegisterVolumeTracks(types);
    YarvTimeline::RegisterSceneTracks(types);
    YarvTimeline::RegisterPathTrack(types);
    YarvTimeline::EffectRegistrySlots::add.Fill(&YarvGame::ZQEffectManager::Add);
    YarvTimeline::EffectRegistrySlots::remove.Fill(&YarvGame::ZQEffectManager::Remove);
    // Saved templates name their owner, target and actors by nothing: those come from whoever plays them.
    engine::fields::Add<YarvTimeline::TimelineCtrlWithAnimator>(engine::ComponentRegistry::Default(),
                                                                "TimelineCtrlWithAnimator");
    RegisterStateBehaviours(engine::StateBehaviourRegistry::Default());
    // The game's side of the families: its timeline environment and the module that steps every player.
    LuaFramework::StartUpCommand::ProvideManager<YarvTimeline::TMLManager>("TMLManager");
    LuaFramework::GameManager::ProvideModule("TimelineModule",
                                             [] { return std::make_shared<YarvTimeline::TimelineModule>(); });
}

}  // namespace tracks
