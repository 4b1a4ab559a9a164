/*
 * Puts copies of a template under parent objects and passes play and stop requests on to them by
 * position. UIEffAttacher sizes its slots once in Awake and fills them by index, while a Node
 * appends its copies, either when its UIMultiEffAttacher awakes or on its first play. Both keep
 * two lists matched by position, the copies and their particle systems, so the two must grow and
 * be emptied together. Requests end in PlaySlot or StopSlot, where SceneObjectCtrl picks which of
 * the two lists counts. The last part publishes the types to Lua.
 */
#include "effects/ui/UIEffAttacher.h"

#include "engine/core/Invoke.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::Effects {

namespace {

using Objects = std::vector<engine::Handle<engine::SceneObject>>;
using Particles = std::vector<engine::Handle<engine::ParticleSystem>>;

// A null copy gives null, so a slot whose copy could not be made has no particles either and later
// requests on it do nothing.
engine::ParticleSystem* FirstParticles(engine::SceneObject* copy) {
    return copy ? copy->GetComponentInChildren<engine::ParticleSystem>(true) : nullptr;
}

// With sceneObjectCtrl the particles are ignored; without it, a slot that found no particle system
// does nothing even if its copy exists.
void PlaySlot(bool sceneObjectCtrl, engine::SceneObject* copy, engine::ParticleSystem* particles) {
    if (sceneObjectCtrl) {
        if (!copy) return;
        // Reactivating restarts whatever the copy plays on enable.
        if (copy->activeSelf()) copy->SetActive(false);
        copy->SetActive(true);
    } else if (particles) {
        particles->Play(true);
    }
}

void StopSlot(bool sceneObjectCtrl, engine::SceneObject* copy, engine::ParticleSystem* particles) {
    if (sceneObjectCtrl) {
        if (copy) copy->SetActive(false);
    } else if (particles) {
        // This ends emission on the system, where the branch above switches the whole copy off.
        particles->Stop(true, engine::ParticleSystemStopBehavior::StopEmitting);
    }
}

engine::SceneObject* At(const Objects& list, size_t i) { return i < list.size() ? list[i].Get() : nullptr; }

void RemapAll(Objects& list, const engine::ObjectRemap& remap) {
    for (auto& h : list) h = remap(h);
}

}  // namespace

engine::SceneObject* EffectTemplateValues::MakeCopy(engine::SceneObject& parent) const {
    // Callers check the template before coming here; its name is read below once there is a copy.
    const engine::SceneObject* templ = _template.Get();
    engine::SceneObject* copy = engine::Instantiate(templ, parent.transform());
    if (!copy) return nullptr;
    copy->SetName(templ->name());
    // Without the flag the copy keeps the placement Instantiate gave it. Rotation is not set in
    // either case.
    if (ChangeEffTransform) {
        copy->transform()->SetLocalPosition(EffectPos);
        copy->transform()->SetLocalScale(EffectScale);
    }
    return copy;
}

namespace {
void RemapValues(EffectTemplateValues& v, const engine::ObjectRemap& remap) {
    v._template = remap(v._template);
    RemapAll(v.EffectParents, remap);
}
}  // namespace

// ---- one template over a set of parents ----

void UIEffAttacher::Awake() {
    // Without a template at this point the slot lists stay empty, and a later Refill has no slots
    // to fill.
    if (!_template.Get()) return;
    if (EffectParents.empty()) EffectParents.emplace_back(sceneObject());
    // One null slot per parent, made before filling, so that slot i belongs to parent i and Refill
    // can assign by index.
    _sceneObjects.assign(EffectParents.size(), {});
    _particles.assign(EffectParents.size(), {});
    Refill();
}

void UIEffAttacher::OnDestroy() {
    // A null template makes Refill return at once, and empty lists make Play and Stop reject every
    // index. The copies themselves are not destroyed here.
    _template = nullptr;
    _sceneObjects.clear();
    _particles.clear();
}

void UIEffAttacher::Refill() {
    if (!_template.Get()) return;
    // The slots keep the number they got in Awake: with 3 slots and a parent list grown to 5, i
    // runs over 0 to 2 and the two new parents get no copy.
    for (size_t i = 0; i < EffectParents.size() && i < _sceneObjects.size(); ++i) {
        engine::SceneObject* parent = EffectParents[i].Get();
        // Skipping without closing the gap keeps the index of the parents that follow.
        if (!parent) continue;
        engine::SceneObject* copy = MakeCopy(*parent);
        _sceneObjects[i] = copy;
        _particles[i] = FirstParticles(copy);
    }
}

void UIEffAttacher::Play(uint32_t idx) {
    if (idx >= _sceneObjects.size()) return;
    PlaySlot(SceneObjectCtrl, _sceneObjects[idx].Get(), _particles[idx].Get());
}

void UIEffAttacher::Stop(uint32_t idx) {
    if (idx >= _sceneObjects.size()) return;
    StopSlot(SceneObjectCtrl, _sceneObjects[idx].Get(), _particles[idx].Get());
}

void UIEffAttacher::PlayAll() {
    for (uint32_t i = 0; i < _sceneObjects.size(); ++i) Play(i);
}

void UIEffAttacher::StopAll() {
    for (uint32_t i = 0; i < _sceneObjects.size(); ++i) Stop(i);
}

void UIEffAttacher::FrcePlay() {
    // The slots are read when the delayed call runs, so after a Refill in between it is the newer
    // copies that play.
    engine::Invoker::Invoke(*this, "PlayAll", 0.5f, [this] { PlayAll(); });
}

void UIEffAttacher::RemapReferences(const engine::ObjectRemap& remap) {
    RemapValues(*this, remap);
    // Clone copies the slot lists too, so their handles need the same remapping as the template
    // and the parents.
    RemapAll(_sceneObjects, remap);
    for (auto& p : _particles) p = remap(p);
}

// ---- nodes ----

std::string Node::Name() const {
    const engine::SceneObject* templ = _template.Get();
    return templ ? templ->name() : std::string();
}

void Node::Init() {
    // Leaving before the flag is set lets TryInit try again on a later play, once a template and
    // parents have been given.
    if (EffectParents.empty() || !_template.Get()) return;
    _isInited = true;
    _sceneObjects.reserve(EffectParents.size());
    _particles.reserve(EffectParents.size());
    Refill();
}

void Node::TryInit() {
    // A node with InitOnAwake set is not filled from here: if it joins an attacher after Awake,
    // someone has to call Init on it.
    if (!InitOnAwake && !_isInited) Init();
}

void Node::Refill() {
    if (!_template.Get()) return;
    // With two copies made for two parents and a third parent added since, i = 0 and 1 are passed
    // over and only i = 2 gets a copy.
    for (size_t i = 0; i < EffectParents.size(); ++i) {
        engine::SceneObject* parent = EffectParents[i].Get();
        // Positions below the number of copies already made have theirs.
        if (!parent || i < _sceneObjects.size()) continue;
        engine::SceneObject* copy = MakeCopy(*parent);
        _sceneObjects.emplace_back(copy);
        _particles.emplace_back(FirstParticles(copy));
    }
    // On a first play this stop comes before the play itself, so the requested effect still starts
    // while the others stay stopped.
    if (_beginStop) StopAll();
}

void Node::Play(uint32_t idx) {
    // This has to come before the range check: a node not yet filled has empty lists, and even
    // index 0 would be turned away.
    TryInit();
    if (idx >= _particles.size()) return;
    PlaySlot(SceneObjectCtrl, At(_sceneObjects, idx), _particles[idx].Get());
}

void Node::Stop(uint32_t idx) {
    // No TryInit here, so a stop request does not create copies.
    if (idx >= _particles.size()) return;
    StopSlot(SceneObjectCtrl, At(_sceneObjects, idx), _particles[idx].Get());
}

void Node::PlayAll() {
    TryInit();
    for (uint32_t i = 0; i < _particles.size(); ++i) Play(i);
}

void Node::StopAll() {
    for (uint32_t i = 0; i < _particles.size(); ++i) Stop(i);
}

void Node::Clear() {
    if (!_template.Get()) return;
    _particles.clear();
    // Counting from the size down to 1 and using i - 1 keeps the unsigned index from wrapping
    // below zero.
    for (size_t i = _sceneObjects.size(); i > 0; --i)
        if (engine::SceneObject* copy = _sceneObjects[i - 1].Get()) engine::Destroy(copy);
    _sceneObjects.clear();
    // Lets Init or TryInit fill the node anew.
    _isInited = false;
}

// ---- several nodes ----

UIMultiEffAttacher::UIMultiEffAttacher(const UIMultiEffAttacher& other) : engine::Component(other) {
    for (const auto& node : other.Nodes) {
        if (!node) {
            // Empty entries are copied as empty entries, so node indices mean the same in both
            // attachers.
            Nodes.emplace_back();
            continue;
        }
        auto copy = std::make_shared<Node>(*node);
        // These handles point at the copies the other attacher's node made; if they were kept,
        // Clear on this node would destroy them.
        copy->_sceneObjects.clear();
        copy->_particles.clear();
        copy->_isInited = false;
        Nodes.push_back(std::move(copy));
    }
}

void UIMultiEffAttacher::RemapReferences(const engine::ObjectRemap& remap) {
    for (const auto& node : Nodes) {
        // The slot lists are left out because the copy constructor empties them.
        if (node) RemapValues(*node, remap);
    }
}

void UIMultiEffAttacher::Awake() {
    for (const auto& node : Nodes)
        if (node && node->InitOnAwake) node->Init();
}

void UIMultiEffAttacher::OnDestroy() {
    for (const auto& node : Nodes)
        if (node) node->Clear();
}

Node* UIMultiEffAttacher::NodeAt(int32_t nodeIdx) const {
    // Null stands for an index out of range as well as for an empty entry, and callers ignore both
    // alike.
    if (nodeIdx < 0 || static_cast<size_t>(nodeIdx) >= Nodes.size()) return nullptr;
    return Nodes[static_cast<size_t>(nodeIdx)].get();
}

void UIMultiEffAttacher::Play(bool isPlay, int32_t nodeIdx, uint32_t effIdx) {
    Node* node = NodeAt(nodeIdx);
    if (!node) return;
    if (isPlay)
        node->Play(effIdx);
    else
        node->Stop(effIdx);
}

void UIMultiEffAttacher::PlayAll(bool isPlay, int32_t nodeIdx) {
    Node* node = NodeAt(nodeIdx);
    if (!node) return;
    if (isPlay)
        node->PlayAll();
    else
        node->StopAll();
}

void UIMultiEffAttacher::PlayAllByName(bool isPlay, const std::string& effectName) {
    // A node without a template has an empty name, which an empty request would otherwise match.
    if (effectName.empty()) return;
    for (size_t i = 0; i < Nodes.size(); ++i) {
        if (Nodes[i] && Nodes[i]->Name() == effectName) {
            PlayAll(isPlay, static_cast<int32_t>(i));
            return;
        }
    }
}

void UIMultiEffAttacher::StopAllNodesEffect() {
    // Empty entries are passed over in PlayAll, and nodes not filled yet have nothing to stop.
    for (size_t i = 0; i < Nodes.size(); ++i) PlayAll(false, static_cast<int32_t>(i));
}

}  // namespace YarvGame::Effects

namespace {

using YarvGame::Effects::Node;
using YarvGame::Effects::UIMultiEffAttacher;

// The list is a copy but the nodes in it are shared: a change to a node reaches the attacher, a
// change to the list does so only when it is assigned back.
std::vector<std::shared_ptr<Node>> NodesOf(UIMultiEffAttacher& m) { return m.Nodes; }

// The scripts' nodes are theirs and the attacher's alike; a node from elsewhere is taken as a copy.
void SetNodes(UIMultiEffAttacher& m, std::vector<Node*> nodes) {
    m.Nodes.clear();
    for (Node* node : nodes) {
        if (!node) {
            // A null keeps its place so that the nodes after it keep their indices.
            m.Nodes.emplace_back();
            continue;
        }
        // lock() gives an empty pointer for a node that no shared_ptr owns, and that selects the
        // copy below.
        std::shared_ptr<Node> shared = node->weak_from_this().lock();
        m.Nodes.push_back(shared ? std::move(shared) : std::make_shared<Node>(*node));
    }
}

}  // namespace

YARV_LUA_PUBLISH(YarvGame_Effects_UIEffAttacher) {
    using namespace YarvGame::Effects;
    engine::LuaClass<UIEffAttacher>("UIEffAttacher")
        .Base<engine::Component>()
        .Method("Play", &UIEffAttacher::Play)
        .Method("Stop", &UIEffAttacher::Stop)
        .Method("PlayAll", &UIEffAttacher::PlayAll)
        .Method("StopAll", &UIEffAttacher::StopAll)
        .Method("Refill", &UIEffAttacher::Refill)
        .Method("FrcePlay", &UIEffAttacher::FrcePlay)
        .Field("_template", &UIEffAttacher::_template)
        .Field("ChangeEffTransform", &UIEffAttacher::ChangeEffTransform)
        .Field("EffectPos", &UIEffAttacher::EffectPos)
        .Field("EffectScale", &UIEffAttacher::EffectScale)
        .Field("SceneObjectCtrl", &UIEffAttacher::SceneObjectCtrl)
        .Field("EffectParents", &UIEffAttacher::EffectParents);
    // _beginStop is not published here; it is set when a saved tree is read.
    engine::LuaClass<Node>("UIMultiEffAttacher.Node")
        .Constructor<>()
        .Method("Play", &Node::Play)
        .Method("Stop", &Node::Stop)
        .Method("PlayAll", &Node::PlayAll)
        .Method("StopAll", &Node::StopAll)
        .Method("Refill", &Node::Refill)
        .Method("Init", &Node::Init)
        .Method("Clear", &Node::Clear)
        .Method("TryInit", &Node::TryInit)
        .Property("Name", &Node::Name)
        .Field("_template", &Node::_template)
        .Field("ChangeEffTransform", &Node::ChangeEffTransform)
        .Field("EffectPos", &Node::EffectPos)
        .Field("EffectScale", &Node::EffectScale)
        .Field("SceneObjectCtrl", &Node::SceneObjectCtrl)
        .Field("EffectParents", &Node::EffectParents)
        .Field("InitOnAwake", &Node::InitOnAwake);
    engine::LuaClass<UIMultiEffAttacher>("UIMultiEffAttacher")
        .Base<engine::Component>()
        .Method("Play", &UIMultiEffAttacher::Play)
        .Method("PlayAll", &UIMultiEffAttacher::PlayAll)
        .Method("PlayAllByName", &UIMultiEffAttacher::PlayAllByName)
        .Method("StopAllNodesEffect", &UIMultiEffAttacher::StopAllNodesEffect)
        .Property("Nodes", &NodesOf, &SetNodes);
}
