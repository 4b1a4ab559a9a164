/*
 * Forwards sound, quit and music requests from the start-up panels to whatever is plugged in, and
 * logs the request when nothing is.
 */
#include "startup/panels/PanelServices.h"

#include "engine/log/Log.h"
#include "host/frame/AppFacade.h"
#include "host/frame/ManagerName.h"
#include "host/views/SoundID.h"

namespace YarvGame::StartUp {

void PanelServices::PlaySound(int32_t id) {
    engine::Object* manager =
        LuaFramework::AppFacade::Instance().GetManager<engine::Object>(LuaFramework::ManagerName::AudioMgr);
    // The cast of a null pointer gives null, so a missing manager and one that is not an
    // ISoundPlayer both end at the log line below.
    if (auto* audio = dynamic_cast<LuaFramework::ISoundPlayer*>(manager)) {
        audio->PlaySound(id);
        return;
    }
    engine::Log::Info("[StartUpPanels] no AudioMgr yet; sound " + std::to_string(id) + " is not played");
}

void PanelServices::QuitApplication() {
    if (Quit) {
        Quit();
        return;
    }
    engine::Log::Info("[StartUpPanels] no back-key module yet; quit is not run");
}

void PanelServices::StopDownloadMusic() {
    if (StopDownloadAudio) {
        StopDownloadAudio();
        return;
    }
    engine::Log::Info("[StartUpPanels] no AudioMgr yet; the download music is not stopped");
}

}  // namespace YarvGame::StartUp
