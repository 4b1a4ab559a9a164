// The resource module and the pools over the real bundle loader: loads, pools and releases of packed
// templates leave no bundle referred to, and the reset routine leaves nothing loaded. The synchronous
// loader's pools and on-demand clips go through the same loader and leave nothing behind either.

#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "actor/battle/BattleEngine.h"
#include "actor/install/Install.h"
#include "assets/install/Install.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/resource/LoaderBridge.h"
#include "assets/resource/ResourceConfigSource.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "assets/resource/ResourceModule.h"
#include "assets/resource/SyncLoadMgr.h"
#include "engine/anim/Animator.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "host/lua/LuaLoader.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "foundation/config/CustomResConfig.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "host/components/AssetHolder.h"
#include "tests/assets/loader/LoaderTestEnv.h"
#include "tests/support/TempDir.h"

using namespace engine;
using YarvGame::LoaderBridge;
using YarvGame::ResourceModule;
using YarvGame::SceneObjectPool;
namespace ab = YarvGame::AssetBundleModule;

namespace {

// An empty component: routines are started on a component, and the reset test needs one to run the
// reset on.
struct Host : Component {};

// A component the bundled template below names, with two saved fields.
struct Banner : Component {
    std::string text;
    glm::vec3 offset{0.0f};
    // The implicit copy constructor carries text and offset over, so a clone keeps the values read
    // from the template.
    std::unique_ptr<Component> Clone() const override { return std::make_unique<Banner>(*this); }
};

// The root's values all differ from what Banner starts with, so a field that was skipped shows up.
// The child sets only its text, and its position is not the origin.
constexpr std::string_view kKnightJson = R"({"name":"knight","tag":"Enemy","layer":4,
    "components":[{"type":"TestBanner","fields":{"text":"Sir","offset":[1,2,3]}}],
    "children":[{"name":"Sword","position":[0,1,0],"components":[{"type":"TestBanner","fields":{"text":"blade"}}]}]})";

// Teaches the default registry to build a Banner for the type name "TestBanner" and to fill its
// two fields. The test calls it before the knight is loaded, because the template names the type
// only by that string.
void RegisterBanner() {
    auto& r = ComponentRegistry::Default();
    r.Register("TestBanner", [] { return std::make_unique<Banner>(); });
    // A setter gets the parsed value as a variant. If it holds another type, get_if gives null,
    // the field stays as it was and false reports the mismatch. The static_cast relies on the
    // factory above, which makes a Banner for this name.
    r.AddField("TestBanner", "text", [](Component& c, const FieldValue& v) {
        auto* s = std::get_if<std::string>(&v);
        if (s) static_cast<Banner&>(c).text = *s;
        return s != nullptr;
    });
    r.AddField("TestBanner", "offset", [](Component& c, const FieldValue& v) {
        auto* p = std::get_if<glm::vec3>(&v);
        if (p) static_cast<Banner&>(c).offset = *p;
        return p != nullptr;
    });
}

// Runs the resource module against real bundle files in a temporary folder. SetUp writes the
// bundles, describes them to the loader through a manifest and an asset dictionary, then joins
// loader and resource module with the bridge. Tests start loads and pump frames until the loader
// is idle.
class RealLoader : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        env = std::make_unique<loadertest::LoaderEnv>(dir.path());  // locator and bundle folder
        env->WriteBundle("prefabs/hero.ab", {loadertest::Entry("hero", "Prefab")});
        env->WriteBundle("prefabs/fx.ab", {loadertest::Entry("fx", "Prefab")});
        env->WriteBundle("lua_game_64.ab", {loadertest::Entry("main.lua", "TextAsset")});
        {
            // The knight needs its own template text, so it is packed directly with a writer and
            // not through WriteBundle, which serves the other bundles.
            AssetBundleWriter knight("prefabs/knight.ab");
            knight.Add("knight", "Prefab", 0, kKnightJson);
            std::filesystem::create_directories(dir.path() / "prefabs");
            knight.WriteTo((dir.path() / "prefabs/knight.ab").string());
        }
        env->WriteBundle("anim/hero_anim.ab", {loadertest::Entry("hero_attack", "AnimationClip")});
        env->WriteBundle("lua_config_normal.ab", {loadertest::Entry("BadWords.json", "TextAsset")});
        env->WriteBundle("lua_skill_battlescript_64.ab", {loadertest::Entry("skill.lua", "TextAsset")});
        // The module root owns the loader, as in the client, so that its reset routine reaches it.
        ab::AssetBundleManager::DestroyForTests();
        // The factories are set before the first Get, so that the module root makes its loader
        // from them. L is a borrowed pointer and ends with the DestroyForTests in TearDown.
        ab::AssetBundleManager::SetPartFactories(
            {nullptr, [] { return std::make_unique<ab::AssetBundleLoader>(); }, nullptr});
        L = ab::AssetBundleLoader::Get();
        ASSERT_NE(L, nullptr);
        // Lists the seven bundles written above; a new bundle has to be added both there and here.
        // The loader takes ownership of the manifest.
        auto manifest = std::make_unique<AssetBundleManifest>();
        manifest->AddBundle("prefabs/hero.ab", {});
        manifest->AddBundle("prefabs/fx.ab", {});
        manifest->AddBundle("prefabs/knight.ab", {});
        manifest->AddBundle("lua_game_64.ab", {});
        manifest->AddBundle("anim/hero_anim.ab", {});
        manifest->AddBundle("lua_config_normal.ab", {});
        manifest->AddBundle("lua_skill_battlescript_64.ab", {});
        L->SetManifest(std::move(manifest));
        // The dictionary leads from a type number and an asset name to a bundle; 1 stands for the
        // prefabs here. The script and configuration bundles have no entry, since their tests
        // reach them by bundle name or by path.
        ab::AssetDictConfig dict;
        dict.Add(1, "hero", "prefabs/hero.ab");
        dict.Add(1, "fx", "prefabs/fx.ab");
        dict.Add(1, "knight", "prefabs/knight.ab");
        dict.Add(74, "hero_attack", "anim/hero_anim.ab");  // 74: animation clips
        L->SetAssetDict(dict);
        bridge = LoaderBridge::Install();
        // Set by hand because these tests don't go through Initalize, which would otherwise make
        // the pool module.
        ResourceModule::poolModule = SceneObject::Create("PoolModule")->AddComponent<YarvGame::PoolModule>();
        root = SceneObject::Create("PoolRoot");
    }
    // The order matters. The synchronous loader goes first, since destroying it gives clips back
    // to the bundle loader. The static hooks are cleared before the bridge is dropped, and the
    // world is reset while the loader still exists. The environment, with the locator, goes last.
    void TearDown() override {
        YarvGame::SyncLoadMgr::Destroy();
        ResourceModule::SetLoader(nullptr);
        YarvGame::AssetBundleExtManager::SetDelayRemoveSource(nullptr);
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        YarvGame::Config::ConfigSource::Set(nullptr);
        // Empties the slots that actor::Install and assets::Install fill in some of the tests, so
        // that the next test starts unwired.
        engine::Slots::ResetAll();
        World::Reset();
        bridge.reset();
        ab::AssetBundleManager::DestroyForTests();
        ab::AssetBundleManager::SetPartFactories({});
        env.reset();
    }
    void Frame() {
        L->OnUpdate();
        Player::Step(1.0f / 30);
    }
    // Frames until `done` holds (bundles open on worker threads); false after 5 s.
    template <class Pred>
    bool PumpUntil(Pred done) {
        // The limit is real time, although each frame advances the game by a fixed 1/30 s. The
        // worker threads need real time too, which the 1 ms sleep gives them.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The condition is tested before the first frame, so one that already holds runs no frame
        // at all. Callers must check the result, since a timeout is only reported as false.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Returns at once when nothing is being loaded, so the loads have to be requested before the
    // call.
    bool PumpIdle() {
        return PumpUntil([this] { return !L->IsLoadingAB(); });
    }
    // Referrers of a bundle; -1 when it is not open.
    int Keys(const char* bundle) {
        // KeyCount is the number of different referrers, not the sum of their counts. Tests
        // compare with LE 0 after a release, which accepts a closed bundle (-1) as well as one
        // still open without referrers (0).
        auto* record = L->FindLoaded(bundle);
        return record ? record->Referrers().KeyCount() : -1;
    }
    // Gives 0 both for a closed bundle and for a key that isn't there, so a 0 alone doesn't show
    // that the bundle is open.
    int Count(const char* bundle, const std::string& key) {
        auto* record = L->FindLoaded(bundle);
        return record ? record->Referrers().GetCount(key) : 0;
    }

    testsupport::TempDir dir;
    std::unique_ptr<loadertest::LoaderEnv> env;
    ab::AssetBundleLoader* L = nullptr;
    std::shared_ptr<LoaderBridge> bridge;
    SceneObject* root = nullptr;
};

TEST_F(RealLoader, LoadsPoolsAndReleasesLeaveNoReferrer) {
    Object* got = nullptr;
    ResourceModule::LoadPrefabAsync(
        "hero", [&](Object* o) { got = o; }, false);
    // The callback is closed before the load arrives, but the request still counts as a use of
    // "hero" and needs its own release below.
    int closed = ResourceModule::LoadPrefabAsync("hero", nullptr, false);
    ResourceModule::CloseCallBack(closed);
    SceneObjectPool* pool = nullptr;
    ResourceModule::LoadPrefabAsyncAndCreatePool(
        "fx", [&](SceneObjectPool* p) { pool = p; }, root);
    ASSERT_TRUE(PumpIdle());
    ASSERT_NE(got, nullptr);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(got->name(), "hero");
    EXPECT_TRUE(pool->IsCreateFromAB);
    // glm's quaternion constructor takes w first, so (1, 0, 0, 0) is the identity rotation.
    EXPECT_NE(pool->Spawn({}, glm::quat(1, 0, 0, 0)), nullptr);
    // A pool holds its bundle under the key "_Pool", a plain load under RootReference. The two
    // hero requests share a single hold on the bundle.
    EXPECT_EQ(L->FindLoaded("prefabs/fx.ab")->Referrers().GetCount("_Pool"), 1);
    EXPECT_EQ(L->FindLoaded("prefabs/hero.ab")->Referrers().GetCount(ab::AssetBundleLoader::RootReference), 1);

    // One release for each request, the closed one included. The single release of "fx" must also
    // take its pool out of the pool module.
    ResourceModule::ReleaseResource("hero", false);
    ResourceModule::ReleaseResource("hero", false);
    ResourceModule::ReleaseResource("fx", false);
    EXPECT_FALSE(ResourceModule::GetPoolModule()->CheckPoolExist("fx"));
    EXPECT_LE(Keys("prefabs/hero.ab"), 0);
    EXPECT_LE(Keys("prefabs/fx.ab"), 0);
}

TEST_F(RealLoader, PooledInstanceOfBundledTemplateHasItsTreeAndFields) {
    RegisterBanner();
    SceneObjectPool* pool = nullptr;
    ResourceModule::LoadPrefabAsyncAndCreatePool(
        "knight", [&](SceneObjectPool* p) { pool = p; }, root);
    ASSERT_TRUE(PumpIdle());
    ASSERT_NE(pool, nullptr);
    // The values checked from here on are read from the spawned instance, so they have passed
    // through both the template parser and the cloning.
    SceneObject* knight = pool->Spawn({}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(knight, nullptr);
    EXPECT_FALSE(knight->isTemplate());
    EXPECT_EQ(knight->tag(), "Enemy");
    EXPECT_EQ(knight->layer(), 4);
    auto* banner = knight->GetComponent<Banner>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->text, "Sir");
    EXPECT_EQ(banner->offset, glm::vec3(1, 2, 3));
    ASSERT_EQ(knight->transform()->childCount(), 1u);
    Transform* sword = knight->transform()->GetChild(0);
    EXPECT_EQ(sword->sceneObject()->name(), "Sword");
    EXPECT_EQ(sword->localPosition(), glm::vec3(0, 1, 0));
    // The child must have a banner of its own with the text "blade"; finding "Sir" here would mean
    // that the root's fields had leaked into it.
    ASSERT_NE(sword->sceneObject()->GetComponent<Banner>(), nullptr);
    EXPECT_EQ(sword->sceneObject()->GetComponent<Banner>()->text, "blade");
    ResourceModule::ReleaseResource("knight", false);
    EXPECT_LE(Keys("prefabs/knight.ab"), 0);
}

TEST_F(RealLoader, ResetRoutineLeavesNothingLoaded) {
    ResourceModule::LoadPrefabAsync("hero", nullptr, false);
    ResourceModule::LoadPrefabAsyncAndCreatePool("fx", nullptr, root);
    ASSERT_TRUE(PumpIdle());
    ASSERT_TRUE(ResourceModule::GetPoolModule()->CheckPoolExist("fx"));
    // Makes sure that there is something to unload; otherwise the empty checks after the reset
    // would prove nothing.
    ASSERT_FALSE(L->LoadedBundleNames().empty());
    ResourceModule::LoadPrefabAsync("hero", nullptr, false);  // still on its way when the reset starts

    auto* host = SceneObject::Create("Host")->AddComponent<Host>();
    // Reset is a routine spread over frames, so it only moves on while PumpUntil steps the player
    // and the loader.
    RoutineHandle reset = host->StartRoutine(ResourceModule::Reset());
    ASSERT_TRUE(PumpUntil([&] { return !reset.IsRunning(); }));
    EXPECT_TRUE(ResourceModule::PreloadDict().empty());
    // The pool module itself outlives the reset and can still be asked; only its pools are gone.
    EXPECT_EQ(ResourceModule::GetPoolModule()->PoolCount(), 0);
    EXPECT_TRUE(L->LoadedBundleNames().empty());
    // No bundle may be left waiting for a delayed removal either, so the unloading is finished and
    // not just queued.
    EXPECT_EQ(L->DelayRemoveCount(), 0u);
    // The returned number is the one CloseCallBack takes. This test has already made earlier
    // requests, so a 1 shows that the numbering starts afresh after a reset.
    EXPECT_EQ(ResourceModule::LoadPrefabAsync("hero", nullptr, false), 1);
}

TEST_F(RealLoader, EnteringTheGameUnloadsTheScriptTextBundlesButTheBattleScripts) {
    // Opens the three text bundles and one prefab bundle as residents. The prefab is the control:
    // the unloading must pass it by.
    for (const char* bundle :
         {"lua_game_64.ab", "lua_config_normal.ab", "lua_skill_battlescript_64.ab", "prefabs/hero.ab"})
        L->LoadAssetBundleAsync(bundle, "", ab::LoadedABType::RESIDENT, {}, "");
    ASSERT_TRUE(PumpIdle());
    // Without this check, a bundle that never opened would look the same below as one that was
    // unloaded.
    ASSERT_EQ(L->LoadedBundleNames().size(), 4u);
    // No frame is pumped after the call, so the bundles must be gone as soon as it returns.
    YarvGame::ResourceModuleHelper::UnloadTextBundles();
    EXPECT_EQ(L->FindLoaded("lua_game_64.ab"), nullptr);
    EXPECT_EQ(L->FindLoaded("lua_config_normal.ab"), nullptr);
    EXPECT_NE(L->FindLoaded("lua_skill_battlescript_64.ab"), nullptr);
    EXPECT_NE(L->FindLoaded("prefabs/hero.ab"), nullptr);
    EXPECT_EQ(L->DelayRemoveCount(), 0u);
}

TEST_F(RealLoader, BundledScriptsComeFromTheResourceModule) {
    // Chooses the 64-bit script bundles: "game/main" is then looked up as main.lua in
    // lua_game_64.ab.
    L->isLua64 = true;
    auto source = LuaFramework::LuaLoader::BundleSource();
    ASSERT_TRUE(source);
    // The read is synchronous, with no pumping before it. A script that doesn't exist gives
    // nullopt, which the caller can tell apart from an empty file.
    EXPECT_EQ(source->LoadLuaFile("game/main"), "bytes of main.lua");
    EXPECT_EQ(source->LoadLuaFile("game/none"), std::nullopt);
}

TEST_F(RealLoader, FoundationTablesAreReadFromTheConfigurationBundles) {
    YarvGame::ResourceConfigSource::Install();
    auto& source = YarvGame::Config::ConfigSource::Get();
    // The folder part picks the bundle and the rest the asset: "normal/BadWords" becomes
    // BadWords.json in lua_config_normal.ab.
    EXPECT_EQ(source.LoadMultiVersionConfigBytes("normal/BadWords"), "bytes of BadWords.json");
    // The fixture has no bundle for the language "cn", so the language read must fall back to the
    // common table.
    EXPECT_EQ(source.LoadMultiLngConfigBytes("normal/BadWords", "cn"), "bytes of BadWords.json");
    EXPECT_EQ(source.LoadMultiVersionConfigBytes("normal/Missing"), "") << "a missing table reads as no bytes";
}

// The foundation reads the configuration holder and its built-in configuration assets through slots; once
// the assets installer has run, both come through the resource module.
TEST_F(RealLoader, AfterTheAssetsInstallerTheConfigurationHolderComesThroughTheResourceModule) {
    // The template names its component by this string, so the type is registered before the bundle
    // is opened.
    ComponentRegistry::Default().Register("AssetHolder",
                                          [] { return std::make_unique<YarvGame::Components::AssetHolder>(); });
    AssetBundleWriter holder("prefabs/config_holder.ab");
    holder.Add("configholder", "Prefab", 0, R"({"name":"ConfigHolder","components":[{"type":"AssetHolder"}]})");
    holder.WriteTo((dir.path() / "prefabs/config_holder.ab").string());
    // Nothing else from the fixture is needed here, so the manifest and the dictionary name only
    // the holder's bundle.
    auto manifest = std::make_unique<AssetBundleManifest>();
    manifest->AddBundle("prefabs/config_holder.ab", {});
    L->SetManifest(std::move(manifest));
    ab::AssetDictConfig dict;
    dict.Add(1, "configholder", "prefabs/config_holder.ab");  // the dictionary keys names in lower case
    L->SetAssetDict(dict);
    // Registered by address, so it has to stay in scope until the last GetLoginBgm below.
    YarvGame::CustomResConfig custom;
    custom.loginBgm = "bgm_login";
    YarvGame::LocalResources::Register(YarvGame::CustomResourceMgr::resPath, &custom);

    // Before: the foundation finds neither.
    YarvGame::ConfigFacade::loadPrefabSync.Clear();
    // Emptied explicitly so that the \"before\" half doesn't depend on an installer having run in
    // an earlier test.
    YarvGame::CustomResourceMgr::loadBuiltIn.Clear();
    {
        // The error is expected here. The block closes this capture, and the error count at the
        // end uses a new one.
        ScopedLogCapture cap;
        YarvGame::ConfigFacade::Load();
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "ConfigHolder or its asset holder not found"));
        EXPECT_EQ(YarvGame::CustomResourceMgr::Instance().GetLoginBgm(), "");
    }

    assets::Install();
    // The start-up preload opens the holder's bundle; Load then takes the template synchronously.
    ResourceModule::LoadPrefabAsync("ConfigHolder", nullptr, true);
    // Load can't wait for a bundle, so the preload must be complete before it is called.
    ASSERT_TRUE(PumpIdle());
    ScopedLogCapture cap;
    YarvGame::ConfigFacade::Load();
    EXPECT_EQ(cap->Count(LogLevel::Error), 0u) << "the holder was found";
    // The same call gave an empty string before the installer ran, so a failed lookup must not be
    // remembered.
    EXPECT_EQ(YarvGame::CustomResourceMgr::Instance().GetLoginBgm(), "bgm_login");
}

// ---- the synchronous loader ----

TEST_F(RealLoader, SyncPrefabPoolsSitUnderTheirRootCountTwiceAndLeaveTheBundleToThePool) {
    actor::Install();  // the battle roots the root types name
    auto& sync = YarvGame::SyncLoadMgr::Inst();
    // Synchronous: the pool is looked up right after the call, with no frame in between. The root
    // type decides which battle root becomes the pool's parent.
    sync.LoadPrefab("hero", YarvGame::PoolRootType::ACTOR);
    auto* pools = ResourceModule::GetPoolModule();
    SceneObjectPool* pool = pools->GetPoolByName("hero");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Parent(), YarvGame::Battle::BattleEngine::GetActorRoot()->transform());
    SceneObject* hero = pool->Spawn({}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->name(), "hero(Clone)");
    // The load takes a hold of its own and the pool takes another under \"_Pool\". Once the pool
    // exists, only the pool's may remain, or the bundle could never be let go.
    EXPECT_EQ(Count("prefabs/hero.ab", "_Pool"), 1);
    EXPECT_EQ(Count("prefabs/hero.ab", ab::AssetBundleLoader::RootReference), 0) << "the load's own hold went";

    sync.LoadPrefab("hero", YarvGame::PoolRootType::ACTOR);  // counted, no second pool or hold
    EXPECT_EQ(pools->GetPoolByName("hero"), pool);
    EXPECT_EQ(Count("prefabs/hero.ab", "_Pool"), 1);
    EXPECT_EQ(Count("prefabs/hero.ab", ab::AssetBundleLoader::RootReference), 0);

    // Two loads need two releases. The first only lowers the count; the second removes the pool
    // and with it the last referrer of the bundle.
    sync.ReleasePrefab("hero");
    EXPECT_TRUE(pools->CheckPoolExist("hero")) << "one user is left";
    sync.ReleasePrefab("hero");
    EXPECT_FALSE(pools->CheckPoolExist("hero"));
    EXPECT_LE(Keys("prefabs/hero.ab"), 0);
}

// An actor on an override controller whose "Attack" state waits for its clip.
struct ClipActor : YarvGame::IAniClipActor {
    // The animator belongs to its scene object and goes with the world. Actors built with the same
    // controller share its overrides, which is what the clip tests count on.
    ClipActor(const std::string& name, AnimatorController* ctrl) {
        animator = SceneObject::Create(name)->AddComponent<engine::Animator>();
        animator->runtimeAnimatorController = Handle<AnimatorController>(ctrl);
    }
    // Only \"Attack\" has a clip to load; nullopt means that the state needs none. The name is
    // read from a member so that a test can ask for a different clip.
    std::optional<std::string> GetAniClipName(const std::string& state) override {
        if (state == "Attack") return clip;
        return std::nullopt;
    }
    engine::Animator* Animator() override { return animator; }
    engine::Animator* animator = nullptr;
    std::string clip = "hero_attack";
};

// Adds two actors that share one override controller to the real loader, so that clip sharing and
// the count of actors per controller can be tested.
class RealClips : public RealLoader {
protected:
    void SetUp() override {
        RealLoader::SetUp();
        baseAttack = AnimationClip::Create("Attack", 1);
        ctrl = std::make_unique<AnimatorOverrideController>("hero_ctrl", std::vector<uint8_t>{});
        // An override is a pair of the base clip and its replacement. The replacement starts
        // empty, so OverrideOf(\"Attack\") gives null until a clip is bound.
        ctrl->overrides.emplace_back(Handle<AnimationClip>(baseAttack.get()), Handle<AnimationClip>());
        one = std::make_unique<ClipActor>("one", ctrl.get());
        two = std::make_unique<ClipActor>("two", ctrl.get());
    }
    int ClipHolds() { return Count("anim/hero_anim.ab", ab::AssetBundleLoader::RootReference); }

    // The controller only has a handle to this clip, so the fixture owns it. Members are destroyed
    // after TearDown, which means that the controller is still alive when SyncLoadMgr::Destroy
    // unbinds its clips there.
    std::unique_ptr<AnimationClip> baseAttack;
    std::unique_ptr<AnimatorOverrideController> ctrl;
    std::unique_ptr<ClipActor> one, two;
};

TEST_F(RealClips, AClipIsLoadedOnceForItsControllerAndGoesWithTheLastActor) {
    auto& sync = YarvGame::SyncLoadMgr::Inst();
    sync.LoadAniClip("Attack", one.get());
    // Kept so that later checks can compare the pointer itself and would notice a clip that was
    // loaded again.
    const AnimationClip* bound = ctrl->OverrideOf("Attack");
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->name(), "hero_attack");
    EXPECT_EQ(ClipHolds(), 1);

    bool done = false;
    // No frame is pumped, so the callback must run inside the call when the controller already has
    // the clip.
    sync.LoadAniClipAsync("Attack", two.get(), [&] { done = true; });
    EXPECT_TRUE(done) << "the bound clip is shared at once";
    sync.LoadAniClip("Attack", two.get());
    EXPECT_EQ(ClipHolds(), 1) << "neither request holds the bundle again";

    // Actor two asked twice but is released once, so an actor counts once per controller however
    // often it asks. The clip stays bound until both have been released.
    sync.ReleaseAniClip(one.get());
    EXPECT_EQ(ctrl->OverrideOf("Attack"), bound);
    sync.ReleaseAniClip(two.get());
    EXPECT_EQ(ctrl->OverrideOf("Attack"), nullptr);
    EXPECT_LE(Keys("anim/hero_anim.ab"), 0);
}

TEST_F(RealClips, AnAsyncClipArrivesThroughTheLoaderAndTheTeardownGivesItBack) {
    auto& sync = YarvGame::SyncLoadMgr::Inst();
    int finished = 0;
    sync.LoadAniClipAsync("Attack", one.get(), [&] { ++finished; });
    sync.LoadAniClipAsync("Attack", one.get(), [&] { ++finished; });  // joins the load on its way
    // Nothing is bound yet, so the callbacks must wait for the load and not run inside the
    // request.
    EXPECT_EQ(finished, 0);
    ASSERT_TRUE(PumpUntil([&] { return finished == 2; }));
    ASSERT_NE(ctrl->OverrideOf("Attack"), nullptr);
    EXPECT_EQ(ctrl->OverrideOf("Attack")->name(), "hero_attack");
    // Two requests and two callbacks, but one load and so one hold on the bundle.
    EXPECT_EQ(ClipHolds(), 1);

    // No actor has been released, so it is the teardown itself that must unbind the clip and drop
    // the hold. The fixture's TearDown calls Destroy again, so a second call must do nothing.
    YarvGame::SyncLoadMgr::Destroy();
    EXPECT_EQ(ctrl->OverrideOf("Attack"), nullptr);
    EXPECT_LE(Keys("anim/hero_anim.ab"), 0);
}

TEST_F(RealClips, AClipMissingFromTheBundlesIsNamedAndBindsNothing) {
    // This name is neither in the dictionary nor in a bundle, so the load fails after the actor
    // has named its clip.
    one->clip = "hero_dance";
    ScopedLogCapture log;
    YarvGame::SyncLoadMgr::Inst().LoadAniClip("Attack", one.get());
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[SyncLoadMgr] 加载不到AniClip资源：hero_dance"));
    EXPECT_EQ(ctrl->OverrideOf("Attack"), nullptr);
    const auto* info = YarvGame::SyncLoadMgr::Inst().AniCtrl().InfoOf(ctrl.get());
    // Either no record was made for the controller or one without users is left; both mean that no
    // later release is owed.
    EXPECT_TRUE(info == nullptr || info->RefCnt == 0) << "the actor was not counted";
}

}  // namespace
