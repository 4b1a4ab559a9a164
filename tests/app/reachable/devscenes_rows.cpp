// The devscenes/ rows of the reachability check (Rows.h): what the developer test scenes carry, the local
// battle harness among them, and what the scripts read of that harness.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devscenes/battle/TestBattle.h"
#include "devscenes/scenes/AnimationClipCompressTest.h"
#include "devscenes/scenes/DevComponents.h"
#include "devscenes/scenes/DialogueSceneTest.h"
#include "devscenes/scenes/MatcapGenerator.h"
#include "devscenes/scenes/TMLPlayer.h"
#include "devscenes/scenes/TestGame.h"
#include "devscenes/scenes/TestIsland.h"
#include "devscenes/scenes/TestLoadAllAssetBundle.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Widgets.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using YarvGame::Battle::TestBattle;
using Root = engine::SceneObject;

// Makes the row entry for a string member from a single expected text, which serves as both the
// JSON value and the comparison, so the two cannot drift apart.
template <class C>
Field Text(const char* name, std::string C::*member, const std::string& expected) {
    // The text is wrapped in quotes without escaping: Chrome becomes "Chrome", but a quote or
    // backslash inside it would yield broken or different JSON. The lambda captures by value
    // because it runs after this function has returned. The static_cast is unchecked, so C must be
    // the type named by the row.
    return {name, "\"" + expected + "\"",
            [member, expected](engine::Component& c, Root&) { EXPECT_EQ(static_cast<C&>(c).*member, expected); }};
}

// A node of the row's template into a scene-object field, and a list of them.
template <class C>
Field NodeField(const char* name, engine::Handle<engine::SceneObject> C::*member, const std::string& node) {
    // One node name feeds both the JSON reference and the lookup. The parentheses around the
    // member access are required, since .Get() binds tighter than .* and would otherwise be
    // applied to the member pointer.
    return {name, R"({"$node": ")" + node + R"("})", [member, node](engine::Component& c, Root& root) {
                EXPECT_EQ((static_cast<C&>(c).*member).Get(), NodeObject(root, node));
            }};
}
// Same scheme for a list of nodes, where the order of the names matters because elements are
// compared by position.
template <class C>
Field NodesField(const char* name, std::vector<engine::Handle<engine::SceneObject>> C::*member,
                 const std::vector<std::string>& nodes) {
    // Collects the elements without the outer brackets, which are added below, so an empty node
    // list comes out as [].
    std::string json;
    // The separator depends on whether anything has been written yet, which avoids a leading or
    // trailing comma. Owner and Extra give {"$node": "Owner"}, {"$node": "Extra"}. The std::string
    // is needed because two character literals cannot be joined with +.
    for (const auto& n : nodes) json += (json.empty() ? "" : ", ") + std::string(R"({"$node": ")") + n + R"("})";
    return {name, "[" + json + "]", [member, nodes](engine::Component& c, Root& root) {
                const auto& list = static_cast<C&>(c).*member;
                // ASSERT leaves the lambda on a mismatch, so the loop below cannot index past the
                // end of a list that came out too short.
                ASSERT_EQ(list.size(), nodes.size());
                // The index is streamed into the failure message to tell which element differs.
                for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(list[i].Get(), NodeObject(root, nodes[i])) << i;
            }};
}
// For a member that holds a Button rather than a scene object. The node must be declared in the
// row's children with a Button component.
template <class C>
Field ButtonField(const char* name, engine::Handle<engine::Button> C::*member, const std::string& node) {
    // The JSON has the same shape as for a scene-object field, a bare node reference. Which
    // component is meant follows from the member's type, so the difference shows up in the check
    // alone.
    return {name, R"({"$node": ")" + node + R"("})", [member, node](engine::Component& c, Root& root) {
                EXPECT_EQ((static_cast<C&>(c).*member).Get(), NodeObject(root, node)->GetComponent<engine::Button>());
            }};
}

// Shared reason for the three label fields of AnimationClipCompressTest, which have neither a JSON
// value nor a check.
const char* const kNoTextType = "the toolkit's plain text label is no template type (templates carry rich-text labels)";

// The developer test scenes' components (their scenes set the references).
ComponentRows DevSceneRows() {
    using namespace YarvGame::DevScenes;
    // Plain nodes for the TMLPlayer row. The names used in its fields must match these: Owner and
    // Extra fill actors, Tml1 and Tml2 fill sequence. Owner is referenced twice, by ownerActor and
    // by actors, so both must resolve to the same object.
    const char* actors = R"([{"name": "Owner"}, {"name": "Target"}, {"name": "Extra"},
                            {"name": "Tml1"}, {"name": "Tml2"}])";
    // A value here proves something when it differs from what the component starts with; otherwise
    // the check would pass even if the field had not been set. Node names are looked up from the
    // row's own root, so a field that refers to a node needs it in that row's children.
    // SimulateControll lists no fields.
    return {
        {.type = "TMLPlayer",
         .fields = {NodeField<TMLPlayer>("ownerActor", &TMLPlayer::ownerActor, "Owner"),
                    NodeField<TMLPlayer>("targetActor", &TMLPlayer::targetActor, "Target"),
                    NodesField<TMLPlayer>("actors", &TMLPlayer::actors, {"Owner", "Extra"}),
                    NodesField<TMLPlayer>("sequence", &TMLPlayer::sequence, {"Tml1", "Tml2"}),
                    Number<TMLPlayer>("playingIndex", &TMLPlayer::playingIndex, 1)},
         .children = actors},
        {.type = "DialogueSceneTest",
         .fields = {Number<DialogueSceneTest>("DialogueID", &DialogueSceneTest::DialogueID, 12),
                    Number<DialogueSceneTest>("ActorIDMin", &DialogueSceneTest::ActorIDMin, 2000),
                    Number<DialogueSceneTest>("ActorIDMax", &DialogueSceneTest::ActorIDMax, 3000),
                    Text<DialogueSceneTest>("Config_Type", &DialogueSceneTest::Config_Type, "side"),
                    Text<DialogueSceneTest>("language_Type", &DialogueSceneTest::language_Type, "en"),
                    {"testMode", "2",
                     [](auto& c, Root&) { EXPECT_EQ(As<DialogueSceneTest>(c).testMode, DialogTestMode::Debug); }},
                    Text<DialogueSceneTest>("stringToEdit", &DialogueSceneTest::stringToEdit, "7"),
                    Number<DialogueSceneTest>("curPosId", &DialogueSceneTest::curPosId, 3),
                    Text<DialogueSceneTest>("actorName", &DialogueSceneTest::actorName, "Hero"),
                    Number<DialogueSceneTest>("curActorIndex", &DialogueSceneTest::curActorIndex, 2),
                    {"actorList", "", {}, "filled from the role and unit tables by InitConfig"}}},
        {.type = "AnimationClipCompressTest",
         .fields = {{"titleText", "", {}, kNoTextType},
                    {"indexText", "", {}, kNoTextType},
                    {"memoryText", "", {}, kNoTextType},
                    ButtonField<AnimationClipCompressTest>("preButton", &AnimationClipCompressTest::preButton, "Pre"),
                    ButtonField<AnimationClipCompressTest>("nextButton", &AnimationClipCompressTest::nextButton,
                                                           "Next"),
                    ButtonField<AnimationClipCompressTest>("beforeButton", &AnimationClipCompressTest::beforeButton,
                                                           "Before"),
                    ButtonField<AnimationClipCompressTest>("afterButton", &AnimationClipCompressTest::afterButton,
                                                           "After"),
                    {"compareList",
                     R"([{"before": [{"$node": "Raw1"}, {"$node": "Raw2"}], "after": [{"$node": "Packed1"}]},
                         {"before": [], "after": [{"$node": "Packed2"}]}])",
                     [](auto& c, Root& root) {
                         // The two pairs cover nested lists of different lengths: two before and
                         // one after in the first, none before and one after in the second. Their
                         // nodes are inactive, so the lookup has to find inactive objects as well.
                         const auto& list = As<AnimationClipCompressTest>(c).compareList;
                         // Both pairs are indexed below, so a wrong count has to end the check
                         // here.
                         ASSERT_EQ(list.size(), 2u);
                         ASSERT_EQ(list[0].before.size(), 2u);
                         // Looking at the second element shows that the inner list was read past
                         // its first entry and in order.
                         EXPECT_EQ(list[0].before[1].Get(), NodeObject(root, "Raw2"));
                         ASSERT_EQ(list[0].after.size(), 1u);
                         EXPECT_EQ(list[0].after[0].Get(), NodeObject(root, "Packed1"));
                         // An empty JSON list must stay empty; entries carried over from the first
                         // pair would show up here.
                         EXPECT_TRUE(list[1].before.empty());
                         ASSERT_EQ(list[1].after.size(), 1u);
                         // Packed2 belongs to the second pair, so an after list attached to the
                         // wrong pair fails here or at Packed1 above.
                         EXPECT_EQ(list[1].after[0].Get(), NodeObject(root, "Packed2"));
                     }}},
         .children = R"([{"name": "Pre", "components": [{"type": "Button"}]},
                         {"name": "Next", "components": [{"type": "Button"}]},
                         {"name": "Before", "components": [{"type": "Button"}]},
                         {"name": "After", "components": [{"type": "Button"}]},
                         {"name": "Raw1", "active": false}, {"name": "Raw2", "active": false},
                         {"name": "Packed1", "active": false}, {"name": "Packed2", "active": false}])"},
        {.type = "TestLoadAllAssetBundle",
         .fields = {Text<TestLoadAllAssetBundle>("scene_config", &TestLoadAllAssetBundle::scene_config, "Scenes.json"),
                    {"defaultScenes", R"(["Island", "Battle"])",
                     [](auto& c, Root&) {
                         // The parentheses are needed because of the comma between the two names,
                         // which the macro would otherwise take for an argument separator.
                         EXPECT_EQ(As<TestLoadAllAssetBundle>(c).defaultScenes,
                                   (std::vector<std::string>{"Island", "Battle"}));
                     }},
                    Flag<TestLoadAllAssetBundle>("isRunInstantiate", &TestLoadAllAssetBundle::isRunInstantiate,
                                                 false)}},
        {.type = "MatcapGenerator",
         .fields = {Number<MatcapGenerator>("Size", &MatcapGenerator::Size, 256),
                    Text<MatcapGenerator>("folderPath", &MatcapGenerator::folderPath, "Matcaps/"),
                    Text<MatcapGenerator>("FileName", &MatcapGenerator::FileName, "Chrome"),
                    {"GeneratedTexture", "", {}, "the picture it makes in every late frame"}},
         .siblings = R"({"type": "Camera"})"},
        {.type = "TestSkill",
         .fields = {NodeField<TestSkill>("ShowGroup1", &TestSkill::ShowGroup1, "Group1"),
                    NodeField<TestSkill>("ShowGroup2", &TestSkill::ShowGroup2, "Group2"),
                    NodeField<TestSkill>("SelfRole", &TestSkill::SelfRole, "Hero"),
                    NodesField<TestSkill>("SelfPets", &TestSkill::SelfPets, {"Pet1", "Pet2"}),
                    NodesField<TestSkill>("SelfSummons", &TestSkill::SelfSummons, {"Summon1"}),
                    NodeField<TestSkill>("OtherRole", &TestSkill::OtherRole, "Foe"),
                    NodesField<TestSkill>("OtherPets", &TestSkill::OtherPets, {"FoePet"}),
                    NodesField<TestSkill>("OtherSummons", &TestSkill::OtherSummons, {"FoeSummon1", "FoeSummon2"}),
                    Number<TestSkill>("formationIndex", &TestSkill::formationIndex, 2),
                    Number<TestSkill>("cameraGroupIndex", &TestSkill::cameraGroupIndex, 3),
                    NodeField<TestSkill>("cameraPos", &TestSkill::cameraPos, "Eye")},
         .children = R"([{"name": "Group1"}, {"name": "Group2"}, {"name": "Hero"}, {"name": "Pet1"}, {"name": "Pet2"},
                         {"name": "Summon1"}, {"name": "Foe"}, {"name": "FoePet"}, {"name": "FoeSummon1"},
                         {"name": "FoeSummon2"}, {"name": "Eye"}])"},
        {.type = "SimulateControll"},
    };
}

// The row for the battle harness, kept in its own function because of its length. Simple members
// go through the local helper, while teams and node references have checks written out by hand.
ComponentRow TestBattleRow() {
    using namespace YarvGame::Battle;
    // Takes a member pointer of whatever type, so one helper serves numbers, enums, strings and
    // vectors. Unlike Text, it gets the JSON and the expected value separately: "2" has to agree
    // with BattleModeType::Replay. Since expected is deduced, a braced list must be written with
    // its vector type, as for tokenList.
    auto value = [](const char* name, const char* json, auto field, auto expected) {
        // The copies of field and expected live in the lambda, which outlasts this call.
        // Comparison is exact, which suits MoreHP because 2.0 has an exact float representation.
        return Field{name, json, [field, expected](auto& c, Root&) { EXPECT_EQ(As<TestBattle>(c).*field, expected); }};
    };
    // Node paths use slashes from the row's root: Canvas/HP/Bar walks the three nested nodes in
    // the children text at the end. Renaming one of them means changing the paths of HPPanel and
    // HPS too.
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
                     // Follows one actor down through its skills and pets, to show that objects
                     // nested inside lists are filled at depth and not just at the top level.
                     const auto& actors = As<TestBattle>(c).selfTeam.actors;
                     // Sizes are asserted before indexing at each level, since reading element 0
                     // of an empty vector is undefined.
                     ASSERT_EQ(actors.size(), 1u);
                     EXPECT_EQ(actors[0].roleId, 1001);
                     ASSERT_EQ(actors[0].roleActiveSkillList.size(), 1u);
                     // The entry holds skillId 7, rank 2 and level 3. The three numbers differ, so
                     // a level filled from a neighbouring key would not give 3.
                     EXPECT_EQ(actors[0].roleActiveSkillList[0].level, 3);
                     ASSERT_EQ(actors[0].pets.size(), 1u);
                     EXPECT_EQ(actors[0].pets[0].petId, 55);
                     // Here at(0) does the guarding: it throws on an empty list, which the test
                     // framework reports as a failure, so no size check is needed first.
                     EXPECT_EQ(actors[0].pets[0].normalSkills.at(0).skillId, 8);
                 }},
                value("enemyBattleMode", "2", &TestBattle::enemyBattleMode, SelectBattleMode::MonsterPkg),
                {"enemyTeam", R"({"actors": [{"monsterPKGId": 3001, "pets": []}]})",
                 [](auto& c, Root&) {
                     // The enemy actor names two keys, monsterPKGId and an empty pets list, and so
                     // also covers an actor given in part.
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
                     // The list holds image components, not scene objects, although the JSON lists
                     // nodes.
                     const auto& bars = As<TestBattle>(c).HPS;
                     ASSERT_EQ(bars.size(), 1u);
                     // The template type is written "Image" while the C++ class is
                     // engine::UiImage; the two names have to be kept paired by hand.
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

// Joins the short rows written here with TestBattleRow and the rows of DevSceneRows into one list.
// A new test scene component can go in either place, as both end up in the result.
ComponentRows DevscenesComponentRows() {
    using namespace YarvGame::DevScenes;
    // Left non-const because more rows are appended below. Scene is cast to int so that the enum
    // can be compared with the JSON number 1 directly. Clock has no fields to set.
    ComponentRows rows{
        {.type = "TestGame",
         .fields = {{"Scene", "1", [](auto& c, Root&) { EXPECT_EQ(int(As<TestGame>(c).Scene), 1); }}}},
        {.type = "TestIsland",
         .fields = {{"MapId", "3", [](auto& c, Root&) { EXPECT_EQ(As<TestIsland>(c).MapId, 3); }},
                    {"ShowCellPos", "true", [](auto& c, Root&) { EXPECT_TRUE(As<TestIsland>(c).ShowCellPos); }}}},
        {.type = "Clock"},
        TestBattleRow(),
    };
    // The range-for keeps the returned temporary alive for the whole loop, so its rows can be
    // moved from instead of copied. They land after the four rows above, which makes eleven.
    for (auto& row : DevSceneRows()) rows.push_back(std::move(row));
    return rows;
}

// The four names also appear as fields in TestBattleRow, so renaming one of those members means
// changing the string in both places.
ScriptRows DevscenesScriptRows() {
    return {
        {"TestBattle", {"curBattleMode", "SceneName", "BattleSceneId", "replayMode"}},
    };
}

}  // namespace reachable
