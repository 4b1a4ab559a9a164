#pragma once
// The on-screen video component as the timeline's video track drives it: it finds the component on the
// track's video object, prepares the video, starts the subtitles with the clip's subtitle id, feeds them
// the player's frame while the video plays and lets the component go when the clip is left.

#include <cstdint>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/video/VideoPlayer.h"

namespace YarvGame::Audio {

class IYarvVideo {
public:
    virtual ~IYarvVideo() = default;
    virtual engine::VideoPlayer* GetVideoPlayer() const = 0;
    virtual std::string GetVideoClipURL(const std::string& videoName, const std::string& rootDir,
                                        bool forceLoadFromStreamingAssets) = 0;
    virtual engine::RawImage* GetRawImage() const = 0;
    virtual void Init(int32_t subTitleId) = 0;
    virtual void UpdateSubTittle(float frame) = 0;
    virtual void Release() = 0;
};

}  // namespace YarvGame::Audio
