// The battle facade: its roots, pooled effects with a timed release, pooled skill timelines in their
// forms, and pause and stop of every playing timeline.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "assets/pool/PoolCtrl.h"
#include "assets/pool/SceneObjectPool.h"
#include "engine/common/Exceptions.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "tests/actor/battle/BattleFixture.h"
#include "tests/actor/battle/ScriptHost.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "timeline/markers/TimelineSegmentCtrl.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/root/UIManager.h"

namespace battletest {
namespace {

using engine::SceneObject;
using Strings = std::vector<std::string>;

// The effect root is moved off the origin first, so that an effect placed at the root can be told
// from one left at (0, 0, 0). The later parts of the test depend on which instances the earlier
// parts left in or out of the pool.
TEST_F(BattleTest, AnEffectPlaysUnderTheEffectRootAtItsPlaceAndGoesBackAfterItsTime) {
    BattleEngine::GetPSRoot()->transform()->SetPosition({1, 2, 3});
    Effect("fx_hit");
    YarvGame::PoolCtrl* fx = BattleEngine::CreateEffect("fx_hit");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->transform()->parent(), BattleEngine::GetPSRoot()->transform());
    EXPECT_EQ(fx->transform()->position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(fx->transform()->rotation(), glm::quat(1, 0, 0, 0));
    for (auto* ps : fx->sceneObject()->GetComponentsInChildren<engine::ParticleSystem>()) EXPECT_TRUE(ps->isPlaying());
    // Fourteen frames of one second stay below the 15 s release time. The two frames after them
    // bring the total to 16 s, so the check does not hang on whether the release comes exactly at
    // 15 or one frame later.
    for (int s = 0; s < 14; ++s) Frame(1.0f);
    EXPECT_TRUE(fx->sceneObject()->activeSelf());
    Frame(1.0f);
    Frame(1.0f);
    EXPECT_FALSE(fx->sceneObject()->activeSelf()) << "back in its pool after 15 s";
    EXPECT_EQ(Pool("fx_hit")->GetAvailableCount(), 1);

    // The pool holds one free instance here, so this call must return the same object. With a
    // release time of 0 it is never taken back during the 30 s that follow, and the next request
    // for "fx_hit" needs another instance.
    YarvGame::PoolCtrl* kept = BattleEngine::CreateEffect("fx_hit", nullptr, false, 0);
    EXPECT_EQ(kept, fx) << "the pooled instance again";
    for (int s = 0; s < 30; ++s) Frame(1.0f);
    EXPECT_TRUE(kept->sceneObject()->activeSelf()) << "a release time of 0 keeps it";

    SceneObject* node = SceneObject::Create("Node");
    node->transform()->SetPosition({5, 0, 0});
    // Asking to follow moves the effect to the node's position, but it does not change the parent
    // of a pool that already exists. That pool was first used without a node and stays under the
    // effect root.
    YarvGame::PoolCtrl* follower = BattleEngine::CreateEffect("fx_hit", node, true);
    EXPECT_EQ(follower->transform()->parent(), BattleEngine::GetPSRoot()->transform())
        << "the pool's parent is the one it was made under";
    EXPECT_EQ(follower->transform()->position(), glm::vec3(5, 0, 0));
    // A name not used before gets its pool from this very request, so here the node does become
    // the parent.
    Effect("fx_follow");
    EXPECT_EQ(BattleEngine::CreateEffect("fx_follow", node, true)->transform()->parent(), node->transform());
    Effect("fx_loose");
    EXPECT_EQ(BattleEngine::CreateEffect("fx_loose", nullptr, true)->transform()->parent(),
              BattleEngine::GetPSRoot()->transform())
        << "following without a node is not following";

    YarvGame::PoolCtrl* placed = BattleEngine::PlayEffectOnPosition("fx_hit", 7, 8, 9);
    EXPECT_EQ(placed->transform()->position(), glm::vec3(7, 8, 9));
    engine::ScopedLogCapture cap;
    // No effect of this name was set up, so there is no pool to take from: the result is null with
    // an error line, not an exception.
    EXPECT_EQ(BattleEngine::CreateEffect("fx_none"), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "CreateEffect:kPool == null"));
}

// Playing by name without a pool made beforehand still works, but leaves an error line. The rest
// follows the release: the handler that returns the instance on stop must serve one play and then
// be gone.
TEST_F(BattleTest, ATimelineByNameIsPooledOnTheSpotPlaysAndGoesBackOnce) {
    Skill("skill_a");
    engine::ScopedLogCapture cap;
    YarvTimelineCtrl* ctrl = BattleEngine::PlayTimeLine("skill_a");
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[PlayTimeLine] 播放TML:skill_a，没有提前创建池对象"));
    EXPECT_TRUE(ctrl->IsPlaying());
    EXPECT_EQ(ctrl->transform()->parent(), BattleEngine::GetSkillRoot()->transform());
    ctrl->Stop(false);
    EXPECT_EQ(Pool("skill_a")->GetAvailableCount(), 1);
    // This play is started on the controller itself, past the facade, so no new release handler is
    // added. Had the first one survived, the second stop would return an instance already in the
    // pool and log the error checked below.
    ctrl->Play();
    ctrl->Stop(false);
    EXPECT_FALSE(cap->Contains(engine::LogLevel::Error, "Object already UnSpawn!")) << "the handler lasted one play";

    // Without a timeline controller on the prefab nothing can be played. The instance has been
    // taken from the pool by then, so it must be given back before null is returned, or it would
    // be lost to later requests.
    Skill("skill_b", false);
    EXPECT_EQ(BattleEngine::CreateTimeline("skill_b"), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[PlayTimeLine]no YarvTimelineCtrl:skill_b"));
    EXPECT_EQ(Pool("skill_b")->GetAvailableCount(), 1) << "the instance went back to its pool";
}

// The forms share one pooled instance, so each play is stopped before the next begins. That puts
// the instance back and lets the checks read the later results through `ctrl`, even where a call's
// return value is not used.
TEST_F(BattleTest, OwnerTargetAndActorsAreSetAsEachFormAsks) {
    Skill("skill_a");
    SceneObject* owner = SceneObject::Create("Owner");
    SceneObject* target = SceneObject::Create("Target");
    YarvTimelineCtrl* ctrl = BattleEngine::PlayTimeLine("skill_a", owner, target);
    EXPECT_EQ(ctrl->ownerActor.Get(), owner);
    ctrl->Stop(true);

    SceneObject* other = SceneObject::Create("Other");
    YarvTimelineCtrl* muted = BattleEngine::PlayTimeLineAndMuteTrack("skill_a", other, nullptr, false, "Hit");
    ASSERT_EQ(muted, ctrl) << "the pooled instance again";
    EXPECT_EQ(muted->ownerActor.Get(), other);
    // The target was set by the first play and survived the trip through the pool. A caller that
    // passes null therefore gets the target of an earlier play, not an empty one.
    EXPECT_EQ(muted->targetActor.Get(), target) << "a missing target keeps the previous one";
    EXPECT_TRUE(muted->Asset()->GetOutputTracks()[0]->muted);
    muted->Stop(true);
    BattleEngine::PlayTimeLineAndUnMuteTrack("skill_a", nullptr, nullptr, false, "Hit");
    EXPECT_FALSE(ctrl->Asset()->GetOutputTracks()[0]->muted);
    ctrl->Stop(true);

    const BattleEngine::SceneObjects actors{engine::Handle<SceneObject>(other)};
    BattleEngine::PlayTimeLineWithActors("skill_a", actors, owner);
    EXPECT_EQ(ctrl->actors, actors);
    ctrl->Stop(true);

    SceneObject* own = SceneObject::Create("Own");
    auto* mine = own->AddComponent<engine::PlayableDirector>();
    // This controller stands on an ordinary scene object and borrows the pooled one's asset. Its
    // stale track data and inactive object give the start something to clear and something to
    // switch on.
    mine->SetPlayableAsset(ctrl->director()->sharedAsset());
    auto* instance = own->AddComponent<YarvTimelineCtrl>();
    instance->TrackData[3] = engine::LuaValue(1);
    own->SetActive(false);
    EXPECT_EQ(BattleEngine::PlayTimeLine(instance, owner), instance);
    EXPECT_TRUE(own->activeSelf());
    EXPECT_TRUE(instance->TrackData.empty()) << "no data given is none";
    instance->Stop(false);
    EXPECT_FALSE(own->activeSelf()) << "deactivated, not pooled";
    // The cast selects the form that takes a controller rather than the one that takes a name. A
    // null controller gives null back.
    EXPECT_EQ(BattleEngine::PlayTimeLine(static_cast<YarvTimelineCtrl*>(nullptr)), nullptr);
}

// The last argument asks for segment play. The prefab has no segment controller, so one is added
// to the instance, initialised and filled with the single segment expected here, and the play
// still succeeds.
TEST_F(BattleTest, SegmentPlayAddsAMissingControllerWithAWarning) {
    Skill("skill_a");
    engine::ScopedLogCapture cap;
    YarvTimelineCtrl* ctrl = BattleEngine::PlayTimeLine("skill_a", nullptr, nullptr, false, false, true);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "[PlayTimeLine]no TimelineSegmentCtrl:" + ctrl->name()));
    auto* segments = ctrl->sceneObject()->GetComponent<YarvTimeline::TimelineSegmentCtrl>();
    ASSERT_NE(segments, nullptr);
    EXPECT_TRUE(segments->isInitOk);
    EXPECT_EQ(segments->GetSegments()->size(), 1u);
}

// Three timelines come from one pool: one that may pause, one that may not, and one started during
// the pause. Pausing works on those registered at that moment, so the third is not held back.
TEST_F(BattleTest, StopAllEndsEveryPlayingTimelineCompletedFirstAndPauseOnlyThoseThatMayPause) {
    Skill("skill_a");
    Strings events;
    auto record = [&](YarvTimelineCtrl* c, const std::string& tag) {
        // The tag is captured by value because the handler runs long after `record` has returned.
        // The event list is captured by reference, since both timelines must write into the same
        // one to show their order.
        c->Completed.Add(engine::Event<>::Handler::Of([&events, tag] { events.push_back(tag + " completed"); }));
        c->Stopped.Add(engine::Event<>::Handler::Of([&events, tag] { events.push_back(tag + " stopped"); }));
    };
    YarvTimelineCtrl* first = BattleEngine::PlayTimeLine("skill_a");
    // Creating and starting are separate steps here, so that the pause flag can be set before the
    // timeline starts.
    YarvTimelineCtrl* second = BattleEngine::CreateTimeline("skill_a");
    second->IsCanPause = false;
    BattleEngine::InitAndPlayYarvTimeline(second, false);
    record(first, "1");
    record(second, "2");

    BattleEngine::Pause(true);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(second->IsPlaying()) << "it may not be paused";
    YarvTimelineCtrl* later = BattleEngine::PlayTimeLine("skill_a");
    EXPECT_TRUE(later->IsPlaying()) << "started after the pause";
    BattleEngine::Pause(false);
    EXPECT_TRUE(first->IsPlaying());

    BattleEngine::StopAllTimeLine();
    // The timelines end in the order they were started, and each one completes before it reports
    // its stop. The third has no recording handlers, so four entries are expected although three
    // timelines are stopped.
    EXPECT_EQ(events, (Strings{"1 completed", "1 stopped", "2 completed", "2 stopped"}));
    EXPECT_FALSE(later->IsPlaying());
    EXPECT_TRUE(BattleEngine::OnStop.empty()) << "each stopping timeline left";
    EXPECT_TRUE(BattleEngine::OnPause.empty());
    EXPECT_EQ(Pool("skill_a")->GetAvailableCount(), 3);
    // Both events are empty by now. Stopping and pausing with nothing playing must simply return.
    BattleEngine::StopAllTimeLine();
    BattleEngine::Pause(true);
}

// A root is looked up by name and then cached. The actor root is marked to survive scene loads,
// while a root found in an ordinary scene is still used but reported.
TEST_F(BattleTest, RootsArePersistentAndOneInAnOrdinarySceneIsReportedOnEveryAccess) {
    SceneObject* actorRoot = BattleEngine::GetActorRoot();
    EXPECT_EQ(actorRoot->name(), "ActorRoot");
    EXPECT_TRUE(actorRoot->keptAcrossLoads());
    EXPECT_EQ(BattleEngine::GetActorRoot(), actorRoot);

    // An object with the root's name is already there, so it is adopted instead of a new one being
    // made. The two accesses below must give two errors: the check runs on each access, not just
    // when the root is first found.
    SceneObject* ordinary = SceneObject::Create("SkillRoot");
    engine::ScopedLogCapture cap;
    EXPECT_EQ(BattleEngine::GetSkillRoot(), ordinary);
    BattleEngine::GetSkillRoot();
    EXPECT_EQ(cap->Count(engine::LogLevel::Error), 2u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "SkillRoot可以被销毁，这是不被允许的！"));

    SceneObject* shared = BattleEngine::GetPublicPrefabRoot();
    BattleEngine::PublicPrefabRootName = "Elsewhere";
    EXPECT_EQ(BattleEngine::GetPublicPrefabRoot(), shared) << "the cached root stays";
    EXPECT_THROW(BattleEngine::GetUIRoot(), engine::InvalidOperationException) << "no UI canvas";
}

// The UI root depends on a canvas, so the built-in canvas is registered before the manager is
// asked for. Anchors from (0, 0) to (1, 1) with a zero lower offset tie the root to its parent's
// edges, and its own scale stays 1.
TEST_F(BattleTest, TheUIRootIsAStretchedChildOfTheCanvasMadeWhenMissing) {
    engine::Screen::SetSize(2340, 1080);
    YarvGame::UI::BuiltInCanvas::Register();
    ASSERT_NE(YarvGame::UIManager::GetInst(), nullptr);
    SceneObject* canvas = YarvGame::UIManager::UICanvasObj();
    SceneObject* root = BattleEngine::GetUIRoot();
    EXPECT_EQ(root->name(), "UIRoot");
    EXPECT_EQ(root->transform()->parent(), canvas->transform());
    auto* rect = engine::RectTransform::Of(root);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->anchorMin(), glm::vec2(0, 0));
    EXPECT_EQ(rect->anchorMax(), glm::vec2(1, 1));
    EXPECT_EQ(rect->offsetMin(), glm::vec2(0, 0));
    EXPECT_EQ(root->transform()->localScale(), glm::vec3(1.0f));
    EXPECT_EQ(BattleEngine::GetUIRoot(), root);
    EXPECT_FALSE(root->keptAcrossLoads()) << "not made persistent";

    // With the cached pointer dropped, the root has to be found by searching the canvas. Getting
    // the same object proves that no second "UIRoot" is made.
    BattleEngine::ResetStatics();
    EXPECT_EQ(BattleEngine::GetUIRoot(), root) << "found again under the canvas";
    // The manager and the screen size are static state that outlives the test, so both are put
    // back for the tests that follow.
    YarvGame::UIManager::Reset();
    engine::Screen::Reset();
}

// A script host whose scripts log tracebacks through the debug table.
class BattleScriptTest : public BattleTest {
protected:
    // The base fixture comes up before the script host and goes down after it. A failed assertion
    // in here makes the framework skip the test body, so the tests can use the script state
    // without checking it again.
    void SetUp() override {
        BattleTest::SetUp();
        lua = StartScriptHost(scripts);
        ASSERT_NE(lua->Lua(), nullptr);
        // This stands in for the scripts' own debug table and counts the calls, so a test can tell
        // whether a traceback was logged and how often.
        lua->Lua()->DoString(R"(
            tracebacks = 0
            Debug = {LogError = function(text) tracebacks = tracebacks + 1 end})");
        Skill("skill_a");
    }
    void TearDown() override {
        StopScriptHost();
        BattleTest::TearDown();
    }
    // Reads a script global by its path. The tests store their results in globals and check them
    // from here.
    engine::LuaValue Get(const char* path) { return lua->Lua()->GetPath(path); }
    // The bundle source given to the loader; the fixture keeps its own share of it for the length
    // of the test.
    std::shared_ptr<EmptyMainScripts> scripts;
    LuaFramework::LuaManager* lua = nullptr;
};

TEST_F(BattleScriptTest, ScriptsPlayWithDataAndOnCreateErrorsAreCaughtOnlyByTheNamedForms) {
    engine::ScopedLogCapture cap;
    // The track data uses keys 1 and 5 to show that a table with gaps keeps its keys. The two
    // failing calls differ in form: the plain one returns nil, the data one passes the error on to
    // `pcall`.
    lua->Lua()->DoString(R"(
        local ctrl = BattleEngine.PlayTimeLineWithData("skill_a", {[1] = "a", [5] = "b"}, nil, nil, false, false,
                                                       false, function(c) created = c end)
        first, fifth, same = ctrl.TrackData[1], ctrl.TrackData[5], created == ctrl
        ctrl:Stop(true)
        caught = BattleEngine.PlayTimeLine("skill_a", nil, nil, false, false, false, function() error("boom") end)
        raised = not pcall(BattleEngine.PlayTimeLineWithData, "skill_a", {}, nil, nil, false, false, false,
                           function() error("boom") end)
    )");
    EXPECT_EQ(Get("first").AsString(), "a");
    EXPECT_EQ(Get("fifth").AsString(), "b");
    EXPECT_TRUE(Get("same").AsBool());
    EXPECT_TRUE(Get("caught").IsNil());
    EXPECT_EQ(Get("tracebacks").AsNumber(), 1) << "the caught form logs the scripts' traceback";
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "boom"));
    EXPECT_TRUE(Get("raised").AsBool()) << "the data form lets the error reach the script";
    // One instance serves all three calls. It is returned by the stop, taken and returned by the
    // caught failure, then again by the raised one. A failure that kept its instance would leave
    // the count at 0.
    EXPECT_EQ(Pool("skill_a")->GetAvailableCount(), 1) << "the instances whose start failed went back";
    EXPECT_TRUE(BattleEngine::OnStop.empty()) << "and left nothing registered";
}

// A null controller and one whose object is destroyed are treated alike: an error line is logged
// and no script error is raised, so both `pcall` results are true.
TEST_F(BattleScriptTest, StartingNoPlayerOrADestroyedOneIsAnErrorLine) {
    engine::ScopedLogCapture cap;
    YarvTimeline::YarvTimelineCtrl* held = BattleEngine::CreateTimeline("skill_a");
    ASSERT_NE(held, nullptr);
    lua->Lua()->SetGlobal("held", engine::LuaObject(held));
    engine::DestroyImmediate(held->sceneObject());  // the script still holds it
    lua->Lua()->DoString(R"(
        ok_nil = pcall(BattleEngine.InitAndPlayYarvTimeline, nil, false)
        ok_destroyed = pcall(BattleEngine.InitAndPlayYarvTimeline, held, false)
    )");
    EXPECT_TRUE(Get("ok_nil").AsBool());
    EXPECT_TRUE(Get("ok_destroyed").AsBool());
    BattleEngine::InitAndPlayYarvTimeline(nullptr, false);
    // One line each is expected for the script's nil, the script's destroyed controller and the
    // native null. Comparing the whole text keeps other error lines out of the count.
    size_t lines = 0;
    for (const std::string& line : cap->Texts(engine::LogLevel::Error))
        lines += line == "[PlayTimeLine]InitAndPlayYarvTimeline:timeline == null";
    EXPECT_EQ(lines, 3u);
    EXPECT_TRUE(BattleEngine::OnStop.empty()) << "nothing was started";
}

TEST_F(BattleScriptTest, ScriptsAddAndRemovePauseHandlersButMayNotAssignThem) {
    // The handler is kept in a local so that adding and removing name the same function. `paused`
    // would turn false if the handler still ran on the resume. Assigning to the event must fail
    // with a message that names it.
    lua->Lua()->DoString(R"(
        local function onPause(p) paused = p end
        BattleEngine.OnPause:Add(onPause)
        BattleEngine.Pause(true)
        BattleEngine.OnPause:Remove(onPause)
        BattleEngine.Pause(false)
        assigned, err = pcall(function() BattleEngine.OnPause = onPause end)
        shared = BattleEngine.PublicPrefabRootName
    )");
    EXPECT_TRUE(Get("paused").AsBool()) << "removed before the resume";
    EXPECT_FALSE(Get("assigned").AsBool());
    EXPECT_NE(Get("err").AsString().find("BattleEngine.OnPause"), std::string::npos) << Get("err").AsString();
    // The root name is static and another test sets it to "Elsewhere", so the default is seen here
    // only when it has been restored in between.
    EXPECT_EQ(Get("shared").AsString(), "PublicPrefabRoot");
}

}  // namespace
}  // namespace battletest
