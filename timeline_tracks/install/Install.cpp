/*
 * Connects the game's track families, effect functions and animator state behaviour to the
 * engine's default registries. Install does all of it in one pass over shared registries, and
 * nothing is loaded at that point: the setters for timeline templates are only stored, and each
 * looks up its template when a state's field is read. Templates therefore have to be among the
 * built-in resources by then, not when Install runs.
 */
#include "timeline_tracks/install/Install.h"

#include <string>

#include "assets/resource/LocalResources.h"
#include "effects/registry/ZQEffectManager.h"
#include "engine/anim/StateBehaviours.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldSetters.h"
#include "engine/timeline/TimelineTypes.h"
#include "timeline_tracks/effect/ActivationTracks.h"
#include "timeline_tracks/effect/EffectOnNode.h"
#include "timeline_tracks/effect/EffectSiblings.h"
#include "timeline_tracks/effect/FollowActorNodes.h"
#include "timeline_tracks/effect/PlayActorOnNode.h"
#include "timeline_tracks/effect/PlacementTracks.h"
#include "timeline_tracks/effect/VideoTrack.h"
#include "timeline_tracks/effect/PathTrack.h"
#include "timeline_tracks/frame/VirtualCamTrack.h"
#include "timeline_tracks/presentation/MultilingualAudio.h"
#include "timeline_tracks/presentation/SubtitleTracks.h"
#include "timeline_tracks/presentation/TimelineCtrlWithAnimator.h"
#include "timeline_tracks/presentation/UIShakeGradient.h"
#include "timeline_tracks/material/CharacterMaterialTracks.h"
#include "timeline_tracks/material/MaterialTracks.h"
#include "timeline_tracks/scene/SceneTracks.h"
#include "timeline_tracks/scene/VolumeTracks.h"

namespace timeline_tracks {

namespace {

// A timeline template an animator controller's state names: its path among the built-in resources, where the
// game's timeline templates are put before the animators that play them are first used.
engine::StateBehaviourRegistry::Setter TimelineTemplate(
    engine::Handle<engine::SceneObject> YarvTimeline::TimelineState::*field) {
    // The member pointer is captured by value, so one function makes the setter for either field.
    // For a field holding "A/B" the setter loads the object registered under "A/B" and stores a
    // handle to it in that field of the state.
    return engine::behaviours::Of<YarvTimeline::TimelineState>(
        [field](YarvTimeline::TimelineState& state, const engine::FieldValue& value) {
            auto* path = std::get_if<std::string>(&value);
            // A value of another type than string is refused, and the state keeps the handle it
            // had.
            if (!path) return false;
            // An empty field plays nothing when the state changes.
            engine::SceneObject* templ =
                path->empty() ? nullptr : YarvGame::LocalResources::Load<engine::SceneObject>(*path);
            // A path that is given but finds no template is reported as a failure; only an empty
            // path may end in a null handle.
            if (!templ && !path->empty()) return false;
            state.*field = engine::Handle<engine::SceneObject>(templ);
            return true;
        });
}

void RegisterStateBehaviours(engine::StateBehaviourRegistry& registry) {
    // This is a reference to the entry in the registry, so the setters added below land in the
    // registry itself and not in a copy.
    auto& state = engine::behaviours::Add<YarvTimeline::TimelineState>(registry, "TimelineState");
    state.fields["enterTML"] = TimelineTemplate(&YarvTimeline::TimelineState::enterTML);
    state.fields["exitTML"] = TimelineTemplate(&YarvTimeline::TimelineState::exitTML);
}

}  // namespace

void Install() {
    engine::TimelineTypeRegistry& types = engine::TimelineTypeRegistry::Default();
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
    // These slots are how track code reaches the effect manager's add and remove functions. They
    // are filled here, so a timeline with effects should play only after Install has run.
    YarvTimeline::EffectRegistrySlots::add.Fill(&YarvGame::ZQEffectManager::Add);
    YarvTimeline::EffectRegistrySlots::remove.Fill(&YarvGame::ZQEffectManager::Remove);
    // Saved templates name their owner, target and actors by nothing: those come from whoever plays them.
    engine::fields::Add<YarvTimeline::TimelineCtrlWithAnimator>(engine::ComponentRegistry::Default(),
                                                                "TimelineCtrlWithAnimator");
    RegisterStateBehaviours(engine::StateBehaviourRegistry::Default());
}

}  // namespace timeline_tracks
