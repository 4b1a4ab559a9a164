/*
 * Drives the cube job component through simulated frames and checks what it writes to its slots
 * and to the cube transforms. The first fixture builds a small scene tree with the component at
 * its top and gives it parameter sets, then steps the player at a fixed 1/30 s; the second fixture
 * adds the axis object that turning slices need. Tests change the sets or call the component
 * between frames and read the outcome after later steps. One test runs the job's per-slot steps by
 * hand as a reference for the component's own run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "actor/gacha/GachaCubeJob.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptSurface.h"

using engine::SceneObject;
using namespace YarvGame::Gacha;
using M = CubeStateMethod;

namespace {

constexpr float kFrame = 1.0f / 30.0f;

// A unit quaternion holds the cosine of half the angle in w, so w = 0.9659 gives 30 degrees. The
// absolute value folds q and -q, which are the same rotation, into 0 to 180 degrees. The clamp
// matters because rounding can push w just above 1, where acos returns NaN.
float TurnedDegrees(const engine::Transform* t) {
    float d = std::fabs(t->localRotation().w);
    return glm::degrees(2.0f * std::acos(glm::clamp(d, 0.0f, 1.0f)));
}

// Three numeric parts give a tag. A name with another number of parts is still accepted, with -1
// on each axis, while three parts that are not numbers make the call fail.
TEST(GachaCubeJobRules, ChildNamesGiveSliceTags) {
    struct {
        const char* name;
        bool ok;
        glm::vec3 tag;
    } cases[] = {{"3-0-7", true, {3, 0, 7}},
                 {"cube", true, {-1, -1, -1}},
                 {"1-2", true, {-1, -1, -1}},
                 {"1-2-3-4", true, {-1, -1, -1}},
                 {"a-b-c", false, {-1, -1, -1}}};
    for (const auto& c : cases) {
        glm::vec3 tag;
        EXPECT_EQ(GachaCubeJob::GetCubeTag(c.name, tag), c.ok) << c.name;
        // After a failure the tag is not compared, so its content then is not part of the rule.
        if (c.ok) {
            EXPECT_EQ(tag, c.tag) << c.name;
        }
    }
}

class GachaCubeJobTest : public ::testing::Test {
protected:
    // The reset keeps objects of an earlier test from being stepped here, and the fixed seed makes
    // random draws repeat from run to run.
    void SetUp() override {
        engine::World::Reset();
        engine::Random::InitState(11);
    }
    void TearDown() override { engine::World::Reset(); }

    // A flat curve has the same value at every phase, so a cube's phase cannot disturb tests that
    // are about something else.
    static std::shared_ptr<GachaCubeJobState> Set(float flat = 1.0f) {
        auto set = std::make_shared<GachaCubeJobState>();
        set->awaitAnimatorCurve = engine::AnimationCurve({{0.0f, flat}, {1.0f, flat}});
        return set;
    }
    // A cube object whose first layer holds the named children at the given local positions.
    GachaCubeJob* Cube(std::vector<std::pair<std::string, glm::vec3>> children,
                       std::vector<std::shared_ptr<GachaCubeJobState>> sets) {
        SceneObject* holder = SceneObject::Create("Gacha");
        SceneObject* root = SceneObject::Create("Root", holder->transform());
        SceneObject* pre = SceneObject::Create("Pre_MagicCube_03", root->transform());
        SceneObject* layer = SceneObject::Create("BOX_mofang_TEST_01", pre->transform());
        for (auto& [name, at] : children)
            SceneObject::Create(name, layer->transform())->transform()->SetLocalPosition(at);
        // The order matters: the children exist before the component is added, and the sets are in
        // place before the first stepped frame. Callers run at least one frame before they read
        // the slots.
        auto* job = holder->AddComponent<GachaCubeJob>();
        job->gachaCubeJobStateList = std::move(sets);
        return job;
    }
    // The tests rely on slot numbers following the order in which the children were listed.
    engine::Transform* Child(GachaCubeJob* job, int slot) { return job->cubeTransform(slot); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Player::Step(kFrame);
    }
    testsupport::ScopedManualClock clock;
};

// The second child lies 2.5 units from the first along z and gets phase 0.5, while the start cube
// itself gets 0.
TEST_F(GachaCubeJobTest, StartPhasesGrowWithTheDistanceFromTheStartCube) {
    GachaCubeJob* job = Cube({{"start", {3.5f, 3.5f, 3.5f}}, {"far", {3.5f, 3.5f, 1.0f}}}, {Set(), Set()});
    Frames(1);
    ASSERT_EQ(job->cubeIndex(), 2);
    EXPECT_EQ(job->originalIndex(), 0);
    EXPECT_FLOAT_EQ(job->slots()->jobAwaitTiming[0], 0.0f);
    EXPECT_FLOAT_EQ(job->slots()->jobAwaitTiming[1], 0.5f);
    EXPECT_FLOAT_EQ(job->slots()->jobAwaitTiming[2], 0.0f);  // an empty slot keeps phase 0
    EXPECT_EQ(job->slots()->cubeState[1], M::LOOPANIM);
    EXPECT_EQ(job->cubeCurveCount(), 2u + 8u);
}

TEST_F(GachaCubeJobTest, ASetWithoutRotationSettingsReportsEachAxis) {
    // The capture opens before the component exists, so messages from its creation and from its
    // first frames are both caught.
    engine::ScopedLogCapture log;
    auto set = Set();
    set->rotateSetting = nullptr;
    GachaCubeJob* job = Cube({{"c", {3.5f, 3.5f, 3.5f}}}, {set, Set()});
    Frames(2);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "【魔方】【旋转】X轴的层设置不能为空！"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "【魔方】【旋转】Y轴的层设置不能为空！"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "【魔方】【旋转】Z轴的层设置不能为空！"));
    // The missing settings are reported, yet the cube goes on in its breathing state.
    EXPECT_EQ(job->slots()->cubeState[0], M::LOOPANIM);
}

// While a change runs, the new set's own curve holds the blend, so reading it then does not give
// the values it was created with. They are back once the change has ended.
TEST_F(GachaCubeJobTest, ChangingToSetOneBlendsTheCurveOverOneSecond) {
    auto first = Set();
    first->awaitAnimatorCurve = engine::AnimationCurve({{0.0f, 0.0f}, {1.0f, 0.0f}});
    auto second = Set();
    second->awaitAnimatorCurve = engine::AnimationCurve({{0.0f, 1.0f}, {1.0f, 1.0f}});
    GachaCubeJob* job = Cube({{"c", {3.5f, 3.5f, 3.5f}}}, {first, second});
    Frames(1);
    // Set 0 is already in use, so asking for it starts no change.
    job->ChangeCubeState(0);
    EXPECT_FALSE(job->isChanging());
    job->ChangeCubeState(1);
    EXPECT_TRUE(job->isChanging());
    Frames(15);
    EXPECT_EQ(job->curGachaCubeJobState, second);
    // Fifteen frames are 0.5 s, halfway from the old value 0 to the new value 1. The tolerance of
    // 0.05 covers one frame of offset, which is about 0.033.
    EXPECT_NEAR(second->awaitAnimatorCurve.Evaluate(0.5f), 0.5f, 0.05f);
    Frames(16);
    EXPECT_FALSE(job->isChanging());
    EXPECT_FLOAT_EQ(second->awaitAnimatorCurve.Evaluate(0.5f), 1.0f);
}

// Two limits compete on the way back: slow steps in position and size, and a total time of 1 s
// that ends the return wherever the steps have got to.
TEST_F(GachaCubeJobTest, AReturnGrowsByFixedStepsAndLandsHomeOnTime) {
    auto set = Set();
    set->awaitToCorrectionTiming = 0.1f;
    // Both ends of the interval are equal, so a draw between them gives a fixed delay.
    set->firstLayerTimeInterval = {0.2f, 0.2f};
    set->collapseSpeed = 20.0f;
    set->collapseLessenSpeed = 20.0f;
    set->recoverCollapseTime = 0.1f;
    set->recoverCollapseSpeed = 0.1f;  // far too slow to get home by itself
    set->recoverCollapseOverTime = 1.0f;
    set->recoverCollapseCubeScaleSpeed = 0.01f;
    GachaCubeJob* job = Cube({{"a", {3.5f, 3.5f, 3.5f}}, {"b", {2.5f, 3.5f, 3.5f}}}, {set, Set()});
    Frames(2);
    set->isCollapse = true;
    Frames(30);
    for (int slot = 0; slot < 2; ++slot) {
        // A collapsed slot cycles through the collapse wait and back, staying at its target with size zero.
        EXPECT_EQ(Child(job, slot)->localPosition(), job->slots()->cubeTargetCoords[slot]) << slot;
        EXPECT_EQ(Child(job, slot)->localScale(), glm::vec3(0.0f));
    }
    const glm::vec3 collapsedAt = Child(job, 0)->localPosition();
    // Shows that the collapse really moved the cube; otherwise the later check for the home
    // position would prove nothing.
    EXPECT_NE(collapsedAt, glm::vec3(3.5f));

    set->isCollapse = false;
    Frames(15);  // 0.5 s: 0.1 s wait, then 0.01 a frame
    // Of the 15 frames 3 go to the wait, and the other 12 add 0.01 each, which makes 0.12. The
    // tolerance allows two frames of offset.
    EXPECT_NEAR(Child(job, 0)->localScale().x, 0.12f, 0.021f);
    Frames(12);  // 0.9 s
    EXPECT_NE(Child(job, 0)->localPosition(), glm::vec3(3.5f));
    Frames(4);  // past 1 s
    // By now the steps alone would have brought the size to about 0.28, so the exact home position
    // and full size come from the time limit.
    EXPECT_EQ(Child(job, 0)->localPosition(), glm::vec3(3.5f));
    EXPECT_EQ(Child(job, 0)->localScale(), glm::vec3(1.0f));
    Frames(2);
    EXPECT_EQ(job->slots()->cubeState[0], M::LOOPANIM);
}

// Both cubes have the same children. The component moves the first one, and the loop below moves
// the second with a copy of the slots, so a difference points to a step that depends on how the
// slots are scheduled.
TEST_F(GachaCubeJobTest, TheWorkerRunEqualsAOneThreadRunOfTheSameSteps) {
    auto set = Set();
    set->awaitAnimatorCurve = engine::AnimationCurve::EaseInOut(0.0f, 0.6f, 1.0f, 1.2f);
    set->awaitAnimatorFloatTime = 0.4f;
    set->originalCube = {0.5f, 0.5f, 0.5f};
    std::vector<std::pair<std::string, glm::vec3>> children;
    for (float x : {-1.5f, -0.5f, 0.5f, 1.5f})
        for (float y : {-0.5f, 0.5f}) children.emplace_back("c", glm::vec3(x, y, 0.5f));
    GachaCubeJob* worker = Cube(children, {set, Set()});
    GachaCubeJob* reference = Cube(children, {Set(), Set()});
    Frames(1);
    // From here on just the explicit Execute calls may move the reference cube; its own component
    // would otherwise write to the same transforms.
    reference->SetEnabled(false);

    // The same steps, run here slot by slot from the worker's state after the first frame.
    auto slots = std::make_unique<GachaCubeSlots>(*worker->slots());
    std::array<std::vector<float>, 3> layers;
    AwaitTransformJob steps;
    steps.deltaTime = kFrame;
    steps.animatorTime = set->awaitAnimatorTime;
    steps.awaitAnimatorFloatTime = set->awaitAnimatorFloatTime;
    steps.awaitToCorrectionTiming = set->awaitToCorrectionTiming;
    steps.slots = slots.get();
    steps.layers = &layers;
    // The lambda below captures this copy by reference, so it has to outlive the last Execute
    // call.
    const engine::AnimationCurve curve = set->awaitAnimatorCurve;
    steps.actionCubeCurves = YarvGame::VJobAction<std::function<float(int32_t, float)>>(
        [&curve](int32_t, float t) { return curve.Evaluate(t); });
    // The reference breathed with a flat curve in the first frame, so its transforms must be
    // brought level with the worker's before the comparison starts.
    for (int slot = 0; slot < worker->cubeIndex(); ++slot) {
        Child(reference, slot)->SetLocalPosition(Child(worker, slot)->localPosition());
        Child(reference, slot)->SetLocalScale(Child(worker, slot)->localScale());
    }
    for (int frame = 0; frame < 90; ++frame) {
        engine::Player::Step(kFrame);
        for (int slot = 0; slot < worker->cubeIndex(); ++slot) steps.Execute(slot, *Child(reference, slot));
    }
    for (int slot = 0; slot < worker->cubeIndex(); ++slot) {
        // Equality is exact on purpose: the same arithmetic in the same order gives the same bits.
        EXPECT_EQ(Child(worker, slot)->localScale(), Child(reference, slot)->localScale()) << slot;
        EXPECT_EQ(worker->slots()->currentFrameIndex[slot], slots->currentFrameIndex[slot]) << slot;
    }
    // If the cubes had stayed at full size, the comparisons above could pass without testing the
    // curve.
    EXPECT_NE(Child(worker, 0)->localScale(), glm::vec3(1.0f));
    steps.actionCubeCurves.Dispose();
}

// Slices turning about Y through an axis object two units up.
class GachaTurnTest : public GachaCubeJobTest {
protected:
    // The base version has to run first, because it resets the world and would wipe the axis path
    // built here.
    void SetUp() override {
        GachaCubeJobTest::SetUp();
        SceneObject* path = SceneObject::Create("MofangPosition");
        for (const char* name : {"Mofang", "Root", "Pre_MagicCube_03", "AxisRoot", "Y"})
            path = SceneObject::Create(name, path->transform());
        SceneObject::Create("0", path->transform())->transform()->SetPosition({0, 2, 0});
    }
    // Speed is in degrees per second: at 30, ten frames turn a slice by 10 degrees. A step of 360
    // keeps short tests from reaching the end of a step.
    static GachaSingleLayerRotateSetting Slice(float speed, float step, int loop = 1) {
        GachaSingleLayerRotateSetting s;
        s.m_layer = 0;
        s.m_Speed = speed;
        s.m_pauseAngle = step;
        s.m_loop = loop;
        return s;
    }
    // Writes into the set it is given, so each cube needs a set of its own. Slices go on the Y
    // axis alone; X stays empty.
    GachaCubeJob* Turning(std::vector<GachaSingleLayerRotateSetting> ySlices, std::shared_ptr<GachaCubeJobState> set) {
        set->rotateSetting->m_enableRotate = true;
        set->rotateSetting->m_axisYSetting.m_singleLayerSettings = std::move(ySlices);
        return Cube({{"0-0-0", {1.0f, 0.0f, 0.0f}}}, {set, Set()});
    }
};

TEST_F(GachaTurnTest, ASliceListedTwiceTurnsTwiceAsFast) {
    GachaCubeJob* once = Turning({Slice(30.0f, 360.0f)}, Set());
    GachaCubeJob* twice = Turning({Slice(30.0f, 360.0f), Slice(30.0f, 360.0f)}, Set());
    Frames(4);  // breathing, waiting round, waiting for Y, turning
    ASSERT_EQ(once->slots()->cubeState[0], M::ROTATEAROUNDY);
    // Angles are measured from here, so the result does not depend on how far the first turning
    // frame has already gone.
    const float a0 = TurnedDegrees(Child(once, 0));
    const float b0 = TurnedDegrees(Child(twice, 0));
    Frames(10);
    EXPECT_NEAR(TurnedDegrees(Child(once, 0)) - a0, 10.0f, 0.05f);
    EXPECT_NEAR(TurnedDegrees(Child(twice, 0)) - b0, 20.0f, 0.05f);
    // The cube swings about the axis through the axis object, keeping its distance from it.
    EXPECT_NEAR(glm::distance(Child(once, 0)->position(), glm::vec3(0, 0, 0)), 1.0f, 1e-4f);
}

TEST_F(GachaTurnTest, TurningNeverHandsOverWithoutProgress) {
    struct {
        const char* what;
        std::vector<GachaSingleLayerRotateSetting> slices;
    } cases[] = {
        {"a step of 0 degrees", {Slice(90.0f, 0.0f)}}, {"no slices", {}}, {"no loops", {Slice(90.0f, 90.0f, 0)}}};
    for (auto& c : cases) {
        GachaCubeJob* job = Turning(c.slices, Set());
        // Two seconds at 90 degrees per second would pass the first 90-degree step, so in the last
        // case it is the loop count of 0 that prevents the handover.
        Frames(60);
        EXPECT_EQ(job->slots()->cubeState[0], M::ROTATEAROUNDY) << c.what;
    }
    // A full loop of 90-degree steps hands over to X, and an X axis without slices ends there.
    GachaCubeJob* full = Turning({Slice(360.0f, 90.0f)}, Set());
    // At 360 degrees per second, 60 frames leave time for two whole turns.
    Frames(60);
    EXPECT_EQ(full->slots()->cubeState[0], M::ROTATEAROUNDX);
}

TEST_F(GachaTurnTest, ACollapseFreezesTheTurningUntilItIsSwitchedOff) {
    auto set = Set();
    GachaCubeJob* job = Turning({Slice(30.0f, 360.0f)}, set);
    Frames(8);
    set->isCollapse = true;
    // The job gets one frame to see the flag before the pose is sampled; after that the pose must
    // not change by a single bit.
    Frames(1);
    const glm::quat frozen = Child(job, 0)->localRotation();
    const glm::vec3 at = Child(job, 0)->position();
    Frames(10);
    EXPECT_EQ(Child(job, 0)->localRotation(), frozen);
    EXPECT_EQ(Child(job, 0)->position(), at);
    set->isCollapse = false;
    Frames(5);
    // Five frames at 30 degrees per second add up to 5 degrees, and asking for more than 3 leaves
    // room for a late restart.
    EXPECT_GT(TurnedDegrees(Child(job, 0)), glm::degrees(2.0f * std::acos(std::fabs(frozen.w))) + 3.0f);
}

// Scripts reach these members by name, so a renamed or dropped one shows up here as a non-empty
// result.
TEST(GachaCubeJobScriptSurface, TheJobAndItsSetsArePublished) {
    EXPECT_EQ(testsupport::CheckSurface(R"lua({
        {"GachaCubeJob", {"ChangeCubeState", "DelayToInvoke", "gachaCubeJobStateList", "curGachaCubeJobState"}},
        {"GachaCubeJobState", {"New", "childLayerNum", "awaitAnimatorCurve", "isCollapse", "rotateSetting",
            "recoverCollapseOverTime", "triggerTimeInterval"}},
        {"GachaRotateSetting", {"New", "m_enableRotate", "m_awaitRotate", "m_axisYSetting"}},
        {"GachaSingleLayerRotateSetting", {"New", "m_layer", "m_Speed", "m_counterClockwise"}},
    })lua"),
              "");
}

}  // namespace
