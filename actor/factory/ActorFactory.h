#pragma once
// The scripts' way to put actors on screen. An actor is named by a triple (template, animator controller,
// level-of-detail render assets); a preload of the triple yields an id and counts a reference, any number of
// instances are then got for the id and released, and the id is finally unloaded. One record per id keeps
// the load states and the count; one map keeps which id each live instance came from. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "actor/factory/ActorRenderAssets.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Object.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::Actor {

class ActorCtrl;

struct ActorInfo {
    // Load states: not started, not needed (or not loaded here), loaded; a positive value is the callback id
    // of a pending load.
    static constexpr int32_t IdNotStarted = -1;
    static constexpr int32_t IdNotLoad = -2;
    static constexpr int32_t IdLoaded = 0;

    std::string PrefabName;
    std::optional<std::string> AniCtrlName;
    std::optional<std::string> LodName;
    int32_t PrefabId = IdNotStarted;
    int32_t AniCtrlId = IdNotStarted;
    int32_t LodId = IdNotStarted;
    std::vector<std::function<void()>> OnLoaded;
    engine::Handle<engine::AnimatorController> AniCtrl;
    engine::Handle<ActorRenderAssets> LodAsset;
    // The LOD template came without render assets (or not at all): reported once, and the record completes
    // without them rather than waiting for assets that never come.
    bool LodRefused = false;
    int32_t RefCnt = 0;

    bool IsOk() const;
};

class ActorFactory {
public:
    using Callback = std::function<void()>;

    // Logs the scripts' call stack after a failure (the script host fills it).
    static inline engine::Slot<void()> traceback{"ActorFactory.traceback", "yarv_startup_api"};

    // Distinct non-zero ids per run: equal triples share one, different ones never do.
    static int32_t GetId(const std::string& prefabName, const std::optional<std::string>& aniCtrlName,
                         const std::optional<std::string>& lodName);
    static int32_t Preload(const std::string& prefabName, const std::optional<std::string>& aniCtrlName,
                           const std::optional<std::string>& lodName, Callback onFinish);
    // The LOD template of a level is the template name + "_LOD" + the level.
    static int32_t Preload(const std::string& prefabName, const std::optional<std::string>& aniCtrlName,
                           int32_t lodLevel, Callback onFinish);
    static int32_t PreloadSync(const std::string& prefabName, const std::optional<std::string>& aniCtrlName,
                               const std::optional<std::string>& lodName);
    static ActorCtrl* Get(int32_t id, int32_t formId, int32_t forceId, float x, float y, float z, float dirX,
                          float dirY, int32_t scale = 100, const std::string& layer = "Character");
    static void Release(ActorCtrl* actor);
    static void Unload(int32_t id, int32_t count = 1);
    static void Clear();

    // Read access for diagnostics and tests.
    static const ActorInfo* Loading(int32_t id);
    static const ActorInfo* Loaded(int32_t id);
    static size_t LiveCount() { return _actorCtrl2Id.size(); }

private:
    static ActorInfo& NewRecord(int32_t id, const std::string& prefabName,
                                const std::optional<std::string>& aniCtrlName,
                                const std::optional<std::string>& lodName);
    static void StartLoads(int32_t id, ActorInfo& info);
    static void _OnLoaded(int32_t id);
    static void TakeLodAsset(ActorInfo& record, engine::SceneObject* lodTemplate);
    static void Traceback();

    static inline std::unordered_map<int32_t, ActorInfo> _loadingDict;
    static inline std::unordered_map<int32_t, ActorInfo> _loadedDict;
    static inline std::unordered_map<const ActorCtrl*, int32_t> _actorCtrl2Id;
    static inline std::map<std::tuple<std::string, std::optional<std::string>, std::optional<std::string>>, int32_t>
        ids_;
};

// The two actor spawns of the resource helper: an instance from the template's pool, placed, scaled by
// modelScale / ScaleFixParam, layered, given its pool's return and initialised.
class ActorSpawn {
public:
    static ActorCtrl* LoadPrefabSyncAndCreateActorCtrl(int32_t formationId, int32_t forceId, float x, float y, float z,
                                                       float dirX, float dirY, const std::string& name,
                                                       int32_t modelScale, const std::string& layer);
    // The action gets the actor, or none when the load gave no pool; a pool that spawns nothing calls nothing.
    static int32_t LoadPrefabAsyncAndCreateActorCtrl(int32_t formationId, int32_t forceId, float x, float y, float z,
                                                     float dirX, float dirY, const std::string& name,
                                                     int32_t modelScale, std::function<void(ActorCtrl*)> action,
                                                     const std::string& layer);
};

}  // namespace YarvGame::Actor
