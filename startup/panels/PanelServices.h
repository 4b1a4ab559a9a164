#pragma once
// What the start-up panels need of folders above them. Each seam does nothing but log while it is
// empty, so that the panels work before those folders exist.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/wiring/Slot.h"

namespace YarvGame::StartUp {

// The video component on the update panel's template.
class IVideoCtrl {
public:
    virtual ~IVideoCtrl() = default;
    // Points the player at the file and calls onFinish once it is ready to play.
    virtual void Prepare(const std::string& videoName, bool isStreamingAssets, std::function<void()> onFinish) = 0;
    virtual void Play() = 0;
    virtual void Pause(bool isPause) = 0;
    virtual void ReleaseRT() = 0;
    virtual void SetDirectAudioVolume(uint16_t trackIndex, float volume) = 0;
};

// The package-update notice of the current language: the web configuration's first notice of that kind.
struct ForceUpdateNoticeText {
    std::string title;
    std::string content;
    std::string btn_text;
};

struct PanelServices {
    // The back key's quit.
    static inline engine::Slot<void()> Quit{"StartUpPanels.Quit", "yarv_scene_escape"};
    // Stops the music that plays while start-up downloads.
    static inline engine::Slot<void()> StopDownloadAudio{"StartUpPanels.StopDownloadAudio", "yarv_audio_manager"};
    // The video component of a panel object, or nullptr: without it the panel keeps its still image.
    static inline engine::Slot<IVideoCtrl*(engine::SceneObject& panel)> VideoCtrl{"StartUpPanels.VideoCtrl",
                                                                                  "yarv_audio_video"};
    // The start-up controller's cache reset (a confirmation box, then the clear).
    static inline engine::Slot<void()> ResetCache{"StartUpPanels.ResetCache", "yarv_startup_controller"};
    // The first "ForceUpdateNotice" of the current language, if the notice configuration has one.
    static inline engine::Slot<std::optional<ForceUpdateNoticeText>()> ForceUpdateNotice{
        "StartUpPanels.ForceUpdateNotice", "yarv_startup_steps"};

    // Plays a configured sound through the facade's "AudioMgr"; logged when there is none.
    static void PlaySound(int32_t id);
    static void QuitApplication();
    static void StopDownloadMusic();
};

}  // namespace YarvGame::StartUp
