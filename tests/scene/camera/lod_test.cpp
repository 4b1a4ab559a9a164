/*
 * Follows the camera's height along a path into a progress from 0 to 100, and from there into the
 * components that react to it. AdventureLODManager works out the progress each frame and passes
 * the previous and the new value to its listeners through OnValueChanged. The fixture tests move
 * the real camera, step a frame and read what the recorders got, while the component tests mostly
 * call OnValueChanged directly and need no manager. Anchor following and the component registry
 * are checked at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/resource/LocalResources.h"
#include "engine/anim/Animator.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/VirtualCameras.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "scene/camera/AdventureLOD.h"
#include "scene/camera/CameraModule.h"
#include "scene/camera/Mixer.h"
#include "scene/camera/SceneCameraComponents.h"
#include "scene/services/SceneServices.h"
#include "tests/support/ManualClock.h"
#include "render/install/Install.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace {

using YarvGame::AdventureLODManager;

// Records every notice it gets.
class Recorder : public engine::Component, public YarvGame::ILODComponent {
public:
    // Pairs of previous and new progress, in the order of arrival.
    std::vector<std::pair<float, float>> calls;
    void OnValueChanged(float pre, float p) override { calls.emplace_back(pre, p); }
    // The manager holds listeners through the interface, which cannot tell by itself whether the
    // component behind it was destroyed; the engine's flag gives the answer.
    bool Alive() const override { return !IsDestroyed(); }
};

// The camera rig's real camera over a path from y 100 (start) down to y 0 (end), and a manager with
// two recorders under it, one on an inactive child.
class LodTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        engine::Screen::SetSize(1000, 500);
        render::Install();
        tools::BuiltInCameraRig::Register();
        // The manager follows the real camera of CameraModule, so the rig has to be registered
        // before this first Instance() call.
        camera = YarvGame::CameraModule::Instance()->RealCamera()->transform();
        auto* pathObject = engine::SceneObject::Create("Path");
        pathObject->transform()->SetPosition({0, 50, 0});
        path = pathObject->AddComponent<engine::CameraPath>();
        // Waypoints are relative to the path object at y 50, so the path runs through the world
        // heights 100, 60 and 0.
        path->m_Waypoints = {{0, 50, 0}, {3, 10, 0}, {0, -50, 0}};
        root = engine::SceneObject::Create("LOD");
        a = root->AddComponent<Recorder>();
        auto* hidden = engine::SceneObject::Create("Hidden", root->transform());
        // The child is inactive before any manager exists, so finding b depends on a search that
        // includes inactive objects.
        hidden->SetActive(false);
        b = hidden->AddComponent<Recorder>();
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        engine::World::Reset();
        engine::Screen::Reset();
        engine::Slots::ResetAll();
        YarvGame::LocalResources::Clear();
        YarvGame::CameraModule::ResetInstance();
        YarvGame::SceneServices::ResetNotes();
    }
    // The manager is made with its path set, as a scene would load it.
    AdventureLODManager* MakeManager(engine::SceneObject* on = nullptr) {
        on = on ? on : root;
        // On an active object the component would wake inside AddComponent, before its path is
        // assigned. Switching the object off holds that back until SetActive(true).
        on->SetActive(false);
        auto* m = on->AddComponent<AdventureLODManager>();
        m->path = path;
        on->SetActive(true);
        return m;
    }
    // Moves the camera without updating the progress; a Frame() has to follow before Progress() or
    // the recorders show it.
    void CameraAt(float y) { camera->SetPosition({0, y, -10}); }
    void Frame() { engine::Player::Step(0.02f); }

    // As a member it is in place before SetUp runs and stays until after TearDown.
    testsupport::ScopedManualClock clock;
    engine::Transform* camera = nullptr;
    engine::CameraPath* path = nullptr;
    engine::SceneObject* root = nullptr;
    Recorder* a = nullptr;
    Recorder* b = nullptr;
};

TEST_F(LodTest, ProgressRunsFromThePathsEndToItsStart) {
    // Progress is the height above the path's end divided by the height between end and start, in
    // percent. With the path from 100 to 0, y 12.5 gives 12.5; heights outside the path are
    // clamped, so 250 gives 100 and -30 gives 0.
    struct Case {
        float y, expected;
    } cases[] = {{75, 75}, {100, 100}, {250, 100}, {0, 0}, {-30, 0}, {12.5f, 12.5f}};
    AdventureLODManager* m = MakeManager();
    for (const Case& c : cases) {
        CameraAt(c.y);
        Frame();
        EXPECT_FLOAT_EQ(m->Progress(), c.expected) << c.y;
    }
}

TEST_F(LodTest, FlatPathGivesZeroEverywhere) {
    // Start and end share the height 20, so the height difference to divide by is 0. The answer is
    // 0 even for a camera far above the path.
    path->m_Waypoints = {{0, 20, 0}, {5, 20, 9}};
    AdventureLODManager* m = MakeManager();
    for (float y : {-5.0f, 70.0f, 300.0f}) {
        CameraAt(y);
        Frame();
        EXPECT_EQ(m->Progress(), 0.0f);
    }
}

TEST_F(LodTest, FirstFrameTellsEveryoneWithMinusOneThenOnlyChanges) {
    // Placed before the first frame, so that the first notice already carries 75.
    CameraAt(75);
    MakeManager();
    Frame();
    Frame();
    CameraAt(50);
    Frame();
    Frame();
    // Four frames give two notices, since a frame without movement sends none. The -1 is the
    // default progress, meaning that there was no value before.
    const std::vector<std::pair<float, float>> expected{{-1.0f, 75.0f}, {75.0f, 50.0f}};
    EXPECT_EQ(a->calls, expected);
    EXPECT_EQ(b->calls, expected) << "inactive components are listed too";
}

TEST_F(LodTest, DestroyedComponentsArePrunedAndNeverCalled) {
    CameraAt(75);
    MakeManager();
    Frame();
    // Destroyed between two frames, so the manager still lists b when the next change comes. From
    // here on b dangles and the test reads a alone.
    engine::DestroyImmediate(b->sceneObject());
    CameraAt(60);
    Frame();
    CameraAt(40);
    Frame();
    // The heights 75, 60 and 40 give one notice each, so losing b did not cost a any of them.
    EXPECT_EQ(a->calls.size(), 3u);
}

TEST_F(LodTest, AddingTwiceTellsAgainButListsOnce) {
    CameraAt(75);
    AdventureLODManager* m = MakeManager();
    Frame();
    auto* extra = engine::SceneObject::Create("Extra");
    auto* c = extra->AddComponent<Recorder>();
    // A new listener is told the current progress at once, with -1 as the previous value, and does
    // not wait for the camera to move.
    m->AddLODComponent(extra);
    m->AddLODComponent(extra);
    m->AddLODComponent(root);  // already listed: told again
    EXPECT_EQ(c->calls, (std::vector<std::pair<float, float>>{{-1.0f, 75.0f}, {-1.0f, 75.0f}}));
    EXPECT_EQ(a->calls.back(), (std::pair<float, float>{-1.0f, 75.0f}));
    // Had the second call listed the component twice, this move would bring the count from 2 to 4
    // instead of 3.
    CameraAt(10);
    Frame();
    EXPECT_EQ(c->calls.size(), 3u) << "one notice per change";
    // One removal is enough after two additions, as the move to 20 no longer reaches the
    // component.
    m->RemoveLODComponent(extra);
    CameraAt(20);
    Frame();
    EXPECT_EQ(c->calls.size(), 3u);
}

TEST_F(LodTest, InstanceReadsAbsentOnceDestroyedAndScriptsSeeIt) {
    CameraAt(75);
    AdventureLODManager* m = MakeManager();
    Frame();
    EXPECT_EQ(AdventureLODManager::Instance(), m);
    engine::LuaState lua;
    lua.PublishClasses();
    // The values go into globals because GetPath reads those after the chunk has ended, while the
    // local m is gone by then.
    lua.DoString(R"(
        local m = AdventureLODManager.Instance
        progress = m.Progress
        default = AdventureLODManager.DefaultProgress
        same = tostring(m == AdventureLODManager.Instance)
    )");
    EXPECT_EQ(lua.GetPath("progress").AsNumber(), 75.0);
    EXPECT_EQ(lua.GetPath("default").AsNumber(), -1.0);
    EXPECT_EQ(lua.GetPath("same").AsString(), "true");
    // Destroys the manager along with its object. Instance() must then give null in C++ and nil in
    // Lua, not a reference to a dead component.
    engine::DestroyImmediate(root);
    EXPECT_EQ(AdventureLODManager::Instance(), nullptr);
    lua.DoString("gone = tostring(AdventureLODManager.Instance == nil)");
    EXPECT_EQ(lua.GetPath("gone").AsString(), "true");
}

TEST(ActiveLod, RangeIncludesBothEnds) {
    engine::World::Reset();
    auto* c = engine::SceneObject::Create("A")->AddComponent<YarvGame::AdventureActiveLODComponent>();
    // Both ends belong to the range, which is why 20 and 40 themselves switch the object on.
    c->ActiveRange = {20.0f, 40.0f};
    struct Case {
        float p;
        bool active;
    } cases[] = {{19.99f, false}, {20.0f, true}, {30.0f, true}, {40.0f, true}, {40.01f, false}};
    for (const Case& k : cases) {
        // The first case switches the object off, and the second must switch it on again. The
        // component therefore has to react while its own object is inactive.
        c->OnValueChanged(-1.0f, k.p);
        EXPECT_EQ(c->sceneObject()->activeSelf(), k.active) << k.p;
    }
    engine::World::Reset();
}

TEST(AlphaLod, ProgressRangeMapsOntoAlphaPercent) {
    engine::World::Reset();
    auto* o = engine::SceneObject::Create("A");
    auto* image = o->AddComponent<engine::UiImage>();
    image->color = {0.2f, 0.4f, 0.6f, 1.0f};
    auto* c = o->AddComponent<YarvGame::AdventureAlphaLODComponent>();
    struct Case {
        // Both ranges are whole numbers, and alpha is in percent. Progress 75 lies halfway in 50
        // to 100, so alpha is 20 + 0.5 * 60 = 50 percent, or 0.5. Progress 10 and 150 are clamped
        // to 20 and 80 percent. A range of 50 to 50 has no width to divide by and gives the lower
        // alpha, 0.3, on both sides.
        int pmin, pmax, amin, amax;
        float p, alpha;
    } cases[] = {
        {50, 100, 20, 80, 75.0f, 0.5f}, {50, 100, 20, 80, 10.0f, 0.2f}, {50, 100, 20, 80, 150.0f, 0.8f},
        {50, 50, 30, 90, 75.0f, 0.3f},  {50, 50, 30, 90, 10.0f, 0.3f},
    };
    for (const Case& k : cases) {
        c->ProgressRange = {k.pmin, k.pmax};
        c->AlphaRange = {k.amin, k.amax};
        c->OnValueChanged(-1.0f, k.p);
        EXPECT_FLOAT_EQ(image->color.a, k.alpha) << k.p;
        // Alpha is the one channel that may change; the colour set at the start has to survive.
        EXPECT_EQ(image->color.r, 0.2f);
    }
    o->SetActive(false);
    c->OnValueChanged(-1.0f, 100.0f);
    EXPECT_FLOAT_EQ(image->color.a, 0.3f) << "an inactive object keeps its alpha";
    engine::World::Reset();
}

// An animator with states "Low", "Mid", "High" under a component with triggers at 30 and 60.
class AnimLodTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        auto* o = engine::SceneObject::Create("Anim");
        // Kept inactive until the triggers are assigned, because waking is what sorts them.
        o->SetActive(false);
        animator = o->AddComponent<engine::Animator>();
        const int layer = animator->AddLayer("Base");
        for (const char* s : {"Low", "Mid", "High"}) animator->AddState(layer, {s, s, 1.0f, true});
        c = o->AddComponent<YarvGame::AdventureAnimLODComponent>();
        // Listed with 60 first, so the tests depend on the sorting. The first name is played when
        // progress falls below the threshold and the second when it rises above: at 30 "Low" and
        // "Mid", at 60 "Mid" and "High".
        c->triggerList = {{60.0f, 0, "Mid", "High", false}, {30.0f, 0, "Low", "Mid", false}};
        o->SetActive(true);  // awake: the triggers are sorted
    }
    void TearDown() override { engine::World::Reset(); }
    // Lists the state names in the order the fades were requested, so tests can check both which
    // were played and in what sequence.
    std::vector<std::string> Fades() const {
        std::vector<std::string> out;
        for (const auto& f : animator->crossFades()) out.push_back(f.stateName);
        return out;
    }

    engine::Animator* animator = nullptr;
    YarvGame::AdventureAnimLODComponent* c = nullptr;
};

TEST_F(AnimLodTest, ThresholdCrossingsFireTheirSideAndOnlyTheLowestCrossed) {
    // A threshold counts as crossed once progress ends strictly beyond it, and starting on it is
    // allowed. So 20 to 30 plays nothing and 30 to 35 plays "Mid", which makes one fade for the
    // whole way up. From 10 to 90 both 30 and 60 are crossed, but the search starts at the lowest
    // and stops there, giving "Mid"; from 90 to 10 it gives "Low".
    struct Case {
        float pre, p;
        const char* fade;  // nullptr: nothing
    } cases[] = {
        {20, 30, nullptr},                   // landing on a threshold
        {30, 25, "Low"},                     // leaving it downward
        {30, 35, "Mid"},                     // and upward
        {40, 50, nullptr}, {10, 90, "Mid"},  // a jump up: the lowest crossed
        {90, 10, "Low"},                     // and down
        {70, 60, nullptr}, {60, 59, "Mid"},
    };
    for (const Case& k : cases) {
        // All cases share one animator, so fades of the previous case must go first.
        animator->ClearCrossFades();
        c->OnValueChanged(k.pre, k.p);
        const auto fades = Fades();
        if (!k.fade) {
            EXPECT_TRUE(fades.empty()) << k.pre << "->" << k.p;
        } else {
            // Fatal on purpose of the next lines, which index the first fade.
            ASSERT_EQ(fades.size(), 1u) << k.pre << "->" << k.p;
            EXPECT_EQ(fades[0], k.fade) << k.pre << "->" << k.p;
            EXPECT_EQ(animator->crossFades()[0].normalizedTransitionDuration, 1.0f);
        }
    }
}

TEST_F(AnimLodTest, EmptyNameIsRefusedAndTheNextTriggerMayFire) {
    c->triggerList[0].less = "";  // the trigger at 30
    engine::ScopedLogCapture cap;
    // Falling from 90 to 10 crosses both thresholds. The trigger at 30 comes first but has no name
    // to play, so it warns and does not end the search; the one at 60 then plays "Mid".
    c->OnValueChanged(90, 10);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "[AdventureAnimLODComponent]: CheckAnim，动画名称为空"));
    EXPECT_EQ(Fades(), std::vector<std::string>{"Mid"});
}

TEST_F(AnimLodTest, InactiveAnimatorIsWarnedAboutAndDisabledComponentIgnores) {
    engine::ScopedLogCapture cap;
    c->sceneObject()->SetActive(false);
    // Rising from 20 to 40 crosses 30 and would play "Mid", but the animator's object is inactive,
    // so a warning takes the place of the fade.
    c->OnValueChanged(20, 40);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "尝试在未激活的animator上播放动画"));
    c->sceneObject()->SetActive(true);
    animator->ClearCrossFades();
    // The object stays active and the component alone is off, which is a different case from the
    // one above: the notice is ignored.
    c->SetEnabled(false);
    c->OnValueChanged(20, 40);
    EXPECT_TRUE(Fades().empty());
}

TEST_F(AnimLodTest, PlayOnEnableAppliesEveryMatchingTriggerSoTheLastWins) {
    engine::ScopedLogCapture cap;
    // AnimLodTest prepares no camera rig, so this test brings up the module itself and clears it
    // again at its end.
    YarvGame::CameraModule::ResetInstance();
    tools::BuiltInCameraRig::Register();
    render::Install();
    YarvGame::CameraModule::Instance()->RealCamera()->transform()->SetPosition({0, 80, 0});
    auto* pathObject = engine::SceneObject::Create("Path");
    auto* path = pathObject->AddComponent<engine::CameraPath>();
    // The path runs from height 100 to 0 and the camera stands at 80, which makes the progress 80.
    path->m_Waypoints = {{0, 100, 0}, {0, 0, 0}};
    auto* host = engine::SceneObject::Create("Map");
    host->SetActive(false);
    host->AddComponent<AdventureLODManager>()->path = path;
    host->SetActive(true);

    for (auto& t : c->triggerList) t.playOnAwake = true;
    // The component was already enabled before the flags were set, so it is switched off and on to
    // go through enabling again.
    c->SetEnabled(false);
    c->SetEnabled(true);
    engine::Player::Step(0.02f);
    // Progress 80 is above both thresholds: "Mid" (30) and then "High" (60).
    EXPECT_EQ(Fades(), (std::vector<std::string>{"Mid", "High"}));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("High"));

    // Without a manager there is no progress to compare with, so enabling again must play nothing
    // even though the flags are still set.
    engine::DestroyImmediate(host);
    animator->ClearCrossFades();
    c->SetEnabled(false);
    c->SetEnabled(true);
    engine::Player::Step(0.02f);
    EXPECT_TRUE(Fades().empty()) << "no manager, nothing to play";
    // The fixture's TearDown resets the world alone; slots, resources and the camera module would
    // otherwise leak into later tests.
    engine::Slots::ResetAll();
    YarvGame::LocalResources::Clear();
    YarvGame::CameraModule::ResetInstance();
}

// A main camera looking along +z from the origin and an anchor 2 units from a marked object, toward
// the right of the screen.
TEST(AnchorFollow, WaitsForTheCameraThenSitsAtDistanceTowardTheScreenOffset) {
    engine::World::Reset();
    engine::Screen::SetSize(1000, 500);
    auto* camObject = engine::SceneObject::Create("Main");
    camObject->SetTag("MainCamera");
    camObject->AddComponent<engine::Camera>();
    auto* marked = engine::SceneObject::Create("Marked");
    marked->transform()->SetPosition({0, 0, 10});
    auto* anchor = engine::SceneObject::Create("Anchor")->AddComponent<YarvGame::AdvAnchorFollow>();
    anchor->FollowSceneObject = marked;
    anchor->followOffset = {1, 0, 0};
    anchor->distance = 2.0f;
    // A position the component would not compute, so any placement by it can be seen.
    anchor->transform()->SetPosition({7, 7, 7});
    engine::Player::Step(0.02f);
    engine::Player::Step(0.02f);
    EXPECT_EQ(anchor->transform()->position(), glm::vec3(7, 7, 7)) << "the camera has not moved from the origin";
    // The offset has been converted although the anchor has not been placed: followOffset x of 1
    // is held as 10000.
    EXPECT_EQ(anchor->offsetCorrected, glm::vec3(10000, 0, 0));

    camObject->transform()->SetPosition({0, 0, 0.00005f});
    engine::Player::Step(0.02f);
    EXPECT_EQ(anchor->transform()->position(), glm::vec3(7, 7, 7)) << "moves under 1e-4 are ignored";

    // A move of 1 is well over the limit, so the anchor is placed now: 2 units from the marked
    // object, nearly all of it along x.
    camObject->transform()->SetPosition({0, 0, 1});
    engine::Player::Step(0.02f);
    const glm::vec3 p = anchor->transform()->position();
    EXPECT_NEAR(glm::distance(p, glm::vec3(0, 0, 10)), 2.0f, 1e-4f);
    EXPECT_GT(p.x, 1.9f) << "to the right on the screen";

    anchor->followOffset = {0, 0, 0};
    // Changing followOffset has no effect on the converted offset until OnValidate() is called.
    // The camera must move again as well, because a still camera places nothing.
    anchor->OnValidate();
    camObject->transform()->SetPosition({0, 0, 2});
    engine::Player::Step(0.02f);
    EXPECT_EQ(anchor->transform()->position(), glm::vec3(0, 0, 10)) << "no direction: on the marked object";
    engine::World::Reset();
    engine::Screen::Reset();
}

TEST(SceneCameraComponents, ScenesHoldTheComponentsWithTheirTuning) {
    engine::World::Reset();
    engine::ComponentRegistry registry;
    YarvGame::RegisterLodAndMixerComponents(registry);
    auto* o = engine::SceneObject::Create("Holder");
    // Builds a component from its registered name, as a scene loader would. The result is cast
    // without a check, so the name and the cast type must agree.
    auto make = [&](const char* type) { return o->AddComponent(registry.Find(type)->factory()); };
    auto* active = static_cast<YarvGame::AdventureActiveLODComponent*>(make("AdventureActiveLODComponent"));
    // Each field entry is a setter that returns whether it accepted the value's type. A two-part
    // vector fills min and max of a range.
    EXPECT_TRUE(registry.Find("AdventureActiveLODComponent")->fields.at("ActiveRange")(*active, glm::vec2(20, 40)));
    EXPECT_EQ(active->ActiveRange.max, 40.0f);
    auto* alpha = static_cast<YarvGame::AdventureAlphaLODComponent*>(make("AdventureAlphaLODComponent"));
    // AlphaRange holds whole numbers but takes the same float vector, which is converted on
    // assignment.
    EXPECT_TRUE(registry.Find("AdventureAlphaLODComponent")->fields.at("AlphaRange")(*alpha, glm::vec2(20, 80)));
    EXPECT_EQ(alpha->AlphaRange.min, 20);
    auto* unit = static_cast<YarvGame::VirtualCamMixerUnit*>(make("VirtualCamMixerUnit"));
    const auto& fields = registry.Find("VirtualCamMixerUnit")->fields;
    EXPECT_TRUE(fields.at("blendDistance")(*unit, 2.5));
    // A refused value is reported by the return value and not by an exception, so a caller has to
    // look at it.
    EXPECT_FALSE(fields.at("isGlobal")(*unit, 2.5)) << "a number is not a switch";
    EXPECT_EQ(unit->blendDistance, 2.5f);
    for (const char* type : {"AdventureLODManager", "AdventureAnimLODComponent", "AdvAnchorFollow", "AnchorTag",
                             "AdventureCameraOffsetConfig", "VirtualCamMixer"})
        EXPECT_NE(registry.Find(type), nullptr) << type;
    engine::World::Reset();
}

}  // namespace
