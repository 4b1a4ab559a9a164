#pragma once
// What the battle presentation calls in the start-up controller, which sits above it: one slot, filled by
// the start-up installer. While it is empty the call is noted once and does nothing.

#include <set>
#include <string>

#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::Battle {

class BattleServices {
public:
    // Hands the configuration, language and voice variants to the start-up controller on "StartUp"; nothing
    // when there is no such object or controller.
    static inline engine::Slot<void(const std::string& config, const std::string& language, const std::string& voice)>
        setUsedConfigOrVariants{"StartUpController.SetUsedConfigOrVariants", "yarv_startup_install"};

    static void NoteEmpty(const engine::SlotBase& slot) {
        if (noted().insert(slot.Name()).second)
            engine::Log::Warning("[Battle] " + slot.Name() + " is not provided yet; the call does nothing");
    }
    static void ResetNotes() { noted().clear(); }

private:
    static std::set<std::string>& noted() {
        static std::set<std::string> names;
        return names;
    }
};

}  // namespace YarvGame::Battle
