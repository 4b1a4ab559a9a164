/*
 * Loads, hides, shows and unloads single scenes, and does the set arithmetic on groups of them
 * that a scene switch needs. A load first makes the scene known by name, from its bundle if need
 * be, then creates it and leaves it hidden; IsLoaded gates showing and searching. Groups hold
 * loaders by shared pointer, so a scene loaded or unloaded through one group reads the same in
 * another group that holds it. The loads and unloads are routines that spread over frames, so
 * state can change between their steps.
 */
#include "scene/scheduler/SceneBundle.h"

#include <algorithm>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/loader/AssetBundleLoader.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "host/frame/AppConst.h"
#include "scene/services/SceneServices.h"

namespace YarvGame {

namespace {

// Drops the handles whose object has been destroyed, keeping the order of the rest.
std::vector<engine::SceneObject*> Live(const std::vector<engine::Handle<engine::SceneObject>>& roots) {
    std::vector<engine::SceneObject*> out;
    for (const auto& h : roots)
        if (engine::SceneObject* o = h.Get()) out.push_back(o);
    return out;
}

}  // namespace

// ---------------------------------------------------------------- one scene

const std::vector<engine::Handle<engine::SceneObject>>& SceneLoader::AllSceneObjects() {
    // Marked as fetched only when the scene exists, so a call made too early leaves the list empty
    // and the next call tries again.
    if (!rootsFetched_) {
        if (engine::Scene* scene = engine::SceneManager::Get().GetSceneByName(SceneName)) {
            for (engine::SceneObject* root : scene->GetRootGameObjects()) m_kAllSceneObjects.emplace_back(root);
            rootsFetched_ = true;
        }
    }
    return m_kAllSceneObjects;
}

std::vector<engine::SceneObject*> SceneLoader::LiveSceneObjects() { return Live(AllSceneObjects()); }

engine::Routine SceneLoader::LoadSceneAb() {
    // Nothing to open when bundles are off or the scene manager can already load this name.
    if (!LuaFramework::AppConst::SceneBundleMode || engine::SceneManager::Get().CanLoad(SceneName)) co_return;
    AssetBundleModule::AssetBundleLoader* loader = AssetBundleModule::AssetBundleLoader::Get();
    if (!loader) {
        engine::Log::Error("[SceneLoad] no bundle loader for scene " + SceneName);
        co_return;
    }
    isAssetbundleScene = false;
    // Shared with the callback, which keeps its own reference and so may run even after this
    // routine is gone.
    auto flag = std::make_shared<bool>(false);
    loader->LoadSceneAsync(SceneName, [flag] { *flag = true; });
    // The loader says nothing when the bundle cannot be opened: its pending loads ending is the time-out.
    auto opened = [flag, loader] { return *flag || !loader->IsLoadingAB(); };
    co_await engine::WaitUntil(opened);
    // UnloadScene reads this to decide whether there is a bundle to give back.
    isAssetbundleScene = *flag;
    if (!isAssetbundleScene) {
        engine::Log::Error("[SceneLoad] the bundle of scene " + SceneName + " cannot be opened");
        co_return;
    }
    // The open bundle makes its scene loadable by name, as long as the bundle is held for it.
    std::string bundle =
        loader->RemapVariantName(SceneName + std::string(AssetBundleModule::AssetBundleDefine::ExtName));
    if (AssetBundleModule::LoadedAB* record = loader->FindLoaded(bundle)) {
        for (engine::Object* object : record->LoadFromBundle(SceneName, engine::AssetKind::SceneAsset))
            if (auto* asset = dynamic_cast<engine::SceneAsset*>(object)) {
                engine::SceneManager::Get().RegisterSceneAsset(SceneName, asset->text());
                break;
            }
    }
}

// Makes the scene, strips two kinds of root objects from it and leaves it hidden. A failed load
// ends with LoadProgress at 1 and IsLoaded false, so a later LoadScene of the group tries it
// again.
engine::Routine SceneLoader::LoadScene() {
    IsLoaded = false;
    LoadProgress = 0;
    co_await LoadSceneAb();
    auto& scenes = engine::SceneManager::Get();
    m_kLoadAsynOp = scenes.LoadSceneAsync(SceneName);
    co_await engine::NextFrame();
    if (m_kLoadAsynOp) {
        LoadProgress = m_kLoadAsynOp->Progress();
        co_await m_kLoadAsynOp;
    }
    bool made = m_kLoadAsynOp != nullptr;
    m_kLoadAsynOp.reset();
    // The root list is dropped here and fetched again by SetVisible below, after the unwanted
    // roots are destroyed.
    rootsFetched_ = false;
    m_kAllSceneObjects.clear();
    if (engine::Scene* scene = scenes.GetSceneByName(SceneName)) {
        auto roots = scene->GetRootGameObjects();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            if ((*it)->name() == "UICanvas" || (*it)->name() == "GameManager") engine::DestroyImmediate(*it);
    }
    LoadProgress = 1;
    // A scene that could not be made still ends its load, so that a switch does not wait for it forever.
    IsLoaded = made;
    // Must follow the line that sets IsLoaded, since SetVisible does nothing on a scene that is
    // not loaded.
    SetVisible(false);
}

// The loader's state is reset before the first wait, so the scene already counts as not loaded
// while the engine is still removing it.
engine::Routine SceneLoader::UnloadScene() {
    bool unregisterAfterUnload = false;
    m_kAllSceneObjects.clear();
    rootsFetched_ = false;
    IsLoaded = false;
    LoadProgress = 0;
    if (SceneServices::removeSceneConfigTags)
        SceneServices::removeSceneConfigTags(SceneName);
    else
        SceneServices::NoteEmpty(SceneServices::removeSceneConfigTags);
    if (LuaFramework::AppConst::SceneBundleMode && isAssetbundleScene)
        if (auto* loader = AssetBundleModule::AssetBundleLoader::Get()) {
            // The bundle is given back here, but the name stays registered with the scene manager
            // until the scene itself has been unloaded.
            loader->ReleaseResource(SceneName, "", false);
            unregisterAfterUnload = true;
        }
    if (engine::SceneManager::Get().GetSceneByName(SceneName)) {
        auto op = engine::SceneManager::Get().UnloadSceneAsync(SceneName);
        if (op) co_await op;
    }
    if (unregisterAfterUnload) engine::SceneManager::Get().RemoveSource(SceneName);
}

// Switches only the roots whose own state differs, so a repeated call touches nothing.
void SceneLoader::SetVisible(bool visible) {
    if (!IsLoaded) return;
    for (engine::SceneObject* root : LiveSceneObjects())
        if (root->activeSelf() != visible) root->SetActive(visible);
}

// Takes the path apart at its first slash: "/Root/A/B" becomes root "Root" and child path "A/B",
// and "Root" alone returns the root itself. The first live root of that name is the one searched.
engine::SceneObject* SceneLoader::Find(const std::string& path, bool isActive) {
    if (!IsLoaded || path.empty()) return nullptr;
    std::string p = path[0] == '/' ? path.substr(1) : path;
    size_t slash = p.find('/');
    std::string rootName = p.substr(0, slash);
    engine::SceneObject* root = nullptr;
    for (engine::SceneObject* r : LiveSceneObjects())
        if (r->name() == rootName) {
            root = r;
            break;
        }
    if (!root) return nullptr;
    if (slash == std::string::npos) return root;
    engine::Transform* child = root->transform()->Find(p.substr(slash + 1));
    if (!child) {
        engine::Log::Error("[SceneSchedulerNative.Find]no this gameObject:" + p);
        return nullptr;
    }
    // Tests the root's own switch, which SetVisible turns off for a hidden scene; the child's
    // state is not looked at.
    if (isActive && !root->activeSelf()) return nullptr;
    return child->sceneObject();
}

// ---------------------------------------------------------------- sets of scenes

const std::shared_ptr<SceneBundle>& SceneBundle::EMPTY() {
    // One shared object stands for "no scenes". Nobody may add members to it, because the
    // scheduler uses it as the origin of a first switch.
    static const std::shared_ptr<SceneBundle> empty = std::make_shared<SceneBundle>();
    return empty;
}

bool SceneBundle::Contains(const SceneLoader* loader) const {
    return std::any_of(m_kLoaders.begin(), m_kLoaders.end(), [loader](const auto& l) { return l.get() == loader; });
}

// Null and already present loaders are ignored, which keeps each member once.
void SceneBundle::Add(const std::shared_ptr<SceneLoader>& loader) {
    if (loader && !Contains(loader.get())) m_kLoaders.push_back(loader);
}

// The plain mean of the members: 1, 0.5 and 0 give 0.5. An empty group counts as complete, which
// also avoids a division by zero.
float SceneBundle::LoadProgress() const {
    if (m_kLoaders.empty()) return 1;
    float sum = 0;
    for (const auto& l : m_kLoaders) sum += l->LoadProgress;
    return sum / static_cast<float>(m_kLoaders.size());
}

// True for an empty group.
bool SceneBundle::IsLoaded() const {
    return std::all_of(m_kLoaders.begin(), m_kLoaders.end(), [](const auto& l) { return l->IsLoaded; });
}

// Puts the members of the second group first, then those of a. The second group joins only if it
// is resident, preloaded or isIgnoreResident is set; otherwise the result gets just a's members. A
// given ret is extended in place, so the scheduler can gather several groups into one.
std::shared_ptr<SceneBundle> SceneBundle::Union(const SceneBundle& a, const SceneBundle& bundle,
                                                std::shared_ptr<SceneBundle> ret, bool isIgnoreResident) {
    if (!ret) ret = std::make_shared<SceneBundle>();
    if (isIgnoreResident || bundle.IsResident || bundle.NeedPreload)
        for (const auto& l : bundle.m_kLoaders) ret->Add(l);
    for (const auto& l : a.m_kLoaders) ret->Add(l);
    return ret;
}

std::shared_ptr<SceneBundle> SceneBundle::Intersection(const SceneBundle& bundle) const {
    auto ret = std::make_shared<SceneBundle>();
    for (const auto& l : m_kLoaders)
        if (bundle.Contains(l.get())) ret->Add(l);
    return ret;
}

// Symmetric: members found in exactly one of the two groups. {a, b} against {b, c} gives {a, c}.
std::shared_ptr<SceneBundle> SceneBundle::Difference(const SceneBundle& bundle) const {
    auto ret = std::make_shared<SceneBundle>();
    for (const auto& l : m_kLoaders)
        if (!bundle.Contains(l.get())) ret->Add(l);
    for (const auto& l : bundle.m_kLoaders)
        if (!Contains(l.get())) ret->Add(l);
    return ret;
}

// What may go when leaving this group for toScene: {a, b} towards {b} gives {a}. Null means the
// group must stay because it is resident or preloaded, and without a target the result is empty.
std::shared_ptr<SceneBundle> SceneBundle::GetUnloadScene(const SceneBundle* toScene) const {
    if (IsResident || NeedPreload) return nullptr;
    auto ret = std::make_shared<SceneBundle>();
    if (!toScene) return ret;
    for (const auto& l : m_kLoaders)
        if (!toScene->Contains(l.get())) ret->Add(l);
    return ret;
}

void SceneBundle::SetVisible(bool visible) {
    for (const auto& l : m_kLoaders) l->SetVisible(visible);
}

// Passes the live roots of each loaded member to the tag service. With no service filled in, that
// is noted once and the rest is skipped.
void SceneBundle::DealConfigTag(bool isVisible) {
    for (const auto& l : m_kLoaders) {
        if (!l->IsLoaded) continue;
        if (!SceneServices::addSceneConfigTags) {
            SceneServices::NoteEmpty(SceneServices::addSceneConfigTags);
            return;
        }
        SceneServices::addSceneConfigTags(l->SceneName, l->LiveSceneObjects(), isVisible);
    }
}

// Loads one member after another, skipping those already loaded. It walks a copy, since the
// group's list may change while a load is waited for.
engine::Routine SceneBundle::LoadScene(std::shared_ptr<SceneBundle> self) {
    auto members = self->m_kLoaders;
    for (const auto& l : members)
        if (!l->IsLoaded) co_await l->LoadScene();
}

engine::Routine SceneBundle::UnloadScene(std::shared_ptr<SceneBundle> self) {
    auto members = self->m_kLoaders;
    for (const auto& l : members) co_await l->UnloadScene();
    // ClearAlias takes an empty list as the sign that the whole group can be forgotten.
    self->m_kLoaders.clear();
}

engine::Routine SceneBundle::UnloadScene(std::shared_ptr<SceneBundle> self, std::string sceneName) {
    if (sceneName.empty()) co_return;
    // Loader names are kept in lower case, so the asked name is lowered before it is compared.
    std::string lower = sceneName;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Holds the loader through the wait, whatever happens to the group's list meanwhile.
    std::shared_ptr<SceneLoader> found;
    for (const auto& l : self->m_kLoaders)
        if (l->SceneName == lower) {
            found = l;
            break;
        }
    if (found) co_await found->UnloadScene();
    std::erase_if(self->m_kLoaders, [&lower](const auto& l) { return l->SceneName == lower; });
}

// Each name once, in the order of first appearance.
std::vector<std::string> SceneBundle::GetAllSceneName() const {
    std::vector<std::string> out;
    for (const auto& l : m_kLoaders)
        if (std::find(out.begin(), out.end(), l->SceneName) == out.end()) out.push_back(l->SceneName);
    return out;
}

void SceneBundle::Print() const {
    engine::Log::Info("SceneBundle场景组包含的场景:");
    for (const auto& l : m_kLoaders) engine::Log::Info(l->SceneName);
}

}  // namespace YarvGame
