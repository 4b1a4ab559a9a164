#pragma once
// The pool module: a component on the persistent "PoolModule" object that owns pools by name, loads a
// pool's template from its bundle under the reference key "_Pool" when none is given, and, when switched
// on, trims idle pools on the real-time clock.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <tsl/ordered_map.h>

#include "assets/pool/SceneObjectPool.h"
#include "engine/core/Component.h"

namespace YarvGame {

class PoolModule : public engine::Component {
public:
    // How the module reaches the bundle loader and the resource module's preload table; the resource
    // module installs it. Without it, pools without a template cannot be made.
    struct TemplateSource {
        std::function<engine::SceneObject*(const std::string& name, const std::string& referenceKey)> loadPrefabSync;
        std::function<void(const std::string& name, const std::string& referenceKey)> releasePrefab;
        std::function<bool(const std::string& name)> isPreloaded;
    };
    static void SetTemplateSource(TemplateSource source);

    static inline const std::string ReferenceKey = "_Pool";

    PoolModule() = default;
    PoolModule(const PoolModule&) = delete;

    void Update() override;
    void OnDestroy() override;

    SceneObjectPool* CreatePool(const std::string& name, engine::SceneObject* prefab, int32_t count,
                                bool setActiveRecursively, engine::SceneObject* parent, int32_t maxCapacity);
    SceneObjectPool* GetPoolByName(const std::string& name) const;
    bool CheckPoolExist(const std::string& name) const { return m_kPools.count(name) != 0; }
    int32_t PoolCount() const { return int32_t(m_kPools.size()); }

    void Clear(bool immediately, const std::string& name);
    void Clear(bool immediately);
    void Release();
    void Release(const std::string& name);

    void GCNow() { Trim(0); }
    void SetAutoReleasePoolParams(bool active, bool immediately, float interval, float idleTime);
    void RegisterCustomEvent(std::function<void(const std::string&)> onCreateAction) {
        onCreatePoolAction = std::move(onCreateAction);
    }
    void UnRegisterCustomEvent() { onCreatePoolAction = nullptr; }

    bool GCPoolActive = false;
    bool GCImmediately = true;
    float GCInterval = 30;
    float GCTime = 30;

private:
    engine::SceneObject* LoadTemplate(const std::string& name);
    void Trim(float idleTime);

    tsl::ordered_map<std::string, std::unique_ptr<SceneObjectPool>> m_kPools;
    std::function<void(const std::string&)> onCreatePoolAction;
    float m_fLastGCTime = 0;
};

}  // namespace YarvGame
