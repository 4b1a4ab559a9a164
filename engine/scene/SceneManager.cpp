/*
 * Queues scene loads and unloads and carries them out in Step, which runs as a frame system. A
 * request only records a pending entry; Step counts its frames, runs the registered source to make
 * the roots, marks the scene loaded and raises the notice. Scenes hold their roots by handle, so
 * roots destroyed elsewhere are skipped when the list is read, and the active scene is kept by
 * name. Get creates the manager on first use and keeps it joined to the frame loop, so callers
 * should reach it through there.
 */
#include "engine/scene/SceneManager.h"

#include <algorithm>

#include "engine/assets/TemplateFormat.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

std::vector<SceneObject*> Scene::GetRootGameObjects() const {
    std::vector<SceneObject*> out;
    for (const auto& h : roots_)
        if (SceneObject* o = h.Get()) out.push_back(o);
    return out;
}

SceneManager& SceneManager::Get() {
    static SceneManager* instance = [] {
        auto* m = new SceneManager();
        // A fresh manager is assigned into the same object, so pointers to it stay good while
        // sources, scenes, listeners, counters and framesToLoad return to their initial values.
        World::RegisterReset("SceneManager", [m] { *m = SceneManager(); });
        return m;
    }();
    // A world reset empties the frame systems, so the stepping joins again on the next use.
    if (!Player::HasFrameSystem("scenes")) Player::AddFrameSystem("scenes", [] { SceneManager::Get().Step(); });
    return *instance;
}

void SceneManager::RegisterSource(const std::string& name, SceneSource source) { sources_[name] = std::move(source); }

void SceneManager::RemoveSource(const std::string& name) {
    sources_.erase(name);
    // A name registered through RegisterSceneAsset also owns a template tree, which goes with it;
    // a plain source has no entry here.
    auto it = sceneTemplates_.find(name);
    if (it != sceneTemplates_.end()) {
        if (SceneObject* t = it->second.Get()) Destroy(t);
        sceneTemplates_.erase(it);
    }
}

bool SceneManager::RegisterSceneAsset(const std::string& name, std::string_view json) {
    TemplateRestoreResult restored = RestoreTemplate(json);
    if (!restored.root) {
        Log::Error("[SceneManager] scene " + name + " cannot be read: " + restored.error);
        return false;
    }
    // Done only after the text was read, so a failed registration leaves the earlier source in
    // place. It also destroys the template being replaced.
    RemoveSource(name);
    Handle<SceneObject> tree(restored.root);
    sceneTemplates_[name] = tree;
    // The source holds a handle rather than a pointer, so a load that runs after the template was
    // destroyed makes no roots. Each copy is given the child's own name, whatever Instantiate
    // called it.
    sources_[name] = [this, tree](Scene& scene) {
        SceneObject* root = tree.Get();
        if (!root) return;
        for (size_t i = 0; i < root->transform()->childCount(); ++i) {
            const SceneObject* child = root->transform()->GetChild(i)->sceneObject();
            SceneObject* copy = Instantiate(child);
            if (!copy) continue;
            copy->SetName(child->name());
            AdoptRoot(scene, copy);
        }
    };
    return true;
}

std::shared_ptr<SceneOperation> SceneManager::LoadSceneAsync(const std::string& name) {
    if (!CanLoad(name)) {
        Log::Error("[SceneManager] no scene named " + name + " can be loaded");
        return nullptr;
    }
    auto op = std::make_shared<SceneOperation>();
    pending_.push_back({name, true, op});
    ++loadsStarted;
    return op;
}

bool SceneManager::LoadScene(const std::string& name) {
    if (!CanLoad(name)) {
        Log::Error("[SceneManager] no scene named " + name + " can be loaded");
        return false;
    }
    Pending p{name, true, std::make_shared<SceneOperation>()};
    // The braces above leave single at its default of false.
    p.single = true;
    pending_.push_back(std::move(p));
    ++loadsStarted;
    return true;
}

std::shared_ptr<SceneOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    Scene* scene = GetSceneByName(name);
    if (!scene) return nullptr;
    auto op = std::make_shared<SceneOperation>();
    pending_.push_back({name, false, op});
    return op;
}

Scene* SceneManager::CreateScene(const std::string& name) {
    if (Scene* s = GetSceneByName(name)) return s;
    scenes_.push_back(std::make_unique<Scene>(name));
    scenes_.back()->loaded_ = true;
    // A scene becomes active by itself only while no other is; otherwise SetActiveScene has to
    // choose it.
    if (active_.empty()) active_ = name;
    return scenes_.back().get();
}

Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& s : scenes_)
        if (s->name_ == name) return s.get();
    return nullptr;
}

bool SceneManager::SetActiveScene(const std::string& name) {
    Scene* s = GetSceneByName(name);
    if (!s || !s->loaded_) return false;
    active_ = name;
    return true;
}

Scene* SceneManager::activeScene() { return active_.empty() ? nullptr : GetSceneByName(active_); }

std::vector<std::string> SceneManager::LoadedSceneNames() const {
    std::vector<std::string> out;
    for (const auto& s : scenes_)
        if (s->loaded_) out.push_back(s->name_);
    return out;
}

SceneObject* SceneManager::CreateRoot(Scene& scene, const std::string& name) {
    SceneObject* root = SceneObject::Create(name);
    AdoptRoot(scene, root);
    return root;
}

void SceneManager::AdoptRoot(Scene& scene, SceneObject* root) {
    if (root) scene.roots_.push_back(Handle<SceneObject>(root));
}

void SceneManager::AddLowMemoryListener(const std::string& key, std::function<void()> listener) {
    lowMemory_[key] = std::move(listener);
}

void SceneManager::RemoveLowMemoryListener(const std::string& key) { lowMemory_.erase(key); }

void SceneManager::RaiseLowMemory() {
    // A copy, so that listeners may add or remove entries while it runs. One removed meanwhile is
    // still called, unlike in SceneEvents.
    auto listeners = lowMemory_;
    for (auto& [key, listener] : listeners)
        if (listener) listener();
}

std::shared_ptr<SceneOperation> SceneManager::UnloadUnusedAssets() {
    auto op = std::make_shared<SceneOperation>();
    assetUnloads_.push_back(op);
    ++unusedAssetUnloads;
    return op;
}

void SceneManager::Step() {
    for (auto& op : assetUnloads_) {
        op->progress_ = 1;
        op->done_ = true;
    }
    assetUnloads_.clear();
    // Operations started by what this step runs wait for the next frame.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& p : pending) {
        SceneOperation& op = *p.op;
        if (!p.load) {
            if (Scene* s = GetSceneByName(p.name)) {
                for (auto& h : s->roots_)
                    if (SceneObject* o = h.Get()) Destroy(o);
                // Whoever kept the notice learns of the unload through this flag, since the Scene
                // itself is deleted just below.
                if (s->notice_) s->notice_->isLoaded = false;
                auto at = std::find_if(scenes_.begin(), scenes_.end(), [s](auto& u) { return u.get() == s; });
                scenes_.erase(at);
                // The Scene is gone by now, so the name is taken from the request. The first
                // remaining scene takes over, or none.
                if (active_ == p.name) active_ = scenes_.empty() ? std::string() : scenes_.front()->name_;
            }
            op.progress_ = 1;
            op.done_ = true;
            continue;
        }
        if (p.single) {
            // A single load has a need of 1 below, so it finishes in this same step and the
            // clearing happens once for it. Because active_ is emptied here, the new scene becomes
            // the active one further down.
            World::Get().ChangeScene();
            for (auto& gone : scenes_)
                if (gone->notice_) gone->notice_->isLoaded = false;
            scenes_.clear();
            active_.clear();
            ++singleLoads;
        }
        ++op.frames_;
        int need = p.single ? 1 : std::max(1, framesToLoad);
        if (op.frames_ < need) {
            // With framesToLoad at 2 the first step gives 0.9 * 1 / 2 = 0.45 and the second
            // finishes; with 3 the steps give 0.3, 0.6 and then 1.
            op.progress_ = 0.9f * static_cast<float>(op.frames_) / static_cast<float>(need);
            pending_.push_back(std::move(p));
            continue;
        }
        auto source = sources_.find(p.name);
        Scene* scene = GetSceneByName(p.name);
        if (!scene) {
            scenes_.push_back(std::make_unique<Scene>(p.name));
            scene = scenes_.back().get();
        }
        // For a name that is already loaded the source runs again and adds its roots to the
        // existing scene. If the source was removed after the request, no roots are made.
        if (source != sources_.end() && source->second) source->second(*scene);
        scene->loaded_ = true;
        if (active_.empty()) active_ = p.name;
        op.progress_ = 1;
        op.done_ = true;
        auto notice = std::make_shared<LoadedScene>();
        notice->name = scene->name_;
        // A copy of the handles as they are now; roots adopted later do not appear in the notice.
        notice->roots = scene->roots_;
        scene->notice_ = notice;
        // Last, so that a listener finds the scene loaded, active and done; it may start further loads.
        SceneEvents::RaiseSceneLoaded(notice);
    }
}

}  // namespace engine
