/*
 * Runs the life of scene objects and components, from creation and copying through activation and
 * frame hooks to destruction. RefreshActive wakes and enables components, which queues them for
 * Start; BeginFrame starts them and puts them on the per-hook lists that the Run passes walk.
 * Destruction has two stages: hooks run and the object is unregistered first, then its memory
 * waits in graveyard_ until the frame ends or no hook is running. hookDepth_ counts the hooks and
 * walks under way, and both the early release and Reset depend on it.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <exception>
#include <typeinfo>
#include <utility>

#include "engine/common/Exceptions.h"
#include "engine/core/Player.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

struct ResetEntry {
    std::string name;
    std::function<void()> reset;
};

// Made on first use, so a static initialiser elsewhere can register a reset before this file's own
// statics are set up.
std::vector<ResetEntry>& resets() {
    static auto* r = new std::vector<ResetEntry>;
    return *r;
}

// A component without an object is logged with an empty object name.
void logHookFailure(Component& c, const char* hook, const char* what) {
    SceneObject* o = c.sceneObject();
    Log::Exception(fmt::format("{} of {} on '{}' threw: {}", hook, c.TypeName(), o ? o->name() : std::string(), what));
}

// Every object of the subtree, parents before children, inactive ones included.
void collectSubtree(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    Transform* t = root.transform();
    for (size_t i = 0; i < t->childCount(); ++i) collectSubtree(*t->GetChild(i)->sceneObject(), out);
}

}  // namespace

World& World::Get() {
    // Never destroyed: static objects elsewhere may still hold handles at exit.
    static World* world = new World;
    return *world;
}

// Calls one hook and logs what it throws, so a failing component does not stop the others. While
// the depth is raised, DestroyImmediate leaves the memory in the graveyard, so the component can
// still be named in the log after destroying itself.
template <typename F>
void World::Guard(Component& c, const char* hook, F&& call) {
    ++hookDepth_;
    try {
        call();
    } catch (const std::exception& ex) {
        logHookFailure(c, hook, DescribeException(ex).c_str());
    } catch (...) {
        logHookFailure(c, hook, "an unknown exception");
    }
    --hookDepth_;
}

// Makes an object with its transform as component 0, which is why the component loops here start
// at 1. The object begins as the last root and inactive; the caller sets its parent and then calls
// RefreshActive.
SceneObject* World::NewObject(std::string name, bool isTemplate, ObjectOrigin origin, size_t componentCount) {
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name), isTemplate));
    SceneObject* raw = object.get();
    raw->components_.reserve(componentCount);
    Object::Register(*raw, origin);
    std::unique_ptr<Transform> transform(new Transform());
    transform->object_ = raw;
    // No activation or frame hook is called on a transform.
    transform->hooks_ = 0;
    Object::Register(*transform, origin);
    raw->transform_ = transform.get();
    raw->components_.push_back(std::move(transform));
    // Taken before the push, so the size is the index the object is about to get.
    raw->ownerIndex_ = objects_.size();
    objects_.push_back(std::move(object));
    RootsOf(*raw).push_back(raw->transform_);
    return raw;
}

void World::RegisterComponent(Component& c, ObjectOrigin origin) { Object::Register(c, origin); }

// Brings activeInHierarchy_ in line with the object's own flags and its parent, then does the same
// for the children. When nothing changes it returns at once, since the children depend on this
// object's state and not on what caused the call.
void World::RefreshActive(SceneObject& object) {
    SceneObject* parent = object.parentObject();
    bool want = !object.isTemplate_ && !object.building_ && !object.dying_ && !object.IsDestroyed() &&
                object.activeSelf_ && (!parent || parent->activeInHierarchy_);
    if (want == object.activeInHierarchy_) return;
    object.activeInHierarchy_ = want;

    // Hooks may add, remove or destroy components and children: walk snapshots. The walk counts as a hook, so
    // nothing destroyed meanwhile is released before it ends; an entry is then checked by its own state
    // rather than through the handle table, which spares every flip a table lookup per component and child.
    // The snapshots share one stack (nested calls push above and pop back) so toggling makes no garbage.
    struct Walk {
        explicit Walk(World& w) : world(w), base(w.activationStack_.size()) { ++world.hookDepth_; }
        ~Walk() {
            world.activationStack_.resize(base);
            --world.hookDepth_;
        }
        World& world;
        const size_t base;
    } walk(*this);
    const size_t base = walk.base;
    // Entries are reached by index, since a nested walk may grow the stack and move its storage.
    for (size_t i = 1; i < object.components_.size(); ++i) activationStack_.push_back(object.components_[i].get());
    const size_t componentsEnd = activationStack_.size();
    for (Transform* child : object.transform_->children_) activationStack_.push_back(child);
    const size_t childrenEnd = activationStack_.size();

    for (size_t i = base; i < componentsEnd; ++i) {
        auto* c = static_cast<Component*>(activationStack_[i]);
        // An earlier hook in this walk may have destroyed this component.
        if (c->IsDestroyed() || c->object_ != &object) continue;
        if (want) {
            // A hook may have turned the object off again. The nested walk has then already
            // disabled what was live, and going on would wake components on an inactive object.
            if (!object.activeInHierarchy_) break;
            Wake(*c);
            // Awake runs for disabled components too; OnEnable needs enabled_. The state is read
            // again because Awake may have destroyed the component or deactivated the object.
            if (!c->IsDestroyed() && c->enabled_ && object.activeInHierarchy_) Enable(*c);
        } else {
            if (object.activeInHierarchy_) break;
            Disable(*c);
            if (c->hasRoutines_) RoutineScheduler::StopHost(c);
        }
    }
    // The transform is a component too and may host routines.
    if (!want && !object.activeInHierarchy_ && object.transform_->hasRoutines_)
        RoutineScheduler::StopHost(object.transform_);
    for (size_t i = componentsEnd; i < childrenEnd; ++i) {
        auto* t = static_cast<Transform*>(activationStack_[i]);
        // A child moved elsewhere by a hook is skipped: SetParent has already refreshed it under
        // its new parent.
        if (!t->IsDestroyed() && t->parent_ == object.transform_) RefreshActive(*t->sceneObject());
    }
}

// The flag is set before the hook, so a nested activation cannot run Awake twice. It also decides
// later whether OnDestroy is called: a component that was not woken gets none.
void World::Wake(Component& c) {
    if (c.awake_ || c.object_->isTemplate_) return;
    c.awake_ = true;
    if (c.hooks_ & Component::kAwake) Guard(c, "Awake", [&] { c.Awake(); });
}

// Makes a component live. The first time, it is queued for Start and joins no frame list yet; once
// started, enabling it again puts it straight back on the lists.
void World::Enable(Component& c) {
    if (c.live_ || c.IsDestroyed() || c.dying_) return;
    c.live_ = true;
    if (c.hooks_ & Component::kOnEnable) Guard(c, "OnEnable", [&] { c.OnEnable(); });
    // OnEnable may have disabled or destroyed the component, which must then be neither listed nor
    // queued.
    if (c.IsDestroyed() || !c.live_) return;
    if (c.started_) {
        AddToLists(c);
    } else if (!c.startQueued_) {
        // Keeps a component toggled off and on before its Start from being queued twice.
        c.startQueued_ = true;
        startQueue_.emplace_back(&c);
    }
}

// Leaves the lists before OnDisable, so a pass under way does not reach it again. A queued Start
// entry stays; BeginFrame drops it if the component is still not live.
void World::Disable(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    RemoveFromLists(c);
    if (c.hooks_ & Component::kOnDisable) Guard(c, "OnDisable", [&] { c.OnDisable(); });
}

// Bit k of hooks_ goes with lists_[k], in the order fixed, normal and late update. A slot of 0 or
// more means already listed, so a second call adds nothing.
void World::AddToLists(Component& c) {
    for (int k = 0; k < Component::kLists; ++k) {
        if (!(c.hooks_ & (1u << k)) || c.listSlot_[k] >= 0) continue;
        c.listSlot_[k] = static_cast<int32_t>(lists_[k].size());
        lists_[k].push_back(&c);
    }
}

void World::RemoveFromLists(Component& c) {
    for (int k = 0; k < Component::kLists; ++k) {
        if (c.listSlot_[k] < 0) continue;
        // A null is left instead of erasing, so a running pass keeps its place and the other
        // components' slots stay right.
        lists_[k][c.listSlot_[k]] = nullptr;
        c.listSlot_[k] = -1;
        listsDirty_ = true;
    }
}

// Slides the survivors down in order and renumbers their slots: A, null, B becomes A, B, and B's
// slot goes from 2 to 1. It must not run during a pass, whose index would then skip entries.
void World::CompactLists() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    for (int k = 0; k < Component::kLists; ++k) {
        auto& list = lists_[k];
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) continue;
            list[i]->listSlot_[k] = static_cast<int32_t>(kept);
            list[kept++] = list[i];
        }
        list.resize(kept);
    }
}

void World::BeginFrame() {
    // Components queued by a Start hook go to the other vector and wait for the next frame.
    std::swap(startQueue_, startRunning_);
    for (size_t i = 0; i < startRunning_.size(); ++i) {
        Component* c = startRunning_[i].Get();
        if (!c) continue;
        // Cleared before the test below, so a component that is disabled now can be queued again
        // when it is next enabled.
        c->startQueued_ = false;
        if (c->started_ || !c->live_) continue;
        c->started_ = true;
        Guard(*c, "Start", [&] { c->Start(); });
        // Joins the lists even when Start threw. The update passes come later in the frame, so the
        // first Update follows in the same frame as Start.
        if (!c->IsDestroyed() && c->live_) AddToLists(*c);
    }
    startRunning_.clear();
}

namespace {
template <void (Component::*Hook)()>
void runList(std::vector<Component*>& list, int& depth, const char* name) {
    // Components enabled during the pass join at the end and wait for the next frame; those disabled
    // or destroyed during it leave a null behind. The list may grow while it runs: index, never iterate.
    const size_t count = list.size();
    // Raised once for the whole pass, so a component destroyed by its own hook keeps its memory
    // until the pass is over.
    ++depth;
    for (size_t i = 0; i < count; ++i) {
        Component* c = list[i];
        if (!c) continue;
        try {
            (c->*Hook)();
        } catch (const std::exception& ex) {
            logHookFailure(*c, name, DescribeException(ex).c_str());
        } catch (...) {
            logHookFailure(*c, name, "an unknown exception");
        }
    }
    --depth;
}
}  // namespace

void World::RunFixedUpdate() { runList<&Component::FixedUpdate>(lists_[0], hookDepth_, "FixedUpdate"); }
void World::RunUpdate() { runList<&Component::Update>(lists_[1], hookDepth_, "Update"); }
void World::RunLateUpdate() { runList<&Component::LateUpdate>(lists_[2], hookDepth_, "LateUpdate"); }

void World::EndFrame() {
    // The size is read on each turn: an OnDestroy hook may queue more, and those go in this same
    // loop.
    for (size_t i = 0; i < pendingDestroy_.size(); ++i) {
        Object* o = pendingDestroy_[i].Get();
        // Already gone, for instance together with a parent queued earlier.
        if (!o) continue;
        if (auto* so = dynamic_cast<SceneObject*>(o))
            DestroyObjectNow(*so);
        else if (auto* c = dynamic_cast<Component*>(o))
            DestroyComponentNow(*c);
    }
    pendingDestroy_.clear();
    CompactLists();
    FreeGraveyard();
}

void World::FreeGraveyard() {
    // Destructors may destroy more; keep going until nothing is left.
    while (!graveyard_.empty()) {
        // The batch is moved out first, so a destructor that adds to the graveyard does not alter
        // the vector being cleared.
        auto batch = std::move(graveyard_);
        graveyard_.clear();
        batch.clear();
    }
}

// Fills the gap with the last object, so release takes constant time and the list order has no
// meaning. Releasing B from A, B, C, D leaves A, D, C, with D's ownerIndex_ set to 1.
void World::ReleaseObject(SceneObject& object) {
    size_t index = object.ownerIndex_;
    std::unique_ptr<SceneObject> owned = std::move(objects_[index]);
    if (index + 1 != objects_.size()) {
        objects_[index] = std::move(objects_.back());
        objects_[index]->ownerIndex_ = index;
    }
    objects_.pop_back();
    graveyard_.push_back(std::move(owned));
}

// Works in stages over the whole subtree: disable, OnDestroy, unlink, unregister, release. The
// OnDisable hooks thus come before the first OnDestroy, and an OnDestroy hook can still reach the
// other objects of the subtree.
void World::DestroyObjectNow(SceneObject& root) {
    if (root.IsDestroyed() || root.dying_) return;
    std::vector<SceneObject*> subtree;
    collectSubtree(root, subtree);
    // From here on the subtree takes no new children or components.
    for (SceneObject* o : subtree) o->dying_ = true;
    // Held by handle because a hook may destroy a component whose turn has not come.
    std::vector<Handle<Component>> components;
    for (SceneObject* o : subtree)
        for (size_t i = 1; i < o->components_.size(); ++i) components.emplace_back(o->components_[i].get());

    for (auto& h : components) {
        Component* c = h.Get();
        if (!c) continue;
        // Set before Disable, so that Enable refuses the component if its OnDisable hook tries to
        // turn it back on.
        c->dying_ = true;
        Disable(*c);
        if (c->hasRoutines_) RoutineScheduler::StopHost(c);
    }
    for (SceneObject* o : subtree) {
        // Written directly: the components are already disabled, so RefreshActive has nothing to
        // do.
        o->activeInHierarchy_ = false;
        if (o->transform_->hasRoutines_) RoutineScheduler::StopHost(o->transform_);
    }
    for (auto& h : components) {
        Component* c = h.Get();
        if (c && c->awake_) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
    }

    Transform* t = root.transform_;
    auto& siblings = t->siblings();
    siblings.erase(std::find(siblings.begin(), siblings.end(), t));
    // Only the root is unlinked; links inside the subtree go away with it. The pose is stamped
    // because the world pose no longer includes the old parent.
    t->parent_ = nullptr;
    t->PoseWritten();
    for (SceneObject* o : subtree) {
        for (auto& c : o->components_) {
            c->destroyed_ = true;
            Object::Unregister(*c);
        }
        o->destroyed_ = true;
        Object::Unregister(*o);
        // Moves the object to the graveyard and does not free it, so walks further up the call
        // stack can still read its destroyed_ flag.
        ReleaseObject(*o);
    }
}

// Destroys one component with the same order of hooks as a whole object. Given a transform, it
// destroys the object, which cannot exist without one.
void World::DestroyComponentNow(Component& c) {
    if (c.IsDestroyed() || c.dying_) return;
    SceneObject* o = c.object_;
    if (!o) return;
    if (dynamic_cast<Transform*>(&c)) {
        DestroyObjectNow(*o);
        return;
    }
    c.dying_ = true;
    Disable(c);
    if (c.hasRoutines_) RoutineScheduler::StopHost(&c);
    if (c.awake_) Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
    if (c.IsDestroyed()) return;  // its object went with it
    c.destroyed_ = true;
    Object::Unregister(c);
    auto it = std::find_if(o->components_.begin(), o->components_.end(),
                           [&](const std::unique_ptr<Component>& p) { return p.get() == &c; });
    if (it != o->components_.end()) {
        // This may run inside one of the component's own hooks, so the memory has to outlast the
        // call.
        graveyard_.push_back(std::move(*it));
        o->components_.erase(it);
    }
}

// Gathers the targets before the first call, since a hook may change the hierarchy or destroy a
// later target. Inactive objects are not visited, but a disabled component on an active object is
// called if it has been woken.
void World::BroadcastPause(bool paused) {
    std::vector<Handle<Component>> targets;
    for (Transform* root : sceneRoots_)
        for (Component* c : root->sceneObject()->GetComponentsInChildren<Component>())
            if (c->awake_ && c != c->transform()) targets.emplace_back(c);
    for (auto& h : targets)
        if (Component* c = h.Get()) Guard(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void World::BroadcastFocus(bool focused) {
    std::vector<Handle<Component>> targets;
    for (Transform* root : sceneRoots_)
        for (Component* c : root->sceneObject()->GetComponentsInChildren<Component>())
            if (c->awake_ && c != c->transform()) targets.emplace_back(c);
    for (auto& h : targets)
        if (Component* c = h.Get()) Guard(*c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
}

// Chooses its targets as the pause and focus broadcasts do.
void World::BroadcastQuit() {
    std::vector<Handle<Component>> targets;
    for (Transform* root : sceneRoots_)
        for (Component* c : root->sceneObject()->GetComponentsInChildren<Component>())
            if (c->awake_ && c != c->transform()) targets.emplace_back(c);
    for (auto& h : targets)
        if (Component* c = h.Get()) Guard(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
}

// Queues the scene's roots for the end of the frame, so their objects stay usable until then.
// Roots made after this call are not queued, which lets the next scene be built in the same frame.
// A kept root keeps its whole subtree.
void World::ChangeScene() {
    std::vector<Handle<SceneObject>> roots;
    for (Transform* root : sceneRoots_) roots.emplace_back(root->sceneObject());
    for (auto& h : roots)
        if (SceneObject* o = h.Get(); o && !o->keptAcrossLoads_) Destroy(o);
}

bool World::CheckMainThread(const char* what) {
    if (Player::IsMainThread()) return true;
    Log::ErrorF("{} called off the main thread; refused", what);
    return false;
}

// A repeated name replaces the function but keeps its place, which matters because Reset runs the
// list backwards: after A, B and A again, B still runs before A.
void World::RegisterReset(const std::string& name, std::function<void()> reset) {
    for (auto& e : resets())
        if (e.name == name) {
            e.reset = std::move(reset);
            return;
        }
    resets().push_back({name, std::move(reset)});
}

void World::Reset() {
    World& w = Get();
    // Callers further up the stack would still hold pointers to what a reset frees.
    if (w.hookDepth_ > 0 || w.inFrame_) {
        Log::Error("the world cannot be reset from inside a frame or a component hook");
        return;
    }
    RoutineScheduler::Reset();
    // OnDestroy hooks may make new objects; a few rounds catch those, the rest go without hooks.
    for (int round = 0; round < 8 && !w.objects_.empty(); ++round) {
        // Handles, because destroying one root may run a hook that destroys another.
        std::vector<Handle<SceneObject>> roots;
        for (Transform* t : w.sceneRoots_) roots.emplace_back(t->sceneObject());
        for (Transform* t : w.templateRoots_) roots.emplace_back(t->sceneObject());
        for (auto& h : roots)
            if (SceneObject* o = h.Get()) w.DestroyObjectNow(*o);
        // OnDestroy hooks may have started new routines during the round.
        RoutineScheduler::Reset();
    }
    if (!w.objects_.empty()) {
        Log::ErrorF("world reset: {} objects kept being recreated by OnDestroy; released without hooks",
                    w.objects_.size());
        // Both the components and the objects are unregistered before the first one is freed.
        for (auto& o : w.objects_) {
            for (auto& c : o->components_) Object::Unregister(*c);
            Object::Unregister(*o);
        }
        w.objects_.clear();
        w.sceneRoots_.clear();
        w.templateRoots_.clear();
    }
    // Empties the frame lists, which hold raw pointers to components, before the registered resets
    // run.
    w.ResetState();
    // Last registered, first reset: a subsystem can still use those registered before it while it
    // resets.
    for (auto it = resets().rbegin(); it != resets().rend(); ++it)
        if (it->reset) it->reset();
    Time::Reset();
}

void World::ResetState() {
    pendingDestroy_.clear();
    activationStack_.clear();
    startQueue_.clear();
    startRunning_.clear();
    for (auto& list : lists_) list.clear();
    listsDirty_ = false;
    // Comes after the lists are cleared, so no list entry points at freed memory.
    FreeGraveyard();
    hookDepth_ = 0;
    inFrame_ = false;
    Player::ResetState();
}

// Queues the object and changes nothing else: it stays active and gets its hooks until EndFrame. A
// second call for the same object does nothing.
void World::DestroyDeferred(Object* object) {
    if (!CheckMainThread("Destroy")) return;
    if (!object || object->IsDestroyed() || object->destroyPending_) return;
    if (auto* t = dynamic_cast<Transform*>(object)) object = t->sceneObject();
    if (!dynamic_cast<SceneObject*>(object) && !dynamic_cast<Component*>(object)) {
        Log::ErrorF("Destroy: {} is not a scene object or component; its owner releases it", object->TypeName());
        return;
    }
    // destroyPending_ is tested again because a transform was replaced by its object above, and
    // that object may already be queued.
    if (object->slot_ == 0 || object->destroyPending_) return;
    object->destroyPending_ = true;
    pendingDestroy_.emplace_back(object);
}

// Runs the OnDisable and OnDestroy hooks inside the call. A transform stands for its whole object,
// as in DestroyDeferred.
void World::DestroyNow(Object* object) {
    if (!CheckMainThread("DestroyImmediate")) return;
    if (!object || object->IsDestroyed()) return;
    World& w = *this;
    if (auto* t = dynamic_cast<Transform*>(object)) object = t->sceneObject();
    if (auto* so = dynamic_cast<SceneObject*>(object))
        w.DestroyObjectNow(*so);
    else if (auto* c = dynamic_cast<Component*>(object))
        w.DestroyComponentNow(*c);
    else {
        Log::ErrorF("DestroyImmediate: {} is not a scene object or component; its owner releases it",
                    object->TypeName());
        return;
    }
    // Inside a frame or a hook, a caller may still be using the object, so its memory waits for
    // EndFrame.
    if (!w.inFrame_ && w.hookDepth_ == 0) {
        w.CompactLists();
        w.FreeGraveyard();
    }
}

// Marks the object, or the object of a given component, for ChangeScene to pass over. Templates
// are ignored without a message, as a scene change does not touch them.
void World::KeepAcrossLoads(Object* object) {
    if (!object || object->IsDestroyed()) return;
    SceneObject* o = dynamic_cast<SceneObject*>(object);
    if (!o)
        if (auto* c = dynamic_cast<Component*>(object)) o = c->sceneObject();
    if (!o || o->isTemplate_) return;
    if (o->transform_->parent()) {
        Log::WarningF("DontDestroyOnLoad: '{}' is not a root object; only roots are kept across scene loads",
                      o->name());
        return;
    }
    o->keptAcrossLoads_ = true;
}

// Builds the whole copy asleep, puts it in place, remaps its references and then activates it in
// one go, so no Awake sees a half-built tree. Returns null, with an error logged, when the
// original or the parent cannot be used.
SceneObject* World::Copy(const SceneObject& original, Transform* parent, bool worldPositionStays,
                         const std::function<bool(const Component&)>* keepOnRoot) {
    if (!CheckMainThread("Instantiate")) return nullptr;
    World& w = *this;
    if (original.IsDestroyed()) {
        Log::Error("Instantiate: the original is destroyed");
        return nullptr;
    }
    if (parent && (parent->IsDestroyed() || parent->sceneObject()->dying_)) {
        Log::ErrorF("Instantiate: the parent '{}' is being destroyed", parent->sceneObject()->name());
        return nullptr;
    }
    // The parent decides, not the original: a template copied without a parent, or under a scene
    // object, becomes a live scene object.
    const bool isTemplate = parent && parent->sceneObject()->isTemplate_;
    const ObjectOrigin origin = isTemplate ? ObjectOrigin::Asset : ObjectOrigin::RunTime;

    std::vector<SceneObject*> made;
    std::vector<Component*> copies;
    // Pairs each copied object, transform and component with its copy, for RemapReferences below.
    ObjectRemap remap;
    // Copies one object and, depth first, its children; nothing wakes while the copy is put together.
    std::function<SceneObject*(const SceneObject&)> copy = [&](const SceneObject& from) -> SceneObject* {
        // Sized once, the lists are made right beside the object instead of growing elsewhere later: an
        // activation walk then finds an object's parts close together.
        SceneObject* o = w.NewObject(from.name(), isTemplate, origin, from.components_.size());
        o->transform_->children_.reserve(from.transform_->children_.size());
        // SetParent refreshes the active state while the tree is being joined; this flag keeps
        // that from waking anything.
        o->building_ = true;
        made.push_back(o);
        remap.Add(&from, o);
        remap.Add(from.transform_, o->transform_);
        o->tag_ = from.tag_;
        o->layer_ = from.layer_;
        o->activeSelf_ = from.activeSelf_;
        const Transform& ft = *from.transform_;
        o->transform_->localPosition_ = ft.localPosition_;
        o->transform_->localRotation_ = ft.localRotation_;
        o->transform_->localScale_ = ft.localScale_;
        o->transform_->PoseWritten();
        for (size_t i = 1; i < from.components_.size(); ++i) {
            const Component& fc = *from.components_[i];
            if (fc.IsDestroyed() || fc.dying_) continue;
            // The filter applies to the root's components alone; children are copied in full.
            if (keepOnRoot && &from == &original && !(*keepOnRoot)(fc)) continue;
            std::unique_ptr<Component> c = fc.Clone();
            if (!c) {
                Log::WarningF("Instantiate: {} on '{}' cannot be copied and is left out", fc.TypeName(), from.name());
                continue;
            }
            c->object_ = o;
            const Component& made = *c;
            // The hook bits and clone function belong to one concrete type, so they carry over
            // only when the clone has exactly that type.
            if (typeid(made) == typeid(fc)) {
                c->hooks_ = fc.hooks_;
                c->cloneFn_ = fc.cloneFn_;
            } else {
                // Another type than the original's: which hooks it overrides is not known, so all are called.
                c->hooks_ = Component::kAllHooks;
            }
            w.RegisterComponent(*c, origin);
            remap.Add(&fc, c.get());
            copies.push_back(c.get());
            o->components_.push_back(std::move(c));
        }
        for (Transform* child : ft.children_) {
            SceneObject* cc = copy(*child->sceneObject());
            // Each child is made as a root and then appended, which keeps the sibling order.
            // Passing false keeps the local values just copied.
            cc->transform_->SetParent(o->transform_, false);
        }
        return o;
    };
    SceneObject* root = copy(original);
    root->SetName(original.name() + "(Clone)");
    // Attached after the copying is done, so a parent inside the original's own subtree does not
    // make the copy include itself.
    if (parent) root->transform_->SetParent(parent, false);
    if (worldPositionStays) {
        const Transform& ft = *original.transform_;
        root->transform_->SetPosition(ft.position());
        root->transform_->SetRotation(ft.rotation());
        // An original with world scale 4 under a parent of scale 2 gets local scale 2; a zero
        // parent axis gives 0.
        glm::vec3 want = ft.lossyScale();
        glm::vec3 parentScale = parent ? parent->lossyScale() : glm::vec3(1.0f);
        for (int i = 0; i < 3; ++i)
            root->transform_->localScale_[i] = parentScale[i] != 0.0f ? want[i] / parentScale[i] : 0.0f;
        root->transform_->PoseWritten();
    }
    // Waits until the whole tree exists, so a reference to an object copied late can be mapped
    // too, and comes before activation, so Awake sees the copy's own references.
    for (Component* c : copies) Guard(*c, "RemapReferences", [&] { c->RemapReferences(remap); });
    // Cleared on the whole tree before the refresh, or the children would still count as
    // unfinished and stay inactive.
    for (SceneObject* o : made) o->building_ = false;
    w.RefreshActive(*root);
    return root;
}

void Destroy(Object* object) { World::Get().DestroyDeferred(object); }
void DestroyImmediate(Object* object) { World::Get().DestroyNow(object); }
void DontDestroyOnLoad(Object* object) { World::Get().KeepAcrossLoads(object); }
SceneObject* InstantiateObject(const SceneObject& original, Transform* parent, bool worldPositionStays) {
    return World::Get().Copy(original, parent, worldPositionStays);
}
// Places the copy by its local values, and lets keepOnRoot choose which of the root's components
// come along.
SceneObject* InstantiateKeeping(const SceneObject& original, Transform* parent,
                                const std::function<bool(const Component&)>& keepOnRoot) {
    return World::Get().Copy(original, parent, false, &keepOnRoot);
}

}  // namespace engine
