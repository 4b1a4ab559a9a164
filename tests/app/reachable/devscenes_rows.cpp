// The devscenes/ rows of the reachability check (Rows.h): what the developer test scenes carry, the local
// battle harness among them, and what the scripts read of that harness.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devscenes/battle/TestBattle.h"
#include "devscenes/scenes/TestGame.h"
#include "devscenes/scenes/TestIsland.h"
#include "engine/ui/Graphic.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using YarvGame::Battle::TestBattle;
using Root = engine::SceneObject;

ComponentRow TestBattleRow() {
    using namespace YarvGame::Battle;
    auto value = [](const char* name, const char* json, auto field, auto expected) {
        return Field{name, json, [field, expected](auto& c, Root&) { EXPECT_EQ(As<TestBattle>(c).*field, expected); }};
    };
    return {
        .type = "TestBattle",
        .fields =
            {
                value("curBattleMode", "2", &TestBattle::curBattleMode, BattleModeType::Replay),
                value("ShowGroup1", "true", &TestBattle::ShowGroup1, true),
                value("ShowGroup2", "true", &TestBattle::ShowGroup2, true),
                value("selfBattleMode", "3", &TestBattle::selfBattleMode, SelectBattleMode::CustomInput),
                {"selfTeam",
                 R"({"actors": [{"roleId": 1001, "roleActiveSkillList": [{"skillId": 7, "rank": 2, "level": 3}],
                                 "rolePassiveSkillList": [], "maxPetCount": 1, "monsterPKGId": 0,
                                 "pets": [{"petId": 55, "level": 9, "normalSkills": [{"skillId": 8}],
                                           "superSkills": [], "passiveSkills": []}]}]})",
                 [](auto& c, Root&) {
                     const auto& actors = As<TestBattle>(c).selfTeam.actors;
                     ASSERT_EQ(actors.size(), 1u);
                     EXPECT_EQ(actors[0].roleId, 1001);
                     ASSERT_EQ(actors[0].roleActiveSkillList.size(), 1u);
                     EXPECT_EQ(actors[0].roleActiveSkillList[0].level, 3);
                     ASSERT_EQ(actors[0].pets.size(), 1u);
                     EXPECT_EQ(actors[0].pets[0].petId, 55);
                     EXPECT_EQ(actors[0].pets[0].normalSkills.at(0).skillId, 8);
                 }},
                value("enemyBattleMode", "2", &TestBattle::enemyBattleMode, SelectBattleMode::MonsterPkg),
                {"enemyTeam", R"({"actors": [{"monsterPKGId": 3001, "pets": []}]})",
                 [](auto& c, Root&) {
                     const auto& actors = As<TestBattle>(c).enemyTeam.actors;
                     ASSERT_EQ(actors.size(), 1u);
                     EXPECT_EQ(actors[0].monsterPKGId, 3001);
                 }},
                value("petSkillShortType", "2", &TestBattle::petSkillShortType, 2),
                value("SceneName", R"("Scenes_Arena")", &TestBattle::SceneName, std::string("Scenes_Arena")),
                value("NormalSkill", "false", &TestBattle::NormalSkill, false),
                value("SuperSkill", "false", &TestBattle::SuperSkill, false),
                value("BattleDirectorScript", R"("Director")", &TestBattle::BattleDirectorScript,
                      std::string("Director")),
                value("MoreHP", "2", &TestBattle::MoreHP, 2.0f),
                value("Config_Type", R"("beta")", &TestBattle::Config_Type, std::string("beta")),
                value("language_Type", R"("en")", &TestBattle::language_Type, std::string("en")),
                value("Vo_Type", R"("voen")", &TestBattle::Vo_Type, std::string("voen")),
                value("ShowUI", "true", &TestBattle::ShowUI, true),
                value("ShowHP", "true", &TestBattle::ShowHP, true),
                value("FormationIndexSelf", "1", &TestBattle::FormationIndexSelf, 1),
                value("FormationIndexEnemy", "2", &TestBattle::FormationIndexEnemy, 2),
                value("BattleSceneId", "3001", &TestBattle::BattleSceneId, 3001),
                value("battleConditions", R"("1;2")", &TestBattle::battleConditions, std::string("1;2")),
                {"Canvas", R"({"$node": "Canvas"})",
                 [](auto& c, Root& root) { EXPECT_EQ(As<TestBattle>(c).Canvas.Get(), NodeObject(root, "Canvas")); }},
                {"HPPanel", R"({"$node": "Canvas/HP"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<TestBattle>(c).HPPanel.Get(), NodeObject(root, "Canvas/HP"));
                 }},
                {"HPS", R"([{"$node": "Canvas/HP/Bar"}])",
                 [](auto& c, Root& root) {
                     const auto& bars = As<TestBattle>(c).HPS;
                     ASSERT_EQ(bars.size(), 1u);
                     EXPECT_EQ(bars[0].Get(), NodeObject(root, "Canvas/HP/Bar")->GetComponent<engine::UiImage>());
                 }},
                value("startBattleWave", "2", &TestBattle::startBattleWave, 2),
                value("endBattleWave", "3", &TestBattle::endBattleWave, 3),
                value("drawGUI", "true", &TestBattle::drawGUI, true),
                value("effectLevel", "1", &TestBattle::effectLevel, 1),
                value("replayMode", "2", &TestBattle::replayMode, ReplayMode::CmdReplay),
                value("replayFilePath", R"("replay.bin")", &TestBattle::replayFilePath, std::string("replay.bin")),
                value("isCompressReplay", "true", &TestBattle::isCompressReplay, true),
                value("isForcePVP", "true", &TestBattle::isForcePVP, true),
                value("tokenList", "[4, 5, 6]", &TestBattle::tokenList, std::vector<int32_t>{4, 5, 6}),
                value("showTokens", "true", &TestBattle::showTokens, true),
                value("effectLevelNames", R"(["L", "M", "H"])", &TestBattle::effectLevelNames,
                      std::vector<std::string>{"L", "M", "H"}),
            },
        .children = R"([{"name": "Canvas", "children": [{"name": "HP", "children": [
                          {"name": "Bar", "components": [{"type": "Image"}]}]}]}])",
    };
}

}  // namespace

ComponentRows DevscenesComponentRows() {
    using namespace YarvGame::DevScenes;
    return {
        {.type = "TestGame",
         .fields = {{"Scene", "1", [](auto& c, Root&) { EXPECT_EQ(int(As<TestGame>(c).Scene), 1); }}}},
        {.type = "TestIsland",
         .fields = {{"MapId", "3", [](auto& c, Root&) { EXPECT_EQ(As<TestIsland>(c).MapId, 3); }},
                    {"ShowCellPos", "true", [](auto& c, Root&) { EXPECT_TRUE(As<TestIsland>(c).ShowCellPos); }}}},
        {.type = "Clock"},
        TestBattleRow(),
    };
}

ScriptRows DevscenesScriptRows() {
    return {
        {"TestBattle", {"curBattleMode", "SceneName", "BattleSceneId", "replayMode"}},
    };
}

}  // namespace reachable
