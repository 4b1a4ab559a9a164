/*
 * Opens interface panels from templates, remembers which path each came from, and closes them
 * again. A creation request runs through loading and then instantiation, where the duplicate
 * check, the bookkeeping and the tween setup come before the caller's callback. Two maps, path to
 * panel and instance id to path, are shared by the static methods and have to change together. A
 * bundle panel's resource is released when its script view is destroyed, not during the close call
 * itself.
 */
#include "ui/panel/PanelManager.h"

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Canvas.h"
#include "foundation/sceneutil/MyComponentCtrl.h"
#include "host/components/NativeExtensions.h"
#include "host/frame/StartUpCommand.h"
#include "host/views/LuaBehaviour.h"
#include "ui/root/UIManager.h"
#include "ui/root/UITools.h"
#include "ui/root/UiServices.h"

namespace LuaFramework {

namespace {

// Kept apart from the manager object, so the static calls work before one exists. objectToName is
// the reverse of nameToObject: a close that is given only the object finds its path entry through
// it.
struct PanelState {
    engine::Handle<PanelManager> instance;
    engine::Handle<engine::Transform> parent;
    std::map<std::string, engine::Handle<engine::SceneObject>> nameToObject;
    std::map<int32_t, std::string> objectToName;
};

PanelState& State() {
    static PanelState state;
    // The static initialiser runs once, so the reset is registered a single time; it swaps in an
    // empty state, dropping the handles and both maps.
    static bool registered = [] {
        engine::World::RegisterReset("LuaFramework::PanelManager", [] { state = PanelState{}; });
        return true;
    }();
    (void)registered;
    return state;
}

// The short name of a template path: after its last "/", every bundle extension taken out.
std::string ShortName(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string ext(YarvGame::AssetBundleModule::AssetBundleDefine::ExtName);
    // The search starts over after each removal, so repeated extensions go too. ExtName must not
    // be empty: an empty string is found at 0 every time and the loop would not end.
    for (size_t at; (at = name.find(ext)) != std::string::npos;) name.erase(at, ext.size());
    return name;
}

}  // namespace

std::map<std::string, engine::Handle<engine::SceneObject>>& PanelManager::m_PanelNameToObject() {
    return State().nameToObject;
}
std::map<int32_t, std::string>& PanelManager::m_PanelObjectToName() { return State().objectToName; }

PanelManager* PanelManager::GetInst(engine::SceneObject* root) {
    PanelState& s = State();
    // root counts only while no instance is live; later calls get the existing one whatever they
    // pass.
    if (!s.instance) {
        s.instance = root ? YarvGame::SceneUtil::MyComponentCtrl::Attach<PanelManager>("_PanelManager", false, root)
                          : YarvGame::SceneUtil::MyComponentCtrl::Attach<PanelManager>("_PanelManager", true, nullptr,
                                                                                       false, true);
    }
    if (!Parent()) engine::Log::Error("PanelManager Error: Parent = null");
    return s.instance.Get();
}

engine::Transform* PanelManager::Parent() {
    PanelState& s = State();
    // Looked up again whenever the cached handle is empty, so a new GUI root is picked up after
    // the old one is gone.
    if (!s.parent) {
        YarvGame::UIManager::GetInst();
        engine::SceneObject* root = engine::SceneObject::FindWithTag("GUIRoot");
        s.parent = root ? root->transform() : nullptr;
    }
    return s.parent.Get();
}

engine::Camera* PanelManager::UICamera() {
    YarvGame::UIManager::GetInst();
    return YarvGame::UIManager::UICamera();
}

engine::SceneObject* PanelManager::OpenPanel(const std::string& path) {
    // An entry whose panel is already destroyed holds an empty handle and reads as not open, so it
    // does not block its path.
    auto it = m_PanelNameToObject().find(path);
    return it == m_PanelNameToObject().end() ? nullptr : it->second.Get();
}

void PanelManager::CreatePanel(const std::string& path, const engine::LuaFunction& func, const engine::LuaTable& self) {
    // func and self are captured by value because the load may finish after this call has
    // returned.
    CreatePanel(
        path,
        [func, self](engine::SceneObject* panel) {
            YarvGame::Components::NativeExtensions::GetComponentEx<engine::Canvas>(panel)->overrideSorting = true;
            YarvGame::Components::NativeExtensions::GetComponentEx<engine::GraphicRaycaster>(panel);
            if (func) func.CallLogged({engine::LuaValue(self), engine::LuaObject(panel)});
        },
        false);
}

void PanelManager::CreatePanel(const std::string& path, PanelCallback callback, bool fromLocal) {
    LoadPrefab(
        path,
        [path, callback = std::move(callback)](engine::SceneObject* templ) {
            InstantiateObject(templ, path, callback);
        },
        fromLocal);
}

void PanelManager::LoadPrefab(const std::string& path, PanelCallback callback, bool isLocal) {
    if (isLocal) {
        engine::SceneObject* templ = YarvGame::ResourceModule::LoadFromLocalRes<engine::SceneObject>(path);
        if (!templ) {
            engine::Log::Error("PanelManager::LoadPrefab::InvalidPrefab, path=" + path + ", local=True");
            return;
        }
        callback(templ);
        return;
    }
    // A failed cast passes nullptr on, so InstantiateObject reports the missing template on this
    // route, while the local branch reports it itself and drops the request.
    YarvGame::ResourceModule::LoadPrefabAsync(
        path,
        [callback = std::move(callback)](engine::Object* obj) { callback(dynamic_cast<engine::SceneObject*>(obj)); },
        false);
}

void PanelManager::InstantiateObject(engine::SceneObject* templ, const std::string& path,
                                     const PanelCallback& callback) {
    // Tested after loading: two quick requests for one path can both load, and the second to
    // arrive stops here without its callback. templ may still be null at this point, hence the
    // fallback to the path's name.
    if (OpenPanel(path)) {
        engine::Log::Error((templ ? templ->name() : ShortName(path)) + " panel has existed that can NOT create again");
        return;
    }
    if (!templ) {
        engine::Log::Error("[PanelManager]name error:" + path);
        return;
    }
    engine::SceneObject* panel = YarvGame::UITools::InstantiateUi(templ);
    if (!panel) {
        engine::Log::Error("[PanelManager]name error:" + path);
        return;
    }
    // Both maps are filled before the callback runs, so a callback that looks the panel up or
    // closes it at once finds it registered.
    m_PanelNameToObject()[path] = panel;
    m_PanelObjectToName()[panel->GetInstanceID()] = path;
    panel->SetName(ShortName(path));
    PlayUIAnim(panel);
    if (callback) callback(panel);
}

void PanelManager::PlayUIAnim(engine::SceneObject* panel) {
    if (!panel) return;
    for (engine::Component* c : panel->GetComponentsInChildren<engine::Component>(true))
        if (auto* tween = dynamic_cast<YarvGame::IPanelTween*>(c)) tween->Init();
}

void PanelManager::ClosePanelUI(engine::SceneObject* panel, bool isLocal) {
    if (!panel) return;
    auto it = m_PanelObjectToName().find(panel->GetInstanceID());
    if (it != m_PanelObjectToName().end()) {
        // The path is read through the iterator, so the reverse entry goes last. Dropping both
        // here frees the path for a new panel without waiting for the old object to go.
        m_PanelNameToObject().erase(it->second);
        m_PanelObjectToName().erase(it);
        // Local panels skip the release hook, so isLocal has to match how the panel was created.
        if (!isLocal)
            if (auto* view = panel->GetComponent<LuaBehaviour>()) {
                // Chained after any destroy callback the view already has.
                auto previous = view->onLuaBehavDestroy;
                view->onLuaBehavDestroy = [previous](const std::string& name) {
                    if (previous) previous(name);
                    OnPanelDestroy(name);
                };
            }
    }
    engine::Destroy(panel);
}

void PanelManager::OnPanelDestroy(const std::string& name) { YarvGame::ResourceModule::ReleaseResource(name, false); }

void PanelManager::Clear() {
    for (auto& [path, panel] : m_PanelNameToObject())
        if (panel) engine::Destroy(panel.Get());
    m_PanelNameToObject().clear();
    m_PanelObjectToName().clear();
}

void PanelManager::OnDestroy() {
    // A manager that is not the recorded instance leaves the slot alone when it dies.
    if (State().instance.Get() == this) State().instance = nullptr;
}

void PanelManager::ProvideManagerSlot() { LuaFramework::StartUpCommand::ProvideManager<PanelManager>("PanelManager"); }

YARV_LUA_PUBLISH(PanelManager) {
    engine::LuaClass<PanelManager>("LuaFramework.PanelManager")
        .Static("GetInst", [] { return PanelManager::GetInst(); })
        .Static("GetInst", [](engine::SceneObject* root) { return PanelManager::GetInst(root); })
        .Static("CreatePanel", [](const std::string& path, const engine::LuaFunction& func,
                                  const engine::LuaTable& self) { PanelManager::CreatePanel(path, func, self); })
        .Static("CreatePanel",
                [](const std::string& path, const engine::LuaFunction& func) {
                    // func still receives two arguments: this default table first, then the panel.
                    PanelManager::CreatePanel(path, func, engine::LuaTable());
                })
        .Static("ClosePanelUI", [](engine::SceneObject* panel) { PanelManager::ClosePanelUI(panel); })
        .Static("ClosePanelUI",
                [](engine::SceneObject* panel, bool isLocal) { PanelManager::ClosePanelUI(panel, isLocal); });
}

}  // namespace LuaFramework
