/*
 * Keeps an object pool for either colour-space template and hands out particle-system instances
 * from it. OnInit fills the name table and starts both loads; a pool appears when its load
 * completes, and until then a request gets null. The pools are held by plain pointer, so a life
 * token is stored beside each one and spawning and returning go through a lookup that drops
 * expired pools. Release undoes all of this, the blob cache included, and OnInit has to run again
 * before names are found.
 */
#include "actor/particles/ParticleSystemPool.h"

#include <glm/gtc/quaternion.hpp>

#include "actor/battle/BattleEngine.h"
#include "assets/pool/PoolModule.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/ResourceModule.h"
#include "actor/particles/ParticleSystemDataSerMgr.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Effects {

namespace {
// Where a completing load puts its pool: what the load's start found.
engine::Handle<engine::SceneObject> root_;
engine::Handle<PoolModule> poolModule_;
}  // namespace

// An expired pool is forgotten on the spot, which lets a later LoadPrefab make a new one. Track
// erases the entry `it` points to, so `it` must not be used after that call.
SceneObjectPool* ParticleSystemPool::Pool(PSTemplateType type) {
    auto it = poolDict.find(type);
    if (it == poolDict.end() || !it->second) return nullptr;
    if (auto life = alive_.find(type); life == alive_.end() || life->second.expired()) {
        Track(type, nullptr);
        return nullptr;
    }
    return it->second;
}

// Keeps the two maps in step; a pool entered without its token would count as expired.
void ParticleSystemPool::Track(PSTemplateType type, SceneObjectPool* pool) {
    if (!pool) {
        poolDict.erase(type);
        alive_.erase(type);
        return;
    }
    poolDict[type] = pool;
    alive_[type] = ScriptLifeToken(pool);
}

void ParticleSystemPool::SetPoolDictTest(PoolDict dict) {
    poolDict.clear();
    alive_.clear();
    // A null pool in `dict` leaves no entry, since Track erases on null.
    for (const auto& [type, pool] : dict) Track(type, pool);
}

void ParticleSystemPool::OnInit() {
    // The names go in first because LoadPrefab looks them up.
    templateDict = {{"ParticleSystemTemplate01", PSTemplateType::ApplyActiveColorSpace},
                    {"ParticleSystemTemplate02", PSTemplateType::NotApplyActiveColorSpace}};
    LoadPrefab("ParticleSystemTemplate01");
    LoadPrefab("ParticleSystemTemplate02");
}

void ParticleSystemPool::LoadPrefab(const std::string& name) {
    auto found = templateDict.find(name);
    if (found == templateDict.end()) {
        engine::Log::Error(name + "不存在这个预设");
        return;
    }
    const PSTemplateType type = found->second;
    // The callback reads these when the load completes, so the latest LoadPrefab call decides
    // which root and pool module are used.
    root_ = Battle::BattleEngine::GetPSRoot();
    poolModule_ = ResourceModule::poolModule;
    if (Pool(type)) return;
    const int32_t id = ResourceModule::LoadPrefabAsync(
        name,
        [name, type](engine::Object* loaded) {
            auto* prefab = dynamic_cast<engine::SceneObject*>(loaded);
            PoolModule* pools = poolModule_.Get();
            if (!prefab || !pools) return;
            prefab->SetActive(false);
            prefab->SetName(name);
            Track(type, pools->CreatePool(name, prefab, kInitialCount, false, root_.Get(), kMaxCapacity));
            // The load is done, so its id goes and Release will not try to close it.
            templateCallbacks.erase(name);
        },
        false);
    // A load that completed inside the call has nothing left to cancel.
    if (!Pool(type)) templateCallbacks[name] = id;
}

engine::SceneObject* ParticleSystemPool::GetNewParticleSystem(PSTemplateType type) {
    if (type == PSTemplateType::None) {
        engine::Log::Error("传入的类型不正确");
        return nullptr;
    }
    SceneObjectPool* pool = Pool(type);
    return pool ? pool->Spawn(glm::vec3(0.0f), glm::quat(1, 0, 0, 0)) : nullptr;
}

// With the pool gone or expired the instance is left as it is, still active if it was.
void ParticleSystemPool::UnSpawn(PSTemplateType type, engine::SceneObject* instance) {
    SceneObjectPool* pool = Pool(type);
    if (!pool || !instance) return;
    if (instance->activeSelf()) instance->SetActive(false);
    pool->UnSpawn(instance);
}

void ParticleSystemPool::Release() {
    for (auto& [type, pool] : poolDict)
        if (pool && !alive_[type].expired()) pool->ClearAll(true);
    poolDict.clear();
    alive_.clear();
    // Closing the callback keeps a load still under way from making a pool after the release. The
    // loop needs the names, so the table is cleared after it.
    for (const auto& [name, type] : templateDict) {
        ResourceModule::ReleaseResource(name, true);
        if (auto it = templateCallbacks.find(name); it != templateCallbacks.end())
            ResourceModule::CloseCallBack(it->second);
    }
    templateDict.clear();
    templateCallbacks.clear();
    // Players that already took their bytes keep them.
    ParticleSystemDataSerMgr::Clear();
}

void ParticleSystemPool::GetParticleSystemCount() {
    int32_t count = 0;
    // An expired pool is passed over here, not removed.
    for (const auto& [type, pool] : poolDict)
        if (pool && !alive_[type].expired()) count += pool->GetAllCount();
    engine::Log::InfoF("池中的粒子系统组件数量{0}", count);
}

YARV_LUA_PUBLISH(ParticleSystemPool) {
    using P = ParticleSystemPool;
    engine::LuaClass<P>("ParticleSystemPool")
        .Constructor<>()
        .Static("OnInit", &P::OnInit)
        .Static("LoadPrefab", &P::LoadPrefab)
        .Static("GetNewParticleSystem", &P::GetNewParticleSystem)
        .Static("UnSpawn", &P::UnSpawn)
        .Static("Release", &P::Release)
        .Static("GetParticleSystemCount", &P::GetParticleSystemCount);
}

YARV_LUA_PUBLISH_ENUM(PSTemplateType) {
    engine::LuaEnum<PSTemplateType>("PSTemplateType")
        .Value("None", PSTemplateType::None)
        .Value("ApplyActiveColorSpace", PSTemplateType::ApplyActiveColorSpace)
        .Value("NotApplyActiveColorSpace", PSTemplateType::NotApplyActiveColorSpace);
}

}  // namespace YarvGame::Effects
