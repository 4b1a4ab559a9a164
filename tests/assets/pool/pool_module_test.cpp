// The pool module: pools by name, templates loaded under "_Pool" and given back with the pool, and the
// automatic trimming on the real-time clock.

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "assets/pool/PoolModule.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/assets/pool/PoolFixture.h"

using namespace engine;
using YarvGame::PoolModule;
using YarvGame::SceneObjectPool;

namespace {

const glm::quat kNoTurn(1, 0, 0, 0);

class PoolModuleTest : public pooltest::PoolTest {
protected:
    void SetUp() override {
        PoolTest::SetUp();
        module = SceneObject::Create("PoolModule")->AddComponent<PoolModule>();
        PoolModule::TemplateSource source;
        source.loadPrefabSync = [this](const std::string& name, const std::string& key) -> SceneObject* {
            if (!loaded.count(name)) return nullptr;
            ++refs[{name, key}];
            return prefab;
        };
        source.releasePrefab = [this](const std::string& name, const std::string& key) { --refs[{name, key}]; };
        source.isPreloaded = [this](const std::string& name) { return preloaded.count(name) != 0; };
        PoolModule::SetTemplateSource(source);
    }
    void TearDown() override {
        PoolModule::SetTemplateSource({});
        PoolTest::TearDown();
    }
    int Refs(const std::string& name) { return refs[{name, "_Pool"}]; }

    PoolModule* module = nullptr;
    std::set<std::string> loaded, preloaded;
    std::map<std::pair<std::string, std::string>, int> refs;
};

TEST_F(PoolModuleTest, TemplateFromTheBundleIsHeldUnderPoolKeyUntilTheClear) {
    loaded = {"fx_a"};
    preloaded = {"fx_a"};
    std::vector<std::string> told;
    module->RegisterCustomEvent([&](const std::string& n) { told.push_back(n); });
    SceneObjectPool* pool = module->CreatePool("fx_a", nullptr, 2, false, parent, 10);
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->IsCreateFromAB);
    EXPECT_EQ(Refs("fx_a"), 1);
    EXPECT_EQ(told, std::vector<std::string>{"fx_a"});
    Handle<SceneObject> inUse = pool->Spawn({}, kNoTurn);

    module->Clear(true, "fx_a");
    EXPECT_FALSE(module->CheckPoolExist("fx_a"));
    EXPECT_FALSE(inUse) << "clearing destroys instances in use too";
    EXPECT_EQ(Refs("fx_a"), 0);
    module->Clear(true, "fx_a");  // no pool: nothing
    EXPECT_EQ(Refs("fx_a"), 0);

    // A given template takes no reference and gives none back.
    module->CreatePool("given", prefab, 1, false, parent, 10);
    module->Clear(false);
    EXPECT_EQ(module->PoolCount(), 0);
    EXPECT_EQ(Refs("given"), 0);
}

TEST_F(PoolModuleTest, FailedCreationsReportAndHoldNothing) {
    {
        ScopedLogCapture cap;
        EXPECT_EQ(module->CreatePool("fx_missing", nullptr, 1, false, parent, 10), nullptr);
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "[PoolModule]fx_missing没有预加载，不能创建池!!"));
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "ResourceManager.Load: null == kPrefab : [fx_missing]"));
    }
    // A listener that throws is logged and creation goes on.
    loaded = {"fx_b"};
    module->RegisterCustomEvent([](const std::string&) { throw std::runtime_error("listener broke"); });
    {
        ScopedLogCapture cap;
        EXPECT_NE(module->CreatePool("fx_b", nullptr, 0, false, parent, 10), nullptr);
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "PoolModule.CreatePool:listener broke"));
    }
    module->UnRegisterCustomEvent();
    // A pool that cannot be made (no parent) gives back the reference its template took.
    loaded = {"fx_c"};
    EXPECT_EQ(module->CreatePool("fx_c", nullptr, 1, false, nullptr, 10), nullptr);
    EXPECT_EQ(Refs("fx_c"), 0);
}

TEST_F(PoolModuleTest, ExistingPoolIsReturnedUnchangedAndItsTemplateRefilled) {
    SceneObjectPool* pool = module->CreatePool("given", prefab, 1, false, parent, 10);
    Frame(5);
    EXPECT_EQ(module->CreatePool("given", nullptr, 7, true, parent, 3), pool);
    EXPECT_EQ(pool->GetAllCount(), 1);
    EXPECT_EQ(pool->maxCapcity, 10);
    EXPECT_FLOAT_EQ(pool->LastUseTime, float(Time::realtimeSinceStartup()));

    // A pool whose template went away takes the given or a loaded one; IsCreateFromAB stays.
    pool->Prefab = nullptr;
    loaded = {"given"};
    EXPECT_EQ(module->CreatePool("given", nullptr, 1, false, parent, 10), pool);
    EXPECT_EQ(pool->Prefab.Get(), prefab);
    EXPECT_FALSE(pool->IsCreateFromAB);
}

TEST_F(PoolModuleTest, AutomaticTrimmingSkipsPoolsInUseSmallOrRecentlyRequested) {
    SceneObjectPool* idle = module->CreatePool("idle", prefab, 12, false, parent, 10);
    SceneObjectPool* busy = module->CreatePool("busy", prefab, 12, false, parent, 10);
    SceneObjectPool* small = module->CreatePool("small", prefab, 10, false, parent, 10);
    SceneObjectPool* recent = module->CreatePool("recent", prefab, 12, false, parent, 10);
    busy->Spawn({}, kNoTurn);
    module->SetAutoReleasePoolParams(true, true, 5, 10);

    Frame(4);  // before the first interval: no pass
    EXPECT_EQ(idle->GetAllCount(), 12);
    Frame(4);  // t=8: a pass, but nothing has been idle 10 s yet
    EXPECT_EQ(idle->GetAllCount(), 12);
    Frame(4);                                                     // t=12: no pass (interval)
    module->CreatePool("recent", nullptr, 0, false, parent, 10);  // refreshes its idle time
    ScopedLogCapture cap;
    Frame(2);  // t=14: a pass
    EXPECT_TRUE(cap->Contains("GCBegin 缓存池的数量:4"));
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "[PoolModule]缓存池idle超过了"));
    EXPECT_TRUE(cap->Contains("GCEnd 缓存池的数量:4"));
    EXPECT_EQ(idle->GetAllCount(), 10);
    EXPECT_EQ(busy->GetAllCount(), 12);
    EXPECT_EQ(small->GetAllCount(), 10);
    EXPECT_EQ(recent->GetAllCount(), 12);

    // GCNow trims at once whatever the idle time, still sparing pools in use.
    module->GCNow();
    EXPECT_EQ(recent->GetAllCount(), 10);
    EXPECT_EQ(busy->GetAllCount(), 12);
}

TEST_F(PoolModuleTest, ReleaseReturnsEveryActiveInstance) {
    SceneObjectPool* pool = module->CreatePool("given", prefab, 0, false, parent, 10);
    pool->Spawn({}, kNoTurn);
    pool->Spawn({}, kNoTurn);
    module->Release("given");
    EXPECT_EQ(pool->GetAvailableCount(), 2);
    ScopedLogCapture cap;
    module->Release("nothing");
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "nothing的缓存池不存在，请检查调用接口"));
}

}  // namespace
