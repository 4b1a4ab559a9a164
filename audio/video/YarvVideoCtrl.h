#pragma once
// The video of timelines and of the resource-update panel: plays a file by address into the shared
// render texture shown in an interface image, and shows timed subtitles from the subtitle table of the
// current voice variant. The table is process-wide: loaded by the first Init with a subtitle id, kept for
// every video after it, emptied only by Clear.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/video/IYarvVideo.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"

namespace YarvGame::Audio {

// One subtitle row: entry i shows text id subContent[i] after frame subStart[i] up to frame subEnd[i].
struct SubTitleConfig {
    std::vector<float> subStart;
    std::vector<float> subEnd;
    std::vector<int32_t> subContent;
    size_t Count() const { return std::min({subStart.size(), subEnd.size(), subContent.size()}); }
};

class YarvVideoCtrl : public engine::Component, public IYarvVideo {
public:
    static constexpr int32_t kSubtitleFps = 30;
    static constexpr const char* kMovieRTPath = "TimelineMovieRT";

    // ---- authored ----
    engine::Handle<engine::VideoPlayer> videoPlayer;
    engine::Handle<engine::RawImage> videoRawImage;
    engine::Handle<engine::RichText> subTitle;
    std::string movieRTPath = kMovieRTPath;
    std::string subTitleConfigName = "SubContent";

    // ---- state ----
    engine::Handle<engine::RenderTexture> renderTexture;
    int32_t subTitleId = 0;
    std::shared_ptr<const SubTitleConfig> titleConfig;
    int32_t subTitleIndex = 0;

    // IYarvVideo
    engine::VideoPlayer* GetVideoPlayer() const override { return videoPlayer.Get(); }
    // The file's address: in the package's streaming assets with the flag, else the downloaded copy (the
    // empty text when there is none). A name that could leave its folder is refused with an error and
    // gives the empty text. The root folder is not used.
    std::string GetVideoClipURL(const std::string& videoName, const std::string& rootDir,
                                bool forceLoadFromStreamingAssets) override;
    engine::RawImage* GetRawImage() const override { return videoRawImage.Get(); }
    // Starts over with that subtitle row (0: none), loading the table when needed, and sets up the
    // texture. A missing or broken table raises its error to the caller.
    void Init(int32_t id) override;
    void UpdateSubTittle(float frame) override;
    // Lets go of the texture and destroys this component's object at once.
    void Release() override;

    // Points the player at the file and calls onFinish once it is prepared, or once preparing failed.
    void Prepare(const std::string& videoName, std::function<void()> onFinish) {
        Prepare(videoName, false, std::move(onFinish));
    }
    void Prepare(const std::string& videoName, bool isStreamingAssets, std::function<void()> onFinish);
    void Play();
    void Pause(bool isPause);
    void ReleaseRT();

    // Empties the subtitle table, so that the next Init with an id reads it again.
    static void Clear() { SubTitleDict().clear(); }
    // Loads the subtitle table "vo/" + name of the current voice variant, unless one is loaded already.
    // Raises engine::Exception for a missing table and, after reading every row, for a row that could not be
    // read.
    static void ParseConfig(const std::string& configName);
    // "h:m:s:f" at 30 frames a second as a frame number; 0 (and an error) unless there are four parts.
    // Raises engine::FormatException for a part that is no integer.
    static float AnalysisSubtitleTime(const std::string& text);
    // The loaded subtitle table by id.
    static std::map<int32_t, std::shared_ptr<SubTitleConfig>>& SubTitleDict();

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void InitRenderTexture();
    void OnOutputChanged();

    int32_t outputToken_ = 0;
};

}  // namespace YarvGame::Audio
