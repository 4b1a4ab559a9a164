// The resource module's bookkeeping: callback ids, preload counts and the references they stand for,
// pools made from loaded templates, configuration reads and the reset.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/pool/SceneObjectPool.h"
#include "engine/log/Log.h"
#include "tests/assets/resource/ResourceFixture.h"

using namespace engine;
using YarvGame::ResourceModule;
using YarvGame::SceneObjectPool;

namespace {

// Drives the static functions of ResourceModule against the fixture's fake loader and compares two
// sets of books: the preload counts in PreloadDict and the references the loader has handed out. A
// load stays in flight until DeliverOne or DeliverAll, so a test can look at the state both before
// and after arrival. Ids, counts and pools are static state of the module, which is why exact ids
// such as 1 can be expected only from a fresh or reset module. A second fixture further down
// covers objects registered locally by path.
class ResourceModuleTest : public restest::ResourceTest {};

// Three loads of one name take ids 1, 2 and 3; the null callback of the third uses up an id like
// the others.
TEST_F(ResourceModuleTest, CallbackIdsCountFromOneAndClosingWithdrawsInterestOnly) {
    loader->AddTemplate("hero");
    // Each call is stored with its tag, so a callback that ran although it was closed would show
    // up as an extra entry.
    std::vector<std::pair<int, Object*>> calls;
    auto record = [&](int tag) { return [&calls, tag](Object* obj) { calls.emplace_back(tag, obj); }; };
    EXPECT_EQ(ResourceModule::LoadPrefabAsync("hero", record(1), true), 1);
    EXPECT_EQ(ResourceModule::LoadPrefabAsync("hero", record(2), false), 2);
    EXPECT_EQ(ResourceModule::LoadPrefabAsync("hero", nullptr, false), 3);
    ResourceModule::CloseCallBack(2);
    // Closing id 2 touches no reference while the load is in flight: three loads, three root
    // references.
    EXPECT_EQ(loader->Refs("hero", restest::FakeLoader::kRoot), 3);

    loader->DeliverAll();
    // Of the three loads only tag 1 reports: 2 was closed and 3 had no callback.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, 1);
    EXPECT_EQ(calls[0].second, loader->templates["hero"].Get());
    EXPECT_EQ(ResourceModule::PendingCallBackCount(), 0u);
    // The closed load gave its root reference back on arrival; its preload count stays.
    EXPECT_EQ(loader->Refs("hero", restest::FakeLoader::kRoot), 2);
    const auto& entry = ResourceModule::PreloadDict().at("hero");
    // The count follows loads asked for, not callbacks served, so it is 3 while the root
    // references are down to 2.
    EXPECT_EQ(entry.count, 3);
    EXPECT_TRUE(entry.cache) << "the first load's cache flag is kept";
    EXPECT_FALSE(entry.isPool);

    // One release per load, the closed one included, leaves every count at zero: the closed load's
    // reference is not given back twice.
    ResourceModule::ReleaseResource("hero", false);
    ResourceModule::ReleaseResource("hero", false);
    // Two of three releases are done, 3 - 2 = 1. The entry must still exist here, as at() throws
    // for a name that is not in the map.
    EXPECT_EQ(ResourceModule::PreloadDict().at("hero").count, 1);
    ResourceModule::ReleaseResource("hero", false);
    EXPECT_FALSE(ResourceModule::CheckIsPreloadPrefab("hero"));
    EXPECT_TRUE(loader->AllZero());
}

// Releases come in another order than the loads, and with the flag set to true: hero goes 2, 1, 0
// around the single release of boss.
TEST_F(ResourceModuleTest, EachLoadMatchedByOneReleaseLeavesEveryCountAtZero) {
    loader->AddTemplate("hero");
    loader->AddTemplate("boss");
    for (const char* name : {"hero", "hero", "boss"}) ResourceModule::LoadPrefabAsync(name, nullptr, false);
    loader->DeliverAll();
    for (const char* name : {"hero", "boss", "hero"}) ResourceModule::ReleaseResource(name, true);
    EXPECT_TRUE(loader->AllZero());
    EXPECT_TRUE(ResourceModule::PreloadDict().empty());
}

TEST_F(ResourceModuleTest, UnknownTemplateCallsBackWithNullBeforeTheIdIsReturned) {
    // Starts as a non-null marker that is never dereferenced, so the null seen below proves that
    // the callback ran and was not just skipped.
    Object* seen = reinterpret_cast<Object*>(1);
    int id = ResourceModule::LoadPrefabAsync(
        "missing", [&](Object* obj) { seen = obj; }, false);
    // No delivery was asked for, so the callback must have run inside LoadPrefabAsync itself.
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(ResourceModule::PendingCallBackCount(), 0u);
    ResourceModule::CloseCallBack(id);  // no longer registered: nothing
    // A failed load is counted too, so it needs its release like one that succeeded.
    EXPECT_EQ(ResourceModule::PreloadDict().at("missing").count, 1);
}

TEST_F(ResourceModuleTest, PoolFromALoadedTemplateHoldsThePoolKeyUntilTheLastRelease) {
    loader->AddTemplate("fx");
    ResourceModule::LoadPrefabAsync("fx", nullptr, false);
    SceneObjectPool* got = nullptr;
    bool called = false;
    ResourceModule::LoadPrefabAsyncAndCreatePool(
        "fx", [&](SceneObjectPool* p) { got = p, called = true; }, root);
    const auto& entry = ResourceModule::PreloadDict().at("fx");
    // The plain load and the pool load share one entry, 1 + 1 = 2, and isPool is set as soon as
    // the pool is asked for, before the template arrives.
    EXPECT_EQ(entry.count, 2);
    EXPECT_TRUE(entry.isPool);

    loader->DeliverAll();
    ASSERT_TRUE(called);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->IsCreateFromAB);
    // The pool holds one object before anything is spawned from it.
    EXPECT_EQ(got->GetAllCount(), 1);
    // Both loads keep a root reference, and the pool books one more under its own key, three in
    // all for this template.
    EXPECT_EQ(loader->Refs("fx", restest::FakeLoader::kRoot), 2);
    EXPECT_EQ(loader->Refs("fx", "_Pool"), 1);
    Handle<SceneObject> instance = got->Spawn({}, glm::quat(1, 0, 0, 0));

    // Count 2 to 1: the pool has to survive, because one load still stands for it. The next
    // release takes the count to 0 and the pool with it.
    ResourceModule::ReleaseResource("fx", true);
    EXPECT_TRUE(pools().CheckPoolExist("fx"));
    ResourceModule::ReleaseResource("fx", true);
    EXPECT_FALSE(pools().CheckPoolExist("fx"));
    EXPECT_TRUE(instance) << "cleared at the end of the frame even when asked for at once";
    // The spawned instance goes only when the frame runs, so the handle and the loader's totals
    // are checked after this step.
    Frame();
    EXPECT_FALSE(instance);
    EXPECT_TRUE(loader->AllZero());
}

TEST_F(ResourceModuleTest, PanelTemplatesAreNeverCounted) {
    loader->AddTemplate("Login_Panel");
    // Capturing starts before the first load, so the error count of 0 below covers the load, the
    // synchronous load and the release together.
    ScopedLogCapture cap;
    ResourceModule::LoadPrefabAsync("Login_Panel", nullptr, false);
    EXPECT_FALSE(ResourceModule::CheckIsPreloadPrefab("Login_Panel"));
    loader->DeliverAll();
    // Unlike "hero" in the misuse test, this name may be loaded synchronously without a preload
    // entry and logs no error.
    EXPECT_NE(ResourceModule::LoadPrefabSync("Login_Panel"), nullptr);
    ResourceModule::ReleaseResource("Login_Panel", false);
    EXPECT_EQ(cap->Count(LogLevel::Error), 0u);
    EXPECT_TRUE(loader->AllZero());
}

TEST_F(ResourceModuleTest, MisuseIsLoggedAndReleasesNothing) {
    loader->AddTemplate("hero");
    // One matched load and release first: the loader knows the template, but the module no longer
    // counts it.
    ResourceModule::LoadPrefabAsync("hero", nullptr, false);
    loader->DeliverAll();
    ResourceModule::ReleaseResource("hero", false);
    ASSERT_TRUE(loader->AllZero());
    ScopedLogCapture cap;
    ResourceModule::ReleaseResource("hero", false);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[ReleaseResource]资源未加载就被释放: hero"));
    // The name has no entry at this point, so the pool release is refused with a message of its
    // own.
    ResourceModule::ReleasePool("hero", false);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[ResourceModule] hero没有预加载，不能执行ReleasePool操作！"));
    EXPECT_TRUE(loader->AllZero());
    // A synchronous load of a name never preloaded complains but still tries (the bundle is open).
    EXPECT_NE(ResourceModule::LoadPrefabSync("hero"), nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[LoadPrefabSync]必须先预加载资源:hero"));
    EXPECT_TRUE(loader->AllZero()) << "a synchronous load with the empty key books no referrer";
}

TEST_F(ResourceModuleTest, ResetForgetsIdsCountsAndPoolsAndLoadsInFlightGiveBackTheirReferences) {
    loader->AddTemplate("hero");
    loader->AddTemplate("fx");
    bool called = false;
    ResourceModule::LoadPrefabAsync(
        "hero", [&](Object*) { called = true; }, false);
    ResourceModule::LoadPrefabAsyncAndCreatePool("fx", nullptr, root);
    loader->DeliverOne();  // hero arrives
    loader->open.insert("fx");
    // fx is still on its way; a pool of another template exists too.
    ResourceModule::AddIfNotPreload("given", false);
    // "given" has a count and a pool but was never loaded by that name; it borrows hero's
    // template. The reset has to clear it as well.
    ResourceModule::CreateSceneObjectPool("given", loader->templates["hero"].Get(), root, 2);

    // Reset is a routine that advances with the frames, so it needs a component to run on.
    auto* host = SceneObject::Create("Host")->AddComponent<restest::Idle>();
    RoutineHandle reset = host->StartRoutine(ResourceModule::Reset());
    // Bounded to five frames, so a reset that never ends fails the next check instead of hanging
    // the test.
    for (int i = 0; i < 5 && reset.IsRunning(); ++i) Frame();
    EXPECT_FALSE(reset.IsRunning());
    EXPECT_TRUE(ResourceModule::PreloadDict().empty());
    EXPECT_EQ(pools().PoolCount(), 0);

    loader->DeliverAll();  // fx arrives after the reset: no pool, its reference goes back
    EXPECT_EQ(pools().PoolCount(), 0);
    EXPECT_EQ(loader->Refs("fx", restest::FakeLoader::kRoot), 0);
    // The id is 1 again, although two loads were numbered before the reset.
    EXPECT_EQ(ResourceModule::LoadPrefabAsync("hero", nullptr, false), 1);
}

TEST_F(ResourceModuleTest, ConfigurationReads) {
    // The keys carry the extension and, for scripts, the lua/ folder; the calls below leave them
    // out, except where LoadConfigBytes takes ".json" as an argument.
    loader->configs["client/AudioConfig.json"] = "{\"a\":1}";
    loader->configs["lua/Main.lua"] = "return 1";
    EXPECT_EQ(ResourceModule::LoadConfig("client/AudioConfig"), "{\"a\":1}");
    // A missing file gives empty text here, while the byte version further down gives a result
    // that tests false.
    EXPECT_EQ(ResourceModule::LoadConfig("client/Nothing"), "");
    auto bytes = ResourceModule::LoadConfigBytes("client/AudioConfig", ".json");
    ASSERT_TRUE(bytes);
    // The text {"a":1} is 7 characters long, so no terminator is counted.
    EXPECT_EQ(bytes->size(), 7u);
    EXPECT_FALSE(ResourceModule::LoadMultiLngConfigBytes("client/Nothing"));
    auto lua = ResourceModule::LoadLuaFile("Main");
    ASSERT_TRUE(lua);
    EXPECT_EQ(std::string(lua->begin(), lua->end()), "return 1");

    struct Case {
        const char* name;
        const char* path;
    };
    // The result is built from the first two parts with "v" between them: "a/b/c" gives "a/v/b"
    // and the third part is dropped. A name without a folder gives an empty path.
    for (const Case& c :
         {Case{"client/AudioConfig", "client/v/AudioConfig"}, Case{"a/b/c", "a/v/b"}, Case{"NoFolder", ""}})
        EXPECT_EQ(ResourceModule::GetDefaultConfigPath(c.name), c.path) << c.name;

    bool finished = false;
    // With nothing in flight the answer is false; once a load is pending it is true, and the
    // listener has run by the end of delivery.
    EXPECT_FALSE(ResourceModule::CheckAndListenLoadFinish([&] { finished = true; }));
    loader->AddTemplate("hero");
    ResourceModule::LoadPrefabAsync("hero", nullptr, false);
    EXPECT_TRUE(ResourceModule::CheckAndListenLoadFinish([&] { finished = true; }));
    loader->DeliverAll();
    EXPECT_TRUE(finished);

    // Without a loader, reads give the same empty results as for a missing file, even for names
    // that were found above.
    ResourceModule::SetLoader(nullptr);
    EXPECT_EQ(ResourceModule::LoadConfig("client/AudioConfig"), "");
    EXPECT_FALSE(ResourceModule::LoadLuaFile("Main"));
}

// Calls add to the list instead of replacing it: {a, b, a} leaves a, b; the empty list changes
// nothing; {c, b} appends only c. The list is static and must be empty when the test starts.
TEST_F(ResourceModuleTest, WhiteListKeepsFirstOccurrences) {
    ResourceModule::SetResidentResWhiteList({"a", "b", "a"});
    ResourceModule::SetResidentResWhiteList({});
    ResourceModule::SetResidentResWhiteList({"c", "b"});
    EXPECT_EQ(ResourceModule::residentResWhiteList, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ResourceModuleTest, InitalizeStopsAtTheFirstMissingHostFunction) {
    ScopedLogCapture cap;
    ResourceModule::Initalize([](auto, auto) {}, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(
        cap->Contains(LogLevel::Error, "[AssetBundleManager]错误，初始化的时候没有传入MessageOkCancelCallBack方法"));
    EXPECT_TRUE(ResourceModule::messageOkCallBack) << "functions stored before the return stay";
    EXPECT_FALSE(ResourceModule::messageOkCancelCallBack);
    // The function is static and would otherwise still be set for later tests.
    ResourceModule::messageOkCallBack = nullptr;
}

TEST_F(ResourceModuleTest, GetInstMakesOnePersistentObject) {
    ResourceModule* inst = ResourceModule::GetInst();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->sceneObject()->name(), "ResourceModule");
    EXPECT_TRUE(inst->sceneObject()->keptAcrossLoads());
    EXPECT_EQ(ResourceModule::GetInst(), inst);
    EXPECT_FALSE(inst->ResourceLoadOk());
}

}  // namespace

namespace {

class LocalRes : public restest::ResourceTest {
protected:
    // The registry is static and was given pointers to sprites local to the test body, which are
    // gone by now, so it is emptied before the base teardown.
    void TearDown() override {
        YarvGame::LocalResources::Clear();
        ResourceTest::TearDown();
    }
};

TEST_F(LocalRes, BuiltInObjectsByPathTypeAndIndex) {
    using YarvGame::LocalResources;
    SceneObject* tmpl = SceneObject::CreateTemplate("Loading");
    engine::Sprite a("icon_a", {}), b("icon_b", {});
    // Two objects may share one path; their order of registration is their index, a at 0 and b at
    // 1.
    LocalResources::Register("ui/atlas", &a);
    LocalResources::Register("ui/atlas", &b);
    LocalResources::Register("prefabs/Loading", tmpl);

    EXPECT_EQ(ResourceModule::LoadPrefabFromResource("prefabs/Loading"), tmpl);
    EXPECT_EQ(ResourceModule::LoadPrefabFromResource("prefabs/none"), nullptr);
    EXPECT_EQ(ResourceModule::LoadFromLocalRes<engine::Sprite>("prefabs/Loading"), nullptr) << "wrong type";
    EXPECT_EQ(ResourceModule::LoadAllFromLocalRes<engine::Sprite>("ui/atlas", 1), &b);
    // Two sprites make 0 and 1 the valid indexes; one past the end and a negative index both give
    // null.
    EXPECT_EQ(ResourceModule::LoadAllFromLocalRes<engine::Sprite>("ui/atlas", 2), nullptr);
    EXPECT_EQ(ResourceModule::LoadAllFromLocalRes<engine::Sprite>("ui/atlas", -1), nullptr);
    EXPECT_EQ(ResourceModule::LoadSpriteFromResources("ui/atlas", "icon_b"), &b);
    EXPECT_EQ(ResourceModule::LoadSpriteFromResources("ui/atlas", "ICON_B"), nullptr) << "names match exactly";
    // The path is not unregistered, yet a destroyed object must read as null and not as a stale
    // pointer.
    DestroyImmediate(tmpl);
    EXPECT_EQ(ResourceModule::LoadPrefabFromResource("prefabs/Loading"), nullptr);
}

}  // namespace
