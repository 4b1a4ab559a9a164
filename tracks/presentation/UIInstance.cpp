/*
 * Moves a loaded interface instance between its loader's parent and the UI effect root.
 * SpawnUnderEffectRoot fills the caller's two slots, LiveUI reads the first, and GiveBackUI uses
 * both to undo the spawn. CallScript stands apart and shares no state with them.
 */
#include "tracks/presentation/UIInstance.h"

#include "engine/core/SceneObject.h"
#include "timeline/env/Interfaces.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

// Both pointers in `ui` must be valid. They are written only on success, so a failed spawn leaves
// the caller's slots as they were.
engine::SceneObject* SpawnUnderEffectRoot(YarvTimelineCtrl* ctrl, const std::string& templateName, SpawnedUI ui) {
    ITrackProvider* provider = YarvTimelineCtrl::TrackProvider();
    engine::SceneObject* root = provider ? provider->UIEffectRoot() : nullptr;
    IResLoader* loader = ctrl ? ctrl->resLoader() : nullptr;
    if (!root || !loader) return nullptr;
    std::shared_ptr<IRes> res = loader->Generate(templateName, root->transform());
    engine::SceneObject* instance = res ? res->SceneObject() : nullptr;
    if (!instance) return nullptr;
    *ui.res = std::move(res);
    *ui.oriParent = engine::Handle<engine::Transform>(instance->transform()->parent());
    // The loader's parent has to be recorded before this call replaces it.
    instance->transform()->SetParent(root->transform(), false);
    instance->transform()->SetLocalPosition(glm::vec3(0.0f));
    instance->transform()->SetLocalScale(glm::vec3(1.0f));
    return instance;
}

engine::SceneObject* LiveUI(const std::shared_ptr<IRes>& res) {
    return res && !res->isReleased() ? res->SceneObject() : nullptr;
}

void GiveBackUI(SpawnedUI ui) {
    // Emptying the caller's slot first makes a second call return early.
    std::shared_ptr<IRes> res = std::move(*ui.res);
    *ui.res = nullptr;
    if (!res || res->isReleased()) return;
    if (engine::SceneObject* instance = res->SceneObject()) {
        instance->transform()->SetParent(ui.oriParent->Get(), false);
        instance->transform()->SetLocalPosition(glm::vec3(0.0f));
    }
    res->Release();
}

void CallScript(const std::string& module, const std::string& function, const std::vector<engine::LuaValue>& values) {
    // CallMethod takes the function before the module, the reverse of this helper.
    if (IGameRuntime* runtime = YarvTimelineCtrl::gameRuntime()) runtime->CallMethod(function, module, values);
}

}  // namespace YarvTimeline
