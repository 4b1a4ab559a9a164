// The package's linear tweens: per-frame movement on scaled time, completion, kills and their targets.

#include <gtest/gtest.h>

#include "engine/anim/Tween.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "tests/support/ManualClock.h"

namespace {

struct Holder : engine::Component {
    float value = 0.0f;
};

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
    void Frame(float dt) {
        clock->Advance(dt);
        engine::Player::Step(dt);
    }
    testsupport::ScopedManualClock clock;
};

TEST_F(TweenTest, AWorldMoveIsLinearAndCompletesOnItsEndPoint) {
    engine::SceneObject* parent = engine::SceneObject::Create("Parent");
    parent->transform()->SetPosition({10.0f, 0.0f, 0.0f});
    engine::SceneObject* o = engine::SceneObject::Create("Mover", parent->transform());
    int completed = 0;
    auto tween = engine::Tweens::MoveWorld(*o->transform(), {14.0f, 8.0f, 0.0f}, 1.0f, [&] { ++completed; });
    Frame(0.25f);
    EXPECT_EQ(o->transform()->position(), glm::vec3(11.0f, 2.0f, 0.0f));
    Frame(0.5f);
    EXPECT_EQ(o->transform()->position(), glm::vec3(13.0f, 6.0f, 0.0f));
    Frame(0.5f);
    EXPECT_EQ(o->transform()->position(), glm::vec3(14.0f, 8.0f, 0.0f));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(tween->IsPlaying());
    Frame(0.5f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, KillsAndALostTargetEndTheTween) {
    auto* h = engine::SceneObject::Create("Holder")->AddComponent<Holder>();
    int completed = 0;
    auto set = [h](float v) { h->value = v; };
    auto jumped = engine::Tweens::FloatTo(
        *h, [h] { return h->value; }, set, 4.0f, 1.0f, [&] { ++completed; });
    jumped->Kill(true);
    EXPECT_EQ(h->value, 4.0f) << "a completing kill jumps to the end";
    EXPECT_EQ(completed, 1);

    auto stopped = engine::Tweens::FloatTo(
        *h, [h] { return h->value; }, set, 0.0f, 1.0f, [&] { ++completed; });
    EXPECT_EQ(engine::TweenRunner::KillAll(false), 1u);
    Frame(0.5f);
    EXPECT_EQ(h->value, 4.0f);
    EXPECT_EQ(completed, 1);

    auto orphan = engine::Tweens::FloatTo(
        *h, [h] { return h->value; }, set, 0.0f, 1.0f, [&] { ++completed; });
    engine::DestroyImmediate(h->sceneObject());
    Frame(0.5f);
    EXPECT_FALSE(orphan->IsPlaying());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(engine::Tweens::RunningCount(), 0u);
}

}  // namespace
