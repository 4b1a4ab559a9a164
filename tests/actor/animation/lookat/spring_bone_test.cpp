/*
 * Tests the static list that spring bone chains join and leave by themselves, and the switches
 * that act on it. Turning the global state off zeroes the weights of listed chains and turning it
 * on brings them back, while a per-model call sets the chains under one object. The list and the
 * global state are static, so each test starts from a fresh world and install.
 */
#include <gtest/gtest.h>

#include "actor/animation/lookat/SpringBoneCollecter.h"
#include "engine/anim/SpringBone.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"

using engine::SceneObject;
using engine::SpringBone;
using YarvGame::Runtime::SpringBoneCollecter;

namespace {

class SpringBoneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        SpringBoneCollecter::Install();
    }
    void TearDown() override {
        // The world goes first, so chains torn down with it go while the slots are still set.
        engine::World::Reset();
        engine::Slots::ResetAll();
    }
    SpringBone* Chain(const char* name, SceneObject* parent = nullptr) {
        return SceneObject::Create(name, parent ? parent->transform() : nullptr)->AddComponent<SpringBone>();
    }
};

TEST_F(SpringBoneTest, ChainsRegisterThemselvesAndTheGlobalSwitchRestoresEachWeight) {
    SpringBone* hair = Chain("hair");
    SpringBone* tail = Chain("tail");
    ASSERT_EQ(SpringBoneCollecter::bonesCollections.size(), 2u);
    engine::Player::Step(0.03f);  // first frame: each chain saves its weight
    // Set after the saving frame on purpose. Since 0.4 and 0.8 come back later, the switch
    // restores the weights held when it went off, not those of the first frame.
    hair->weight = 0.4f;
    tail->weight = 0.8f;

    SpringBoneCollecter::SetGlobalSpringBoneState(false);
    EXPECT_EQ(hair->weight, 0.0f);
    EXPECT_EQ(tail->weight, 0.0f);
    SpringBone* late = Chain("late");  // enabled while off
    EXPECT_EQ(late->weight, 0.0f);
    engine::Player::Step(0.03f);

    SpringBoneCollecter::SetGlobalSpringBoneState(true);
    EXPECT_FLOAT_EQ(hair->weight, 0.4f);
    EXPECT_FLOAT_EQ(tail->weight, 0.8f);
    // This chain was zeroed before its first frame, so 0 is the weight it has to go back to.
    EXPECT_EQ(late->weight, 0.0f);

    // Disabling a chain takes it out and stills it.
    tail->SetEnabled(false);
    EXPECT_EQ(SpringBoneCollecter::bonesCollections.size(), 2u);
    EXPECT_EQ(tail->weight, 0.0f);
}

TEST_F(SpringBoneTest, MisuseIsReportedAndChangesNothing) {
    engine::ScopedLogCapture log;
    SpringBone* hair = Chain("hair");
    hair->weight = 0.3f;
    // The chain joined the list when it was created, so this explicit call is a duplicate and must
    // neither add an entry nor touch the weight.
    SpringBoneCollecter::CollectSpringBone(hair);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Try to Add an exists bone to the collection"));
    EXPECT_EQ(SpringBoneCollecter::bonesCollections.size(), 1u);
    EXPECT_FLOAT_EQ(hair->weight, 0.3f);

    SpringBone* stray = Chain("stray");
    SpringBoneCollecter::RemoveSpringBone(stray);
    // The first removal succeeds because the chain had registered itself; this second one finds
    // nothing and logs the error.
    SpringBoneCollecter::RemoveSpringBone(stray);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Failed to Remove the bone in the collection"));

    SpringBoneCollecter::SetTargetSpringBoneState(nullptr, 1.0f);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "Target Object is Null, Failed to Set Bone State"));
    // Null must be tolerated by both calls; getting past them is the check.
    SpringBoneCollecter::CollectSpringBone(nullptr);
    SpringBoneCollecter::RemoveSpringBone(nullptr);
}

TEST_F(SpringBoneTest, AModelsChainsAreSetOnlyUnderItsActiveObjectsWhileTheGlobalStateIsOn) {
    SceneObject* model = SceneObject::Create("model");
    SpringBone* own = model->AddComponent<SpringBone>();
    SpringBone* child = Chain("child", model);
    SceneObject* hidden = SceneObject::Create("hidden", model->transform());
    SpringBone* inactive = hidden->AddComponent<SpringBone>();
    hidden->SetActive(false);
    SpringBone* elsewhere = Chain("elsewhere");

    SpringBoneCollecter::SetTargetSpringBoneState(model, 0.25f);
    EXPECT_FLOAT_EQ(own->weight, 0.25f);
    EXPECT_FLOAT_EQ(child->weight, 0.25f);
    EXPECT_FLOAT_EQ(inactive->weight, 0.0f);  // disabled with its object: out of the list and stilled
    EXPECT_FLOAT_EQ(elsewhere->weight, 1.0f);

    SpringBoneCollecter::SetGlobalSpringBoneState(false);
    // With the global state off the request is ignored, so the weight stays 0 and does not become
    // 0.75.
    SpringBoneCollecter::SetTargetSpringBoneState(model, 0.75f);
    EXPECT_EQ(own->weight, 0.0f);

    // Dispose forgets the chains but leaves their weights.
    SpringBoneCollecter::Dispose();
    EXPECT_TRUE(SpringBoneCollecter::bonesCollections.empty());
    // Still 0 from the global switch: forgetting a chain does not give back its earlier weight of
    // 1.
    EXPECT_EQ(elsewhere->weight, 0.0f);
}

}  // namespace
