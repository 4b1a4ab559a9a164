// Named template pools: shared by reference count, loads that arrive after every reference was dropped,
// and counts that never go below zero.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor/battle/BattleEngine.h"
#include "actor/install/Install.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "tests/assets/resource/ResourceFixture.h"

using namespace engine;
using YarvGame::ResourceModule;
using YarvGame::SceneObjectPool;
using YarvGame::YarvPrefabPool;

namespace {

class PrefabPoolTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        loader->AddTemplate("bubble");
        actor::Install();  // pools made without a parent lie under the battle facade's public root
    }
    void TearDown() override {
        YarvPrefabPool::Clear();
        engine::Slots::ResetAll();
        ResourceTest::TearDown();
    }
};

TEST_F(PrefabPoolTest, TwoCreatesBeforeTheLoadShareOnePool) {
    std::vector<SceneObjectPool*> got;
    auto keep = [&](SceneObjectPool* p) { got.push_back(p); };
    YarvPrefabPool::CreateAsync("bubble", 2, 5, keep, nullptr);
    YarvPrefabPool::CreateAsync("bubble", 2, 5, keep, nullptr);
    EXPECT_EQ(loader->asyncLoads, 2);
    EXPECT_EQ(YarvPrefabPool::GetCount("bubble"), 2);
    loader->DeliverAll();
    ASSERT_EQ(got.size(), 2u);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0]->maxCapcity, 5);
    EXPECT_EQ(got[0]->Parent(), YarvGame::Battle::BattleEngine::GetPublicPrefabRoot()->transform());
    // A third create finds the pool and answers at once, without a load.
    YarvPrefabPool::CreateAsync("bubble", 2, 5, keep, nullptr);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(loader->asyncLoads, 2);
    EXPECT_NE(YarvPrefabPool::Spawn("bubble"), nullptr);
}

TEST_F(PrefabPoolTest, LoadArrivingAfterTheLastClearRegistersNothing) {
    int calls = 0;
    YarvPrefabPool::CreateAsync(
        "bubble", 1, 5, [&](SceneObjectPool*) { ++calls; }, nullptr);
    EXPECT_TRUE(YarvPrefabPool::Clear("bubble"));
    EXPECT_TRUE(YarvPrefabPool::HasCount("bubble"));
    EXPECT_EQ(YarvPrefabPool::GetCount("bubble"), 0);
    // A new user comes before the old load arrives: the old load still counts as dropped.
    YarvPrefabPool::CreateAsync(
        "bubble", 1, 5, [&](SceneObjectPool*) { calls += 10; }, nullptr);
    loader->DeliverOne();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(YarvPrefabPool::Exist("bubble"));
    loader->DeliverOne();
    EXPECT_EQ(calls, 10);
    EXPECT_TRUE(YarvPrefabPool::Exist("bubble"));
}

TEST_F(PrefabPoolTest, PoolIsClearedOnlyByTheLastReference) {
    SceneObject* go = loader->templates["bubble"].Get();
    SceneObjectPool* pool = YarvPrefabPool::CreateSync("bubble", go, 2, 5, nullptr);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(YarvPrefabPool::CreateSync("bubble", go, 2, 5, nullptr), pool);
    Handle<SceneObject> spawned = YarvPrefabPool::Spawn("bubble");
    ASSERT_TRUE(spawned);
    EXPECT_FALSE(YarvPrefabPool::Clear("bubble"));
    EXPECT_TRUE(spawned);
    EXPECT_TRUE(YarvPrefabPool::Clear("bubble"));
    EXPECT_FALSE(spawned) << "destroyed at once";
    EXPECT_FALSE(YarvPrefabPool::Exist("bubble"));
    EXPECT_FALSE(YarvPrefabPool::HasCount("bubble"));
    // The pool module keeps the emptied pool until its owner removes it.
    EXPECT_TRUE(pools().CheckPoolExist("bubble"));
}

TEST_F(PrefabPoolTest, ReleaseWithoutReferenceIsLoggedAndIgnored) {
    {
        ScopedLogCapture cap;
        EXPECT_TRUE(YarvPrefabPool::Clear("bubble"));
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "[YarvPrefabPool] bubble的引用计数=-1池的管理出错"));
    }
    EXPECT_EQ(YarvPrefabPool::GetCount("bubble"), 0);
    // A later create still registers and calls back.
    SceneObjectPool* got = nullptr;
    YarvPrefabPool::CreateAsync(
        "bubble", 1, 5, [&](SceneObjectPool* p) { got = p; }, nullptr);
    EXPECT_EQ(YarvPrefabPool::GetCount("bubble"), 1);
    loader->DeliverAll();
    EXPECT_NE(got, nullptr);
    EXPECT_TRUE(YarvPrefabPool::Exist("bubble"));
}

TEST_F(PrefabPoolTest, RefusedCallsLoadNothing) {
    bool called = false;
    YarvPrefabPool::CreateAsync(
        "", 1, 5, [&](SceneObjectPool*) { called = true; }, nullptr);
    EXPECT_FALSE(called);
    EXPECT_EQ(loader->asyncLoads, 0);
    ScopedLogCapture cap;
    EXPECT_EQ(YarvPrefabPool::Spawn("bubble"), nullptr);
    EXPECT_EQ(loader->asyncLoads, 0);
    // (The script stack that follows comes from the script host; the wiring test shows it.)
    YarvPrefabPool::UnSpwan("bubble", nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "cannot unspawn: bubble"));
    EXPECT_FALSE(YarvPrefabPool::Exist(""));
}

TEST_F(PrefabPoolTest, PoolRemovedByThePoolModuleIsNoLongerHandedOut) {
    YarvPrefabPool::CreateAsync("bubble", 1, 5, nullptr, nullptr);
    loader->DeliverAll();
    ASSERT_TRUE(YarvPrefabPool::Exist("bubble"));
    // The owner's release clears the module's pool; the registry must not keep a dangling pool.
    ResourceModule::ReleaseResource("bubble", true);
    pools().Clear(true, "bubble");
    EXPECT_FALSE(YarvPrefabPool::Exist("bubble"));
    EXPECT_EQ(YarvPrefabPool::Spawn("bubble"), nullptr);
    EXPECT_TRUE(loader->AllZero());
}

}  // namespace
