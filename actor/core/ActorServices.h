#pragma once
// What the actor's parts call in the render features above them: one slot each, filled by their owner.
// While a slot is empty the first call names it once and the answer is the feature being off.

#include <set>
#include <string>

#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::Actor {

class ActorCtrl;

class ActorServices {
public:
    // The character shadow feature: whether its instance exists, and its actor list.
    static inline engine::Slot<bool()> customShadowInstance{"CustomShadowRenderFeature.Instance",
                                                            "yarv_render_shadows"};
    static inline engine::Slot<void(ActorCtrl* actor)> addCharIfNotExist{"CustomShadowRenderFeature.AddCharIfNotExist",
                                                                         "yarv_render_shadows"};
    static inline engine::Slot<void(ActorCtrl* actor)> removeChar{"CustomShadowRenderFeature.Remove",
                                                                  "yarv_render_shadows"};

    // Whether characters cast their own shadow onto the scene (then the circle shadow stays hidden).
    static inline engine::Slot<bool()> useCharacterShadowToScene{"CustomShadowUtils.useCharacterShadowToScene",
                                                                 "yarv_render_shadows"};

    static bool UseCharacterShadowToScene() {
        if (!useCharacterShadowToScene) {
            NoteEmpty(useCharacterShadowToScene);
            return false;
        }
        return useCharacterShadowToScene();
    }

    static void NoteEmpty(const engine::SlotBase& slot) {
        if (noted().insert(slot.Name()).second)
            engine::Log::Warning("[Actor] " + slot.Name() + " is not provided yet; the feature reads as off");
    }
    static void ResetNotes() { noted().clear(); }

private:
    static std::set<std::string>& noted() {
        static std::set<std::string> names;
        return names;
    }
};

}  // namespace YarvGame::Actor
