// The unload gate and the low-memory delayed-removal watcher.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "assets/resource/AssetBundleExtManager.h"
#include "assets/resource/AsyncHandler.h"
#include "engine/scene/SceneManager.h"
#include "host/frame/StartUpCommand.h"
#include "platform/device/DeviceTool.h"
#include "tests/assets/resource/ResourceFixture.h"
#include "engine/wiring/Slot.h"

using LuaFramework::StartUpCommand;

using namespace engine;
using YarvGame::AssetBundleExtManager;
using YarvGame::AsyncHandler;
using YarvGame::IAsyncHandler;

namespace {

struct Answer : IAsyncHandler {
    explicit Answer(bool v) : value(v) {}
    // Counts the question before answering, so asked tells whether the gate got as far as this
    // handler.
    bool CanUnload() override { return ++asked, value; }
    bool value;
    int asked = 0;
};

// Both a component and a handler, so that a registered handler can be destroyed by the engine.
struct BusyComponent : Component, IAsyncHandler {
    bool CanUnload() override { return false; }
};

class UnloadGate : public restest::ResourceTest {
protected:
    // The registry is static and holds pointers to handlers that live on a test's stack, so it
    // must not keep them for the next test.
    void TearDown() override {
        AsyncHandler::Clear();
        ResourceTest::TearDown();
    }
};

TEST_F(UnloadGate, AsksEveryHandlerUntilOneRefuses) {
    EXPECT_TRUE(AsyncHandler::CanUnload());
    Answer yes(true), no(false), later(true), other(false);
    AsyncHandler::Add(1, &yes);
    AsyncHandler::Add(1, &other);  // same key: ignored
    EXPECT_TRUE(AsyncHandler::CanUnload());
    // Had the second Add replaced the first, other would have been asked and would have refused.
    EXPECT_EQ(other.asked, 0);
    AsyncHandler::Add(2, &no);
    AsyncHandler::Add(3, &later);
    EXPECT_FALSE(AsyncHandler::CanUnload());
    EXPECT_EQ(later.asked, 0) << "the rest are not asked";
    AsyncHandler::Clear();
    EXPECT_TRUE(AsyncHandler::CanUnload());
}

TEST_F(UnloadGate, DestroyedComponentNoLongerVetoes) {
    auto* busy = SceneObject::Create("Busy")->AddComponent<BusyComponent>();
    // Registered once and never removed by hand: the gate itself has to notice that the component
    // is gone.
    AsyncHandler::Add(7, busy);
    EXPECT_FALSE(AsyncHandler::CanUnload());
    DestroyImmediate(busy->sceneObject());
    EXPECT_TRUE(AsyncHandler::CanUnload());
}

// Keeps the handler the manager subscribes, so a test can send deadlines directly, and notes the
// time of each check.
struct DelaySource : YarvGame::IDelayRemoveSource {
    void SubscribeDelayRemove(std::function<void(float)> h) override { handler = std::move(h), ++subscribes; }
    void UnsubscribeDelayRemove() override { handler = nullptr, ++unsubscribes; }
    void CheckDelayRemoveAB() override { checksAt.push_back(Time::realtimeSinceStartup()); }
    std::function<void(float)> handler;
    int subscribes = 0, unsubscribes = 0;
    std::vector<double> checksAt;
};

class DelayedRemoval : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        source = std::make_shared<DelaySource>();
        // Source and memory size are set before the manager exists, because its Start, run in the
        // first frame, decides on subscribing from them.
        AssetBundleExtManager::SetDelayRemoveSource(source);
        // The grade comes from the device, as in the client: 1 GB is the lowest grade, 6.5 GB the third.
        YarvGame::Device::InstallDevice();
        Memory(1024);
        manager = SceneObject::Create("GameManager")->AddComponent<AssetBundleExtManager>();
    }
    void TearDown() override {
        AssetBundleExtManager::SetDelayRemoveSource(nullptr);
        engine::Slots::ResetAll();
        ResourceTest::TearDown();
    }
    std::shared_ptr<DelaySource> source;
    AssetBundleExtManager* manager = nullptr;
    // Shifting by 20 turns megabytes into bytes: 1024 becomes 1073741824.
    static void Memory(uint64_t megabytes) { engine::SceneManager::Get().deviceMemory = megabytes << 20; }
};

TEST_F(DelayedRemoval, NewestDeadlineIsCheckedFirstThenOneMoreCheckPerEntry) {
    Frame(1);  // Start subscribes on a low-memory device
    ASSERT_TRUE(manager->AutoCheck());
    ASSERT_TRUE(source->handler);
    for (float d : {100.2f, 100.7f, 103.0f}) source->handler(d);
    // Deadlines are rounded up to whole seconds and kept once: 100.2 and 100.7 both become 101,
    // and 103.0 stays 103.
    EXPECT_EQ(manager->Deadlines(), (std::vector<int32_t>{101, 103}));

    Frame(100);  // t = 101: the top deadline is 103
    // 101 is already due but sits below 103, and only the top of the stack is looked at.
    EXPECT_TRUE(source->checksAt.empty());
    Frame(2);  // t = 103
    ASSERT_EQ(source->checksAt.size(), 1u);
    // With 103 gone, 101 is on top and long overdue, so the next frame checks once more; the frame
    // after that finds nothing left.
    Frame(1.0f / 60);
    EXPECT_EQ(source->checksAt.size(), 2u);
    Frame(1.0f / 60);
    EXPECT_EQ(source->checksAt.size(), 2u);

    source->handler(std::numeric_limits<float>::infinity());
    // Infinity has no int32 value and ends up as the smallest one, not the largest. It stands
    // alone because the earlier deadlines are used up.
    EXPECT_EQ(manager->Deadlines(), (std::vector<int32_t>{std::numeric_limits<int32_t>::min()}));
}

TEST_F(DelayedRemoval, SubscriptionFollowsTheMemoryLevel) {
    Memory(6500);  // grade 2
    Frame(1);
    EXPECT_FALSE(manager->AutoCheck());
    manager->SetLowDelayRemove(true);  // above level 0: neither subscribes nor unsubscribes
    // The sum is 0 only if both counters are, so one check covers both directions.
    EXPECT_EQ(source->subscribes + source->unsubscribes, 0);

    Memory(1024);  // grade 0
    manager->SetLowDelayRemove(true);
    EXPECT_TRUE(manager->AutoCheck());
    Memory(6500);  // grade 2
    manager->SetLowDelayRemove(true);
    EXPECT_TRUE(manager->AutoCheck()) << "switched on: stays subscribed";
    // Above the lowest grade, true leaves an existing subscription alone, while false ends it.
    manager->SetLowDelayRemove(false);
    EXPECT_FALSE(manager->AutoCheck());
    EXPECT_EQ(source->unsubscribes, 1);

    Memory(1024);  // grade 0
    manager->SetLowDelayRemove(false);
    DestroyImmediate(manager->sceneObject());
    EXPECT_EQ(source->unsubscribes, 2) << "a destroyed manager unsubscribes";
}

TEST_F(DelayedRemoval, TakesTheFacadeSlotOnce) {
    StartUpCommand::ClearProvidedManagers();
    EXPECT_TRUE(AssetBundleExtManager::ProvideManagerSlot());
    // The provided slot is static state too, so it is cleared again for the tests that follow.
    StartUpCommand::ClearProvidedManagers();
}

}  // namespace
