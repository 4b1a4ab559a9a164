/*
 * Makes pools on demand, keeps them by name and trims the idle ones. A pool made without a given
 * template borrows one from the installed source and is marked for it, so that clearing the pool
 * or destroying the module gives that reference back. CreatePool stamps the time from which
 * trimming measures idleness, and Update runs the trimming at intervals when it is switched on.
 */
#include "assets/pool/PoolModule.h"

#include <exception>
#include <vector>

#include <fmt/format.h>

#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace YarvGame {

namespace {
PoolModule::TemplateSource& Source() {
    // A local static is built on first use, so the source can be installed before any module
    // exists.
    static PoolModule::TemplateSource source;
    return source;
}
float Now() { return float(engine::Time::realtimeSinceStartup()); }
}  // namespace

void PoolModule::SetTemplateSource(TemplateSource source) { Source() = std::move(source); }

engine::SceneObject* PoolModule::LoadTemplate(const std::string& name) {
    auto& src = Source();
    return src.loadPrefabSync ? src.loadPrefabSync(name, ReferenceKey) : nullptr;
}

// A name that already has a pool gets that pool back: count, parent, activation flag and capacity
// are then ignored, and the template matters only if the pool's own is gone. The result is null
// when no template can be loaded or the pool's constructor throws.
SceneObjectPool* PoolModule::CreatePool(const std::string& name, engine::SceneObject* prefab, int32_t count,
                                        bool setActiveRecursively, engine::SceneObject* parent, int32_t maxCapacity) {
    SceneObjectPool* pool = nullptr;
    auto it = m_kPools.find(name);
    if (it == m_kPools.end()) {
        bool fromBundle = false;
        if (!prefab) {
            if (onCreatePoolAction) {
                // A failing hook is logged and does not stop the pool from being made.
                try {
                    onCreatePoolAction(name);
                } catch (const std::exception& e) {
                    engine::Log::Error(std::string("PoolModule.CreatePool:") + e.what());
                }
            }
            auto& src = Source();
            // A missing preload is only reported; the synchronous load below is still tried.
            if (!src.isPreloaded || !src.isPreloaded(name))
                engine::Log::Error(fmt::format("[PoolModule]{0}没有预加载，不能创建池!!", name));
            prefab = LoadTemplate(name);
            if (!prefab) {
                engine::Log::Error("ResourceManager.Load: null == kPrefab : [" + name + "]");
                return nullptr;
            }
            fromBundle = true;
        }
        std::unique_ptr<SceneObjectPool> made;
        try {
            made = std::make_unique<SceneObjectPool>(name, prefab, count, setActiveRecursively, parent, fromBundle,
                                                     maxCapacity);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("PoolModule.CreatePool:") + e.what());
            // The reference taken for the template would otherwise never be given back.
            if (fromBundle && Source().releasePrefab) Source().releasePrefab(name, ReferenceKey);
            return nullptr;
        }
        pool = made.get();
        m_kPools.emplace(name, std::move(made));
    } else {
        pool = it->second.get();
        if (!pool->Prefab) {
            if (!prefab) {
                prefab = LoadTemplate(name);
                if (!prefab) engine::Log::Error("ResourceManager.Load:null == kPrefab : [" + name + "]");
            }
            pool->Prefab = prefab;
        }
    }
    pool->LastUseTime = Now();
    return pool;
}

SceneObjectPool* PoolModule::GetPoolByName(const std::string& name) const {
    auto it = m_kPools.find(name);
    return it == m_kPools.end() ? nullptr : it->second.get();
}

void PoolModule::Clear(bool immediately, const std::string& name) {
    auto it = m_kPools.find(name);
    if (it == m_kPools.end()) return;
    // The entry leaves the map before the instances are destroyed, so a lookup by this name during
    // the destruction finds no pool. The template's reference goes back last, after the instances
    // have been dealt with.
    std::unique_ptr<SceneObjectPool> pool = std::move(it.value());
    m_kPools.erase(it);
    pool->ClearAll(immediately);
    if (pool->IsCreateFromAB && Source().releasePrefab) Source().releasePrefab(name, ReferenceKey);
}

void PoolModule::Clear(bool immediately) {
    // The names are copied because each Clear erases from the map, which would upset a walk over
    // it and destroy the key being passed.
    std::vector<std::string> names;
    for (const auto& [name, pool] : m_kPools) names.push_back(name);
    for (const auto& name : names) Clear(immediately, name);
    m_kPools.clear();
}

void PoolModule::Release() {
    for (auto& [name, pool] : m_kPools) pool->UnSpawnAll();
}

void PoolModule::Release(const std::string& name) {
    if (SceneObjectPool* pool = GetPoolByName(name))
        pool->UnSpawnAll();
    else
        engine::Log::Warning(name + "的缓存池不存在，请检查调用接口");
}

void PoolModule::SetAutoReleasePoolParams(bool active, bool immediately, float interval, float idleTime) {
    GCPoolActive = active;
    GCImmediately = immediately;
    GCInterval = interval;
    GCTime = idleTime;
}

void PoolModule::Update() {
    if (!GCPoolActive || m_kPools.empty()) return;
    const float now = Now();
    if (now - m_fLastGCTime < GCInterval) return;
    m_fLastGCTime = now;
    Trim(GCTime);
}

void PoolModule::Trim(float idleTime) {
    engine::Log::Info(fmt::format("GCBegin 缓存池的数量:{0}", m_kPools.size()));
    const float now = Now();
    for (auto& [name, pool] : m_kPools) {
        const float idle = now - pool->LastUseTime;
        // Trimming keeps the pool and destroys only surplus instances. With a capacity of 10, an
        // idle limit of 30 and 15 instances all waiting for 31 seconds, 5 are destroyed. One
        // instance still out is enough to leave the whole pool alone.
        if (pool->GetActiveCount() == 0 && idle > idleTime && pool->CheckIsMaxCapcity()) {
            engine::Log::Warning(
                fmt::format("[PoolModule]缓存池{0}超过了{1}秒没有使用，删除超过最大容量的", name, idle));
            pool->RecycleSceneObject(GCImmediately);
        }
    }
    engine::Log::Info(fmt::format("GCEnd 缓存池的数量:{0}", m_kPools.size()));
}

void PoolModule::OnDestroy() {
    // Pools made from bundles hold a reference each; a destroyed module gives them back. Their instances
    // go with the world that is destroying this module.
    for (auto& [name, pool] : m_kPools)
        if (pool->IsCreateFromAB && Source().releasePrefab) Source().releasePrefab(name, ReferenceKey);
    m_kPools.clear();
}

}  // namespace YarvGame
