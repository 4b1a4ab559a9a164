#pragma once
// Per-group "notice.json": the notices in file order, resolved for the current language, with the
// once-a-day and version gates of login notices kept in the preferences store. Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/json/JsonManager.h"

namespace YarvGame::StartUp {

enum class NoticeInfoType : int32_t {
    None = 0,
    CloseServerNotice = 1,
    UpdateNotice = 2,
    LoginNotice = 3,
    ForceUpdateNotice = 4,
    ResidentNotice = 5,
    Num = 6,
};

struct MultiLanguageNotice {
    std::optional<std::string> language;
    std::string title;
    std::string content;
    std::string btn_text;
    std::string tab_text;
};

struct NoticeInfo {
    NoticeInfoType type = NoticeInfoType::None;
    bool show = false;
    bool skip = false;
    std::string title;
    std::string content;
    std::string btn_text;
    std::string tab_text;
    // Per-language texts in the object's order; none when the key is absent.
    std::optional<std::vector<std::pair<std::string, MultiLanguageNotice>>> multiLanguage;
    std::string url;
    bool once_one_day = false;
    std::string notice_version;
};

// A notice as the scripts receive it.
struct ClientNoticeInfo {
    bool show = false;
    std::string title;
    std::string content;
    std::string btn_text;
    std::string tab_text;
    std::string url;

    void Clear() { *this = ClientNoticeInfo(); }
};

class NoticeConfig {
public:
    static constexpr const char* LoginNoticeDataTimeTickKey = "LoginNoticeDataTimeTick";
    static constexpr const char* LoginNoticeVersionKey = "LoginNoticeVersion";

    // Parse only; raises the JSON facade's error and keeps the notices loaded before.
    static void Load(const std::vector<uint8_t>& bytes);
    // Also keeps the text as SourceInfoStr.
    static void Load(const std::string& text);
    static const std::vector<NoticeInfo>& GetNotices() { return notices; }
    // Every notice of that type in file order (hidden ones too), its texts in the current language. Login
    // notices pass the gates, which write their marks on every call. Raises FormatException for a
    // notice version part that is not a number.
    static std::vector<ClientNoticeInfo> GetNoticeByType(NoticeInfoType noticeType);
    static void ClearNoticeVersion();

    // The stored form of a local date and time: ISO 8601 without zone ("2026-01-01T08:00:00").
    static std::string FormatLocalDateTime(int64_t utcMs);
    // The local wall-clock milliseconds (as if the local clock were UTC) of a stored text; none when it
    // does not parse.
    static std::optional<int64_t> ParseLocalDateTime(std::string_view text);

    static inline std::string SourceInfoStr;

    // Forgets the notices and the kept text (teardown, tests).
    static void Reset();

private:
    static void ApplyLoginGates(const NoticeInfo& notice, ClientNoticeInfo& client);

    static inline std::vector<NoticeInfo> notices;
};

void from_json(const Json::JsonNode& j, MultiLanguageNotice& value);
void from_json(const Json::JsonNode& j, NoticeInfo& value);
void to_json(Json::JsonNode& j, const ClientNoticeInfo& value);

}  // namespace YarvGame::StartUp
