/*
 * Keeps a battle's set-up as plain nested data: a team is a list of actors, an actor has its own
 * skills and pets, and a pet has three skill lists. TestBattle holds one team for each side beside
 * the options of the run, and its getters pick an actor by force and index. Enums leave it as
 * integers and lists leave it by value, so changing a returned list doesn't touch the set-up.
 * Cloning copies the data whole, and the scene handles are then moved over by RemapReferences.
 */
#pragma once
// A developer scene's local battle, run without a server: the whole set-up of a test battle for the battle
// scripts to read, the client prepared for the run (variants, effect level, a server clock from zero), an
// on-screen switch of the effect level, and the scripts told when the test ends. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ImmediateGui.h"

namespace YarvGame::Battle {

// The numbers leave the class through the integer getters below, where Replay reads as 2, so the
// present values must not be renumbered and a new one needs a number of its own.
enum class BattleModeType : int32_t { Battle = 1, Replay = 2 };
enum class SelectBattleMode : int32_t { Custom = 1, MonsterPkg = 2, CustomInput = 3, TeamMode = 4 };
enum class ReplayMode : int32_t { ClientInputReplay = 1, CmdReplay = 2, OutPutReplayCmd = 3 };

// A slot made from a label alone stands for skill 0 at rank 0 and level 1 until it is filled in.
// The label constructor is explicit, so a bare string doesn't become a skill by accident.
struct CustomSkillData {
    CustomSkillData() = default;
    explicit CustomSkillData(std::string label) : foldoutName(std::move(label)) {}
    int32_t skillId = 0;
    int32_t rank = 0;
    int32_t level = 1;
    bool isFoldout = false;
    std::string foldoutName;
};

// The two-number constructor sets just the id and level: CustomPetData(5, 30) is pet 5 at level 30
// with three empty skill lists and all folds closed.
struct CustomPetData {
    CustomPetData() = default;
    CustomPetData(int32_t petId, int32_t level) : petId(petId), level(level) {}
    int32_t petId = 0;
    int32_t level = 1;
    std::vector<CustomSkillData> normalSkills;
    std::vector<CustomSkillData> superSkills;
    std::vector<CustomSkillData> passiveSkills;
    bool isPetFold = false;
    bool isNormalSkillFold = false;
    bool isSuperSkillFold = false;
    bool isPassiveSkillFold = false;
};

struct TestBattleActorData {
    static constexpr const char* kActiveSkillLabel = "主角主动技能";
    static constexpr const char* kPassiveSkillLabel = "主角被动技能";

    explicit TestBattleActorData(int32_t maxPetCount = 6);
    int32_t roleId = 0;
    std::vector<CustomSkillData> roleActiveSkillList;
    std::vector<CustomSkillData> rolePassiveSkillList;
    std::vector<CustomPetData> pets;
    int32_t maxPetCount = 6;
    int32_t monsterPKGId = 0;
    bool isFoldoutActiveSkill = false;
    bool isFoldoutPassiveSkill = false;
    bool isFoldoutPet = false;
    bool isFoldout = false;

    // Builds the slot in place through the label constructor, so the new entry has the label as
    // its foldoutName and the default numbers.
    void AddRoleActiveSkill() { roleActiveSkillList.emplace_back(kActiveSkillLabel); }
    void AddRolePassiveSkill() { rolePassiveSkillList.emplace_back(kPassiveSkillLabel); }
    void RemoveRoleActiveSkill();
    void RemoveRolePassiveSkill();
    // Ids back to 0 and every list emptied, without new pets.
    void Clear();
};

struct TestBattleTeam {
    std::vector<TestBattleActorData> actors;

    void Init() { actors.clear(); }
    // Appends one actor, not a team, and passes 6 as its maxPetCount. The vector may move its
    // elements when it grows, so a pointer to an actor taken earlier must not be used afterwards.
    void AddNewTeam() { actors.emplace_back(6); }
    void RemovePlayer();
    TestBattleActorData* GetActorData(int32_t index);
    int32_t GetPlayerCount() const { return int32_t(actors.size()); }
    void Clear();
};

class TestBattle : public engine::Component, public engine::IGuiDrawer {
public:
    BattleModeType curBattleMode = BattleModeType::Battle;
    bool ShowGroup1 = false;
    bool ShowGroup2 = false;
    SelectBattleMode selfBattleMode = SelectBattleMode::Custom;
    TestBattleTeam selfTeam;
    SelectBattleMode enemyBattleMode = SelectBattleMode::Custom;
    TestBattleTeam enemyTeam;
    int32_t petSkillShortType = 1;
    std::string SceneName = "Scenes_Test";
    bool NormalSkill = true;
    bool SuperSkill = true;
    std::string BattleDirectorScript;
    float MoreHP = 1.0f;
    std::string Config_Type = "main";
    std::string language_Type = "cn";
    std::string Vo_Type = "vocn";
    bool ShowUI = false;
    bool ShowHP = false;
    int32_t FormationIndexSelf = 3;
    int32_t FormationIndexEnemy = 3;
    int32_t BattleSceneId = 2081;
    std::string battleConditions;
    engine::Handle<engine::SceneObject> Canvas;
    engine::Handle<engine::SceneObject> HPPanel;
    // Plain Component handles, because the followers' own type can't be named at this level. The
    // setter in TestBattleComponents.cpp fills them with the second component of each listed node.
    std::vector<engine::Handle<engine::Component>> HPS;
    int32_t startBattleWave = 1;
    int32_t endBattleWave = 1;
    bool drawGUI = false;
    // Counts from 1, so the default 3 is the last of the three default names and not an index into
    // them.
    int32_t effectLevel = 3;
    ReplayMode replayMode = ReplayMode::ClientInputReplay;
    std::string replayFilePath;
    bool isCompressReplay = false;
    bool isForcePVP = false;
    std::vector<int32_t> tokenList;
    bool showTokens = false;
    // Low, medium and high, in level order: index 0 belongs to level 1. The list is an authored
    // field as well, so its length need not stay three.
    std::vector<std::string> effectLevelNames{"低", "中", "高"};

    int32_t GetSelfBattleMode() const { return int32_t(selfBattleMode); }
    int32_t GetEnemyBattleMode() const { return int32_t(enemyBattleMode); }
    int32_t GetBattleMode() const { return int32_t(curBattleMode); }
    int32_t GetReplayMode() const { return int32_t(replayMode); }
    // Authored as one string and handed out as numbers; the optional lets a caller tell no list at
    // all from an empty one.
    std::optional<std::vector<int32_t>> GetBattleConditions() const;
    int32_t GetPlayerCount(int32_t force) const;
    int32_t GetRoleId(int32_t force, int32_t index);
    int32_t GetMonsterPkgId(int32_t force, int32_t index);
    std::optional<std::vector<CustomSkillData>> GetRoleActiveSkill(int32_t force, int32_t index);
    std::optional<std::vector<CustomSkillData>> GetRolePassiveSkill(int32_t force, int32_t index);
    std::optional<std::vector<CustomPetData>> GetPets(int32_t force, int32_t index);
    std::vector<int32_t> GetTokenList() const { return tokenList; }
    void ClearData();
    void ClearSelfData();
    void ClearEnemyData();
    void ForceClearSelfData() { selfTeam.Clear(); }
    void ForceClearEnemyData() { enemyTeam.Clear(); }

    // Force 2 the enemy team, force 1 the self team; none for other forces and indices outside the team.
    TestBattleActorData* GetTeamData(int32_t force, int32_t index);
    // The name of a level (1 to 3), or "" outside the names.
    std::string EffectLevelName(int32_t level) const;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnGUI() override;
    // The implicit copy constructor duplicates teams and lists by value, but the copied handles
    // still name the source's objects until RemapReferences has run on the copy.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TestBattle>(*this); }
    // Covers each handle the class holds. A handle field added later belongs here too, or a clone
    // would keep pointing at the original's object.
    void RemapReferences(const engine::ObjectRemap& remap) override {
        Canvas = remap(Canvas);
        HPPanel = remap(HPPanel);
        for (auto& follower : HPS) follower = remap(follower);
    }

private:
    // Static, so it can't read this component's effectLevel: the caller has to pass the level it
    // wants applied.
    static void ApplyEffectLevel(int32_t level);
};

}  // namespace YarvGame::Battle
