// The web configuration files: version comparison, group location, the package table, the server
// list, the web config with its script surface, and the notices with their login gates.
#include <gtest/gtest.h>

#include "engine/common/DateFormat.h"
#include "engine/common/Exceptions.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/StartUpUtility.h"
#include "startup/steps/WebConfigFiles.h"
#include "tests/startup/WebFixture.h"

using namespace YarvGame::StartUp;
using YarvGame::Json::JsonNode;
using YarvGame::Resource::YarvPlayerPrefs;

TEST(VersionCompare, ComparesTheFirstPartsAndCountsPartsWhenOneRunsOut) {
    struct Case {
        const char* v1;
        const char* v2;
        int num;
        int expected;
    };
    const Case cases[] = {
        {"1.2.10", "1.2.9", 3, 1},    {"1.2.3.9", "1.2.3.1", 3, 0}, {"1.2", "1.2.0", 3, -1},
        {"1.2.0", "1.2", 3, 1},       {"2.0", "2", 3, 1},           {"1.0.0", "1.0.0.5", 3, 0},
        {"1.0", "1.0.0", 3, -1},      {"1.0.0", "1.0", 3, 1},       {"1.9.0.0", "2.0.0.0", 4, -1},
        {"1.5.0.0", "1.5.0.0", 4, 0}, {"1.0.0.1", "1.0.0.0", 4, 1}, {"0.9.0.0", "1.0.0.0", 4, -1},
        {"3.x", "2.0", 1, 1},  // the second parts are never read
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartUpUtility::VersionCompare(c.v1, c.v2, c.num), c.expected) << c.v1 << " vs " << c.v2;
    // Here the unreadable part is reached because the parts before it do not decide: the x, the
    // empty text after the dot in "1.", and the empty first part of "".
    for (auto [a, b] : {std::pair{"1.x", "1.0"}, std::pair{"1.0", "1."}, std::pair{"", "1"}})
        EXPECT_THROW(StartUpUtility::VersionCompare(a, b, 3), engine::FormatException) << a << " vs " << b;
}

TEST(GroupConfig, FindsTheFirstGroupNotOlderThanTheClientThatServesItsChannel) {
    GroupConfig config(R"([
        {"id":1,"version":"1.0.5","group":"old","channels":[{"id":"5","urls":["u1"]}]},
        {"id":2,"version":"1.2.0","group":"g2","channels":[{"id":"5","urls":["u2"]},{"id":"7"}]},
        {"id":3,"version":"9.0.0","group":"late","channels":[{"id":"5"}]}
    ])");
    const GroupConfig::Group* found = config.FindGroup("1.1.0.3", "5");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->group, "g2");
    EXPECT_EQ(config.FindGroup("1.1.0.3", "6"), nullptr);
    EXPECT_EQ(config.FindGroup("1.0.5.9", "5")->group, "old") << "equal over three parts still matches";
    EXPECT_EQ(config.FindGroup("1.1.0", "7")->group, "g2");
    EXPECT_THROW(config.FindGroup("1.y.0", "5"), engine::FormatException);
}

// Each entry matches by version and channel, so a null result can come from its folder name alone.
TEST(GroupConfig, AGroupFolderThatIsNotOneSafeSegmentIsNeverLocated) {
    for (const char* bad : {"../x", "..", ".", "", "a/b", "a\\\\b", "/abs", "g 1", "%2e%2e"}) {
        GroupConfig config(std::string(R"([{"version":"2.0.0","group":")") + bad + R"(","channels":[{"id":"5"}]}])");
        EXPECT_EQ(config.FindGroup("1.0.0", "5"), nullptr) << bad;
    }
    // An entry with a refused folder name is passed over and the search goes on, so the second
    // entry is still found.
    GroupConfig later(R"([{"version":"2.0.0","group":"../x","channels":[{"id":"5"}]},
                          {"version":"2.0.0","group":"g-1_v.2","channels":[{"id":"5"}]}])");
    ASSERT_NE(later.FindGroup("1.0.0", "5"), nullptr);
    EXPECT_EQ(later.FindGroup("1.0.0", "5")->group, "g-1_v.2");
    EXPECT_THROW(GroupConfig("{}"), YarvGame::Json::JsonException);
    EXPECT_THROW(GroupConfig("null"), engine::Exception);
}

// Load turns each object into one group, in order. The ids fill packages, and keys such as surl
// and sub_channel set funcKey and funcValue, a later one replacing an earlier one. In the first
// object sub_channel therefore replaces surl.
TEST(PackageConfig, EachObjectGivesItsPackagesAndTheLastFunctionKey) {
    auto objects = YarvGame::Json::JsonManager::Deserialize<std::vector<JsonNode>>(R"([
        {"ids":["a@1","a"],"surl":"p.json","sub_channel":3},
        {"sub_channel":"4","ids":["b"],"other":1},
        {"surl":"x"},
        {"ids":[],"name":"n"}
    ])");
    auto groups = PackageConfig::Load(objects);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0].funcKey, "sub_channel");
    EXPECT_EQ(groups[0].funcValue, "3");
    EXPECT_TRUE(groups[0].HasPackage("a@1"));
    EXPECT_TRUE(groups[0].HasPackage("a"));
    EXPECT_FALSE(groups[0].HasPackage("a@2"));
    // The key other comes after sub_channel but is no function key, so the value stays "4".
    EXPECT_EQ(groups[1].funcValue, "4");
    // Missing ids leave the optional unset, and HasPackage has to answer false for that too.
    EXPECT_FALSE(groups[2].packages.has_value());
    EXPECT_FALSE(groups[2].HasPackage("x")) << "no ids: no package";
    EXPECT_EQ(groups[3].funcKey, "");
    EXPECT_TRUE(PackageConfig::MatchKeys("surl"));
    EXPECT_FALSE(PackageConfig::MatchKeys("SURL"));

    auto bad = YarvGame::Json::JsonManager::Deserialize<std::vector<JsonNode>>(R"([{"ids":"a"}])");
    EXPECT_THROW(PackageConfig::Load(bad), YarvGame::Json::JsonException);
}

TEST(ProductConfig, MapsIdsAndKeepsTheOldTableWhenANewOneDoesNotParse) {
    // The table is shared static state, so it is reset on entry and on exit to keep tests apart.
    ProductConfig::Reset();
    auto& table = ProductConfig::Instance();
    EXPECT_EQ(table.GetProductId("gem"), "gem");
    EXPECT_TRUE(table.Load(std::string_view(R"({"gem":"p.gem","empty":""})")));
    EXPECT_TRUE(ProductConfig::hasSeverConfig);
    EXPECT_EQ(table.GetProductId("gem"), "p.gem");
    // An empty mapped value counts as no mapping; otherwise the caller would get an empty product
    // id.
    EXPECT_EQ(table.GetProductId("empty"), "empty");
    EXPECT_EQ(table.GetProductId("none"), "none");
    // The text ends after the colon. The old table may be replaced only once parsing succeeds, so
    // gem still maps to p.gem afterwards.
    EXPECT_THROW(table.Load(std::string_view("{\"gem\":")), YarvGame::Json::JsonException);
    EXPECT_EQ(table.GetProductId("gem"), "p.gem");
    EXPECT_TRUE(table.Load(std::vector<uint8_t>{'{', '}'}));
    EXPECT_EQ(table.GetProductId("gem"), "gem");
    ProductConfig::Reset();
}

// An empty or absent top-level logins list means internal login mode, where the login addresses
// come from the zone picked with SetLoginServer and are empty until then. A filled list means
// unified mode: that list is used and picking a zone throws.
TEST(ServerListConfig, LoginModesLookupsAndTheChosenLoginServer) {
    ServerListConfig internal(R"({"logins":[],"games":[
        {"id":1,"name":"S1","state":3,"logins":["a","b"],"urls":["g:1"]},
        {"id":2,"name":"S2"}]})");
    EXPECT_TRUE(internal.IsInternalLoginMode());
    EXPECT_EQ(internal.GetServerState(1), ServerState::HOT);
    EXPECT_EQ(internal.GetServerState(9), ServerState::NONE);
    EXPECT_EQ(internal.GetServerNameByID(2), "S2");
    EXPECT_EQ(internal.GetServerNameByID(9), "Error");
    EXPECT_EQ(internal.GetServerConfig(9), nullptr);
    EXPECT_EQ(internal.GetLoginUrls(), std::vector<std::string>{});
    {
        engine::ScopedLogCapture cap;
        internal.SetLoginServer(1);
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Normal, "[SetLoginServerId]设置登录服为:[S1],ip:[a;b]"));
    }
    EXPECT_EQ(internal.GetLoginUrls(), (std::vector<std::string>{"a", "b"}));
    // A try block is used because the message is checked too; ADD_FAILURE reports the case where
    // nothing is thrown.
    try {
        internal.SetLoginServer(9);
        ADD_FAILURE() << "an unknown zone is refused";
    } catch (const engine::Exception& e) {
        EXPECT_STREQ(e.what(), "[SetLoginServerId]设置的登录服id不在server_list.json里");
    }

    ServerListConfig absent(R"({"games":[]})");
    EXPECT_TRUE(absent.IsInternalLoginMode());

    ServerListConfig unified(R"({"logins":["l:1"],"games":[{"id":1,"name":"S1","logins":["a"]}]})");
    EXPECT_FALSE(unified.IsInternalLoginMode());
    try {
        unified.SetLoginServer(1);
        ADD_FAILURE() << "unified mode needs no login server";
    } catch (const engine::Exception& e) {
        EXPECT_STREQ(e.what(), "[SetLoginServerId]在统一login服模式的设置下，不需要指定login服务器");
    }
    EXPECT_EQ(unified.GetLoginUrls(), std::vector<std::string>{"l:1"});
    EXPECT_THROW(ServerListConfig(R"({"games":[{"id":"x"}]})"), YarvGame::Json::JsonException);
}

TEST(WebConfig, DefaultsAndPatchAddresses) {
    WebConfig fresh;
    EXPECT_FALSE(fresh.version_min.has_value());
    EXPECT_EQ(fresh.config_type, "main");
    EXPECT_EQ(fresh.languages, std::vector<std::string>{"Chinese"});
    EXPECT_EQ(fresh.battle_error_upload_port, 22);
    EXPECT_EQ(fresh.battle_error_upload_ip, "");
    EXPECT_EQ(fresh.battle_replay_ip, "");

    WebConfig many = WebConfig::Parse(R"({"patch_url":"p","patch_urls":["a","b"],"config_type":null})");
    EXPECT_EQ(many.GetPatchServerUrls(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(many.config_type, "main") << "null leaves the default";

    engine::ScopedLogCapture cap;
    // An empty list counts as not configured: the single patch_url is returned as a list of one
    // and the fallback is logged.
    WebConfig one = WebConfig::Parse(R"({"patch_url":"p","patch_urls":[]})");
    EXPECT_EQ(one.GetPatchServerUrls(), std::vector<std::string>{"p"});
    EXPECT_TRUE(cap->Contains("[ServerListConfig]没有配置patch_urls,返回patch_url"));
    cap->Clear();
    WebConfig none = WebConfig::Parse("{}");
    // With neither field set the list call logs an error and returns no value, while
    // GetPatchServerUrl throws, so callers must handle the two differently.
    EXPECT_FALSE(none.GetPatchServerUrls().has_value());
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Normal, "[ServerListConfig]没有配置patch_urls,返回patch_url"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[ServerListConfig]没有配置patch_url"));
    EXPECT_THROW(none.GetPatchServerUrl(), engine::InvalidOperationException);
    EXPECT_THROW(WebConfig::Parse(R"({"battle_error_upload_port":"22"})"), YarvGame::Json::JsonException);
}

TEST(WebConfig, TheInstanceIsReplacedOnlyByAConfigThatParses) {
    startuptest::WebPhone phone;
    engine::ScopedLogCapture cap;
    // Asking before any Init makes a default config and logs a warning instead of giving null;
    // later calls return the same object.
    auto first = WebConfig::Instance();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "[WebConfig]not initialize"));
    EXPECT_EQ(WebConfig::Instance(), first) << "the default is made once";
    EXPECT_FALSE(WebConfig::VersionMin().has_value());
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "WebConfig中没有配置version_min字段:,请检查配置"));

    const std::string text = R"({"version_min":"1.0.0.0","version_max":"1.9.0.0"})";
    EXPECT_TRUE(WebConfig::InitInstance(text));
    EXPECT_EQ(WebConfig::jsonFile, text);
    EXPECT_EQ(WebConfig::VersionMax(), "1.9.0.0");
    // Parsing has to succeed before anything is stored. Keeping the new text first would leave
    // jsonFile and the instance describing two different configs after a failure.
    EXPECT_THROW(WebConfig::InitInstance("[1"), YarvGame::Json::JsonException);
    EXPECT_EQ(WebConfig::jsonFile, text);
    EXPECT_EQ(WebConfig::VersionMin(), "1.0.0.0");

    phone.data().Write("web.json", R"({"version_min":"2.0.0.0"})");
    EXPECT_TRUE(WebConfig::Init((phone.data() / "web.json").string()));
    EXPECT_EQ(WebConfig::VersionMin(), "2.0.0.0");
    EXPECT_THROW(WebConfig::Init((phone.data() / "missing.json").string()), engine::Exception);
}

TEST(WebConfig, ScriptsSeeTheInstanceItsFieldsAndItsCalls) {
    startuptest::WebPhone phone;
    WebConfig::InitInstance(R"({"version_min":"1.0","patch_url":"http://p/","channels":[{"sdk_id":3,
        "channel_id":100,"pay_callback_url":"http://pay"}],"auto_download_ab":1})");
    engine::LuaState lua;
    lua.PublishClasses();
    // w is taken before InitInstance and still refers to the first config after the swap. The last
    // line therefore writes to the old object, and the check after the script finds the new
    // instance untouched.
    lua.DoString(R"(
        local W = YarvGame.StartUp.WebConfig
        local w = W.Instance
        assert(w.version_min == "1.0", "version_min")
        assert(w.version_max == nil, "a null text is nil")
        assert(w.config_type == "main")
        assert(w.languages[1] == "Chinese")
        assert(w.channels[1].channel_id == 100 and w.channels[1].pay_callback_url == "http://pay")
        assert(w.auto_download_ab == 1 and w.battle_error_upload_port == 22)
        assert(w:GetPatchServerUrl() == "http://p/")
        assert(w:GetPatchServerUrls()[1] == "http://p/")
        assert(W.VersionMin == "1.0" and W.VersionMax == nil)
        assert(W.InitInstance('{"config_type":"review"}'))
        assert(W.Instance.config_type == "review")
        assert(W.jsonFile == '{"config_type":"review"}')
        w.config_type = "x"
    )");
    EXPECT_NE(WebConfig::Instance()->config_type, "x") << "the old instance was replaced";
}

// ---- notices ----

class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override { phone.UseLanguage("English"); }

    // One login notice with the given gates.
    static std::string Login(bool show, bool onceOneDay, const std::string& version) {
        return std::string(R"([{"type":3,"show":)") + (show ? "true" : "false") + R"(,"title":"t","once_one_day":)" +
               (onceOneDay ? "true" : "false") + R"(,"notice_version":")" + version + R"("}])";
    }
    // This is not a plain read: GetNoticeByType runs the login gates, which may store a day mark
    // or a version, so a second call can answer differently. It needs a loaded login notice, as
    // at(0) throws on an empty list.
    static bool Shown() { return NoticeConfig::GetNoticeByType(NoticeInfoType::LoginNotice).at(0).show; }

    startuptest::WebPhone phone;
};

TEST_F(NoticeTest, TextsComeByLanguageKeyThenByLanguageIgnoringCaseThenFromTheNotice) {
    // The first notice has English as a key. In the second the keys name no language, so the
    // language fields are compared without case: y has none and is passed over, and ENGLISH in z
    // matches. The third has an English block, but its empty title rules it out.
    NoticeConfig::Load(std::string(R"([
        {"type":2,"show":true,"title":"T","content":"C","btn_text":"B","tab_text":"A","url":"U",
         "multiLanguage":{"Chinese":{"title":"中"},"English":{"title":"en","content":"ec"}}},
        {"type":2,"title":"T2","multiLanguage":{"x":{"language":"Chinese","title":"c"},
                                                 "y":{"title":"nolang"},"z":{"language":"ENGLISH","title":"E"}}},
        {"type":2,"title":"T3","content":"C3","multiLanguage":{"English":{"title":""}}},
        {"type":5,"title":"other"}
    ])"));
    EXPECT_FALSE(NoticeConfig::SourceInfoStr.empty());
    auto notices = NoticeConfig::GetNoticeByType(NoticeInfoType::UpdateNotice);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_TRUE(notices[0].show);
    EXPECT_EQ(notices[0].title, "en");
    EXPECT_EQ(notices[0].content, "ec");
    // The chosen language block supplies all the texts, so a missing btn_text becomes empty
    // instead of falling back to B. The url is taken from the notice itself.
    EXPECT_EQ(notices[0].btn_text, "");
    EXPECT_EQ(notices[0].url, "U");
    EXPECT_FALSE(notices[1].show) << "hidden notices are returned too";
    EXPECT_EQ(notices[1].title, "E");
    EXPECT_EQ(notices[2].title, "T3") << "an empty language title falls back to the notice's texts";
    EXPECT_EQ(notices[2].content, "C3");
    EXPECT_TRUE(NoticeConfig::GetNoticeByType(NoticeInfoType::LoginNotice).empty());
    EXPECT_EQ(YarvGame::Json::JsonManager::Serialize(notices[0]),
              "{\n  \"show\": true,\n  \"title\": \"en\",\n  \"content\": \"ec\",\n  \"btn_text\": \"\",\n"
              "  \"tab_text\": \"\",\n  \"url\": \"U\"\n}");

    EXPECT_THROW(NoticeConfig::Load(std::string("{")), YarvGame::Json::JsonException);
    EXPECT_EQ(NoticeConfig::GetNotices().size(), 4u) << "a file that does not parse leaves the notices";
}

TEST_F(NoticeTest, OnceADayIsShownByTheFirstCallOnlyAndAgainTheNextDay) {
    NoticeConfig::Load(Login(true, true, ""));
    phone.clock().Advance(9 * 3600);
    EXPECT_TRUE(Shown());
    const std::string stamp = YarvPlayerPrefs::GetString(NoticeConfig::LoginNoticeDataTimeTickKey);
    EXPECT_TRUE(NoticeConfig::ParseLocalDateTime(stamp).has_value()) << stamp;
    EXPECT_NE(std::find(YarvPlayerPrefs::GetCachedKeys().begin(), YarvPlayerPrefs::GetCachedKeys().end(),
                        NoticeConfig::LoginNoticeDataTimeTickKey),
              YarvPlayerPrefs::GetCachedKeys().end())
        << "a tracked key";
    EXPECT_FALSE(Shown());
    phone.clock().Advance(24 * 3600);
    EXPECT_TRUE(Shown());

    YarvPlayerPrefs::SetString(NoticeConfig::LoginNoticeDataTimeTickKey, "yesterday-ish");
    // This showing also overwrites the unreadable mark with today's, so the next call is hidden
    // again.
    EXPECT_TRUE(Shown()) << "an unreadable mark is the earliest date";
    EXPECT_FALSE(Shown());

    NoticeConfig::Load(Login(false, true, ""));
    // The earlier mark is deleted so that the last check can tell whether this call wrote one. A
    // hidden notice must not use up the day's showing.
    YarvPlayerPrefs::DeleteKey(NoticeConfig::LoginNoticeDataTimeTickKey);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(YarvPlayerPrefs::HasKey(NoticeConfig::LoginNoticeDataTimeTickKey)) << "hidden notices pass no gate";
}

TEST_F(NoticeTest, ANewerVersionForcesTheNoticeAndIsStored) {
    NoticeConfig::Load(Login(false, false, "1.0.1"));
    EXPECT_FALSE(Shown()) << "a hidden notice stays hidden";

    NoticeConfig::Load(Login(true, false, "1.0.1"));
    EXPECT_TRUE(Shown()) << "nothing stored: the configured show";
    EXPECT_FALSE(YarvPlayerPrefs::HasKey(NoticeConfig::LoginNoticeVersionKey)) << "and nothing is stored";

    YarvPlayerPrefs::SetString(NoticeConfig::LoginNoticeVersionKey, "1.0.0");
    // 1.0.1 is newer than the stored 1.0.0, so the notice shows and 1.0.1 is stored. The next call
    // hides it, even though show is true and the day gate is off.
    EXPECT_TRUE(Shown());
    EXPECT_EQ(YarvPlayerPrefs::GetString(NoticeConfig::LoginNoticeVersionKey), "1.0.1");
    EXPECT_FALSE(Shown()) << "equal to the stored version";

    NoticeConfig::Load(Login(true, true, "1.0.2"));
    // Both gates act in this call: no day mark exists yet, so one is written, and 1.0.2 replaces
    // the stored 1.0.1. The next call finds both closed.
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(Shown()) << "shown today, and its version is stored";
    // Only the version goes back, while the day mark is still today's. The day gate says no, 1.0.2
    // against 1.0.1 says yes, and the yes wins.
    YarvPlayerPrefs::SetString(NoticeConfig::LoginNoticeVersionKey, "1.0.1");
    EXPECT_TRUE(Shown()) << "the version gate shows what the day gate hid";

    NoticeConfig::ClearNoticeVersion();
    EXPECT_FALSE(YarvPlayerPrefs::HasKey(NoticeConfig::LoginNoticeVersionKey));
    // Unlike an unreadable day mark, an unreadable stored version has no fallback: the comparison
    // throws out through GetNoticeByType.
    YarvPlayerPrefs::SetString(NoticeConfig::LoginNoticeVersionKey, "bad.v");
    EXPECT_THROW(Shown(), engine::FormatException);
}

TEST(NoticeDates, TheStoredFormReadsBack) {
    struct Case {
        const char* text;
        bool parses;
    };
    // The form is strict: two-digit fields, a T before the time, hours below 24 and a day that
    // exists in its month.
    const Case cases[] = {{"2026-01-01T08:00:00", true},  {"2026-02-30T08:00:00", false},
                          {"2026-01-01 08:00:00", false}, {"", false},
                          {"2026-1-01T08:00:00", false},  {"2026-01-01T24:00:00", false}};
    for (const Case& c : cases) EXPECT_EQ(NoticeConfig::ParseLocalDateTime(c.text).has_value(), c.parses) << c.text;
    testsupport::ScopedManualClock clock;
    const int64_t now = engine::Time::UtcNowMilliseconds();
    const std::string stored = NoticeConfig::FormatLocalDateTime(now);
    // ParseLocalDateTime gives local wall-clock milliseconds, not UTC. With an offset of 480
    // minutes the expected value is 480 * 60000 = 28800000 above now.
    const int64_t local = now + int64_t(engine::LocalUtcOffsetMinutes(now)) * 60000;
    EXPECT_EQ(NoticeConfig::ParseLocalDateTime(stored), local);
}
