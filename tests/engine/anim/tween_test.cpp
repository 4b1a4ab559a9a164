// The package's linear tweens: per-frame movement on scaled time, completion, kills and their targets.

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/anim/Tween.h"
#include "engine/anim/TweenAnimation.h"
#include "engine/ui/RectTransform.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "tests/support/ManualClock.h"

namespace {

// Gives a float tween a component to belong to and a plain number to move.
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
    // The child starts at (10, 0, 0) in the world. With the parent off the origin, mixing up local
    // and world space would give other numbers than those expected below.
    parent->transform()->SetPosition({10.0f, 0.0f, 0.0f});
    engine::SceneObject* o = engine::SceneObject::Create("Mover", parent->transform());
    int completed = 0;
    auto tween = engine::Tweens::MoveWorld(*o->transform(), {14.0f, 8.0f, 0.0f}, 1.0f, [&] { ++completed; });
    // A quarter of the way from (10, 0) to (14, 8) is 1 and 2 further, giving (11, 2).
    Frame(0.25f);
    EXPECT_EQ(o->transform()->position(), glm::vec3(11.0f, 2.0f, 0.0f));
    Frame(0.5f);
    EXPECT_EQ(o->transform()->position(), glm::vec3(13.0f, 6.0f, 0.0f));
    // The frames add up to 1.25 s for a tween of 1 s; the rest is cut off, so the object lands
    // exactly on the end point.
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
    // Holds a bare pointer to the holder, as the getters do, so neither may be called once the
    // holder is destroyed.
    auto set = [h](float v) { h->value = v; };
    auto jumped = engine::Tweens::FloatTo(
        *h, [h] { return h->value; }, set, 4.0f, 1.0f, [&] { ++completed; });
    // Killed before a single frame has run: the end value and the callback come from the kill
    // itself.
    jumped->Kill(true);
    EXPECT_EQ(h->value, 4.0f) << "a completing kill jumps to the end";
    EXPECT_EQ(completed, 1);

    auto stopped = engine::Tweens::FloatTo(
        *h, [h] { return h->value; }, set, 0.0f, 1.0f, [&] { ++completed; });
    // The count is 1 because the tween that was killed first has already left the runner.
    EXPECT_EQ(engine::TweenRunner::KillAll(false), 1u);
    Frame(0.5f);
    EXPECT_EQ(h->value, 4.0f);
    EXPECT_EQ(completed, 1);

    auto orphan = engine::Tweens::FloatTo(
        *h, [h] { return h->value; }, set, 0.0f, 1.0f, [&] { ++completed; });
    // The tween has to notice that its target is gone before it calls the getter or setter again.
    engine::DestroyImmediate(h->sceneObject());
    Frame(0.5f);
    EXPECT_FALSE(orphan->IsPlaying());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(engine::Tweens::RunningCount(), 0u);
}

}  // namespace

// ---- the authored shake ----

namespace {

TEST(ShakeTween, ShakesAroundItsStartEndsThereAndPausesByItsId) {
    engine::World::Reset();
    // The runner is reset as well as the world, because the counts below cover its tweens as a
    // whole.
    engine::TweenRunner::Reset();
    // The waypoints are random; a fixed seed makes them the same on each run.
    engine::TweenRandom::Seed(7);
    auto make = [](const char* name, const char* id) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->AddComponent<engine::RectTransform>()->SetAnchoredPosition({5, 5});
        auto* anim = o->AddComponent<engine::TweenAnimation>();
        anim->animationType = engine::TweenAnimation::AnimationType::ShakePosition;
        anim->duration = 1.0f;
        anim->endValueV3 = {10, 10, 0};
        anim->optionalInt0 = 20;
        anim->id = id;
        // Keeps the tween after it completes, which the checks at the end depend on.
        anim->autoKill = false;
        anim->CreateTween(true, true);
        return anim;
    };
    engine::TweenAnimation* a = make("A", "UIShake");
    engine::TweenAnimation* b = make("B", "Other");
    ASSERT_NE(a->tween(), nullptr);
    EXPECT_EQ(a->tween()->waypoints().size(), 20u);
    // Each axis strays by at most 10, so an offset is no longer than 10 times the root of 2, about
    // 14.14; the small extra allows for rounding.
    for (const glm::vec2& w : a->tween()->waypoints()) EXPECT_LE(glm::length(w), 10.0f * std::sqrt(2.0f) + 1e-3f);
    // Waypoints are offsets from the start position, so a last one of zero brings the shake back
    // to where it began.
    EXPECT_EQ(a->tween()->waypoints().back(), glm::vec2(0.0f));

    a->tween()->Step(0.3f);
    EXPECT_NE(engine::RectTransform::Of(a->sceneObject())->anchoredPosition(), glm::vec2(5, 5));
    // Pausing goes by id and returns the number of tweens it reached; "Other" plays on.
    EXPECT_EQ(engine::TweenRunner::Pause("UIShake"), 1u);
    EXPECT_FALSE(a->tween()->IsPlaying());
    EXPECT_TRUE(b->tween()->IsPlaying());

    // The first call resumes the paused shake and the second finds it playing. The runner then
    // counts two, this one and the other object's.
    a->DOPlay();
    a->DOPlay();
    EXPECT_EQ(engine::TweenRunner::PlayingCount(), 2u);  // a play of a playing shake adds nothing
    // 0.3 s and 1.0 s together pass the duration of 1 s, so the shake completes.
    a->tween()->Step(1.0f);
    // Complete but kept: the component can play it again.
    EXPECT_TRUE(a->tween()->isComplete());
    EXPECT_TRUE(a->tween()->isAlive());
    EXPECT_EQ(engine::RectTransform::Of(a->sceneObject())->anchoredPosition(), glm::vec2(5, 5));
    engine::World::Reset();
    engine::TweenRunner::Reset();
}

}  // namespace
