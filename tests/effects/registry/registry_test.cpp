/*
 * Exercises the static effect registry that switches groups of effect objects on and off. Battle
 * opens it and registers a global and three actor effects; the tests then hide, remove, destroy or
 * clear, and read the outcome from activeSelf, the dictionary and the captured log. The registry's
 * open flag and entries outlive a call, so tests depend on a world reset to start over. An effect
 * has to be added while the registry is open, otherwise later hide calls do not reach it.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "effects/registry/ZQEffectManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "tests/support/ScriptSurface.h"

using engine::SceneObject;
using YarvGame::EffectType;
using YarvGame::ZQEffectManager;

namespace {

// Logged once for each hide call on a closed registry and compared as exact text.
const char kClosedWarning[] = "没有开启管理特效的功能isOpen:False";

class EffectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }

    // A global effect and actor effects of slots (0, 0), (1, 2) and (1, 3), registered while open.
    std::array<SceneObject*, 4> Battle() {
        // Opening comes first, since a closed registry drops the adds. The array order is the one
        // Shown and the expected tables use.
        ZQEffectManager::OpenBattleEffectMgr(true);
        std::array<SceneObject*, 4> fx{SceneObject::Create("Global"), SceneObject::Create("Actor00"),
                                       SceneObject::Create("Actor12"), SceneObject::Create("Actor13")};
        ZQEffectManager::Add(fx[0], EffectType::Global, 0, 0);
        ZQEffectManager::Add(fx[1], EffectType::FollowActor, 0, 0);
        ZQEffectManager::Add(fx[2], EffectType::FollowActor, 1, 2);
        ZQEffectManager::Add(fx[3], EffectType::FollowActor, 1, 3);
        return fx;
    }
    static std::array<bool, 4> Shown(const std::array<SceneObject*, 4>& fx) {
        return {fx[0]->activeSelf(), fx[1]->activeSelf(), fx[2]->activeSelf(), fx[3]->activeSelf()};
    }
    // Captures from the construction of the fixture on, so counts cover the whole test, including
    // Battle.
    engine::ScopedLogCapture log;
};

TEST_F(EffectRegistryTest, HideCallsSwitchTheirGroup) {
    using Effects = std::array<SceneObject*, 4>;
    struct Case {
        const char* what;
        std::function<void(const Effects&)> calls;
        std::array<bool, 4> shown;  // global, actor (0,0), actor (1,2), actor (1,3)
    };
    // The global effect is added with slot (0, 0) and the slot call does not look at the type, so
    // hiding that slot takes fx[0] as well as fx[1]. HideAllActorEffect does tell them apart and
    // leaves the global one on.
    const std::vector<Case> cases = {
        {"global", [](const Effects&) { ZQEffectManager::HideGlobalEffect(true); }, {false, true, true, true}},
        {"one slot", [](const Effects&) { ZQEffectManager::HideActorEffect(1, 2, true); }, {true, true, false, true}},
        {"slot 0,0 holds the globals",
         [](const Effects&) { ZQEffectManager::HideActorEffect(0, 0, true); },
         {false, false, true, true}},
        {"all actors", [](const Effects&) { ZQEffectManager::HideAllActorEffect(true); }, {true, false, false, false}},
        {"actors hidden, globals shown",
         [](const Effects&) {
             // Showing the globals must not bring the actors back.
             ZQEffectManager::HideAllActorEffect(true);
             ZQEffectManager::HideGlobalEffect(false);
         },
         {true, false, false, false}},
        {"showing does not restore what was hidden before",
         [](const Effects& fx) {
             // Switched off outside the registry. The later show call turns it on too, because the
             // former state is not remembered.
             fx[3]->SetActive(false);
             ZQEffectManager::HideAllActorEffect(true);
             ZQEffectManager::HideAllActorEffect(false);
         },
         {true, true, true, true}},
    };
    for (const Case& c : cases) {
        // SetUp ran once for the whole table, so each row needs a reset of its own, or effects of
        // the row before could still be registered.
        engine::World::Reset();
        const Effects fx = Battle();
        c.calls(fx);
        EXPECT_EQ(Shown(fx), c.shown) << c.what;
    }
    EXPECT_EQ(log->Count(engine::LogLevel::Warning), 0u);
}

TEST_F(EffectRegistryTest, ClosedRegistryIgnoresAddsAndOnlyWarnsOnHides) {
    auto* early = SceneObject::Create("Early");
    ZQEffectManager::Add(early, EffectType::Global, 0, 0);
    EXPECT_TRUE(ZQEffectManager::effectDict().empty());

    auto fx = Battle();
    // Closing leaves the four entries in place; the three hides that follow switch nothing and log
    // one warning each.
    ZQEffectManager::OpenBattleEffectMgr(false);
    ZQEffectManager::HideGlobalEffect(true);
    ZQEffectManager::HideActorEffect(1, 2, true);
    ZQEffectManager::HideAllActorEffect(true);
    EXPECT_EQ(Shown(fx), (std::array<bool, 4>{true, true, true, true}));
    EXPECT_EQ(log->Texts(engine::LogLevel::Warning), std::vector<std::string>(3, kClosedWarning));
    // Ignored while closed, hence still four entries.
    ZQEffectManager::Remove(fx[1]);
    EXPECT_EQ(ZQEffectManager::effectDict().size(), 4u) << "closing keeps the entries";

    // The effect registered while closed is still not known once the registry opens.
    ZQEffectManager::OpenBattleEffectMgr(true);
    // The kept entries work again without being added anew, so fx[0] goes off.
    ZQEffectManager::HideGlobalEffect(true);
    EXPECT_TRUE(early->activeSelf());
    EXPECT_FALSE(fx[0]->activeSelf());

    ZQEffectManager::OpenBattleEffectMgr(false);
    // Unlike Remove, Clear works on a closed registry, and it does not open it.
    ZQEffectManager::Clear();
    EXPECT_TRUE(ZQEffectManager::effectDict().empty());
    EXPECT_FALSE(ZQEffectManager::isOpen);
}

TEST_F(EffectRegistryTest, FirstRegistrationOfAnObjectStands) {
    auto fx = Battle();
    ZQEffectManager::Add(fx[0], EffectType::Global, 0, 0);
    EXPECT_EQ(log->Count(engine::LogLevel::Warning), 0u) << "an identical re-registration is silent";
    // Same object, other type: the stored entry stays, and the warning ends with the stored type,
    // Global, not the one passed.
    ZQEffectManager::Add(fx[0], EffectType::FollowActor, 0, 0);
    EXPECT_EQ(log->Texts(engine::LogLevel::Warning),
              std::vector<std::string>{"存在一个相同的特效，但是设置参数不一致Global"});
    EXPECT_EQ(ZQEffectManager::effectDict().size(), 4u);

    ZQEffectManager::HideAllActorEffect(true);
    EXPECT_TRUE(fx[0]->activeSelf()) << "still global";
    ZQEffectManager::HideGlobalEffect(true);
    EXPECT_FALSE(fx[0]->activeSelf());
}

TEST_F(EffectRegistryTest, RemovedAndDestroyedEffectsAreNoLongerSwitched) {
    auto fx = Battle();
    ZQEffectManager::Remove(fx[2]);
    engine::DestroyImmediate(fx[1]);
    EXPECT_EQ(ZQEffectManager::effectDict().size(), 3u) << "a destroyed effect stays until Clear";

    ZQEffectManager::HideAllActorEffect(true);
    // Slot (0, 0) still holds the entry of the destroyed fx[1] beside the global one. The call has
    // to pass over it and still hide fx[0].
    ZQEffectManager::HideActorEffect(0, 0, true);
    EXPECT_TRUE(fx[2]->activeSelf());
    EXPECT_FALSE(fx[3]->activeSelf());
    EXPECT_FALSE(fx[0]->activeSelf());

    // Neither null nor an object already removed changes the count.
    ZQEffectManager::Remove(nullptr);
    ZQEffectManager::Remove(fx[2]);
    EXPECT_EQ(ZQEffectManager::effectDict().size(), 3u);
    // An object that takes the destroyed one's place is a stranger to the registry.
    auto* newcomer = SceneObject::Create("Newcomer");
    ZQEffectManager::Remove(newcomer);
    EXPECT_EQ(ZQEffectManager::effectDict().size(), 3u);
    ZQEffectManager::Clear();
    EXPECT_TRUE(ZQEffectManager::effectDict().empty());
    EXPECT_TRUE(ZQEffectManager::isOpen);
}

TEST_F(EffectRegistryTest, ScriptsHideAndClearButDoNotRegister) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        { "ZQEffectManager", { "OpenBattleEffectMgr", "HideGlobalEffect", "HideActorEffect",
                               "HideAllActorEffect", "Clear" } } })"),
              "");
    EXPECT_FALSE(testsupport::IsPublished("ZQEffectManager", "Add"));
    EXPECT_FALSE(testsupport::IsPublished("ZQEffectManager", "Remove"));

    auto fx = Battle();
    // Closed so that the script's own open call is needed for its hide to take effect.
    ZQEffectManager::OpenBattleEffectMgr(false);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString("ZQEffectManager.OpenBattleEffectMgr(true); ZQEffectManager.HideActorEffect(1, 2, true)", "hide");
    EXPECT_EQ(Shown(fx), (std::array<bool, 4>{true, true, false, true}));
    lua.DoString("ZQEffectManager.Clear()", "clear");
    EXPECT_TRUE(ZQEffectManager::effectDict().empty());
}

}  // namespace
