/*
 * Loads assets synchronously through the bundle loader, hands them back by dropping bundle
 * references, and keeps loaded animator controllers by name. On top of that it fills empty states
 * of an actor's override controller with clips loaded on demand. Each such controller has one
 * record, made on first use, that tells the clips the asset came with from those bound here and
 * counts the actors using it. Sync and async requests both go through that record, and the last
 * actor's release unbinds the added clips and releases their bundles. A small component at the end
 * rebinds skinned meshes to another hierarchy's bones.
 */
#include "assets/resource/SyncLoadMgr.h"

#include "assets/loader/AssetBundleLoader.h"
#include "assets/pool/PoolModule.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/script/LuaClass.h"

namespace YarvGame {

using AssetBundleModule::AssetBundleLoader;

// ---- synchronous loads ----

SyncLoadMgr& SyncLoadMgr::Inst() {
    if (!_inst) _inst = std::make_shared<SyncLoadMgr>();
    return *_inst;
}

void SyncLoadMgr::Destroy() {
    if (!_inst) return;
    // Emptying _inst first means HasInstance already answers false while the teardown runs, and
    // the local pointer keeps the object alive until its maps are cleared.
    std::shared_ptr<SyncLoadMgr> last = std::move(_inst);
    last->_aniCtrl.Destroy();
    last->_name2AniCtrl.clear();
}

engine::Object* SyncLoadMgr::LoadSync(const std::string& assetName, engine::AssetKind kind) {
    AssetBundleLoader* loader = AssetBundleLoader::Get();
    std::string bundle;
    engine::Object* asset = nullptr;
    if (loader) {
        // An asset without a known bundle name is still tried with the loader. Only a null asset,
        // or a missing loader, ends in the error log and a null return.
        bundle = loader->GetBundleName(assetName, kind).value_or("");
        asset = loader->LoadAssetSync(assetName, bundle, kind);
    }
    if (!asset) engine::Log::ErrorF("[SyncLoadMgr] 加载资源失败，asset：{}，bundle：{}", assetName, bundle);
    return asset;
}

void SyncLoadMgr::Release(const std::string& assetName, engine::AssetKind kind) {
    AssetBundleLoader* loader = AssetBundleLoader::Get();
    std::optional<std::string> bundle = loader ? loader->GetBundleName(assetName, kind) : std::nullopt;
    // A null loader also leaves bundle empty, so this one test covers both cases and loader can be
    // used below without a further check.
    if (!bundle) {
        engine::Log::ErrorF("[SyncLoadMgr] 找不到{}[{}]所属的AB包名", engine::KindName(kind), assetName);
        return;
    }
    loader->ReleaseResource(*bundle, "", false);
}

void SyncLoadMgr::LoadPrefab(const std::string& name, PoolRootType rootType) {
    PoolModule* pools = ResourceModule::GetPoolModule();
    AssetBundleLoader* loader = AssetBundleLoader::Get();
    // Records whether this call itself took a bundle reference. With an existing pool nothing is
    // loaded, so there is nothing to hand back at the end.
    const bool loaded = !(pools && pools->CheckPoolExist(name)) && loader &&
                        loader->LoadAssetSync(name, "", engine::AssetKind::Prefab) != nullptr;
    engine::SceneObject* parent = ResourceModuleHelper::GetRootGoByRootType(rootType);
    ResourceModule::AddIfNotPreload(name, false);
    ResourceModule::CreateSceneObjectPool(name, nullptr, parent, 1);
    // The pool's own reference now holds the bundle: the one the load took goes.
    if (loaded) loader->ReleaseResource(name, "", true);
}

void SyncLoadMgr::ReleasePrefab(const std::string& name) { ResourceModule::ReleasePool(name, false); }

void SyncLoadMgr::LoadAniCtrl(const std::string& ctrlName) {
    // A failed load stores an empty handle over any earlier one; GetAniCtrl then drops the entry
    // and answers null.
    _name2AniCtrl[ctrlName] =
        engine::Handle<engine::AnimatorController>(LoadSync<engine::AnimatorController>(ctrlName));
}

void SyncLoadMgr::ReleaseAniCtrl(const std::string& ctrlName) { Release<engine::AnimatorController>(ctrlName); }

engine::AnimatorController* SyncLoadMgr::GetAniCtrl(const std::string& ctrlName) {
    auto it = _name2AniCtrl.find(ctrlName);
    if (it == _name2AniCtrl.end()) return nullptr;
    if (engine::AnimatorController* ctrl = it->second.Get()) return ctrl;
    _name2AniCtrl.erase(it);
    return nullptr;
}

// ---- clips bound into override controllers ----

void AniResCtrl::AniInfo::SetStateClip(const std::string& stateName, engine::AnimationClip* clip) {
    engine::AnimatorOverrideController* ctrl = Ctrl.Get();
    if (!clip || !ctrl) return;
    for (auto& [base, over] : ctrl->overrides) {
        if (!base || base->name() != stateName) continue;
        over = engine::Handle<engine::AnimationClip>(clip);
        _overrides[stateName] = engine::Handle<engine::AnimationClip>(clip);
        LoadedClipNames.push_back(clip->name());
        return;
    }
}

engine::AnimatorOverrideController* AniResCtrl::OverrideOf(IAniClipActor* actor) const {
    engine::Animator* animator = actor ? actor->Animator() : nullptr;
    return animator ? dynamic_cast<engine::AnimatorOverrideController*>(animator->runtimeAnimatorController.Get())
                    : nullptr;
}

// Finds or makes the record of a controller, which must not be null. The asset's own overrides are
// noted on creation, before SetStateClip can add any: they count as filled, and their base clips
// go into _rawStates so that unloading leaves them alone. References to the record survive later
// insertions, since unordered_map does not move its elements.
AniResCtrl::AniInfo& AniResCtrl::_GetClipInfo(engine::AnimatorOverrideController* ctrl) {
    auto [it, made] = _aniInfoCache.try_emplace(ctrl->GetInstanceID());
    AniInfo& info = it->second;
    if (made) {
        info.Ctrl = engine::Handle<engine::AnimatorOverrideController>(ctrl);
        for (const auto& [base, over] : ctrl->overrides) {
            if (!base || !over) continue;
            info._overrides[base->name()] = over;
            info._rawStates.insert(base.Get());
        }
    }
    return info;
}

// RefCnt counts actors, not clips: one actor asking for three states adds 1, a second actor makes
// it 2, and a single ReleaseClip per actor takes it back down.
void AniResCtrl::Count(IAniClipActor* actor, engine::AnimatorOverrideController* ctrl) {
    // An actor counted on one controller is not counted again, not even on another one.
    if (_actor2AniCtrl.try_emplace(actor, engine::Handle<engine::AnimatorOverrideController>(ctrl)).second)
        ++_GetClipInfo(ctrl).RefCnt;
}

void AniResCtrl::LoadClip(const std::string& stateName, IAniClipActor* actor) {
    engine::AnimatorOverrideController* ctrl = OverrideOf(actor);
    if (!ctrl) return;
    std::optional<std::string> clipName = actor->GetAniClipName(stateName);
    if (!clipName) return;
    AniInfo& info = _GetClipInfo(ctrl);
    if (!info._overrides.count(stateName)) {
        auto* clip = SyncLoadMgr::LoadSync<engine::AnimationClip>(*clipName);
        if (!clip) {
            engine::Log::ErrorF("[SyncLoadMgr] 加载不到AniClip资源：{}", *clipName);
            return;
        }
        info.SetStateClip(stateName, clip);
    }
    // Reached only with the state filled, so a failed load leaves the actor uncounted.
    Count(actor, ctrl);
}

void AniResCtrl::LoadClipAsync(const std::string& stateName, IAniClipActor* actor, std::function<void()> onFinish) {
    // A request that needs no load (or cannot make one) is finished at once, so a caller waiting on it goes on.
    auto finishNow = [&] {
        if (onFinish) onFinish();
    };
    engine::AnimatorOverrideController* ctrl = OverrideOf(actor);
    if (!ctrl) return finishNow();
    std::optional<std::string> clipName = actor->GetAniClipName(stateName);
    if (!clipName) return finishNow();
    AniInfo& info = _GetClipInfo(ctrl);
    if (info._overrides.count(stateName)) {
        Count(actor, ctrl);
        return finishNow();
    }
    // The actor is part of the key, so two actors on one controller asking for the same state each
    // get their own entry and load.
    const auto key = std::make_tuple(stateName, static_cast<const IAniClipActor*>(actor), ctrl->GetInstanceID());
    auto it = _loadingInfos.find(key);
    if (it != _loadingInfos.end() && !it->second.done) {
        if (onFinish) it->second.OnLoaded.push_back(std::move(onFinish));
        return;
    }
    // A finished entry whose clip is still missing (its load failed) starts a fresh load.
    LoadingInfo& entry = _loadingInfos[key];
    // The entry is in the map before the load is requested, because the callback finds its waiting
    // actions through the key.
    entry = LoadingInfo{++nextLoadingId_, 0, {}, false};
    if (onFinish) entry.OnLoaded.push_back(std::move(onFinish));
    Count(actor, ctrl);
    const int32_t ctrlId = ctrl->GetInstanceID();
    entry.LoadId = ResourceModuleHelper::LoadAssetAsync<engine::AnimationClip>(
        *clipName, [this, key, ctrlId, stateName, name = *clipName](engine::Object* obj) {
            auto* clip = dynamic_cast<engine::AnimationClip*>(obj);
            if (!clip) {
                engine::Log::ErrorF("[SyncLoadMgr] 加载不到AniClip资源：{}", name);
            } else if (auto info = _aniInfoCache.find(ctrlId);
                       info != _aniInfoCache.end() && !info->second._overrides.count(stateName)) {
                info->second.SetStateClip(stateName, clip);
            }
            auto found = _loadingInfos.find(key);
            if (found == _loadingInfos.end()) return;
            // Set before the actions run. An action that asks for the same state again would
            // otherwise be queued on this entry, whose list has already been taken, and never be
            // called.
            found->second.done = true;
            // Taken out first: an action may ask for further clips.
            std::vector<std::function<void()>> actions = std::move(found->second.OnLoaded);
            found->second.OnLoaded.clear();
            for (auto& action : actions) action();
        });
}

// Forgets the actor before looking at the controller, so a second call for the same actor does
// nothing and cannot lower the count twice.
void AniResCtrl::ReleaseClip(IAniClipActor* actor) {
    auto it = actor ? _actor2AniCtrl.find(actor) : _actor2AniCtrl.end();
    if (it == _actor2AniCtrl.end()) return;
    engine::AnimatorOverrideController* ctrl = it->second.Get();
    _actor2AniCtrl.erase(it);
    if (!ctrl) return;
    auto info = _aniInfoCache.find(ctrl->GetInstanceID());
    if (info == _aniInfoCache.end()) return;
    if (--info->second.RefCnt <= 0) _UnloadAniCtrl(ctrl);
}

// Releases each clip bound here and empties its slot. The slots must be emptied: the next
// _GetClipInfo for this controller would take a leftover clip for one of the asset's own and never
// unbind it.
void AniResCtrl::_UnloadAniCtrl(engine::AnimatorOverrideController* ctrl) {
    auto it = _aniInfoCache.find(ctrl->GetInstanceID());
    if (it == _aniInfoCache.end()) return;
    AniInfo info = std::move(it->second);
    _aniInfoCache.erase(it);
    for (const std::string& name : info.LoadedClipNames) SyncLoadMgr::Release<engine::AnimationClip>(name);
    // Controllers are assets their owner frees; the clips this class bound are taken out again, last first.
    for (auto pair = ctrl->overrides.rbegin(); pair != ctrl->overrides.rend(); ++pair) {
        if (pair->second && !info._rawStates.count(pair->first.Get())) pair->second = {};
    }
    info.Ctrl = {};
}

void AniResCtrl::Destroy() {
    // Collected first because _UnloadAniCtrl erases from the map being walked. Records whose
    // controller is already gone are dropped by the clear below.
    std::vector<engine::AnimatorOverrideController*> ctrls;
    for (auto& [id, info] : _aniInfoCache)
        if (info.Ctrl) ctrls.push_back(info.Ctrl.Get());
    for (auto* ctrl : ctrls) _UnloadAniCtrl(ctrl);
    _aniInfoCache.clear();
    _actor2AniCtrl.clear();
    // Late clips are given back on arrival.
    for (auto& [key, entry] : _loadingInfos)
        if (!entry.done) ResourceModule::CloseCallBack(entry.LoadId);
    _loadingInfos.clear();
}

// Unlike _GetClipInfo this never creates a record. The pointer holds until the controller is
// unloaded.
const AniResCtrl::AniInfo* AniResCtrl::InfoOf(const engine::AnimatorOverrideController* ctrl) const {
    if (!ctrl) return nullptr;
    auto it = _aniInfoCache.find(ctrl->GetInstanceID());
    return it == _aniInfoCache.end() ? nullptr : &it->second;
}

// ---- bones shared with another hierarchy ----

namespace {
// Depth first, and the parent itself is not tested. With duplicate names the first in that order
// wins: given children A and X, where A also has a child X, the X under A is returned. The parent
// must not be null.
engine::Transform* FindDeep(engine::Transform* parent, const std::string& name) {
    for (size_t i = 0; i < parent->childCount(); ++i) {
        engine::Transform* child = parent->GetChild(i);
        if (child->sceneObject()->name() == name) return child;
        if (engine::Transform* found = FindDeep(child, name)) return found;
    }
    return nullptr;
}
}  // namespace

void ShareBones::Start() {
    selfSkins = sceneObject()->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
    engine::SceneObject* skeleton = target.Get();
    for (engine::SkinnedMeshRenderer* skin : selfSkins) {
        bonesTrans.clear();
        for (const auto& bone : skin->bones) {
            engine::Transform* found =
                bone && skeleton ? FindDeep(skeleton->transform(), bone->sceneObject()->name()) : nullptr;
            // A bone without a match still gets an empty slot. Skin weights refer to bones by
            // index, so leaving it out would shift every bone after it.
            bonesTrans.emplace_back(found);
        }
        skin->bones = bonesTrans;
    }
}

}  // namespace YarvGame

// ---- what the scripts see ----

YARV_LUA_PUBLISH(SyncLoadMgr) {
    using YarvGame::SyncLoadMgr;
    engine::LuaClass<SyncLoadMgr>("YarvGame.SyncLoadMgr")
        .StaticProperty("Inst", [] { return &SyncLoadMgr::Inst(); })
        .StaticProperty("_inst", [] { return SyncLoadMgr::_inst.get(); })
        .Static("Destroy", &SyncLoadMgr::Destroy)
        .Method("LoadPrefab", &SyncLoadMgr::LoadPrefab)
        .Method("ReleasePrefab", &SyncLoadMgr::ReleasePrefab)
        .Method("LoadAniCtrl", &SyncLoadMgr::LoadAniCtrl)
        .Method("ReleaseAniCtrl", &SyncLoadMgr::ReleaseAniCtrl)
        .Method("GetAniCtrl", &SyncLoadMgr::GetAniCtrl);
}
