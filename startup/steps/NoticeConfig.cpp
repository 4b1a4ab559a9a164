/*
 * Parses the notice list and turns it into the form the scripts receive. Load fills the shared
 * notices list, and GetNoticeByType filters it by type, picks the texts for the current language
 * and sends visible login notices through ApplyLoginGates. The gates read and write marks in the
 * preferences store, so asking for login notices can change what the next call returns.
 * FormatLocalDateTime and ParseLocalDateTime write and read the same fixed layout for the daily
 * mark and have to change together.
 */
#include "startup/steps/NoticeConfig.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <limits>

#include "engine/common/DateFormat.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "foundation/language/LanguageModule.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "startup/steps/ConfigJson.h"
#include "startup/steps/StartUpUtility.h"

namespace YarvGame::StartUp {

using ConfigJson::Read;
using engine::Log;
using Resource::YarvPlayerPrefs;

namespace {

constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Compared byte by byte; the cast to unsigned char is needed because std::tolower is undefined
    // for negative char values.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void CopyTexts(ClientNoticeInfo& to, const std::string& title, const std::string& content, const std::string& btn,
               const std::string& tab) {
    to.title = title;
    to.content = content;
    to.btn_text = btn;
    to.tab_text = tab;
}

}  // namespace

YARV_CONFIG_RECORD(MultiLanguageNotice, "MultiLanguageNotice", language, title, content, btn_text, tab_text)

void from_json(const Json::JsonNode& j, NoticeInfo& value) {
    ConfigJson::RequireObject(j, "NoticeInfo");
    Read(j, "type", value.type);
    Read(j, "show", value.show);
    Read(j, "skip", value.skip);
    Read(j, "title", value.title);
    Read(j, "content", value.content);
    Read(j, "btn_text", value.btn_text);
    Read(j, "tab_text", value.tab_text);
    Read(j, "url", value.url);
    Read(j, "once_one_day", value.once_one_day);
    Read(j, "notice_version", value.notice_version);
    // The keys of this object are data, not member names, so it is read by hand. An absent or null
    // value leaves the member unset, while an empty object sets it to an empty list.
    auto languages = j.find("multiLanguage");
    if (languages != j.end() && !languages->is_null()) {
        ConfigJson::RequireObject(*languages, "multiLanguage");
        std::vector<std::pair<std::string, MultiLanguageNotice>> entries;
        for (auto it = languages->begin(); it != languages->end(); ++it)
            entries.emplace_back(it.key(), it->get<MultiLanguageNotice>());
        // Assigned after the loop, so an entry that fails to parse leaves the member as it was.
        value.multiLanguage = std::move(entries);
    }
}

// The parameter names are the ones NLOHMANN_JSON_TO expands to, so renaming them breaks the macro
// line below.
void to_json(Json::JsonNode& nlohmann_json_j, const ClientNoticeInfo& nlohmann_json_t) {
    nlohmann_json_j = Json::JsonNode::object();
    NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, show, title, content, btn_text, tab_text, url))
}

// The bytes are viewed in place without a copy, and SourceInfoStr keeps whatever it held before.
void NoticeConfig::Load(const std::vector<uint8_t>& bytes) {
    notices = Json::JsonManager::Deserialize<std::vector<NoticeInfo>>(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void NoticeConfig::Load(const std::string& text) {
    notices = Json::JsonManager::Deserialize<std::vector<NoticeInfo>>(text);
    // Stored after the parse, so a text that fails to parse leaves both the notices and the kept
    // text of the earlier load.
    SourceInfoStr = text;
}

void NoticeConfig::Reset() {
    notices.clear();
    SourceInfoStr.clear();
}

std::string NoticeConfig::FormatLocalDateTime(int64_t utcMs) {
    // The offset is taken for the given moment, not for now, so a daylight-saving change is
    // respected. With an offset of 480 minutes, midnight UTC is written as T08:00:00.
    return engine::FormatUnixMilliseconds(utcMs, "yyyy-MM-dd'T'HH:mm:ss", engine::LocalUtcOffsetMinutes(utcMs));
}

std::optional<int64_t> NoticeConfig::ParseLocalDateTime(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss, every field of fixed width.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    auto field = [&](size_t at, size_t width) -> std::optional<int> {
        int value = 0;
        const char* first = text.data() + at;
        // The digit check comes first because from_chars alone would take a minus sign or stop
        // early at a letter: "-1" and "1a" are refused here. Two or four digits always fit an int,
        // so its result needs no check.
        for (size_t i = 0; i < width; ++i)
            if (!std::isdigit(static_cast<unsigned char>(first[i]))) return std::nullopt;
        std::from_chars(first, first + width, value);
        return value;
    };
    auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
    auto hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    try {
        // Parts that FromParts refuses by throwing give no value, the same as a text of the wrong
        // shape.
        return engine::DateTime::FromParts(*year, *month, *day, *hour, *minute, *second).ToUnixMilliseconds();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<ClientNoticeInfo> NoticeConfig::GetNoticeByType(NoticeInfoType noticeType) {
    std::vector<ClientNoticeInfo> result;
    const std::string languageName = Language::LanguageModule::Instance().LanguageName();
    for (const NoticeInfo& notice : notices) {
        if (notice.type != noticeType) continue;
        // The reference points into result and holds until the next emplace_back, so it is used
        // within this pass of the loop and no further.
        ClientNoticeInfo& client = result.emplace_back();
        client.show = notice.show;
        if (notice.multiLanguage) {
            const MultiLanguageNotice* chosen = nullptr;
            // An exact match on the object's key wins. The second search, by the entry's own
            // language member and ignoring case, runs when no key matched; in both, the first hit
            // in order is taken.
            for (const auto& [key, texts] : *notice.multiLanguage)
                if (key == languageName) {
                    chosen = &texts;
                    break;
                }
            if (!chosen)
                for (const auto& [key, texts] : *notice.multiLanguage)
                    if (texts.language && EqualsIgnoreCase(*texts.language, languageName)) {
                        chosen = &texts;
                        break;
                    }
            if (chosen) CopyTexts(client, chosen->title, chosen->content, chosen->btn_text, chosen->tab_text);
        }
        // An empty title is the sign that no translation was found. It replaces all four texts, so
        // a translation with content but no title loses its content to the notice's own texts as
        // well.
        if (client.title.empty()) CopyTexts(client, notice.title, notice.content, notice.btn_text, notice.tab_text);
        client.url = notice.url;
        // A login notice that is off in the configuration skips the gates: no mark is written for
        // it, and the version gate cannot turn it on.
        if (noticeType == NoticeInfoType::LoginNotice && client.show) ApplyLoginGates(notice, client);
    }
    return result;
}

// Applies the daily gate and then the version gate to a notice that is on so far. The order
// matters, since the later gate can override the earlier one.
void NoticeConfig::ApplyLoginGates(const NoticeInfo& notice, ClientNoticeInfo& client) {
    if (notice.once_one_day) {
        Log::Info("[NoticeConfig]登录公告设置了每天只显示1次选项");
        const int64_t nowUtc = engine::Time::UtcNowMilliseconds();
        // The stored mark is local wall-clock time, so the current time is shifted the same way
        // before the two are compared: an offset of 480 minutes adds 28,800,000 ms.
        const int64_t nowLocal = nowUtc + int64_t(engine::LocalUtcOffsetMinutes(nowUtc)) * 60000;
        // Unreadable marks count as the earliest date: the notice is due.
        const int64_t shown = ParseLocalDateTime(YarvPlayerPrefs::GetString(LoginNoticeDataTimeTickKey, ""))
                                  .value_or(std::numeric_limits<int64_t>::min() / 2);
        // Rounds down to local midnight; the double remainder keeps this right for times before
        // 1970. A mark of -1 ms gives a remainder of 86,399,999 and a day start of -86,400,000. A
        // mark of 2026-01-01T08:00:00 gives midnight of that day, so the notice is due again from
        // 2026-01-02T00:00:00.
        const int64_t dayStart = shown - (((shown % kDayMs) + kDayMs) % kDayMs);
        if (nowLocal < dayStart + kDayMs) {
            Log::Info("[NoticeConfig]登录公告在今天显示过，跳过");
            client.show = false;
        } else {
            Log::Info(std::string("[NoticeConfig]登录公告在今天没有显示过，设置为config里show的值：") +
                      (notice.show ? "True" : "False"));
            // Takes the UTC time because FormatLocalDateTime adds the offset itself; passing
            // nowLocal would add it twice.
            const std::string stamp = FormatLocalDateTime(nowUtc);
            YarvPlayerPrefs::SetString(LoginNoticeDataTimeTickKey, stamp);
            Log::Info("[NoticeConfig]保存最后一次显示登录公告的时间为：" + stamp);
        }
    }
    if (!notice.notice_version.empty()) {
        Log::Info("[NoticeConfig]登录公告设置了公告版本：" + notice.notice_version);
        const std::string stored = YarvPlayerPrefs::GetString(LoginNoticeVersionKey, "");
        if (stored.empty()) return;
        if (StartUpUtility::VersionCompare(notice.notice_version, stored, 3) <= 0) {
            Log::Info(fmt::format("[NoticeConfig]登录公告版本{0}小于等于本地缓存版本{1}，不显示", notice.notice_version,
                                  stored));
            client.show = false;
        } else {
            Log::Info(fmt::format("[NoticeConfig]登录公告版本{0}大于本地缓存版本{1}，强制显示", notice.notice_version,
                                  stored));
            // A newer version shows the notice even when the daily gate has just hidden it.
            // Storing the version makes this happen once: with 1.0.0 stored, a notice of 1.0.1 is
            // shown, and the next call finds 1.0.1 equal and hides it.
            client.show = true;
            YarvPlayerPrefs::SetString(LoginNoticeVersionKey, notice.notice_version);
        }
    }
}

// The daily mark is left in place, so a once-a-day notice already shown today stays behind that
// gate.
void NoticeConfig::ClearNoticeVersion() { YarvPlayerPrefs::DeleteKey(LoginNoticeVersionKey, true); }

}  // namespace YarvGame::StartUp
