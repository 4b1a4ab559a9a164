/*
 * Plays a video file into a render texture and shows subtitles in step with its frames. Prepare
 * gives the player its address and reports the outcome once, while Init selects a subtitle row and
 * loads the table on first need; both set up the texture. After that the caller passes the current
 * frame to UpdateSubTittle, which moves through the row and shows or hides the label. The table is
 * static and shared by all controllers, whereas the row pointer and the position in it belong to
 * each one.
 */
#include "audio/video/YarvVideoCtrl.h"

#include <charconv>
#include <exception>
#include <optional>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/resource/ResourceModuleHelper.h"
#include "engine/audio/AudioEvents.h"
#include "engine/common/Exceptions.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "foundation/json/CellValue.h"
#include "foundation/json/ConfigRow.h"
#include "foundation/json/JsonManager.h"
#include "foundation/language/LanguageModule.h"
#include "host/lua/Util.h"
#include "ui/root/AdjustFullScreen.h"

namespace YarvGame::Audio {

namespace {

// Runs during static initialisation and hooks Clear to the world reset, so that subtitles are read
// afresh afterwards, possibly for another voice variant.
const bool registered = [] {
    engine::World::RegisterReset("audio.video", [] { YarvVideoCtrl::Clear(); });
    return true;
}();

// The whole part must be a number: "07" gives 7, while "", "7s", " 7" and a value too large for 64
// bits all throw.
int64_t TimePart(std::string_view part) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size() || part.empty())
        throw engine::FormatException("a subtitle time part is no integer: " + std::string(part));
    return value;
}

// Returns a reference into the optional it is given, so the caller must keep that optional alive,
// as ReadRow does with its named locals.
const std::vector<Json::CellValue>& Column(const std::optional<std::vector<Json::CellValue>>& list,
                                           std::string_view column) {
    if (!list) throw engine::FormatException(std::string(column) + " is no array");
    return *list;
}

const Json::CellValue& Entry(const std::vector<Json::CellValue>& list, size_t i, std::string_view column) {
    if (i >= list.size()) throw engine::FormatException(std::string(column) + " is shorter than sub_start");
    return list[i];
}

std::string TimeText(const Json::CellValue& cell) {
    auto text = cell.Text();
    if (!text) throw engine::FormatException("a subtitle time is no text");
    return std::string(*text);
}

// Serves error reports only, so a missing row, a missing id or an id of another kind gives the
// empty text instead of a second error.
std::string IdText(const Json::ConfigRow* row) {
    const Json::CellValue* id = row ? row->Item("id") : nullptr;
    if (!id) return "";
    if (const int64_t* i = id->Int64()) return std::to_string(*i);
    if (auto text = id->Text()) return std::string(*text);
    return "";
}

// Fills the row entry by entry; an entry that cannot be read ends it, keeping the entries before it.
void ReadRow(const Json::ConfigRow& row, SubTitleConfig& config) {
    const auto starts = row.GetList("sub_start");
    const auto ends = row.GetList("sub_end");
    const auto contents = row.GetList("content");
    const auto& start = Column(starts, "sub_start");
    const auto& end = Column(ends, "sub_end");
    const auto& content = Column(contents, "content");
    // All three values of an entry are read before the first is stored, so the lists stay equally
    // long. If entry 2 throws, entries 0 and 1 remain usable.
    for (size_t i = 0; i < start.size(); ++i) {
        const float from = YarvVideoCtrl::AnalysisSubtitleTime(TimeText(start[i]));
        const float to = YarvVideoCtrl::AnalysisSubtitleTime(TimeText(Entry(end, i, "sub_end")));
        const Json::CellValue& text = Entry(content, i, "content");
        if (!text.Int64()) throw engine::FormatException("a subtitle text id is no integer");
        const int32_t id = Json::CellToInt32(text);
        config.subStart.push_back(from);
        config.subEnd.push_back(to);
        config.subContent.push_back(id);
    }
}

}  // namespace

// The table is created on first use, so it does not depend on static initialisation order. Rows
// are shared pointers, so a controller that already holds its row keeps it after Clear.
std::map<int32_t, std::shared_ptr<SubTitleConfig>>& YarvVideoCtrl::SubTitleDict() {
    static std::map<int32_t, std::shared_ptr<SubTitleConfig>> dict;
    return dict;
}

std::string YarvVideoCtrl::GetVideoClipURL(const std::string& videoName, const std::string&,
                                           bool forceLoadFromStreamingAssets) {
    // Names come from downloaded timelines and from scripts: none may lead out of the video folders.
    if (!engine::Files::IsSafeRelativePath(videoName)) {
        engine::Log::Error("YarvVideoCtrl refuses the video name: " + videoName);
        return "";
    }
    if (forceLoadFromStreamingAssets) return AssetBundleModule::AssetBundleFileManager::SPath_Url() + videoName;
    return AssetBundleModule::AssetBundleManager::fileManager().GetDownloadFilePath(videoName).value_or("");
}

void YarvVideoCtrl::Prepare(const std::string& videoName, bool isStreamingAssets, std::function<void()> onFinish) {
    engine::VideoPlayer* player = videoPlayer.Get();
    if (!player) {
        engine::Log::Error("YarvVideoCtrl Prepare error:no video player");
        if (onFinish) onFinish();
        return;
    }
    player->targetCameraAlpha = 0;
    player->playOnAwake = false;
    player->waitForFirstFrame = true;
    player->SetSource(engine::VideoSource::Url);
    player->SetUrl(GetVideoClipURL(videoName, "", isStreamingAssets));

    // One completion per call: whichever of the two events comes first takes the callback and both go.
    struct Pending {
        std::function<void()> onFinish;
        uint32_t prepared = 0;
        uint32_t error = 0;
    };
    // Shared because the listeners need their own ids to remove themselves, and those ids exist
    // only once AddListener has returned.
    auto pending = std::make_shared<Pending>();
    pending->onFinish = std::move(onFinish);
    engine::Handle<engine::VideoPlayer> handle(player);
    auto finish = [pending, handle] {
        if (engine::VideoPlayer* p = handle.Get()) {
            p->prepareCompleted.RemoveListener(pending->prepared);
            p->errorReceived.RemoveListener(pending->error);
        }
        // The callback is taken out before it runs, so a second event finds nothing to call and
        // the callback may itself start another Prepare. The explicit null is needed because a
        // moved-from std::function has no specified content.
        std::function<void()> callback = std::move(pending->onFinish);
        pending->onFinish = nullptr;
        if (callback) callback();
    };
    pending->prepared = player->prepareCompleted.AddListener([finish](engine::VideoPlayer*) { finish(); });
    pending->error = player->errorReceived.AddListener([finish](engine::VideoPlayer*, const std::string& message) {
        engine::Log::Error("YarvVideoCtrl Prepare error:" + message);
        finish();
    });
    // Both listeners are attached by now, so an event raised during this call is not missed.
    player->Prepare();
    InitRenderTexture();
}

// Called from both Prepare and Init, so it must bear being repeated. The first call loads the
// texture, and later ones release the one already held and attach it again. If loading fails, the
// player's target and the image stay as they were.
void YarvVideoCtrl::InitRenderTexture() {
    if (!renderTexture) {
        renderTexture = ResourceModule::LoadFromLocalRes<engine::RenderTexture>(movieRTPath);
    } else {
        renderTexture->Release();
    }
    engine::RenderTexture* texture = renderTexture.Get();
    if (!texture) {
        engine::Log::Error(movieRTPath + "不存在");
        return;
    }
    if (engine::VideoPlayer* player = videoPlayer.Get()) player->SetTargetTexture(texture);
    if (engine::RawImage* image = videoRawImage.Get()) {
        if (auto* adjust = image->sceneObject()->GetComponent<AdjustVideo>()) adjust->DoAlign();
        image->texture = texture;
    }
}

void YarvVideoCtrl::Init(int32_t id) {
    titleConfig = nullptr;
    subTitleIndex = 0;
    subTitleId = id;
    // ParseConfig may throw, and then the texture setup below is not reached. The id, index and
    // row have already been reset by that time, so nothing of the previous video's subtitles is
    // left.
    if (id != 0) ParseConfig(subTitleConfigName);
    InitRenderTexture();
}

// For "00:01:02:15" the parts give (0 * 60 + 1) * 60 + 2 = 62 seconds, then 62 * 30 + 15 = frame
// 1875. The text after the last colon is added behind the loop, so "1:2:3:" does have four parts,
// but its empty last one throws.
float YarvVideoCtrl::AnalysisSubtitleTime(const std::string& text) {
    std::vector<std::string_view> parts;
    std::string_view rest(text);
    for (size_t colon; (colon = rest.find(':')) != std::string_view::npos; rest.remove_prefix(colon + 1))
        parts.push_back(rest.substr(0, colon));
    parts.push_back(rest);
    if (parts.size() != 4) {
        engine::Log::Error("字幕表配置的时间格式不正确，请检查配置");
        return 0;
    }
    const int64_t frame =
        ((TimePart(parts[0]) * 60 + TimePart(parts[1])) * 60 + TimePart(parts[2])) * kSubtitleFps + TimePart(parts[3]);
    return static_cast<float>(frame);
}

void YarvVideoCtrl::ParseConfig(const std::string& configName) {
    auto& dict = SubTitleDict();
    // A table with any row counts as loaded, whatever configName says. A missing file leaves it
    // empty, so the next call tries again.
    if (!dict.empty()) return;
    const std::string variant = Language::LanguageModule::Instance().VoVariant();
    auto bytes = ResourceModuleHelper::LoadVariantConfigBytes("vo/" + configName, variant);
    if (!bytes || bytes->empty()) {
        engine::Log::Error("[字幕]SubContent文件为空或不存在：" + configName);
        throw engine::Exception("[字幕]SubContent文件为空或不存在：:" + configName);
    }
    // A row that cannot be read is reported once every row is read: the table is not read again until
    // Clear, so stopping at it would lose the subtitles of the rows after it.
    std::optional<std::string> badId;
    auto rows = Json::JsonManager::ParseConfigRows(std::string(bytes->begin(), bytes->end())).GetEnumerator();
    for (;;) {
        // Moving to the next row has its own handler because a failure here ends the whole read,
        // while a failure inside a row, caught further down, only moves on to the next.
        try {
            if (!rows->MoveNext()) break;
        } catch (const std::exception& e) {
            // A document that is no table ends the read where it breaks.
            engine::Log::Error(engine::DescribeException(e));
            if (!badId) badId = IdText(rows->Current());
            break;
        }
        const Json::ConfigRow& row = *rows->Current();
        try {
            const int32_t id = row.GetInt("id");
            // With duplicate ids the first row wins, even if it could be read only in part.
            if (dict.count(id)) continue;
            auto config = std::make_shared<SubTitleConfig>();
            // Stored before it is filled, so that a row breaking off midway keeps the entries read
            // up to there.
            dict[id] = config;
            ReadRow(row, *config);
        } catch (const std::exception& e) {
            engine::Log::Error(engine::DescribeException(e));
            if (!badId) badId = IdText(&row);
        }
    }
    // Names only the first bad row; the others are just logged. Rows stored by then stay in the
    // table, so a later Init finds it loaded and does not raise this again.
    if (badId) throw engine::Exception("[LanguageModule]" + configName + " 格式错误, id：" + *badId);
}

void YarvVideoCtrl::UpdateSubTittle(float frame) {
    engine::RichText* label = subTitle.Get();
    if (subTitleId == 0 || !label) return;
    if (!titleConfig) {
        auto& dict = SubTitleDict();
        auto found = dict.find(subTitleId);
        // An id without a row leaves the label as it is, neither changed nor hidden.
        if (found == dict.end()) return;
        titleConfig = found->second;
    }
    const SubTitleConfig& config = *titleConfig;
    const auto count = static_cast<int32_t>(config.Count());
    auto at = [](int32_t i) { return static_cast<size_t>(i); };
    // Moves on by at most one entry per call and never back, so after a jump ahead it catches up
    // over several calls. With entries 30 to 60 and 60 to 90, frame 60 still shows the first;
    // frame 61 passes its end, moves the index to 1 and shows the second in the same call.
    if (subTitleIndex >= 0 && subTitleIndex < count && frame > config.subEnd[at(subTitleIndex)]) ++subTitleIndex;
    const bool shown = subTitleIndex >= 0 && subTitleIndex < count && frame > config.subStart[at(subTitleIndex)] &&
                       frame <= config.subEnd[at(subTitleIndex)];
    if (shown) {
        label->SetText(LuaFramework::Util::CallMethod<int32_t, std::string>("GL_Subtitle", "GetTxt",
                                                                            config.subContent[at(subTitleIndex)]));
    }
    // Hides the label in gaps between entries and, once the index has reached count, after the
    // last one.
    label->sceneObject()->SetActive(shown);
}

void YarvVideoCtrl::Play() {
    if (engine::VideoPlayer* player = videoPlayer.Get()) player->Play();
}

void YarvVideoCtrl::Pause(bool isPause) {
    engine::VideoPlayer* player = videoPlayer.Get();
    if (!player) return;
    if (isPause)
        player->Pause();
    else
        player->Play();
}

void YarvVideoCtrl::ReleaseRT() {
    if (engine::RenderTexture* texture = renderTexture.Get()) texture->Release();
    renderTexture = nullptr;
}

void YarvVideoCtrl::Release() {
    ReleaseRT();
    titleConfig = nullptr;
    subTitleIndex = 0;
    // Must stay last: it destroys the object that owns this component, so no member may be touched
    // afterwards.
    engine::DestroyImmediate(sceneObject());
}

// A token other than zero means subscribed, which prevents a second subscription. The callback
// captures this, so OnDisable has to end the subscription before the component goes away.
void YarvVideoCtrl::OnEnable() {
    if (!outputToken_)
        outputToken_ = engine::AudioSettings::SubscribeConfigurationChanged([this](bool) { OnOutputChanged(); });
}

void YarvVideoCtrl::OnDisable() {
    if (outputToken_) engine::AudioSettings::UnsubscribeConfigurationChanged(outputToken_);
    outputToken_ = 0;
}

void YarvVideoCtrl::OnOutputChanged() {
    engine::VideoPlayer* player = videoPlayer.Get();
    if (!player || !player->isPlaying()) return;
    // Read before Play, so that the position can be restored after the restart.
    const double time = player->time();
    player->Play();
    player->SetTime(time);
    engine::Log::Info("【视频】切换设备后重新播放");
}

// The copied handles still refer to the original's objects until RemapReferences points them at
// their counterparts. Texture, row, index and subscription are not carried over.
std::unique_ptr<engine::Component> YarvVideoCtrl::Clone() const {
    auto copy = std::make_unique<YarvVideoCtrl>();
    copy->videoPlayer = videoPlayer;
    copy->videoRawImage = videoRawImage;
    copy->subTitle = subTitle;
    copy->movieRTPath = movieRTPath;
    copy->subTitleConfigName = subTitleConfigName;
    return copy;
}

void YarvVideoCtrl::RemapReferences(const engine::ObjectRemap& remap) {
    videoPlayer = remap(videoPlayer);
    videoRawImage = remap(videoRawImage);
    subTitle = remap(subTitle);
}

}  // namespace YarvGame::Audio
