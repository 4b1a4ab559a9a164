// The play-actor-on-node track over the stand-alone environment: a summoned actor spawned at a node, placed,
// moved to a layer and published for the clip, its state's clip following the clip's time in a graph of the
// track's own, and everything given back at the leave.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <glm/gtc/epsilon.hpp>

#include "actor/core/ActorCtrl.h"
#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/playables/ClipPlayables.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/tracks/TracksFixture.h"
#include "timeline/player/YarvTimelineUtils.h"
#include "tracks/effect/EffectOnNode.h"
#include "tracks/effect/PlayActorOnNode.h"
#include "tracks/presentation/TimelineCtrlWithAnimator.h"

namespace frametest {
namespace {

using nlohmann::json;

// Drives a play-actor clip through a timeline and checks the spawned actor while the clip runs and
// after it ends. PlayClip builds the timeline, the owner and the template actor, then starts the
// play; At moves the time and Mixer() finds the track's behaviour in the played graph. The actor
// is gone once its clip is left, so the Witness component on it copies its last state into the
// fixture's Given through g_given, which SetUp sets and TearDown clears. The last test needs no
// timeline and works through a Lua script.
bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

// What the summoned actor looks like when its loader takes it back.
struct Given {
    // The defaults differ from what the checks after the leave expect (-1 against 0, scale 0
    // against 2, false against true), so a Witness that did not run makes them fail.
    int layer = -1;
    glm::vec3 scale{0.0f};
    bool animatorManual = false;
};
Given* g_given = nullptr;

// Travels with the template: a clone of the actor carries its own copy, whose OnDestroy reads the
// layer, the scale and the animator's mode at the last moment. The object must also have an
// Animator, since the result of GetComponent is used without a check.
struct Witness : engine::Component {
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Witness>(*this); }
    void OnDestroy() override {
        if (!g_given) return;
        g_given->layer = sceneObject()->layer();
        g_given->scale = transform()->localScale();
        g_given->animatorManual = sceneObject()->GetComponent<engine::Animator>()->graphTimeManual();
    }
};

class PlayActorTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Types();
        // Layer names are global state: the clip gives its layer by this text, the first test
        // expects number 9 for it, and TearDown resets the names for the tests that follow.
        engine::LayerMask::SetLayerName(9, "Summon");
        g_given = &given;
        // Shares its name with the AniStateName of the first test, which expects exactly this clip
        // to be played for that state.
        summonClip = engine::AnimationClip::Create("Summon", 2);
        controller = std::make_unique<engine::AnimatorController>("ctrl", std::vector<uint8_t>{});
        controller->animationClips.emplace_back(summonClip.get());
    }
    void TearDown() override {
        // Cleared before the base teardown, so that a Witness destroyed from here on returns early
        // and does not write into a fixture that is going away.
        g_given = nullptr;
        FrameTest::TearDown();
        engine::LayerMask::Reset();
    }
    // The owner at (1, 0, 0) facing +x; one clip [1, 3) with clip-in 0.5 over the template "Imp".
    void PlayClip(json data) {
        owner = engine::SceneObject::Create("Owner");
        owner->AddComponent<YarvTimeline::DefaultActor>();
        owner->transform()->SetPosition({1, 0, 0});
        owner->transform()->SetEulerAngles({0, 90, 0});
        engine::TimelineBuilder tb("t");
        tb.Track("YarvPlayActorOnNodeTrack", "imp")
            .Clip("YarvPlayActorOnNodeClip", 1, 2, "YarvPlayActorOnNodeData", data)
            .ClipIn(0.5);
        // Make goes before the lines that use ctrl; the template is then preloaded and the owner
        // cast before Play, so that both are in place when the clip is entered.
        Make(tb.Duration(4));
        engine::SceneObject* templ = engine::SceneObject::Create("Imp");
        // A scale other than one shows whether ScaleFactor multiplies the actor's own scale or
        // replaces it: (2, 2, 2) times (1, 2, 3) gives (2, 4, 6).
        templ->transform()->SetLocalScale({2, 2, 2});
        templ->AddComponent<YarvGame::Actor::ActorCtrl>();
        templ->AddComponent<engine::Animator>()->runtimeAnimatorController =
            engine::Handle<engine::AnimatorController>(controller.get());
        templ->AddComponent<Witness>();  // left active, so that its copies are destroyed as live objects
        ctrl->resLoader()->Preload(templ);
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->Play();
    }
    YarvTimeline::YarvPlayActorOnNodeMixer* Mixer() {
        // The graph is used without a check, so call this after PlayClip. With a single track the
        // first match is the right one; null means that no playable carries the mixer.
        for (engine::Playable p : director->playableGraph()->GetPlayables())
            if (auto* m = p.GetBehaviourAs<YarvTimeline::YarvPlayActorOnNodeMixer>()) return m;
        return nullptr;
    }

    Given given;
    std::unique_ptr<engine::AnimationClip> summonClip;
    std::unique_ptr<engine::AnimatorController> controller;
    engine::SceneObject* owner = nullptr;
};

TEST_F(PlayActorTest, TheStatesClipFollowsTheClipsTimeInTheTracksOwnGraphAndAllIsGivenBackAtTheLeave) {
    PlayClip({{"Prefab", "Imp"},
              {"Layer", "Summon"},
              {"AniStateName", "Summon"},
              {"ScaleFactor", {1, 2, 3}},
              {"DynamicActorIdx", 2}});
    At(1.5);
    YarvTimeline::YarvPlayActorOnNodeMixer* mixer = Mixer();
    ASSERT_NE(mixer, nullptr);
    engine::SceneObject* imp = mixer->spawned();
    ASSERT_NE(imp, nullptr);
    EXPECT_EQ(imp->layer(), 9);
    EXPECT_TRUE(Near(imp->transform()->localScale(), {2, 4, 6}));
    // The clip's DynamicActorIdx of 2 becomes a key in ctrl->DynamicActors, and a DynamicIndex
    // target with the same index resolves to the spawned actor.
    YarvTimeline::TargetSelect dynamic{YarvTimeline::CmtTarget::DynamicIndex, 2};
    EXPECT_EQ(YarvTimeline::YarvTimelineUtils::GetTarget(dynamic, ctrl), imp);

    auto* animator = imp->GetComponent<engine::Animator>();
    EXPECT_TRUE(animator->graphTimeManual());
    ASSERT_TRUE(mixer->graph()->IsPlaying());
    EXPECT_EQ(mixer->graph()->GetEditorName(), "PlayActorMixer");
    auto* clip = engine::AnimationClipPlayable::Of(mixer->clipPlayable());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->clip.Get(), summonClip.get());
    ASSERT_EQ(mixer->graph()->GetOutputCount(), 1);
    EXPECT_EQ(mixer->graph()->GetOutput(0).name(), "Summon");
    EXPECT_EQ(mixer->graph()->GetOutput(0).GetTarget(), animator);
    EXPECT_NEAR(mixer->clipPlayable().GetTime(), 1.0, 1e-6) << "0.5 into the clip plus its clip-in of 0.5";
    // 2.25 is 1.25 s into the clip; with the clip-in of 0.5 the state's clip stands at 1.75.
    At(2.25);
    EXPECT_NEAR(mixer->clipPlayable().GetTime(), 1.75, 1e-6);

    // Past the clip's end at 3 but before the timeline's end at 4, so it is the leave of the clip
    // that gives things back. The actor is destroyed by it: imp and animator must not be used
    // below.
    At(3.5);
    EXPECT_EQ(mixer->spawned(), nullptr);
    // Written by the Witness on the spawned copy; the template is still alive here, so its own
    // Witness has not overwritten the values.
    EXPECT_EQ(given.layer, 0) << "the actor's own layer again";
    EXPECT_TRUE(Near(given.scale, {2, 2, 2}));
    EXPECT_TRUE(given.animatorManual) << "it stays on manual time when it goes back";
    // The mixer outlives the actor because it belongs to the director's graph; its own graph is
    // stopped and has lost its output.
    EXPECT_FALSE(mixer->graph()->IsPlaying());
    EXPECT_EQ(mixer->graph()->GetOutputCount(), 0);
    EXPECT_EQ(ctrl->DynamicActors.count(2), 0u);
}

// Both placements start from the owner at (1, 0, 0) turned by 90 degrees. Attached, LocalPos (0,
// 1, 0) gives the world position (1, 1, 0), and the scale reset to 1 times 2 gives 2 on x. Free,
// 0.5 on x times the template's scale of 2 is an offset of 1, so x becomes 2; the facing does not
// turn that offset, while 90 plus 10 gives the angle 100.
TEST_F(PlayActorTest, PlacementAttachedToTheNodeOrFacingAlongIt) {
    struct Case {
        json data;
        glm::vec3 position;
        glm::vec3 euler;
        glm::vec3 localScale;
        bool attached;
    } cases[] = {
        // Attached: the local pose as authored, the scale reset then multiplied.
        {{{"FollowNode", true}, {"IsResetScale", true}, {"LocalPos", {0, 1, 0}}, {"ScaleFactor", {2, 1, 1}}},
         {1, 1, 0},
         {0, 90, 0},
         {2, 1, 1},
         true},
        // Free: the offset in the actor's own scaled frame, facing the node's forward plus the rotation offset.
        {{{"LocalPos", {0.5f, 0, 0}}, {"LocalRot", {0, 10, 0}}}, {2, 0, 0}, {0, 100, 0}, {2, 2, 2}, false},
    };
    for (const Case& c : cases) {
        json data = c.data;
        data["Prefab"] = "Imp";
        PlayClip(data);
        At(1.5);
        engine::SceneObject* imp = Mixer()->spawned();
        ASSERT_NE(imp, nullptr);
        EXPECT_TRUE(Near(imp->transform()->position(), c.position)) << c.data.dump();
        EXPECT_TRUE(Near(imp->transform()->eulerAngles(), c.euler)) << c.data.dump();
        EXPECT_TRUE(Near(imp->transform()->localScale(), c.localScale)) << c.data.dump();
        EXPECT_EQ(imp->transform()->parent() == owner->transform(), c.attached) << c.data.dump();
        EXPECT_FALSE(imp->GetComponent<engine::Animator>()->graphTimeManual()) << "no state: its own clock";
        ctrl->Stop();
        // Drops this case's owner and template, so that the next PlayClip does not add a second
        // pair under the same names. The animation clip and the controller belong to the fixture
        // and stay.
        engine::World::Reset();
    }
}

TEST_F(PlayActorTest, AClipWithoutATemplateIsReportedAndSpawnsNothing) {
    // Opened before PlayClip, so that errors logged while the play is built or started are
    // captured as well as those from At.
    engine::ScopedLogCapture cap;
    PlayClip(json::object());
    At(1.5);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "YarvPlayActorOnNodeClip面板中Prefab字段未赋值！"));
    EXPECT_EQ(Mixer()->spawned(), nullptr);
}

// What the scripts reach of the spawning tracks' data and of the animator-driven player's loader.
TEST_F(PlayActorTest, ScriptsSeeTheSelectorAndSpawnOfNodeDataAndSpawnThroughTheLoader) {
    engine::SceneObject* templ = engine::SceneObject::Create("Imp");
    auto* holder = engine::SceneObject::Create("Holder")->AddComponent<YarvTimeline::TimelineCtrlWithAnimator>();
    holder->resLoader()->Preload(templ);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("holder", engine::LuaObject(holder));
    // The results are left in globals because GetPath reads them after the script has ended, when
    // its locals are gone. The changed selector is written back to d before it is read again, so
    // the check holds whether the getter hands out a copy or the object itself.
    lua.DoString(R"(
        local d = YarvEffectOnNodeData.New()
        noSpawn = d.res == nil
        local select = d.TargetSelect
        firstKind = select.target == YarvTimeline.CmtTarget.SELF
        select.target = YarvTimeline.CmtTarget.DynamicIndex
        select.index = 3
        d.TargetSelect = select
        kind = d.TargetSelect.target == YarvTimeline.CmtTarget.DynamicIndex
        index = d.TargetSelect.index
        local res = holder.resLoader:Generate("Imp", Vector3.New(1, 2, 3), Quaternion.identity)
        spawned = res.SceneObject.name
        res:Release()
        released = res.isReleased
        text = tostring(d) ~= nil
    )");
    EXPECT_TRUE(lua.GetPath("noSpawn").AsBool());
    EXPECT_TRUE(lua.GetPath("firstKind").AsBool());
    EXPECT_TRUE(lua.GetPath("kind").AsBool());
    EXPECT_EQ(lua.GetPath("index").AsNumber(), 3);
    // The suffix shows that the loader returned a copy and not the preloaded template.
    EXPECT_EQ(lua.GetPath("spawned").AsString(), "Imp(Clone)");
    EXPECT_TRUE(lua.GetPath("released").AsBool());
    EXPECT_TRUE(lua.GetPath("text").AsBool());
}

}  // namespace
}  // namespace frametest
