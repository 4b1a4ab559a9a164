#pragma once
// Synchronous loads for code that cannot wait a frame: the asset comes from the bundle the asset list
// names for it, opened under the loader's root referrer. The loader also fills the animation states of
// actors with clips loaded on demand (AniResCtrl): a state whose override is empty in its override
// controller plays nothing until its clip is bound, and the clips go again when the last actor on the
// controller lets go.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "assets/resource/ResourceModuleHelper.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Animator;
class SkinnedMeshRenderer;
class Transform;
}  // namespace engine

namespace YarvGame {

// What the clip loader reads of an actor; the actor controller implements it.
class IAniClipActor {
public:
    virtual ~IAniClipActor() = default;
    // The clip the actor's state-to-clip table names for the state, or none.
    virtual std::optional<std::string> GetAniClipName(const std::string& state) = 0;
    virtual engine::Animator* Animator() = 0;
};

class AniResCtrl {
public:
    struct AniInfo {
        engine::Handle<engine::AnimatorOverrideController> Ctrl;
        std::vector<std::string> LoadedClipNames;
        std::unordered_map<std::string, engine::Handle<engine::AnimationClip>> _overrides;
        // Base clips whose override the asset itself set: never unbound.
        std::set<const engine::AnimationClip*> _rawStates;
        int32_t RefCnt = 0;

        void SetStateClip(const std::string& stateName, engine::AnimationClip* clip);
    };
    struct LoadingInfo {
        int32_t Id = 0;
        int32_t LoadId = 0;
        std::vector<std::function<void()>> OnLoaded;
        bool done = false;
    };

    void LoadClip(const std::string& stateName, IAniClipActor* actor);
    // onFinish runs when the state's clip is there or the request cannot be served: at once when no load
    // is needed or possible, else once the load arrives.
    void LoadClipAsync(const std::string& stateName, IAniClipActor* actor, std::function<void()> onFinish);
    void ReleaseClip(IAniClipActor* actor);
    void Destroy();

    // Read access for diagnostics and tests.
    const AniInfo* InfoOf(const engine::AnimatorOverrideController* ctrl) const;
    size_t LoadingCount() const { return _loadingInfos.size(); }

private:
    engine::AnimatorOverrideController* OverrideOf(IAniClipActor* actor) const;
    AniInfo& _GetClipInfo(engine::AnimatorOverrideController* ctrl);
    void Count(IAniClipActor* actor, engine::AnimatorOverrideController* ctrl);
    void _UnloadAniCtrl(engine::AnimatorOverrideController* ctrl);

    std::unordered_map<int32_t, AniInfo> _aniInfoCache;
    std::unordered_map<IAniClipActor*, engine::Handle<engine::AnimatorOverrideController>> _actor2AniCtrl;
    // Keyed by the (state, actor, controller id) triple itself, so two requests never share an entry by chance.
    std::map<std::tuple<std::string, const IAniClipActor*, int32_t>, LoadingInfo> _loadingInfos;
    int32_t nextLoadingId_ = 0;
};

// Shared so that a script handle to a destroyed instance reads as gone instead of pointing at freed memory.
class SyncLoadMgr : public std::enable_shared_from_this<SyncLoadMgr> {
public:
    // The one instance, made when missing; Destroy drops it (the game manager's teardown) and the next
    // Inst makes a new one.
    static SyncLoadMgr& Inst();
    static bool HasInstance() { return static_cast<bool>(_inst); }
    static void Destroy();

    template <class T>
    static T* LoadSync(const std::string& assetName) {
        return dynamic_cast<T*>(LoadSync(assetName, T::StaticKind));
    }
    template <class T>
    static void Release(const std::string& assetName) {
        Release(assetName, T::StaticKind);
    }

    static engine::Object* LoadSync(const std::string& assetName, engine::AssetKind kind);
    // Drops one root reference of the asset's bundle.
    static void Release(const std::string& assetName, engine::AssetKind kind);

    // Makes (or counts once more) the pool of the template under the root of that type; the pool then
    // holds the bundle alone.
    void LoadPrefab(const std::string& name, PoolRootType rootType);
    void ReleasePrefab(const std::string& name);

    void LoadAniClip(const std::string& stateName, IAniClipActor* actor) { _aniCtrl.LoadClip(stateName, actor); }
    void LoadAniClipAsync(const std::string& stateName, IAniClipActor* actor, std::function<void()> onFinish) {
        _aniCtrl.LoadClipAsync(stateName, actor, std::move(onFinish));
    }
    void ReleaseAniClip(IAniClipActor* actor) { _aniCtrl.ReleaseClip(actor); }

    void LoadAniCtrl(const std::string& ctrlName);
    void ReleaseAniCtrl(const std::string& ctrlName);
    // The controller last loaded under the name while it still exists; a freed one is forgotten.
    engine::AnimatorController* GetAniCtrl(const std::string& ctrlName);

    AniResCtrl& AniCtrl() { return _aniCtrl; }

    static inline std::shared_ptr<SyncLoadMgr> _inst;

private:
    AniResCtrl _aniCtrl;
    std::unordered_map<std::string, engine::Handle<engine::AnimatorController>> _name2AniCtrl;
};

// Binds the skinned meshes under its object to the bones of the same names in another object's hierarchy.
class ShareBones : public engine::Component {
public:
    engine::Handle<engine::SceneObject> target;
    std::vector<engine::SkinnedMeshRenderer*> selfSkins;

    void Start() override;

private:
    std::vector<engine::Handle<engine::Transform>> bonesTrans;
};

}  // namespace YarvGame
