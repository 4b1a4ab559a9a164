/*
 * Covers the scene helpers: a distance trigger that reports to Lua, named components, an animator
 * companion, child searches, vector and rotation math, and a few small components. Each test
 * builds its objects in a world that the fixture empties before and after, acts on them, and
 * advances frames by hand with Player::Step where an effect needs one. The trigger tests add a Lua
 * state whose callbacks write to a log, so both the reports and their order can be compared as one
 * string.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/anim/Animator.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "foundation/sceneutil/AnimatorHelper.h"
#include "foundation/sceneutil/DistanceTrigger.h"
#include "foundation/sceneutil/EngineBasicExt.h"
#include "foundation/sceneutil/MathExt.h"
#include "foundation/sceneutil/MyComponentCtrl.h"
#include "foundation/sceneutil/SceneComponents.h"
#include "foundation/shader/TypeRegistry.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::SceneUtil;

namespace {

using engine::SceneObject;
using engine::Transform;

class SceneUtilTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    // Layer names are global too; one test names layer 9, and that must not reach the next test.
    void TearDown() override {
        engine::World::Reset();
        engine::LayerMask::Reset();
    }
    testsupport::ScopedManualClock clock_;
};

// ---- distance trigger ----

class DistanceTriggerTest : public SceneUtilTest {
protected:
    // The base set-up comes first because it empties the world and would take the objects made
    // here with it. The tables A and B become the self argument of the callbacks, so the log shows
    // which registration was called.
    void SetUp() override {
        SceneUtilTest::SetUp();
        lua_.DoString(R"(
            log = {}
            function note(self, inside) log[#log + 1] = self.name .. "=" .. tostring(inside) end
            function other(self, inside) log[#log + 1] = "other" end
            A, B = {name = "A"}, {name = "B"}
        )");
        target_ = SceneObject::Create("Target")->transform();
        unit_ = SceneObject::Create("Unit")->transform();
        trigger_ = SceneObject::Create("Trigger")->AddComponent<DistanceTrigger>();
        trigger_->Target = target_;
    }
    // Returns the entries since the last call and empties the log, so each comparison covers only
    // the steps in between.
    std::string Log() {
        lua_.DoString("joined = table.concat(log, ','); log = {}");
        return lua_.GetPath("joined").AsString();
    }
    engine::LuaFunction Fn(const char* name) { return lua_.GetFunction(name); }
    engine::LuaTable Tbl(const char* name) { return lua_.GetTable(name); }

    engine::LuaState lua_;
    // Plain pointers to objects that belong to the world; they are valid until the test destroys
    // the object or the world is reset.
    Transform* target_ = nullptr;
    Transform* unit_ = nullptr;
    DistanceTrigger* trigger_ = nullptr;
};

// Only a change of state is reported. At 5.0 the unit is not nearer than 5 and matches its
// starting state, so nothing is logged; at 4.999 it enters, and the further checks, including the
// one at distance 1, stay silent. At height 6 it leaves, so height counts as well.
TEST_F(DistanceTriggerTest, ExactlyAtTheDistanceIsOutsideAndAChangeIsReportedOnce) {
    trigger_->AddUnit(unit_, 5.0f, Fn("note"), Tbl("A"));
    unit_->SetPosition({5.0f, 0, 0});
    trigger_->Update();
    EXPECT_EQ(Log(), "") << "exactly at the distance is outside, as the state starts";
    unit_->SetPosition({4.999f, 0, 0});
    trigger_->Update();
    trigger_->Update();
    unit_->SetPosition({0, 1, 0});
    engine::Player::Step(0.1f);  // the frame runs the check too
    EXPECT_EQ(Log(), "A=true");
    unit_->SetPosition({0, 6, 0});
    trigger_->Update();
    EXPECT_EQ(Log(), "A=false");
}

TEST_F(DistanceTriggerTest, TransformAndDistanceAreTheKey) {
    engine::ScopedLogCapture cap;
    trigger_->AddUnit(unit_, 5.0f, Fn("note"), Tbl("A"));
    // Same transform and same distance: the second registration is refused with a log message and
    // the first callback stays.
    trigger_->AddUnit(unit_, 5.0f, Fn("other"), Tbl("B"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Normal,
                              "Different callBack with same distance for same triggerUnit(Unit) is not allowed"));
    // Another distance makes a separate unit of the same transform, with its own state and
    // callback.
    trigger_->AddUnit(unit_, 2.0f, Fn("note"), Tbl("B"));
    EXPECT_EQ(trigger_->units().size(), 2u);
    trigger_->Update();
    EXPECT_EQ(Log(), "A=true,B=true");

    // The function has to match as well as the transform and the distance.
    trigger_->RemoveUnit(unit_, Fn("other"), 5.0f);
    EXPECT_EQ(trigger_->units().size(), 2u) << "another function removes nothing";
    trigger_->RemoveUnit(unit_, Fn("note"), 5.0f);
    EXPECT_EQ(trigger_->units().size(), 1u);
    // Once the first unit is gone, the pair is free again and accepts the other function.
    trigger_->AddUnit(unit_, 5.0f, Fn("other"), Tbl("B"));
    EXPECT_EQ(trigger_->units().size(), 2u) << "the state went with the unit";
}

// A callback that changes the list while it is being walked would upset the walk, so the changes
// are queued and applied when the check has reached its end.
TEST_F(DistanceTriggerTest, ChangesDuringTheCheckWaitForItsEnd) {
    lua_.SetGlobal("removeSelf", engine::LuaValue());
    lua_.DoString(R"(
        function selfRemoving(self, inside)
            log[#log + 1] = self.name .. "=" .. tostring(inside)
            removeSelf()
        end
    )");
    Transform* second = SceneObject::Create("Second")->transform();
    trigger_->AddUnit(unit_, 5.0f, Fn("selfRemoving"), Tbl("A"));
    trigger_->AddUnit(second, 5.0f, Fn("note"), Tbl("B"));
    // The script asks for its own removal and a new unit from inside its callback.
    bool asked = false;
    // Runs inside the callback of the first unit, in the middle of the check. The flag limits the
    // request to one time.
    auto remove = [&] {
        if (asked) return;
        asked = true;
        trigger_->RemoveUnit(unit_, Fn("selfRemoving"), 5.0f);
        trigger_->AddUnit(unit_, 3.0f, Fn("note"), Tbl("A"));
        EXPECT_EQ(trigger_->units().size(), 2u) << "still in the list during the check";
    };
    lua_.DoString("function removeSelf() nativeRemove() end");
    lua_State* L = lua_.L();
    // Lua takes a plain function pointer, which cannot carry captures. The address of the local
    // lambda therefore travels as an upvalue, and the lambda must outlive each script call that
    // reaches it.
    lua_pushlightuserdata(L, &remove);
    lua_pushcclosure(
        L,
        [](lua_State* S) -> int {
            (*static_cast<decltype(remove)*>(lua_touserdata(S, lua_upvalueindex(1))))();
            return 0;
        },
        1);
    lua_setglobal(L, "nativeRemove");

    trigger_->Update();
    // The second unit is still visited although the first asked to be removed before its turn
    // came.
    EXPECT_EQ(Log(), "A=true,B=true");
    ASSERT_EQ(trigger_->units().size(), 2u);
    // The queue has been applied: the removed unit is gone, the second one moved up to index 0,
    // and the new one stands at the end.
    EXPECT_EQ(trigger_->units()[0].TrackUnitTrans.Get(), second);
    EXPECT_EQ(trigger_->units()[1].TriggerDistance, 3.0f);
    trigger_->Update();
    EXPECT_EQ(Log(), "A=true") << "a unit added while inside is reported at the next check";
}

TEST_F(DistanceTriggerTest, AScriptErrorEndsTheCheckAndTheQueueWaits) {
    lua_.DoString("function bad(self, inside) error('callback broke') end");
    Transform* second = SceneObject::Create("Second")->transform();
    trigger_->AddUnit(unit_, 5.0f, Fn("bad"), Tbl("A"));
    trigger_->AddUnit(second, 5.0f, Fn("note"), Tbl("B"));
    // The exception passes through Update to the caller, so the second unit is not checked in this
    // round.
    EXPECT_THROW(trigger_->Update(), engine::LuaException);
    EXPECT_EQ(Log(), "") << "the check ended at the failing unit";
    trigger_->AddUnit(unit_, 1.0f, Fn("note"), Tbl("A"));  // queued: the check did not finish
    EXPECT_EQ(trigger_->units().size(), 2u);
    // The failing callback is not called again: its unit already counts as inside, so there is no
    // change to report. The second unit gets its report now, and after this complete check the
    // queued unit joins the list, making 3.
    trigger_->Update();
    EXPECT_EQ(Log(), "B=true");
    EXPECT_EQ(trigger_->units().size(), 3u);
}

TEST_F(DistanceTriggerTest, ClearDropsUnitsAndTheTarget) {
    trigger_->AddUnit(unit_, 5.0f, Fn("note"), Tbl("A"));
    trigger_->Clear();
    EXPECT_FALSE(trigger_->Target);
    // The target is set again so that the silence below proves the units are gone; without a
    // target there would be nothing to measure against.
    trigger_->Target = target_;
    trigger_->Update();
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(trigger_->units().empty());
    trigger_->AddUnit(unit_, 5.0f, Fn("note"), Tbl("A"));
    engine::DestroyImmediate(unit_->sceneObject());
    trigger_->Update();  // a tracked object that is gone is skipped
    EXPECT_EQ(Log(), "");
}

// ---- named persistent objects ----

struct Marker : engine::Component {};

// The second argument chooses the place: true puts the component on an object of the given name,
// false on the object passed in. A known name with the component already there returns the
// existing one.
TEST_F(SceneUtilTest, AttachFindsOrMakesOneObjectPerName) {
    Marker* first = MyComponentCtrl::Attach<Marker>("PanelManager", true);
    Marker* second = MyComponentCtrl::Attach<Marker>("PanelManager", true);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->sceneObject()->GetComponents<Marker>().size(), 1u);

    SceneObject* main = SceneObject::Create("Main");
    main->transform()->SetPosition({10, 0, 0});
    // The parent stands at x = 10, but the new object stays at world x = 0, so it is attached
    // without taking over the parent's placement.
    Marker* sub = MyComponentCtrl::Attach<Marker>("Shadow", true, main, true, false);
    EXPECT_EQ(sub->transform()->parent(), main->transform());
    EXPECT_FLOAT_EQ(sub->transform()->position().x, 0.0f) << "world placement kept";

    Marker* onMain = MyComponentCtrl::Attach<Marker>("Orientation", false, main);
    EXPECT_EQ(onMain->sceneObject(), main);
    MyComponentCtrl::Attach<Marker>("Orientation", false, nullptr);
    EXPECT_EQ(MyComponentCtrl::ComponentObjDic().at("Orientation").Get(), main) << "the first registration stays";

    // Handles, unlike raw pointers, can still be asked after the scene change whether their object
    // exists.
    engine::Handle<Marker> kept = MyComponentCtrl::Attach<Marker>("Kept", true, nullptr, true, true);
    engine::Handle<SceneObject> mainHandle = main;
    engine::World::Get().ChangeScene();
    engine::Player::Step(0.1f);
    EXPECT_TRUE(kept);
    // The main object belonged to the old scene and went with it, while the one attached with both
    // last flags true stayed.
    EXPECT_FALSE(mainHandle);

    MyComponentCtrl::DestoryObj("Kept");
    EXPECT_EQ(MyComponentCtrl::ComponentObjDic().count("Kept"), 0u);
    MyComponentCtrl::DestoryAllObj();
    // The names are dropped at once; the objects are looked up only after a frame has given their
    // destruction time to happen.
    engine::Player::Step(0.1f);
    EXPECT_TRUE(MyComponentCtrl::ComponentObjDic().empty());
    EXPECT_EQ(SceneObject::Find("PanelManager"), nullptr);
    EXPECT_EQ(SceneObject::Find("Kept"), nullptr);
}

// ---- animator helper ----

TEST_F(SceneUtilTest, AnimatorHelperFollowsAndDrivesTheAnimator) {
    SceneObject* go = SceneObject::Create("Actor");
    auto* animator = go->AddComponent<engine::Animator>();
    animator->AddLayer("Base");
    animator->AddState(0, {"Idle", "idle_clip", 1.0f, true});
    animator->AddState(0, {"Attack", "attack_01", 1.0f, false});
    auto* helper = go->AddComponent<AnimatorHelper>();

    // Starts the state a quarter of the way in. The state is called "Attack" but its clip
    // "attack_01", and the helper compares the clip.
    helper->SetAnimatorPlayState("Attack", 0, 0.25f);
    EXPECT_TRUE(helper->IsAnimatorName(0, "attack_01"));
    EXPECT_FALSE(helper->IsAnimatorName(0, "Attack")) << "clip names, not state names";
    // Takes a snapshot of the layer's state. The animator plays on during the next step, but the
    // value read afterwards is still that of the snapshot.
    helper->SetAnimatorInfo(0);
    engine::Player::Step(0.5f);
    EXPECT_FLOAT_EQ(helper->GetNormalizedTime(), 0.25f) << "the stored info does not move";

    helper->SetEnabled(false);
    EXPECT_FALSE(animator->enabled());
    helper->SetEnabled(true);
    EXPECT_TRUE(animator->enabled());
    // An inactive object also stops the helper, without changing the helper's own flag. Only a
    // change of that flag is passed on to the animator.
    go->SetActive(false);
    EXPECT_TRUE(animator->enabled()) << "deactivating the object leaves the animator's flag";
    go->SetActive(true);

    // The routine waits before it acts, so the animator is still on right after the start and off
    // after one frame.
    helper->StartRoutine(helper->DelayDisable());
    EXPECT_TRUE(animator->enabled());
    engine::Player::Step(0.1f);
    EXPECT_FALSE(animator->enabled());

    engine::ScopedLogCapture cap;
    // Without an animator the question is answered with false and an error in the log, not with a
    // crash.
    auto* bare = SceneObject::Create("NoAnimator")->AddComponent<AnimatorHelper>();
    EXPECT_FALSE(bare->IsAnimatorName(0, "x"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "no animator"));
}

// ---- engine functions ----

TEST_F(SceneUtilTest, FindInChildSearchesFromTheLastChild) {
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* a = SceneObject::Create("A", root->transform());
    SceneObject* deepInFirst = SceneObject::Create("Node", SceneObject::Create("A1", a->transform())->transform());
    SceneObject* b = SceneObject::Create("B", root->transform());
    SceneObject* inLast = SceneObject::Create("Node", SceneObject::Create("B1", b->transform())->transform());
    EXPECT_EQ(EngineBasicExt::FindGoInChild(root->transform(), "Node"), inLast);
    EXPECT_NE(inLast, deepInFirst);
    SceneObject* direct = SceneObject::Create("Node", b->transform());
    EXPECT_EQ(EngineBasicExt::FindGoInChild(b->transform(), "Node"), direct) << "a name before its subtree";
    EXPECT_EQ(EngineBasicExt::FindTransInChild(root->transform(), "Root"), nullptr);
    EXPECT_EQ(EngineBasicExt::FindTransInChild(nullptr, "Node"), nullptr);
}

TEST_F(SceneUtilTest, ComponentsByTypeName) {
    // The lookup by text works only for types that were registered under that name; an unknown
    // name gives an empty list.
    ShaderVariantCollector::TypeBuilder<Marker>("Game", "Game.Marker").Register();
    SceneObject* root = SceneObject::Create("Root");
    root->AddComponent<Marker>();
    SceneObject* hidden = SceneObject::Create("Hidden", root->transform());
    hidden->AddComponent<Marker>();
    hidden->SetActive(false);
    EXPECT_EQ(EngineBasicExt::GetComponentsInChildren(root, "Game.Marker").size(), 1u);
    // Inactive objects are left out unless the third argument asks for them: 1 without it, 2 with
    // it.
    EXPECT_EQ(EngineBasicExt::GetComponentsInChildren(root, "Game.Marker", true).size(), 2u);
    EXPECT_TRUE(EngineBasicExt::GetComponentsInChildren(root, "Game.Unknown").empty());
    // The registry is global, so the marker is taken out again for later tests.
    ShaderVariantCollector::TypeRegistry::Reset();
}

TEST_F(SceneUtilTest, MainThreadAndRunTimeObjects) {
    EXPECT_TRUE(EngineBasicExt::IsMainThread());
    // Starts as true so that the thread has to write false for the test to pass; join makes the
    // result visible before it is read.
    bool elsewhere = true;
    std::thread([&] { elsewhere = EngineBasicExt::IsMainThread(); }).join();
    EXPECT_FALSE(elsewhere);

    SceneObject* made = SceneObject::Create("Made");
    SceneObject* templ = SceneObject::CreateTemplate("Template");
    engine::Player::Step(0.1f);
    EXPECT_TRUE(EngineBasicExt::IsMainPlaying(made));
    EXPECT_FALSE(EngineBasicExt::IsMainPlaying(templ)) << "asset objects have positive ids";
    EXPECT_FALSE(EngineBasicExt::IsMainPlaying(nullptr));
    bool playingElsewhere = true;
    // Off the main thread the answer is false even for an object that is running.
    std::thread([&] { playingElsewhere = EngineBasicExt::IsMainPlaying(made); }).join();
    EXPECT_FALSE(playingElsewhere);
}

// ---- math ----

TEST_F(SceneUtilTest, GenIdIgnoresTheOrder) {
    // The smaller number fills the upper 32 bits and the larger is added: 5 and 3 in either order
    // give 3 * 2^32 + 5, and -1 and 2 give -2^32 + 2. The last case shows that the extremes of
    // int32 still fit: -2^63 + INT32_MAX.
    const struct {
        int32_t a, b;
        int64_t id;
    } cases[] = {
        {5, 3, 3LL * (1LL << 32) + 5},
        {3, 5, 3LL * (1LL << 32) + 5},
        {-1, 2, -(1LL << 32) + 2},
        {7, 7, 7LL * (1LL << 32) + 7},
        {INT32_MIN, INT32_MAX, static_cast<int64_t>(INT32_MIN) * (1LL << 32) + INT32_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(MathExt::GenId(c.a, c.b), c.id) << c.a << "," << c.b;
}

TEST_F(SceneUtilTest, EqualWithinEpsilon) {
    glm::vec3 a(1, 2, 3);
    EXPECT_TRUE(MathExt::Equal(a, a + glm::vec3(0, 0.00005f, 0)));
    // The difference of 0.00005 passes the default tolerance above but not this smaller one, so
    // the argument really is used.
    EXPECT_FALSE(MathExt::Equal(a, a + glm::vec3(0, 0.00005f, 0), 0.00001f));
    EXPECT_FALSE(MathExt::Equal(a, a + glm::vec3(0.001f, 0, 0), 0));
    glm::quat q = Transform::EulerToQuat({10, 20, 30});
    EXPECT_TRUE(MathExt::Equal(q, Transform::EulerToQuat({10, 20, 30.00001f}), 0.001f));
    // One degree changes the quaternion by about 0.0087 in length, well over the tolerance of
    // 0.001.
    EXPECT_FALSE(MathExt::Equal(q, Transform::EulerToQuat({10, 20, 31}), 0.001f));
}

TEST_F(SceneUtilTest, RotateAndLookAt) {
    // The axis has length 2, yet the result keeps length 1: only the direction of the axis
    // matters. A quarter turn about y takes +x to -z.
    glm::vec3 turned = MathExt::Rotate({1, 0, 0}, {0, 2, 0}, 90);
    EXPECT_TRUE(MathExt::Equal(turned, {0, 0, -1}, 1e-5f)) << turned.x << "," << turned.z;

    // The direction runs from the second point to the first: (3, 0, 4) has length 5, which gives
    // (0.6, 0, 0.8).
    glm::quat look = MathExt::LookAt({3, 0, 4}, {0, 0, 0});
    EXPECT_TRUE(MathExt::Equal(look * glm::vec3(0, 0, 1), {0.6f, 0, 0.8f}, 1e-5f));
    EXPECT_TRUE(MathExt::Equal(look * glm::vec3(0, 1, 0), {0, 1, 0}, 1e-5f));
    // LookAt also leaves its matrix behind in shared state, with the forward direction in the
    // third column. Each call overwrites it, so it has to be read before the next one.
    EXPECT_TRUE(MathExt::Equal(glm::vec3(MathExt::TargetRotMatrix()[2]), {0.6f, 0, 0.8f}, 1e-5f));
    EXPECT_EQ(MathExt::TargetRotMatrix()[3], glm::vec4(0, 0, 0, 1));
    MathExt::LookAt({1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(glm::vec3(MathExt::TargetRotMatrix()[2]), glm::vec3(0)) << "no direction: a zero column";
}

// ---- small components ----

TEST_F(SceneUtilTest, SmallHolders) {
    // A maximum below the minimum is raised to it, so (5, 2) gives 5. The plain range further down
    // does no such thing and keeps 1.
    EXPECT_EQ(IntegerRangeSliderAttribute(5, 2).Max, 5);
    EXPECT_EQ(IntegerRangeSliderAttribute(1, 9).Max, 9);
    EXPECT_EQ(IntegerRange(4, 1).max, 1);

    SceneObject* tex = SceneObject::Create("Noise");
    VolumetricFogTextureData data;
    // The name occurs twice, and the later entry with null does not hide the first.
    data.textureResList = {{"noise", tex}, {"noise", nullptr}};
    EXPECT_EQ(data.GetTexture("noise"), tex);
    EXPECT_EQ(data.GetTexture(""), nullptr);
    EXPECT_EQ(data.GetTexture("other"), nullptr);
}

TEST_F(SceneUtilTest, LayersOfActiveDescendants) {
    ASSERT_TRUE(engine::LayerMask::SetLayerName(9, "Actor"));
    SceneObject* root = SceneObject::Create("Root");
    SceneObject* child = SceneObject::Create("Child", root->transform());
    SceneObject* off = SceneObject::Create("Off", root->transform());
    SceneObject* underOff = SceneObject::Create("UnderOff", off->transform());
    off->SetActive(false);
    Miscr::SetChildrensLayer(root, "Actor");
    EXPECT_EQ(root->layer(), 9);
    EXPECT_EQ(child->layer(), 9);
    EXPECT_EQ(off->layer(), 0);
    // Its own flag is still active, but its parent is switched off, so the whole branch is passed
    // over.
    EXPECT_EQ(underOff->layer(), 0);
    engine::ScopedLogCapture cap;
    // An unknown layer name leaves the layers as they are. Of this call and the next, only one
    // logs an error.
    Miscr::SetChildrensLayer(root, "Nowhere");
    Miscr::SetChildrensLayer(root, "");
    EXPECT_EQ(root->layer(), 9);
    EXPECT_EQ(cap->Count(engine::LogLevel::Error), 1u);
    // No test step names this layer; it is known from the start as number 5.
    Miscr::SetChildrensLayer(root, "UI");
    EXPECT_EQ(child->layer(), 5);
}

TEST_F(SceneUtilTest, AwakeSwitchesAndRotationConstraint) {
    SceneObject* hide = SceneObject::Create("Hide");
    // The object is active, so the component wakes while it is being added and switches the object
    // off before the next line.
    hide->AddComponent<SceneObjectHideOnAwake>();
    EXPECT_FALSE(hide->activeSelf());

    SceneObject* show = SceneObject::Create("Show");
    show->SetActive(false);
    show->AddComponent<SceneObjectShowOnAwake>();
    EXPECT_FALSE(show->activeSelf()) << "woken only when its object becomes active";

    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* kept = SceneObject::Create("Kept", parent->transform());
    // Turned by 90 degrees about y, the object faces +x.
    kept->transform()->SetRotation(Transform::EulerToQuat({0, 90, 0}));
    kept->AddComponent<RotateConstraints>();
    // Lets the component see the starting rotation before the parent turns. Afterwards the
    // parent's 45 degrees would carry the child round to 135, but the component holds its world
    // direction at +x.
    engine::Player::Step(0.1f);
    parent->transform()->SetRotation(Transform::EulerToQuat({0, 45, 0}));
    engine::Player::Step(0.1f);
    EXPECT_TRUE(MathExt::Equal(kept->transform()->forward(), {1, 0, 0}, 1e-5f));

    SceneObject* gizmo = SceneObject::Create("Gizmo");
    auto* circle = gizmo->AddComponent<GizmosCircle>();
    engine::Player::Step(0.1f);
    EXPECT_EQ(circle->m_Transform, nullptr) << "does nothing while the player runs";
}

// Keeps the pointer across the wait, so the counter must live until the routine has ended.
engine::Routine CountAfterWait(int* counter) {
    co_await WaitForUpdate();
    ++*counter;
}

TEST_F(SceneUtilTest, WaitForUpdateGoesOnAtTheNextCheck) {
    auto* host = SceneObject::Create("Host")->AddComponent<Marker>();
    int counter = 0;
    // A routine is started on a component, which is why a host object with a marker is needed. The
    // counter stays at 0 until the step, and a single step is enough to get past the wait.
    host->StartRoutine(CountAfterWait(&counter));
    EXPECT_EQ(counter, 0);
    engine::Player::Step(0.1f);
    EXPECT_EQ(counter, 1);
}

}  // namespace
