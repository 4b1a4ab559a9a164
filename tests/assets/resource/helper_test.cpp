// The scripts' resource helper on top of the resource module (roots by type, typed asset loads, pools by
// list, the paired immediate-unload switch) and the clips bound on demand into actors' override controllers.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor/battle/BattleEngine.h"
#include "actor/install/Install.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "assets/resource/SyncLoadMgr.h"
#include "engine/anim/Animator.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "platform/device/DeviceTool.h"
#include "tests/assets/resource/ResourceFixture.h"

using namespace engine;
using YarvGame::AniResCtrl;
using YarvGame::PoolRootType;
using YarvGame::ResourceModule;
using YarvGame::ResourceModuleHelper;
using YarvGame::SyncLoadMgr;

namespace {

class HelperTest : public restest::ResourceTest {
protected:
    void TearDown() override {
        // Goes first: destroying the manager closes loads and unbinds clips, which needs the
        // loader and the world that the base class takes down last. The two resets after it clear
        // static state that would leak into the next test.
        SyncLoadMgr::Destroy();
        YarvGame::Device::DeviceRating::Reset();
        Slots::ResetAll();
        ResourceTest::TearDown();
    }
};

TEST_F(HelperTest, RootTypesPickTheBattleRoots) {
    // Sets up what the root lookup depends on. Without it the lookup yields null, as the next test
    // shows.
    actor::Install();
    using YarvGame::Battle::BattleEngine;
    // ACTOR has its own root. The other three, including the cast value 9, all end at the skill
    // root.
    const std::vector<std::pair<PoolRootType, SceneObject*>> cases = {
        {PoolRootType::ACTOR, BattleEngine::GetActorRoot()},
        {PoolRootType::SKILL, BattleEngine::GetSkillRoot()},
        {PoolRootType::OTHER, BattleEngine::GetSkillRoot()},
        {static_cast<PoolRootType>(9), BattleEngine::GetSkillRoot()},
    };
    for (const auto& [type, root] : cases) {
        // Two nulls would compare equal below and pass for a match.
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(ResourceModuleHelper::GetRootGoByRootType(type), root) << static_cast<int>(type);
    }
}

TEST_F(HelperTest, PoolLoadsNameAMissingRootAndHandOutThePool) {
    loader->AddTemplate("hero");
    {
        ScopedLogCapture log;
        // Nothing is installed yet, so there is no root to find. The error must name the requested
        // type, and delivering afterwards with a null callback must do no harm.
        ResourceModuleHelper::LoadPrefabAsyncAndCreatePool("hero", nullptr, PoolRootType::OTHER, false);
        EXPECT_TRUE(log->Contains(LogLevel::Error, "[GetRootGoByRootType] return is null. PoolRootType: [OTHER]"));
        loader->DeliverAll();
    }
    actor::Install();
    YarvGame::SceneObjectPool* got = nullptr;
    ResourceModuleHelper::LoadPrefabAsyncAndCreatePool(
        "hero", [&](YarvGame::SceneObjectPool* p) { got = p; }, PoolRootType::ACTOR, false);
    // The pool reaches the callback only with the delivery, so it is read after this.
    loader->DeliverAll();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(ResourceModuleHelper::GetPool("hero"), got);
    EXPECT_EQ(ResourceModuleHelper::GetPool("nobody"), nullptr);
}

TEST_F(HelperTest, ClearPoolByListReleasesOnlyNamesWithAPool) {
    loader->AddTemplate("a");
    loader->AddTemplate("b");
    ResourceModule::LoadPrefabAsyncAndCreatePool("a", nullptr, root);
    ResourceModule::LoadPrefabAsyncAndCreatePool("b", nullptr, root);
    loader->DeliverAll();
    auto* helper = ResourceModuleHelper::GetInst();
    // One name has a pool and one does not. The unknown name is skipped, and b, which is not
    // listed, keeps its single reference.
    helper->ClearPoolByList({"a", "missing"});
    EXPECT_EQ(ResourceModule::PreloadDict().count("a"), 0u);
    EXPECT_EQ(ResourceModule::PreloadDict().at("b").count, 1);
}

TEST_F(HelperTest, ImmediateUnloadSwitchMustBePaired) {
    using YarvGame::Device::DeviceRating;
    DeviceRating::EnableDelayRemove = true;
    ScopedLogCapture log;
    // Switching on saves the current value, true, and turns delayed removal off.
    DeviceRating::EnableUnloadImmediate(true);
    EXPECT_TRUE(DeviceRating::EnableUnloadImmediate());
    EXPECT_FALSE(DeviceRating::EnableDelayRemove);
    // Something turns delayed removal back on meanwhile; a second "on" must not save that over the first.
    DeviceRating::EnableDelayRemove = false;
    // The flag is false by now. Had this call saved it, the matching "off" would restore false; it
    // logs an error instead and keeps the true saved first.
    DeviceRating::EnableUnloadImmediate(true);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[ResourceModuleHelper]开关立即卸载标记，必须配对"));
    DeviceRating::EnableUnloadImmediate(false);
    EXPECT_TRUE(DeviceRating::EnableDelayRemove);
    // An empty saved value means that no "on" is open.
    EXPECT_FALSE(DeviceRating::_delayRemoveFlag.has_value());

    ScopedLogCapture again;
    // An "off" without an "on" has nothing to restore, so it logs and leaves the flag alone.
    DeviceRating::EnableUnloadImmediate(false);
    EXPECT_TRUE(again->Contains(LogLevel::Error, "[ResourceModuleHelper]开关立即卸载标记，必须配对"));
    EXPECT_TRUE(DeviceRating::EnableDelayRemove);
}

TEST_F(HelperTest, TypedAssetLoadsAndClosedIds) {
    // The loader keeps only a raw pointer, so the clip must live until the last delivery.
    auto clip = AnimationClip::Create("run", 1.0f);
    loader->assets["run"] = {"clips.ab", clip.get()};
    Object* got = nullptr;
    ResourceModuleHelper::LoadAssetAsync<AnimationClip>("run", [&](Object* o) { got = o; });
    loader->DeliverAssets();
    EXPECT_EQ(got, clip.get());
    // The reference stays booked after delivery, which is why the closed request below is measured
    // against 1 and not 0.
    EXPECT_EQ(loader->Refs("clips.ab", restest::FakeLoader::kRoot), 1);

    // Closed before arrival: the bundle reference the load took is given back.
    got = nullptr;
    const int32_t id = ResourceModuleHelper::LoadAssetAsync<AnimationClip>("run", [&](Object* o) { got = o; });
    // The second request raised the count to 2. Closing its id keeps the callback from running,
    // and after delivery the count is back at 1.
    ResourceModule::CloseCallBack(id);
    loader->DeliverAssets();
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(loader->Refs("clips.ab", restest::FakeLoader::kRoot), 1);

    ScopedLogCapture log;
    bool called = false;
    // The missing bundle is logged inside the call, but the callback still gets its null, so a
    // caller waiting for it is not left hanging.
    ResourceModuleHelper::LoadAssetAsync<AnimationClip>("ghost", [&](Object* o) { called = (o == nullptr); });
    EXPECT_TRUE(log->Contains(LogLevel::Error, "找不到ghost[AnimationClip]所属的AB包名"));
    loader->DeliverAssets();
    EXPECT_TRUE(called);
}

TEST_F(HelperTest, UnloadAssetsImmediateFinishesAfterTheEngineUnload) {
    int finished = 0;
    ResourceModuleHelper::UnloadAssetsImmediate([&] { ++finished; });
    // Delayed bundles are dropped inside the call, while the callback has to wait for later
    // frames.
    EXPECT_EQ(loader->delayedRemovals, 1);
    EXPECT_EQ(finished, 0);
    // Allows up to four frames for the unload and stops at the first that finishes it, so the test
    // does not depend on the exact number.
    for (int i = 0; i < 4 && finished == 0; ++i) Frame();
    EXPECT_EQ(finished, 1);
}

// ---- clips on demand ----

struct FakeActor : YarvGame::IAniClipActor {
    explicit FakeActor(const std::string& name) {
        object = SceneObject::Create(name);
        animator = object->AddComponent<engine::Animator>();
    }
    // No value means that the actor has no clip for the state, and the request then ends without a
    // load.
    std::optional<std::string> GetAniClipName(const std::string& state) override {
        auto it = table.find(state);
        if (it == table.end()) return std::nullopt;
        return it->second;
    }
    engine::Animator* Animator() override { return animator; }
    SceneObject* object = nullptr;
    engine::Animator* animator = nullptr;
    // Maps a state to the clip to load for it. The clip name differs from the state, so a lookup
    // by the wrong one would find nothing.
    std::map<std::string, std::string> table{{"Attack", "hero_attack"}, {"Idle", "hero_idle"}};
};

class ClipTest : public HelperTest {
protected:
    void SetUp() override {
        HelperTest::SetUp();
        ctrl = std::make_unique<AnimatorOverrideController>("hero_ctrl", std::vector<uint8_t>{});
        baseAttack = AnimationClip::Create("Attack", 1);
        baseIdle = AnimationClip::Create("Idle", 1);
        bakedIdle = AnimationClip::Create("baked_idle", 1);
        attack = AnimationClip::Create("hero_attack", 1);
        // An empty second handle marks a state whose clip must be loaded on demand.
        ctrl->overrides.emplace_back(Handle<AnimationClip>(baseAttack.get()), Handle<AnimationClip>());
        // The asset already plays its own idle: never loaded, never unbound.
        ctrl->overrides.emplace_back(Handle<AnimationClip>(baseIdle.get()), Handle<AnimationClip>(bakedIdle.get()));
        loader->assets["hero_attack"] = {"anim.ab", attack.get()};
        one = std::make_unique<FakeActor>("one");
        two = std::make_unique<FakeActor>("two");
        // Both actors use the same controller, so a clip bound for one is bound for the other, and
        // its users have to be counted together.
        for (FakeActor* a : {one.get(), two.get()})
            a->animator->runtimeAnimatorController = Handle<AnimatorController>(ctrl.get());
    }
    // Asked for each time and not stored, because a test may destroy the manager halfway.
    AniResCtrl& clips() { return SyncLoadMgr::Inst().AniCtrl(); }

    // The fixture owns controller, clips and actors, so they outlive TearDown, where the manager
    // may still unbind from them.
    std::unique_ptr<AnimatorOverrideController> ctrl;
    std::unique_ptr<AnimationClip> baseAttack, baseIdle, bakedIdle, attack;
    std::unique_ptr<FakeActor> one, two;
};

TEST_F(ClipTest, TwoActorsShareOneLoadAndTheLastReleaseUnbinds) {
    std::vector<std::string> order;
    clips().LoadClipAsync("Attack", one.get(), [&] { order.push_back("first"); });
    // Joins the load already in flight: one asset load serves both callbacks, in the order they
    // were asked for.
    clips().LoadClipAsync("Attack", one.get(), [&] { order.push_back("second"); });
    EXPECT_EQ(loader->assetLoads, 1);
    loader->DeliverAssets();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(ctrl->OverrideOf("Attack"), attack.get());

    // The second actor finds the clip bound: no load, counted, finished at once.
    bool done = false;
    clips().LoadClipAsync("Attack", two.get(), [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(loader->assetLoads, 1);
    ASSERT_NE(clips().InfoOf(ctrl.get()), nullptr);
    // Three requests came from two actors, and the count is 2: it follows actors, not requests.
    EXPECT_EQ(clips().InfoOf(ctrl.get())->RefCnt, 2);

    clips().ReleaseClip(one.get());
    // The second actor still uses the clip, so the first release must not unbind it.
    EXPECT_EQ(ctrl->OverrideOf("Attack"), attack.get());
    clips().ReleaseClip(two.get());
    EXPECT_EQ(ctrl->OverrideOf("Attack"), nullptr);
    EXPECT_EQ(ctrl->OverrideOf("Idle"), bakedIdle.get());
    // The entry goes with its last user, and the asset's own idle clip was never part of it.
    EXPECT_EQ(clips().InfoOf(ctrl.get()), nullptr);
}

TEST_F(ClipTest, RequestsThatNeedNoLoadFinishAtOnce) {
    int done = 0;
    clips().LoadClipAsync("Idle", one.get(), [&] { ++done; });  // bound in the asset
    clips().LoadClipAsync("Jump", one.get(), [&] { ++done; });  // not in the actor's table
    clips().LoadClipAsync("Attack", nullptr, [&] { ++done; });
    // Each callback runs even though nothing is loaded, so callers can wait for it in every case.
    EXPECT_EQ(done, 3);
    EXPECT_EQ(loader->assetLoads, 0);
}

TEST_F(ClipTest, AFailedLoadIsRetriedByTheNextRequest) {
    // The loader does not know this name and will deliver null.
    one->table["Attack"] = "missing_clip";
    ScopedLogCapture log;
    int done = 0;
    clips().LoadClipAsync("Attack", one.get(), [&] { ++done; });
    loader->DeliverAssets();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[SyncLoadMgr] 加载不到AniClip资源：missing_clip"));
    // A failed load still calls back, so the caller is not left waiting.
    EXPECT_EQ(done, 1);
    clips().LoadClipAsync("Attack", one.get(), [&] { ++done; });
    // The failure is not remembered as a bound clip: the same request starts a second load.
    EXPECT_EQ(loader->assetLoads, 2);
    loader->DeliverAssets();
    EXPECT_EQ(done, 2);
}

TEST_F(ClipTest, DestroyClosesPendingLoadsAndUnbinds) {
    bool ran = false;
    clips().LoadClipAsync("Attack", one.get(), [&] { ran = true; });
    // The load is still in the loader's queue here, so its delivery arrives after the manager is
    // gone and must not reach it.
    SyncLoadMgr::Destroy();
    EXPECT_FALSE(SyncLoadMgr::HasInstance());
    loader->DeliverAssets();
    EXPECT_FALSE(ran);
    EXPECT_EQ(ctrl->OverrideOf("Attack"), nullptr);
    // The request booked one reference. With nobody left to use the clip, it has to be given back.
    EXPECT_EQ(loader->Refs("anim.ab", restest::FakeLoader::kRoot), 0);
}

}  // namespace

namespace {

TEST_F(HelperTest, ScriptsPreloadAndClearPoolsByTableAndSwitchImmediateUnload) {
    actor::Install();
    loader->AddTemplate("a");
    loader->AddTemplate("b");
    LuaState lua;
    lua.PublishClasses();
    // The table maps pool names to numbers. The counter is a global so that the next chunk can
    // read it; the local alias ends with its chunk and is declared again there.
    lua.DoString(R"(
        local H = YarvGame.ResourceModuleHelper
        got = 0
        H.GetInst():PreloadPrefabListAsync({a = 0, b = 2}, function(pool) if pool then got = got + 1 end end)
    )");
    loader->DeliverAll();
    // Runs after delivery, when both callbacks have come in, even for the entry with 0. For
    // clearing, the names are the table's keys. The switch is read and written as a plain field
    // and is turned off again to close the pair.
    lua.DoString(R"(
        local H = YarvGame.ResourceModuleHelper
        assert(got == 2, "one call per pool")
        assert(H.GetPool("a") ~= nil and H.ScaleFixParam == 100)
        H.GetInst():ClearPoolByList({a = true, nothing = true})
        H.EnableUnloadImmediate = true
        assert(H.EnableUnloadImmediate)
        H.EnableUnloadImmediate = false
        assert(not H.EnableUnloadImmediate)
    )");
    // Only the listed name with a pool is cleared: the unknown one is passed over and b stays
    // preloaded.
    EXPECT_EQ(ResourceModule::PreloadDict().count("a"), 0u);
    EXPECT_EQ(ResourceModule::PreloadDict().count("b"), 1u);
}

}  // namespace
