/*
 * Drives an actor's dither opacity and its level-of-detail assets from its distance to a camera.
 * The dither computes a new opacity on every update and puts the remembered one back when
 * disabled. The level controller picks an entry by distance, loads its template asynchronously
 * and, once that arrives, swaps in the meshes and hands the level's renderers to the group. Each
 * entry has a load state keyed by its index in the list, and only an entry still at None starts a
 * load.
 */
#include "actor/factory/DistanceLOD.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "actor/core/ActorCtrl.h"
#include "actor/factory/ActorRenderAssets.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/ui/Camera.h"
#include "scene/camera/CameraModule.h"

namespace YarvGame::Actor {

namespace {
// Null while there is no camera module; both Update methods then leave things as they are for that
// frame.
engine::Camera* MainCamera() {
    CameraModule* module = CameraModule::Instance();
    return module ? module->RealCamera() : nullptr;
}
}  // namespace

// ---- dither ----

float AutoDitherByCameraDistance::OpacityAt(float distance, float min, float max, float multiplier) {
    // With 3 and 5 as the range, a distance of 4 gives (4 - 3) / (5 - 3) = 0.5, times the
    // multiplier. When min equals max, the clamp returns max and the next test answers 1, so the
    // division never sees a zero width.
    min = std::min(min, max);
    const float c = std::clamp(distance, min, max);
    if (std::abs(c - max) < 1e-5f) return 1.0f;
    return (c - min) / (max - min) * multiplier;
}

void AutoDitherByCameraDistance::Start() {
    if (!actor) actor = engine::Handle<ActorCtrl>(sceneObject()->GetComponent<ActorCtrl>());
}

// The opacity is captured here, before Update overwrites it, so that OnDisable can restore it. The
// lookup is made here too because the capture needs the actor, and a reference that is already set
// is kept.
void AutoDitherByCameraDistance::OnEnable() {
    if (!actor) actor = engine::Handle<ActorCtrl>(sceneObject()->GetComponent<ActorCtrl>());
    if (ActorCtrl* a = actor.Get()) originDiterValue = a->DitherOpacity();
}

void AutoDitherByCameraDistance::OnDisable() {
    if (ActorCtrl* a = actor.Get()) a->SetDitherOpacity(originDiterValue);
}

void AutoDitherByCameraDistance::Update() {
    ActorCtrl* a = actor.Get();
    engine::Camera* camera = MainCamera();
    if (!a || !camera) return;
    const float d = glm::distance(camera->transform()->position(), transform()->position());
    a->SetDitherOpacity(OpacityAt(d, autoDitherRangeMin, autoDitherRangeMax, autoDitherMultiplier));
}

// ---- level of detail ----

void DynamicLODCtrl::Awake() {
    // A strict order by distance; entries at equal distance keep their configured order.
    std::stable_sort(_prefabs.begin(), _prefabs.end(),
                     [](const LODPrefab& a, const LODPrefab& b) { return a.CameraDistance < b.CameraDistance; });
}

// Changes the entry of that level in place or appends a new one. Existing entries thus keep their
// index, which is the key of their load state.
void DynamicLODCtrl::SetLODInfo(int32_t level, float distance, const std::string& templateName) {
    for (LODPrefab& entry : _prefabs)
        if (entry.LodLevel == level) {
            entry.PrefabName = templateName;
            entry.CameraDistance = distance;
            return;
        }
    _prefabs.push_back({level, distance, templateName});
}

engine::LODGroup* DynamicLODCtrl::Group() {
    if (!_group) _group = engine::Handle<engine::LODGroup>(sceneObject()->GetComponent<engine::LODGroup>());
    return _group.Get();
}

// Uses find rather than the index operator, so that asking for a state does not create one.
ResState DynamicLODCtrl::StateOf(int32_t level) const {
    for (size_t i = 0; i < _prefabs.size(); ++i)
        if (_prefabs[i].LodLevel == level) {
            auto it = _usingStates.find(i);
            return it == _usingStates.end() ? ResState::None : it->second.State;
        }
    return ResState::None;
}

void DynamicLODCtrl::LoadAssets(int32_t lod) {
    for (size_t i = 0; i < _prefabs.size(); ++i)
        if (_prefabs[i].LodLevel == lod) return _Load(i);
}

// The first entry whose distance reaches d wins, which relies on the ascending order set by Awake.
// With entries at 5, 10 and 20, a distance of 7 loads the one at 10, and beyond 20 nothing is
// requested.
void DynamicLODCtrl::Update() {
    engine::Camera* camera = RTCamaera ? RTCamaera.Get() : MainCamera();
    if (!camera) return;
    const float d = glm::distance(camera->transform()->position(), transform()->position());
    for (size_t i = 0; i < _prefabs.size(); ++i)
        if (_prefabs[i].CameraDistance >= d) return _Load(i);
}

void DynamicLODCtrl::_Load(size_t index) {
    LODState& state = _usingStates[index];
    // Update comes here every frame with the same index, so this test is what keeps a level from
    // being requested again.
    if (state.State != ResState::None) return;
    const LODPrefab& entry = _prefabs[index];
    if (entry.PrefabName.empty()) {
        engine::Log::ErrorF("LODLevel={}的配置中的prefabName={},请检查lODPrefabs是否正确", entry.LodLevel,
                            entry.PrefabName);
        return;
    }
    // Set before the request, so that a callback run inside the call would still leave Loaded as
    // the final state.
    state.State = ResState::Loading;
    // The callback captures a handle instead of this, and does nothing if the component is gone by
    // the time the load finishes.
    engine::Handle<DynamicLODCtrl> self(this);
    state.LoadId = ResourceModule::LoadPrefabAsync(
        entry.PrefabName,
        [self, index](engine::Object* obj) {
            DynamicLODCtrl* ctrl = self.Get();
            auto* templ = dynamic_cast<engine::SceneObject*>(obj);
            if (!ctrl || !templ) return;
            ctrl->_usingStates[index].State = ResState::Loaded;
            ctrl->_FillAsset(templ, index);
        },
        false);
}

// Meshes are replaced first, then the level's renderers are collected from the model's own child
// node, not from the template.
void DynamicLODCtrl::_FillAsset(engine::SceneObject* templ, size_t index) {
    if (const ActorRenderAssets* assets = templ->GetComponent<ActorRenderAssets>())
        assets->Replace(transform(), sceneObject()->GetComponentInParent<ActorCtrl>());
    engine::LODGroup* group = Group();
    // The group is read only once. Later fills build on the kept copy, because the group may have
    // been given a shortened list and reading it back would lose levels.
    if (!lodsRead_ && group) {
        _LODs = group->GetLODs();
        lodsRead_ = true;
    }
    const int32_t level = _prefabs[index].LodLevel;
    // The negative test must precede the cast to an unsigned size. Without a group the copy stays
    // empty, so every level ends here.
    if (level < 0 || static_cast<size_t>(level) >= _LODs.size()) {
        engine::Log::ErrorF("[DynamicLODCtrl] 配置的LOD等级[{}]，超过有效范围[0, 2]", level);
        return;
    }
    // Level 1, for example, looks for the child named "Lod_1".
    const std::string name = "Lod_" + std::to_string(level);
    engine::Transform* child = transform()->Find(name);
    if (!child) {
        engine::Log::Error("[DynamicLODCtrl] 找不到节点：" + name);
        return;
    }
    std::vector<engine::Handle<engine::Renderer>> renderers;
    for (engine::Renderer* r : child->sceneObject()->GetComponentsInChildren<engine::Renderer>(true))
        renderers.emplace_back(r);
    _LODs[static_cast<size_t>(level)].renderers = std::move(renderers);
    // Trailing levels that repeat the height before them add nothing: the group gets the levels up to them.
    size_t count = _LODs.size();
    for (size_t i = _LODs.size(); i-- > 1;)
        if (_LODs[i].screenRelativeTransitionHeight == _LODs[i - 1].screenRelativeTransitionHeight) --count;
    if (group) {
        group->SetLODs(count == _LODs.size() ? _LODs : std::vector<engine::LOD>(_LODs.begin(), _LODs.begin() + count));
        group->RecalculateBounds();
    }
}

// Only finished loads are released, once each, since the state moves on to Cached. As Cached is
// not None, _Load does not request that entry again.
void DynamicLODCtrl::OnDisable() {
    for (auto& [index, state] : _usingStates)
        if (state.State == ResState::Loaded) {
            ResourceModule::ReleaseResource(_prefabs[index].PrefabName, false);
            state.State = ResState::Cached;
        }
    RTCamaera = {};
}

// Pending loads are called off by the id that _Load stored, so this has to happen before the map
// is cleared.
void DynamicLODCtrl::OnDestroy() {
    for (auto& [index, state] : _usingStates)
        if (state.State == ResState::Loading) ResourceModule::CloseCallBack(state.LoadId);
    RTCamaera = {};
    _usingStates.clear();
}

}  // namespace YarvGame::Actor

// ---- what the scripts see ----

#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(AutoDitherByCameraDistance) {
    using D = YarvGame::Actor::AutoDitherByCameraDistance;
    // Scripts see the actor as a plain pointer and the setter wraps it back into a handle. Writing
    // originDiterValue changes the opacity that OnDisable restores.
    engine::LuaClass<D>("AutoDitherByCameraDistance")
        .Base<engine::Component>()
        .Property(
            "actor", [](D& d) { return d.actor.Get(); },
            [](D& d, YarvGame::Actor::ActorCtrl* actor) {
                d.actor = engine::Handle<YarvGame::Actor::ActorCtrl>(actor);
            })
        .Field("autoDitherMultiplier", &D::autoDitherMultiplier)
        .Field("autoDitherRangeMin", &D::autoDitherRangeMin)
        .Field("autoDitherRangeMax", &D::autoDitherRangeMax)
        .Field("originDiterValue", &D::originDiterValue);
}
