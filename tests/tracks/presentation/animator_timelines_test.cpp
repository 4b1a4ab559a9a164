/*
 * Checks how TimelineCtrlWithAnimator plays timeline templates, both when asked directly and when
 * an animator enters or leaves a state. The fixture puts such a player on Hero and makes its
 * templates as inactive objects with a director and a timeline controller. Stop handlers and a
 * stub loader write into one shared list, so a test can compare the order in which things end. Two
 * tests call PlayTimeLine themselves, one attaches a state behaviour by hand, and the last
 * restores the animator, its states and the player from JSON and plays on a copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/resource/LocalResources.h"
#include "engine/anim/Animator.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/Player.h"
#include "engine/log/Log.h"
#include "tests/tracks/TracksFixture.h"
#include "timeline/install/Install.h"
#include "tracks/install/Install.h"
#include "tracks/presentation/TimelineCtrlWithAnimator.h"

namespace frametest {
namespace {

// Global because the loader stub and the stop handlers both append to it, and the order between
// them is what gets compared. SetUp clears it, as entries would otherwise carry over to the next
// test.
std::vector<std::string> events;

// Loads as its base class does; Release is replaced entirely and just leaves a note.
struct NotedLoader : YarvTimeline::DefaultResLoader {
    void Release() override { events.push_back("release"); }
};
struct LoaderEnv : BrainEnv {
    std::shared_ptr<YarvTimeline::IResLoader> CreateResLoader() override { return std::make_shared<NotedLoader>(); }
};

class AnimatorTimelinesTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        events.clear();
        // Set before the player is added to Hero, so the loader it gets from the environment is a
        // noted one.
        YarvTimeline::YarvTimelineCtrl::SetEnv(std::make_shared<LoaderEnv>());
        hero = engine::SceneObject::Create("Hero");
        player = hero->AddComponent<YarvTimeline::TimelineCtrlWithAnimator>();
        player->owner = engine::Handle<engine::SceneObject>(hero);
    }
    // An inactive timeline template of 5 s, looping over a range when asked.
    static engine::SceneObject* Template(const std::string& name, bool rangeLoop = false) {
        engine::SceneObject* t = engine::SceneObject::Create(name);
        engine::TimelineBuilder tb(name);
        t->AddComponent<engine::PlayableDirector>()->SetPlayableAsset(tb.Duration(5).Build(Types()));
        t->AddComponent<YarvTimeline::YarvTimelineCtrl>()->RangeLoop = rangeLoop;
        // Kept inactive so that the template does not act by itself in the scene. The first test
        // checks that the object of a played timeline is active.
        t->SetActive(false);
        return t;
    }
    // Call it on a running timeline, since a stop before this is not noted. The handler keeps its
    // own copy of the name because it runs long after this call has returned.
    static void Note(YarvTimeline::YarvTimelineCtrl* ctrl, const std::string& name) {
        ctrl->Stopped.Add(engine::Event<>::Handler::Of([name] { events.push_back("stop " + name); }));
    }
    engine::SceneObject* hero = nullptr;
    YarvTimeline::TimelineCtrlWithAnimator* player = nullptr;
};

// A and B do not loop and keep running together. L loops over a range, so starting N stops it
// first, and the list holds A, B and N: three entries, not four.
TEST_F(AnimatorTimelinesTest, PlaysRunSideBySideButALoopingOneGivesWay) {
    YarvTimeline::YarvTimelineCtrl* a = player->PlayTimeLine(Template("A"), false);
    YarvTimeline::YarvTimelineCtrl* b = player->PlayTimeLine(Template("B"), true);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->sceneObject(), b->sceneObject());
    EXPECT_TRUE(a->IsPlaying() && b->IsPlaying());
    EXPECT_TRUE(b->sceneObject()->activeSelf());
    EXPECT_EQ(a->ownerActor.Get(), hero);
    EXPECT_TRUE(b->PlayFromLoopStart);
    EXPECT_EQ(player->playingTML().size(), 2u);

    YarvTimeline::YarvTimelineCtrl* loop = player->PlayTimeLine(Template("L", true), false);
    Note(loop, "L");
    YarvTimeline::YarvTimelineCtrl* next = player->PlayTimeLine(Template("N"), false);
    ASSERT_TRUE(next);
    EXPECT_EQ(events, std::vector<std::string>{"stop L"});
    EXPECT_EQ(player->playingTML().size(), 3u) << "the stopped loop left the list";

    // Both a missing template and an object without a timeline controller give null; neither is an
    // exception or a crash.
    EXPECT_EQ(player->PlayTimeLine(nullptr, false), nullptr);
    EXPECT_EQ(player->PlayTimeLine(engine::SceneObject::Create("NoPlayer"), false), nullptr);
}

// Timelines stop in the reverse order of their start, and the loader is released after the last
// stop.
TEST_F(AnimatorTimelinesTest, DestroyingStopsTheLaterFirstThenReleasesTheLoader) {
    Note(player->PlayTimeLine(Template("A"), false), "A");
    Note(player->PlayTimeLine(Template("B"), false), "B");
    // The immediate form runs the teardown inside this call, so the list can be compared on the
    // next line without a frame step.
    engine::DestroyImmediate(player);
    EXPECT_EQ(events, (std::vector<std::string>{"stop B", "stop A", "release"}));
}

TEST_F(AnimatorTimelinesTest, AStateBehaviourPlaysItsTemplatesOrSaysWhatIsMissing) {
    auto* animator = hero->AddComponent<engine::Animator>();
    const int layer = animator->AddLayer("Base");
    auto state = std::make_shared<YarvTimeline::TimelineState>();
    state->enterTML = engine::Handle<engine::SceneObject>(Template("Enter"));
    state->exitTML = engine::Handle<engine::SceneObject>(Template("Exit"));
    animator->AddState(layer, {"Idle", "", 1.0f, true});
    animator->AddState(layer, {"Attack", "", 1.0f, true});
    ASSERT_TRUE(animator->AddStateBehaviour(layer, "Attack", state));

    animator->Play("Attack");
    EXPECT_EQ(player->playingTML().size(), 1u);
    // Leaving Attack plays the exit timeline beside the enter one, which has 5 s and is still in
    // the list: two entries.
    animator->Play("Idle");
    EXPECT_EQ(player->playingTML().size(), 2u);

    engine::SceneObject* bare = engine::SceneObject::Create("Bare");
    auto* lone = bare->AddComponent<engine::Animator>();
    lone->AddState(lone->AddLayer("Base"), {"Attack", "", 1.0f, true});
    lone->AddStateBehaviour(0, "Attack", state);
    // The same behaviour object serves both animators, so this swaps the exit template for Bare's
    // play too. The enter template stays valid, which makes the first error below about the
    // missing player.
    state->exitTML = engine::Handle<engine::SceneObject>(engine::SceneObject::Create("NoPlayer"));
    engine::ScopedLogCapture cap;
    lone->Play("Attack");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Bare has no TimelineCtrlWithAnimator component"));
    // Playing the state again leaves it and so reaches the exit template. Bare still has no
    // player, yet the error names the template, so a bad template is reported even then.
    lone->Play("Attack");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Bare: the timeline template NoPlayer is invalid"));
}

TEST_F(AnimatorTimelinesTest, AControllerATemplateCarriesStartsAndStopsItsStatesTimelines) {
    // The JSON below names its component and behaviour types as strings, so the types have to be
    // registered before the restore.
    timeline::Install();
    tracks::Install();
    // The paths must match the enterTML and exitTML strings in the JSON, as that is how the
    // restored behaviour gets its templates.
    YarvGame::LocalResources::Register("Timeline/KnightEnter", Template("KnightEnter"));
    YarvGame::LocalResources::Register("Timeline/KnightExit", Template("KnightExit"));
    engine::TemplateRestoreResult knight = engine::RestoreTemplate(R"({"name":"Knight",
        "assets":[{"type":"AnimatorController","name":"KnightController","fields":{"layers":[{"name":"Base",
          "states":[{"name":"Idle"},{"name":"Attack","behaviours":[{"type":"TimelineState",
            "fields":{"enterTML":"Timeline/KnightEnter","exitTML":"Timeline/KnightExit"}}]},
                    {"name":"Walk","behaviours":[{"type":"TimelineState","fields":{"enterTML":""}}]}]}]}}],
        "components":[{"type":"Animator","fields":{"runtimeAnimatorController":{"$asset":"KnightController"}}},
                      {"type":"TimelineCtrlWithAnimator"}]})");
    ASSERT_NE(knight.root, nullptr) << knight.error;
    // The plays run on a copy of the restored object, which shows that the copied state behaviours
    // find the player on the copy.
    engine::SceneObject* copy = engine::InstantiateObject(*knight.root);
    auto* animator = copy->GetComponent<engine::Animator>();
    auto* knightPlayer = copy->GetComponent<YarvTimeline::TimelineCtrlWithAnimator>();
    ASSERT_TRUE(animator && knightPlayer);

    engine::ScopedLogCapture cap;
    animator->Play("Attack");
    ASSERT_EQ(knightPlayer->playingTML().size(), 1u);
    YarvTimeline::YarvTimelineCtrl* entered = knightPlayer->playingTML()[0].Get();
    ASSERT_NE(entered, nullptr);
    EXPECT_TRUE(entered->IsPlaying());
    Note(entered, "enter");
    animator->Play("Walk");  // leaving plays the exit timeline; the empty enter field plays nothing
    EXPECT_EQ(knightPlayer->playingTML().size(), 2u);
    EXPECT_EQ(cap->Count(engine::LogLevel::Warning), 0u) << "every field of the behaviour was taken";
    engine::Destroy(copy);
    // Destroy takes effect with the frame, unlike DestroyImmediate above, so one step is needed
    // before the stop can be seen.
    engine::Player::Step(0.02f);
    // Searches the list and does not compare it whole, because the loader's release may be noted
    // there as well.
    EXPECT_NE(std::find(events.begin(), events.end(), "stop enter"), events.end())
        << "the timelines stop with their animator's object";
}

}  // namespace
}  // namespace frametest
