/*
 * Exercises the state of particle systems: the flags, times and counters that Play, Stop, Clear
 * and Simulate leave behind, and the settings held in their modules. Calls on a system pass down
 * the object hierarchy unless the caller declines, so the tests build small parent and child trees
 * and read the results from the descendants. Modules and bursts can also be used on their own,
 * without a system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/particles/ParticleSystem.h"

namespace {

using namespace engine;

class ParticleSystemTest : public ::testing::Test {
protected:
    void TearDown() override { World::Reset(); }
};

TEST_F(ParticleSystemTest, PlayStopAndClearReachTheChildrenWhenAsked) {
    SceneObject* root = SceneObject::Create("Fx");
    SceneObject* child = SceneObject::Create("Spark", root->transform());
    SceneObject* grandchild = SceneObject::Create("Smoke", child->transform());
    grandchild->SetActive(false);
    auto* top = root->AddComponent<ParticleSystem>();
    auto* spark = child->AddComponent<ParticleSystem>();
    auto* smoke = grandchild->AddComponent<ParticleSystem>();

    top->Play(false);
    EXPECT_TRUE(top->isPlaying());
    EXPECT_FALSE(spark->isPlaying());

    top->Play();
    EXPECT_TRUE(spark->isPlaying());
    EXPECT_TRUE(smoke->isPlaying()) << "inactive children too";
    EXPECT_EQ(top->playCount(), 2);
    EXPECT_EQ(smoke->playCount(), 1);

    spark->Stop(false);
    EXPECT_FALSE(spark->isPlaying());
    EXPECT_TRUE(smoke->isPlaying());
    // Spark has already stopped, yet the call still goes on to its child.
    spark->Stop();
    EXPECT_FALSE(smoke->isPlaying());
    EXPECT_TRUE(top->isPlaying()) << "only the subtree below the one stopped";

    top->Clear();
    spark->Clear(false);
    EXPECT_EQ(top->clearCount(), 1);
    // One clear came down from the root and one from its own call. The stops above added none.
    EXPECT_EQ(spark->clearCount(), 2);
    EXPECT_EQ(smoke->clearCount(), 1);

    ParticleSystem loose;  // on no object
    loose.Play();
    EXPECT_TRUE(loose.isPlaying());
}

TEST_F(ParticleSystemTest, SimulateMovesTheTimeAndPausesWhileStopEmittingKeepsHowItStopped) {
    SceneObject* root = SceneObject::Create("Fx");
    SceneObject* child = SceneObject::Create("Spark", root->transform());
    auto* top = root->AddComponent<ParticleSystem>();
    auto* spark = child->AddComponent<ParticleSystem>();

    top->Simulate(0.5f);
    // The arguments are time, children, restart and fixed step. With restart off, 0.25 is added to
    // the 0.5 already simulated.
    top->Simulate(0.25f, true, false);
    EXPECT_FLOAT_EQ(spark->time(), 0.75f) << "without a restart the time moves on";
    EXPECT_TRUE(spark->isPaused());
    // Restarting the root alone sets its time to 0.1 and leaves the child at 0.75.
    top->Simulate(0.1f, false, true, false);
    EXPECT_FLOAT_EQ(top->time(), 0.1f);
    EXPECT_FLOAT_EQ(spark->time(), 0.75f);
    ASSERT_EQ(top->simulateCalls().size(), 3u);
    EXPECT_FALSE(top->simulateCalls()[2].fixedTimeStep);

    top->Play();
    EXPECT_TRUE(spark->isEmitting());
    EXPECT_FALSE(spark->isPaused());
    top->Stop(true, ParticleSystemStopBehavior::StopEmitting);
    EXPECT_FALSE(spark->isEmitting());
    EXPECT_EQ(spark->stopCount(), 1);
    EXPECT_EQ(spark->lastStopBehavior(), ParticleSystemStopBehavior::StopEmitting);
    EXPECT_EQ(spark->clearCount(), 0);
}

TEST_F(ParticleSystemTest, ListsAndIndexesRefuseWhatTheyCannotHold) {
    EmissionModule emission;
    emission.SetBurstCount(3);
    EXPECT_EQ(emission.burstCount(), 3);
    EXPECT_EQ(emission.GetBurst(2), Burst());
    Burst b;
    b.time = 2.0f;
    emission.SetBurst(1, b);
    EXPECT_EQ(emission.GetBurst(1).time, 2.0f);
    emission.SetBurstCount(1);
    EXPECT_EQ(emission.burstCount(), 1);
    EXPECT_THROW(emission.SetBurstCount(-1), ArgumentOutOfRangeException);
    // Index 1 was valid a moment ago; shrinking the list to one burst leaves index 0 alone.
    EXPECT_THROW(emission.GetBurst(1), ArgumentOutOfRangeException);
    EXPECT_THROW(emission.SetBurst(-1, b), ArgumentOutOfRangeException);

    CustomDataModule custom;
    custom.SetVector(1, 3, MinMaxCurve(2.0f));
    EXPECT_EQ(custom.GetVector(1, 3), MinMaxCurve(2.0f));
    EXPECT_EQ(custom.GetVector(0, 3), MinMaxCurve());
    // The count is stored as given, while the component index must lie from 0 to 3 and the stream
    // index from 0 to 1.
    custom.SetVectorComponentCount(0, 9);
    EXPECT_EQ(custom.GetVectorComponentCount(0), 9) << "kept as set";
    EXPECT_THROW(custom.SetVector(0, 4, MinMaxCurve()), ArgumentOutOfRangeException);
    EXPECT_THROW(custom.GetVector(0, -1), ArgumentOutOfRangeException);
    EXPECT_THROW(custom.SetMode(2, CustomDataMode::Color), ArgumentOutOfRangeException);
}

TEST_F(ParticleSystemTest, ABurstsCountsAreItsCurvesConstantsAsSixteenBitNumbers) {
    struct Case {
        float constant;
        int16_t count;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Fractions are cut off towards zero, and the low sixteen bits are then kept: 70000 - 65536 =
    // 4464, and 32768 turns into -32768. Beyond the range of the wider integer the result is as if
    // held at its limit, whose low bits are all ones for 1e20 (-1) and all zeros for -1e20 (0).
    // NaN counts as 0.
    for (const Case c : {Case{30.9f, 30}, Case{-2.9f, -2}, Case{32768.0f, -32768}, Case{70000.0f, 4464},
                         Case{1e20f, -1}, Case{-1e20f, 0}, Case{nan, 0}}) {
        SCOPED_TRACE(c.constant);
        Burst b;
        // The lower count reads constantMin and the upper one reads the constant, so both are set.
        b.count.constantMin = c.constant;
        b.count.SetConstant(c.constant);
        EXPECT_EQ(b.minCount(), c.count);
        EXPECT_EQ(b.maxCount(), c.count);
    }
    Burst b;
    b.SetMinCount(5);
    b.SetMaxCount(9);
    EXPECT_EQ(b.count.constantMin, 5.0f);
    EXPECT_EQ(b.count.constant(), 9.0f);
}

TEST_F(ParticleSystemTest, ACopyKeepsEverySetting) {
    SceneObject* o = SceneObject::Create("Fx");
    auto* system = o->AddComponent<ParticleSystem>();
    system->main.duration = 1.5f;
    system->emission.SetBurstCount(2);
    system->trails.colorOverTrail.SetGradient(Gradient());
    auto* renderer = o->AddComponent<ParticleSystemRenderer>();
    renderer->renderMode = ParticleRenderMode::Mesh;
    // The modules are compared by value, and the renderer is checked as well because it is a
    // separate component that has to be copied too.
    SceneObject* copy = Instantiate(o);
    auto* copied = copy->GetComponent<ParticleSystem>();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->main == system->main);
    EXPECT_TRUE(copied->emission == system->emission);
    EXPECT_TRUE(copied->trails == system->trails);
    ASSERT_NE(copy->GetComponent<ParticleSystemRenderer>(), nullptr);
    EXPECT_EQ(copy->GetComponent<ParticleSystemRenderer>()->renderMode, ParticleRenderMode::Mesh);
}

}  // namespace
