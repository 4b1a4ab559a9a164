/*
 * Runs temporary changes on an actor's materials: property values, shader keywords, appended and
 * replaced materials, and the character effect type. A property or keyword change is opened under
 * an id, initialised so that the present values are recorded, applied as often as wanted, and
 * cancelled by that id, which writes the recorded values back. The modifiers hold material ids,
 * not materials, and read and write through the MaterialCollector. An append or replace id can in
 * turn open operations on just the copies it made. Reset drops every open change at once.
 */
#include "actor/core/ActorMaterialCtrl.h"

#include <algorithm>

#include "actor/core/ActorCtrl.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "timeline/player/YarvTmlPool.h"

namespace YarvGame::Actor {

namespace {

float Clamp01(float f) { return std::clamp(f, 0.0f, 1.0f); }

// Linear step from one value to the other; with from 0.2, to 1.0 and f 0.25 the result is 0.4. It
// does not limit f itself, so callers clamp first.
template <typename V>
V Blend(const V& from, const V& to, float f) {
    return from + f * (to - from);
}

bool IsSkinned(engine::Renderer* renderer) { return dynamic_cast<engine::SkinnedMeshRenderer*>(renderer) != nullptr; }

// The scratch list is shared with the timeline tracks: whoever fills it empties it before returning.
struct ScratchRenders {
    // The node must not be null. Two of these must not be alive at the same time, because both use
    // the one shared list and the inner one would empty it under the outer.
    ScratchRenders(engine::Transform* node, bool includeInactive) {
        node->sceneObject()->GetComponentsInChildren(list(), includeInactive);
    }
    ~ScratchRenders() { list().clear(); }
    // A copy's destructor would clear the shared list while the original was still being read.
    ScratchRenders(const ScratchRenders&) = delete;
    ScratchRenders& operator=(const ScratchRenders&) = delete;
    static std::vector<engine::Renderer*>& list() { return YarvTimeline::YarvTmlPool::Renders; }
};

}  // namespace

// ---- PropModifier

template <typename V, typename Read>
void PropModifier::Record(Recorded<V>& into, Read read) {
    // Starting from an empty map lets Init run again on the same modifier: the values then
    // recorded are those the collector reports at that moment, not the earlier ones.
    into.clear();
    into.reserve(MatIds.size());
    for (int32_t id : MatIds) into.emplace(id, read(id));
    _initialized = true;
}

// A given begin replaces the recorded value as the start of the blend only; the raw values are
// still recorded, since Rollback restores those. StateFloat is blended and restored exactly like
// Float.
void PropModifier::Init(float target, std::optional<float> begin, bool isStateFloat) {
    _valueType = isStateFloat ? MatPropValueType::StateFloat : MatPropValueType::Float;
    _targetFloat = target;
    _beginFloat = begin;
    Record(_rawFloats, [&](int32_t id) { return _collector->GetFloatProp(id, Prop); });
}

void PropModifier::Init(const engine::Color& target) {
    _valueType = MatPropValueType::Color;
    _targetColor = target;
    Record(_rawColors, [&](int32_t id) { return _collector->GetColorProp(id, Prop); });
}

// With a gradient the recorded colours take no part in Execute, which reads the gradient alone;
// they are kept for Rollback.
void PropModifier::Init(const engine::Gradient& gradient) {
    _valueType = MatPropValueType::Color;
    _gradient = gradient;
    Record(_rawColors, [&](int32_t id) { return _collector->GetColorProp(id, Prop); });
}

void PropModifier::Init(const glm::vec4& target, std::optional<glm::vec4> begin) {
    _valueType = MatPropValueType::Vector;
    _targetVector = target;
    _beginVector = begin;
    Record(_rawVector, [&](int32_t id) { return _collector->GetVectorProp(id, Prop); });
}

void PropModifier::Init(engine::Texture* target) {
    _valueType = MatPropValueType::Texture;
    _targetTexture = engine::Handle<engine::Texture>(target);
    Record(_rawTexture,
           [&](int32_t id) { return engine::Handle<engine::Texture>(_collector->GetTextureProp(id, Prop)); });
}

// Each call computes its values from the start fixed at Init, not from what the previous call
// wrote, so factors may come in any order or repeat without adding up.
void PropModifier::Execute(float factor) {
    const float f = Clamp01(factor);
    switch (_valueType) {
        case MatPropValueType::Float:
        case MatPropValueType::StateFloat:
            for (int32_t id : MatIds) {
                // With a raw value of 0.8, target 1 and factor 0.5 this gives 0.9; with begin set
                // to 0 it gives 0.5, and Rollback still writes 0.8. Record made an entry for each
                // id in MatIds, so the lookup finds one.
                const float from = _beginFloat ? *_beginFloat : _rawFloats[id];
                _collector->ModifyProp(id, Prop, Blend(from, _targetFloat, f));
            }
            break;
        case MatPropValueType::Color:
            for (int32_t id : MatIds) {
                const engine::Color value = _gradient
                                                ? _gradient->Evaluate(factor)
                                                : engine::Color(Blend<glm::vec4>(_rawColors[id], _targetColor, f));
                // The explicit vec4 in the blend above makes the colours convert first, as the
                // arithmetic is done on plain vectors.
                _collector->ModifyProp(id, Prop, value);
            }
            break;
        case MatPropValueType::Vector:
            for (int32_t id : MatIds) {
                const glm::vec4 from = _beginVector ? *_beginVector : _rawVector[id];
                _collector->ModifyProp(id, Prop, Blend(from, _targetVector, f));
            }
            break;
        case MatPropValueType::Texture:
            // A texture cannot be blended, so the target is written in full whatever the factor,
            // even at 0.
            for (int32_t id : MatIds) _collector->ModifyProp(id, Prop, _targetTexture.Get());
            break;
    }
}

// Writes back what Init recorded, overwriting anything another operation has written to the same
// property since. Operations that overlap on a property should therefore be cancelled in the
// reverse of the order they were initialised.
void PropModifier::Rollback() {
    switch (_valueType) {
        case MatPropValueType::Float:
        case MatPropValueType::StateFloat:
            for (const auto& [id, value] : _rawFloats) _collector->ModifyProp(id, Prop, value);
            break;
        case MatPropValueType::Color:
            for (const auto& [id, value] : _rawColors) _collector->ModifyProp(id, Prop, value);
            break;
        case MatPropValueType::Vector:
            for (const auto& [id, value] : _rawVector) _collector->ModifyProp(id, Prop, value);
            break;
        case MatPropValueType::Texture:
            for (const auto& [id, value] : _rawTexture) _collector->ModifyProp(id, Prop, value.Get());
            break;
    }
}

// ---- KeywordModifier

void KeywordModifier::Init(bool enable) {
    _targetValue = enable;
    _rawValues.clear();
    _rawValues.reserve(MatIds.size());
    // The state is kept per material because some may have the keyword on and others off; Rollback
    // has to give each its own state back.
    for (int32_t id : MatIds) _rawValues.emplace(id, _collector->IsKeywordEnabled(id, Keyword));
    _initialized = true;
}

void KeywordModifier::Execute() {
    for (int32_t id : MatIds) _collector->ModifyKeyword(id, Keyword, _targetValue);
}

void KeywordModifier::Rollback() {
    for (const auto& [id, value] : _rawValues) _collector->ModifyKeyword(id, Keyword, value);
}

// ---- ActorMaterialCtrl

ActorMaterialCtrl::ActorMaterialCtrl(ActorCtrl* actorCtrl, MaterialCollector* collector)
    : Collector(collector), _actor(actorCtrl) {}

// The entry stays until ResetCharEffectType is called with the returned id, so several requests
// can be open together while the actor shows the latest.
int32_t ActorMaterialCtrl::SetCharEffectType(CharacterSpecialEffectType type) {
    const int32_t id = _id.NextId();
    _id2CharEffectType[id] = type;
    _actor->SetSpecialEffect(type);
    return id;
}

// Say Dissolve is open as 1 and Hologram2 as 2, with Hologram2 shown. Closing 2 brings Dissolve
// back; closing 1 first changes nothing on screen, and closing 2 after that returns the actor to
// its default type.
void ActorMaterialCtrl::ResetCharEffectType(int32_t id) {
    auto it = _id2CharEffectType.find(id);
    if (it == _id2CharEffectType.end()) return;
    const CharacterSpecialEffectType type = it->second;
    _id2CharEffectType.erase(it);
    const CharacterSpecialEffectType shown = _actor->SpecialEffect();
    // Whoever changed the type since this entry was pushed keeps it.
    if (type != shown) return;
    if (_id2CharEffectType.empty()) {
        _actor->SetSpecialEffect(_actor->DefaultSpecialEffectType);
        return;
    }
    // The entry with the highest id takes over. It can equal the shown type when two requests
    // asked for the same effect, and then nothing needs to be applied.
    const CharacterSpecialEffectType due = _id2CharEffectType.rbegin()->second;
    if (due != shown) _actor->SetSpecialEffect(due);
}

// An empty path means the actor's own root. A missing node is logged and returned as null, which
// callers have to check.
engine::Transform* ActorMaterialCtrl::_GetNode(const std::string& path) const {
    engine::Transform* root = _actor->transform();
    if (path.empty()) return root;
    engine::Transform* node = root->Find(path);
    if (!node) engine::Log::ErrorF("{}上找不到名为{}的节点!", _actor->sceneObject()->name(), path);
    return node;
}

// Collects the ids of the materials below a node, which must not be null. Being a set, the result
// holds an id once even if several slots yield it. The filter runs while the shared scratch list
// is in use, so it must not touch that list.
std::set<int32_t> ActorMaterialCtrl::_GetMaterials(engine::Transform* node, bool onlySkin, bool includeInactive,
                                                   const MaterialFilter& filter) {
    std::set<int32_t> ids;
    ScratchRenders scratch(node, includeInactive);
    for (engine::Renderer* renderer : ScratchRenders::list()) {
        if (onlySkin && !IsSkinned(renderer)) continue;
        const MaterialArray* mats = Collector->GetMats(renderer);
        if (!mats) continue;
        for (const auto& handle : *mats) {
            engine::Material* m = handle.Get();
            // Empty slots are skipped before the filter sees them, so a filter may rely on a
            // non-null material; no filter accepts everything.
            if (!m || (filter && !filter(m))) continue;
            ids.insert(_RegisterMat(m));
        }
    }
    return ids;
}

// An id of 0 stands for a renderer that got no copy, so pairs with ids 5, 0 and 6 give the set 5,
// 6.
std::set<int32_t> ActorMaterialCtrl::CopiesOf(const RendererIds& renders) {
    std::set<int32_t> ids;
    for (const auto& [renderer, id] : renders)
        if (id != 0) ids.insert(id);
    return ids;
}

engine::Transform* ActorMaterialCtrl::TargetNode(const engine::Material* material, const std::string& nodePath) const {
    if (!material) {
        engine::Log::Error("[ActorMaterialCtrl] Give a invalid material");
        return nullptr;
    }
    engine::Transform* node = _GetNode(nodePath);
    if (!node) engine::Log::Error("[ActorMaterialCtrl] Can`t find node:" + nodePath);
    return node;
}

int32_t ActorMaterialCtrl::AppendMaterial(engine::Material* material, const std::string& nodePath, bool onlySkinned,
                                          bool includeInactive, int32_t index) {
    engine::Transform* node = TargetNode(material, nodePath);
    if (!node) return -1;
    RendererIds renders;
    // For the whole actor the controller's own renderer list is taken as it stands;
    // includeInactive and the skinned test apply to the search in the other branch.
    if (nodePath.empty() && onlySkinned) {
        for (engine::Renderer* r : _actor->Renderers()) renders.emplace_back(r, 0);
    } else {
        ScratchRenders scratch(node, includeInactive);
        for (engine::Renderer* r : ScratchRenders::list())
            if (!onlySkinned || IsSkinned(r)) renders.emplace_back(r, 0);
    }
    if (renders.empty()) {
        engine::Log::Error("[ActorMaterialCtrl] Can`t find SkinnedMeshRenderer or MeshRenderer on node:" + nodePath);
        return -1;
    }
    // The collector is called after the scratch list has been released, working from the local
    // copy.
    for (auto& [renderer, id] : renders) id = Collector->AppendMat(renderer, material, index);
    const int32_t appendId = _id.NextId();
    _id2AppendRenders.emplace(appendId, std::move(renders));
    return appendId;
}

void ActorMaterialCtrl::DestroyAppend(int32_t appendId) {
    auto it = _id2AppendRenders.find(appendId);
    if (it == _id2AppendRenders.end()) return;
    // The entry leaves the map before the collector is called, so a second call with the same id
    // finds nothing and returns.
    const RendererIds renders = std::move(it->second);
    _id2AppendRenders.erase(it);
    for (const auto& [renderer, id] : renders) Collector->DestroyAppend(id);
}

// Covers renderers of any kind, inactive ones included. Unlike AppendMaterial, a node without
// renderers is no failure here: an id is still returned, with an empty list behind it.
int32_t ActorMaterialCtrl::ReplaceMaterial(engine::Material* material, const std::string& nodePath, int32_t index) {
    engine::Transform* node = TargetNode(material, nodePath);
    if (!node) return -1;
    RendererIds renders;
    {
        // The inner block ends the use of the shared list before the collector is called.
        ScratchRenders scratch(node, true);
        for (engine::Renderer* r : ScratchRenders::list()) renders.emplace_back(r, 0);
    }
    for (auto& [renderer, id] : renders) id = Collector->ReplaceMat(renderer, material, index);
    const int32_t replaceId = _id.NextId();
    _id2ReplaceDict.emplace(replaceId, std::move(renders));
    return replaceId;
}

// The index has to be passed again and should match the one given to ReplaceMaterial, because the
// stored entry holds just the renderers and their copy ids.
void ActorMaterialCtrl::CancelReplace(int32_t replaceId, int32_t index) {
    auto it = _id2ReplaceDict.find(replaceId);
    if (it == _id2ReplaceDict.end()) return;
    const RendererIds renders = std::move(it->second);
    _id2ReplaceDict.erase(it);
    for (const auto& [renderer, id] : renders) Collector->CancelReplace(renderer, index, id);
}

// Returns 0 when the name is empty, the node is missing or no material below it has the property.
// The caller's filter is asked before the property test. The operation writes nothing until
// InitPropOp has been called.
int32_t ActorMaterialCtrl::GetPropOp(const std::string& propName, bool onlySkin, bool includeInactive,
                                     const std::string& nodePath, const MaterialFilter& filter) {
    if (propName.empty()) return 0;
    engine::Transform* node = _GetNode(nodePath);
    if (!node) return 0;
    std::set<int32_t> ids = _GetMaterials(node, onlySkin, includeInactive, [&](engine::Material* m) {
        return (!filter || filter(m)) && m->HasProperty(propName);
    });
    return ids.empty() ? 0 : Open(_id2Modifier, propName, std::move(ids));
}

// There is no test that a material knows the keyword, so the filter is the way to narrow the
// choice.
int32_t ActorMaterialCtrl::GetKeywordOp(const std::string& keyword, bool onlySkin, const std::string& nodePath,
                                        bool includeInactive, const MaterialFilter& filter) {
    engine::Transform* node = _GetNode(nodePath);
    if (!node) return 0;
    std::set<int32_t> ids = _GetMaterials(node, onlySkin, includeInactive, filter);
    return ids.empty() ? 0 : Open(_id2KwModifier, keyword, std::move(ids));
}

template <typename Modifier>
int32_t ActorMaterialCtrl::Open(std::unordered_map<int32_t, Modifier>& into, const std::string& name,
                                std::set<int32_t> ids) {
    // Effect types, appends, replaces, property and keyword operations all draw from this one id
    // source, although each kind is looked up in its own map.
    const int32_t id = _id.NextId();
    into.emplace(id, Modifier(name, std::move(ids), Collector));
    return id;
}

// An unknown copies id gives -1, where GetPropOp and GetKeywordOp report failure with 0. The
// materials are not tested for the property here. The -1 of a failed append can be passed straight
// in and comes out as -1 again.
template <typename Modifier>
int32_t ActorMaterialCtrl::OpenOnCopies(const std::unordered_map<int32_t, RendererIds>& copies, int32_t copiesId,
                                        std::unordered_map<int32_t, Modifier>& into, const std::string& name) {
    auto it = copies.find(copiesId);
    return it == copies.end() ? -1 : Open(into, name, CopiesOf(it->second));
}

int32_t ActorMaterialCtrl::GetAppendPropOp(int32_t appendId, const std::string& propName) {
    return OpenOnCopies(_id2AppendRenders, appendId, _id2Modifier, propName);
}
int32_t ActorMaterialCtrl::GetAppendKeywordOp(int32_t appendId, const std::string& keyword) {
    return OpenOnCopies(_id2AppendRenders, appendId, _id2KwModifier, keyword);
}
int32_t ActorMaterialCtrl::GetReplacePropOp(int32_t replaceId, const std::string& propName) {
    return OpenOnCopies(_id2ReplaceDict, replaceId, _id2Modifier, propName);
}
int32_t ActorMaterialCtrl::GetReplaceKeywordOp(int32_t replaceId, const std::string& keyword) {
    return OpenOnCopies(_id2ReplaceDict, replaceId, _id2KwModifier, keyword);
}

template <typename... Args>
void ActorMaterialCtrl::InitProp(int32_t id, Args&&... args) {
    // An unknown id is ignored, so the result of a failed open can be passed on without a check.
    // The argument types pick the matching PropModifier::Init.
    if (auto it = _id2Modifier.find(id); it != _id2Modifier.end()) it->second.Init(std::forward<Args>(args)...);
}

void ActorMaterialCtrl::InitPropOp(int32_t id, float target, std::optional<float> begin, bool isStateFloat) {
    InitProp(id, target, begin, isStateFloat);
}
void ActorMaterialCtrl::InitPropOp(int32_t id, const engine::Color& target) { InitProp(id, target); }
void ActorMaterialCtrl::InitPropOp(int32_t id, const engine::Gradient& gradient) { InitProp(id, gradient); }
void ActorMaterialCtrl::InitPropOp(int32_t id, const glm::vec4& target, std::optional<glm::vec4> begin) {
    InitProp(id, target, begin);
}
void ActorMaterialCtrl::InitPropOp(int32_t id, engine::Texture* target) { InitProp(id, target); }

// An operation that was opened but never initialised has recorded nothing: moving it would write its default
// target (no texture) to every material, cancelling it would have nothing to restore.
void ActorMaterialCtrl::ModifyProp(int32_t id, float factor) {
    auto it = _id2Modifier.find(id);
    if (it != _id2Modifier.end() && it->second.IsInitialized()) it->second.Execute(factor);
}

void ActorMaterialCtrl::CancelPropOp(int32_t id) {
    auto it = _id2Modifier.find(id);
    if (it == _id2Modifier.end()) return;
    if (it->second.IsInitialized()) it->second.Rollback();
    _id2Modifier.erase(it);
}

void ActorMaterialCtrl::InitKeywordOp(int32_t id, bool enable) {
    if (auto it = _id2KwModifier.find(id); it != _id2KwModifier.end()) it->second.Init(enable);
}

void ActorMaterialCtrl::ModifyKeyword(int32_t id) {
    auto it = _id2KwModifier.find(id);
    if (it != _id2KwModifier.end() && it->second.IsInitialized()) it->second.Execute();
}

void ActorMaterialCtrl::CancelKeyword(int32_t id) {
    auto it = _id2KwModifier.find(id);
    if (it == _id2KwModifier.end()) return;
    // No initialised check is needed: before Init there are no recorded states, so the loop in
    // Rollback has nothing to write.
    it->second.Rollback();
    _id2KwModifier.erase(it);
}

// Nothing is rolled back one by one; the maps are emptied and the collector puts the shared
// materials back. Ids still held by callers then match no entry, so a late cancel does nothing.
// The id source is not restarted here, which keeps old ids from being handed out again by this
// reset.
void ActorMaterialCtrl::Reset() {
    _id2CharEffectType.clear();
    _actor->SetSpecialEffect(_actor->DefaultSpecialEffectType);
    _id2AppendRenders.clear();
    _id2Modifier.clear();
    _id2KwModifier.clear();
    _id2ReplaceDict.clear();
    Collector->Reset2Shared();
}

}  // namespace YarvGame::Actor
