/*
 * Checks tracks that switch components, actors, health bars and pets on or off for the length of a
 * clip and, unless told to leave things as they are, undo it afterwards. Results show in two
 * places: flags on scene objects, and script calls that the runtime records and Calls turns into
 * text. Owner and Target fill the controller's handles, which must happen before ctrl->Play,
 * because a clip at time 0 already acts inside that call. Cases that share a test reset the world
 * and build their actors again.
 */
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "tests/tracks/core/TrackFixture.h"
#include "tracks/core/VisibilityTracks.h"

namespace trackstest {

// Has no data of its own: the tests read only its enabled flag, and the tracks are given its type
// name as text in componentType.
struct Glow : engine::Component {};

namespace {

using nlohmann::json;
using Values = std::vector<engine::LuaValue>;

class VisibilityTest : public TrackTest {
protected:
    static engine::SceneObject* ActorObject(const std::string& name, int force = 1, int formation = 0) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        auto* actor = o->AddComponent<YarvTimeline::DefaultActor>();
        actor->SetForceId(force);
        actor->SetFormationId(formation);
        return o;
    }
    // Pass false for glow to get a child that the track must pass over for want of the component.
    static engine::SceneObject* Child(engine::SceneObject* parent, const std::string& name, bool glow = true) {
        engine::SceneObject* o = engine::SceneObject::Create(name, parent->transform());
        if (glow) o->AddComponent<Glow>();
        return o;
    }
    void Owner(engine::SceneObject* o) { ctrl->ownerActor = engine::Handle<engine::SceneObject>(o); }
    void Target(engine::SceneObject* o) { ctrl->targetActor = engine::Handle<engine::SceneObject>(o); }
    // Gives one line per recorded call, in the order they were made, such as
    // "Battle.ShowPet(2,false)". A value that is not a boolean is read as a number and cut to an
    // integer, so a fraction would not show. The list is not cleared here.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        for (const Call& c : runtime().calls) {
            std::string line = c.module + "." + c.function + "(";
            for (size_t i = 0; i < c.values.size(); ++i) {
                const engine::LuaValue& v = c.values[i];
                const bool isBool = v.kind() == engine::LuaValue::Kind::Boolean;
                line += (i ? "," : "") + (isBool ? std::string(v.AsBool() ? "true" : "false")
                                                 : std::to_string(static_cast<int>(v.AsNumber())));
            }
            out.push_back(line + ")");
        }
        return out;
    }
};

// The clip starts at 1 s so that the first frame and the clip's entry can be told apart. A is on
// at ctrl->Play and off by the time the clip is entered; getting it back on afterwards shows that
// the state was saved in the first frame. In the first case A is out of scope and stays off
// throughout.
TEST_F(VisibilityTest, ComponentsAreCollectedByScopeAndGetTheirFirstFrameStatesBack) {
    // Root (Glow off) with children A (Glow on), B (Glow off, inactive) and C (no Glow); A has a grandchild G
    // (Glow off). After the first frame someone else switches A off; the clip [1, 2) switches on.
    struct Case {
        bool includChildren, allComponent;
        std::vector<bool> during, after;  // root, A, B, G
    } cases[] = {
        {false, false, {true, false, false, false}, {false, false, false, false}},
        // Direct children, the inactive B too, but not the grandchild; A gets its first-frame state back.
        {true, false, {true, true, true, false}, {false, true, false, false}},
        // Every active object: the grandchild yes, the inactive B no.
        {true, true, {true, true, false, true}, {false, true, false, false}},
    };
    for (const Case& c : cases) {
        engine::World::Reset();
        engine::TimelineBuilder tb("t");
        tb.Track("YarvBehaviourActivateTrack", "switch")
            .Field("targetSelect", {{"target", 0}})
            .Field("componentType", "Glow")
            .Field("includChildren", c.includChildren)
            .Field("allComponent", c.allComponent)
            .Clip("YarvBehaviourActivateClip", 1, 1, "YarvBehaviourActivateData", {{"value", true}});
        Make(tb.Duration(3));
        engine::SceneObject* root = ActorObject("Root");
        root->AddComponent<Glow>()->SetEnabled(false);
        engine::SceneObject* a = Child(root, "A");
        engine::SceneObject* b = Child(root, "B");
        b->GetComponent<Glow>()->SetEnabled(false);
        b->SetActive(false);
        Child(root, "C", false);
        engine::SceneObject* g = Child(a, "G");
        g->GetComponent<Glow>()->SetEnabled(false);
        // Reads in the order of the table's columns. C is left out because it has no Glow to ask.
        auto states = [&] {
            std::vector<bool> out;
            for (engine::SceneObject* o : {root, a, b, g}) out.push_back(o->GetComponent<Glow>()->enabled());
            return out;
        };
        Owner(root);
        ctrl->Play();
        // Must stay after ctrl->Play, or the saved state of A would be off and the last two cases
        // would expect the wrong value.
        a->GetComponent<Glow>()->SetEnabled(false);
        At(1.5);
        EXPECT_EQ(states(), c.during) << c.includChildren << c.allComponent;
        At(2.5);
        EXPECT_EQ(states(), c.after) << c.includChildren << c.allComponent;
        ctrl->Stop();
    }
}

TEST_F(VisibilityTest, ComponentTrackWithoutTargetOrMatchDoesNothing) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvBehaviourActivateTrack", "switch")
        .Field("targetSelect", {{"target", 1}})
        .Field("componentType", "Glow")
        .Clip("YarvBehaviourActivateClip", 0, 1, "YarvBehaviourActivateData", {{"value", true}});
    Make(tb);
    engine::ScopedLogCapture cap;
    ctrl->Play();
    // Selector 1 asks for the controller's target, which is not set, and the error comes from
    // ctrl->Play already.
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Failed to find target"));

    engine::World::Reset();
    engine::TimelineBuilder named("t");
    named.Track("YarvBehaviourActivateTrack", "switch")
        .Field("componentType", "Transform")
        .Clip("YarvBehaviourActivateClip", 0, 1, "YarvBehaviourActivateData", {{"value", false}});
    Make(named);
    engine::SceneObject* root = ActorObject("Root");
    Owner(root);
    ctrl->Play();
    // The clip's value is false, so a track that took the transform for something to switch could
    // have turned the object off.
    EXPECT_TRUE(root->activeSelf()) << "a transform is no switchable component";
}

// The first two clips run over [0, 2) and [1, 3), so both actors are hidden at 1.5 s. At 2.5 s
// only the first clip has ended, and it may show only the owner. The third clip hides actor 0 from
// 4 s and is stopped while still running, which must not bring that actor back.
TEST_F(VisibilityTest, HiddenActorsAreShownAgainEachByItsOwnClipUnlessKept) {
    engine::TimelineBuilder tb("t");
    auto track = tb.Track("YarvHideActorTrack", "hide");
    track.Clip("YarvHideActorClip", 0, 2, "YarvHideActorData", {{"Target", {{"target", 0}}}});
    track.Clip("YarvHideActorClip", 1, 2, "YarvHideActorData", {{"Target", {{"target", 1}}}});
    track.Clip("YarvHideActorClip", 4, 1, "YarvHideActorData",
               {{"Target", {{"target", 2}, {"index", 0}}}, {"LeaveAsIs", true}});
    Make(tb);
    engine::SceneObject *owner = ActorObject("Owner"), *target = ActorObject("Target"), *kept = ActorObject("Kept");
    Owner(owner);
    Target(target);
    ctrl->actors = {engine::Handle<engine::SceneObject>(kept)};
    ctrl->Play();
    At(1.5);
    EXPECT_FALSE(owner->activeSelf());
    EXPECT_FALSE(target->activeSelf());
    At(2.5);
    EXPECT_TRUE(owner->activeSelf()) << "the first clip's leave shows its own actor";
    EXPECT_FALSE(target->activeSelf());
    At(3.5);
    EXPECT_TRUE(target->activeSelf());
    At(4.5);
    ctrl->Stop();
    EXPECT_FALSE(kept->activeSelf()) << "LeaveAsIs keeps it hidden past the timeline";
}

TEST_F(VisibilityTest, AMissingActorToHideIsLoggedWithTheSelectorsKind) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvHideActorTrack", "hide")
        .Clip("YarvHideActorClip", 0, 1, "YarvHideActorData", {{"Target", {{"target", 1}}}});
    Make(tb);
    engine::ScopedLogCapture cap;
    ctrl->Play();
    // The selector's number 1 appears in the message by its name, TARGET.
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[TML-HideActor] 找不到要隐藏的目标单位：TARGET"));
}

// The owner has formation 3, the target force 1 and formation 5. The values passed are a force, a
// formation and whether to show, with -1 in place of the formation when a whole side is meant. In
// the ENEMY_ALL row both actors have force 1, so the 2 is the side facing the owner. Without a
// target BOTH still asks for force 2, TARGET_ALL asks for nothing, and both rows log a warning.
TEST_F(VisibilityTest, HealthBarsAreAskedForBySelection) {
    using S = YarvTimeline::HideHPSelection;
    struct Case {
        S selection;
        int ownerForce;
        bool withTarget;
        std::vector<std::string> calls;  // entry, then leave
    } cases[] = {
        {S::SELF_OTHER, 2, true, {"Battle.ShowHpBar(2,3,false,true)", "Battle.ShowHpBar(2,3,true,true)"}},
        {S::ENEMY_ALL, 1, true, {"Battle.ShowHpBar(2,-1,false)", "Battle.ShowHpBar(2,-1,true)"}},
        {S::TARGET, 2, true, {"Battle.ShowHpBar(1,5,false)", "Battle.ShowHpBar(1,5,true)"}},
        {S::BOTH, 2, false, {"Battle.ShowHpBar(2,-1,false)", "Battle.ShowHpBar(2,-1,true)"}},
        {S::TARGET_ALL, 2, false, {}},
    };
    for (const Case& c : cases) {
        engine::World::Reset();
        // The runtime's list would otherwise still hold the calls of the case before, and the
        // comparison below is for the whole list.
        runtime().calls.clear();
        engine::TimelineBuilder tb("t");
        tb.Track("YarvHideHPBarTrack", "bars")
            .Clip("YarvHideHPBarClip", 0, 1, "YarvHideHPBarData", {{"hideSelection", static_cast<int>(c.selection)}});
        tb.Duration(2);
        Make(tb);
        Owner(ActorObject("Owner", c.ownerForce, 3));
        if (c.withTarget) Target(ActorObject("Target", 1, 5));
        engine::ScopedLogCapture cap;
        ctrl->Play();
        // The clip ends at 1 s, so by now the list holds the entry call and the leave call, which
        // differ only in the show value.
        At(1.5);
        EXPECT_EQ(Calls(), c.calls) << static_cast<int>(c.selection);
        EXPECT_EQ(cap->Contains(engine::LogLevel::Warning, "Can not find targetActor"), !c.withTarget);
        ctrl->Stop();
    }
}

// The first part has an owner but no target, and then the clip does nothing at all. The second
// part has both, on the same force, and runs two tracks side by side to see their script calls
// together.
TEST_F(VisibilityTest, PetsNeedBothActorsAndHideThroughTheScriptsOrDirectly) {
    using S = YarvTimeline::HideSelection;
    {
        engine::TimelineBuilder tb("t");
        tb.Track("YarvHidePetsTrack", "pets")
            .Clip("YarvHidePetsClip", 0, 1, "YarvHidePetsData", {{"HideType", static_cast<int>(S::SELF)}});
        Make(tb.Duration(2));
        engine::SceneObject* owner = ActorObject("Owner");
        Owner(owner);
        ctrl->Play();
        EXPECT_TRUE(owner->activeSelf()) << "without a target not even SELF hides";
        EXPECT_TRUE(runtime().calls.empty());
        ctrl->Stop();
    }
    engine::World::Reset();
    engine::TimelineBuilder tb("t");
    tb.Track("YarvHidePetsTrack", "pets")
        .Clip("YarvHidePetsClip", 0, 1, "YarvHidePetsData", {{"HideType", static_cast<int>(S::TARGET_OTHER)}});
    tb.Track("YarvHidePetsTrack", "roles")
        .Clip("YarvHidePetsClip", 0, 1, "YarvHidePetsData", {{"HideType", static_cast<int>(S::TARGET_ROLE)}});
    Make(tb.Duration(2));
    engine::SceneObject *owner = ActorObject("Owner", 2), *target = ActorObject("Target", 2);
    // Switched off beforehand, so that finding the owner active later proves the track turned it
    // on and did not merely leave it alone.
    owner->SetActive(false);
    Owner(owner);
    Target(target);
    ctrl->Play();
    EXPECT_TRUE(owner->activeSelf()) << "on the target's own force the owner stays in view";
    // The target's role and pet are hidden through script calls, so its own object stays active.
    EXPECT_TRUE(target->activeSelf());
    At(1.5);
    // Both tracks make their entry calls inside ctrl->Play and their leave calls once the clips
    // end at 1 s, in the same order. The 2 is the force both actors share.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Battle.ShowPet(2,false)", "Battle.ShowRole(2,false)",
                                                 "Battle.ShowPet(2,true)", "Battle.ShowRole(2,true)"}));
}

}  // namespace
}  // namespace trackstest
