// The local battle harness: the set-up the battle scripts read, the client prepared on creation and on the
// first frame (variants to the start-up controller through its installed slot, effect level, server clock),
// the scripts told when it is switched off, and the effect-level switch drawn on screen.

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devscenes/battle/TestBattle.h"
#include "effects/level/EffectLevelCtrl.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/wiring/Slot.h"
#include "net/packet/HeartBeat.h"
#include "startup/controller/StartUpController.h"
#include "startup/install/InstallStartUp.h"
#include "tests/actor/battle/ScriptHost.h"

namespace {

using engine::SceneObject;
using YarvGame::EffectLevelCtrl;
using YarvGame::Battle::SelectBattleMode;
using YarvGame::Battle::TestBattle;

// World, GUI, server clock and effect level are shared by the whole process, so they are reset
// around each test. The effect level starts at 1, which lets the 3 set on the harness's first
// frame show up as a change.
class HarnessTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Gui::Reset();
        YarvGame::Network::ServerTime::ResetForTest();
        EffectLevelCtrl::SetEffectLevel(1);
    }
    void TearDown() override {
        battletest::StopScriptHost();
        engine::Slots::ResetAll();
        engine::Gui::Reset();
        engine::World::Reset();
    }
    // Made on an inactive object, so that its set-up is in place when it wakes.
    TestBattle* Harness(const std::string& conditions = "") {
        SceneObject* object = SceneObject::Create("TestBattle");
        object->SetActive(false);
        auto* harness = object->AddComponent<TestBattle>();
        harness->battleConditions = conditions;
        // Waking runs the creation step at once, without a frame, so a test can look at the state
        // between creation and the first Frame().
        object->SetActive(true);
        return harness;
    }
    void Frame() { engine::Player::Step(1.0f / 30); }
};

TEST_F(HarnessTest, ConditionsReadAsIntegersWithEverythingElseZero) {
    // The text is split at each semicolon and a part that is no int32 counts as 0, so places are
    // kept: "3;;x;12" gives four values. Spaces and a plus sign are accepted, a trailing semicolon
    // adds a last 0, 2147483648 is one past the int32 maximum and gives 0 and not a wrapped value,
    // and 1.5 is not cut to 1. Empty text gives no list at all, which differs from a list holding
    // one 0.
    struct Case {
        std::string text;
        std::optional<std::vector<int32_t>> values;
    } cases[] = {
        {"3;;x;12", std::vector<int32_t>{3, 0, 0, 12}},
        {"", std::nullopt},
        {"7", std::vector<int32_t>{7}},
        {" -2 ;+5;", std::vector<int32_t>{-2, 5, 0}},
        {"2147483648;1.5", std::vector<int32_t>{0, 0}},
    };
    engine::ScopedLogCapture quiet;
    for (const Case& c : cases) EXPECT_EQ(Harness(c.text)->GetBattleConditions(), c.values) << '"' << c.text << '"';
}

TEST_F(HarnessTest, TeamsAnswerByForceAndIndexAndClearBackToCustom) {
    engine::ScopedLogCapture quiet;
    TestBattle* harness = Harness();
    harness->selfTeam.AddNewTeam();
    harness->selfTeam.AddNewTeam();
    harness->selfTeam.actors[1].roleId = 1001;
    harness->selfTeam.actors[1].AddRoleActiveSkill();
    harness->enemyTeam.AddNewTeam();
    harness->enemyTeam.actors[0].monsterPKGId = 77;
    harness->selfBattleMode = SelectBattleMode::TeamMode;
    harness->enemyBattleMode = SelectBattleMode::MonsterPkg;

    // Force 1 reads selfTeam and force 2 enemyTeam. Another force, or an index outside the team,
    // gives 0, or no list where a list is asked for.
    EXPECT_EQ(harness->GetPlayerCount(1), 2);
    EXPECT_EQ(harness->GetPlayerCount(2), 1);
    EXPECT_EQ(harness->GetPlayerCount(3), 0);
    EXPECT_EQ(harness->GetRoleId(1, 1), 1001);
    EXPECT_EQ(harness->GetRoleId(1, 99), 0);
    EXPECT_EQ(harness->GetRoleId(1, -1), 0);
    EXPECT_EQ(harness->GetMonsterPkgId(2, 0), 77);
    EXPECT_EQ(harness->GetPets(3, 0), std::nullopt);
    auto pets = harness->GetPets(1, 0);
    ASSERT_TRUE(pets);
    ASSERT_EQ(pets->size(), 6u) << "a new actor gets six pets";
    EXPECT_EQ((*pets)[5].petId, 0);
    EXPECT_EQ((*pets)[5].level, 1);
    auto skills = harness->GetRoleActiveSkill(1, 1);
    ASSERT_TRUE(skills && skills->size() == 1);
    EXPECT_EQ((*skills)[0].foldoutName, "主角主动技能");
    EXPECT_EQ((*skills)[0].level, 1);
    EXPECT_EQ(harness->GetSelfBattleMode(), 4);

    // This empties the enemy's actors but leaves its mode at 2 (MonsterPkg); ClearData below also
    // puts both modes back to 1.
    harness->ForceClearEnemyData();
    EXPECT_EQ(harness->GetPlayerCount(2), 0);
    EXPECT_EQ(harness->GetEnemyBattleMode(), 2) << "a forced clear keeps the mode";
    harness->ClearData();
    EXPECT_EQ(harness->GetSelfBattleMode(), 1);
    EXPECT_EQ(harness->GetEnemyBattleMode(), 1);
    EXPECT_EQ(harness->GetPlayerCount(1), 0);
}

TEST_F(HarnessTest, CreationHandsTheVariantsToTheStartUpControllerAndTheFirstFramePreparesTheClient) {
    YarvGame::StartUp::InstallStartUp();
    // The controller has to exist before the harness, because the variants are expected right
    // after creation, before a frame has run.
    auto* controller = SceneObject::Create("StartUp")->AddComponent<YarvGame::StartUp::StartUpController>();
    engine::ScopedLogCapture log;
    TestBattle* harness = Harness();
    EXPECT_EQ(controller->ConfigOrVariants(), (std::vector<std::string>{"main", "cn", "vocn"}));
    EXPECT_EQ(EffectLevelCtrl::curEffectLevel, 1) << "not before the first frame";
    Frame();
    EXPECT_EQ(EffectLevelCtrl::curEffectLevel, 3);
    EXPECT_TRUE(log->Contains("[特效级别设置]curEffectLevel=3"));
    // A range and not an exact 0, since time may pass between the frame that sets the clock and
    // this reading.
    EXPECT_LT(std::abs(YarvGame::Network::ServerTime::GetCurTime()), 1000) << "the server clock starts at zero";
    (void)harness;

    // Without the start-up object nothing is handed over, and nothing is said.
    engine::DestroyImmediate(controller->sceneObject());
    log->Clear();
    Harness();
    EXPECT_FALSE(log->Contains(engine::LogLevel::Error, ""));
}

TEST_F(HarnessTest, SwitchedOffWhileTheGameRunsItTellsTheBattleScripts) {
    std::shared_ptr<battletest::EmptyMainScripts> scripts;
    LuaFramework::LuaManager* lua = battletest::StartScriptHost(scripts);
    ASSERT_NE(lua->Lua(), nullptr);
    // The stub counts its calls, so the 1 expected below also rules out a second notice.
    lua->Lua()->DoString("closed = 0 Battle = { TestCloseBattleCtrl = function() closed = closed + 1 end }");
    engine::ScopedLogCapture quiet;
    TestBattle* harness = Harness();
    Frame();
    harness->SetEnabled(false);
    EXPECT_EQ(lua->Lua()->GetPath("closed").AsNumber(), 1);
}

TEST_F(HarnessTest, TheEffectLevelSwitchSetsTheLevelAndNamesItInRedAtSizeThirty) {
    engine::ScopedLogCapture quiet;
    TestBattle* harness = Harness();
    harness->drawGUI = true;
    Frame();
    // Green differs from the label's red, so the last colour check can tell a restored colour from
    // one left behind.
    engine::Gui::SetColor({0, 1, 0, 1});
    engine::Gui::RunPass();
    const auto& drawn = engine::Gui::Drawn();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].text, "特效高级");
    EXPECT_EQ(drawn[0].rect.x, 120);
    EXPECT_EQ(drawn[2].text, "特效低级");
    EXPECT_EQ(drawn[2].rect.width, 80);
    const engine::Gui::Control& label = drawn[3];
    EXPECT_EQ(label.text, "当前特效级别:高");
    EXPECT_EQ(label.style.fontSize, 30);
    EXPECT_EQ(label.color, (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(engine::Gui::color(), (engine::Color{0, 1, 0, 1})) << "the colour is restored";

    // The click is handled in the next pass, which sets the level to 1. One more pass is run
    // before the label is read, so that it is drawn wholly from the new level.
    engine::Gui::Click("特效低级");
    engine::Gui::RunPass();
    EXPECT_EQ(EffectLevelCtrl::curEffectLevel, 1);
    engine::Gui::RunPass();
    EXPECT_EQ(engine::Gui::Drawn()[3].text, "当前特效级别:低");
    // Levels outside 1 to 3 give an empty name and no failure.
    EXPECT_EQ(harness->EffectLevelName(4), "");
    EXPECT_EQ(harness->EffectLevelName(0), "");
}

}  // namespace
