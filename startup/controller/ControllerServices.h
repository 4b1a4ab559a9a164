#pragma once
// What the start-up controller calls in folders still to come: one slot each, filled by their owners.
// While a slot is empty the call is named once as a warning and does nothing.

#include <set>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::StartUp {

class ControllerServices {
public:
    // Creates (first call) or finds the orientation component on "ScreenOrientationControl" under `root`
    // (none: the default parent).
    static inline engine::Slot<void(engine::SceneObject* root)> screenOrientationControl{
        "ScreenOrientationControl.GetInst", "yarv_platform_display"};

    static void CreateScreenOrientationControl() {
        if (screenOrientationControl)
            screenOrientationControl(nullptr);
        else
            NoteEmpty(screenOrientationControl);
    }

    static void NoteEmpty(const engine::SlotBase& slot) {
        if (noted().insert(slot.Name()).second)
            engine::Log::Warning("[StartUpStepController] " + slot.Name() +
                                 " is not provided yet; the call does nothing");
    }
    static void ResetNotes() { noted().clear(); }

private:
    static std::set<std::string>& noted() {
        static std::set<std::string> names;
        return names;
    }
};

}  // namespace YarvGame::StartUp
