/*
 * Publishes the two video controllers and the subtitle row type to Lua. Scripts can set up a
 * video, drive its playback and subtitles, and register functions that VideoPlayerCtrl calls back.
 * Overloaded C++ methods share one Lua name and differ by their arguments, so each overload has to
 * be picked out by a lambda or a cast.
 */
#include <memory>

#include "audio/video/VideoPlayerCtrl.h"
#include "audio/video/YarvVideoCtrl.h"
#include "engine/script/LuaClass.h"

YARV_LUA_PUBLISH(YarvVideoCtrl) {
    using YarvGame::Audio::SubTitleConfig;
    using YarvGame::Audio::VideoPlayerCtrl;
    using YarvGame::Audio::YarvVideoCtrl;
    // Scripts may build a row of their own. Count takes the shortest of the three lists, so a row
    // whose lists differ in length is used only as far as all three reach.
    engine::LuaClass<SubTitleConfig>("YarvGame.SubTitleConfig")
        .Constructor<>()
        .Field("subStart", &SubTitleConfig::subStart)
        .Field("subEnd", &SubTitleConfig::subEnd)
        .Field("subContent", &SubTitleConfig::subContent)
        .Method("Count", &SubTitleConfig::Count);
    // GetVideoPlayer and GetRawImage are properties in spite of their names, so scripts read them
    // without a call. Of the two Prepare forms, the one without the flag looks for the downloaded
    // copy of the video.
    engine::LuaClass<YarvVideoCtrl>("YarvVideoCtrl")
        .Field("videoPlayer", &YarvVideoCtrl::videoPlayer)
        .Field("videoRawImage", &YarvVideoCtrl::videoRawImage)
        .Field("subTitle", &YarvVideoCtrl::subTitle)
        .Field("movieRTPath", &YarvVideoCtrl::movieRTPath)
        .Field("subTitleConfigName", &YarvVideoCtrl::subTitleConfigName)
        .Field("renderTexture", &YarvVideoCtrl::renderTexture)
        .Field("subTitleId", &YarvVideoCtrl::subTitleId)
        .Field("subTitleIndex", &YarvVideoCtrl::subTitleIndex)
        // The scripts get the row itself; one they hand in is copied, the table's rows stay as read.
        .Property(
            "titleConfig", [](YarvVideoCtrl& c) { return std::const_pointer_cast<SubTitleConfig>(c.titleConfig); },
            [](YarvVideoCtrl& c, const SubTitleConfig* config) {
                // Setting nil clears the row, and the next UpdateSubTittle then looks it up again
                // by subTitleId. A copied row stays in use until it is replaced or cleared, and
                // subTitleIndex is not reset by the assignment.
                c.titleConfig = config ? std::make_shared<const SubTitleConfig>(*config) : nullptr;
            })
        .Property("GetVideoPlayer", &YarvVideoCtrl::GetVideoPlayer)
        .Property("GetRawImage", &YarvVideoCtrl::GetRawImage)
        .Method("GetVideoClipURL", &YarvVideoCtrl::GetVideoClipURL)
        .Method("Init", &YarvVideoCtrl::Init)
        .Method("UpdateSubTittle", &YarvVideoCtrl::UpdateSubTittle)
        .Method("Release", &YarvVideoCtrl::Release)
        .Method("Prepare", [](YarvVideoCtrl& c, const std::string& name, bool streaming,
                              std::function<void()> onFinish) { c.Prepare(name, streaming, std::move(onFinish)); })
        .Method("Prepare", [](YarvVideoCtrl& c, const std::string& name,
                              std::function<void()> onFinish) { c.Prepare(name, std::move(onFinish)); })
        .Method("Play", &YarvVideoCtrl::Play)
        .Method("Pause", &YarvVideoCtrl::Pause)
        .Method("ReleaseRT", &YarvVideoCtrl::ReleaseRT)
        .Static("Clear", &YarvVideoCtrl::Clear)
        .Static("ParseConfig", &YarvVideoCtrl::ParseConfig)
        .Static("AnalysisSubtitleTime", &YarvVideoCtrl::AnalysisSubtitleTime);
    // Here videoPlayer is a property over a lookup function, so reading it can trigger the first
    // search for the player.
    engine::LuaClass<VideoPlayerCtrl>("VideoPlayerCtrl")
        .Field("rawImage", &VideoPlayerCtrl::rawImage)
        .Field("isPlaying", &VideoPlayerCtrl::isPlaying)
        .Field("isPause", &VideoPlayerCtrl::isPause)
        .Field("startCallback", &VideoPlayerCtrl::startCallback)
        .Field("updateCallback", &VideoPlayerCtrl::updateCallback)
        .Field("endCallback", &VideoPlayerCtrl::endCallback)
        .Field("isRegistered", &VideoPlayerCtrl::isRegistered)
        .Property("videoPlayer", &VideoPlayerCtrl::videoPlayer)
        .Method("Play", static_cast<void (VideoPlayerCtrl::*)()>(&VideoPlayerCtrl::Play))
        .Method("Play", static_cast<void (VideoPlayerCtrl::*)(engine::VideoClip*)>(&VideoPlayerCtrl::Play))
        .Method("Stop", &VideoPlayerCtrl::Stop)
        .Method("Pause", &VideoPlayerCtrl::Pause)
        .Method("SetPlaybackSpeed", &VideoPlayerCtrl::SetPlaybackSpeed)
        .Method("RegisterCallBack", &VideoPlayerCtrl::RegisterCallBack);
}
