#pragma once
// An empty world on a manual clock, a template with a child, and a parent for the pools.

#include <string>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "tests/support/ManualClock.h"

namespace pooltest {

class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Player::SetFixedDeltaTime(1000.0f);
        prefab = engine::SceneObject::CreateTemplate("Fx");
        engine::SceneObject::Create("Spark", prefab->transform());
        parent = engine::SceneObject::Create("Root");
    }
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        engine::World::Reset();
    }
    // One frame of dt seconds on both the frame clock and the real-time clock.
    void Frame(float dt = 1.0f / 60) {
        clock_->Advance(dt);
        engine::Player::Step(dt);
    }

    testsupport::ScopedManualClock clock_;
    engine::SceneObject* prefab = nullptr;
    engine::SceneObject* parent = nullptr;
};

}  // namespace pooltest
