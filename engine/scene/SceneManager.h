#pragma once
// Loaded scenes: each a named set of root objects, one of them the active scene. Scenes load additively
// and asynchronously (frame-stepped progress) from registered sources and unload apart from each other.
// Also the engine's memory facts the game reads: reserved memory, total device memory, the low-memory
// notice and the unloading of unused assets. Main thread only; World::Reset puts it back.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SceneEvents.h"

namespace engine {

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    // Roots still alive, in the order the scene made them.
    std::vector<SceneObject*> GetRootGameObjects() const;

private:
    friend class SceneManager;
    std::string name_;
    bool loaded_ = false;
    std::vector<Handle<SceneObject>> roots_;
    // What the scene-loaded notice handed out; told when the scene goes.
    std::shared_ptr<LoadedScene> notice_;
};

// A load or unload under way; done once its last frame has run.
class SceneOperation final : public IAsyncOperation {
public:
    bool IsDone() const override { return done_; }
    float Progress() const override { return progress_; }

private:
    friend class SceneManager;
    bool done_ = false;
    float progress_ = 0;
    int frames_ = 0;
};

class SceneManager {
public:
    // Makes the root objects of a scene; they are created as ordinary scene objects.
    using SceneSource = std::function<void(Scene& scene)>;

    static SceneManager& Get();

    void RegisterSource(const std::string& name, SceneSource source);
    // A scene stored as an object tree (a root whose children are the scene's roots), as bundles hold
    // scenes; loads make copies of the children. False, with an error, for text that is not such a tree.
    bool RegisterSceneAsset(const std::string& name, std::string_view json);
    void RemoveSource(const std::string& name);
    bool CanLoad(const std::string& name) const { return sources_.count(name) != 0; }

    // Additive load over `framesToLoad` frames (at least 1): the progress climbs to 0.9, then the roots
    // are made, the scene counts as loaded and the scene-loaded notice is raised (SceneEvents). nullptr,
    // with an error, for a name without a source.
    std::shared_ptr<SceneOperation> LoadSceneAsync(const std::string& name);
    // A single-mode load: at the next frame every loaded scene is dropped, every scene root not kept across
    // loads is destroyed, and the named scene is made at once, becomes the active one and is noticed as
    // loaded. False, with an error, for a name without a source.
    bool LoadScene(const std::string& name);
    // Destroys the scene's roots on the next frame. nullptr for a scene that is not loaded.
    std::shared_ptr<SceneOperation> UnloadSceneAsync(const std::string& name);
    // An empty loaded scene; the existing one when there is one.
    Scene* CreateScene(const std::string& name);
    Scene* GetSceneByName(const std::string& name);
    bool SetActiveScene(const std::string& name);
    Scene* activeScene();
    std::vector<std::string> LoadedSceneNames() const;
    // Used by a scene source: roots made through it belong to the scene.
    SceneObject* CreateRoot(Scene& scene, const std::string& name);
    void AdoptRoot(Scene& scene, SceneObject* root);

    int framesToLoad = 2;
    int loadsStarted = 0;
    int singleLoads = 0;  // single-mode loads carried out

    // ---- memory ----
    uint64_t reservedMemory = 0;   // bytes the engine holds
    uint64_t allocatedMemory = 0;  // of those, bytes in use
    uint64_t managedHeapSize = 0;  // the managed heap's size and its used part, in bytes
    uint64_t managedHeapUsed = 0;
    uint64_t deviceMemory = 4096ull << 20;  // total device memory in bytes (tests inject it)
    void AddLowMemoryListener(const std::string& key, std::function<void()> listener);
    void RemoveLowMemoryListener(const std::string& key);
    size_t LowMemoryListenerCount() const { return lowMemory_.size(); }
    void RaiseLowMemory();
    // Finishes on the next frame; counts the requests for tests.
    std::shared_ptr<SceneOperation> UnloadUnusedAssets();
    int unusedAssetUnloads = 0;
    int runtimeCollections = 0;
    int bundleCacheClears = 0;

    void Step();

private:
    SceneManager() = default;
    struct Pending {
        std::string name;
        bool load = true;
        std::shared_ptr<SceneOperation> op;
        bool single = false;
    };
    std::map<std::string, SceneSource> sources_;
    std::map<std::string, Handle<SceneObject>> sceneTemplates_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::string active_;
    std::vector<Pending> pending_;
    std::vector<std::shared_ptr<SceneOperation>> assetUnloads_;
    std::map<std::string, std::function<void()>> lowMemory_;
};

}  // namespace engine
