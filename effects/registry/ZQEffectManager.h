#pragma once
// The battle's effect objects by group (global ones, those following an actor, those of one force and
// formation slot), so that the scripts can hide and show them while a battle plays. The registry never
// spawns or destroys an effect; an effect destroyed elsewhere stays listed, inert, until Clear.

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame {

enum class EffectType : int32_t { FollowActor = 0, Global = 1 };

struct EffectParams {
    EffectParams(EffectType effectType, int32_t forceId, int32_t formationId)
        : effectType(effectType), forceId(forceId), formationId(formationId) {}

    bool IsSame(EffectType type, int32_t force, int32_t formation) const {
        return effectType == type && forceId == force && formationId == formation;
    }
    bool IsSameEffectType(EffectType type) const { return effectType == type; }
    bool IsSameActor(int32_t force, int32_t formation) const { return forceId == force && formationId == formation; }

    EffectType effectType;
    int32_t forceId;
    int32_t formationId;
};

class ZQEffectManager {
public:
    struct Entry {
        engine::Handle<engine::SceneObject> effectGo;
        EffectParams params;
    };

    // Opening and closing leave the registered effects where they are: closing only stops new ones.
    static void OpenBattleEffectMgr(bool open);
    // Ignored while closed, so an effect registered then is never switched by later calls.
    static void Add(engine::SceneObject* effectGo, EffectType effectType, int32_t forceId, int32_t formationId);
    static void Remove(engine::SceneObject* effectGo);
    static void HideGlobalEffect(bool isHide);
    // Global effects are registered with force and formation 0, so slot (0, 0) switches them as well.
    static void HideActorEffect(int32_t forceId, int32_t formationId, bool isHide);
    static void HideAllActorEffect(bool isHide);
    // Empties the registry whether it is open or not.
    static void Clear() { effects().clear(); }

    static inline bool isOpen = false;

    // In registration order, destroyed effects included.
    static const std::vector<Entry>& effectDict() { return effects(); }

private:
    static std::vector<Entry>& effects();
    template <class Filter>
    static void SetShown(bool isHide, Filter filter);
};

}  // namespace YarvGame
