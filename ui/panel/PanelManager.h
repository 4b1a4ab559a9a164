#pragma once
// Creates interface panels from object templates (from the bundles, or built into the package),
// keeps at most one open panel per template path, and closes them. Every panel carries a script view
// and sits under the GUI root.

#include <functional>
#include <map>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Camera.h"
#include "host/frame/Base.h"

namespace LuaFramework {

class PanelManager : public Manager {
public:
    using PanelCallback = std::function<void(engine::SceneObject*)>;

    static PanelManager* GetInst(engine::SceneObject* root = nullptr);
    // The GUI root's transform, looked up after making sure the UI root exists; nullptr when none.
    static engine::Transform* Parent();
    static engine::Camera* UICamera();

    // The scripts' form: from the bundles, then func(self, panel).
    static void CreatePanel(const std::string& path, const engine::LuaFunction& func, const engine::LuaTable& self);
    // The native form: from the bundles or the package's built-in templates, then callback(panel).
    static void CreatePanel(const std::string& path, PanelCallback callback, bool fromLocal);
    static void ClosePanelUI(engine::SceneObject* panel) { ClosePanelUI(panel, false); }
    static void ClosePanelUI(engine::SceneObject* panel, bool isLocal);
    static void OnPanelDestroy(const std::string& name);
    static void Clear();
    // Initialises every panel tween under the panel, inactive ones too.
    static void PlayUIAnim(engine::SceneObject* panel);

    // What is open, for tools and tests.
    static size_t OpenPanelCount() { return m_PanelNameToObject().size(); }
    static engine::SceneObject* OpenPanel(const std::string& path);

    // Fills the facade's "PanelManager" slot.
    static void ProvideManagerSlot();

    void OnDestroy() override;

private:
    static void LoadPrefab(const std::string& path, PanelCallback callback, bool isLocal);
    static void InstantiateObject(engine::SceneObject* templ, const std::string& path, const PanelCallback& callback);
    static std::map<std::string, engine::Handle<engine::SceneObject>>& m_PanelNameToObject();
    static std::map<int32_t, std::string>& m_PanelObjectToName();
};

}  // namespace LuaFramework
