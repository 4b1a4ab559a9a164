// Reference counts, lifetime kinds, delayed removal, variants and the pending-load rules of the loader.
#include <gtest/gtest.h>

#include "LoaderTestEnv.h"
#include "engine/log/Log.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

using namespace loadertest;
using ab::LoadedABType;

namespace {

// Each test gets its own loader over real bundle files in a temporary folder. Loads finish when a
// test pumps frames through `env`, and delay deadlines move when it advances the manual clock, so
// what holds between a request and its completion can be checked step by step.
class BundleLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = std::make_unique<LoaderEnv>(dir.path());
        // a.ab -> d1.ab -> d2.ab ; scene.ab holds a streamed scene; solo.ab stands alone.
        env->WriteBundle("a.ab", {Entry("hero", "Prefab")});
        env->WriteBundle("d1.ab", {Entry("mat", "Material")});
        env->WriteBundle("d2.ab", {Entry("tex", "Texture2D")});
        env->WriteBundle("scene.ab", {Entry("level1", "SceneAsset")});
        env->WriteBundle("solo.ab", {Entry("icon", "Sprite"), Entry("icon2", "Sprite")});
        auto manifest = std::make_unique<engine::AssetBundleManifest>();
        // The manifest names direct dependencies. That a.ab also needs d2.ab has to be found by
        // following d1.ab.
        manifest->AddBundle("a.ab", {"d1.ab"});
        manifest->AddBundle("d1.ab", {"d2.ab"});
        manifest->AddBundle("d2.ab", {});
        manifest->AddBundle("scene.ab", {});
        manifest->AddBundle("solo.ab", {});
        env->loader->SetManifest(std::move(manifest));
    }
    ab::AssetBundleLoader& L() { return *env->loader; }
    // Gives -1 when the bundle has no open record, so an expected 0 also proves that the bundle is
    // open and merely not held by that key.
    int Count(const std::string& bundle, const std::string& key) {
        auto* record = L().FindLoaded(bundle);
        return record ? record->Referrers().GetCount(key) : -1;
    }
    bool Open(const std::string& bundle) { return L().FindLoaded(bundle) != nullptr; }
    // Asks for the bundle alone, with no asset name and no callback, so a test sees the effect on
    // the records and counts. With an empty key and a resident or scene-change type, the reference
    // is counted under `RootReference`.
    void Request(const std::string& bundle, const std::string& key,
                 LoadedABType type = LoadedABType::UNLOAD_BY_DEPENDENCES, bool unloadNextTime = false) {
        L().LoadAssetBundleAsync(bundle, "", type, {}, key, std::nullopt, true, unloadNextTime);
    }

    // Members are destroyed in reverse order: `env` with its loader goes first, then the folder
    // its bundles came from, then the manual clock. Keep `env` last.
    testsupport::ScopedManualClock clock;
    testsupport::TempDir dir;
    std::unique_ptr<LoaderEnv> env;
};

TEST_F(BundleLoaderTest, EachReferrerKeyCountsOnceOnEveryDependency) {
    // Both requests are made before a frame runs, so they wait on the same load and each key must
    // still be counted when it completes.
    Request("a.ab", "panelA");
    Request("a.ab", "panelB");
    ASSERT_TRUE(env->PumpIdle());
    EXPECT_EQ(L().PendingBundleLoads(), 0u);
    for (const char* dep : {"d1.ab", "d2.ab"}) {
        // The dependency is held under the name of the requested bundle, not under the panel keys:
        // panelA and panelB each add one to "a.ab", which makes 2.
        EXPECT_EQ(Count(dep, "a.ab"), 2) << dep;
        // dependencies are the transitive list of the requested bundle: d1 takes no reference on d2 itself
        EXPECT_EQ(Count(dep, "d1.ab"), 0) << dep;
    }
    // Releasing one of the two keys takes one count off each dependency, 2 to 1, and a.ab stays
    // open for panelB. The name is given without its extension here and in upper case further
    // down; both must reach the record of a.ab.
    L().ReleaseResource("a", "panelA", false);
    EXPECT_EQ(Count("d1.ab", "a.ab"), 1);
    EXPECT_EQ(Count("d2.ab", "a.ab"), 1);
    EXPECT_EQ(Count("a.ab", "panelB"), 1);

    // the last key closes the bundle (delay 0) and releases its dependency references
    L().ReleaseResource("A.ab", "panelB", false);
    EXPECT_FALSE(Open("a.ab"));
    EXPECT_FALSE(Open("d1.ab"));
    EXPECT_FALSE(Open("d2.ab"));
    // Counts the engine's open bundles rather than the loader's records, so a record dropped
    // without closing its bundle would show up here.
    EXPECT_EQ(engine::AssetBundle::OpenCount(), 0);
}

// One row of the table below. `closedAtRelease` and `queued` describe the state right after the
// last key is released, before any time passes.
struct LifetimeCase {
    const char* name;
    float delay;
    const char* bundle;
    bool closedAtRelease;
    bool queued;
};

// What happens at the last release depends on the locator's delay and on the bundle's content: the
// same 15 second delay queues solo.ab but does not hold scene.ab.
TEST_F(BundleLoaderTest, LastReleaseClosesAtOnceOrQueuesByDelayAndKind) {
    const LifetimeCase cases[] = {
        {"delay 0 closes at once", 0.0f, "solo.ab", true, false},
        {"delay 15 waits on the delay list", 15.0f, "solo.ab", false, true},
        {"a streamed-scene bundle closes at once", 15.0f, "scene.ab", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        env->locator->delay = c.delay;
        Request(c.bundle, "k");
        ASSERT_TRUE(env->PumpIdle());
        ASSERT_TRUE(Open(c.bundle));
        L().ReleaseResource(c.bundle, "k", false);
        EXPECT_EQ(!Open(c.bundle), c.closedAtRelease);
        EXPECT_EQ(L().DelayRemoveCount(), c.queued ? 1u : 0u);
        // Empties the delay list without waiting for deadlines. The cases share one loader, so
        // solo.ab must not stay queued into the next case.
        L().ForceRemoveDelayAB();
        EXPECT_FALSE(Open(c.bundle));
    }
}

// A queued bundle is still open but marked unusable. A new request before the deadline makes the
// same record usable again instead of opening the bundle a second time.
TEST_F(BundleLoaderTest, ReRequestBeforeDeadlineKeepsDelayedRecord) {
    env->locator->delay = 15.0f;
    int raised = 0;
    L().OnDelayRemoveAssetBundle += [&raised](ab::LoadedAB*) { ++raised; };
    Request("solo.ab", "k");
    ASSERT_TRUE(env->PumpIdle());
    L().ReleaseResource("solo", "k", false);
    // The event is raised when the record is queued, while the bundle is still open, not when it
    // is finally closed.
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(L().FindLoaded("solo.ab")->m_bUsable);

    clock->Advance(5);
    Request("solo.ab", "k2");  // open and queued: answered inside the call
    EXPECT_TRUE(L().FindLoaded("solo.ab")->m_bUsable);
    // 5 + 20 = 25 seconds have now passed since the release, well beyond the 15 second delay. The
    // bundle survives because k2 holds it, and the old queue entry must be gone after the walk.
    clock->Advance(20);
    L().CheckDelayRemoveAB();
    EXPECT_TRUE(Open("solo.ab"));
    EXPECT_EQ(L().DelayRemoveCount(), 0u);

    // released again and left alone: the walk after the deadline closes it, not before
    L().ReleaseResource("solo", "k2", false);
    // The delay counts from the second release: at 10 seconds the bundle stays, at 10 + 6 = 16 the
    // walk closes it.
    clock->Advance(10);
    L().CheckDelayRemoveAB();
    EXPECT_TRUE(Open("solo.ab"));
    clock->Advance(6);
    L().CheckDelayRemoveAB();
    EXPECT_FALSE(Open("solo.ab"));
}

// `UnloadNextTime` buys a bundle one scene change: the first change clears the flag and leaves the
// bundle open, the second releases its root. a.ab, requested without the flag, goes at the first
// change and takes its dependency d1.ab with it.
TEST_F(BundleLoaderTest, SceneChangeReleasesTypeTwoRootsAndUnloadNextTimeSparesOne) {
    Request("solo.ab", "", LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE, /*unloadNextTime=*/true);
    Request("a.ab", "", LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE);
    ASSERT_TRUE(env->PumpIdle());
    EXPECT_EQ(Count("solo.ab", ab::AssetBundleLoader::RootReference), 1);

    L().ReleaseDependenceOnChangeScene();
    EXPECT_TRUE(Open("solo.ab"));
    EXPECT_FALSE(L().FindLoaded("solo.ab")->UnloadNextTime);
    EXPECT_FALSE(Open("a.ab"));
    EXPECT_FALSE(Open("d1.ab"));

    L().ReleaseDependenceOnChangeScene();
    EXPECT_FALSE(Open("solo.ab"));
}

// A later request can change the type of a record that is already open. All the requests here use
// an empty key, and repeating the scene-change request must not add a second root count.
TEST_F(BundleLoaderTest, TypeTwoRequestOnOpenRecordCountsRootOnce) {
    Request("solo.ab", "");
    ASSERT_TRUE(env->PumpIdle());
    ASSERT_EQ(L().FindLoaded("solo.ab")->Type, LoadedABType::UNLOAD_BY_DEPENDENCES);
    Request("solo.ab", "", LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE);
    Request("solo.ab", "", LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE);
    EXPECT_EQ(L().FindLoaded("solo.ab")->Type, LoadedABType::RELEASE_ROOT_ON_CHANGE_SCENE);
    EXPECT_EQ(Count("solo.ab", ab::AssetBundleLoader::RootReference), 1);
}

// A resident bundle keeps its root reference through an ordinary release. `ForceUnloadBundle`
// first strips the type to NONE and then follows the usual delay, so with 15 seconds the record is
// still there to be inspected.
TEST_F(BundleLoaderTest, ResidentIgnoresReleaseAndForceUnloadQueuesIt) {
    env->locator->delay = 15.0f;
    Request("solo.ab", "", LoadedABType::RESIDENT);
    ASSERT_TRUE(env->PumpIdle());
    L().ReleaseResource("solo", "", false);
    EXPECT_TRUE(L().FindLoaded("solo.ab")->m_bUsable);
    EXPECT_EQ(Count("solo.ab", ab::AssetBundleLoader::RootReference), 1);

    L().ForceUnloadBundle("SOLO");
    ASSERT_TRUE(Open("solo.ab"));
    EXPECT_EQ(L().FindLoaded("solo.ab")->Type, LoadedABType::NONE);
    EXPECT_EQ(L().DelayRemoveCount(), 1u);
}

// The second request joins the pending load instead of starting another, hence one pending load
// for two callbacks. The stronger lifetime wins: the record ends up RESIDENT although the later
// request asked for `UNLOAD_BY_DEPENDENCES`.
TEST_F(BundleLoaderTest, TwoRequestsBeforeOpenShareOneLoadInRequestOrder) {
    std::vector<std::string> order;
    L().LoadAssetBundleAsync("solo.ab", "icon", LoadedABType::RESIDENT,
                             ab::MakeChain<ab::AssetBundleDefine::AssetLoadCallBack>(
                                 [&order](engine::Object* o) { order.push_back(o ? "first" : "first-null"); }),
                             "k1");
    L().LoadAssetBundleAsync("solo.ab", "icon2", LoadedABType::UNLOAD_BY_DEPENDENCES,
                             ab::MakeChain<ab::AssetBundleDefine::AssetLoadCallBack>(
                                 [&order](engine::Object* o) { order.push_back(o ? "second" : "second-null"); }),
                             "k2");
    EXPECT_EQ(L().PendingBundleLoads(), 1u);
    ASSERT_TRUE(env->PumpIdle());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    auto* record = L().FindLoaded("solo.ab");
    EXPECT_EQ(record->Type, LoadedABType::RESIDENT);
    // a resident record counts only the root; the keys do not stick
    EXPECT_EQ(record->Referrers().KeyCount(), 0);
}

// An open bundle is not enough for an answer inside the call; the asset has to be cached as well.
// The first request for the icon therefore waits for a frame, and the second one returns the same
// object at once.
TEST_F(BundleLoaderTest, OpenBundleAndCachedAssetAnswerInsideTheCall) {
    env->locator->cacheUsed = true;
    Request("solo.ab", "k");
    ASSERT_TRUE(env->PumpIdle());
    engine::Object* got = nullptr;
    bool called = false;
    // Asked for as "ICON" here and as "icon" later, with the same object expected both times, so
    // the cache must not depend on letter case.
    L().LoadAssetBundleAsync("solo.ab", "ICON", LoadedABType::UNLOAD_BY_DEPENDENCES,
                             ab::MakeChain<ab::AssetBundleDefine::AssetLoadCallBack>([&](engine::Object* o) {
                                 called = true;
                                 got = o;
                             }),
                             "k");
    // not cached yet: one asset request, answered by the next frame
    EXPECT_FALSE(called);
    EXPECT_EQ(L().PendingAssetLoads(), 1u);
    ASSERT_TRUE(env->PumpIdle());
    ASSERT_TRUE(called);
    ASSERT_NE(got, nullptr);
    called = false;
    L().LoadAssetBundleAsync("solo.ab", "icon", LoadedABType::UNLOAD_BY_DEPENDENCES,
                             ab::MakeChain<ab::AssetBundleDefine::AssetLoadCallBack>([&](engine::Object* o) {
                                 called = true;
                                 EXPECT_EQ(o, got);
                             }),
                             "k");
    EXPECT_TRUE(called);
    EXPECT_EQ(L().PendingAssetLoads(), 0u);
    // With nothing pending the call returns false and must not run the listener, neither now nor
    // later. The caller has to continue by itself in that case.
    EXPECT_FALSE(L().CheckAndListenLoadFinish([] { FAIL() << "nothing was pending"; }));
}

// The synchronous load opens the bundle while the asynchronous one is still pending. When the
// latter completes, its result must merge into the existing record: replacing the record would
// lose the root reference and the cached icon, and keeping a second handle would raise the open
// count to 2.
TEST_F(BundleLoaderTest, SyncLoadDuringPendingLoadSharesBundleAndMergeKeepsReferrersAndCache) {
    env->locator->cacheUsed = true;
    Request("solo.ab", "async");
    auto* icon = L().LoadAssetSync<engine::Sprite>("icon", "solo");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(engine::AssetBundle::OpenCount(), 1);
    bool finished = false;
    // The synchronous load does not finish the pending request, so there is still something to
    // listen for and the call returns true.
    EXPECT_TRUE(L().CheckAndListenLoadFinish([&finished] { finished = true; }));
    ASSERT_TRUE(env->PumpIdle());
    EXPECT_TRUE(finished);
    auto* record = L().FindLoaded("solo.ab");
    EXPECT_EQ(record->Referrers().GetCount("async"), 1);
    EXPECT_EQ(record->Referrers().GetCount(ab::AssetBundleLoader::RootReference), 1);
    EXPECT_EQ(record->CachedAsset("icon"), icon);
    EXPECT_EQ(engine::AssetBundle::OpenCount(), 1);
}

// Releasing a key that holds nothing logs an error naming that key and leaves the other references
// alone: k keeps its count of 1.
TEST_F(BundleLoaderTest, ReleasingAKeyNotHeldOnlyLogs) {
    engine::ScopedLogCapture cap;
    Request("solo.ab", "k");
    ASSERT_TRUE(env->PumpIdle());
    L().ReleaseResource("solo", "other", false);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "没有记录被other引用"));
    EXPECT_EQ(Count("solo.ab", "k"), 1);
}

// missing.ab is in the manifest but has no file. Its own waiter must be called with null rather
// than left waiting, and top.ab, which depends on it, must still open and deliver its asset.
TEST_F(BundleLoaderTest, UnopenableBundleCompletesWaitersAndDependents) {
    auto manifest = std::make_unique<engine::AssetBundleManifest>();
    manifest->AddBundle("top.ab", {"missing.ab"});
    manifest->AddBundle("missing.ab", {});
    env->WriteBundle("top.ab", {Entry("x", "TextAsset")});
    L().SetManifest(std::move(manifest));
    engine::ScopedLogCapture cap;
    int nulls = 0, assets = 0;
    // The conditional picks the counter to increment, so both requests can share this callback:
    // one null from missing.ab and one asset from top.ab.
    auto count =
        ab::MakeChain<ab::AssetBundleDefine::AssetLoadCallBack>([&](engine::Object* o) { ++(o ? assets : nulls); });
    L().LoadAssetBundleAsync("missing.ab", "y", LoadedABType::UNLOAD_BY_DEPENDENCES, count, "k");
    L().LoadAssetBundleAsync("top.ab", "x", LoadedABType::UNLOAD_BY_DEPENDENCES, count, "k");
    ASSERT_TRUE(env->PumpIdle());
    EXPECT_EQ(nulls, 1);
    EXPECT_EQ(assets, 1);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "AB包加载失败：missing.ab"));
}

// An earlier place in `ActiveVariantsList` wins: b at index 0 beats a at index 1, even when the
// request names variant a. A bundle without variants keeps its name.
TEST_F(BundleLoaderTest, VariantRemapPrefersEarliestActiveVariant) {
    auto manifest = std::make_unique<engine::AssetBundleManifest>();
    manifest->AddBundle("tex/hero.ab.a", {});
    manifest->AddBundle("tex/hero.ab.b", {});
    L().SetManifest(std::move(manifest));
    L().ActiveVariantsList = {"b", "a"};
    EXPECT_EQ(L().RemapVariantName("tex/hero.ab"), "tex/hero.ab.b");
    EXPECT_EQ(L().RemapVariantName("Tex/Hero.ab.a"), "tex/hero.ab.b");  // the requested variant has no weight
    EXPECT_EQ(L().RemapVariantName("other.ab"), "other.ab");

    L().Reset();
    manifest = std::make_unique<engine::AssetBundleManifest>();
    manifest->AddBundle("tex/hero.ab.a", {});
    manifest->AddBundle("tex/hero.ab.b", {});
    L().SetManifest(std::move(manifest));
    L().ActiveVariantsList = {"c"};
    engine::ScopedLogCapture cap;
    // Neither variant is active, since the list holds just "c". The loader still has to return a
    // bundle that exists, so it settles on variant a and logs the ambiguity.
    EXPECT_EQ(L().RemapVariantName("tex/hero.ab"), "tex/hero.ab.a");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "Ambigious asset bundle variant chosen"));
}

// The order matters because earlier variants are preferred when a name is remapped. Two locator
// variants, the config type and the language would make four entries, but the repeated one is
// skipped, which leaves three.
TEST_F(BundleLoaderTest, InitializeTakesLocatorVariantsThenConfigAndLanguage) {
    env->locator->variants = {"review", "vo_cn"};
    env->locator->configType = "cfg";
    env->locator->language = "review";  // already there: not added twice
    L().Initialize();
    EXPECT_EQ(L().ActiveVariants(), (std::vector<std::string>{"review", "vo_cn", "cfg"}));
}

// The two calls give opposite answers for the same bundle, so one cannot stand in for the other.
TEST_F(BundleLoaderTest, DownloadListPredicateKeepsScriptAnswer) {
    EXPECT_FALSE(L().IsListedForDownload("solo.ab"));
    EXPECT_TRUE(L().IsInDownLoadList("solo.ab"));
    EXPECT_EQ(L().GetDownLoadFileInfo("solo.ab"), 0.0f);
}

// `Reset` must forget the waiting callbacks even though worker threads may still be opening the
// files. Bundles that finish opening afterwards have no record to belong to and must be closed all
// the same.
TEST_F(BundleLoaderTest, ResetWithTenLoadsInFlightLeaksNothing) {
    for (int i = 0; i < 10; ++i) {
        std::string name = "many" + std::to_string(i) + ".ab";
        env->WriteBundle(name, {Entry("x", "TextAsset")});
        L().LoadAssetBundleAsync(name, "x", LoadedABType::UNLOAD_BY_DEPENDENCES,
                                 ab::MakeChain<ab::AssetBundleDefine::AssetLoadCallBack>(
                                     [](engine::Object*) { FAIL() << "called after reset"; }),
                                 "k");
    }
    Request("solo.ab", "k");
    L().Reset();
    EXPECT_EQ(L().PendingBundleLoads(), 0u);
    // Runs a frame after the reset, so a late result that still reached a callback would trigger
    // its FAIL.
    env->Frame();
    env->loader.reset();  // the worker threads still opening bundles hand their results to nobody
    // The workers run in real time, which the manual clock does not move, so this waits on the
    // steady clock. It stops as soon as the count reaches 0 and gives up after 5 seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine::AssetBundle::OpenCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(engine::AssetBundle::OpenCount(), 0);
}

// The pending list keeps request order while finished loads leave from its middle, and finds by name
// whatever is still listed.
TEST(BundleLoadListTest, LeavingFromTheMiddleKeepsTheOrderOfTheRest) {
    // Null loads are enough here, because the list is tested for order and lookup and the loads
    // are never used.
    ab::BundleLoadList list;
    auto names = [&list] {
        std::vector<std::string> out;
        for (const auto& [name, load] : list) out.push_back(name);
        return out;
    };
    for (const char* name : {"a.ab", "b.ab", "c.ab", "d.ab"}) list.emplace(name, nullptr);
    // The list goes from a, b, c, d to a, c. Adding b again then gives a, c, b, and adding a
    // changes nothing.
    list.erase(list.find("b.ab"));
    list.erase(list.find("d.ab"));
    list.emplace("b.ab", nullptr);  // asked again: goes to the end
    list.emplace("a.ab", nullptr);  // still listed: stays where it is
    EXPECT_EQ(names(), (std::vector<std::string>{"a.ab", "c.ab", "b.ab"}));
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(list.find("d.ab"), list.end());
    ASSERT_NE(list.find("c.ab"), list.end());
    EXPECT_EQ(list.find("c.ab")->first, "c.ab");
    list.erase(list.find("a.ab"));
    // With a.ab gone from the front, the entries behind it move up, and a lookup must still land
    // on the right one.
    EXPECT_EQ(list.find("b.ab")->first, "b.ab");  // lookups survive the erase of another name
    list.clear();
    EXPECT_TRUE(list.empty());
    // Clearing must also make names unfindable, not just leave nothing to walk over.
    EXPECT_EQ(list.find("b.ab"), list.end());
}

}  // namespace
