/*
 * Plays a timeline with a single effect clip and checks where the spawned effect sits, how it is
 * scaled and turned, and when it goes away. A test creates its actors first, because the Play
 * helper hands owner and target to the controller before starting it. The clip's settings come in
 * as JSON, At moves the time, and the live effect is read from the mixer found in the director's
 * graph. The helper's clip covers [1, 2), so 1.5 lies inside it and 2.5 after it.
 */
#include <gtest/gtest.h>

#include <string>

#include <glm/gtc/epsilon.hpp>

#include "effects/registry/ZQEffectManager.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/CameraRig.h"
#include "tests/timeline_tracks/TracksFixture.h"
#include "timeline/env/DefaultEnv.h"
#include "timeline_tracks/effect/EffectOnNode.h"

namespace frametest {
namespace {

using nlohmann::json;

// Each of the three components may differ by up to 1e-4, since the values pass through float
// rotations and scales.
bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

class EffectOnNodeTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Types();
        // The effect manager's state is static, so it is opened anew for each test.
        YarvGame::ZQEffectManager::OpenBattleEffectMgr(true);
    }
    static engine::SceneObject* Actor(const std::string& name, int force, glm::vec3 at = glm::vec3(0.0f)) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        auto* actor = o->AddComponent<YarvTimeline::DefaultActor>();
        actor->SetForceId(force);
        o->transform()->SetPosition(at);
        return o;
    }
    // A timeline of one effect clip [1, 2) over the template "Fx", which has one particle system.
    void Play(json data, json track = json::object()) {
        engine::TimelineBuilder tb("t");
        auto t = tb.Track("YarvEffectOnNodeTrack", "fx");
        // Track fields are set one by one, while the clip's data goes in as a whole below.
        for (auto& [k, v] : track.items()) t.Field(k, v);
        t.Clip("YarvEffectOnNodeClip", 1, 1, "YarvEffectOnNodeData", data, {{"realPrefab", "Fx"}});
        Make(tb.Duration(3));
        engine::SceneObject* templ = engine::SceneObject::Create("Fx");
        templ->AddComponent<engine::ParticleSystem>();
        // The template is switched off so that it does not play in the scene itself. It has to be
        // handed to the loader, under the name given in realPrefab, before the controller starts.
        templ->SetActive(false);
        ctrl->resLoader()->Preload(templ);
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->targetActor = engine::Handle<engine::SceneObject>(target);
        ctrl->Play();
    }
    // Null both when the graph has no mixer and when the mixer holds no effect at the current
    // time.
    engine::SceneObject* Effect() {
        auto* m = MixerOf();
        return m ? m->curEffectGo.Get() : nullptr;
    }
    // The graph lists plain playables, so the mixer is found by casting the behaviour of each one.
    // With the single track built by Play, the first match is the right one.
    YarvTimeline::YarvEffectOnNodeMixer* MixerOf() {
        for (engine::Playable p : director->playableGraph()->GetPlayables())
            if (auto* m = p.GetBehaviourAs<YarvTimeline::YarvEffectOnNodeMixer>()) return m;
        return nullptr;
    }
    engine::SceneObject* owner = nullptr;
    engine::SceneObject* target = nullptr;
};

TEST_F(EffectOnNodeTest, MirrorNegatesOffsetAndScaleOnXForTheEnemySideOnly) {
    // targetKind is the raw selector value, 0 for the owner and 2 for Index; m is the sign
    // expected on x.
    struct Case {
        int ownerForce;
        int targetKind;
        float m;
    } cases[] = {{2, 0, -1}, {1, 0, 1}, {2, 2, 1} /* Index with no actors decides nothing */};
    for (const Case& c : cases) {
        // Each row starts from an empty world, so the manager is opened again and both actors are
        // recreated.
        engine::World::Reset();
        YarvGame::ZQEffectManager::OpenBattleEffectMgr(true);
        owner = Actor("Owner", c.ownerForce, {10, 0, 0});
        target = Actor("Target", 3);
        engine::SceneObject* sel = c.targetKind == 0 ? owner : nullptr;
        Play({{"TargetSelect", {{"target", c.targetKind}}},
              {"Mirror", true},
              {"Offset", json::array({1, 2, 0})},
              {"ScaleFactor", json::array({2, 1, 1})}});
        if (!sel) {
            // An Index clip on an empty actor array has no object to sit on either.
            At(1.5);
            EXPECT_EQ(Effect(), nullptr);
            continue;
        }
        At(1.5);
        engine::SceneObject* fx = Effect();
        ASSERT_NE(fx, nullptr) << c.ownerForce;
        // For force 2 the x offset of 1 turns into -1, giving 10 - 1 = 9, and the x scale of 2
        // becomes -2. For force 1 they stay 11 and 2.
        EXPECT_TRUE(Near(fx->transform()->position(), {10 + c.m, 2, 0})) << c.ownerForce;
        EXPECT_TRUE(Near(fx->transform()->localScale(), {2 * c.m, 1, 1})) << c.ownerForce;
    }
}

TEST_F(EffectOnNodeTest, TheTargetsBodyAndTheNodeShapeTheScale) {
    owner = Actor("Owner", 1);
    owner->transform()->SetLocalScale(glm::vec3(1.5f));
    target = Actor("Target", 2, {0, 0, 5});
    // Only the target gets a skin; its bounds give a length factor of 2, while the owner, which
    // has none, gets the neutral factor 1.
    auto* skin = engine::SceneObject::Create("Skin", target->transform())->AddComponent<engine::SkinnedMeshRenderer>();
    skin->localBounds = {glm::vec3(0.0f), glm::vec3(0.5f, 1.8f, 0.5f)};
    EXPECT_FLOAT_EQ(YarvTimeline::YarvEffectOnNodeData::LengthFactor(target), 2.0f);
    EXPECT_FLOAT_EQ(YarvTimeline::YarvEffectOnNodeData::LengthFactor(owner), 1.0f);

    Play({{"TargetSelect", {{"target", 1}}}, {"ScaleByLength", true}});
    At(1.5);
    ASSERT_NE(Effect(), nullptr);
    // The owner's scale of 1.5 times the target's length factor of 2 gives 3 on each axis.
    EXPECT_TRUE(Near(Effect()->transform()->localScale(), glm::vec3(3.0f)));
    ctrl->Stop();

    engine::World::Reset();
    owner = Actor("Owner", 1);
    owner->transform()->SetLocalScale(glm::vec3(1.5f));
    target = Actor("Target", 2, {0, 0, 5});
    // The effect becomes a child of the target, and with the scale reset its local scale is
    // exactly ScaleFactor; the owner's 1.5 does not enter.
    Play({{"TargetSelect", {{"target", 1}}},
          {"IsFollow", true},
          {"IsResetScale", true},
          {"ScaleFactor", json::array({2, 3, 4})}});
    At(1.5);
    ASSERT_NE(Effect(), nullptr);
    EXPECT_EQ(Effect()->transform()->parent(), target->transform());
    EXPECT_TRUE(Near(Effect()->transform()->localScale(), {2, 3, 4}));
}

// The offset puts the effect at z = 5 - 2 = 3, so the selected target at z = 5 lies straight ahead
// along +z. The caster stands at x = -5, and facing it would give the forward vector an x part.
TEST_F(EffectOnNodeTest, BirthForwardFacesTheSelectedObjectOverTheCaster) {
    owner = Actor("Owner", 1, {-5, 0, 0});
    target = Actor("Target", 2, {0, 0, 5});
    Play({{"TargetSelect", {{"target", 1}}},
          {"Offset", json::array({0, 0, -2})},
          {"BirthForward", true},
          {"EffectBirthForward", 1}});
    At(1.5);
    ASSERT_NE(Effect(), nullptr);
    EXPECT_TRUE(Near(Effect()->transform()->forward(), {0, 0, 1}));
}

TEST_F(EffectOnNodeTest, AnEffectIsRegisteredWhileItsClipLastsAndReleasedOnceAtLeave) {
    owner = Actor("Owner", 1);
    target = Actor("Target", 2);
    Play({{"TargetSelect", {{"target", 1}}}, {"IsFollow", true}});
    At(1.5);
    engine::SceneObject* fx = Effect();
    ASSERT_NE(fx, nullptr);
    // Searching backwards from position 0 is a prefix test: the spawned object may have more after
    // the template's name.
    EXPECT_EQ(fx->name().rfind("Fx", 0), 0u);
    ASSERT_EQ(YarvGame::ZQEffectManager::effectDict().size(), 1u);
    // This reference points into the manager's list and must not be used once leaving the clip has
    // emptied it.
    const auto& entry = YarvGame::ZQEffectManager::effectDict()[0];
    EXPECT_EQ(entry.effectGo.Get(), fx);
    EXPECT_TRUE(entry.params.IsSame(YarvGame::EffectType::FollowActor, 2, 0));

    auto* ps = fx->GetComponent<engine::ParticleSystem>();
    // A speed given to the mixer has to reach the particle system of the live effect.
    MixerOf()->OnParticleSpeed(0);
    EXPECT_EQ(ps->main.simulationSpeed, 0.0f);
    auto* data = [&] {
        for (engine::Playable p : director->playableGraph()->GetPlayables())
            if (auto* d = p.GetBehaviourAs<YarvTimeline::YarvEffectOnNodeData>()) return d;
        return static_cast<YarvTimeline::YarvEffectOnNodeData*>(nullptr);
    }();
    // Taken while the clip is active, so that the release can still be checked on it after the
    // clip has been left.
    auto res = data->res;
    At(2.5);
    EXPECT_TRUE(res->isReleased());
    EXPECT_TRUE(YarvGame::ZQEffectManager::effectDict().empty());
    EXPECT_EQ(Effect(), nullptr);
}

TEST_F(EffectOnNodeTest, AClipWithoutATemplateIsReportedAndSpawnsNothing) {
    owner = Actor("Owner", 1);
    // Built by hand because the Play helper always supplies a template; this clip has neither data
    // nor realPrefab and starts at 0.
    engine::TimelineBuilder tb("t");
    tb.Track("YarvEffectOnNodeTrack", "fx").Clip("YarvEffectOnNodeClip", 0, 1, "YarvEffectOnNodeData");
    Make(tb.Duration(2));
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
    // Opened before Play, so the error is caught whether it comes at the start or on entering the
    // clip.
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(0.5);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "空引用报错：YarvEffectOnNodeClip面板中Prefab字段未赋值！"));
    EXPECT_EQ(Effect(), nullptr);
}

}  // namespace
}  // namespace frametest
