/*
 * Hands a pooled object back through the installed release function, either at once or when a
 * countdown ends. A timed release only stores the time; the per-frame update spends it and then
 * takes the same immediate path. Each Initialize allows one release.
 */
#include "assets/pool/PoolCtrl.h"

#include "engine/core/Transform.h"
#include "engine/log/Log.h"

namespace YarvGame {

void PoolCtrl::Initialize(bool allowPause) {
    m_fReleaseTime = 0;
    m_bInitialized = true;
    AllowPause = allowPause;
}

void PoolCtrl::Release() {
    m_fReleaseTime = 0;
    if (!m_bInitialized) {
        engine::Log::Error("Release error!" + name());
        return;
    }
    // Dropped before the callback runs, so a second Release, even one made from inside it, stops
    // at the check above until Initialize is called again.
    m_bInitialized = false;
    if (!m_kReleaseFunc) {
        engine::Log::Error("m_kReleaseFunc == null");
        return;
    }
    // Copied first: the release function may hand this object to a pool that rebinds it.
    ReleaseFunc fn = m_kReleaseFunc;
    fn(sceneObject());
}

void PoolCtrl::Release(float releaseTime) {
    m_fReleaseTime = releaseTime;
    if (releaseTime == 0) Release();
}

bool PoolCtrl::OnUpdate(float deltaTime) {
    // Zero means no countdown. With 0.05 stored and frames of 0.02, the third frame takes it below
    // zero and releases.
    if (m_fReleaseTime > 0) {
        m_fReleaseTime -= deltaTime;
        if (m_fReleaseTime <= 0) {
            m_fReleaseTime = 0;
            engine::Transform* t = transform();
            t->SetPosition(glm::vec3(0));
            t->SetLocalPosition(glm::vec3(0));
            t->SetLocalScale(glm::vec3(1));
            Release();
        }
    }
    return true;
}

}  // namespace YarvGame

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(PoolCtrl) {
    using YarvGame::PoolCtrl;
    engine::LuaClass<PoolCtrl>("YarvGame.PoolCtrl")
        .Method("SetReleaseFunc", &PoolCtrl::SetReleaseFunc)
        .Method("IsInitialized", &PoolCtrl::IsInitialized)
        .Method("Initialize", &PoolCtrl::Initialize)
        .Method("Release", [](PoolCtrl& c, float releaseTime) { c.Release(releaseTime); })
        .Method("Release", [](PoolCtrl& c) { c.Release(); })
        .Method("Preload", &PoolCtrl::Preload)
        .Field("AllowPause", &PoolCtrl::AllowPause);
}
