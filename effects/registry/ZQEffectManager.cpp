#include "effects/registry/ZQEffectManager.h"

#include <algorithm>
#include <string>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame {

namespace {

// Entries are matched by the live object their handle names: a destroyed effect never matches again, also
// when a new object takes over its instance id.
auto Find(std::vector<ZQEffectManager::Entry>& list, const engine::SceneObject* effectGo) {
    return std::find_if(list.begin(), list.end(), [effectGo](const auto& e) { return e.effectGo == effectGo; });
}

bool Usable(const engine::SceneObject* go) { return go && !go->IsDestroyed(); }

}  // namespace

std::vector<ZQEffectManager::Entry>& ZQEffectManager::effects() {
    static std::vector<Entry> list;
    // Tests rebuild the world between cases; the registry goes with it, as a process restart would.
    static const bool registered = [] {
        engine::World::RegisterReset("YarvGame::ZQEffectManager", [] {
            list.clear();
            isOpen = false;
        });
        return true;
    }();
    (void)registered;
    return list;
}

void ZQEffectManager::OpenBattleEffectMgr(bool open) {
    effects();  // so that a world reset closes it again
    isOpen = open;
}

void ZQEffectManager::Add(engine::SceneObject* effectGo, EffectType effectType, int32_t forceId, int32_t formationId) {
    if (!isOpen || !Usable(effectGo)) return;
    auto& list = effects();
    auto it = Find(list, effectGo);
    if (it == list.end()) {
        list.push_back({effectGo, EffectParams(effectType, forceId, formationId)});
        return;
    }
    // The first registration stands: the clip that spawned the effect knows its group best.
    if (!it->params.IsSame(effectType, forceId, formationId))
        engine::Log::Warning("存在一个相同的特效，但是设置参数不一致" + effectGo->name());
}

void ZQEffectManager::Remove(engine::SceneObject* effectGo) {
    if (!isOpen || !Usable(effectGo)) return;
    auto& list = effects();
    if (list.empty()) return;
    auto it = Find(list, effectGo);
    if (it != list.end()) list.erase(it);
}

template <class Filter>
void ZQEffectManager::SetShown(bool isHide, Filter filter) {
    if (!isOpen) {
        engine::Log::WarningF("没有开启管理特效的功能isOpen:{}", isOpen ? "True" : "False");
        return;
    }
    for (const Entry& e : effects()) {
        if (!filter(e.params)) continue;
        if (engine::SceneObject* go = e.effectGo.Get()) go->SetActive(!isHide);
    }
}

void ZQEffectManager::HideGlobalEffect(bool isHide) {
    SetShown(isHide, [](const EffectParams& p) { return p.IsSameEffectType(EffectType::Global); });
}

void ZQEffectManager::HideActorEffect(int32_t forceId, int32_t formationId, bool isHide) {
    SetShown(isHide, [=](const EffectParams& p) { return p.IsSameActor(forceId, formationId); });
}

void ZQEffectManager::HideAllActorEffect(bool isHide) {
    SetShown(isHide, [](const EffectParams& p) { return p.IsSameEffectType(EffectType::FollowActor); });
}

// Registration belongs to the timeline's effect clips; the scripts only open, hide and clear.
YARV_LUA_PUBLISH(ZQEffectManager) {
    engine::LuaClass<ZQEffectManager>("ZQEffectManager")
        .Static("OpenBattleEffectMgr", &ZQEffectManager::OpenBattleEffectMgr)
        .Static("HideGlobalEffect", &ZQEffectManager::HideGlobalEffect)
        .Static("HideActorEffect", &ZQEffectManager::HideActorEffect)
        .Static("HideAllActorEffect", &ZQEffectManager::HideAllActorEffect)
        .Static("Clear", &ZQEffectManager::Clear);
}

}  // namespace YarvGame
