/*
 * Keeps the play settings in one constant table and reads a row by using the enum value as the
 * index, so the order of the rows must match the order of AnimType exactly. Playback code asks
 * SettingsOf for a row, and the script enum takes its value names from the same rows, so a kind is
 * named in one place for both uses.
 */
#include "actor/animation/AnimType.h"

#include <array>

namespace YarvGame::Actor {

namespace {

using engine::WrapMode;
// The player tests for a fade below zero, so 0 is a real setting: an immediate switch that ignores
// the caller's fade.
constexpr float kGiven = -1.0f;  // the caller's fade
constexpr WrapMode kCallers = WrapMode::Default;

constexpr std::array<AnimSettings, kAnimTypeCount> kSettings{{
    {"IDLE", "_Idle_01", WrapMode::Loop, 0, false, kGiven},
    {"SPE_IDLE", "_Idle_Spe_01", WrapMode::Once, 1, true, 0},
    {"BORN", "_Born_01", WrapMode::Once, 1, true, 0},
    {"WALK", "_Run_01", WrapMode::Loop, 1, false, kGiven},
    {"DASH", "_Dash_01", WrapMode::Once, 1, false, kGiven},
    {"DASH_BACK", "_DashBack_01", WrapMode::Once, 1, false, kGiven},
    {"ATTACK", "_Atk_01", kCallers, 1, false, kGiven},
    {"PREPARE", "_Prepare_01", WrapMode::ClampForever, 1, false, kGiven},
    {"SKILL1", "_Skill_01", kCallers, 1, false, kGiven},
    {"SKILL2", "_Skill_02", kCallers, 1, false, kGiven},
    {"SKILL3", "_Skill_03", kCallers, 1, false, kGiven},
    {"SKILL4", "_Skill_04", kCallers, 1, false, kGiven},
    {"SKILL5", "_Skill_05", kCallers, 1, false, kGiven},
    {"SKILL6", "_Skill_06", kCallers, 1, false, kGiven},
    {"SKILL7", "_Skill_07", kCallers, 1, false, kGiven},
    {"SKILL8", "_Skill_08", kCallers, 1, false, kGiven},
    {"SKILL9", "_Skill_09", kCallers, 1, false, kGiven},
    {"SKILL10", "_Skill_10", kCallers, 1, false, kGiven},
    {"STUN", "_Idle_01", WrapMode::Loop, 1, false, kGiven},
    {"HURT", "_Hurt_01", WrapMode::Once, 0, false, kGiven},
    {"WIN1", "_Won_01", WrapMode::ClampForever, 1, false, kGiven},
    {"DIE", "_Death_01", WrapMode::ClampForever, 2, false, 0},
    {"ATTACK_SPE", "_Atk_Spe_01", kCallers, 1, false, kGiven},
    {"WAVE", "_Wave_01", WrapMode::Loop, 1, false, kGiven},
    {"BORN2", "_Born_02", WrapMode::Once, 1, true, 0},
    {"DRAWCARD1", "_DrawCard_01", WrapMode::ClampForever, 1, false, 0},
    {"ATTACK2", "_Atk_02", kCallers, 1, false, kGiven},
    {"SHOW1", "_Show_01", WrapMode::ClampForever, 1, true, 0},
    {"SHOW2", "_Show_02", WrapMode::ClampForever, 1, true, 0},
    {"SHOW3", "_Show_03", WrapMode::Loop, 1, true, 0},
    {"WIN2", "_Won_01", WrapMode::Once, 1, false, 0},
    {"IDLE2", "_Idle_02", WrapMode::Loop, 1, true, 0},
    {"COLLECT_1", "_Collect_01", WrapMode::Loop, 1, true, kGiven},
    {"RUN1", "_Run_01", WrapMode::Loop, 1, true, 0},
    {"RUN2", "_Run_02", WrapMode::Loop, 1, true, 0},
    {"RUN3", "_Run_03", WrapMode::Loop, 1, true, 0},
    {"FALLDOWN1", "_Fall_01", WrapMode::Once, 1, true, 0.24f},
    {"SLIDE1", "_Slide_01", WrapMode::Once, 1, true, 0},
    {"DRAWCARD2", "_DrawCard_02", WrapMode::ClampForever, 1, false, 0},
    {"DRAWCARD3", "_DrawCard_03", WrapMode::Loop, 1, false, 0},
    {"ORB_FLY1", "_Fly_01", WrapMode::Once, 1, true, 0},
    {"ORB_FLY2", "_Fly_02", WrapMode::Once, 1, true, 0},
    {"ORB_FLY3", "_Fly_03", WrapMode::Once, 1, true, 0},
    {"ORB_FLY4", "_Fly_04", WrapMode::Once, 1, true, 0},
    {"FISHING1", "_Fishing_01", WrapMode::Once, 1, true, 0},
    {"FISHING2", "_Fishing_02", WrapMode::Loop, 1, true, 0},
    {"FISHING3", "_Fishing_03", WrapMode::Once, 1, true, 0},
    {"FISHING4", "_Fishing_04", WrapMode::Loop, 1, true, 0},
    {"FISHING5", "_Fishing_05", WrapMode::Once, 1, true, 0},
    {"FISHING6", "_Fishing_06", WrapMode::Once, 1, true, 0},
    {"FISHING7", "_Fishing_07", WrapMode::Once, 1, true, 0},
    {"NONE", "_Idle_01", WrapMode::Loop, 1, true, kGiven},
}};

}  // namespace

// The index is not checked here, which is why CallAnim turns away values outside 0 to 51 before a
// row is read.
const AnimSettings& SettingsOf(AnimType kind) { return kSettings[static_cast<size_t>(kind)]; }

}  // namespace YarvGame::Actor

#include "engine/script/LuaClass.h"

namespace YarvGame::Actor {

YARV_LUA_PUBLISH_ENUM(AnimType) {
    engine::LuaEnum<AnimType> e("AnimType");
    // Running to kAnimTypeCount (52) rather than kAnimSuffixCount (51) gives the scripts NONE as
    // well. The name is a string_view, hence the explicit copy into a string.
    for (int i = 0; i < kAnimTypeCount; ++i) e.Value(std::string(SettingsOf(AnimType(i)).name), AnimType(i));
}

}  // namespace YarvGame::Actor
