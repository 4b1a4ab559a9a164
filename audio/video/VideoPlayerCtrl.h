#pragma once
// A video clip played into a raw image for the scripts, which hear of its start, of every frame it shows
// and of its end through the functions they register.

#include <cstdint>
#include <memory>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "engine/video/VideoPlayer.h"

namespace YarvGame::Audio {

class VideoPlayerCtrl : public engine::Component {
public:
    engine::Handle<engine::RawImage> rawImage;  // authored
    bool isPlaying = false;
    bool isPause = false;
    engine::LuaFunction startCallback, updateCallback, endCallback;
    bool isRegistered = false;

    // The player on the same object, looked up on first use.
    engine::VideoPlayer* videoPlayer();

    void Play();
    // Plays the clip unless a video is playing already (that one keeps its clip).
    void Play(engine::VideoClip* clip);
    void Stop();
    void Pause(bool pause);
    void SetPlaybackSpeed(float speed);
    // Replaces the three script functions.
    void RegisterCallBack(engine::LuaFunction start, engine::LuaFunction update, engine::LuaFunction end);

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override { rawImage = remap(rawImage); }

private:
    engine::Handle<engine::VideoPlayer> m_VideoPlayer;
    uint32_t startedListener_ = 0;
    uint32_t endListener_ = 0;
};

}  // namespace YarvGame::Audio
