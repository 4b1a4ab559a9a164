#pragma once
// One scene (SceneLoader) and a set of scenes (SceneBundle) that the scene scheduler loads, shows,
// hides and unloads together. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/scene/SceneManager.h"

namespace YarvGame {

class SceneLoader {
public:
    explicit SceneLoader(std::string sceneName) : SceneName(std::move(sceneName)) {}

    const std::string SceneName;  // lower case
    std::shared_ptr<engine::SceneOperation> m_kLoadAsynOp;
    bool isAssetbundleScene = false;
    bool IsLoaded = false;
    float LoadProgress = 0;

    // Roots of the loaded scene, fetched on first use and kept until it unloads; destroyed roots stay
    // in the list and are skipped.
    const std::vector<engine::Handle<engine::SceneObject>>& AllSceneObjects();
    std::vector<engine::SceneObject*> LiveSceneObjects();

    engine::Routine LoadScene();
    engine::Routine UnloadScene();
    void SetVisible(bool visible);
    engine::SceneObject* Find(const std::string& path, bool isActive);

private:
    engine::Routine LoadSceneAb();
    bool rootsFetched_ = false;
    std::vector<engine::Handle<engine::SceneObject>> m_kAllSceneObjects;
};

class SceneBundle {
public:
    // Members in insertion order, each once (compared by identity).
    std::vector<std::shared_ptr<SceneLoader>> m_kLoaders;
    std::shared_ptr<SceneLoader> MainScene;
    bool NeedPreload = false;
    bool IsResident = false;

    static const std::shared_ptr<SceneBundle>& EMPTY();

    bool Contains(const SceneLoader* loader) const;
    void Add(const std::shared_ptr<SceneLoader>& loader);
    float LoadProgress() const;
    bool IsLoaded() const;

    static std::shared_ptr<SceneBundle> Union(const SceneBundle& a, const SceneBundle& bundle,
                                              std::shared_ptr<SceneBundle> ret, bool isIgnoreResident);
    std::shared_ptr<SceneBundle> Intersection(const SceneBundle& bundle) const;
    std::shared_ptr<SceneBundle> Difference(const SceneBundle& bundle) const;
    std::shared_ptr<SceneBundle> GetUnloadScene(const SceneBundle* toScene) const;
    void SetVisible(bool visible);
    void DealConfigTag(bool isVisible);
    // The routines keep the bundle alive while they run.
    static engine::Routine LoadScene(std::shared_ptr<SceneBundle> self);
    static engine::Routine UnloadScene(std::shared_ptr<SceneBundle> self);
    static engine::Routine UnloadScene(std::shared_ptr<SceneBundle> self, std::string sceneName);
    std::vector<std::string> GetAllSceneName() const;
    void Print() const;
};

}  // namespace YarvGame
