// One pool on its own: reuse order, growth past capacity, refused returns, dead instances, trimming and
// the self-returning controller.

#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "assets/pool/FifoQueue.h"
#include "assets/pool/PoolCtrl.h"
#include "assets/pool/SceneObjectPool.h"
#include "engine/common/Exceptions.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/assets/pool/PoolFixture.h"

using namespace engine;
using YarvGame::PoolCtrl;
using YarvGame::SceneObjectPool;

namespace {

// glm takes w first, so this is the identity rotation.
const glm::quat kNoTurn(1, 0, 0, 0);

class ScenePool : public pooltest::PoolTest {};

TEST_F(ScenePool, InitialInstancesWaitDeactivatedUnderTheParentAndComeBackFirstInFirstOut) {
    SceneObjectPool pool("Fx", prefab, 3, false, parent, false, 10);
    ASSERT_EQ(pool.GetAllCount(), 3);
    ASSERT_EQ(pool.GetAvailableCount(), 3);
    for (auto& h : pool.GetAllObjects()) {
        EXPECT_FALSE(h->activeSelf());
        EXPECT_EQ(h->transform()->parent(), parent->transform());
    }
    // Only the first spawn gets a position away from the origin, so a result of (1, 2, 3) can come
    // only from the argument.
    SceneObject* a = pool.Spawn({1, 2, 3}, kNoTurn);
    SceneObject* b = pool.Spawn({0, 0, 0}, kNoTurn);
    SceneObject* c = pool.Spawn({0, 0, 0}, kNoTurn);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform()->position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(pool.GetActiveCount(), 3);

    // Returned b, c, a: spawned again in that order.
    EXPECT_TRUE(pool.UnSpawn(b));
    // The order of return differs from the order of the first spawn, so the checks below fail for
    // a stack (which would give a first) and for a scan of the list in creation order.
    EXPECT_TRUE(pool.UnSpawn(c));
    EXPECT_TRUE(pool.UnSpawn(a));
    EXPECT_EQ(pool.Spawn({}, kNoTurn), b);
    EXPECT_EQ(pool.Spawn({}, kNoTurn), c);
    EXPECT_EQ(pool.Spawn({}, kNoTurn), a);
    // Six spawns are served by three instances: a returned one is reused before a new one is made.
    EXPECT_EQ(pool.GetAllCount(), 3);
}

TEST_F(ScenePool, SpawnGrowsPastCapacityAndActivatesChildrenOnlyWhenRecursive) {
    // Starts with no instances, recursive activation on and a capacity of 1. Both spawns find the
    // queue empty and create, so the list reaches 2: capacity does not limit spawning.
    SceneObjectPool pool("Fx", prefab, 0, true, parent, false, 1);
    SceneObject* first = pool.Spawn({}, kNoTurn);
    SceneObject* second = pool.Spawn({}, kNoTurn);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(pool.GetAllCount(), 2);
    EXPECT_TRUE(pool.CheckIsMaxCapcity());
    EXPECT_EQ(first->transform()->parent(), parent->transform());

    // Index 0 exists because the fixture gives the template one child. It is switched off by hand
    // so that only a recursive activation can explain its being on later.
    SceneObject* child = first->transform()->GetChild(0)->sceneObject();
    child->SetActive(false);
    pool.UnSpawn(first);
    EXPECT_FALSE(child->activeSelf()) << "deactivation leaves children alone";
    // The second instance is still out, so the queue holds just the first one and this spawn must
    // return it.
    pool.Spawn({}, kNoTurn);
    EXPECT_TRUE(child->activeSelf()) << "recursive activation reaches the children";
}

TEST_F(ScenePool, RefusedAndForeignReturns) {
    SceneObjectPool pool("Fx", prefab, 1, false, parent, false, 10);
    SceneObject* obj = pool.Spawn({}, kNoTurn);
    ASSERT_TRUE(pool.UnSpawn(obj));
    {
        ScopedLogCapture cap;
        // The instance is already waiting in the queue. Accepting it again would queue it twice
        // and later hand one object to two users, so the call returns false and the count stays 1.
        EXPECT_FALSE(pool.UnSpawn(obj));
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "Object already UnSpawn!" + obj->name()));
    }
    EXPECT_EQ(pool.GetAvailableCount(), 1);

    // An object the pool did not make joins the queue but not the list: ClearAll leaves it alone.
    pool.Spawn({}, kNoTurn);
    SceneObject* stranger = SceneObject::Create("Stranger");
    ASSERT_TRUE(pool.UnSpawn(stranger));
    // The pool's own instance is still out, yet the count is 0: one object is listed and one, the
    // stranger, is queued. Foreign returns therefore distort this number.
    EXPECT_EQ(pool.GetActiveCount(), 0);
    pool.ClearAll(true);
    EXPECT_FALSE(stranger->IsDestroyed());
    EXPECT_EQ(pool.GetAllCount(), 0);
    EXPECT_EQ(pool.GetAvailableCount(), 0);
    EXPECT_NE(pool.Spawn({}, kNoTurn), nullptr) << "the template stays: the pool spawns again";

    // A null parent and a negative initial size both make the constructor throw, so the caller
    // never receives a pool.
    EXPECT_THROW(SceneObjectPool("Fx", prefab, 1, false, nullptr, false, 10), engine::ArgumentException);
    EXPECT_THROW(SceneObjectPool("Fx", prefab, -1, false, parent, false, 10), engine::ArgumentException);
}

TEST_F(ScenePool, InstancesDestroyedBehindThePoolsBackAreSkipped) {
    SceneObjectPool pool("Fx", prefab, 2, false, parent, false, 10);
    // Held as a handle and not as a raw pointer, because the end of the test still asks about it
    // after the pool has ordered its destruction.
    Handle<SceneObject> second = pool.GetAllObjects()[1];
    DestroyImmediate(pool.GetAllObjects()[0].Get());
    {
        ScopedLogCapture cap;
        // The dead instance is at the front of the queue. Spawn takes it out, logs and returns
        // null instead of trying the next one, so callers must expect null even while live
        // instances wait; the following call gets the live one.
        EXPECT_EQ(pool.Spawn({}, kNoTurn), nullptr);
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "the taken object is null"));
    }
    EXPECT_EQ(pool.Spawn({}, kNoTurn), second.Get());
    // The dead entry stays in the list; UnSpawnAll reports it and returns the live one.
    ScopedLogCapture cap;
    pool.UnSpawnAll();
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[UnSpawnAll]error:Fx"));
    EXPECT_EQ(pool.GetAvailableCount(), 1);
    EXPECT_FALSE(second->activeSelf());
    // With false the destruction is only pending when the call returns, so the handle can still be
    // followed here. With true, instances are gone at once.
    pool.ClearAll(false);
    EXPECT_TRUE(second->IsDestroyPending());
}

TEST_F(ScenePool, TrimmingDestroysTheOldestAvailableBeyondCapacity) {
    SceneObjectPool pool("Fx", prefab, 12, false, parent, false, 10);
    // These are copied before the trim, which changes the queue they are read from. A handle tests
    // false once its object is destroyed, so it can be checked afterwards.
    Handle<SceneObject> oldest = pool.GetUnspawnObjects()[0];
    Handle<SceneObject> next = pool.GetUnspawnObjects()[1];
    Handle<SceneObject> third = pool.GetUnspawnObjects()[2];
    {
        ScopedLogCapture cap;
        // Twelve wait and ten may stay, so 12 - 10 = 2 are destroyed, taken from the front of the
        // queue, where the longest waiting are.
        pool.RecycleSceneObject(true);
        EXPECT_TRUE(cap->Contains("回收多余2,池内当前未使用的数量:10"));
    }
    EXPECT_FALSE(oldest);
    EXPECT_FALSE(next);
    EXPECT_TRUE(third);
    EXPECT_EQ(pool.GetAllCount(), 10);
    ScopedLogCapture cap;
    // Exactly at capacity there is no surplus, so a second trim destroys nothing and logs nothing.
    pool.RecycleSceneObject(true);
    EXPECT_FALSE(cap->Contains("回收多余"));
    EXPECT_EQ(pool.GetAllCount(), 10);
}

TEST_F(ScenePool, PrePopulateAndForEach) {
    SceneObjectPool pool("Fx", prefab, 0, false, parent, false, 10);
    pool.PrePopulate(3);
    EXPECT_EQ(pool.GetAvailableCount(), 3);
    pool.Spawn({}, kNoTurn);
    // Three instances exist and one is out, so the full walk counts 3 and the walk over active
    // ones counts 1.
    int all = 0, active = 0;
    pool.ForEach([&](SceneObject*) { ++all; }, false);
    pool.ForEach([&](SceneObject*) { ++active; }, true);
    EXPECT_EQ(all, 3);
    EXPECT_EQ(active, 1);
    // A null callback has to be tolerated.
    pool.ForEach(nullptr, false);
}

// ---- the self-returning controller ----

class PoolCtrlTest : public pooltest::PoolTest {
protected:
    void SetUp() override {
        PoolTest::SetUp();
        // The component must be on the template before the pool is built, since the pool makes its
        // first instance from it in the constructor.
        prefab->AddComponent<PoolCtrl>();
        pool = std::make_unique<SceneObjectPool>("Fx", prefab, 1, false, parent, false, 10);
        obj = pool->Spawn({5, 5, 5}, kNoTurn);
        // Position 5 and scale 2 both differ from the reset values, so the test can tell a reset
        // from an untouched transform.
        obj->transform()->SetLocalScale({2, 2, 2});
        ctrl = obj->GetComponent<PoolCtrl>();
        // The controller does not know the pool. It reaches it only through this function, whose
        // result tells whether the pool accepted the object.
        ctrl->SetReleaseFunc([this](SceneObject* o) {
            ++releases;
            return pool->UnSpawn(o);
        });
        // Each Initialize allows one release, and the first Release uses it up.
        ctrl->Initialize(true);
    }
    std::unique_ptr<SceneObjectPool> pool;
    SceneObject* obj = nullptr;
    PoolCtrl* ctrl = nullptr;
    int releases = 0;
};

TEST_F(PoolCtrlTest, TimedReleaseCountsScaledFrameTimeAndResetsThePlacement) {
    // 0.3 s is short of 0.5 s, and 0.6 s after the second frame is past it, so the release falls
    // in the second frame.
    ctrl->Release(0.5f);
    Frame(0.3f);
    EXPECT_EQ(releases, 0);
    Frame(0.3f);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_EQ(obj->transform()->position(), glm::vec3(0));
    EXPECT_EQ(obj->transform()->localScale(), glm::vec3(1));
    EXPECT_EQ(pool->GetAvailableCount(), 1);
}

TEST_F(PoolCtrlTest, TimerStandsStillAtTimeScaleZeroWhileInactiveAndForNegativeTimes) {
    Time::SetTimeScale(0);
    ctrl->Release(0.5f);
    // Five frames are 1.5 s of unscaled time, three times the delay, but at scale 0 none of it
    // reaches the timer.
    for (int i = 0; i < 5; ++i) Frame(0.3f);
    EXPECT_EQ(releases, 0);
    Time::SetTimeScale(1);

    obj->SetActive(false);
    for (int i = 0; i < 5; ++i) Frame(0.3f);
    EXPECT_EQ(releases, 0);
    // The request made at scale 0 is still waiting with its full 0.5 s, so neither the stopped
    // time nor the inactive frames used any of it.
    EXPECT_FLOAT_EQ(ctrl->ReleaseTimeLeft(), 0.5f);

    obj->SetActive(true);
    // A negative time replaces the waiting request and never runs out, even with the object active
    // and time running again.
    ctrl->Release(-1.0f);
    for (int i = 0; i < 5; ++i) Frame(0.3f);
    EXPECT_EQ(releases, 0);
}

TEST_F(PoolCtrlTest, ReleaseOnlyOncePerInitialize) {
    // A zero delay releases inside the call, without waiting for a frame.
    ctrl->Release(0.0f);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(ctrl->IsInitialized());
    ScopedLogCapture cap;
    // The initialization is spent, so this logs an error and leaves the pool alone.
    ctrl->Release();
    EXPECT_EQ(releases, 1);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Release error!" + obj->name()));

    ctrl->Initialize(false);
    ctrl->SetReleaseFunc(nullptr);
    // Initialized again but without a function, the controller reports the missing function
    // instead of calling it.
    ctrl->Release();
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "m_kReleaseFunc == null"));
}

}  // namespace

// The pool's queue keeps first-in first-out order while its ring wraps around and grows.
TEST(FifoQueue, OrderHoldsAcrossWrapAndGrowth) {
    YarvGame::FifoQueue<int> q;
    std::deque<int> expected;
    int next = 0;
    // Uneven pushes and pops so that the head sits mid-ring when the ring fills and grows.
    for (int round = 0; round < 40; ++round) {
        // Rounds push 1 to 7 values and pop 0 to 4. Over 40 rounds that is 155 pushes against 80
        // pops, so the queue ends with 75 entries and has to grow on the way.
        for (int i = 0; i < round % 7 + 1; ++i) {
            q.push_back(next);
            expected.push_back(next++);
        }
        for (int i = 0; i < round % 5 && !expected.empty(); ++i) {
            ASSERT_EQ(q.front(), expected.front());
            q.pop_front();
            expected.pop_front();
        }
        ASSERT_EQ(q.size(), expected.size());
        // Walking the whole queue also checks that iteration follows the order across the wrap,
        // which front() alone would not show.
        ASSERT_EQ(std::vector<int>(q.begin(), q.end()), std::vector<int>(expected.begin(), expected.end()));
    }
    q.clear();
    EXPECT_TRUE(q.empty());
    q.push_back(7);
    // Index 0 means the current front, wherever the head stood before the clear.
    EXPECT_EQ(q[0], 7);
}
