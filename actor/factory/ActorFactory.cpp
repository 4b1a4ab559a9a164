/*
 * Keeps reference-counted records of a prefab with its optional animator controller and LOD
 * template, and makes pooled actors from them. GetId turns the three names into an id; Preload and
 * PreloadSync put a record in _loadingDict, and _OnLoaded moves it to _loadedDict once IsOk
 * passes, then runs the waiting callbacks. Get works only on a loaded record and notes the actor's
 * id in _actorCtrl2Id, which Release needs to undo what Get put on. Release the actors first, then
 * balance each preload with Unload. The ActorSpawn functions below also work without a record, and
 * the end of the file publishes both to the scripts.
 */
#include "actor/factory/ActorFactory.h"

#include <exception>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "actor/battle/BattleEngine.h"
#include "actor/core/ActorCtrl.h"
#include "actor/factory/ActorRenderAssets.h"
#include "assets/pool/PoolModule.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "assets/resource/SyncLoadMgr.h"
#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Actor {

namespace {

// No pool module counts as no pool, so a record asked about too early stays unready instead of
// reading through a null pointer.
bool PoolExists(const std::string& name) {
    PoolModule* pools = ResourceModule::GetPoolModule();
    return pools && pools->CheckPoolExist(name);
}

// For log lines only: a missing name prints as an empty string.
std::string Text(const std::optional<std::string>& name) { return name.value_or(""); }

// A name the scripts leave out may come as nil or as an empty string: both mean none.
std::optional<std::string> Named(const std::optional<std::string>& name) {
    return name && !name->empty() ? name : std::nullopt;
}

}  // namespace

// Ready means that each of the three states has been decided and each named asset is there. A
// named controller must have arrived, while a LOD template may also have been refused. For a
// prefab with no other names both extra states are IdNotLoad, so only the pool is waited for.
bool ActorInfo::IsOk() const {
    if (PrefabId == IdNotStarted || AniCtrlId == IdNotStarted || LodId == IdNotStarted) return false;
    if (AniCtrlName && !AniCtrl) return false;
    if (LodName && !LodAsset && !LodRefused) return false;
    return PoolExists(PrefabName);
}

// Shared by the async and the sync path; a null template is accepted. LodRefused records that the
// answer came but was of no use: without it IsOk would wait for the asset for ever, and the actors
// could not be had even without LOD.
void ActorFactory::TakeLodAsset(ActorInfo& record, engine::SceneObject* lodTemplate) {
    ActorRenderAssets* assets = lodTemplate ? lodTemplate->GetComponent<ActorRenderAssets>() : nullptr;
    record.LodAsset = engine::Handle<ActorRenderAssets>(assets);
    record.LodRefused = !assets;
    if (assets) return;
    engine::Log::ErrorF("[ActorFactory] LOD template {} of {} {}; its actors come without LOD render assets",
                        Text(record.LodName), record.PrefabName,
                        lodTemplate ? "carries no ActorRenderAssets" : "did not load");
    Traceback();
}

// The hook may be unset; the errors are logged either way.
void ActorFactory::Traceback() {
    if (traceback) traceback();
}

// Gives the same id for the same three names each time. Ids count up from 1, which leaves 0 free
// as the failure answer of the preloads. Example: the first set gets 1, a second gets 2, and
// asking for the first again with "" in place of nil still gives 1. Clear leaves ids_ alone, so
// ids held by scripts keep their meaning.
int32_t ActorFactory::GetId(const std::string& prefabName, const std::optional<std::string>& aniCtrlName,
                            const std::optional<std::string>& lodName) {
    auto key = std::make_tuple(prefabName, Named(aniCtrlName), Named(lodName));
    auto it = ids_.find(key);
    if (it != ids_.end()) return it->second;
    const auto id = static_cast<int32_t>(ids_.size() + 1);
    ids_.emplace(std::move(key), id);
    return id;
}

// The pointer leads into the dictionary: do not keep it across a call that may complete or unload
// the record.
const ActorInfo* ActorFactory::Loading(int32_t id) {
    auto it = _loadingDict.find(id);
    return it == _loadingDict.end() ? nullptr : &it->second;
}

const ActorInfo* ActorFactory::Loaded(int32_t id) {
    auto it = _loadedDict.find(id);
    return it == _loadedDict.end() ? nullptr : &it->second;
}

// Starts from a blank record, with all states undecided and no references. Names are stored
// through Named, so the checks elsewhere need only ask whether a name is present. The returned
// reference is dead once _OnLoaded moves the record away.
ActorInfo& ActorFactory::NewRecord(int32_t id, const std::string& prefabName,
                                   const std::optional<std::string>& aniCtrlName,
                                   const std::optional<std::string>& lodName) {
    ActorInfo& info = _loadingDict[id];
    info = ActorInfo{};
    info.PrefabName = prefabName;
    info.AniCtrlName = Named(aniCtrlName);
    info.LodName = Named(lodName);
    return info;
}

// Starts up to three loads, and each answer calls _OnLoaded, so the last one to arrive completes
// the record whatever their order.
void ActorFactory::StartLoads(int32_t id, ActorInfo& record) {
    // Each load may answer at once and find the record again by id; the reference is looked up afresh after
    // each start, as the record may then have moved.
    const std::string prefab = record.PrefabName;
    // Copies, because an answer that comes during the first start may already have moved or erased
    // the record that these names live in.
    const std::optional<std::string> aniCtrl = record.AniCtrlName;
    const std::optional<std::string> lod = record.LodName;
    auto loading = [id]() -> ActorInfo* {
        auto it = _loadingDict.find(id);
        return it == _loadingDict.end() ? nullptr : &it->second;
    };
    // The pool handed to the callback is not looked at: IsOk asks the pool module by name instead.
    const int32_t prefabId = ResourceModuleHelper::LoadPrefabAsyncAndCreatePool(
        prefab, [id](SceneObjectPool*) { _OnLoaded(id); }, PoolRootType::ACTOR, false);
    // The state is written only after the start returns. An answer given inside the call still
    // sees IdNotStarted, so _OnLoaded turns it away; Preload makes up for that with a call of its
    // own.
    if (ActorInfo* info = loading()) info->PrefabId = prefabId;
    if (aniCtrl) {
        const int32_t ctrlId =
            ResourceModuleHelper::LoadAssetAsync<engine::AnimatorController>(*aniCtrl, [id](engine::Object* obj) {
                // Unload or Clear may have removed the record while the load was running; the
                // answer then has nowhere to go.
                auto it = _loadingDict.find(id);
                if (it == _loadingDict.end()) return;
                it->second.AniCtrl =
                    engine::Handle<engine::AnimatorController>(dynamic_cast<engine::AnimatorController*>(obj));
                _OnLoaded(id);
            });
        if (ActorInfo* info = loading()) info->AniCtrlId = ctrlId;
    } else if (ActorInfo* info = loading()) {
        // Nothing to load is a decision too. Left at IdNotStarted, the record would never pass
        // IsOk.
        info->AniCtrlId = ActorInfo::IdNotLoad;
    }
    // This state is decided last, so a fresh record stays in _loadingDict while the earlier loads
    // are being started.
    if (lod) {
        const int32_t lodId = ResourceModule::LoadPrefabAsync(
            *lod,
            [id](engine::Object* obj) {
                auto it = _loadingDict.find(id);
                if (it == _loadingDict.end()) return;
                TakeLodAsset(it->second, dynamic_cast<engine::SceneObject*>(obj));
                _OnLoaded(id);
            },
            false);
        if (ActorInfo* info = loading()) info->LodId = lodId;
    } else if (ActorInfo* info = loading()) {
        info->LodId = ActorInfo::IdNotLoad;
    }
}

// Called after each answer and harmless when early: it returns until the record is complete. The
// record is moved to _loadedDict before any callback runs, so a callback can call Get with this id
// straight away.
void ActorFactory::_OnLoaded(int32_t id) {
    auto it = _loadingDict.find(id);
    if (it == _loadingDict.end() || !it->second.IsOk()) return;
    ActorInfo info = std::move(it->second);
    _loadingDict.erase(it);
    // A positive state is the id of a load and would make Drop cancel instead of release. After
    // completion it becomes IdLoaded, while IdNotLoad stays, as there is nothing to give back for
    // it.
    for (int32_t* state : {&info.PrefabId, &info.AniCtrlId, &info.LodId})
        if (*state > 0) *state = ActorInfo::IdLoaded;
    // The callbacks are taken out of the record first: one of them may unload this id, which would
    // otherwise destroy the list while it is being walked.
    std::vector<Callback> callbacks = std::move(info.OnLoaded);
    info.OnLoaded.clear();
    _loadedDict[id] = std::move(info);
    for (Callback& callback : callbacks)
        if (callback) callback();
}

// Takes one reference per call, also when the assets are loaded or on their way, so each
// successful call needs its own Unload. The callback may run before this returns, that is, before
// the caller knows the id.
int32_t ActorFactory::Preload(const std::string& prefabName, const std::optional<std::string>& aniCtrlName,
                              const std::optional<std::string>& lodName, Callback onFinish) {
    try {
        const int32_t id = GetId(prefabName, aniCtrlName, lodName);
        if (auto it = _loadedDict.find(id); it != _loadedDict.end()) {
            // Counted before the callback, so that an Unload made inside it cannot drop the record
            // under this caller.
            ++it->second.RefCnt;
            if (onFinish) onFinish();
            return id;
        }
        // Loads start only for the first caller; later ones join the pending record below.
        if (!_loadingDict.count(id)) StartLoads(id, NewRecord(id, prefabName, aniCtrlName, lodName));
        auto it = _loadingDict.find(id);
        if (it == _loadingDict.end()) {
            // Every load answered at once and completed the record during the starts.
            auto done = _loadedDict.find(id);
            if (done != _loadedDict.end()) ++done->second.RefCnt;
            if (onFinish) onFinish();
            return id;
        }
        // Queued before the check on the next line, which may complete the record and run the
        // callback at once.
        it->second.OnLoaded.push_back(std::move(onFinish));
        // If all loads answered during StartLoads, no further answer will come, so the first
        // caller has to trigger completion itself. With a count of 2 or more the loads are already
        // under way. The iterator may be dead after this call.
        if (++it->second.RefCnt == 1) _OnLoaded(id);
        return id;
    } catch (const std::exception& e) {
        // Exceptions end here: the caller gets 0, which GetId never hands out.
        engine::Log::ErrorF("[ActorFactory] Preload({}, {}, {})出错", prefabName, Text(aniCtrlName), Text(lodName));
        engine::Log::Exception(e.what());
        Traceback();
        return 0;
    }
}

// Builds the LOD name from the prefab's: "hero" with level 2 asks for "hero_LOD2". A LOD template
// is therefore part of the set each time; use the other overload to go without.
int32_t ActorFactory::Preload(const std::string& prefabName, const std::optional<std::string>& aniCtrlName,
                              int32_t lodLevel, Callback onFinish) {
    return Preload(prefabName, aniCtrlName, prefabName + "_LOD" + std::to_string(lodLevel), std::move(onFinish));
}

// Completes the record within the call, but does not load the prefab: its pool must exist
// beforehand, or IsOk fails and the record stays in _loadingDict, where Get refuses it.
int32_t ActorFactory::PreloadSync(const std::string& prefabName, const std::optional<std::string>& aniCtrlName,
                                  const std::optional<std::string>& lodName) {
    try {
        const int32_t id = GetId(prefabName, aniCtrlName, lodName);
        if (auto it = _loadedDict.find(id); it != _loadedDict.end()) {
            ++it->second.RefCnt;
            return id;
        }
        ActorInfo* info = nullptr;
        if (auto it = _loadingDict.find(id); it != _loadingDict.end()) {
            engine::Log::ErrorF("[ActorFactory] 不应该同步、异步混用！{},{},{}", prefabName, Text(aniCtrlName),
                                Text(lodName));
            Traceback();
            info = &it->second;
        } else {
            info = &NewRecord(id, prefabName, aniCtrlName, lodName);
        }
        // IdNotLoad, as no prefab reference is taken here; Unload then leaves the prefab alone.
        info->PrefabId = ActorInfo::IdNotLoad;
        if (info->AniCtrlName)
            info->AniCtrl =
                engine::Handle<engine::AnimatorController>(SyncLoadMgr::Inst().GetAniCtrl(*info->AniCtrlName));
        info->AniCtrlId = ActorInfo::IdNotLoad;
        if (info->LodName) {
            info->LodId = ActorInfo::IdLoaded;
            TakeLodAsset(*info, ResourceModule::LoadPrefabSync(*info->LodName));
        } else {
            info->LodId = ActorInfo::IdNotLoad;
        }
        // The count goes up before _OnLoaded, because info points into _loadingDict and is dead
        // once the record has moved.
        ++info->RefCnt;
        _OnLoaded(id);
        return id;
    } catch (const std::exception& e) {
        engine::Log::ErrorF("[ActorFactory] PreloadSync({}, {}, {})出错", prefabName, Text(aniCtrlName), Text(lodName));
        engine::Log::Exception(e.what());
        Traceback();
        return 0;
    }
}

// Spawns an actor from a loaded record, and answers nullptr when the record is pending, unknown or
// the spawn fails. It does not touch the reference count: the caller's preload must stay in force
// as long as the actor is used.
ActorCtrl* ActorFactory::Get(int32_t id, int32_t formId, int32_t forceId, float x, float y, float z, float dirX,
                             float dirY, int32_t scale, const std::string& layer) {
    try {
        auto it = _loadedDict.find(id);
        if (it == _loadedDict.end()) {
            if (auto loading = _loadingDict.find(id); loading != _loadingDict.end())
                engine::Log::ErrorF("所需资源还没有预加载未完成：{}，{}，{}", loading->second.PrefabName,
                                    Text(loading->second.AniCtrlName), Text(loading->second.LodName));
            else
                engine::Log::Error("所需资源没有预加载过，检查逻辑：" + std::to_string(id));
            Traceback();
            return nullptr;
        }
        const ActorInfo& info = it->second;
        ActorCtrl* actor = ActorSpawn::LoadPrefabSyncAndCreateActorCtrl(formId, forceId, x, y, z, dirX, dirY,
                                                                        info.PrefabName, scale, layer);
        if (!actor) return nullptr;
        // Release takes the LOD assets and the controller off again, so they are put on at each
        // Get, also when the pool hands out a used instance. A refused template gives null here
        // and the actor keeps its own look.
        if (ActorRenderAssets* lod = info.LodAsset.Get()) {
            lod->Replace(actor->ModelNode(), actor);
            actor->RefreshMaterialParams();
        }
        if (info.AniCtrl)
            if (engine::Animator* animator = actor->Animator()) animator->runtimeAnimatorController = info.AniCtrl;
        // Written last, so only an actor that was fully set up counts as managed. Assigning also
        // replaces an entry left from an earlier use of the same pooled controller.
        _actorCtrl2Id[actor] = id;
        return actor;
    } catch (const std::exception& e) {
        engine::Log::ErrorF("获取单位出错：{}", id);
        engine::Log::Exception(e.what());
        Traceback();
        return nullptr;
    }
}

// Undoes Get and hands the actor back. Only actors made by Get are accepted.
void ActorFactory::Release(ActorCtrl* actor) {
    auto it = actor ? _actorCtrl2Id.find(actor) : _actorCtrl2Id.end();
    if (it == _actorCtrl2Id.end()) {
        engine::Log::ErrorF("[ActorFactory] 释放ActorCtrl[{}]出错，该对象没有被ActorFactory管理！",
                            actor ? actor->sceneObject()->name() : "null");
        Traceback();
        return;
    }
    const int32_t id = it->second;
    // Erased at once, so a second Release of the same actor ends in the error above instead of
    // returning it twice.
    _actorCtrl2Id.erase(it);
    actor->ResetEffect();
    // What to undo is read from the record. Once that has been unloaded, the controller and LOD
    // steps are skipped, hence the order: actors first, Unload after.
    if (auto record = _loadedDict.find(id); record != _loadedDict.end()) {
        if (record->second.AniCtrlName) {
            SyncLoadMgr::Inst().ReleaseAniClip(actor);
            if (engine::Animator* animator = actor->Animator()) animator->runtimeAnimatorController = {};
        }
        if (record->second.LodName)
            if (ActorRenderAssets* lod = record->second.LodAsset.Get()) lod->Detach(actor->ModelNode(), actor);
    }
    // Comes last, since after it the instance may be back in its pool, ready for another user.
    actor->Release();
}

namespace {
// A positive state cancels its pending load, a loaded one gives its asset back.
void Drop(int32_t state, const std::optional<std::string>& name, bool isController) {
    // IdNotLoad matches neither branch: nothing was taken, so nothing is given back.
    if (state > 0) {
        ResourceModule::CloseCallBack(state);
    } else if (state == ActorInfo::IdLoaded && name) {
        if (isController)
            SyncLoadMgr::Release<engine::AnimatorController>(*name);
        else
            ResourceModule::ReleaseResource(*name, false);
    }
}
}  // namespace

// Gives back count references, for a loaded or a still pending record; an unknown id is ignored.
// Example: after three preloads, Unload(id, 2) leaves 1 and changes nothing else, and Unload(id,
// 1) reaches 0 and drops the assets. The count must land on exactly zero, so never give back more
// than was taken.
void ActorFactory::Unload(int32_t id, int32_t count) {
    auto loaded = _loadedDict.find(id);
    ActorInfo* info = loaded != _loadedDict.end() ? &loaded->second : nullptr;
    if (!info)
        if (auto loading = _loadingDict.find(id); loading != _loadingDict.end()) info = &loading->second;
    if (!info) return;
    info->RefCnt -= count;
    if (info->RefCnt != 0) return;
    Drop(info->PrefabId, info->PrefabName, false);
    Drop(info->LodId, info->LodName, false);
    Drop(info->AniCtrlId, info->AniCtrlName, true);
    // Erased after the drops, because info points into one of the two dictionaries. Callbacks
    // still waiting on a pending record go with it and are not run.
    _loadedDict.erase(id);
    _loadingDict.erase(id);
}

// Ends all records whatever their counts. Actors still out are not released, and Release refuses
// them afterwards, so hand them back before this call.
void ActorFactory::Clear() {
    auto line = [](const ActorInfo& info) {
        return "[资源卸载异常]PrefabName=" + info.PrefabName + ",LodName=" + Text(info.LodName) +
               ",AniCtrlName=" + Text(info.AniCtrlName);
    };
    // A record still present here was preloaded more often than unloaded, so each is named in the
    // log before it goes.
    for (const auto& [id, info] : _loadedDict) engine::Log::Error(line(info) + ",检查对应的卸载");
    for (const auto& [id, info] : _loadingDict) engine::Log::Error(line(info) + ",存在正在加载的资源，检查对应的卸载");
    // Pending loads are cancelled before the records go, and their callbacks never run.
    for (const auto& [id, info] : _loadingDict)
        for (int32_t state : {info.PrefabId, info.LodId, info.AniCtrlId})
            if (state > 0) ResourceModule::CloseCallBack(state);
    for (const auto& [id, info] : _loadedDict) {
        if (info.PrefabId == ActorInfo::IdLoaded) ResourceModule::ReleaseResource(info.PrefabName, false);
        if (info.LodId == ActorInfo::IdLoaded && info.LodName) ResourceModule::ReleaseResource(*info.LodName, false);
        if (info.AniCtrlId == ActorInfo::IdLoaded && info.AniCtrlName)
            SyncLoadMgr::Release<engine::AnimatorController>(*info.AniCtrlName);
    }
    _loadingDict.clear();
    _loadedDict.clear();
    _actorCtrl2Id.clear();
    engine::Log::Info("[ActorFactory.Clear]清理结束");
}

// ---- spawns ----

namespace {

// Turns a direction on the ground into a rotation; dirY is the world z part. Example: (3, 4)
// becomes (3, 0, 4), squared length 25, normalized to (0.6, 0, 0.8). A direction shorter than
// about 1e-6 gives no rotation, since normalizing zero would yield NaN.
glm::quat Facing(float dirX, float dirY) {
    const glm::vec3 forward(dirX, 0.0f, dirY);
    if (glm::dot(forward, forward) < 1e-12f) return glm::quat(1, 0, 0, 0);
    // Local +z onto the horizontal direction.
    return glm::quatLookAtLH(glm::normalize(forward), glm::vec3(0, 1, 0));
}

// Runs after each spawn, for new and reused instances alike, so scale, layer and release function
// are set afresh.
ActorCtrl* SetUp(const std::string& name, engine::SceneObject* instance, SceneObjectPool* pool, int32_t formationId,
                 int32_t forceId, int32_t modelScale, const std::string& layer) {
    const float scale = static_cast<float>(modelScale) / ResourceModuleHelper::ScaleFixParam;
    instance->transform()->SetLocalScale(glm::vec3(scale));
    // The template's own controller carries its authored settings; one is added only for a template without.
    ActorCtrl* actor = instance->GetComponent<ActorCtrl>();
    if (!actor) {
        engine::Log::WarningF("[ActorFactory] template {} carries no ActorCtrl; one is added with its defaults", name);
        actor = instance->AddComponent<ActorCtrl>();
    }
    actor->SetActorLayer(layer);
    // Held weakly, so that an actor does not keep the token alive. Once the token has expired the
    // raw pool pointer must not be used: the check comes first and the function answers false
    // without touching the pool.
    std::weak_ptr<const void> alive = ScriptLifeToken(pool);
    actor->SetReleaseFunc([pool, alive](engine::SceneObject* o) { return !alive.expired() && pool->UnSpawn(o); });
    actor->Initialize(formationId, forceId);
    return actor;
}

}  // namespace

ActorCtrl* ActorSpawn::LoadPrefabSyncAndCreateActorCtrl(int32_t formationId, int32_t forceId, float x, float y, float z,
                                                        float dirX, float dirY, const std::string& name,
                                                        int32_t modelScale, const std::string& layer) {
    // A missing pool is only reported; the spawn goes on and asks for one below.
    if (!PoolExists(name)) {
        engine::Log::Error("[LoadPrefabSyncAndCreateActorCtrl]pool not exist:" + name);
        if (ActorFactory::traceback) ActorFactory::traceback();
    }
    SceneObjectPool* pool =
        ResourceModule::CreateSceneObjectPool(name, nullptr, Battle::BattleEngine::GetActorRoot(), 1);
    if (!pool) {
        engine::Log::Error("CreateActor:kPool == null");
        return nullptr;
    }
    engine::SceneObject* instance = pool->Spawn(glm::vec3(x, y, z), Facing(dirX, dirY));
    if (!instance) {
        engine::Log::Error("CreateActor Spawn failed:" + name);
        return nullptr;
    }
    return SetUp(name, instance, pool, formationId, forceId, modelScale, layer);
}

int32_t ActorSpawn::LoadPrefabAsyncAndCreateActorCtrl(int32_t formationId, int32_t forceId, float x, float y, float z,
                                                      float dirX, float dirY, const std::string& name,
                                                      int32_t modelScale, std::function<void(ActorCtrl*)> action,
                                                      const std::string& layer) {
    // Worked out now and captured by value along with the name, because the callback may run long
    // after the arguments are gone.
    const glm::quat rotation = Facing(dirX, dirY);
    const glm::vec3 position(x, y, z);
    return ResourceModuleHelper::LoadPrefabAsyncAndCreatePool(
        name,
        [=](SceneObjectPool* pool) {
            if (!pool) {
                engine::Log::Error("CreateActor:kPool == null");
                // The caller is told of a missing pool with nullptr, so action must cope with
                // that.
                if (action) action(nullptr);
                return;
            }
            engine::SceneObject* instance = pool->Spawn(position, rotation);
            if (!instance) {
                engine::Log::Error("CreateActor Spawn failed:" + name);
                return;
            }
            ActorCtrl* actor = SetUp(name, instance, pool, formationId, forceId, modelScale, layer);
            if (action) action(actor);
        },
        PoolRootType::ACTOR, false);
}

}  // namespace YarvGame::Actor

// ---- what the scripts see ----

YARV_LUA_PUBLISH(ActorFactory) {
    using YarvGame::Actor::ActorCtrl;
    using YarvGame::Actor::ActorFactory;
    using Name = std::optional<std::string>;
    // Lambdas fill in what scripts may leave out: Get falls back to scale 100 and layer
    // "Character", and Unload to one reference.
    engine::LuaClass<ActorFactory>("ActorFactory")
        .Static("GetId", &ActorFactory::GetId)
        .Static("Preload",
                [](const std::string& prefab, const Name& ctrl, int32_t level, std::function<void()> onFinish) {
                    return ActorFactory::Preload(prefab, ctrl, level, std::move(onFinish));
                })
        .Static("Preload",
                [](const std::string& prefab, const Name& ctrl, const Name& lod, std::function<void()> onFinish) {
                    return ActorFactory::Preload(prefab, ctrl, lod, std::move(onFinish));
                })
        .Static("PreloadSync", &ActorFactory::PreloadSync)
        .Static("Get",
                [](int32_t id, int32_t formId, int32_t forceId, float x, float y, float z, float dirX, float dirY,
                   std::optional<int32_t> scale, std::optional<std::string> layer) {
                    return ActorFactory::Get(id, formId, forceId, x, y, z, dirX, dirY, scale.value_or(100),
                                             layer.value_or("Character"));
                })
        .Static("Release", &ActorFactory::Release)
        .Static("Unload", [](int32_t id, std::optional<int32_t> count) { ActorFactory::Unload(id, count.value_or(1)); })
        .Static("Clear", &ActorFactory::Clear);

    // The actor spawns and the clip loads need the actor controller: published onto the resource classes here.
    using YarvGame::Actor::ActorSpawn;
    // Actors made through these two have no entry in _actorCtrl2Id, so ActorFactory.Release
    // reports an error for them; they go back through their own release function, set in SetUp.
    engine::LuaClass<YarvGame::ResourceModuleHelper>("YarvGame.ResourceModuleHelper")
        .Static("LoadPrefabSyncAndCreateActorCtrl", &ActorSpawn::LoadPrefabSyncAndCreateActorCtrl)
        .Static("LoadPrefabAsyncAndCreateActorCtrl", &ActorSpawn::LoadPrefabAsyncAndCreateActorCtrl);
    // ActorFactory.Release already calls ReleaseAniClip for an actor whose record names a
    // controller.
    engine::LuaClass<YarvGame::SyncLoadMgr>("YarvGame.SyncLoadMgr")
        .Method("LoadAniClip", [](YarvGame::SyncLoadMgr& self, const std::string& state,
                                  ActorCtrl* actor) { self.LoadAniClip(state, actor); })
        .Method("LoadAniClipAsync",
                [](YarvGame::SyncLoadMgr& self, const std::string& state, ActorCtrl* actor,
                   std::function<void()> onFinish) { self.LoadAniClipAsync(state, actor, std::move(onFinish)); })
        .Method("ReleaseAniClip", [](YarvGame::SyncLoadMgr& self, ActorCtrl* actor) { self.ReleaseAniClip(actor); });
}
