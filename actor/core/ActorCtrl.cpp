/*
 * Runs one battle or show actor: finds its model nodes, shows and hides it, drives its animation
 * and writes effect values into its materials. OnCreate gathers the renderers and builds the
 * material collector the effect code works through; Initialize then prepares a spawn, and Release
 * puts the state back before the actor is used again. Property setters queue values in
 * m_updateList, and OnUpdate flushes that queue to the materials, so a change normally reaches the
 * screen on the next unpaused update. Animation calls go to m_kAnimMgr, which exists once
 * Initialize or Sample has run. The end of the file publishes the class to the Lua scripts.
 */
#include "actor/core/ActorCtrl.h"

#include "actor/core/ActorServices.h"
#include "effects/level/EffectLevelCtrl.h"
#include "engine/anim/Animator.h"
#include "render/utils/YarvRenderingUtils.h"
#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include "engine/render/CameraRig.h"
#include "engine/render/MeshSurfaceEffect.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Camera.h"
#include "host/components/AssetHolder.h"
#include "host/lua/Util.h"

namespace YarvGame::Actor {

// The flag has to change before Show runs. With true it is cleared first, otherwise Show would
// refuse the request; with false it stays set, so a later Show(true, false) is ignored until
// SetVisible(true) arrives.
void ActorCtrl::SetVisible(bool value) {
    m_tmlHideActor = !value;
    Show(value, false);
}

glm::vec3 ActorCtrl::TmlPos() const { return transform()->position(); }
void ActorCtrl::SetTmlPos(const glm::vec3& position) { transform()->SetPosition(position); }
glm::quat ActorCtrl::TmlRot() const { return transform()->rotation(); }
void ActorCtrl::SetTmlRot(const glm::quat& rotation) { transform()->SetRotation(rotation); }

// Looks the animator up again when the cached handle is empty or its target has died. The actor's
// own animator is taken only while the actor is active in the hierarchy; otherwise the search goes
// through the children.
engine::Animator* ActorCtrl::Animator() {
    if (!_animator.Get()) {
        if (auto* own = sceneObject()->GetComponent<engine::Animator>(); own && sceneObject()->activeInHierarchy())
            _animator = engine::Handle<engine::Animator>(own);
        else
            _animator = engine::Handle<engine::Animator>(sceneObject()->GetComponentInChildren<engine::Animator>());
    }
    return _animator.Get();
}

// The table comes from the shared configuration and may be null, so callers check it. GetRoot and
// Initialize throw in that case, while CheckActorNodeConfig quietly does nothing.
ConfigurableEnum* ActorCtrl::NodeNames() {
    if (!_nodeNames.Get()) _nodeNames = engine::Handle<ConfigurableEnum>(ConfigFacade::ModelNodeName());
    return _nodeNames.Get();
}

// May return null for an actor without a "Model" child. Callers handle that either by falling back
// to the actor's own scene object or by skipping the work.
engine::Transform* ActorCtrl::ModelNode() {
    if (!m_kModelNode.Get()) m_kModelNode = engine::Handle<engine::Transform>(transform()->Find("Model"));
    return m_kModelNode.Get();
}

// Depth-first search that finishes one child's whole subtree before looking at the next sibling,
// so a deep match under the first child wins over a direct second child. The name is tested before
// the nested-actor check: a nested actor's root can be found by name, but nothing inside it. The
// parent must not be null.
engine::Transform* ActorCtrl::FindChildRoot(engine::Transform* parent, const std::string& name) const {
    for (size_t i = 0; i < parent->childCount(); ++i) {
        engine::Transform* child = parent->GetChild(i);
        if (child->sceneObject()->name() == name) return child;
        // A nested actor owns its nodes: its "Head" is not ours.
        if (child->sceneObject()->GetComponent<ActorCtrl>()) continue;
        if (engine::Transform* found = FindChildRoot(child, name)) return found;
    }
    return nullptr;
}

// A configured name may carry an alternative in brackets. For "Head(Bip_Head)", open is 4 and the
// size is 14, so "Head" is tried first and then the 8 characters from index 5, "Bip_Head". The
// length sum assumes that the closing bracket is the last character.
engine::Transform* ActorCtrl::FindNode(const std::string& name) const {
    engine::Transform* found = nullptr;
    const size_t close = name.find(')');
    const size_t open = name.rfind('(');
    if (close != std::string::npos && open != std::string::npos) {
        found = FindChildRoot(transform(), name.substr(0, open));
        if (!found) found = FindChildRoot(transform(), name.substr(open + 1, name.size() - open - 2));
    } else {
        found = FindChildRoot(transform(), name);
    }
    // Models may name their body node "Body_01" instead; this fallback applies to the plain name
    // "Body" alone.
    if (!found && name == "Body") found = FindChildRoot(transform(), "Body_01");
    return found;
}

// Turns a node id into a scene object by way of the configured name, and remembers the result per
// id. An id with an empty name gives null without a log entry, whereas a configured name that is
// absent from the model is logged as an error.
engine::SceneObject* ActorCtrl::GetRoot(int32_t nodeId) {
    if (auto it = m_kRoots.find(nodeId); it != m_kRoots.end()) {
        engine::Transform* cached = it->second.Get();
        // An id already in the map is not searched for again: if its node has since been
        // destroyed, the answer is null.
        return cached ? cached->sceneObject() : nullptr;
    }
    ConfigurableEnum* table = NodeNames();
    if (!table) throw engine::InvalidOperationException("ActorCtrl.GetRoot: no node-name table");
    const std::string& name = (*table)[nodeId];
    if (name.empty()) return nullptr;
    engine::Transform* found = FindNode(name);
    if (!found) {
        engine::Log::Error("[GetNode]no this node On Actor:" + sceneObject()->name() + ",node:" + name);
        return nullptr;
    }
    // Only hits are stored. A missing node is searched for, and logged, again on the next call.
    m_kRoots[nodeId] = engine::Handle<engine::Transform>(found);
    return found->sceneObject();
}

// Unlike GetRoot, this throws when the node is missing, since no position could stand for "not
// found". Callers unsure of a node should ask GetRoot first.
glm::vec3 ActorCtrl::GetNodePosition(int32_t nodeId) {
    engine::SceneObject* node = GetRoot(nodeId);
    if (!node)
        throw engine::InvalidOperationException("ActorCtrl.GetNodePosition: node " + std::to_string(nodeId) +
                                                " missing on " + sceneObject()->name());
    return node->transform()->position();
}

// Called for the side effects of GetRoot: each table entry with Option 1 is looked up, so missing
// nodes show up in the log and found ones are already cached for later calls.
void ActorCtrl::CheckActorNodeConfig() {
    ConfigurableEnum* table = NodeNames();
    if (!table) return;
    for (const EnumPair& pair : table->Pairs)
        if (pair.Option == 1) GetRoot(pair.Id);
}

// A hide always goes through, but a show is dropped while the timeline holds the actor hidden,
// unless ignoreTimeline is set. The dropped call leaves m_bIsShow unchanged, so the next accepted
// show still does its work.
void ActorCtrl::Show(bool show, bool ignoreTimeline) {
    if (show && m_tmlHideActor && !ignoreTimeline) return;
    if (show != m_bIsShow) {
        // Hiding and showing have to use the same way. If VisibleByRender changed in between, the
        // show would undo something other than what the hide did; Release takes care of this by
        // showing before it clears the flag.
        if (VisibleByRender) {
            SetAllRenderVisible(show);
        } else {
            // The children of "Model" are switched rather than the node itself, and the second
            // loop leaves that node out, so it keeps its own active state. Without a model node,
            // the second loop covers each direct child of the actor.
            engine::Transform* model = ModelNode();
            if (model)
                for (size_t i = 0; i < model->childCount(); ++i) model->GetChild(i)->sceneObject()->SetActive(show);
            engine::Transform* root = transform();
            for (size_t i = 0; i < root->childCount(); ++i) {
                engine::Transform* child = root->GetChild(i);
                if (child != model) child->sceneObject()->SetActive(show);
            }
        }
    }
    m_bIsShow = show;
}

// Hiding records the renderers it disables, and showing enables that recorded list instead of
// searching again. Renderers added while the actor was hidden are therefore left as they are, and
// handles whose renderer has died are skipped.
void ActorCtrl::SetAllRenderVisible(bool visible) {
    if (!visible) {
        hasHideList_ = true;
        _cachedHideRenders.clear();
        for (engine::Renderer* r : sceneObject()->GetComponentsInChildren<engine::Renderer>()) {
            _cachedHideRenders.emplace_back(r);
            r->SetEnabled(false);
        }
        return;
    }
    // Before the first hide there is nothing to restore, so a show leaves the renderers alone.
    if (!hasHideList_) return;
    for (auto& handle : _cachedHideRenders)
        if (engine::Renderer* r = handle.Get()) r->SetEnabled(true);
    _cachedHideRenders.clear();
}

bool ActorCtrl::IsDiplay() const { return sceneObject()->activeSelf() && m_bIsShow; }

// Accepts the actor's own object or a descendant and ignores others, so a reset cannot touch
// objects outside this actor.
void ActorCtrl::RecordChildVisible(engine::SceneObject* child) {
    if (!child) return;
    if (child != sceneObject() && !child->transform()->IsChildOf(transform())) return;
    // emplace keeps an existing entry, so the first recorded state wins. A child recorded while
    // active, then switched off and recorded again, is still restored to active.
    m_changedChildrenCache.emplace(child, child->activeSelf());
}

// Drops the record without applying it: the child keeps its present state and later resets leave
// it alone.
void ActorCtrl::RemoveChildVisibleState(engine::SceneObject* child) { m_changedChildrenCache.erase(child); }

void ActorCtrl::ResetChildrenCache() {
    for (auto& [child, active] : m_changedChildrenCache) child->SetActive(active);
    m_changedChildrenCache.clear();
}

// An unknown layer name is logged and the actor stays on its current layer, because the -1 from
// the name lookup must not reach SetLayer.
void ActorCtrl::SetActorLayer(engine::SceneObject* actor, const std::string& layerName) {
    if (!actor) return;
    const int layer = engine::LayerMask::NameToLayer(layerName);
    if (layer == -1) {
        engine::Log::Error(actor->name() + "设置层级不正确，层级名称:" + layerName + "不存在");
        return;
    }
    LuaFramework::Util::SetLayer(actor, layer);
}

// Switches the scene objects that carry the effect, not just the effect component, so whatever
// else sits on or below those objects goes with it.
void ActorCtrl::ShowErodeEffect(bool show) {
    for (engine::MeshSurfaceEffect* effect : sceneObject()->GetComponentsInChildren<engine::MeshSurfaceEffect>())
        effect->sceneObject()->SetActive(show);
}

// Keeps the animation pause apart from the general one: while m_bIsPauseAnima is set, Pause no
// longer touches the animation manager. After PauseAnime(true), a Pause(false) resumes updates but
// leaves the animation standing.
void ActorCtrl::PauseAnime(bool pause) {
    m_bIsPauseAnima = pause;
    if (m_kAnimMgr) m_kAnimMgr->SetPause(pause);
}

void ActorCtrl::Pause(bool pause) {
    m_bIsPause = pause;
    if (!m_bIsPauseAnima && m_kAnimMgr) m_kAnimMgr->SetPause(pause);
}

// Null when the actor has no "Shadow" child or that child has no mesh renderer. A miss is not
// remembered, so the next call searches again.
engine::Renderer* ActorCtrl::CircleShadow() {
    if (!_circleShadow.Get())
        if (engine::Transform* shadow = transform()->Find("Shadow"))
            _circleShadow =
                engine::Handle<engine::Renderer>(shadow->sceneObject()->GetComponent<engine::MeshRenderer>());
    return _circleShadow.Get();
}

// The event component lives on the model node, or on the actor itself when there is no model. It
// is added on first need, and the default events are set up only for a newly added one, so a
// component that is already there keeps its setup.
AnimationEventCtrl* ActorCtrl::GetAnimEvent() {
    if (!animEvent.Get()) {
        engine::Transform* model = ModelNode();
        engine::SceneObject* owner = model ? model->sceneObject() : sceneObject();
        AnimationEventCtrl* found = owner->GetComponent<AnimationEventCtrl>();
        if (!found) {
            found = owner->AddComponent<AnimationEventCtrl>();
            found->InitDefaultEvent();
        }
        animEvent = engine::Handle<AnimationEventCtrl>(found);
    }
    return animEvent.Get();
}

// Prepares the actor for a spawn and may run many times on one object, so the animation manager
// and the body node are made once and then reused. Needs the node-name table while the body is
// still unknown, and throws without it.
void ActorCtrl::Initialize(int32_t formationId, int32_t forceId) {
    PoolCtrl::Initialize(false);
    forceId_ = forceId;
    formationId_ = formationId;
    // The circle shadow stands in for the character's scene shadow: it is shown just when
    // characters do not cast into the scene, so the two do not appear together.
    if (engine::Renderer* shadow = CircleShadow()) {
        const bool show = !ActorServices::UseCharacterShadowToScene();
        shadow->sceneObject()->SetActive(show);
        shadow->SetEnabled(show);
    }
    if (!m_kAnimMgr) m_kAnimMgr = std::make_unique<UnitAnimatorMgr>(sceneObject());
    if (!m_kBody.Get()) {
        ConfigurableEnum* table = NodeNames();
        if (!table) throw engine::InvalidOperationException("ActorCtrl.Initialize: no node-name table");
        // The table maps the name "Body" to its id, and GetRoot maps the id back to a node. Going
        // through the id puts the node in the shared cache and makes use of the "Body_01" fallback
        // in FindNode.
        m_kBody = engine::Handle<engine::SceneObject>(GetRoot((*table)["Body"]));
    }
    // In shared mode: a spawn lands on the template's materials and makes no copies of its own.
    if (_collector) {
        _collector->SharedMode = true;
        SetSpecialEffect(CharacterSpecialEffectType::None);
        _collector->SharedMode = false;
    }
    // The same effect-level test guards the matching destroy call in Release.
    if (!EffectLevelCtrl::isLowEffectLevel()) {
        CreateSpecialEffect(SpecialEffectType::Common);
        CreateSpecialEffect(SpecialEffectType::Special1);
    }
    // Puts children whose state was recorded during an earlier use back to that state, then
    // forgets the records.
    ResetChildrenCache();
}

// Brings the actor back to its resting state for the next Initialize. The animation manager, the
// cached nodes and the material collector are kept, which is why Initialize tests for them instead
// of building them anew.
void ActorCtrl::Release() {
    PoolCtrl::Release();
    if (AnimationEventCtrl* events = animEvent.Get()) events->ClearAnimData();
    animEvent = {};
    forceId_ = 1;
    formationId_ = 0;
    // Has to be cleared before the Show below, which would otherwise refuse to bring back an actor
    // hidden by the timeline.
    m_tmlHideActor = false;
    Show(true, false);
    // Reset only after Show, which reads this flag to decide whether to enable renderers or to
    // activate child objects.
    VisibleByRender = false;
    _cachedHideRenders.clear();
    animatorIKEvent_.Clear();
    animatorMoveEvent_.Clear();
    // Listeners run after the force and formation ids have gone back to 1 and 0, so they cannot
    // read the old values from the actor here.
    OnActorRelease.Raise();
    if (!EffectLevelCtrl::isLowEffectLevel()) DestoryAllSpecialEffect(true);
    m_kDynamicLodCtrl = {};
}

void ActorCtrl::OnDestroy() {
    // The manager may already be gone during shutdown, so its presence is tested before the clips
    // loaded for this actor are released.
    if (YarvGame::SyncLoadMgr::HasInstance()) YarvGame::SyncLoadMgr::Inst().ReleaseAniClip(this);
}

// Components are cast one by one because IDynamicLOD is an interface, and the handle keeps the
// plain component, hence the cast on the cached value too. A model without such a component is
// scanned again on each call.
IDynamicLOD* ActorCtrl::DynamicLodCtrl() {
    if (auto* cached = dynamic_cast<IDynamicLOD*>(m_kDynamicLodCtrl.Get())) return cached;
    engine::Transform* model = ModelNode();
    if (!model) return nullptr;
    engine::SceneObject* owner = model->sceneObject();
    for (size_t i = 0; i < owner->componentCount(); ++i)
        if (auto* lod = dynamic_cast<IDynamicLOD*>(owner->GetComponentAt(i))) {
            m_kDynamicLodCtrl = engine::Handle<engine::Component>(owner->GetComponentAt(i));
            return lod;
        }
    return nullptr;
}

void ActorCtrl::SetDynamicLODUsedCamera(engine::Camera* camera) {
    if (IDynamicLOD* lod = DynamicLodCtrl()) lod->SetLODUsedCamera(camera);
}

void ActorCtrl::LoadLODAsset(int32_t level) {
    if (IDynamicLOD* lod = DynamicLodCtrl()) lod->LoadAssets(level);
}

// While paused, neither the queue nor the special effects advance. Values set in the meantime stay
// queued, the latest one per name, and are written by the first update after the pause.
bool ActorCtrl::OnUpdate(float deltaTime) {
    if (m_bIsPause) return true;
    UpdateMaterialsPropertyList();
    m_specialEffectMgr.OnUpdate(deltaTime);
    return true;
}

namespace {
// Small drifts of a fade that holds steady are not worth a material write.
bool NoticeableChange(float stored, float next) {
    // The limit is relative to the stored value: from 1.0 a step to 0.99995 is ignored, while one
    // to 0.9998 passes. Callers store only accepted values, so a slow drift adds up against the
    // old value and gets through in the end. From 0 any increase counts.
    return std::abs(static_cast<double>(next) - static_cast<double>(stored)) > 0.0001 * static_cast<double>(stored);
}
}  // namespace

// Copies the settings and leaves runtime state such as cached nodes, the animation manager and
// queued writes at their defaults. A new setting has to be added here by hand or clones will lose
// it.
std::unique_ptr<engine::Component> ActorCtrl::Clone() const {
    auto copy = std::make_unique<ActorCtrl>();
    copy->unitActorType = unitActorType;
    copy->VisibleByRender = VisibleByRender;
    for (const auto& effect : residentSpecialEffectList) {
        if (!effect) continue;
        // The list holds shared pointers, so each entry is copied; otherwise clone and source
        // would edit the same effect. The live instance and its materials belong to the source and
        // are cleared in the copy.
        auto entry = std::make_shared<YarvGame::Actor::SpecialEffect>(*effect);
        entry->instanceEffect = {};
        entry->materials.clear();
        copy->residentSpecialEffectList.push_back(std::move(entry));
    }
    copy->m_specialEffect = m_specialEffect;
    copy->DefaultSpecialEffectType = DefaultSpecialEffectType;
    copy->allowSkipTAA = allowSkipTAA;
    copy->EffectPropList = EffectPropList;
    copy->characterBoundRadius = characterBoundRadius;
    copy->useCustomShadowBoundCenter = useCustomShadowBoundCenter;
    copy->customCharacterBoundCenter = customCharacterBoundCenter;
    copy->showBoundingSphereGizmo = showBoundingSphereGizmo;
    copy->useCustomShadow = useCustomShadow;
    copy->m_specialEffectPercent = m_specialEffectPercent;
    copy->m_ditherOpacity = m_ditherOpacity;
    copy->m_rimWidth = m_rimWidth;
    copy->m_rimSmoothness = m_rimSmoothness;
    copy->m_rimColor = m_rimColor;
    copy->m_rimIntensity = m_rimIntensity;
    copy->m_rimBlend = m_rimBlend;
    return copy;
}

// Completes a clone: its copied handles still point at the source's nodes and effects until they
// are mapped here to the matching new objects.
void ActorCtrl::RemapReferences(const engine::ObjectRemap& remap) {
    customCharacterBoundCenter = remap(customCharacterBoundCenter);
    for (auto& effect : residentSpecialEffectList) {
        if (!effect) continue;
        effect->node = remap(effect->node);
        effect->effect = remap(effect->effect);
    }
}

void ActorCtrl::OnCreate() {
    // Remembers the configured effect before Initialize or a script replaces m_specialEffect.
    DefaultSpecialEffectType = m_specialEffect;
    InitRenders();
    RefreshMaterialParams();
}

// Does nothing once renderers have been found. The search starts at the model node when there is
// one, so renderers beside it, such as the circle shadow, stay outside the effect code. _matCtrl
// keeps a plain pointer to the collector, so the collector must not be replaced on its own.
void ActorCtrl::InitRenders() {
    if (!allRenderers.empty()) return;
    engine::Transform* model = ModelNode();
    engine::SceneObject* under = model ? model->sceneObject() : sceneObject();
    allRenderers = under->GetComponentsInChildren<engine::Renderer>(true);
    _collector = std::make_unique<MaterialCollector>(allRenderers);
    _matCtrl = std::make_unique<ActorMaterialCtrl>(this, _collector.get());
}

void ActorCtrl::RefreshMaterialParams() {
    if (!_collector) return;
    _collector->SharedMode = true;
    ApplySpecialEffectToAll();
    RequeueEffectProps(true);
    // Flushed here instead of waiting for OnUpdate, so that the writes happen while SharedMode is
    // still on and land on the shared materials.
    UpdateMaterialsPropertyList();
    _collector->SharedMode = false;
}

// With forced set, each property is queued again regardless of its Dirty flag; otherwise only the
// changed ones are. The flag is cleared on queueing, before the value has reached a material.
void ActorCtrl::RequeueEffectProps(bool forced) {
    for (EffectProperty& prop : EffectPropList) {
        if (!forced && !prop.Dirty) continue;
        prop.Dirty = false;
        switch (prop.DataType) {
            case PropType::TEXTURE: {
                engine::Texture* texture = prop.TextureValue();
                // An unset texture is replaced with white, because UpdateMaterialsProperty ignores
                // a null texture and the material would keep its old one.
                UpdateMaterialsProperty(prop.Name, texture ? texture : engine::WhiteTexture());
                break;
            }
            case PropType::VECTOR: UpdateMaterialsProperty(prop.Name, prop.VectorValue()); break;
            case PropType::FLOAT: UpdateMaterialsProperty(prop.Name, prop.FloatValue()); break;
            default: engine::Log::Warning("不存在该类型的属性值。"); break;
        }
    }
}

// Keeps one entry per property name, and the last value wins. Setting the rim width to 1 and then
// to 2 before a flush leaves one entry with value 2 and a pending count of 1.
void ActorCtrl::UpdateMaterialsProperty(std::string_view name, const PendingValue& value) {
    if (auto* texture = std::get_if<engine::Texture*>(&value); texture && !*texture) return;
    auto entry = std::find_if(m_updateList.begin(), m_updateList.end(),
                              [name](const PendingWrite& w) { return w.name == name; });
    if (entry == m_updateList.end()) {
        entry = m_updateList.insert(m_updateList.end(), PendingWrite{std::string(name), value, false});
    } else {
        entry->value = value;
    }
    // Counts an entry only when it turns pending, so m_pendingCount equals the number of waiting
    // entries and the flush can return early at 0.
    if (!entry->pending) ++m_pendingCount;
    entry->pending = true;
}

// Writes each waiting value to the materials that have a property of that name. Without a
// collector it returns before clearing anything, so the queue waits until InitRenders has run.
void ActorCtrl::UpdateMaterialsPropertyList() {
    if (m_pendingCount == 0 || !_collector) return;
    for (engine::Renderer* renderer : allRenderers) {
        const MaterialArray* mats = _collector->GetMats(renderer);
        if (!mats) continue;
        for (const PendingWrite& write : m_updateList) {
            if (!write.pending) continue;
            const std::string& name = write.name;
            for (const auto& handle : *mats) {
                engine::Material* m = handle.Get();
                if (!m || !m->HasProperty(name)) continue;
                std::visit(
                    [&](const auto& v) {
                        using V = std::decay_t<decltype(v)>;
                        if constexpr (std::is_same_v<V, float>)
                            m->SetFloat(name, v);
                        else if constexpr (std::is_same_v<V, glm::vec4>)
                            m->SetVector(name, v);
                        else if constexpr (std::is_same_v<V, glm::mat4>)
                            m->SetMatrix(name, v);
                        else
                            m->SetTexture(name, engine::Handle<engine::Texture>(v));
                    },
                    write.value);
            }
        }
    }
    // Entries are kept and merely marked as done, so a property that changes each frame reuses its
    // slot.
    for (PendingWrite& write : m_updateList) write.pending = false;
    m_pendingCount = 0;
}

// Sets both fields directly instead of through their setters, so nothing is queued here; the
// material side is left to _matCtrl.
void ActorCtrl::ResetEffect() {
    if (_matCtrl) _matCtrl->Reset();
    m_specialEffectPercent = 1.0f;
    m_ditherOpacity = 1.0f;
}

// The rim setters have no change threshold: each call stores the value and queues it, even when it
// is the same as before.
void ActorCtrl::SetRimWidth(float v) { UpdateMaterialsProperty("_ActorRimWidth", m_rimWidth = v); }
void ActorCtrl::SetRimSmoothness(float v) { UpdateMaterialsProperty("_ActorRimSmoothness", m_rimSmoothness = v); }
void ActorCtrl::SetRimColor(const glm::vec4& v) { UpdateMaterialsProperty("_ActorRimColor", m_rimColor = v); }
void ActorCtrl::SetRimIntensity(float v) { UpdateMaterialsProperty("_ActorRimIntensity", m_rimIntensity = v); }
void ActorCtrl::SetRimBlend(float v) { UpdateMaterialsProperty("_ActorRimBlend", m_rimBlend = v); }

void ActorCtrl::SetSpecialEffectPercent(float v) {
    if (!NoticeableChange(m_specialEffectPercent, v)) return;
    m_specialEffectPercent = v;
    UpdateMaterialsProperty("_DissolvePercent", v);
}

// The keyword is switched on the materials at once, while the opacity value itself goes through
// the queue. The keyword is on only below 1, so a fully opaque actor does not use the dither
// variant.
void ActorCtrl::SetDitherOpacity(float v) {
    if (!NoticeableChange(m_ditherOpacity, v)) return;
    m_ditherOpacity = v;
    if (_collector)
        for (engine::Renderer* renderer : allRenderers)
            if (const MaterialArray* mats = _collector->GetMats(renderer))
                for (const auto& handle : *mats) {
                    engine::Material* m = handle.Get();
                    if (!m || !m->HasProperty("_DitherOpacity")) continue;
                    if (v < 1.0f)
                        m->EnableKeyword("_DITHER_FADEOUT");
                    else
                        m->DisableKeyword("_DITHER_FADEOUT");
                }
    UpdateMaterialsProperty("_DitherOpacity", v);
}

// A change of type puts the percentage back to 1, so a new effect does not start from where the
// old one stopped. The type is applied to the materials even when it has not changed.
void ActorCtrl::SetSpecialEffect(CharacterSpecialEffectType type) {
    if (type != m_specialEffect) SetSpecialEffectPercent(1.0f);
    m_specialEffect = type;
    ApplySpecialEffectToAll();
}

void ActorCtrl::ApplySpecialEffectToAll() {
    if (!_collector) return;
    for (engine::Renderer* renderer : allRenderers)
        if (const MaterialArray* mats = _collector->GetMats(renderer))
            for (const auto& handle : *mats) {
                ApplySpecialEffect(handle.Get(), m_specialEffect);
                if (!allowSkipTAA) Runtime::Rendering::YarvRenderingUtils::EnableSkipTAA(handle.Get(), false);
            }
}

// Affects the materials of a single node and leaves m_specialEffect alone, so the next
// SetSpecialEffect or RefreshMaterialParams overwrites it with the actor's own type.
void ActorCtrl::SetSpecialEffectTrans(engine::Transform* node, CharacterSpecialEffectType type) {
    if (!node || !_collector) return;
    if (auto* renderer = node->sceneObject()->GetComponent<engine::Renderer>())
        if (const MaterialArray* mats = _collector->GetMats(renderer))
            for (const auto& handle : *mats) ApplySpecialEffect(handle.Get(), type);
}

// Clears the keywords of the earlier effect first and then enables at most one, so two effects are
// never active together on a material. Types without a keyword of their own are told to the shader
// through "_SpecialEffect" alone.
void ActorCtrl::ApplySpecialEffect(engine::Material* m, CharacterSpecialEffectType type) {
    if (!m) return;
    if (m->HasProperty("_SpecialEffect")) m->SetFloat("_SpecialEffect", static_cast<float>(type));
    m->DisableKeyword("_DISSOLVE_ON");
    m->DisableKeyword("_EVOLVE2_ON");
    m->DisableKeyword("_HOLOGRAM2_ON");
    if (const engine::Shader* shader = m->shader.Get())
        for (const auto& pass : shader->passes)
            if (pass.name == "Invisibility") m->SetShaderPassEnabled("Invisibility", false);
    if (m->HasProperty("_Mode")) {
        const float mode = m->GetFloat("_Mode");
        // The mode is cut to a whole number, so 0.7 also counts as 0. Materials in that mode get
        // their blending, depth writing and alpha keywords put back to one fixed state; other
        // modes keep theirs.
        if (!std::isinf(mode) && static_cast<int64_t>(mode) == 0 && !std::isnan(mode)) {
            m->SetOverrideTag("RenderType", "");
            m->SetInt("_SrcBlend", 1);
            m->SetInt("_DstBlend", 0);
            m->SetInt("_ZWrite", 1);
            if (m->HasProperty("_AlphaClip_On")) m->SetInt("_AlphaClip_On", 0);
            m->DisableKeyword("_ALPHATEST_ON");
            m->DisableKeyword("_ALPHABLEND_ON");
            m->DisableKeyword("_ALPHAPREMULTIPLY_ON");
            m->renderQueueOverride = -1;
        }
    }
    switch (type) {
        case CharacterSpecialEffectType::Dissolve: m->EnableKeyword("_DISSOLVE_ON"); break;
        case CharacterSpecialEffectType::Evolve2: m->EnableKeyword("_EVOLVE2_ON"); break;
        case CharacterSpecialEffectType::Hologram2: m->EnableKeyword("_HOLOGRAM2_ON"); break;
        default: break;
    }
}

// Returns the first match in renderer order, read from the renderers' shared materials and not
// through the collector. A value that is still queued is therefore not seen.
std::optional<std::variant<float, glm::vec4, engine::Texture*>> ActorCtrl::GetMaterialValue(const std::string& name,
                                                                                            PropType kind) {
    for (engine::Renderer* renderer : allRenderers)
        for (const auto& handle : renderer->sharedMaterials) {
            engine::Material* m = handle.Get();
            if (!m || !m->HasProperty(name)) continue;
            switch (kind) {
                case PropType::TEXTURE:
                    if (engine::Texture* t = m->GetTexture(name)) return t;
                    // Leaves only the switch: a material whose texture slot is empty is passed
                    // over and the search goes on, unlike vectors and floats, where the first
                    // material with the property decides.
                    break;
                case PropType::VECTOR: return m->GetVector(name);
                case PropType::FLOAT: return m->GetFloat(name);
            }
        }
    return std::nullopt;
}

// A custom centre wins if it is switched on and still alive. Otherwise this is the middle of the
// box around the renderers' bounds, not the mean of their centres: spans of 0 to 2 and 1 to 5 on x
// give 0 to 5, so 2.5. With no renderers the result is the world origin.
glm::vec3 ActorCtrl::GetCharacterBoundCenter() const {
    if (useCustomShadowBoundCenter)
        if (engine::Transform* center = customCharacterBoundCenter.Get()) return center->position();
    if (allRenderers.empty()) return glm::vec3(0.0f);
    const engine::Bounds b0 = allRenderers.front()->bounds();
    glm::vec3 lo = b0.min(), hi = b0.max();
    for (size_t i = 1; i < allRenderers.size(); ++i) {
        const engine::Bounds b = allRenderers[i]->bounds();
        lo = glm::min(lo, b.min());
        hi = glm::max(hi, b.max());
    }
    return (lo + hi) * 0.5f;
}

// Scales by x alone and so expects uniform scaling: a radius of 0.5 at scale 2 gives 1. The floor
// of 0.01 keeps the sphere from vanishing at scale 0.
float ActorCtrl::GetCharacterBoundRadius() const {
    return std::max(0.01f, characterBoundRadius * transform()->localScale().x);
}

// Repeats the add or remove request each frame, so switching useCustomShadow takes effect without
// further calls. The hooks are plain callables supplied from outside and are tested first, as
// calling an empty one would throw.
void ActorCtrl::LateUpdate() {
    auto& shadow = ActorServices::customShadowInstance;
    if (!shadow) {
        ActorServices::NoteEmpty(shadow);
        return;
    }
    if (!shadow()) {
        engine::Log::Error("You need to add CustomShadowRenderFeature to your Scene_Render.asset!");
        return;
    }
    auto& change = useCustomShadow ? ActorServices::addCharIfNotExist : ActorServices::removeChar;
    if (!change) {
        ActorServices::NoteEmpty(change);
        return;
    }
    change(this);
}

// Takes the actor off the custom shadow list when it is disabled, since LateUpdate no longer runs
// to do so. Missing hooks are passed over silently here.
void ActorCtrl::OnDisable() {
    if (ActorServices::customShadowInstance && ActorServices::customShadowInstance() && ActorServices::removeChar)
        ActorServices::removeChar(this);
}

// Gives the animation calls a reference they need not check. The caller's name goes into the
// exception, so a script that plays an animation before Initialize can be traced from the message.
IUnitAnimMgr& ActorCtrl::AnimMgr(const char* caller) {
    if (!m_kAnimMgr)
        throw engine::InvalidOperationException(std::string("ActorCtrl.") + caller + ": m_kAnimMgr is null on " +
                                                sceneObject()->name());
    return *m_kAnimMgr;
}

void ActorCtrl::PlayAnim(const std::string& state) { AnimMgr("PlayAnim").CallAnim(state); }
void ActorCtrl::StopAnim() { AnimMgr("StopAnim").Stop(); }
void ActorCtrl::StopAnim(const std::string& state) { AnimMgr("StopAnim").Stop(state); }
// The number from the script is cast as it is, without a range check, so it has to be a valid
// AnimatorCullingMode value.
void ActorCtrl::SetCullingMode(int32_t mode) {
    AnimMgr("SetCullingMode").SetCullingMode(static_cast<engine::AnimatorCullingMode>(mode));
}
// Creates the manager if needed, so a pose can be sampled before Initialize, which then reuses the
// same manager.
void ActorCtrl::Sample(const std::string& state, float time) {
    if (!m_kAnimMgr) m_kAnimMgr = std::make_unique<UnitAnimatorMgr>(sceneObject());
    m_kAnimMgr->Sample(sceneObject(), state, time);
}
// Looks at the first asset of the holder only. The result is null without a holder, with an empty
// list, or when that asset is of another type.
StrMapping* ActorCtrl::AniStateMapping() const {
    auto* holder = sceneObject()->GetComponent<Components::AssetHolder>();
    if (!holder || holder->Asset.empty()) return nullptr;
    return dynamic_cast<StrMapping*>(holder->Asset.front().Get());
}

// Reads the state-to-clip mapping once and keeps it. An unknown state gives nullopt rather than an
// empty name.
std::optional<std::string> ActorCtrl::GetAniClipName(const std::string& state) {
    if (!m_State2ClipName) {
        if (StrMapping* mapping = AniStateMapping()) {
            m_State2ClipName = mapping->Dict;
        } else {
            // Filling the optional without a mapping marks the search as done: later calls go
            // straight to the lookup, find nothing and return nullopt.
            m_State2ClipName.emplace(4);
            return std::nullopt;
        }
    }
    std::string clip;
    if (!m_State2ClipName->TryGetValue(state, clip)) return std::nullopt;
    // Clip names are ASCII asset names: the invariant lower-casing is the plain one.
    for (char& c : clip)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return clip;
}

void ActorCtrl::InjectAnimationEvent(int32_t battleId, engine::LuaFunction callBack) {
    if (!m_kAnimMgr) {
        engine::Log::Error("m_kAnimMgr is null");
        return;
    }
    // The cast gives null when the manager does not run on an Animator, and that null is passed on
    // to the event component.
    auto* animator = dynamic_cast<engine::Animator*>(m_kAnimMgr->component());
    if (AnimationEventCtrl* events = GetAnimEvent())
        events->InjectAnimationEvent(animator, battleId, std::move(callBack));
}

bool ActorCtrl::IsPlayingAnim(const std::string& state) { return AnimMgr("IsPlayingAnim").IsPlayingAnim(state); }
bool ActorCtrl::IsPlayingAnyAnim() { return AnimMgr("IsPlayingAnyAnim").IsPlaying(); }

YARV_LUA_PUBLISH(ActorCtrl) {
    using A = ActorCtrl;
    // The mapping as the scripts read it: its pairs as a table.
    engine::LuaClass<StrMapping>("StrMapping").Base<engine::Object>().Property("Dict", [](StrMapping& m) {
        // Builds a new table at each read, so a script that changes it does not change the
        // mapping, and one that reads it often should keep the result.
        std::map<std::string, std::string> pairs;
        for (const std::string& key : m.Dict.Keys()) pairs[key] = m.Dict[key];
        return pairs;
    });
    // Accessors that return raw pointers are mostly wrapped in handles, so a script holding on to
    // an object does not hold a bare pointer. StopAnim is registered twice, and the lambdas pick
    // the C++ overload with or without a state name.
    engine::LuaClass<A>("ActorCtrl")
        .Base<PoolCtrl>()
        .Property("forceId", &A::forceId, [](A& a, int32_t v) { a.forceId_ = v; })
        .Property("formationId", &A::formationId, [](A& a, int32_t v) { a.formationId_ = v; })
        .Property("sceneObject", [](A& a) { return engine::Handle<engine::SceneObject>(a.sceneObject()); })
        .Property("visible", &A::visible, &A::SetVisible)
        .Property("TmlPos", &A::TmlPos, &A::SetTmlPos)
        .Property("TmlRot", &A::TmlRot, &A::SetTmlRot)
        .Property("Animator", [](A& a) { return engine::Handle<engine::Animator>(a.Animator()); })
        .Property("NodeNames", [](A& a) { return engine::Handle<ConfigurableEnum>(a.NodeNames()); })
        .Field("unitActorType", &A::unitActorType)
        .Field("VisibleByRender", &A::VisibleByRender)
        .Method("GetRoot", [](A& a, int32_t id) { return engine::Handle<engine::SceneObject>(a.GetRoot(id)); })
        .Method("GetNodePosition", &A::GetNodePosition)
        .Method("GetUnitActorType", &A::GetUnitActorType)
        .Method("Show", &A::Show)
        .Method("IsDiplay", &A::IsDiplay)
        .Method("RecordChildVisible", &A::RecordChildVisible)
        .Method("RemoveChildVisibleState", &A::RemoveChildVisibleState)
        .Method("ResetChildrenCache", &A::ResetChildrenCache)
        .Method("SetActorLayer", static_cast<void (A::*)(const std::string&)>(&A::SetActorLayer))
        .Method("SetActorType", &A::SetActorType)
        .Method("ShowErodeEffect", &A::ShowErodeEffect)
        .Method("PlayAnim", &A::PlayAnim)
        .Method("StopAnim", [](A& a) { a.StopAnim(); })
        .Method("StopAnim", [](A& a, const std::string& state) { a.StopAnim(state); })
        .Method("PauseAnime", &A::PauseAnime)
        .Method("Pause", &A::Pause)
        .Method("SetCullingMode", &A::SetCullingMode)
        .Method("Sample", &A::Sample)
        .Method("IsPlayingAnim", &A::IsPlayingAnim)
        .Method("IsPlayingAnyAnim", &A::IsPlayingAnyAnim)
        .Method("Initialize", [](A& a, int32_t formationId, int32_t forceId) { a.Initialize(formationId, forceId); })
        .Method("Release", [](A& a) { a.Release(); })
        .Method("CreateSpecialEffect", &A::CreateSpecialEffect)
        .Method("DestorySpecialEffect", &A::DestorySpecialEffect)
        .Method("DestoryAllSpecialEffect", &A::DestoryAllSpecialEffect)
        .Method("SetSpecialEffectVisible", &A::SetSpecialEffectVisible)
        .Property("GetAnimEvent", [](A& a) { return engine::Handle<AnimationEventCtrl>(a.GetAnimEvent()); })
        .Field("OnActorRelease", &A::OnActorRelease)
        .Property("RimWidth", &A::RimWidth, &A::SetRimWidth)
        .Property("RimSmoothness", &A::RimSmoothness, &A::SetRimSmoothness)
        .Property("RimColor", &A::RimColor, &A::SetRimColor)
        .Property("RimIntensity", &A::RimIntensity, &A::SetRimIntensity)
        .Property("RimBlend", &A::RimBlend, &A::SetRimBlend)
        .Property("DitherOpacity", &A::DitherOpacity, &A::SetDitherOpacity)
        .Property("SpecialEffectPercent", &A::SpecialEffectPercent, &A::SetSpecialEffectPercent)
        .Property("SpecialEffect", &A::SpecialEffect, &A::SetSpecialEffect)
        .Property("DefaultSpecialEffectType", [](A& a) { return a.DefaultSpecialEffectType; })
        .Field("allowSkipTAA", &A::allowSkipTAA)
        .Field("characterBoundRadius", &A::characterBoundRadius)
        .Field("showBoundingSphereGizmo", &A::showBoundingSphereGizmo)
        .Field("useCustomShadow", &A::useCustomShadow)
        .Method("SetSpecialEffectTrans", &A::SetSpecialEffectTrans)
        .Method("ResetEffect", &A::ResetEffect)
        .Method("GetMaterialValue",
                [](A& a, const std::string& name, PropType kind) {
                    auto found = a.GetMaterialValue(name, kind);
                    if (!found) return engine::LuaValue();
                    // The value is copied into the closure because the push may happen after the
                    // local result is gone. Textures are pushed as handles, floats and vectors as
                    // they are; a failed search gives an empty Lua value.
                    return engine::LuaValue::FromPusher([value = *found](lua_State* L) {
                        std::visit(
                            [L](const auto& v) {
                                using V = std::decay_t<decltype(v)>;
                                if constexpr (std::is_same_v<V, engine::Texture*>)
                                    engine::LuaPush(L, engine::Handle<engine::Texture>(v));
                                else
                                    engine::LuaPush(L, v);
                            },
                            value);
                    });
                })
        .Method("SetDynamicLODUsedCamera", &A::SetDynamicLODUsedCamera)
        .Method("LoadLODAsset", &A::LoadLODAsset)
        .Method("GetCharacterBoundRadius", &A::GetCharacterBoundRadius)
        .Method("GetCharacterBoundCenter", &A::GetCharacterBoundCenter)
        .Field("useCustomShadowBoundCenter", &A::useCustomShadowBoundCenter)
        .Field("customCharacterBoundCenter", &A::customCharacterBoundCenter)
        .Method("IsShowBoundsSphere", &A::IsShowBoundsSphere)
        .Method("GetAniClipName", &A::GetAniClipName)
        .Property("AniStateMapping", [](A& a) { return a.AniStateMapping(); })
        .Method("InjectAnimationEvent", &A::InjectAnimationEvent);
}

}  // namespace YarvGame::Actor
