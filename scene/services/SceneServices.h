#pragma once
// What the scene subsystem calls in folders built later (render features, interface widgets): one slot
// each, filled by their owners. While a slot is empty the call logs once and does nothing.

#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"

namespace YarvGame {

class SceneServices {
public:
    // The render-time switch of the custom render features: 0 normal, 1 last (black screen shown).
    static inline engine::Slot<void(int32_t renderTime)> renderTime{"CustomRenderFeature.renderTime",
                                                                    "yarv_render_features"};
    // Registers (shown) or unregisters (hidden) the configuration tags under a scene's roots.
    static inline engine::Slot<void(const std::string& sceneName, const std::vector<engine::SceneObject*>& roots,
                                    bool isActive)>
        addSceneConfigTags{"ConfigTagMgr.AddSceneConfigTagToDict", "yarv_render_tags"};
    static inline engine::Slot<void(const std::string& sceneName)> removeSceneConfigTags{
        "ConfigTagMgr.RemoveSceneConfigTagToDict", "yarv_render_tags"};
    // The pass-through component of an interface element: its click forwarding, read and set; the
    // getter answers false for an object without one.
    static inline engine::Slot<bool(engine::SceneObject* object, bool* enablePointerClick)> getEventPass{
        "EventPass.get", "yarv_ui_widgets_guides"};
    static inline engine::Slot<void(engine::SceneObject* object, bool enablePointerClick)> setEventPass{
        "EventPass.set", "yarv_ui_widgets_guides"};

    // The first call for an empty slot names it once as a warning.
    static void NoteEmpty(const engine::SlotBase& slot) {
        if (noted().insert(slot.Name()).second)
            engine::Log::Warning("[Scene] " + slot.Name() + " is not provided yet; the call does nothing");
    }
    static void ResetNotes() { noted().clear(); }

private:
    static std::set<std::string>& noted() {
        static std::set<std::string> names;
        return names;
    }
};

}  // namespace YarvGame
