// The player's services to its tracks: preloading, set-up with dynamic assets, bindings, actor lookup,
// track and marker queries, muting, the track event bus and the actors memo.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/common/Exceptions.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/timeline/player/PlayerFixture.h"
#include "timeline/player/TMLDebug.h"

namespace playertest {
namespace {

using YarvTimeline::YarvTimelineCtrl;
using Strings = std::vector<std::string>;

// A clip that spawns the template its data names, and asks the loader for one more thing itself.
struct SpawnClip : YarvTimeline::YarvClipBase {
    // The name returned to the player is this string unchanged, while DoPreload asks for it with
    // "extra:" in front. The prefix lets a test tell the clip's own request from the player's: for
    // "fx_hit" the loader sees "extra:fx_hit" first and "fx_hit" second.
    std::string prefab;
    bool ui = false;
    bool isPrefabUI() const override { return ui; }
    std::string GetPrefabName() const override { return prefab; }
    void DoPreload(YarvTimeline::IResLoader* loader) const override { loader->Preload("extra:" + prefab, ui); }
};

// Carries just the state name that AnimTrack reads; it spawns nothing of its own, so tests with
// these clips see no extra prefab requests in the loader's list.
struct StateClip : YarvTimeline::YarvClipBase {
    std::string state;
};
// A track that declares an animation state per clip for the owner's actor, and one other asset.
struct AnimTrack : YarvTimeline::YarvTrackBase {
    // The owner is looked up through the player, so its actor cache and the environment's query
    // count are involved. With clips "Attack" and "Hit" the list grows by three entries: the two
    // states, then the audio entry.
    void CollectDynamicAssets(YarvTimelineCtrl* ctrl, std::vector<YarvTimeline::TmlDynamicAsset>& list) const override {
        YarvTimeline::IActor* owner = ctrl->GetActor(ctrl->ownerActor.Get());
        // The cast below is unchecked, so a track of this type may hold StateClip clips only.
        for (const auto& clip : clips)
            list.push_back({YarvTimeline::AssetTypes::AniClip, static_cast<const StateClip&>(*clip).state, owner});
        // An entry of another asset kind, present so that a test can show that Setup prepares
        // animation states and passes over the rest.
        list.push_back({typeid(engine::AudioClip), "not a clip", owner});
    }
};
// Derives from RecTrack without adding anything, so a query for RecTrack that also returned this
// type would be matching by inheritance and not by exact type.
struct SubTrack : RecTrack {};
struct OtherMarker : engine::Marker {};

// Built once, on first use, and then shared by the tests as one static object. The strings are the
// names the builders and the string queries use, so renaming one here means changing the timelines
// below as well.
engine::TimelineTypeRegistry& ServiceTypes() {
    static engine::TimelineTypeRegistry registry = [] {
        engine::TimelineTypeRegistry r;
        r.AddTrack<RecTrack>("RecTrack");
        r.AddTrack<SubTrack>("SubTrack");
        r.AddTrack<AnimTrack>("AnimTrack");
        r.AddClip<RecClip>("RecClip");
        // A field must be registered here before a builder can set it by name, as the tests do
        // with "state", "prefab" and "ui".
        r.AddClip<StateClip>("StateClip").Field("state", &StateClip::state);
        r.AddClip<SpawnClip>("SpawnClip").Field("prefab", &SpawnClip::prefab).Field("ui", &SpawnClip::ui);
        r.AddBehaviour<RecData>("RecData").Field("id", &RecData::id);
        r.AddMarker<RecMarker>("RecMarker").Field("label", &RecMarker::label);
        r.AddMarker<OtherMarker>("OtherMarker");
        return r;
    }();
    return registry;
}

// A distinct type for RecEnv::GetActor to search for. An object without this component counts as
// unknown to the environment.
struct Actor : YarvTimeline::DefaultActor {};

// Records what the player asks of its loader and its environment.
struct RecLoader : YarvTimeline::DefaultResLoader {
    // All three kinds of request go into this one list, so comparing it checks order as well as
    // content. Entries read like "name fx_hit ui" or "state Attack Owner".
    Strings calls;
    void Preload(const std::string& name, bool isUI) override { calls.push_back("name " + name + (isUI ? " ui" : "")); }
    void Preload(engine::SceneObject* templ, bool isUI) override {
        calls.push_back("template " + templ->name() + (isUI ? " ui" : ""));
    }
    // A null actor is written as "none" instead of being dereferenced, so a state declared without
    // an owner still leaves a readable entry.
    void SetupAniState(const std::string& state, YarvTimeline::IActor* actor) override {
        calls.push_back("state " + state + " " + (actor ? actor->sceneObject()->name() : "none"));
    }
};
// Hands out the same loader on every CreateResLoader call. Requests from several players, such as
// a template's copy and the player nested in it, therefore land in one list in the order they were
// made.
struct RecEnv : YarvTimeline::DefaultTmlEnv {
    std::shared_ptr<RecLoader> loader = std::make_shared<RecLoader>();
    // Raised before the null check in GetActor, so it counts every call that reaches the
    // environment, including those that find no actor.
    int actorQueries = 0;
    YarvTimeline::IActor* GetActor(engine::SceneObject* object) override {
        ++actorQueries;
        return object ? object->GetComponent<Actor>() : nullptr;
    }
    std::shared_ptr<YarvTimeline::IResLoader> CreateResLoader() override { return loader; }
};

class ServicesTest : public PlayerTest {
protected:
    // The recording environment has to be in place before a test makes a player, because creating
    // one already preloads through the loader. Installed later, it would miss those requests.
    void SetUp() override {
        PlayerTest::SetUp();
        env = std::make_shared<RecEnv>();
        YarvTimelineCtrl::SetEnv(env);
    }
    // Use this instead of plain Make when a timeline names types from ServiceTypes, such as
    // SpawnClip or AnimTrack.
    YarvTimelineCtrl* MakeWith(const engine::TimelineBuilder& b) { return Make(b, ServiceTypes()); }
    // The Actor component is what makes the object known to RecEnv; tests that need a stranger
    // create a bare SceneObject instead.
    static engine::SceneObject* ActorObject(const std::string& name) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->AddComponent<Actor>();
        return o;
    }
    // The fixture keeps its own reference, so the recorded calls stay readable even after a test
    // replaces the player's environment.
    std::shared_ptr<RecEnv> env;
};

TEST_F(ServicesTest, APlayerPreloadsWhatTheClipsSpawnWhenCreatedOnceAndSkipsMutedTracksUnlessAuthored) {
    engine::TimelineBuilder b("t");
    b.Track("RecTrack", "Spawns").Clip("SpawnClip", 0, 1, {}, {}, {{"prefab", "fx_hit"}, {"ui", true}});
    b.Track("RecTrack", "Off").Muted().Clip("SpawnClip", 0, 1, {}, {}, {{"prefab", "fx_muted"}});
    // The track inside is not muted itself, only its group is. Preloading still skips it, whereas
    // the track and marker queries tested further down look at a track's own switch alone.
    auto group = b.Track("GroupTrack", "G");
    group.Muted();
    group.Track("RecTrack", "InMutedGroup").Clip("SpawnClip", 0, 1, {}, {}, {{"prefab", "fx_group"}});
    b.Track("RecTrack", "Plain").Clip("RecClip", 0, 1, "RecData");
    MakeWith(b);
    EXPECT_TRUE(ctrl->preloaded()) << "preloaded on creation, with no call";
    // The player has already preloaded at this point, so the call must add nothing. A second pass
    // would double the two entries expected next.
    ctrl->PreloadSync();
    EXPECT_EQ(env->loader->calls, (Strings{"name extra:fx_hit ui", "name fx_hit ui"})) << "once, muted tracks skipped";

    // Authored on the template, the switch takes muted tracks into the preload its copies make.
    env->loader->calls.clear();
    // The director gets its asset before the player component is added, and the flag is set before
    // Instantiate, because the copy preloads as it is created and a later change would come too
    // late.
    engine::SceneObject* templ = engine::SceneObject::CreateTemplate("SkillTemplate");
    templ->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(b.Build(ServiceTypes()));
    templ->AddComponent<YarvTimelineCtrl>()->needLoadMutedTrack = true;
    EXPECT_TRUE(env->loader->calls.empty()) << "a template preloads nothing";
    engine::Instantiate(templ);
    EXPECT_EQ(env->loader->calls, (Strings{"name extra:fx_hit ui", "name fx_hit ui", "name extra:fx_muted",
                                           "name fx_muted", "name extra:fx_group", "name fx_group"}));

    // The capture is opened before the component is added, since the complaint about a missing
    // asset is logged during creation.
    engine::ScopedLogCapture cap;
    engine::SceneObject::Create("Bare")->AddComponent<YarvTimelineCtrl>();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[Bare]:playable Asset为空，请检查Timeline预制体"));
}

TEST_F(ServicesTest, ANestedPlayerPreloadsOnlyWhenAsked) {
    engine::TimelineBuilder outer("outer");
    outer.Track("RecTrack", "Spawns").Clip("SpawnClip", 0, 1, {}, {}, {{"prefab", "fx_outer"}});
    engine::TimelineBuilder inner("inner");
    inner.Track("RecTrack", "Spawns").Clip("SpawnClip", 0, 1, {}, {}, {{"prefab", "fx_inner"}});
    engine::SceneObject* templ = engine::SceneObject::CreateTemplate("Outer");
    templ->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(outer.Build(ServiceTypes()));
    templ->AddComponent<YarvTimelineCtrl>();
    // The inner player hangs under the template's transform, so one Instantiate copies both
    // players together and the copy of the inner one has a parent player.
    engine::SceneObject* nested = engine::SceneObject::Create("Inner", templ->transform());
    nested->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(inner.Build(ServiceTypes()));
    nested->AddComponent<YarvTimelineCtrl>();

    engine::SceneObject* copy = engine::Instantiate(templ);
    EXPECT_EQ(env->loader->calls, (Strings{"name extra:fx_outer", "name fx_outer"}));
    // Looks up the nested player in the copy. The pointer from the template would be a different
    // object, whose state says nothing about the copied one.
    auto* child = copy->transform()->Find("Inner")->sceneObject()->GetComponent<YarvTimelineCtrl>();
    EXPECT_FALSE(child->preloaded());
    // The explicit request appends the inner clip's two entries after the outer ones, which also
    // shows that the outer player is not preloaded again.
    child->PreloadSync();
    EXPECT_EQ(env->loader->calls,
              (Strings{"name extra:fx_outer", "name fx_outer", "name extra:fx_inner", "name fx_inner"}));
}

TEST_F(ServicesTest, SetupReplacesOnlyWhatItIsGivenThenPreparesEachDeclaredState) {
    engine::TimelineBuilder b("t");
    b.Track("AnimTrack", "Anim")
        .Clip("StateClip", 0, 1, {}, {}, {{"state", "Attack"}})
        .Clip("StateClip", 1, 1, {}, {}, {{"state", "Hit"}});
    // Its state "Never" must not appear in the loader's list, so a muted track is not asked for
    // its dynamic assets.
    b.Track("AnimTrack", "MutedAnim").Muted().Clip("StateClip", 0, 1, {}, {}, {{"state", "Never"}});
    MakeWith(b);
    engine::SceneObject* owner = ActorObject("Owner");
    engine::SceneObject* target = ActorObject("Target");
    const YarvTimelineCtrl::SceneObjects actors{engine::Handle<engine::SceneObject>(ActorObject("A1"))};
    // The second argument is null, leaving the target unset. The memo taken below therefore
    // records a null target, which matters when it is restored.
    ctrl->Setup(owner, nullptr, &actors);
    EXPECT_EQ(env->loader->calls, (Strings{"state Attack Owner", "state Hit Owner"})) << "other kinds are ignored";

    const YarvTimeline::TmlActorsMemo memo = ctrl->StoreActors();
    // Null means "leave as it is" for each of the three arguments: the owner and the actor list
    // survive while the target is filled in.
    ctrl->Setup(nullptr, target, nullptr);
    EXPECT_EQ(ctrl->ownerActor.Get(), owner);
    EXPECT_EQ(ctrl->targetActor.Get(), target);
    EXPECT_EQ(ctrl->actors, actors);
    // Overwrites both actors so that the restore has something to undo. Unlike Setup, Restore
    // writes nulls back too: the target returns to null, as it was when the memo was taken.
    ctrl->Setup(ActorObject("Other"), ActorObject("Other target"), nullptr);
    memo.Restore(ctrl);
    EXPECT_EQ(ctrl->ownerActor.Get(), owner);
    EXPECT_EQ(ctrl->targetActor.Get(), nullptr);
    EXPECT_EQ(ctrl->actors, actors);

    // This player has no timeline, and Setup and MuteTrack throw in that case. The queries for
    // tracks and markers return an empty optional instead.
    auto* bare = engine::SceneObject::Create("Bare")->AddComponent<YarvTimelineCtrl>();
    EXPECT_THROW(bare->Setup(owner, target, nullptr), engine::InvalidOperationException);
    EXPECT_THROW(bare->MuteTrack("Anim", true), engine::InvalidOperationException);
}

TEST_F(ServicesTest, ABindingGoesToTheFirstOutputOfItsNameAndActorsAreCachedOnlyWhenKnown) {
    engine::TimelineBuilder b("t");
    // Two outputs share one name on purpose. The binding must reach the first in authoring order
    // and leave the second null.
    b.Track("RecTrack", "Same").Clip("RecClip", 0, 1, "RecData");
    b.Track("RecTrack", "Same").Clip("RecClip", 0, 1, "RecData");
    MakeWith(b);
    engine::SceneObject* bound = engine::SceneObject::Create("Bound");
    ctrl->SetBinding("Same", bound);
    // A name without an output is accepted silently; neither an exception nor a stray binding may
    // result.
    ctrl->SetBinding("Nobody", bound);
    const auto& outputs = director->playableAsset()->GetOutputTracks();
    EXPECT_EQ(director->GetGenericBinding(outputs[0]), bound);
    EXPECT_EQ(director->GetGenericBinding(outputs[1]), nullptr);

    engine::SceneObject* known = ActorObject("Known");
    engine::SceneObject* stranger = engine::SceneObject::Create("Stranger");
    // Two lookups of the known object cost one query. The stranger's null answer is not kept, so
    // its two lookups cost two more, making 3.
    EXPECT_NE(ctrl->GetActor(known), nullptr);
    ctrl->GetActor(known);
    EXPECT_EQ(env->actorQueries, 1);
    EXPECT_EQ(ctrl->GetActor(stranger), nullptr);
    EXPECT_EQ(ctrl->GetActor(stranger), nullptr);
    EXPECT_EQ(env->actorQueries, 3) << "an unknown object is asked about every time";
    // Null must be answered without asking the environment. Otherwise the count would reach 5
    // after the fresh query for the known object below, not 4.
    EXPECT_EQ(ctrl->GetActor(nullptr), nullptr);
    ctrl->Play();
    ctrl->Stop(true);
    ctrl->GetActor(known);
    EXPECT_EQ(env->actorQueries, 4) << "the cache lasts one play";
}

TEST_F(ServicesTest, TracksAndMarkersMatchTheirExactTypeAndOwnMuteOnly) {
    // Each marker label names the place it was authored, so the expected lists show directly which
    // tracks were visited and in what order.
    engine::TimelineBuilder b("t");
    b.Track("RecTrack", "A").Marker("RecMarker", 0.5, {{"label", "a"}}).Marker("OtherMarker", 0.6);
    b.Track("RecTrack", "Muted").Muted().Marker("RecMarker", 0.7, {{"label", "muted"}});
    auto group = b.Track("GroupTrack", "G");
    group.Muted();
    group.Track("RecTrack", "InGroup").Marker("RecMarker", 0.8, {{"label", "grouped"}});
    b.Track("SubTrack", "Sub").Marker("RecMarker", 0.9, {{"label", "sub"}});
    MakeWith(b);
    // Calling value() makes a missing result throw, so a player that wrongly reports no timeline
    // can't pass as one with no matching tracks.
    auto names = [](const std::optional<YarvTimelineCtrl::Tracks>& tracks) {
        Strings out;
        for (const auto* t : tracks.value()) out.push_back(t->name);
        return out;
    };
    // "InGroup" is listed although its group is muted, and "Sub" is left out although SubTrack
    // derives from RecTrack.
    EXPECT_EQ(names(ctrl->GetTracks(typeid(RecTrack))), (Strings{"A", "InGroup"}));
    EXPECT_EQ(names(ctrl->GetTracks(typeid(RecTrack), true)), (Strings{"A", "Muted", "InGroup"}));
    EXPECT_EQ(names(ctrl->GetTracks("SubTrack")), (Strings{"Sub"}));
    // A type name nobody registered yields a present but empty list, which is distinct from the
    // absent result of a player without a timeline.
    EXPECT_TRUE(ctrl->GetTracks("NoSuchTrack")->empty());
    EXPECT_EQ(ctrl->GetTracks<SubTrack>()->size(), 1u);

    auto labels = ctrl->GetMarkers<RecMarker>();
    Strings got;
    for (const RecMarker* m : labels.value()) got.push_back(m->label);
    // The exact match applies to the marker's type, not to that of its track, so the marker on the
    // SubTrack is included. Adding muted tracks raises the count from 3 to 4.
    EXPECT_EQ(got, (Strings{"a", "grouped", "sub"}));
    EXPECT_EQ(ctrl->GetMarkers("OtherMarker")->size(), 1u);
    EXPECT_EQ(ctrl->GetMarkers(typeid(RecMarker), true)->size(), 4u);

    auto* bare = engine::SceneObject::Create("Bare")->AddComponent<YarvTimelineCtrl>();
    EXPECT_FALSE(bare->GetTracks(typeid(RecTrack)).has_value());
    EXPECT_FALSE(bare->GetMarkers(typeid(RecMarker)).has_value());
}

TEST_F(ServicesTest, MutingChangesTheSharedTimelineForTheNextGraph) {
    engine::TimelineBuilder b("t");
    b.Track("RecTrack", "A").Clip("RecClip", 0, 1, "RecData", {{"id", 1}});
    b.Track("RecTrack", "A").Clip("RecClip", 0, 1, "RecData", {{"id", 2}});
    b.Track("SubTrack", "S").Clip("RecClip", 0, 1, "RecData", {{"id", 3}});
    MakeWith(b);
    // Muting comes before Play because the graph is built from the switches as they stand then.
    // One of three tracks is muted, which leaves two mixers.
    ctrl->MuteTrack("A", true);
    // A reference into the shared asset, so the checks below read the live switches after each
    // call and need no new lookup.
    const auto& outputs = director->playableAsset()->GetOutputTracks();
    EXPECT_TRUE(outputs[0]->muted);
    EXPECT_FALSE(outputs[1]->muted) << "only the first of the name";
    ctrl->Play();
    EXPECT_EQ(ctrl->mixerCount(), 2u) << "the muted track has no mixer";
    ctrl->Stop(true);

    // The result is optional, like that of the track queries, so it is checked for presence before
    // the switch itself is looked at.
    auto muted = ctrl->MuteTracksOfType<SubTrack>();
    ASSERT_TRUE(muted.has_value());
    EXPECT_TRUE(outputs[2]->muted);
    ctrl->UnMuteTracksOfType<SubTrack>(true);
    EXPECT_FALSE(outputs[2]->muted);
    ctrl->MuteTrack("A", false);
    EXPECT_FALSE(outputs[0]->muted);
}

TEST_F(ServicesTest, TheTrackEventBusCallsEachRegistrationAndLastsOnePlay) {
    Make(engine::TimelineBuilder("t"));
    // Collects the values delivered. Its size is the running call count: 2 after the first send, 3
    // after the second, and unchanged from then on.
    std::vector<float> got;
    struct Listener {
        std::vector<float>* got;
        void On(float v) { got->push_back(v); }
    } listener{&got};
    const auto callback = YarvTimeline::FloatCallback::Bind(&listener, &Listener::On);
    ctrl->RegisterTrackEvent("AnimatorSpeed", callback);
    // Registering the same callback twice is deliberate: the bus keeps both entries, so a single
    // send arrives twice.
    ctrl->RegisterTrackEvent("AnimatorSpeed", callback);
    ctrl->SendTrackEvent("AnimatorSpeed", 0.5f);
    EXPECT_EQ(got, (std::vector<float>{0.5f, 0.5f}));
    // A callback bound afresh to the same object and method equals the stored one, so callers need
    // not keep the original in order to unregister.
    ctrl->UnRegisterTrackEvent("AnimatorSpeed", YarvTimeline::FloatCallback::Bind(&listener, &Listener::On));
    ctrl->SendTrackEvent("AnimatorSpeed", 2.0f);
    EXPECT_EQ(got.size(), 3u) << "one removal leaves one call";
    ctrl->UnRegisterTrackEvent("AnimatorSpeed", callback);
    ctrl->SendTrackEvent("AnimatorSpeed", 3.0f);
    // Sending on a name with no listeners does nothing and raises no error.
    ctrl->SendTrackEvent("Nobody", 3.0f);
    EXPECT_EQ(got.size(), 3u);

    // Registered before Play and still dropped by the stop, so listeners have to register again
    // for the next play.
    ctrl->RegisterTrackEvent("ParticleSpeed", callback);
    ctrl->Play();
    ctrl->Stop(true);
    ctrl->SendTrackEvent("ParticleSpeed", 1.0f);
    EXPECT_EQ(got.size(), 3u) << "a stop empties the bus";
}

TEST_F(ServicesTest, NestedPlayersFindTheirRootAndLogLinesCarryThePlayersName) {
    engine::SceneObject* root = engine::SceneObject::Create("Outer");
    engine::SceneObject* child = engine::SceneObject::Create("Inner", root->transform());
    // The inner player is added before the outer one exists. The outer player must still list it
    // as a child, so linking can't depend on parents being created first.
    auto* inner = child->AddComponent<YarvTimelineCtrl>();
    auto* outer = root->AddComponent<YarvTimelineCtrl>();
    ASSERT_EQ(outer->children, (std::vector<YarvTimelineCtrl*>{inner}));
    EXPECT_EQ(inner->GetRoot(), outer);
    EXPECT_EQ(outer->GetRoot(), outer);

    engine::ScopedLogCapture cap;
    YarvTimeline::TMLDebug::LogError(inner, "m");
    // A null player is allowed: the line is still logged, though there is no object whose name it
    // could carry.
    YarvTimeline::TMLDebug::LogWarning(nullptr, "w");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[Inner]:message:m"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "message:w"));
}

TEST_F(ServicesTest, ScriptsSetUpAPlayerAndSendOnItsBus) {
    engine::TimelineBuilder b("t");
    b.Track("AnimTrack", "Anim").Clip("StateClip", 0, 1, {}, {}, {{"state", "Cast"}});
    MakeWith(b);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("ctrl", engine::LuaObject(ctrl));
    lua.SetGlobal("owner", engine::LuaObject(ActorObject("Owner")));
    // The nils reach Setup as null arguments, so only the owner is set. The value 0.25 has an
    // exact binary form, which allows the plain equality check below. The sparse table keeps its
    // integer keys, so "b" is found at 5 and not at position 2.
    lua.DoString(R"(
        ctrl:Setup(owner, nil, nil)
        ctrl:RegisterTrackEvent("k", function(v) got = v end)
        ctrl:SendTrackEvent("k", 0.25)
        memo = ctrl:StoreActors()
        ctrl.TrackData = {[1] = "a", [5] = "b"}
    )");
    EXPECT_EQ(env->loader->calls, (Strings{"state Cast Owner"}));
    EXPECT_EQ(lua.GetPath("got").AsNumber(), 0.25);
    EXPECT_EQ(ctrl->TrackData.at(5).AsString(), "b");
}

// An environment the scripts can make themselves.
struct ScriptMadeEnv : YarvTimeline::DefaultTmlEnv {};
// The class is published to Lua under a different name, TestScriptMadeEnv, and declares
// ITimelineEnv as its base so that an object made by a script can serve as the player's
// environment.
YARV_LUA_PUBLISH(ScriptMadeEnv) {
    engine::LuaClass<ScriptMadeEnv>("TestScriptMadeEnv").Base<YarvTimeline::ITimelineEnv>().Constructor<>();
}

TEST_F(ServicesTest, ScriptsQueryTracksMarkersAndActorsAndUnregisterTheirTrackEvents) {
    engine::TimelineBuilder b("skill_t");
    b.Duration(3);
    b.Track("RecTrack", "Shown").Clip("RecClip", 0, 1, "RecData").Marker("RecMarker", 0.5, {{"label", "a"}});
    b.Track("RecTrack", "Hidden").Muted().Marker("RecMarker", 1.5, {{"label", "b"}});
    b.Track("SubTrack", "Sub").Marker("OtherMarker", 2.0);
    MakeWith(b);
    engine::SceneObject* owner = ActorObject("Owner");
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("ctrl", engine::LuaObject(ctrl));
    lua.SetGlobal("owner", engine::LuaObject(owner));
    // Has no Actor component, so GetActor must give the script nil for it.
    lua.SetGlobal("plain", engine::LuaObject(engine::SceneObject::Create("Plain")));
    // With muted tracks included, markers[2] is the one at 1.5 on "Hidden". The count function is
    // registered twice; unregistering an unrelated function removes nothing, and unregistering
    // count removes one entry. A send of 1 therefore leaves calls at 1.
    lua.DoString(R"(
        local asset = ctrl.Asset
        assetName, duration = asset.name, asset.duration
        local shown = ctrl:GetTracks("RecTrack", false)
        shownCount, shownName = #shown, shown[1].name
        withMuted = #ctrl:GetTracks("RecTrack", true)
        unknownTracks = #ctrl:GetTracks("NoSuchTrack", true)
        local markers = ctrl:GetMarkers("RecMarker", true)
        markerCount, markerTime, markerType = #markers, markers[2].time, markers[2].typeName
        otherMarkers = #ctrl:GetMarkers("OtherMarker")

        calls = 0
        local function count(v) calls = calls + v end
        ctrl:RegisterTrackEvent("k", count)
        ctrl:RegisterTrackEvent("k", count)
        registered = ctrl.TrackActionDict["k"]
        ctrl:UnRegisterTrackEvent("k", function(v) end)
        ctrl:UnRegisterTrackEvent("k", count)
        ctrl:SendTrackEvent("k", 1)

        actorFound = ctrl:GetActor(owner) ~= nil
        plainActor = ctrl:GetActor(plain)
        loaderKept = ctrl.resLoader ~= nil
        ctrl.DynamicActors = {[3] = owner}
        dynamic = ctrl.DynamicActors[3] == owner

        noFactory = YarvTimelineCtrl.CreateDefaultEnv == nil
        function MakeEnv() return TestScriptMadeEnv.New() end
        YarvTimelineCtrl.CreateDefaultEnv = MakeEnv
        factoryKept = YarvTimelineCtrl.CreateDefaultEnv == MakeEnv
    )");
    EXPECT_EQ(lua.GetPath("assetName").AsString(), "skill_t");
    EXPECT_EQ(lua.GetPath("duration").AsNumber(), 3);
    EXPECT_EQ(lua.GetPath("shownCount").AsNumber(), 1);
    EXPECT_EQ(lua.GetPath("shownName").AsString(), "Shown");
    EXPECT_EQ(lua.GetPath("withMuted").AsNumber(), 2);
    EXPECT_EQ(lua.GetPath("unknownTracks").AsNumber(), 0);
    EXPECT_EQ(lua.GetPath("markerCount").AsNumber(), 2);
    EXPECT_EQ(lua.GetPath("markerTime").AsNumber(), 1.5);
    EXPECT_EQ(lua.GetPath("markerType").AsString(), "RecMarker");
    EXPECT_EQ(lua.GetPath("otherMarkers").AsNumber(), 1);
    EXPECT_EQ(lua.GetPath("registered").AsNumber(), 2);
    EXPECT_EQ(lua.GetPath("calls").AsNumber(), 1) << "one of the two registrations was removed, no other";
    EXPECT_TRUE(lua.GetPath("actorFound").AsBool());
    EXPECT_TRUE(lua.GetPath("plainActor").IsNil());
    EXPECT_TRUE(lua.GetPath("loaderKept").AsBool());
    EXPECT_TRUE(lua.GetPath("dynamic").AsBool());
    EXPECT_EQ(ctrl->DynamicActors.at(3).Get(), owner);
    EXPECT_TRUE(lua.GetPath("noFactory").AsBool());
    EXPECT_TRUE(lua.GetPath("factoryKept").AsBool());

    // With no environment in place the scripts' factory makes it; an answer the scripts do not own is refused.
    YarvTimelineCtrl::SetEnv(nullptr);
    EXPECT_NE(dynamic_cast<ScriptMadeEnv*>(YarvTimelineCtrl::Env()), nullptr);
    lua.DoString("YarvTimelineCtrl.CreateDefaultEnv = function() return 5 end");
    YarvTimelineCtrl::SetEnv(nullptr);
    // Opened before Env() is called, because the refusal of the number 5 is logged during that
    // call. The player then falls back to an environment of its own, so the result is not null.
    engine::ScopedLogCapture cap;
    EXPECT_NE(YarvTimelineCtrl::Env(), nullptr);
    EXPECT_EQ(dynamic_cast<ScriptMadeEnv*>(YarvTimelineCtrl::Env()), nullptr);
    EXPECT_TRUE(
        cap->Contains(engine::LogLevel::Error, "CreateDefaultEnv must return an environment made by the scripts"));
    // The factory is static and would otherwise keep a function of this LuaState after the test
    // ends. Assigning nil from Lua empties the C++ side as well.
    lua.DoString("YarvTimelineCtrl.CreateDefaultEnv = nil");
    EXPECT_FALSE(YarvTimelineCtrl::CreateDefaultEnv);
}

}  // namespace
}  // namespace playertest
