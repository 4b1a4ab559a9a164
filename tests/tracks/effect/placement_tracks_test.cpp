// The activation and placement tracks, played by a player over the stand-alone environment: what they
// switch, move, scale or weigh during a clip, and what is back when the clip or the play ends.

#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/epsilon.hpp>

#include "actor/animation/lookat/FastIKLook.h"
#include "actor/core/ActorCtrl.h"
#include "engine/log/Log.h"
#include "tests/tracks/TracksFixture.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline/player/TmlDynamicAsset.h"
#include "tracks/effect/ActivationTracks.h"
#include "tracks/effect/PlacementTracks.h"

namespace frametest {
namespace {

using nlohmann::json;

bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// Owner and actor are optional: a test that leaves one null gets a controller without it, which is
// how the missing-target messages are provoked.
class PlacementTest : public FrameTest {
protected:
    // Runs before each test; a test that resets the world in a loop does not repeat it.
    void SetUp() override {
        FrameTest::SetUp();
        Types();
    }
    // One clip [1, 3) of the family on one track; `easeIn` seconds of blend-in.
    void Play(const std::string& family, json track, json data, double easeIn = 0) {
        engine::TimelineBuilder tb("t");
        auto t = tb.Track(family + "Track", "track");
        for (auto& [k, v] : track.items()) t.Field(k, v);
        // The blend-out is fixed at 0, so a clip drops from full weight to nothing at its end.
        t.Clip(family + "Clip", 1, 2, family + "Data", data).Ease(easeIn, 0);
        Make(tb.Duration(5));
        if (owner) ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        // The controller's actor list holds at most this one entry, at index 0.
        if (actor) ctrl->actors.emplace_back(actor);
        ctrl->Play();
    }
    static engine::SceneObject* Actor(const std::string& name) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->AddComponent<YarvTimeline::DefaultActor>();
        return o;
    }
    engine::SceneObject* owner = nullptr;
    engine::SceneObject* actor = nullptr;
};

// The owner starts switched off. Only the cases with value true can show a difference after the
// clip: the object goes off again, or stays on when it is left as is.
TEST_F(PlacementTest, AnActivatedObjectTakesTheClipsStateAndGetsItsOwnBackUnlessLeftAsIs) {
    struct Case {
        bool value;
        bool leaveAsIs;
        bool after;
    } cases[] = {{false, false, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        engine::World::Reset();
        owner = Actor("Owner");
        owner->SetActive(false);
        Play("YarvSceneObjectActivate", {{"leaveAsIs", c.leaveAsIs}}, {{"value", c.value}});
        At(0.5);
        EXPECT_FALSE(owner->activeSelf());
        At(2);
        EXPECT_EQ(owner->activeSelf(), c.value) << c.value << c.leaveAsIs;
        At(3.5);
        EXPECT_EQ(owner->activeSelf(), c.after) << c.value << c.leaveAsIs;
    }
}

TEST_F(PlacementTest, ActivationWithoutTargetsOrWithAWrongPathSaysSo) {
    owner = Actor("Owner");
    engine::SceneObject::Create("Node", owner->transform());
    {
        // The inner scope ends this capture before the next one opens, so each search sees the
        // messages of its own play.
        engine::ScopedLogCapture cap;
        Play("YarvSceneObjectActivate", {{"useTag", true}, {"simpleTag", "NoSuchTag"}}, {{"value", false}});
        At(2);
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Failed to find target"));
        // With no target found, nothing is switched, unlike the wrong path below, which falls back
        // to the root object.
        EXPECT_TRUE(owner->activeSelf());
        ctrl->Stop();
    }
    engine::ScopedLogCapture cap;
    Play("YarvSceneObjectActivate", {{"replacePath", "Nope/Node"}}, {{"value", false}});
    At(2);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error,
                              "YarvSceneObjectActivateTrack路径查找失败： 根节点Owner  查找路径Nope/Node"));
    // The whole object takes the switch, which shows the author the path is wrong.
    EXPECT_FALSE(owner->activeSelf());
    At(3.5);
    EXPECT_TRUE(owner->activeSelf());
}

// Nothing is played; the assets are collected straight from the built timeline. The second entry
// selects index 4 though no actors are given, and must still be listed with a null actor.
TEST_F(PlacementTest, APreloadTrackDeclaresEveryEntryInOrderEvenWithoutItsActor) {
    owner = Actor("Owner");
    engine::TimelineBuilder tb("t");
    tb.Track("YarvResPreloadTrack", "preload")
        .Field("AniInfos", json::array({{{"AniState", "Attack"}, {"Target", {{"target", 0}}}},
                                        {{"AniState", "Win"}, {"Target", {{"target", 2}, {"index", 4}}}}}));
    Make(tb.Duration(1));
    const auto assets = ctrl->CollectDynamicAssets(owner, nullptr, nullptr);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].AssetType, YarvTimeline::AssetTypes::AniClip);
    EXPECT_EQ(assets[0].Name, "Attack");
    EXPECT_EQ(assets[0].Actor, ctrl->GetActor(owner));
    EXPECT_EQ(assets[1].AssetType, YarvTimeline::AssetTypes::AniClip);
    EXPECT_EQ(assets[1].Name, "Win");
    EXPECT_EQ(assets[1].Actor, nullptr);
}

// An actor with resident effects up in the slots Common, Special1 and Special3.
struct EffectActor {
    EffectActor() {
        object = engine::SceneObject::Create("Owner");
        actor = object->AddComponent<YarvGame::Actor::ActorCtrl>();
        engine::SceneObject* fx = engine::SceneObject::CreateTemplate("Aura");
        for (Slot slot : {Slot::Common, Slot::Special1, Slot::Special3}) {
            auto entry = std::make_shared<YarvGame::Actor::SpecialEffect>();
            entry->node = engine::Handle<engine::Transform>(object->transform());
            entry->effect = engine::Handle<engine::SceneObject>(fx);
            entry->type = slot;
            list.push_back(entry);
            // The list grows by one entry per pass and is handed over whole, with the slot saying
            // which entry to create.
            actor->m_specialEffectMgr.CreateSpecialEffect(&list, slot);
        }
    }
    using Slot = YarvGame::Actor::SpecialEffectType;
    // Valid only for the slots filled by the constructor, since at() throws for a slot that has no
    // entry.
    bool Shown(Slot slot) const {
        return actor->m_specialEffectMgr.specialEffectDict().at(slot).front()->instanceEffect->activeSelf();
    }
    engine::SceneObject* object = nullptr;
    YarvGame::Actor::ActorCtrl* actor = nullptr;
    YarvGame::Actor::SpecialEffectCtrl::EffectList list;
};

// Types 1 and 3 must switch off Special1 and Special3, while Common shows that the rest is left
// alone.
TEST_F(PlacementTest, HiddenResidentEffectsComeBackAfterTheClipUnlessLeftAsIs) {
    using Slot = EffectActor::Slot;
    for (bool leaveAsIs : {false, true}) {
        engine::World::Reset();
        EffectActor fx;
        owner = fx.object;
        Play("YarvHideActorEffect", json::object(), {{"HideTypes", json::array({1, 3})}, {"LeaveAsIs", leaveAsIs}});
        At(2);
        EXPECT_FALSE(fx.Shown(Slot::Special1));
        EXPECT_FALSE(fx.Shown(Slot::Special3));
        EXPECT_TRUE(fx.Shown(Slot::Common));
        At(3.5);
        // Ending the play must not bring back effects that were to be left as they are, so the
        // check comes after the stop.
        ctrl->Stop();
        EXPECT_EQ(fx.Shown(Slot::Special1), !leaveAsIs);
        EXPECT_EQ(fx.Shown(Slot::Special3), !leaveAsIs);
        EXPECT_TRUE(fx.Shown(Slot::Common));
    }
    engine::World::Reset();
    // Still points to an object of the world that was just reset, so it has to be cleared before
    // Play tests it.
    owner = nullptr;
    engine::ScopedLogCapture cap;
    Play("YarvHideActorEffect", json::object(), {{"HideTypes", json::array({1})}});
    At(2);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[TML-HideActorEffect] 找不到要隐藏特效的目标单位：SELF"));
}

// The clip starts at 1 with a blend-in of 2 seconds, so at 2 the weight is 0.5 and the actor
// stands halfway between its own x = 0 and the clip's x = 2. Its hidden state is back as soon as
// the clip is left; the position is checked after the stop.
TEST_F(PlacementTest, AHiddenTheaterActorIsShownAtItsBlendedSpotWhileItsClipPlays) {
    actor = Actor("Hero");
    actor->SetActive(false);
    Play("YarvTheaterActor", json::object(), {{"actorPos", json::array({2, 0, 0})}, {"rotCtrl", false}}, 2);
    At(2);  // halfway through the blend-in
    EXPECT_TRUE(actor->activeSelf());
    EXPECT_TRUE(Near(actor->transform()->position(), {1, 0, 0}));
    At(3.5);
    EXPECT_FALSE(actor->activeSelf());
    ctrl->Stop();
    EXPECT_TRUE(Near(actor->transform()->position(), {0, 0, 0}));
    EXPECT_FALSE(actor->activeSelf());
}

TEST_F(PlacementTest, TheTheaterActorsSecondObjectFollowsItsSpotAndTurnAndGoesBackWithIt) {
    actor = Actor("Hero");
    actor->transform()->SetPosition({0, 0, 4});
    engine::SceneObject* follower = engine::SceneObject::Create("Follower");
    Play("YarvTheaterActor", {{"selectNode", "Follower"}},
         {{"actorPos", json::array({2, 0, 0})}, {"actorRotation", json::array({0, 90, 0})}});
    At(2);
    EXPECT_TRUE(Near(actor->transform()->position(), {2, 0, 0}));
    EXPECT_TRUE(Near(follower->transform()->position(), {2, 0, 0}));
    EXPECT_TRUE(Near(actor->transform()->localEulerAngles(), {0, 90, 0}));
    EXPECT_TRUE(Near(follower->transform()->localEulerAngles(), {0, 90, 0}));
    ctrl->Stop();
    EXPECT_TRUE(Near(actor->transform()->position(), {0, 0, 4}));
    // The follower was not placed at z = 4 by the test; it ends there because it goes along with
    // the actor even when the actor is put back.
    EXPECT_TRUE(Near(follower->transform()->position(), {0, 0, 4}));
    EXPECT_TRUE(Near(actor->transform()->eulerAngles(), {0, 0, 0}));
}

TEST_F(PlacementTest, TheTheaterTrackWarnsAtEveryFrameWithoutItsActor) {
    Play("YarvTheaterActor", json::object(), {{"actorPos", json::array({2, 0, 0})}});
    // Opened after the play has started, so only warnings from the two steps count. At least two
    // are needed to show that the warning is repeated and not given once.
    engine::ScopedLogCapture cap;
    At(2);
    At(2.5);
    size_t warnings = 0;
    for (const auto& line : cap->Texts(engine::LogLevel::Warning))
        if (line.find("目标选择失败，请检查按现有配置，能否找得到目标") != std::string::npos) ++warnings;
    EXPECT_GE(warnings, 2u);
}

// The clip's value is a factor on the object's own scale {2, 1, 3}. At 1.25 the weight is 0.25, so
// the factor is 1 + 0.25 * (2 - 1) = 1.25; at full weight it is 2.
TEST_F(PlacementTest, AScaleFollowsTheWeightAndStaysAtTheClipsEndUntilThePlayEnds) {
    owner = Actor("Owner");
    owner->transform()->SetLocalScale({2, 1, 3});
    Play("YarvTransScale", json::object(), {{"OriginalScale", 1}, {"TargetScale", 2}}, 1);
    At(1.25);  // weight 0.25
    EXPECT_TRUE(Near(owner->transform()->localScale(), 1.25f * glm::vec3(2, 1, 3)));
    // A step at full weight before the clip is left, so that the scale that stays on is the target
    // scale and not a half-blended one.
    At(2.5);
    At(3.5);  // left without a blend-out
    EXPECT_TRUE(Near(owner->transform()->localScale(), 2.0f * glm::vec3(2, 1, 3)));
    ctrl->Stop();
    EXPECT_TRUE(Near(owner->transform()->localScale(), {2, 1, 3}));
}

// The original weight 1 and the clip's weight 0 meet at 1 * 0.5 + 0 * 0.5 = 0.5 halfway through
// the blend-in. The component sits on a child, so it has to be found below the selected owner.
TEST_F(PlacementTest, TheLookWeightBlendsTheClipsWeightWithTheOriginalOne) {
    owner = Actor("Owner");
    auto* look = engine::SceneObject::Create("Head", owner->transform())->AddComponent<YarvGame::Runtime::FastIKLook>();
    look->weight = 1.0f;
    Play("YarvFastIKLookControl", {{"target", {{"target", 0}}}}, {{"weight", 0}}, 2);
    At(2);  // input weight 0.5
    EXPECT_NEAR(look->weight, 0.5f, 1e-4f);
    ctrl->Stop();
    EXPECT_FLOAT_EQ(look->weight, 1.0f);
}

// Both passes share one world and the same owner, so the second is sound only if the first gave
// back parent and position.
TEST_F(PlacementTest, AChangedParentHoldsTheObjectAtItsOriginAndGivesItBack) {
    owner = Actor("Owner");
    engine::SceneObject* home = engine::SceneObject::Create("Home");
    owner->transform()->SetParent(home->transform(), false);
    owner->transform()->SetPosition({1, 2, 3});
    engine::SceneObject* seat = engine::SceneObject::Create("Seat");
    seat->transform()->SetPosition({5, 0, 0});

    for (const std::string parent : {"", "Seat"}) {
        Play("YarvChangeParentNode", json::object(), {{"parent", parent}});
        At(2);
        if (parent.empty()) {
            EXPECT_EQ(owner->transform()->parent(), home->transform());
            EXPECT_TRUE(Near(owner->transform()->position(), {1, 2, 3}));
        } else {
            EXPECT_EQ(owner->transform()->parent(), seat->transform());
            // The owner takes the seat's own place, which means its position relative to the new
            // parent is zero and its old {1, 2, 3} is not carried over.
            EXPECT_TRUE(Near(owner->transform()->position(), {5, 0, 0}));
        }
        At(3.5);
        EXPECT_EQ(owner->transform()->parent(), home->transform()) << parent;
        EXPECT_TRUE(Near(owner->transform()->position(), {1, 2, 3})) << parent;
        // Ends this play before the next pass builds another timeline for the same owner.
        ctrl->Stop();
    }
}

}  // namespace
}  // namespace frametest
