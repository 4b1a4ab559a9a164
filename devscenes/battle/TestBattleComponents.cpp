/*
 * Gives the battle harness its table of named setters, through which authored values reach its
 * fields. Simple values go straight from a key to a member, while the teams need nested tables,
 * put together from the inside out: skills, pets, actors, then the team. The health-bar followers
 * have a setter of their own, which finds them by their place on a node. The string keys are what
 * authored data must match, so a member can be renamed in C++ only if its key stays as it is.
 */
#include "devscenes/battle/TestBattleComponents.h"

#include <string>
#include <vector>

#include "devscenes/battle/TestBattle.h"
#include "engine/assets/FieldSetters.h"

namespace YarvGame::Battle {

namespace {

using namespace engine::fields;

// What a node of the template carries besides its transform: the scene's health-bar followers, of a type
// of the interface above this library.
bool SetFollowers(TestBattle& test, const engine::FieldValue& value) {
    // Any other kind of value gives null here, so a single node outside a list is refused.
    auto* list = std::get_if<engine::FieldList>(&value);
    if (!list) return false;
    // Gathered aside first: if the third of five nodes is refused, HPS keeps its former entries
    // and not a mix of old and new.
    std::vector<engine::Handle<engine::Component>> followers;
    for (const auto& item : list->items) {
        auto* ref = std::get_if<engine::ObjectReference>(&item);
        // The reference must be of the Node kind and its object a Component, since the scene
        // object is reached through sceneObject(). A failure at either step ends as null and is
        // refused below.
        auto* node = ref && ref->kind == engine::ObjectReference::Kind::Node
                         ? dynamic_cast<engine::Component*>(ref->object)
                         : nullptr;
        engine::SceneObject* object = node ? node->sceneObject() : nullptr;
        // Index 1 is read next, so a node with a single component has nothing to offer, and it
        // refuses the whole list.
        if (!object || object->componentCount() < 2) return false;
        // Takes the second component whatever its type is, so the order of components on the node
        // matters.
        followers.emplace_back(object->GetComponentAt(1));
    }
    test.HPS = std::move(followers);
    return true;
}

// One description for all five skill lists, three of a pet and two of an actor: a key added here
// is accepted in each of them.
Members<CustomSkillData> SkillMembers() {
    return {
        {"skillId", Value(&CustomSkillData::skillId)},
        {"rank", Value(&CustomSkillData::rank)},
        {"level", Value(&CustomSkillData::level)},
        {"isFoldout", Value(&CustomSkillData::isFoldout)},
        {"foldoutName", Value(&CustomSkillData::foldoutName)},
    };
}

// Used for both sides, so selfTeam and enemyTeam accept the same data. A value reaches a pet's
// skill by the keys actors, pets, normalSkills and skillId, one table for each level.
Members<TestBattleTeam> TeamMembers() {
    Members<CustomPetData> pet{
        {"petId", Value(&CustomPetData::petId)},
        {"level", Value(&CustomPetData::level)},
        {"normalSkills", ListOf(&CustomPetData::normalSkills, SkillMembers())},
        {"superSkills", ListOf(&CustomPetData::superSkills, SkillMembers())},
        {"passiveSkills", ListOf(&CustomPetData::passiveSkills, SkillMembers())},
        {"isPetFold", Value(&CustomPetData::isPetFold)},
        {"isNormalSkillFold", Value(&CustomPetData::isNormalSkillFold)},
        {"isSuperSkillFold", Value(&CustomPetData::isSuperSkillFold)},
        {"isPassiveSkillFold", Value(&CustomPetData::isPassiveSkillFold)},
    };
    using A = TestBattleActorData;
    Members<A> actor{
        {"roleId", Value(&A::roleId)},
        {"roleActiveSkillList", ListOf(&A::roleActiveSkillList, SkillMembers())},
        {"rolePassiveSkillList", ListOf(&A::rolePassiveSkillList, SkillMembers())},
        {"pets", ListOf(&A::pets, pet)},
        {"maxPetCount", Value(&A::maxPetCount)},
        {"monsterPKGId", Value(&A::monsterPKGId)},
        {"isFoldoutActiveSkill", Value(&A::isFoldoutActiveSkill)},
        {"isFoldoutPassiveSkill", Value(&A::isFoldoutPassiveSkill)},
        {"isFoldoutPet", Value(&A::isFoldoutPet)},
        {"isFoldout", Value(&A::isFoldout)},
    };
    return {{"actors", ListOf(&TestBattleTeam::actors, actor)}};
}

}  // namespace

void RegisterTestBattleComponents(engine::ComponentRegistry& r) {
    // Must be a reference: with a copy, the entries below would never reach the registered type.
    auto& test = Add<TestBattle>(r, "TestBattle").fields;
    using T = TestBattle;
    test["curBattleMode"] = Member(&T::curBattleMode);
    test["ShowGroup1"] = Member(&T::ShowGroup1);
    test["ShowGroup2"] = Member(&T::ShowGroup2);
    test["selfBattleMode"] = Member(&T::selfBattleMode);
    // Three layers meet here: TeamMembers describes a team, Nested ties that to one member of
    // TestBattle, and OfComponent turns the result into a setter that takes a plain Component.
    test["selfTeam"] = OfComponent<T>(Nested(&T::selfTeam, TeamMembers()));
    test["enemyBattleMode"] = Member(&T::enemyBattleMode);
    test["enemyTeam"] = OfComponent<T>(Nested(&T::enemyTeam, TeamMembers()));
    test["petSkillShortType"] = Member(&T::petSkillShortType);
    test["SceneName"] = Member(&T::SceneName);
    test["NormalSkill"] = Member(&T::NormalSkill);
    test["SuperSkill"] = Member(&T::SuperSkill);
    test["BattleDirectorScript"] = Member(&T::BattleDirectorScript);
    test["MoreHP"] = Member(&T::MoreHP);
    test["Config_Type"] = Member(&T::Config_Type);
    test["language_Type"] = Member(&T::language_Type);
    test["Vo_Type"] = Member(&T::Vo_Type);
    test["ShowUI"] = Member(&T::ShowUI);
    test["ShowHP"] = Member(&T::ShowHP);
    test["FormationIndexSelf"] = Member(&T::FormationIndexSelf);
    test["FormationIndexEnemy"] = Member(&T::FormationIndexEnemy);
    test["BattleSceneId"] = Member(&T::BattleSceneId);
    test["battleConditions"] = Member(&T::battleConditions);
    test["Canvas"] = OfComponent<T>(NodeObject(&T::Canvas));
    test["HPPanel"] = OfComponent<T>(NodeObject(&T::HPPanel));
    // SetFollowers takes a TestBattle, so OfComponent wraps it just as it wraps the library's own
    // typed setters.
    test["HPS"] = OfComponent<T>(SetFollowers);
    test["startBattleWave"] = Member(&T::startBattleWave);
    test["endBattleWave"] = Member(&T::endBattleWave);
    test["drawGUI"] = Member(&T::drawGUI);
    test["effectLevel"] = Member(&T::effectLevel);
    test["replayMode"] = Member(&T::replayMode);
    test["replayFilePath"] = Member(&T::replayFilePath);
    test["isCompressReplay"] = Member(&T::isCompressReplay);
    test["isForcePVP"] = Member(&T::isForcePVP);
    test["tokenList"] = OfComponent<T>(ValueList(&T::tokenList));
    test["showTokens"] = Member(&T::showTokens);
    test["effectLevelNames"] = OfComponent<T>(ValueList(&T::effectLevelNames));
}

}  // namespace YarvGame::Battle
