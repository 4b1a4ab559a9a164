/*
 * Checks how an effect object follows a timeline: through hooks on its own component and through
 * playables made for its animators and particle systems. The hook tests send calls through
 * TimelineMonoBaseCtrl or Lua and compare the recorded order. The simulator tests build a graph
 * with a target playable and let EffectSimulator attach one input per driven part. They then
 * inspect those inputs or set the target's time and evaluate the graph. The world is reset around
 * each test, so objects don't carry over.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleControlPlayable.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "timeline/player/EffectSimulator.h"
#include "timeline/player/TimelineMonoBase.h"

namespace {

using YarvTimeline::AnimatorSimulatorPlayable;
using YarvTimeline::EffectSimulator;
using YarvTimeline::TimelineMonoBaseCtrl;

// Records each hook as a word, and the bool argument picks between two words, so one list shows
// both the order of calls and their arguments.
struct Hooks : YarvTimeline::TimelineMonoBase {
    std::vector<std::string> got;
    void OnTimelinePrepare() override { got.push_back("prepare"); }
    void OnTimelinePlay(bool isPlay) override { got.push_back(isPlay ? "play" : "stop"); }
    void OnTimelineRelease() override { got.push_back("release"); }
    void OnTimelinePause(bool isPause) override { got.push_back(isPause ? "pause" : "resume"); }
    void OnTimelineDestory() override { got.push_back("destroy"); }
};

class SimulatorTest : public ::testing::Test {
protected:
    // Objects are created in a global world and never deleted by the tests, so the reset before
    // and after is what removes them.
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
};

TEST_F(SimulatorTest, TheForwarderCallsTheObjectsOwnComponentAndIgnoresTheRest) {
    auto* effect = engine::SceneObject::Create("fx");
    auto* hooks = effect->AddComponent<Hooks>();
    auto* child = engine::SceneObject::Create("child", effect->transform());
    auto* childHooks = child->AddComponent<Hooks>();
    auto* plain = engine::SceneObject::Create("plain");
    auto* withChild = engine::SceneObject::Create("parent");
    // The component sits on a child while the loop passes only the parent. A forwarder that
    // searched downwards would find it and fill its list.
    auto* grandChild = engine::SceneObject::Create("withHooks", withChild->transform());
    auto* hidden = grandChild->AddComponent<Hooks>();

    // The cast gives the null entry the same type as the others, without which the braced list has
    // no single element type. Null and an object without hooks must both pass through all seven
    // calls unharmed.
    for (engine::SceneObject* go : {effect, plain, withChild, static_cast<engine::SceneObject*>(nullptr)}) {
        TimelineMonoBaseCtrl::OnTimelinePrepare(go);
        TimelineMonoBaseCtrl::OnTimelinePlay(go, true);
        TimelineMonoBaseCtrl::OnTimelinePause(go, true);
        TimelineMonoBaseCtrl::OnTimelinePause(go, false);
        TimelineMonoBaseCtrl::OnTimelineRelease(go);
        TimelineMonoBaseCtrl::OnTimelinePlay(go, false);
        TimelineMonoBaseCtrl::OnTimelineDestory(go);
    }
    EXPECT_EQ(hooks->got,
              (std::vector<std::string>{"prepare", "play", "pause", "resume", "release", "stop", "destroy"}));
    EXPECT_TRUE(childHooks->got.empty()) << "a child's component follows its own root, not this call";
    EXPECT_TRUE(hidden->got.empty());
    EXPECT_EQ(TimelineMonoBaseCtrl::GetComponent(withChild), nullptr);
}

TEST_F(SimulatorTest, ScriptsCallTheHooksOfTheComponentTheyHold) {
    auto* hooks = engine::SceneObject::Create("fx")->AddComponent<Hooks>();
    engine::LuaState lua;
    lua.PublishClasses();
    // Passed as the base type, because the hooks are called through TimelineMonoBase and the
    // test's own Hooks type is not published to Lua.
    lua.SetGlobal("fx", engine::LuaObject(static_cast<YarvTimeline::TimelineMonoBase*>(hooks)));
    lua.DoString("fx:OnTimelinePrepare() fx:OnTimelinePause(true) fx:OnTimelineDestory()", "hooks.lua");
    EXPECT_EQ(hooks->got, (std::vector<std::string>{"prepare", "pause", "destroy"}));
}

TEST_F(SimulatorTest, AnEffectGetsOnePlayablePerAnimatorAndRootSystemUnderTheTarget) {
    auto* effect = engine::SceneObject::Create("fx");
    effect->AddComponent<engine::Animator>();
    auto* inactive = engine::SceneObject::Create("inactive", effect->transform());
    // Deactivated before its animator is added, yet it still gets a playable: activity is judged
    // when sampling, not when connecting.
    inactive->SetActive(false);
    inactive->AddComponent<engine::Animator>();
    // Three roots; the second carries a sub-emitter among its children, which is driven through it.
    std::vector<engine::ParticleSystem*> roots;
    for (int i = 0; i < 3; ++i)
        roots.push_back(engine::SceneObject::Create("ps" + std::to_string(i), effect->transform())
                            ->AddComponent<engine::ParticleSystem>());
    auto* sub = engine::SceneObject::Create("sub", roots[1]->transform())->AddComponent<engine::ParticleSystem>();
    // Links the child system as a sub-emitter of the second root. It must not get a playable of
    // its own, or it would be driven twice.
    roots[1]->subEmitters.subEmitters.push_back({engine::Handle<engine::Component>(sub)});

    engine::PlayableGraph graph;
    engine::Playable target = graph.CreatePlayable(nullptr, 0);
    EffectSimulator simulator(&graph);
    simulator.ConnectToPlayableAndPlay(effect, target);

    EXPECT_EQ(simulator.particleList, roots);
    // Two animators and three root systems make five inputs; the sub-emitter would be a sixth.
    ASSERT_EQ(target.GetInputCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(target.GetInputWeight(i), 1.0f) << i;
        const bool animator = target.GetInput(i).GetBehaviourAs<AnimatorSimulatorPlayable>() != nullptr;
        EXPECT_EQ(animator, i < 2) << "animators first, then the systems: " << i;
    }
    // Inputs 0 and 1 are animators, so input 3 is the second particle system, roots[1].
    auto* control = target.GetInput(3).GetBehaviourAs<engine::ParticleControlPlayable>();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->particleSystem.Get(), roots[1]);
    EXPECT_EQ(control->randomSeed, 1u);

    // Disconnecting clears the inputs and the simulator's lists but destroys nothing: the target
    // and its five former inputs add up to 6.
    simulator.DisconnectAndStop(&graph, target);
    EXPECT_TRUE(target.GetInput(0).IsNull());
    EXPECT_TRUE(simulator.animatorList.empty());
    EXPECT_EQ(graph.GetPlayableCount(), 6) << "the made playables stay in the graph";
}

TEST_F(SimulatorTest, TheTargetsTimeDrivesTheSystemsAndTheActiveAnimatorsClips) {
    // The controller and the clip are held by these locals, while the engine objects refer to them
    // through handles, so both must live until the last evaluation.
    auto controller = std::make_unique<engine::AnimatorController>("ctrl", std::vector<uint8_t>{});
    auto clip = engine::AnimationClip::Create("spin", 2.0f);
    controller->animationClips.push_back(engine::Handle<engine::AnimationClip>(clip.get()));
    auto* effect = engine::SceneObject::Create("fx");
    auto* animator = effect->AddComponent<engine::Animator>();
    animator->runtimeAnimatorController = engine::Handle<engine::AnimatorController>(controller.get());
    animator->AddLayer("Base");
    animator->AddState(0, {"spin", "spin", 2.0f, true});
    auto* system = engine::SceneObject::Create("ps", effect->transform())->AddComponent<engine::ParticleSystem>();

    engine::PlayableGraph graph;
    engine::Playable target = graph.CreatePlayable(nullptr, 0);
    // Evaluation starts from the graph's outputs, so the target needs one before its inputs can
    // run.
    graph.CreateOutput("fx").SetSourcePlayable(target);
    EffectSimulator simulator(&graph);
    simulator.ConnectToPlayableAndPlay(effect, target);
    // The sample list is global, so it is emptied after connecting to make sure the single entry
    // checked below comes from this evaluation.
    engine::AnimationSamples().clear();
    target.SetTime(0.75);
    graph.Evaluate();
    ASSERT_EQ(engine::AnimationSamples().size(), 1u);
    EXPECT_EQ(engine::AnimationSamples()[0].clip, "spin");
    EXPECT_FLOAT_EQ(engine::AnimationSamples()[0].time, 0.75f);
    EXPECT_FLOAT_EQ(system->time(), 0.75f);
    // Moves back from 0.75 to 0.25. A system that only ever advanced could not reach the earlier
    // time.
    target.SetTime(0.25);
    graph.Evaluate();
    EXPECT_FLOAT_EQ(system->time(), 0.25f) << "going back starts the simulation over";

    // The object is switched off while its playable stays connected, so the activity check has to
    // happen at each evaluation.
    effect->SetActive(false);
    engine::AnimationSamples().clear();
    target.SetTime(1.0);
    graph.Evaluate();
    EXPECT_TRUE(engine::AnimationSamples().empty()) << "an inactive animator is not sampled";
    // A null animator gives a null playable instead of one that would fail later when evaluated.
    EXPECT_TRUE(AnimatorSimulatorPlayable::Create(graph, nullptr).IsNull());
    graph.Destroy();
}

}  // namespace
