/*
 * Spawns pooled effects and loads audio for timelines. Preload creates a pool under the resource
 * name plus TAG and counts the request; Generate then takes an object from that pool and wraps it
 * in a YarvRes, whose release hands it back through its PoolCtrl. Release on the loader undoes the
 * counted preloads and lets go of the audio clips it cached.
 */
#include "tracks/game/YarvResLoader.h"

#include <filesystem>

#include "actor/battle/BattleEngine.h"
#include "actor/core/ActorCtrl.h"
#include "assets/pool/PoolCtrl.h"
#include "assets/pool/PoolModule.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "assets/resource/SyncLoadMgr.h"
#include "assets/resource/YarvPrefabPool.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace YarvTimeline {

using YarvGame::PoolRootType;
using YarvGame::ResourceModule;
using YarvGame::ResourceModuleHelper;
using YarvGame::YarvPrefabPool;

YarvRes::YarvRes(YarvGame::PoolCtrl* ctrl, YarvResLoader* loader) : poolCtrl(ctrl), resLoader(loader) {}

IResLoader* YarvRes::ResLoader() const { return resLoader; }

engine::SceneObject* YarvRes::SceneObject() const {
    YarvGame::PoolCtrl* ctrl = poolCtrl.Get();
    return ctrl ? ctrl->sceneObject() : nullptr;
}

// The flag makes a second call harmless, so Recycle and the holder may both release the same
// object. If the pooled object is already gone, only the flag changes.
void YarvRes::Release() {
    if (_isReleased) return;
    _isReleased = true;
    if (YarvGame::PoolCtrl* ctrl = poolCtrl.Get()) ctrl->Release();
}

// An object destroyed from elsewhere also counts as released, even if Release was never called.
bool YarvRes::isReleased() const { return _isReleased || !poolCtrl.Get(); }

void YarvResLoader::Register(const std::string& name, engine::SceneObject* templ, bool isUI) {
    const std::string poolName = name + TAG;
    engine::SceneObject* parent =
        ResourceModuleHelper::GetRootGoByRootType(isUI ? PoolRootType::UI : PoolRootType::OTHER);
    YarvGame::SceneObjectPool* pool = YarvPrefabPool::CreateSync(poolName, templ, 1, 16, parent);
    auto [it, made] = poolDics_.try_emplace(name, ResPool{pool, 1});
    // A repeated name keeps its first entry and only raises the count: three preloads leave
    // LoadTime at 3, matching three CreateSync calls.
    if (!made) ++it->second.LoadTime;
}

void YarvResLoader::Preload(const std::string& name, bool isUI) {
    Register(name, ResourceModule::LoadPrefabSync(name), isUI);
}

// The pool is keyed by the template's own name, so that is the name to give Generate later.
void YarvResLoader::Preload(engine::SceneObject* templ, bool isUI) {
    if (!templ) return;
    Register(templ->name(), templ, isUI);
}

// Does nothing for a null actor, for one that is not an ActorCtrl or for one without a state
// mapping.
void YarvResLoader::SetupAniState(const std::string& aniStateName, IActor* actor) {
    auto* ctrl = dynamic_cast<YarvGame::Actor::ActorCtrl*>(actor);
    if (ctrl && ctrl->AniStateMapping()) YarvGame::SyncLoadMgr::Inst().LoadAniClip(aniStateName, ctrl);
}

namespace {
void Place(engine::SceneObject* object, const glm::vec3& position, const glm::quat& rotation) {
    object->transform()->SetPosition(position);
    object->transform()->SetRotation(rotation);
}
}  // namespace

// The name must have been preloaded through this loader; an unknown name gives null, as does a
// failed effect creation.
std::shared_ptr<IRes> YarvResLoader::Spawn(const std::string& name, engine::SceneObject* node, bool follow) {
    if (!poolDics_.count(name)) return nullptr;
    YarvGame::PoolCtrl* ctrl =
        YarvGame::Battle::BattleEngine::CreateEffect(name + TAG, node, follow, 0, false, nullptr);
    if (!ctrl) return nullptr;
    return std::make_shared<YarvRes>(ctrl, this);
}

std::shared_ptr<IRes> YarvResLoader::Generate(const std::string& name, const glm::vec3& position,
                                              const glm::quat& rotation) {
    std::shared_ptr<IRes> res = Spawn(name, nullptr, false);
    if (res) Place(res->SceneObject(), position, rotation);
    return res;
}

// A null parent is accepted and spawns the effect without a node.
std::shared_ptr<IRes> YarvResLoader::Generate(const std::string& name, engine::Transform* parent) {
    return Spawn(name, parent ? parent->sceneObject() : nullptr, true);
}

std::shared_ptr<IRes> YarvResLoader::Generate(const std::string& name, const glm::vec3& position,
                                              const glm::quat& rotation, engine::Transform* parent) {
    std::shared_ptr<IRes> res = Spawn(name, parent ? parent->sceneObject() : nullptr, true);
    if (res) Place(res->SceneObject(), position, rotation);
    return res;
}

void YarvResLoader::Recycle(IRes* res) {
    if (res) res->Release();
}

void YarvResLoader::Release() {
    for (const auto& [name, pool] : poolDics_) {
        const std::string poolName = name + TAG;
        // Clears once for each counted preload, and the pool module is told only when Clear
        // reports true.
        for (int32_t i = 0; i < pool.LoadTime; ++i)
            if (YarvPrefabPool::Clear(poolName))
                if (YarvGame::PoolModule* pools = ResourceModule::GetPoolModule()) pools->Clear(false, poolName);
    }
    for (const auto& [name, clip] : _audioClips) YarvGame::SyncLoadMgr::Release<engine::AudioClip>(name);
    _audioClips.clear();
}

engine::AudioClip* YarvResLoader::LoadAudio(const std::string& audioName) {
    // Only the file name without folder and last extension counts, so "bgm/battle.wav" becomes
    // "battle". Two paths with the same stem therefore share one cache entry.
    const std::string name = std::filesystem::path(audioName).stem().string();
    auto it = _audioClips.find(name);
    // An entry whose clip has since been destroyed is loaded again and overwritten below.
    if (it != _audioClips.end() && it->second) return it->second.Get();
    auto* clip = YarvGame::SyncLoadMgr::LoadSync<engine::AudioClip>(name);
    // A failed load is not cached, so the next request tries again and Release has nothing to give
    // back for it.
    if (clip) _audioClips[name] = engine::Handle<engine::AudioClip>(clip);
    return clip;
}

}  // namespace YarvTimeline
