/*
 * Connects the audio code to the client through one call, Install. It provides two managers by
 * name, fills the update panel's hooks for video and for stopping the download music, makes sure
 * the movie texture is registered, and registers the video and sound components. When the video
 * hook is called with a panel, PanelVideoOf finds the video component under it and puts a
 * PanelVideo beside it, which passes the panel's calls on.
 */
#include "audio/install/Install.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "assets/resource/LocalResources.h"
#include "audio/manager/AudioManager.h"
#include "audio/sounds/InterfaceSounds.h"
#include "audio/video/VideoComponents.h"
#include "audio/video/YarvVideoCtrl.h"
#include "audio/voice/GMEManager.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "host/frame/StartUpCommand.h"
#include "startup/panels/PanelServices.h"

namespace audio {

namespace {

using YarvGame::Audio::YarvVideoCtrl;

// The update panel's view of the video component next to it; the track volume belongs to the player.
class PanelVideo : public engine::Component, public YarvGame::StartUp::IVideoCtrl {
public:
    engine::Handle<YarvVideoCtrl> video;

    // If the handle yields no video component, onFinish is dropped without being called.
    void Prepare(const std::string& videoName, bool isStreamingAssets, std::function<void()> onFinish) override {
        if (YarvVideoCtrl* v = video.Get()) v->Prepare(videoName, isStreamingAssets, std::move(onFinish));
    }
    void Play() override {
        if (YarvVideoCtrl* v = video.Get()) v->Play();
    }
    void Pause(bool isPause) override {
        if (YarvVideoCtrl* v = video.Get()) v->Pause(isPause);
    }
    void ReleaseRT() override {
        if (YarvVideoCtrl* v = video.Get()) v->ReleaseRT();
    }
    void SetDirectAudioVolume(uint16_t trackIndex, float volume) override {
        if (YarvVideoCtrl* v = video.Get())
            if (engine::VideoPlayer* player = v->GetVideoPlayer()) player->SetDirectAudioVolume(trackIndex, volume);
    }
    std::unique_ptr<engine::Component> Clone() const override { return nullptr; }
};

YarvGame::StartUp::IVideoCtrl* PanelVideoOf(engine::SceneObject& panel) {
    YarvVideoCtrl* video = panel.GetComponentInChildren<YarvVideoCtrl>(true);
    if (!video) return nullptr;
    engine::SceneObject* host = video->sceneObject();
    PanelVideo* seam = host->GetComponent<PanelVideo>();
    // A second call for the same panel finds the component added by the first, so the host carries
    // one PanelVideo.
    if (!seam) seam = host->AddComponent<PanelVideo>();
    if (seam) seam->video = video;
    return seam;
}

void RegisterMovieTexture() {
    // Register is handed a bare pointer, so this static keeps the texture alive after the function
    // returns.
    static std::unique_ptr<engine::RenderTexture> texture;
    const std::string name = YarvVideoCtrl::kMovieRTPath;
    // A texture already found under the name is kept, so a repeated Install does not replace it.
    if (YarvGame::LocalResources::Load<engine::RenderTexture>(name)) return;
    texture = std::make_unique<engine::RenderTexture>(name, std::vector<uint8_t>{});
    YarvGame::LocalResources::Register(name, texture.get());
}

}  // namespace

void Install() {
    LuaFramework::StartUpCommand::ProvideManager<YarvGame::Audio::AudioManager>("AudioMgr");
    LuaFramework::StartUpCommand::ProvideManager<YarvGame::Audio::GMEManager>("GMEManager");
    YarvGame::StartUp::PanelServices::VideoCtrl.Fill(PanelVideoOf);
    YarvGame::StartUp::PanelServices::StopDownloadAudio.Fill(
        [] { YarvGame::Audio::AudioManager::StopDownloadAudio(); });
    RegisterMovieTexture();
    YarvGame::Audio::RegisterVideoComponents();
    YarvGame::Audio::RegisterSoundComponents();
}

}  // namespace audio
