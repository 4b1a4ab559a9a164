/*
 * Holds the set-up of a test battle and answers the scripts' questions about it. A query names a
 * force, 1 for the own team and 2 for the enemy, and an actor index; it goes through GetTeamData
 * to the actor, and a miss comes back as zero or no value instead of an error. As a component it
 * hands the configuration to the start-up controller on Awake, applies the effect level on Start,
 * and draws its level buttons while enabled. The blocks at the end publish the enums, data types
 * and component to Lua.
 */
#include "devscenes/battle/TestBattle.h"

#include <charconv>
#include <string_view>

#include "devscenes/battle/BattleServices.h"
#include "effects/level/EffectLevelCtrl.h"
#include "engine/core/Player.h"
#include "engine/script/LuaClass.h"
#include "host/lua/Util.h"
#include "net/packet/HeartBeat.h"
#include "platform/quality/QualitySwitches.h"

namespace YarvGame::Battle {

namespace {

// As the scripts' integer parse: surrounding blanks and a sign allowed, anything else (or overflow) is no number.
int32_t ParseOrZero(std::string_view piece) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!piece.empty() && blank(piece.front())) piece.remove_prefix(1);
    while (!piece.empty() && blank(piece.back())) piece.remove_suffix(1);
    // from_chars accepts a minus sign but not a plus, so the plus is taken off first.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The whole piece must be consumed: " -7 " gives -7, while "12a", an empty piece and the
    // overflowing "2147483648" give 0. A result of 0 therefore does not tell a real zero from a
    // failed parse.
    return error == std::errc() && end == piece.data() + piece.size() && !piece.empty() ? value : 0;
}

// The member pointer picks which list of the actor to copy. No value means there is no such actor,
// while an empty vector means an actor with nothing in that list. The caller owns the copy, so
// changing it leaves the team as it was.
template <class T>
std::optional<std::vector<T>> CopyOf(const TestBattleActorData* data, std::vector<T> TestBattleActorData::*list) {
    if (!data) return std::nullopt;
    return data->*list;
}

}  // namespace

// Inside the body maxPetCount is the parameter, which has the same value as the member. A count of
// zero or less adds no pets.
TestBattleActorData::TestBattleActorData(int32_t maxPetCount) : maxPetCount(maxPetCount) {
    for (int32_t i = 0; i < maxPetCount; ++i) pets.emplace_back(0, 1);
}

// Takes off the last entry. The check is needed because pop_back on an empty vector is undefined;
// RemoveRolePassiveSkill and RemovePlayer guard the same way.
void TestBattleActorData::RemoveRoleActiveSkill() {
    if (!roleActiveSkillList.empty()) roleActiveSkillList.pop_back();
}

void TestBattleActorData::RemoveRolePassiveSkill() {
    if (!rolePassiveSkillList.empty()) rolePassiveSkillList.pop_back();
}

// maxPetCount keeps its value, but pets ends up empty and is not filled up to that count as in the
// constructor.
void TestBattleActorData::Clear() {
    roleId = 0;
    monsterPKGId = 0;
    roleActiveSkillList.clear();
    rolePassiveSkillList.clear();
    pets.clear();
}

void TestBattleTeam::RemovePlayer() {
    if (!actors.empty()) actors.pop_back();
}

// The pointer leads into the vector itself, so it must not be kept across adding, removing or
// clearing actors. The sign is tested before the cast, as a negative index would turn into a huge
// size_t.
TestBattleActorData* TestBattleTeam::GetActorData(int32_t index) {
    return index >= 0 && size_t(index) < actors.size() ? &actors[size_t(index)] : nullptr;
}

void TestBattleTeam::Clear() {
    for (TestBattleActorData& actor : actors) actor.Clear();
    actors.clear();
}

// Only an empty string gives no value. Otherwise each piece between semicolons yields one entry,
// so positions are kept even when a piece is no number: "5;x;7" gives 5, 0, 7 and "5;" gives 5, 0.
std::optional<std::vector<int32_t>> TestBattle::GetBattleConditions() const {
    if (battleConditions.empty()) return std::nullopt;
    std::vector<int32_t> values;
    std::string_view rest = battleConditions;
    for (;;) {
        const size_t at = rest.find(';');
        // For the last piece at is npos and substr takes all that is left, so the push has to come
        // before the break.
        values.push_back(ParseOrZero(rest.substr(0, at)));
        if (at == std::string_view::npos) break;
        rest.remove_prefix(at + 1);
    }
    return values;
}

// A force other than 1 or 2 has no team and gives null, just like an index out of range. The
// pointer is subject to the same lifetime as GetActorData's.
TestBattleActorData* TestBattle::GetTeamData(int32_t force, int32_t index) {
    TestBattleTeam* team = force == 2 ? &enemyTeam : force == 1 ? &selfTeam : nullptr;
    return team ? team->GetActorData(index) : nullptr;
}

int32_t TestBattle::GetPlayerCount(int32_t force) const {
    return force == 2 ? enemyTeam.GetPlayerCount() : force == 1 ? selfTeam.GetPlayerCount() : 0;
}

// 0 stands for a missing actor as well as for one whose role is 0, the value Clear leaves;
// GetMonsterPkgId works the same way.
int32_t TestBattle::GetRoleId(int32_t force, int32_t index) {
    const TestBattleActorData* data = GetTeamData(force, index);
    return data ? data->roleId : 0;
}

int32_t TestBattle::GetMonsterPkgId(int32_t force, int32_t index) {
    const TestBattleActorData* data = GetTeamData(force, index);
    return data ? data->monsterPKGId : 0;
}

std::optional<std::vector<CustomSkillData>> TestBattle::GetRoleActiveSkill(int32_t force, int32_t index) {
    return CopyOf(GetTeamData(force, index), &TestBattleActorData::roleActiveSkillList);
}

std::optional<std::vector<CustomSkillData>> TestBattle::GetRolePassiveSkill(int32_t force, int32_t index) {
    return CopyOf(GetTeamData(force, index), &TestBattleActorData::rolePassiveSkillList);
}

std::optional<std::vector<CustomPetData>> TestBattle::GetPets(int32_t force, int32_t index) {
    return CopyOf(GetTeamData(force, index), &TestBattleActorData::pets);
}

void TestBattle::ClearData() {
    ClearSelfData();
    ClearEnemyData();
}

// The mode goes back to Custom along with the team, so no mode chosen for the old actors outlives
// them. The enemy side is left alone.
void TestBattle::ClearSelfData() {
    selfBattleMode = SelectBattleMode::Custom;
    selfTeam.Clear();
}

void TestBattle::ClearEnemyData() {
    enemyBattleMode = SelectBattleMode::Custom;
    enemyTeam.Clear();
}

// Levels count from 1 and the names from 0, so level 1 reads entry 0. A level without a name gives
// an empty string.
std::string TestBattle::EffectLevelName(int32_t level) const {
    return level >= 1 && size_t(level) <= effectLevelNames.size() ? effectLevelNames[size_t(level - 1)] : "";
}

// Passes the level on without storing it in effectLevel, so a button press does not change the
// value Start applies.
void TestBattle::ApplyEffectLevel(int32_t level) { Device::QualitySwitches::SetEffectLevel(level); }

// The slot may be empty when no installer has filled it. It is tested before the call, and
// NoteEmpty then logs the warning once per slot name.
void TestBattle::Awake() {
    if (BattleServices::setUsedConfigOrVariants)
        BattleServices::setUsedConfigOrVariants(Config_Type, language_Type, Vo_Type);
    else
        BattleServices::NoteEmpty(BattleServices::setUsedConfigOrVariants);
}

void TestBattle::Start() {
    ApplyEffectLevel(effectLevel);
    Network::ServerTime::Init(0, 0);
}

// The GUI is given this object's own pointer, so OnDisable has to take it out again.
void TestBattle::OnEnable() { engine::Gui::AddDrawer(this); }

void TestBattle::OnDisable() {
    engine::Gui::RemoveDrawer(this);
    // The scripts are told to close the battle only while the player is running; a disable outside
    // play does not call into Lua.
    if (engine::Player::isPlaying()) LuaFramework::Util::CallMethod("Battle", "TestCloseBattleCtrl");
}

void TestBattle::OnGUI() {
    // With drawGUI off the object stays registered as a drawer but draws nothing.
    if (!drawGUI) return;
    const engine::GuiStyle button = engine::Gui::ButtonStyle();
    // Button draws and also reports the click, so each line is both the control and its handler.
    // The captions mean high, medium and low effects, which are levels 3, 2 and 1.
    if (engine::Gui::Button({120, 30, 80, 50}, "特效高级", button)) ApplyEffectLevel(3);
    if (engine::Gui::Button({210, 30, 80, 50}, "特效中级", button)) ApplyEffectLevel(2);
    if (engine::Gui::Button({300, 30, 80, 50}, "特效低级", button)) ApplyEffectLevel(1);
    // The GUI colour is shared state, so it is saved here and put back after the red label;
    // otherwise whatever is drawn next would be tinted too.
    const engine::Color previous = engine::Gui::color();
    engine::Gui::SetColor(engine::Color{1, 0, 0, 1});
    engine::GuiStyle label = engine::Gui::LabelStyle();
    label.fontSize = 30;
    // Shows EffectLevelCtrl's current level rather than this object's effectLevel field, under a
    // caption meaning "current effect level".
    engine::Gui::Label({30, 120, 240, 60}, "当前特效级别:" + EffectLevelName(EffectLevelCtrl::curEffectLevel), label);
    engine::Gui::SetColor(previous);
}

}  // namespace YarvGame::Battle

// ---- what the scripts see ----

YARV_LUA_PUBLISH_ENUM(BattleModeType) {
    using E = YarvGame::Battle::BattleModeType;
    // Scripts refer to these strings, so renaming one breaks them even if the C++ enumerator stays
    // the same. That holds for every name published below.
    engine::LuaEnum<E>("BattleModeType").Value("Battle", E::Battle).Value("Replay", E::Replay);
}

YARV_LUA_PUBLISH_ENUM(SelectBattleMode) {
    using E = YarvGame::Battle::SelectBattleMode;
    engine::LuaEnum<E>("SelectBattleMode")
        .Value("Custom", E::Custom)
        .Value("MonsterPkg", E::MonsterPkg)
        .Value("CustomInput", E::CustomInput)
        .Value("TeamMode", E::TeamMode);
}

YARV_LUA_PUBLISH_ENUM(ReplayMode) {
    using E = YarvGame::Battle::ReplayMode;
    engine::LuaEnum<E>("ReplayMode")
        .Value("ClientInputReplay", E::ClientInputReplay)
        .Value("CmdReplay", E::CmdReplay)
        .Value("OutPutReplayCmd", E::OutPutReplayCmd);
}

YARV_LUA_PUBLISH(CustomSkillData) {
    using S = YarvGame::Battle::CustomSkillData;
    engine::LuaClass<S>("CustomSkillData")
        .Constructor<>()
        .Constructor<std::string>()
        .Field("skillId", &S::skillId)
        .Field("rank", &S::rank)
        .Field("level", &S::level)
        .Field("isFoldout", &S::isFoldout)
        .Field("foldoutName", &S::foldoutName);
}

YARV_LUA_PUBLISH(CustomPetData) {
    using P = YarvGame::Battle::CustomPetData;
    engine::LuaClass<P>("CustomPetData")
        .Constructor<>()
        .Constructor<int32_t, int32_t>()
        .Field("petId", &P::petId)
        .Field("level", &P::level)
        .Field("normalSkills", &P::normalSkills)
        .Field("superSkills", &P::superSkills)
        .Field("passiveSkills", &P::passiveSkills)
        .Field("isPetFold", &P::isPetFold)
        .Field("isNormalSkillFold", &P::isNormalSkillFold)
        .Field("isSuperSkillFold", &P::isSuperSkillFold)
        .Field("isPassiveSkillFold", &P::isPassiveSkillFold);
}

YARV_LUA_PUBLISH(TestBattle) {
    using T = YarvGame::Battle::TestBattle;
    // The teams and the battleConditions string are not published as fields: scripts reach them
    // through the methods, which return numbers or copied lists. Of the clearing methods only
    // ClearData is offered, so a script resets both sides together.
    engine::LuaClass<T>("TestBattle")
        .Base<engine::Component>()
        .Field("curBattleMode", &T::curBattleMode)
        .Field("ShowGroup1", &T::ShowGroup1)
        .Field("ShowGroup2", &T::ShowGroup2)
        .Field("petSkillShortType", &T::petSkillShortType)
        .Field("SceneName", &T::SceneName)
        .Field("NormalSkill", &T::NormalSkill)
        .Field("SuperSkill", &T::SuperSkill)
        .Field("BattleDirectorScript", &T::BattleDirectorScript)
        .Field("MoreHP", &T::MoreHP)
        .Field("Config_Type", &T::Config_Type)
        .Field("language_Type", &T::language_Type)
        .Field("Vo_Type", &T::Vo_Type)
        .Field("ShowUI", &T::ShowUI)
        .Field("ShowHP", &T::ShowHP)
        .Field("FormationIndexSelf", &T::FormationIndexSelf)
        .Field("FormationIndexEnemy", &T::FormationIndexEnemy)
        .Field("BattleSceneId", &T::BattleSceneId)
        .Field("Canvas", &T::Canvas)
        .Field("HPPanel", &T::HPPanel)
        .Field("HPS", &T::HPS)
        .Field("startBattleWave", &T::startBattleWave)
        .Field("endBattleWave", &T::endBattleWave)
        .Field("replayMode", &T::replayMode)
        .Field("replayFilePath", &T::replayFilePath)
        .Field("isCompressReplay", &T::isCompressReplay)
        .Field("isForcePVP", &T::isForcePVP)
        .Method("GetSelfBattleMode", &T::GetSelfBattleMode)
        .Method("GetEnemyBattleMode", &T::GetEnemyBattleMode)
        .Method("GetBattleMode", &T::GetBattleMode)
        .Method("GetReplayMode", &T::GetReplayMode)
        .Method("GetBattleConditions", &T::GetBattleConditions)
        .Method("GetPlayerCount", &T::GetPlayerCount)
        .Method("GetRoleId", &T::GetRoleId)
        .Method("GetMonsterPkgId", &T::GetMonsterPkgId)
        .Method("GetRoleActiveSkill", &T::GetRoleActiveSkill)
        .Method("GetRolePassiveSkill", &T::GetRolePassiveSkill)
        .Method("GetPets", &T::GetPets)
        .Method("GetTokenList", &T::GetTokenList)
        .Method("ClearData", &T::ClearData);
}
