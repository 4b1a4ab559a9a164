#pragma once
// The legacy animation kinds of an actor, with the clip-name suffix of each and the settings it plays with.

#include <cstdint>
#include <string_view>

#include "engine/anim/Animation.h"

namespace YarvGame::Actor {

enum class AnimType : int32_t {
    IDLE = 0,
    SPE_IDLE,
    BORN,
    WALK,
    DASH,
    DASH_BACK,
    ATTACK,
    PREPARE,
    SKILL1,
    SKILL2,
    SKILL3,
    SKILL4,
    SKILL5,
    SKILL6,
    SKILL7,
    SKILL8,
    SKILL9,
    SKILL10,
    STUN,
    HURT,
    WIN1,
    DIE,
    ATTACK_SPE,
    WAVE,
    BORN2,
    DRAWCARD1,
    ATTACK2,
    SHOW1,
    SHOW2,
    SHOW3,
    WIN2,
    IDLE2,
    COLLECT_1,
    RUN1,
    RUN2,
    RUN3,
    FALLDOWN1,
    SLIDE1,
    DRAWCARD2,
    DRAWCARD3,
    ORB_FLY1,
    ORB_FLY2,
    ORB_FLY3,
    ORB_FLY4,
    FISHING1,
    FISHING2,
    FISHING3,
    FISHING4,
    FISHING5,
    FISHING6,
    FISHING7,
    NONE,
};

// Kinds with a clip suffix of their own (NONE plays IDLE's).
inline constexpr int kAnimSuffixCount = 51;
inline constexpr int kAnimTypeCount = 52;

// How a kind plays: its wrap mode (Default: the caller's, with the engine's default taken as once), its layer,
// whether its time starts from 0, its fade (negative: the caller's) and whether the caller's speed applies.
struct AnimSettings {
    std::string_view name;
    std::string_view suffix;
    engine::WrapMode wrap;
    int layer;
    bool restart;
    float fade;
};

// The settings of a kind in 0 .. NONE.
const AnimSettings& SettingsOf(AnimType kind);

}  // namespace YarvGame::Actor
