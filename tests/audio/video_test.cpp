// The video controller: addresses, preparation, the shared render texture, subtitles and their table.

#include <stdexcept>

#include "assets/bundle/AssetBundleManager.h"
#include "audio/video/VideoComponents.h"
#include "audio/video/VideoPlayerCtrl.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/audio/AudioEvents.h"
#include "engine/common/Exceptions.h"
#include "engine/ui/UiComponents.h"
#include "tests/audio/VideoFixture.h"
#include "ui/root/AdjustFullScreen.h"

namespace videotest {
namespace {

using engine::LogLevel;

// Exercises the video controller from address to screen: a name becomes a url, Prepare hands it to
// the player and calls back on a later frame, and the picture goes through one render texture that
// the controller clears and releases. The second half covers subtitles, whose rows are read into a
// static table shared by all controllers and then walked by frame number. Because that table and
// the download settings are static, tests clear them explicitly where a fresh read matters.
TEST_F(VideoTest, AddressesComeFromThePackageOrTheDownloadsAndNamesStayInTheirFolder) {
    EXPECT_EQ(video->GetVideoClipURL("login_bg.mp4", "ignored", true), package.str() + "/Android/login_bg.mp4");
    EXPECT_EQ(video->GetVideoClipURL("cg/intro.mp4", "", true), package.str() + "/Android/cg/intro.mp4");
    EXPECT_EQ(video->GetVideoClipURL("unknown.mp4", "", false), "") << "no downloaded file of that name";
    using YarvGame::AssetBundleModule::AssetBundleManager;
    // The download records are static state. The requested name is the key, while the address is
    // built from internalName, so cg/intro.mp4 becomes cg/intro_0f3a.mp4 under the download
    // folder.
    auto& files = AssetBundleManager::fileManager();
    files.fileInfoDict = std::make_unique<YarvGame::AssetBundleModule::FileInfoDict>();
    YarvGame::AssetBundleModule::AssetBundleFileInfo record;
    record.internalName = std::string("cg/intro_0f3a.mp4");
    record.inAppAssetMark = 1;
    (*files.fileInfoDict)["cg/intro.mp4"] = record;
    AssetBundleManager::IsNeedDownloadAssetBundle = true;
    EXPECT_EQ(video->GetVideoClipURL("cg/intro.mp4", "", false),
              data.str() + "/Download/assets/Android/cg/intro_0f3a.mp4");
    // Takes the record and the download flag away again before the refusals are checked.
    AssetBundleManager::DestroyForTests();
    // One name for each way out of the video folder: a leading parent step, one hidden further in,
    // an absolute path and a backslash; a missing name is refused as well.
    for (const char* name : {"../a.mp4", "cg/../../a.mp4", "/etc/a.mp4", "cg\\a.mp4", ""}) {
        log->Clear();
        EXPECT_EQ(video->GetVideoClipURL(name, "", true), "") << name;
        EXPECT_TRUE(log->Contains(LogLevel::Error, "YarvVideoCtrl refuses the video name")) << name;
    }
    // Two dots inside a file name are not a parent step, so a plain search for ".." would refuse
    // too much.
    EXPECT_NE(video->GetVideoClipURL("a..b.mp4", "", true), "");
}

TEST_F(VideoTest, PrepareCallsBackOnceWhenTheVideoIsReadyAndPlaysIntoTheTexture) {
    PackageVideo("login_bg.mp4");
    // There is no CanvasScaler for this component to find, and the error it logs is the visible
    // sign that Prepare asked the image to fit.
    image->sceneObject()->AddComponent<YarvGame::AdjustVideo>();
    int finished = 0;
    video->Prepare("login_bg.mp4", true, [&] { ++finished; });
    EXPECT_EQ(player->url(), package.str() + "/Android/login_bg.mp4");
    EXPECT_EQ(player->source(), engine::VideoSource::Url);
    EXPECT_FALSE(player->playOnAwake);
    EXPECT_TRUE(player->waitForFirstFrame);
    EXPECT_EQ(player->targetCameraAlpha, 0);
    EXPECT_EQ(video->renderTexture.Get(), movieTexture.get());
    EXPECT_EQ(player->targetTexture(), movieTexture.get());
    EXPECT_EQ(image->texture.Get(), movieTexture.get());
    EXPECT_TRUE(log->Contains(LogLevel::Error, "Can't find CanvasScaler")) << "the image was asked to fit";
    // The callback must not run inside Prepare: callers can finish their own set-up first and hear
    // of the result on a later frame.
    EXPECT_EQ(finished, 0);
    Frame();
    EXPECT_EQ(finished, 1);
    // If the listener stayed, the next Prepare on this player would run the old callback a second
    // time.
    EXPECT_EQ(player->prepareCompleted.listenerCount(), 0u) << "the call's subscriptions go with it";
    video->Play();
    Frame();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(movieTexture->IsCreated());
    video->Pause(true);
    EXPECT_FALSE(player->isPlaying());
    video->Pause(false);
    EXPECT_TRUE(player->isPlaying());

    // A second preparation re-uses the texture, clearing what it held.
    video->Prepare("login_bg.mp4", true, [&] { ++finished; });
    EXPECT_FALSE(movieTexture->IsCreated());
    EXPECT_EQ(movieTexture->releaseCount(), 1);
    Frame();
    EXPECT_EQ(finished, 2);
    video->ReleaseRT();
    // ReleaseRT lets go of the controller's handle as well as the texture's contents. The texture
    // object itself belongs to the fixture and can still be asked for its count.
    EXPECT_EQ(video->renderTexture.Get(), nullptr);
    EXPECT_EQ(movieTexture->releaseCount(), 2);
}

TEST_F(VideoTest, APreparationErrorIsLoggedAndStillCallsBack) {
    int finished = 0;
    // Failure also ends in the callback, so a caller waiting for the video is not left hanging;
    // the log is where the two outcomes differ.
    video->Prepare("missing.mp4", true, [&] { ++finished; });
    Frame();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "YarvVideoCtrl Prepare error:Cannot read file "));
    // A refused name goes the same way: an error, then the callback.
    log->Clear();
    video->Prepare("../a.mp4", [&] { ++finished; });
    // The refused name leaves an empty url, and the preparation error still arrives a frame later,
    // through the same path as a missing file. The extra frame at the end shows that the callback
    // does not repeat.
    EXPECT_EQ(player->url(), "");
    Frame();
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "YarvVideoCtrl refuses the video name: ../a.mp4"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "YarvVideoCtrl Prepare error:"));
    Frame();
    EXPECT_EQ(finished, 2);
}

TEST_F(VideoTest, WithoutTheRenderTextureTheVideoIsNotShown) {
    video->movieRTPath = "NoSuchRT";
    video->Init(0);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "NoSuchRT不存在"));
    EXPECT_EQ(image->texture.Get(), nullptr);
    // Empties the resource store, so that even the usual texture name now fails to load.
    YarvGame::LocalResources::Clear();
    video->movieRTPath = "TimelineMovieRT";
    video->Init(0);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "TimelineMovieRT不存在"));
}

TEST_F(VideoTest, ReleaseDestroysTheVideoObjectAtOnce) {
    video->Init(0);
    // The handle turns null when its object is destroyed, which makes the destruction observable;
    // the raw video pointer is dangling after Release.
    engine::Handle<engine::SceneObject> object(video->sceneObject());
    video->Release();
    EXPECT_EQ(object.Get(), nullptr);
    EXPECT_EQ(movieTexture->releaseCount(), 0) << "nothing was drawn yet";
}

TEST_F(VideoTest, AnOutputChangeReplaysAtTheSameTime) {
    PackageVideo("cg.mp4", 10);
    video->Prepare("cg.mp4", true, nullptr);
    video->Play();
    Frame();
    Frame(0.5f);
    // Read just before the output change, as the replay has to resume at this time and not from
    // the beginning.
    const double at = player->time();
    engine::AudioSettings::RaiseConfigurationChanged(true);
    EXPECT_TRUE(log->Contains(LogLevel::Normal, "【视频】切换设备后重新播放"));
    EXPECT_DOUBLE_EQ(player->time(), at);
    EXPECT_TRUE(player->isPlaying());
    video->Pause(true);
    // Without this the message from the first change would still be in the log and the check below
    // would fail.
    log->Clear();
    engine::AudioSettings::RaiseConfigurationChanged(true);
    EXPECT_FALSE(log->Contains("切换设备后重新播放")) << "a paused video stays paused";
    video->sceneObject()->SetActive(false);
    // The count is global, so a controller that stayed subscribed while inactive would still be
    // called on the next output change.
    EXPECT_EQ(engine::AudioSettings::SubscriberCount(), 0u);
}

TEST_F(VideoTest, SubtitleTimesAreFramesAtThirtyASecond) {
    // Hours, minutes, seconds and frames: (1 x 60 + 2) x 30 + 15 = 1875. One hour is 3600 x 30 =
    // 108000.
    EXPECT_EQ(YarvVideoCtrl::AnalysisSubtitleTime("0:1:2:15"), 1875);
    EXPECT_EQ(YarvVideoCtrl::AnalysisSubtitleTime("1:0:0:0"), 108000);
    EXPECT_EQ(YarvVideoCtrl::AnalysisSubtitleTime("0:0:1:0"), 30);
    // A wrong number of parts is logged and counts as frame 0, while four parts with one that is
    // no number raise an exception.
    for (const char* bad : {"1:2", "0:0:0:0:1", ""}) {
        log->Clear();
        EXPECT_EQ(YarvVideoCtrl::AnalysisSubtitleTime(bad), 0) << bad;
        EXPECT_TRUE(log->Contains(LogLevel::Error, "字幕表配置的时间格式不正确，请检查配置")) << bad;
    }
    EXPECT_THROW(YarvVideoCtrl::AnalysisSubtitleTime("0:0:x:0"), engine::FormatException);
}

TEST_F(VideoTest, AnEntryShowsAfterItsStartUpToItsEndAndTheIndexMovesOneEntryACall) {
    // In frames the three entries run from 30 to 60, 90 to 120 and 150 to 180.
    Subtitles(R"(,[5,["0:0:1:0","0:0:3:0","0:0:5:0"],["0:0:2:0","0:0:4:0","0:0:6:0"],[77,78,79]])");
    video->Init(5);
    struct Step {
        float frame;
        bool shown;
        int index;
        const char* text;
    } steps[] = {
        {30, false, 0, ""},         {30.5f, true, 0, "text 77"},
        {60, true, 0, "text 77"},   {61, false, 1, "text 77"},   // between entries
        {95, true, 1, "text 78"},   {500, false, 2, "text 78"},  // past two entries: one a call
        {500, false, 3, "text 78"}, {501, false, 3, "text 78"},
    };
    // The start is exclusive and the end inclusive: 30 shows nothing, 30.5 and 60 do. Passing an
    // end moves the index by one, so frame 500 needs two calls to get from 1 to 3, where no entry
    // is left and the index rests. Hiding switches the label off but keeps its text.
    for (const Step& s : steps) {
        video->UpdateSubTittle(s.frame);
        EXPECT_EQ(Shown(), s.shown) << s.frame;
        EXPECT_EQ(video->subTitleIndex, s.index) << s.frame;
        EXPECT_EQ(label->text(), s.text) << s.frame;
    }
    // Init starts the row over; a jump into the third entry reaches it on the second call.
    video->Init(5);
    EXPECT_EQ(video->titleConfig, nullptr);
    // Frame 171 is past the first entry, so this call moves to the second, which ended at 120. The
    // next call moves on to the third and shows it at once: the entry just reached is checked in
    // the same call.
    video->UpdateSubTittle(171);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(video->subTitleIndex, 1);
    video->UpdateSubTittle(171);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(label->text(), "text 79");
}

// The video object as a template carries it: a copy's controller drives the copy's player and label.
TEST_F(VideoTest, ACopyOfATemplatedVideoObjectShowsItsSubtitleOnItsOwnLabel) {
    // The template names its components by type, so both sets must be registered before it is
    // restored.
    engine::ComponentRegistry registry;
    engine::RegisterUiComponents(registry);
    YarvGame::Audio::RegisterVideoComponents(registry);
    // An empty $node stands for the object that carries the component, and "SubTitle" for its
    // child. These references have to be resolved again for a copy, or the copy would drive the
    // template's own player and label.
    auto restored = engine::RestoreTemplate(R"({"name":"Video","components":[{"type":"RawImage"},
        {"type":"VideoPlayer","fields":{"playOnAwake":false}},
        {"type":"YarvVideoCtrl","fields":{"videoPlayer":{"$node":""},"videoRawImage":{"$node":""},
                                          "subTitle":{"$node":"SubTitle"},"subTitleConfigName":"Other"}}],
        "children":[{"name":"SubTitle","active":false,"components":[{"type":"RichText"}]}]})",
                                            registry);
    ASSERT_NE(restored.root, nullptr) << restored.error;
    engine::SceneObject* copy = engine::InstantiateObject(*restored.root);
    auto* ctrl = copy->GetComponent<YarvVideoCtrl>();
    ASSERT_NE(ctrl, nullptr);
    auto* copiedLabel = copy->transform()->Find("SubTitle")->sceneObject()->GetComponent<engine::RichText>();
    ASSERT_NE(copiedLabel, nullptr) << "the label is copied with its object";
    EXPECT_EQ(ctrl->videoPlayer.Get(), copy->GetComponent<engine::VideoPlayer>());
    EXPECT_EQ(ctrl->videoRawImage.Get(), copy->GetComponent<engine::RawImage>());
    EXPECT_EQ(ctrl->subTitle.Get(), copiedLabel);
    EXPECT_FALSE(ctrl->GetVideoPlayer()->playOnAwake);

    Subtitles(R"(,[4,["0:0:1:0"],["0:0:2:0"],[12]])", "Other");
    ctrl->Init(4);
    ctrl->UpdateSubTittle(45);
    EXPECT_TRUE(copiedLabel->sceneObject()->activeSelf());
    EXPECT_EQ(copiedLabel->text(), "text 12");
    auto* original = restored.root->transform()->Find("SubTitle")->sceneObject()->GetComponent<engine::RichText>();
    EXPECT_EQ(original->text(), "") << "the template's label is not the copy's";
    ctrl->UpdateSubTittle(61);
    EXPECT_FALSE(copiedLabel->sceneObject()->activeSelf());
}

TEST_F(VideoTest, ATemplatedClipPlayerShowsItsVideoInItsCopysImage) {
    engine::ComponentRegistry registry;
    engine::RegisterUiComponents(registry);
    YarvGame::Audio::RegisterVideoComponents(registry);
    auto restored = engine::RestoreTemplate(R"({"name":"Clip","components":[{"type":"VideoPlayer"},
        {"type":"VideoPlayerCtrl","fields":{"rawImage":{"$node":"Screen"}}}],
        "children":[{"name":"Screen","components":[{"type":"RawImage"}]}]})",
                                            registry);
    ASSERT_NE(restored.root, nullptr) << restored.error;
    engine::SceneObject* copy = engine::InstantiateObject(*restored.root);
    auto* ctrl = copy->GetComponent<YarvGame::Audio::VideoPlayerCtrl>();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->rawImage.Get(), copy->transform()->Find("Screen")->sceneObject()->GetComponent<engine::RawImage>());
    // The template gives no videoPlayer field here; the controller comes to the player on its own
    // object.
    EXPECT_EQ(ctrl->videoPlayer(), copy->GetComponent<engine::VideoPlayer>());
    // A node without a raw image is no image for it.
    auto refused = engine::RestoreTemplate(R"({"name":"Clip","components":[
        {"type":"VideoPlayerCtrl","fields":{"rawImage":{"$node":""}}}]})",
                                           registry);
    ASSERT_NE(refused.root, nullptr) << refused.error;
    EXPECT_EQ(refused.root->GetComponent<YarvGame::Audio::VideoPlayerCtrl>()->rawImage.Get(), nullptr);
}

TEST_F(VideoTest, TheTableIsReadOnceUntilClear) {
    Subtitles(R"(,[1,["0:0:1:0"],["0:0:2:0"],[7]])");
    Subtitles(R"(,[1,["0:0:1:0"],["0:0:2:0"],[8]])", "Other");
    // Id 0 means no subtitles, so the table is not touched and a missing one would do no harm.
    video->Init(0);
    EXPECT_TRUE(YarvVideoCtrl::SubTitleDict().empty()) << "no subtitles, no table";
    video->Init(1);
    // A new table name has no effect while rows are loaded, since the static table is not tied to
    // the name it was read from. Clear is what makes the next Init read "Other".
    video->subTitleConfigName = "Other";
    video->Init(1);
    video->UpdateSubTittle(45);
    EXPECT_EQ(label->text(), "text 7") << "the first table stays";
    YarvVideoCtrl::Clear();
    video->Init(1);
    video->UpdateSubTittle(45);
    EXPECT_EQ(label->text(), "text 8");
    video->subTitleId = 2;
    // With titleConfig null the next update has to look the row up again, this time for an id the
    // table lacks; the label then keeps its old text.
    video->titleConfig = nullptr;
    video->UpdateSubTittle(45);
    EXPECT_EQ(label->text(), "text 8") << "an id without a row shows nothing new";
}

TEST_F(VideoTest, AMissingTableRaisesItsError) {
    // Caught by hand because the text matters too. The exception and the log entry differ
    // slightly: the exception has an extra colon before the table name.
    try {
        video->Init(3);
        FAIL() << "no error";
    } catch (const engine::Exception& e) {
        EXPECT_STREQ(e.what(), "[字幕]SubContent文件为空或不存在：:SubContent");
    }
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[字幕]SubContent文件为空或不存在：SubContent"));
    // A table that exists but holds no text is treated like a missing one.
    tables->configs["vo/Empty.json"] = "";
    video->subTitleConfigName = "Empty";
    EXPECT_THROW(video->Init(3), engine::Exception);
}

TEST_F(VideoTest, ABadRowRaisesAfterTheRowsBehindItAreRead) {
    // Row 3 has two starts but a single end. Its first pair is complete and is kept, the second
    // raises the fault, and the error waits until row 4 and the repeated id 1 have been gone
    // through.
    Subtitles(R"(,[1,["0:0:1:0"],["0:0:2:0"],[11]],[2,["0:0:1:0"],["0:0:2:0"],[21]])"
              R"(,[3,["0:0:1:0","0:0:3:0"],["0:0:2:0"],[31,32]],[4,["0:0:1:0"],["0:0:2:0"],[41]])"
              R"(,[1,["0:0:5:0"],["0:0:6:0"],[99]])");
    try {
        YarvVideoCtrl::ParseConfig("SubContent");
        FAIL() << "no error";
    } catch (const engine::Exception& e) {
        EXPECT_STREQ(e.what(), "[LanguageModule]SubContent 格式错误, id：3");
    }
    const auto& dict = YarvVideoCtrl::SubTitleDict();
    ASSERT_EQ(dict.size(), 4u);
    EXPECT_EQ(dict.at(4)->subContent, std::vector<int32_t>{41}) << "the row after the bad one";
    EXPECT_EQ(dict.at(3)->Count(), 1u) << "the bad row keeps what was read before its fault";
    EXPECT_EQ(dict.at(1)->subContent, std::vector<int32_t>{11}) << "a repeated id is skipped";
    // The rows that were read stay after the error and count as a loaded table, so a later call
    // neither reads nor raises again.
    EXPECT_NO_THROW(YarvVideoCtrl::ParseConfig("SubContent")) << "loaded: not read again";
}

TEST_F(VideoTest, UnreadableRowsOfEveryKindAreNamed) {
    struct Case {
        const char* row;
        const char* id;
    } cases[] = {
        {R"([6,["0:0:1:0"],["0:0:2:0"],null])", "6"},   // no content
        {R"([7,"0:0:1:0",["0:0:2:0"],[1]])", "7"},      // not an array
        {R"([8,["0:0:1:0"],["0:0:2:0"],["x"]])", "8"},  // a text id that is no integer
        {R"([9,[5],["0:0:2:0"],[1]])", "9"},            // a time that is no text
        {R"([10,["0:0:1:0"],["0:0:2:x"],[1]])", "10"},  // a time part that is no integer
    };
    for (const Case& c : cases) {
        // The rows read before a fault stay loaded and would make the next ParseConfig return
        // without reading, so every case starts from an empty table.
        YarvVideoCtrl::Clear();
        Subtitles(std::string(",") + c.row);
        try {
            YarvVideoCtrl::ParseConfig("SubContent");
            // Records the failure and goes on, where FAIL would leave the test and hide the
            // remaining cases.
            ADD_FAILURE() << c.row;
        } catch (const engine::Exception& e) {
            EXPECT_EQ(std::string(e.what()), std::string("[LanguageModule]SubContent 格式错误, id：") + c.id) << c.row;
        }
    }
    YarvVideoCtrl::Clear();
    // A document that breaks off has no row id to report, so the type of the error is what is
    // checked here.
    tables->configs["vo/SubContent.json"] = "[[\"id\"],[1";
    EXPECT_THROW(YarvVideoCtrl::ParseConfig("SubContent"), engine::Exception) << "a broken document";
}

}  // namespace
}  // namespace videotest
