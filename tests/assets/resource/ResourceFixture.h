/*
 * Gives each test a fresh world in which the resource module works against a fake loader and a
 * real pool module, with one root for pools. SetUp installs the loader before the pool module
 * exists. TearDown resets the world first, while the loader is still set, and only then removes
 * the loader and the bundle manager.
 */
#pragma once
// An empty world on a manual clock with the resource module on a counting loader stand-in and a pool
// module.

#include <memory>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/pool/PoolModule.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "tests/assets/resource/FakeLoader.h"
#include "tests/support/ManualClock.h"

namespace restest {

class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        // A fixed step of 1000 is far longer than the frames tests run.
        engine::Player::SetFixedDeltaTime(1000.0f);
        loader = std::make_shared<FakeLoader>();
        YarvGame::ResourceModule::SetLoader(loader);
        auto* poolObject = engine::SceneObject::Create("PoolModule");
        engine::DontDestroyOnLoad(poolObject);
        YarvGame::ResourceModule::poolModule = poolObject->AddComponent<YarvGame::PoolModule>();
        root = engine::SceneObject::Create("PoolRoot");
    }
    void TearDown() override {
        engine::World::Reset();
        YarvGame::ResourceModule::SetLoader(nullptr);
        YarvGame::AssetBundleModule::AssetBundleManager::DestroyForTests();
    }
    void Frame(float dt = 1.0f / 60) {
        // Both clocks move by the same amount, so timing on either one agrees.
        clock_->Advance(dt);
        engine::Player::Step(dt);
    }
    YarvGame::PoolModule& pools() { return *YarvGame::ResourceModule::GetPoolModule(); }

    testsupport::ScopedManualClock clock_;
    std::shared_ptr<FakeLoader> loader;
    engine::SceneObject* root = nullptr;
};

}  // namespace restest
