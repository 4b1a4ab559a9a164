/*
 * Creates bubbles from pooled prefabs, drives the components on them and returns them to their
 * pools. BubbleManager spawns an instance, synchronously or after an asynchronous load, and
 * Prepare resets it, hangs it under the shared root and ties its release to the pool. From then on
 * BubbleInfo passes wake, late update, refresh and release on to its component list, which holds
 * handles because members can be destroyed at any time. The components size, move or turn the
 * bubble relative to the main scene camera or a target.
 */
#include "ui_widgets/bubbles/Bubbles.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "assets/pool/PoolModule.h"
#include "assets/pool/SceneObjectPool.h"
#include "assets/resource/LocalResources.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "host/lua/Util.h"
#include "scene/camera/CameraModule.h"

namespace YarvGame::UI {

// The result can be null, so callers test it before use.
engine::Camera* MainSceneCamera() { return CameraModule::Instance()->RealCamera(); }

// ---- components ----

BubbleInfo* BubbleComponentBase::GetBubbleInfo() {
    // Searched on first use and kept until release, which saves a walk up the parents on every
    // call.
    if (!m_bubbleInfo) m_bubbleInfo = engine::Handle<BubbleInfo>(sceneObject()->GetComponentInParent<BubbleInfo>());
    return m_bubbleInfo.Get();
}

// The hook runs before the cached handle is cleared, so it can still use GetBubbleInfo. Clearing
// it makes a reused instance look up its bubble afresh.
void BubbleComponentBase::OnBubbleRelease(BubbleInfo* info) {
    BubbleRelease(info);
    m_bubbleInfo = nullptr;
}

// Catches components that were not there when the bubble built its list, such as ones added later.
// For those already listed, AddBubbleComponent returns early, so they are not woken twice.
void BubbleComponentBase::Start() {
    if (BubbleInfo* info = GetBubbleInfo()) info->AddBubbleComponent(this);
}

void BubbleComponentBase::OnDestroy() {
    if (BubbleInfo* info = GetBubbleInfo()) info->RemoveBubbleComponent(this);
}

// Builds the list anew, so entries from an earlier use do not carry over.
void BubbleInfo::OnCreate() {
    components_.clear();
    for (auto* c : sceneObject()->GetComponentsInChildren<IBubbleComponent>()) components_.emplace_back(c);
    // A component may remove itself from the list while it wakes: walk a copy.
    auto woken = components_;
    for (auto& c : woken)
        if (IBubbleComponent* component = c.Get()) component->OnBubbleAwake(this);
}

void BubbleInfo::AddBubbleComponent(IBubbleComponent* component) {
    if (!component) return;
    for (auto& c : components_)
        if (c.Get() == component) return;
    // Listed before it is woken, so if waking leads to another add of the same component, the
    // duplicate check above stops it.
    components_.emplace_back(component);
    component->OnBubbleAwake(this);
}

void BubbleInfo::RemoveBubbleComponent(IBubbleComponent* component) {
    std::erase_if(components_, [component](const engine::Handle<IBubbleComponent>& c) { return c.Get() == component; });
}

void BubbleInfo::LateUpdate() {
    // Walks by index and reads the size each time, because an update may add a component and make
    // the vector reallocate, which would invalidate iterators.
    for (size_t i = 0; i < components_.size(); ++i) {
        IBubbleComponent* c = components_[i].Get();
        if (c && c->IsBubbleEnabled()) c->OnBubbleUpdate(this);
    }
}

// Unlike LateUpdate, this does not ask IsBubbleEnabled, so disabled components are refreshed too.
void BubbleInfo::Refresh() {
    for (size_t i = 0; i < components_.size(); ++i)
        if (IBubbleComponent* c = components_[i].Get()) c->Refresh(this);
}

// A bubble that is not Alive returns at once, and its components get no notice. Otherwise the pool
// release comes first, so OnBubbleRelease must not count on running before it.
void BubbleInfo::Release() {
    if (!Alive()) return;
    PoolCtrl::Release();
    for (size_t i = 0; i < components_.size(); ++i)
        if (IBubbleComponent* c = components_[i].Get()) c->OnBubbleRelease(this);
}

void BubbleAutoSize::BubbleAwake(BubbleInfo* info) {
    m_camera = engine::Handle<engine::Camera>(MainSceneCamera());
    m_canvasGroup = engine::Handle<engine::CanvasGroup>(sceneObject()->GetComponent<engine::CanvasGroup>());
    // Runs one update at once so that the bubble does not show at its authored scale until the
    // next late update.
    BubbleUpdate(info);
}

// Scales by depth in three ranges that meet at their edges. With MinZoomDis 10, MaxZoomDis 20 and
// MaxScale 1, k is 0.5: depth 5 gives 0.25, 10 gives 0.5, 15 gives 0.75, 20 gives 1 and 40 gives
// 2.
void BubbleAutoSize::BubbleUpdate(BubbleInfo*) {
    // Both at zero would make k a division of zero by zero. The check runs on every update, so the
    // error repeats until the distances are set.
    if (MaxZoomDis == 0 && MinZoomDis == 0) {
        engine::Log::Error("\"最大缩放距离\"和\"最小缩放距离\"均未配置");
        return;
    }
    if (MaxZoomDis < MinZoomDis) {
        engine::Log::Error("配置的\"最大缩放距离\"小于\"最小缩放距离\"");
        return;
    }
    engine::Camera* camera = m_camera.Get();
    if (!camera) return;
    const engine::Transform* eye = camera->transform();
    // Depth along the view direction, not straight distance: an offset of (3, 0, 4) from a camera
    // facing +Z counts as 4, not 5. Moving sideways therefore leaves the scale alone, and abs
    // treats points behind the camera like those in front.
    const float depth = std::abs(glm::dot(transform()->position() - eye->position(), eye->forward()));
    fPointerDepth = depth;
    // The scale at MinZoomDis, used by both the near and the middle range so that there is no jump
    // between them.
    const float k = MaxScale * MinZoomDis / MaxZoomDis;
    float scale;
    float alphaStep;
    if (depth < MinZoomDis) {
        // The ratio stops at one half, so a bubble very close to the camera never shrinks below k
        // / 2.
        scale = k * std::max(depth / MinZoomDis, 0.5f);
        alphaStep = -5.0f;
    } else {
        scale = depth > MaxZoomDis ? depth / MaxZoomDis
                                   : 1.0f + (MaxZoomDis - depth) * (k - 1.0f) / (MaxZoomDis - MinZoomDis);
        alphaStep = 5.0f;
    }
    // Alpha moves by 5 per second, so a full fade takes 0.2 seconds at any frame rate: out when
    // nearer than MinZoomDis, back in beyond it.
    if (engine::CanvasGroup* group = m_canvasGroup.Get())
        group->alpha = std::clamp(group->alpha + alphaStep * engine::Time::deltaTime(), 0.0f, 1.0f);
    transform()->SetLocalScale(Mirror ? scale * mirrorScale : glm::vec3(scale));
}

// Offset is added along the world axes and does not turn with the target. Once the target is gone
// the bubble stays where it was.
void BubbleFollowTarget::Follow() {
    if (engine::Transform* target = Target.Get()) transform()->SetPosition(target->position() + Offset);
}

void BubbleRotateToCamera::BubbleAwake(BubbleInfo*) {
    if (RotateAwake) Rotate();
}

void BubbleRotateToCamera::Rotate() {
    // Taken again on each call, so a change of main camera is picked up.
    m_camera = engine::Handle<engine::Camera>(MainSceneCamera());
    engine::Camera* camera = m_camera.Get();
    if (!camera) return;
    if (!ConstraintX && !ConstraintY && !ConstraintZ) {
        // All three angles are the camera's: its rotation as it is, without the round trip through angles
        // (the per-frame cost of every bubble).
        transform()->SetRotation(camera->transform()->rotation());
        return;
    }
    // A constrained axis keeps the bubble's own angle. With only ConstraintY set, own angles (0,
    // 90, 0) and camera angles (30, 45, 0) give (30, 90, 0).
    const glm::vec3 own = transform()->eulerAngles();
    const glm::vec3 eye = camera->transform()->eulerAngles();
    eulerAngles = glm::vec3(ConstraintX ? own.x : eye.x, ConstraintY ? own.y : eye.y, ConstraintZ ? own.z : eye.z);
    transform()->SetEulerAngles(eulerAngles);
}

// Turns the bubble's forward axis towards the camera's position, whereas BubbleRotateToCamera
// copies the camera's angles. Bubbles at different places thus get different rotations.
void BubbleRotateToCameraV2::Rotate() {
    m_camera = engine::Handle<engine::Camera>(MainSceneCamera());
    engine::Camera* camera = m_camera.Get();
    if (!camera) return;
    const glm::vec3 dir = camera->transform()->position() - transform()->position();
    // At the camera's exact position there is no direction, and normalizing a zero vector would
    // yield NaN.
    if (glm::dot(dir, dir) <= 0.0f) return;
    transform()->SetRotation(glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0)));
}

// ---- manager ----

engine::Handle<BubbleManager> BubbleManager::instance_;

// Null before a manager wakes and after it is destroyed.
BubbleManager* BubbleManager::Instance() { return instance_.Get(); }

void BubbleManager::Awake() {
    // Set before the root is loaded, so the manager can be reached even when the prefab is
    // missing; root_ is then not set here.
    instance_ = engine::Handle<BubbleManager>(this);
    poolDict_.clear();
    auto* prefab = LocalResources::Load<engine::SceneObject>(kRootPath);
    engine::SceneObject* go = prefab ? engine::Instantiate(prefab) : nullptr;
    if (!go) {
        engine::Log::Error("[BubbleManager]:缺少项目基础资源 3DGUIRoot");
        return;
    }
    std::string name = go->name();
    // Removes every occurrence of the seven-character suffix, so "A(Clone)(Clone)" becomes "A".
    for (size_t at; (at = name.find("(Clone)")) != std::string::npos;) name.erase(at, 7);
    go->SetName(name);
    engine::DontDestroyOnLoad(go);
    root_ = engine::Handle<engine::Transform>(go->transform());
    if (auto* canvas = go->GetComponent<engine::Canvas>())
        canvas->worldCamera = engine::Handle<engine::Camera>(MainSceneCamera());
}

// Clears the handle only if it still points here, so an older manager's end does not unset a newer
// one.
void BubbleManager::OnDestroy() {
    if (instance_.Get() == this) instance_ = nullptr;
}

// Shared last step of both creation paths; instance must not be null. A pooled instance may still
// carry the transform of its last use, hence the reset. Initialize comes last, once parent, canvas
// and release function are in place.
BubbleInfo* BubbleManager::Prepare(engine::SceneObject* instance, const std::string& name, SceneObjectPool* pool) {
    engine::Transform* t = instance->transform();
    t->SetParent(root_.Get(), false);
    t->SetLocalPosition(glm::vec3(0));
    t->SetLocalScale(glm::vec3(1));
    t->SetLocalRotation(glm::quat(1, 0, 0, 0));
    if (!name.empty()) instance->SetName(name);
    auto* info = instance->GetComponent<BubbleInfo>();
    if (!info) info = instance->AddComponent<BubbleInfo>();
    // An authored canvas is left as it is; the raycaster is added only along with a new canvas.
    if (!instance->GetComponent<engine::Canvas>()) {
        instance->AddComponent<engine::Canvas>()->overrideSorting = true;
        instance->AddComponent<engine::GraphicRaycaster>();
    }
    // The lambda holds a raw pool pointer that a bubble may outlive. The life token is tested
    // first, so with the pool gone the function returns false and never touches it.
    info->SetReleaseFunc([pool, life = ScriptLifeToken(pool)](engine::SceneObject* obj) {
        return !life.expired() && pool->UnSpawn(obj);
    });
    info->Initialize(false);
    return info;
}

// Pools are keyed by prefab name, so two prefabs with the same name share one entry. If the name
// was already loaded asynchronously, the error is logged but creation goes on.
BubbleInfo* BubbleManager::CreateBubbleInfo(engine::SceneObject* prefab, const std::string& name, int initCount) {
    if (!prefab) return nullptr;
    const std::string poolName = prefab->name();
    auto it = poolDict_.find(poolName);
    if (it == poolDict_.end())
        poolDict_.emplace(poolName, BubblePool{0, false});
    else if (it->second.isAsync)
        engine::Log::Error(poolName + "存在异步加载的情况，请检查调用的地方");
    PoolModule* pools = ResourceModule::GetPoolModule();
    // Without a root no pool is created and the method returns below, which is why root_ can later
    // be read without another test.
    engine::SceneObject* parent = root_ ? root_->sceneObject() : nullptr;
    SceneObjectPool* pool =
        pools && parent ? pools->CreatePool(poolName, prefab, initCount, false, parent, 10) : nullptr;
    if (!pool) {
        engine::Log::Error("[BubbleManager]CreateBubbleInfo:kPool == null");
        return nullptr;
    }
    engine::SceneObject* instance = pool->Spawn(root_->position(), glm::quat(1, 0, 0, 0));
    if (!instance) {
        engine::Log::Error("[BubbleManager]Create prefab Spawn failed:" + prefab->name());
        return nullptr;
    }
    return Prepare(instance, name, pool);
}

// Each request on an asynchronous entry adds one reference before the load finishes, so three
// requests need three calls of ClearPoolByName before the entry goes.
int32_t BubbleManager::CreateBubbleInfo(const std::string& prefabName, const std::string& name,
                                        NativeCallback callback) {
    auto it = poolDict_.find(prefabName);
    if (it != poolDict_.end())
        it.value().refCount += 1;
    else
        poolDict_.emplace(prefabName, BubblePool{1, true});
    // The load may finish after the manager is destroyed; a handle turns null then, where a
    // captured this would dangle.
    engine::Handle<BubbleManager> self(this);
    return ResourceModule::LoadPrefabAsyncAndCreatePool(
        prefabName,
        [self, name, callback = std::move(callback)](SceneObjectPool* pool) {
            BubbleManager* manager = self.Get();
            if (!pool || !manager) {
                engine::Log::Error("[BubbleManager]LoadPrefabAsyncAndCreatePool:pool == null");
                return;
            }
            engine::SceneObject* instance = pool->Spawn(glm::vec3(0), glm::quat(1, 0, 0, 0));
            if (!instance) {
                // Left open by the synchronous path's rule: logged the same way, and no callback.
                engine::Log::Error("[BubbleManager]Create prefab Spawn failed:" + pool->Name());
                return;
            }
            BubbleInfo* info = manager->Prepare(instance, name, pool);
            if (callback) callback(info);
        },
        root_ ? root_->sceneObject() : nullptr);
}

// Switches the root only, so each bubble keeps its own active flag and returns to it when the root
// is shown again.
void BubbleManager::SetAllShow(bool isShow) {
    if (engine::Transform* r = root_.Get()) r->sceneObject()->SetActive(isShow);
}

// An asynchronous entry gives back one reference and one resource load per call; a synchronous one
// is dropped and its pool cleared outright. poolName is read after the erase, so it must not refer
// to a key inside poolDict_.
void BubbleManager::ClearPoolByName(bool bImmediately, const std::string& poolName) {
    auto it = poolDict_.find(poolName);
    if (it == poolDict_.end()) return;
    if (it->second.isAsync) {
        it.value().refCount -= 1;
        if (it->second.refCount <= 0) poolDict_.erase(it);
        ResourceModule::ReleaseResource(poolName, bImmediately);
    } else {
        poolDict_.erase(it);
        if (PoolModule* pools = ResourceModule::GetPoolModule()) pools->Clear(bImmediately, poolName);
    }
}

void BubbleManager::ClearAll(bool bImmediately) {
    // Sent before any pool is cleared, giving Lua listeners the chance to let go of their bubbles
    // first.
    LuaFramework::Util::CallMethod("EventManager", "OnGlobalEvent", {engine::LuaValue("OnReleaseAll3DUINode")});
    // Names are copied because ClearPoolByName erases entries, which would upset a loop over the
    // map and the key passed in.
    std::vector<std::string> names;
    names.reserve(poolDict_.size());
    for (const auto& [name, pool] : poolDict_) names.push_back(name);
    for (const auto& name : names) ClearPoolByName(bImmediately, name);
    poolDict_.clear();
}

}  // namespace YarvGame::UI

// A C++ method pointer does not carry default arguments, so each argument count a script may use
// has its own lambda.
YARV_LUA_PUBLISH(YarvGame_UI_Bubbles) {
    using namespace YarvGame::UI;
    using engine::SceneObject;
    engine::LuaClass<BubbleManager>("BubbleManager")
        .Base<engine::Component>()
        .StaticProperty("Instance", &BubbleManager::Instance)
        .Property("root", &BubbleManager::root, &BubbleManager::SetRoot)
        .Method("CreateBubbleInfo", [](BubbleManager& m, SceneObject* prefab) { return m.CreateBubbleInfo(prefab); })
        .Method("CreateBubbleInfo", [](BubbleManager& m, SceneObject* prefab,
                                       const std::string& name) { return m.CreateBubbleInfo(prefab, name); })
        .Method("CreateBubbleInfo", [](BubbleManager& m, SceneObject* prefab, const std::string& name,
                                       int count) { return m.CreateBubbleInfo(prefab, name, count); })
        .Method("CreateBubbleInfoAsync",
                [](BubbleManager& m, const std::string& prefab) { return m.CreateBubbleInfoAsync(prefab); })
        .Method("CreateBubbleInfoAsync", [](BubbleManager& m, const std::string& prefab,
                                            const std::string& name) { return m.CreateBubbleInfoAsync(prefab, name); })
        .Method("CreateBubbleInfoAsync",
                [](BubbleManager& m, const std::string& prefab, const std::string& name,
                   BubbleManager::NativeCallback callback) { return m.CreateBubbleInfoAsync(prefab, name, callback); })
        .Method("SetAllShow", &BubbleManager::SetAllShow)
        .Method("ClearAll", &BubbleManager::ClearAll)
        .Method("ClearPoolByName", &BubbleManager::ClearPoolByName);
    // SetScale and Release are wrapped in lambdas to pick one overload each.
    engine::LuaClass<BubbleInfo>("BubbleInfo")
        .Base<YarvGame::PoolCtrl>()
        .Property("Alive", &BubbleInfo::Alive)
        .Method("SetShowState", &BubbleInfo::SetShowState)
        .Method("SetScale", [](BubbleInfo& b, float scale) { b.SetScale(scale); })
        .Method("SetScale", [](BubbleInfo& b, const glm::vec3& scale) { b.SetScale(scale); })
        .Method("SetPosition", &BubbleInfo::SetPosition)
        .Method("SetLocalPosition", &BubbleInfo::SetLocalPosition)
        .Method("GetBubbleObject", &BubbleInfo::GetBubbleObject)
        .Method("Refresh", &BubbleInfo::Refresh)
        .Method("Release", [](BubbleInfo& b) { b.Release(); })
        .Method("Release", [](BubbleInfo& b, float seconds) { b.Release(seconds); });
    engine::LuaClass<BubbleComponentBase>("BubbleComponentBase")
        .Base<engine::Component>()
        .Method("BubbleRefresh", &BubbleComponentBase::BubbleRefresh);
    engine::LuaClass<BubbleAutoSize>("BubbleAutoSize")
        .Base<BubbleComponentBase>()
        .Field("MaxZoomDis", &BubbleAutoSize::MaxZoomDis)
        .Field("MinZoomDis", &BubbleAutoSize::MinZoomDis)
        .Field("MaxScale", &BubbleAutoSize::MaxScale)
        .Field("Mirror", &BubbleAutoSize::Mirror);
    // Both fields are read on every Follow, so a script can change them while the bubble is live.
    engine::LuaClass<BubbleFollowTarget>("BubbleFollowTarget")
        .Base<BubbleComponentBase>()
        .Field("Target", &BubbleFollowTarget::Target)
        .Field("Offset", &BubbleFollowTarget::Offset);
    // The constraints take effect at the next Rotate, but RotateAwake is read only as the bubble
    // wakes, so setting it later waits for the next wake.
    engine::LuaClass<BubbleRotateToCamera>("BubbleRotateToCamera")
        .Base<BubbleComponentBase>()
        .Field("ConstraintX", &BubbleRotateToCamera::ConstraintX)
        .Field("ConstraintY", &BubbleRotateToCamera::ConstraintY)
        .Field("ConstraintZ", &BubbleRotateToCamera::ConstraintZ)
        .Field("RotateAwake", &BubbleRotateToCamera::RotateAwake);
}
