// The timeline/ rows of the reachability check (Rows.h): what skill and story templates and the scenes
// that play them carry for the timeline runtime, and what the scripts call on the player and its helpers.

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/render/CameraRig.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/ui/Camera.h"
#include "tests/app/reachable/Rows.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/TrackMask.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace reachable {

namespace {

using namespace YarvTimeline;
using Root = engine::SceneObject;

// Pairs each field's name with the JSON text to load and a lambda that casts the component with As
// and compares the member. A check tells a loaded value from an untouched one only where the two
// differ, so look at the class's initial value before changing a row.
ComponentRow PlayerRow() {
    using C = YarvTimelineCtrl;
    // The loop bounds differ, so reading one into the other fails: loopStart expects 0.5 and
    // loopEnd 1.75. Text and expectation are written separately and must change together.
    return {
        .type = "YarvTimelineCtrl",
        .fields =
            {
                {"IsCanPause", "false", [](auto& c, Root&) { EXPECT_FALSE(As<C>(c).IsCanPause); }},
                {"IsUnScaleTime", "true", [](auto& c, Root&) { EXPECT_TRUE(As<C>(c).IsUnScaleTime); }},
                {"PlayFromLoopStart", "true", [](auto& c, Root&) { EXPECT_TRUE(As<C>(c).PlayFromLoopStart); }},
                {"RangeLoop", "true", [](auto& c, Root&) { EXPECT_TRUE(As<C>(c).RangeLoop); }},
                {"loopStart", "0.5", [](auto& c, Root&) { EXPECT_DOUBLE_EQ(As<C>(c).loopStart, 0.5); }},
                {"loopEnd", "1.75", [](auto& c, Root&) { EXPECT_DOUBLE_EQ(As<C>(c).loopEnd, 1.75); }},
                {"needLoadMutedTrack", "true", [](auto& c, Root&) { EXPECT_TRUE(As<C>(c).needLoadMutedTrack); }},
            },
    };
}

// The engine's director that every skill and story template carries beside its player.
ComponentRow DirectorRow() {
    using D = engine::PlayableDirector;
    // Enum fields are given as numbers and checked by enumerator, which pins the numbering: 3 must
    // load as Manual and 1 as Loop. The asset name is a raw string because the JSON value needs
    // its own quotes; its check reads only the name, so the row supplies no asset.
    return {
        .type = "PlayableDirector",
        .fields =
            {
                {"playableAsset", R"("skill_fireball")",
                 [](auto& c, Root&) { EXPECT_EQ(As<D>(c).playableAssetName, "skill_fireball"); }},
                {"playOnAwake", "false", [](auto& c, Root&) { EXPECT_FALSE(As<D>(c).playOnAwake); }},
                {"timeUpdateMode", "3",
                 [](auto& c, Root&) { EXPECT_EQ(As<D>(c).timeUpdateMode, engine::DirectorUpdateMode::Manual); }},
                {"extrapolationMode", "1",
                 [](auto& c, Root&) { EXPECT_EQ(As<D>(c).extrapolationMode, engine::DirectorWrapMode::Loop); }},
                {"bindings", R"({"Anim": "Model"})",
                 [](auto& c, Root&) {
                     // ASSERT leaves the lambda when the count is wrong, so the index 0 reads
                     // below never touch an empty list.
                     ASSERT_EQ(As<D>(c).bindingNames.size(), 1u);
                     // The JSON key becomes the first half of the pair: "Anim" from {"Anim":
                     // "Model"}.
                     EXPECT_EQ(As<D>(c).bindingNames[0].first, "Anim");
                     // The JSON value becomes the second half, so a swapped pair fails both
                     // comparisons.
                     EXPECT_EQ(As<D>(c).bindingNames[0].second, "Model");
                 }},
            },
    };
}

// The animator of animated templates, with the controller the template carries.
ComponentRow AnimatorRow() {
    using A = engine::Animator;
    // The controller is described in .assets and referred to by name, so "HeroCtrl" has to match
    // in the $asset reference, the asset's own name and the check. States find their clips by name
    // too: state "Idle" uses clip "idle", which differs only in case.
    return {
        .type = "Animator",
        .fields =
            {
                {"runtimeAnimatorController", R"({"$asset": "HeroCtrl"})",
                 [](auto& c, Root&) {
                     // Bound by reference, so the calls below act on the loaded animator and not
                     // on a copy.
                     A& animator = As<A>(c);
                     // Stops here when the reference didn't resolve, because the next line
                     // dereferences it.
                     ASSERT_NE(animator.runtimeAnimatorController.Get(), nullptr);
                     // Shows that the reference led to the controller described in this row's
                     // .assets.
                     EXPECT_EQ(animator.runtimeAnimatorController->name(), "HeroCtrl");
                     // The asset lists one layer, "Base Layer", which makes 0 the only layer index
                     // to ask for below.
                     EXPECT_EQ(animator.layerCount(), 1);
                     // Nothing in this check plays a state or sets "Default", so the expected
                     // state is the first one listed. Reordering the states in the asset would put
                     // this expectation in question.
                     EXPECT_EQ(animator.GetCurrentAnimatorStateInfo(0).name, "Idle");
                     // The length comes through the state's clip: "Idle" names "idle", whose
                     // length is 2.0. Taking the other clip would give 1.0 and fail.
                     EXPECT_FLOAT_EQ(animator.GetCurrentAnimatorStateInfo(0).length, 2.0f);
                 }},
                {"speed", "1.5", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<A>(c).speed, 1.5f); }},
                {"cullingMode", "1",
                 [](auto& c, Root&) {
                     // Pins the number 1 to this enumerator, as the next row pins 2 to
                     // UnscaledTime.
                     EXPECT_EQ(As<A>(c).cullingMode, engine::AnimatorCullingMode::CullUpdateTransforms);
                 }},
                {"updateMode", "2",
                 [](auto& c, Root&) { EXPECT_EQ(As<A>(c).updateMode, engine::AnimatorUpdateMode::UnscaledTime); }},
            },
        .assets = R"([{"type": "AnimatorController", "name": "HeroCtrl", "fields": {
            "clips": [{"name": "idle", "length": 2.0}, {"name": "attack", "length": 1.0}],
            "parameters": [{"name": "Default", "type": "Int"}],
            "layers": [{"name": "Base Layer", "states": [{"name": "Idle", "clip": "idle"},
                                                          {"name": "Attack01", "clip": "attack", "loop": false}],
                        "transitions": [{"parameter": "Default", "value": 1, "state": "Attack01"}]}]}}])",
    };
}

// One field, loaded as a number and compared as an enumerator.
ComponentRow TrackMaskRow() {
    // The comparison is for the whole value, not a bit test, so a mask holding Path and something
    // more would fail.
    return {
        .type = "TrackMask",
        .fields = {{"mask", "1", [](auto& c, Root&) { EXPECT_EQ(As<TrackMask>(c).mask, TrackMaskEnum::Path); }}},
    };
}

// Reads the loaded values back through the actor's getters instead of its members, so the getters
// are covered as well.
ComponentRow DefaultActorRow() {
    // The values 1, 2 and 4 are all different, so a field loaded into its neighbour shows up as a
    // wrong number.
    return {
        .type = "DefaultActor",
        .fields =
            {
                {"unitActorType", "1",
                 [](auto& c, Root&) { EXPECT_EQ(As<DefaultActor>(c).GetUnitActorType(), UnitActorType::DontMove); }},
                {"forceId", "2", [](auto& c, Root&) { EXPECT_EQ(As<DefaultActor>(c).forceId(), 2); }},
                {"formationId", "4", [](auto& c, Root&) { EXPECT_EQ(As<DefaultActor>(c).formationId(), 4); }},
            },
    };
}

// The scene's holder that the stand-alone environment takes its cameras and formation from.
ComponentRow AssetHolderRow() {
    // The .children tree supplies the targets of the $node references. Paths go down by name with
    // a slash, so "Brain/Main" is the Main child under Brain; renaming or moving a child means
    // changing its reference and its check too.
    return {
        .type = "TmlAssetHolder",
        .fields =
            {
                {"CamBrain", R"({"$node": "Brain"})",
                 [](auto& c, Root& root) {
                     // Compares pointers: the field must hold the very CameraBrain on the Brain
                     // child, not just one of the same type.
                     EXPECT_EQ(As<TmlAssetHolder>(c).CamBrain.Get(),
                               NodeObject(root, "Brain")->GetComponent<engine::CameraBrain>());
                 }},
                {"RealCamera", R"({"$node": "Brain/Main"})",
                 [](auto& c, Root& root) {
                     // The camera sits one level deeper than the brain, so this also covers a path
                     // of more than one step.
                     EXPECT_EQ(As<TmlAssetHolder>(c).RealCamera.Get(),
                               NodeObject(root, "Brain/Main")->GetComponent<engine::Camera>());
                 }},
                {"FormationRoot", R"({"$node": "Formation"})",
                 [](auto& c, Root& root) {
                     // The field holds the node itself, so it is compared with Node directly and
                     // no component is looked up; the Formation child needs none.
                     EXPECT_EQ(As<TmlAssetHolder>(c).FormationRoot.Get(), Node(root, "Formation"));
                 }},
            },
        .children = R"([{"name": "Brain", "components": [{"type": "CameraBrain"}],
                         "children": [{"name": "Main", "components": [{"type": "Camera"}]}]},
                        {"name": "Formation"}])",
    };
}

}  // namespace

// The row builders above have internal linkage, so a new one takes effect only once it is called
// in this list.
ComponentRows TimelineComponentRows() {
    // Rows with checks come from the builders, and types with nothing to compare are written in
    // place. TimelineMonoBase stays listed with a .leftOut reason, so its absence is explained and
    // not silent.
    return {
        PlayerRow(),
        DirectorRow(),
        AnimatorRow(),
        TrackMaskRow(),
        DefaultActorRow(),
        AssetHolderRow(),
        {.type = "ScriptReceiver"},
        {.type = "MatExcept"},
        // Everything it keeps is collected from the timeline when a segment play starts.
        {.type = "TimelineSegmentCtrl"},
        {.type = "TimelineMonoBase",
         .leftOut = "a base without fields: templates carry its subclasses (the particle-system player), which "
                    "their own folders register"},
    };
}

// All seven fields checked in PlayerRow appear among the player's names here as well, so renaming
// one, such as loopStart, means changing both lists.
ScriptRows TimelineScriptRows() {
    // Spelling matters, including the dotted prefix that some types carry and others don't. Close
    // names are separate entries: SetForceStopFlag, SetForceStopMark and ForceStopFlag, or Stop
    // and Stopped. When a listed member hands out another type, that type gets its own row, as
    // resLoader does with YarvTimeline.IResLoader.
    return {
        {"YarvTimelineCtrl",
         {"children",
          "parent",
          "Asset",
          "DeltaTime",
          "Setup",
          "SetForceStopFlag",
          "OnSyncEffectTrackTime",
          "RegisterTrackEvent",
          "UnRegisterTrackEvent",
          "SendTrackEvent",
          "Stopped",
          "Completed",
          "OnEnterLoop",
          "Paused",
          "OnShow",
          "OnSegmentExit",
          "GetActor",
          "CreateDefaultEnv",
          "Env",
          "EditorEnv",
          "TrackProvider",
          "GetRoot",
          "GetTracks",
          "GetMarkers",
          "Evaluate",
          "loopStart",
          "loopEnd",
          "SetForceStopMark",
          "gameRuntime",
          "cameraModule",
          "formation",
          "OnSegmentTriggerExit",
          "ownerActor",
          "targetActor",
          "actors",
          "director",
          "Play",
          "Stop",
          "Pause",
          "Show",
          "StopLoop",
          "IsStopLoop",
          "IsPlaying",
          "MaxDeltaTime",
          "Duration",
          "Time",
          "Offset",
          "needLoadMutedTrack",
          "StoreActors",
          "MuteTrack",
          "ForceUpdateTimelineTime",
          "PreloadSync",
          "CollectDynamicAssets",
          "resLoader",
          "SetBinding",
          "PlayFromLoopStart",
          "RangeLoop",
          "ForceStopFlag",
          "TrackData",
          "TrackActionDict",
          "IsCanPause",
          "IsUnScaleTime",
          "DynamicActors"}},
        {"TmlDynamicAsset", {"AssetType", "Name", "Actor"}},
        {"TmlActorsMemo", {"Owner", "Target", "Actors", "Restore"}},
        {"TMLDebug", {"LogError", "LogWarning"}},
        {"TimelineSegmentCtrl",
         {"TimelineCtrl", "InitSegmentData", "OnSegmentTriggerExit", "GetTimelineSegmentIndex", "GetSegmentTimeline",
          "GetSegments", "GetHitMarkerTime"}},
        // What the player's Asset, GetTracks and GetMarkers hand the scripts.
        {"TimelineAsset", {"name", "frameRate", "duration", "outputTrackCount"}},
        {"TrackAsset", {"name", "typeName", "muted", "isGroup"}},
        {"Marker", {"time", "typeName"}},
        // What the player's resLoader hands the scripts.
        {"YarvTimeline.IResLoader", {"Preload", "Generate", "Release"}},
        {"YarvTimeline.IRes", {"SceneObject", "isReleased", "Release"}},
    };
}

}  // namespace reachable
