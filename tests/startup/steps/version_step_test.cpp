// Start-up step 3 against nginx (and the scripted peer for a base URL that stalls): the order of the
// downloads, the store it fills, the failure boxes and their retries, the group and channel rules, the
// package version range and the resource version relocation, the package repair and a stop mid-way.
#include <gtest/gtest.h>

#include <regex>

#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/io/PlayerPrefs.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/FileRecords.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "startup/framework/StartUpErrorCode.h"
#include "startup/steps/NoticeConfig.h"
#include "tests/startup/StepProbes.h"
#include "tests/startup/StepThree.h"
#include "tests/support/nginx/FaultHttpPeer.h"

using namespace YarvGame::StartUp;
using engine::LogLevel;
using startuptest::StepThree;
using testsupport::FaultHttpPeer;
using testsupport::NginxServer;
using YarvGame::Resource::YarvPlayerPrefs;
using YarvGame::StartUp::Version::VersionLocationAndUpdate;

namespace {

// The paths nginx served since `from`, without their query, and whether each had a 14-digit stamp.
std::vector<std::pair<std::string, bool>> Served(const NginxServer& server, size_t from) {
    // Matches a query made of "v=" and exactly 14 digits at the end of the address. It is static
    // so that the pattern is compiled once, not on each poll.
    static const std::regex stamp(R"(\?v=\d{14}$)");
    std::vector<std::pair<std::string, bool>> out;
    auto log = server.AccessLog();
    // `from` is a log length taken earlier. Skipping that many entries leaves out the requests of
    // previous tests, which share the same server and log.
    for (size_t i = from; i < log.size(); ++i) {
        const std::string& uri = log[i].uri;
        out.emplace_back(uri.substr(0, uri.find('?')), std::regex_search(uri, stamp));
    }
    return out;
}

// Compares the path without its query, so requests for one file count together although their
// stamps differ.
size_t CountServed(const NginxServer& server, size_t from, const std::string& path) {
    size_t n = 0;
    for (auto& [p, stamped] : Served(server, from)) n += p == path;
    return n;
}

// nginx logs a request once its response has ended: the size once no line has come for a while.
size_t SettledLogSize(const NginxServer& server) {
    size_t size = server.AccessLog().size();
    // The log must stay the same length for three polls in a row, about 90 ms. A new line sets the
    // count back to zero, so a burst of requests is waited out to its end.
    for (int quiet = 0; quiet < 3;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        size_t now = server.AccessLog().size();
        quiet = now == size ? quiet + 1 : 0;
        size = now;
    }
    return size;
}

}  // namespace

// One nginx serves the whole suite, so its access log keeps growing from test to test. Tests
// therefore compare against a start position and not against an empty log.
class VersionStepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new NginxServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // Waiting for the log to settle keeps a late line of the previous test from being counted as a
    // request of this one.
    void SetUp() override { logStart = SettledLogSize(*server); }

    static NginxServer* server;
    size_t logStart = 0;
};
NginxServer* VersionStepTest::server = nullptr;

TEST_F(VersionStepTest, DownloadsEveryFileInOrderAndFillsTheStore) {
    StepThree s(*server);
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    ASSERT_TRUE(s.boxes.empty()) << "box " << s.boxes[0].code;
    EXPECT_EQ(s.ended, 1);
    // The step can end before nginx has logged the last response, so the log is left to settle
    // before it is compared.
    SettledLogSize(*server);

    // The order matters: the group table names the directory "g1" from which the next four files
    // are fetched. Files below web/ carry a time stamp in their query, while the resource version
    // is asked for without one.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"/web/package_config.json", true},      {"/web/group.json", true},         {"/web/g1/notice.json", true},
        {"/web/g1/server_list.json", true},      {"/web/g1/web_config.json", true}, {"/web/g1/debug.json", true},
        {"/patch/Android/client_version", false}};
    EXPECT_EQ(Served(*server, logStart), expected);

    EXPECT_EQ(VersionLocationAndUpdate::initChannel, "100");
    EXPECT_EQ(VersionLocationAndUpdate::clientChannel, "100");
    EXPECT_EQ(VersionLocationAndUpdate::InstallVersion, "1.5.0.0");
    EXPECT_EQ(VersionLocationAndUpdate::clientVersion, "1.5.0.0");
    EXPECT_EQ(VersionLocationAndUpdate::webServerUrls, std::vector<std::string>{server->Url("web/")});
    EXPECT_EQ(VersionLocationAndUpdate::GetLocatedGroup(), "g1");
    EXPECT_EQ(VersionLocationAndUpdate::GetServerNameByID(1), "S1");
    EXPECT_TRUE(VersionLocationAndUpdate::IsInternalLoginMode());
    EXPECT_EQ(VersionLocationAndUpdate::GetGameServerUrls(1), std::vector<std::string>{"g:1"});
    // An unknown server id gives no value here, which differs from a known server with an empty
    // address list.
    EXPECT_FALSE(VersionLocationAndUpdate::GetGameServerUrls(2).has_value());
    EXPECT_EQ(VersionLocationAndUpdate::GetPatchUrls(), std::vector<std::string>{server->Url("patch")});
    EXPECT_EQ(VersionLocationAndUpdate::GetConfigType(), "main");
    ASSERT_TRUE(VersionLocationAndUpdate::webConfig);
    EXPECT_NE(VersionLocationAndUpdate::webConfig, WebConfig::Instance()) << "two objects";
    EXPECT_EQ(WebConfig::Instance()->version_max, "1.9.0.0");
    auto debug = VersionLocationAndUpdate::GetOhterConfigData("debug.json");
    ASSERT_TRUE(debug.has_value());
    EXPECT_EQ(std::string(debug->begin(), debug->end()), R"({"show_clear_cache_btn":true})");
    // A further file that was not among the configured names has no data and raises nothing.
    EXPECT_FALSE(VersionLocationAndUpdate::GetOhterConfigData("other.json").has_value());
    EXPECT_FALSE(ProductConfig::hasSeverConfig) << "no package entry names a product table";
    EXPECT_TRUE(NoticeConfig::GetNotices().empty());
    EXPECT_EQ(NoticeConfig::SourceInfoStr, "[]");

    EXPECT_EQ(YarvPlayerPrefs::GetString(VersionLocationAndUpdate::CACHED_INSTALL_VERSION_KEY), "1.5.0.0");
    auto tracked = YarvPlayerPrefs::GetCachedKeys();
    EXPECT_EQ(std::count(tracked.begin(), tracked.end(), VersionLocationAndUpdate::CACHED_INSTALL_VERSION_KEY), 0)
        << "the installed version survives a cache clear";
    EXPECT_FALSE(StartUpModule::IsStepRunning(typeid(VersionLocationAndUpdate)));

    // Lua must see the same state as the C++ getters above. Its lists count from 1, and an unknown
    // server id gives the name "Error".
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString(R"(
        local V = YarvGame.StartUp.Version.VersionLocationAndUpdate
        assert(V.GetServerNameByID(1) == "S1" and V.GetServerNameByID(2) == "Error")
        assert(V.GetLocatedGroup() == "g1" and V.ClientChannel == "100" and V.StartChannel == "100")
        assert(V.ClientVersion == "1.5.0.0" and V.InstallVersion == "1.5.0.0")
        local games = V.GetServerList()
        assert(#games == 1 and games[1].name == "S1" and games[1].urls[1] == "g:1")
        assert(V.IsInternalLoginMode() and #V.GetLoginUrls(1) == 0 and V.GetServerState(1) == 0)
        assert(V.WebConfig.version_max == "1.9.0.0" and V.GetConfigType() == "main")
    )");
}

TEST_F(VersionStepTest, AFirstBaseThatRefusesSendsEveryDownloadToTheSecondAtOnce) {
    StepThree s(*server);
    // Port 1 on the local machine stands for a base that refuses the connection at once, in
    // contrast to one that accepts it and stays silent.
    s.WritePackage({"http://127.0.0.1:1/", server->Url("web/")}, "1.5.0.0");
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(s.ended, 1);
    EXPECT_LT(s.frames, 200) << "no retry pauses on a refused connection";
}

TEST_F(VersionStepTest, AFirstBaseThatStallsIsTriedFiveTimesBeforeTheSecond) {
    FaultHttpPeer peer;
    StepThree s(*server);
    s.WritePackage({peer.Url("silent/w/"), server->Url("web/")}, "1.5.0.0");
    s.Start();
    // A coarse frame lets simulated time run fast: five stalls of over 10 s and 15 s of pauses
    // need roughly 260 frames, well within the limit of 2000.
    const float dt = 0.25f;
    // Each stall is timed by the frame clock when the client gives up on it, not by when the peer saw the
    // request: a loaded machine delays the latter by many frames.
    engine::ScopedLogCapture log;
    // Counts the downloader's timeout warnings for this one address. Both fragments must occur in
    // the same text, so other warnings are not taken for a stall.
    auto stalls = [&] {
        size_t n = 0;
        for (const auto& text : log->Texts(engine::LogLevel::Warning))
            if (text.find("silent/w/package_config.json") != std::string::npos &&
                text.find("HttpDownloader timeout") != std::string::npos)
                ++n;
        return n;
    };
    std::vector<double> ends;
    double now = 0;
    ASSERT_TRUE(s.RunUntil(
        [&] {
            // A timeout newly found in the log is stamped with the simulated time before that time
            // moves on, so the gaps between entries are measured in frame time alone.
            for (size_t n = stalls(); ends.size() < n;) ends.push_back(now);
            now += dt;
            // The first request to reach nginx shows that the step has given up on the silent
            // base, which ends the measurement.
            return CountServed(*server, logStart, "/web/package_config.json") > 0;
        },
        2000, dt));
    auto requests = peer.WaitForRequests(5);
    ASSERT_GE(requests.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(requests[i].path.rfind("/silent/w/package_config.json?v=", 0), 0u) << requests[i].path;
    ASSERT_EQ(ends.size(), 5u);
    // After each stall comes the pause of 1, 2, 4 or 8 s, then the next attempt waits out its stall (over 10 s).
    const double pauses[] = {1, 2, 4, 8};
    // The margins allow for frame steps and for a stall slightly over 10 s. The gap after the
    // first stall must lie between 10 and 14 s, and the one after the fourth between 17 and 21 s.
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_GE(ends[i] - ends[i - 1], 10 + pauses[i - 1] - 1) << "attempt " << i;
        EXPECT_LE(ends[i] - ends[i - 1], 10 + pauses[i - 1] + 3) << "attempt " << i;
    }
    EXPECT_TRUE(s.boxes.empty());
}

TEST_F(VersionStepTest, AFileThatFailsShowsOneBoxWithItsCodeAndOkFetchesItAgain) {
    // The order must match the `names` array below, which is indexed with these values.
    enum class Body { Missing, Malformed, Deep, Oversized };
    struct Case {
        const char* file;  // below web/ (or the patch file)
        int32_t code;
        Body body;
    };
    // debug.json has no malformed or deep case because further files are kept as raw bytes and
    // need not be JSON. The resource version file is tested only for its absence.
    const Case cases[] = {
        {"package_config.json", StartUpErrorCode::DOWNLOAD_PACKAGE_CONFIG_FAIL, Body::Missing},
        {"package_config.json", StartUpErrorCode::DOWNLOAD_PACKAGE_CONFIG_FAIL, Body::Malformed},
        {"package_config.json", StartUpErrorCode::DOWNLOAD_PACKAGE_CONFIG_FAIL, Body::Deep},
        {"package_config.json", StartUpErrorCode::DOWNLOAD_PACKAGE_CONFIG_FAIL, Body::Oversized},
        {"group.json", StartUpErrorCode::DOWNLOAD_GROUP_CONFIG_FAIL, Body::Missing},
        {"group.json", StartUpErrorCode::DOWNLOAD_GROUP_CONFIG_FAIL, Body::Malformed},
        {"group.json", StartUpErrorCode::DOWNLOAD_GROUP_CONFIG_FAIL, Body::Deep},
        {"g1/notice.json", StartUpErrorCode::DOWNLOAD_NOTICE_CONFIG_FAIL, Body::Missing},
        {"g1/notice.json", StartUpErrorCode::DOWNLOAD_NOTICE_CONFIG_FAIL, Body::Malformed},
        {"g1/notice.json", StartUpErrorCode::DOWNLOAD_NOTICE_CONFIG_FAIL, Body::Deep},
        {"g1/server_list.json", StartUpErrorCode::DOWNLOAD_SERVERLIST_CONFIG_FAIL, Body::Missing},
        {"g1/server_list.json", StartUpErrorCode::DOWNLOAD_SERVERLIST_CONFIG_FAIL, Body::Malformed},
        {"g1/server_list.json", StartUpErrorCode::DOWNLOAD_SERVERLIST_CONFIG_FAIL, Body::Deep},
        {"g1/web_config.json", StartUpErrorCode::DOWNLOAD_WEB_CONFIG_FAIL, Body::Missing},
        {"g1/web_config.json", StartUpErrorCode::DOWNLOAD_WEB_CONFIG_FAIL, Body::Malformed},
        {"g1/web_config.json", StartUpErrorCode::DOWNLOAD_WEB_CONFIG_FAIL, Body::Deep},
        {"g1/web_config.json", StartUpErrorCode::DOWNLOAD_WEB_CONFIG_FAIL, Body::Oversized},
        {"g1/debug.json", StartUpErrorCode::DOWNLOAD_OTHER_CONFIG_FAIL_1, Body::Missing},
        {"g1/debug.json", StartUpErrorCode::DOWNLOAD_OTHER_CONFIG_FAIL_1, Body::Oversized},
        {"client_version", StartUpErrorCode::DOWNLOAD_CLIENT_VERSION_FAIL, Body::Missing},
    };
    const char* names[] = {"missing", "malformed", "deep", "oversized"};
    // A hundred thousand levels of arrays: a copy or a dump of such a node overflows the stack.
    const std::string deep = std::string(110000, '[') + std::string(110000, ']');
    // The body is valid JSON and four bytes over the limit, because of the brackets and quotes
    // around the filler. Its size alone must make it fail.
    const std::string oversized = "[\"" + std::string(VersionLocationAndUpdate::kMaxConfigBytes, 'x') + "\"]";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + names[int(c.body)]);
        engine::ScopedLogCapture cap;
        StepThree s(*server);
        const bool patch = std::string(c.file) == "client_version";
        const std::string path = patch ? "/patch/Android/client_version" : std::string("/web/") + c.file;
        // Messages name a file without its directory, so "g1/notice.json" is looked for as
        // "notice.json".
        const std::string name = patch ? "client_version" : std::filesystem::path(c.file).filename().string();
        if (patch) {
            std::filesystem::remove(server->root() / "patch/Android/client_version");
        } else if (c.body == Body::Malformed) {
            s.Web(c.file, "{\"not\": [closed");
        } else if (c.body == Body::Deep) {
            s.Web(c.file, deep);
        } else if (c.body == Body::Oversized) {
            s.Web(c.file, oversized);
        } else {
            s.RemoveWeb(c.file);
        }
        // Taken anew for each case, since `logStart` would also count the requests of the cases
        // before it.
        const size_t from = SettledLogSize(*server);
        s.Start();
        ASSERT_TRUE(s.RunToEndOrBox());
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_EQ(s.boxes[0].type, MessageType::NetworkError);
        EXPECT_EQ(s.boxes[0].code, c.code);
        EXPECT_EQ(s.ended, 0);
        // The warning keeps its text and says why; a file that arrived but is unusable is named with its code.
        const std::string warning = "[Login.Step3]下载" + name + "异常：";
        // A missing or oversized file fails as a download and is logged as a warning with its
        // cause. A malformed or too deeply nested one did arrive, so it is logged as an error with
        // its name and code.
        switch (c.body) {
            case Body::Missing:
                EXPECT_TRUE(cap->Contains(LogLevel::Warning, warning + "HTTP/1.1 404 Not Found"));
                break;
            case Body::Oversized:
                EXPECT_TRUE(cap->Contains(LogLevel::Warning, warning + "the body is larger than 4194304 bytes"));
                break;
            case Body::Malformed:
            case Body::Deep:
                EXPECT_TRUE(cap->Contains(LogLevel::Error, "(" + name + ", Code:" + std::to_string(c.code) + ")"));
                break;
        }
        for (const std::string& line : cap->Texts(LogLevel::Normal))
            EXPECT_LT(line.size(), 1024u) << "a downloaded body is logged as a bounded prefix";
        // Twenty further frames give a step that does not wait the chance to open a second box or
        // to fetch again by itself.
        for (int i = 0; i < 20; ++i) s.Frame();
        EXPECT_EQ(s.boxes.size(), 1u) << "the sub-step waits for OK";

        // The good files must be back before OK is pressed, because OK starts the fetch again.
        s.WriteWebRoot();
        s.boxes[0].ok();
        // A second box also ends the wait, so a failed retry is reported by the checks below
        // without running to the frame limit.
        ASSERT_TRUE(s.RunUntil([&] { return s.ended > 0 || s.boxes.size() > 1; }));
        EXPECT_EQ(s.boxes.size(), 1u);
        EXPECT_EQ(s.ended, 1);
        SettledLogSize(*server);
        // One request is the failed fetch and the other the one after OK. A third would mean that
        // a missing or unusable file is retried without asking.
        EXPECT_EQ(CountServed(*server, from, path), 2u) << "fetched again after OK";
    }
}

TEST_F(VersionStepTest, AServerErrorOrABodyCutShortIsNamedInTheWarning) {
    struct Case {
        const char* base;  // on the scripted peer
        const char* cause;
    };
    const Case cases[] = {
        {"status/500/", "HTTP/1.1 500"},
        {"close/1000/10/", "transfer closed"},
    };
    FaultHttpPeer peer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        engine::ScopedLogCapture cap;
        StepThree s(*server);
        // With a single base in the list there is no other to move on to, so the failure must
        // reach the player's box.
        s.WritePackage({peer.Url(c.base)}, "1.5.0.0");
        s.Start();
        ASSERT_TRUE(s.RunToEndOrBox());
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_EQ(s.boxes[0].code, StartUpErrorCode::DOWNLOAD_PACKAGE_CONFIG_FAIL);
        EXPECT_TRUE(
            cap->Contains(LogLevel::Warning, std::string("[Login.Step3]下载package_config.json异常：") + c.cause))
            << "the warning keeps its text and says why";
    }
}

TEST_F(VersionStepTest, ADownloadedFileIsLoggedAsABoundedPrefixWithItsLength) {
    engine::ScopedLogCapture cap;
    StepThree s(*server);
    // Three-byte characters after a 7-byte start: the cut at 512 bytes falls inside one and backs off to 511.
    const std::string notice = "[{\"t\":\"" + [] {
        std::string t;
        for (int i = 0; i < 200; ++i) t += "公";
        return t;
    }() + "\"}]";
    s.Web("g1/notice.json", notice);
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    EXPECT_TRUE(s.boxes.empty());
    const std::string head = notice.substr(0, 511);
    // The length in the message is that of the whole body, here 7 + 600 + 3 = 610 bytes, and not
    // that of the logged prefix.
    EXPECT_TRUE(cap->Contains(LogLevel::Normal, "[Login.Step3]下载notice.json完成：" + head + "... (" +
                                                    std::to_string(notice.size()) + " bytes)"));
    // A body within the limit is logged in full, without the dots, but still with its length.
    EXPECT_TRUE(cap->Contains(LogLevel::Normal, "[Login.Step3]下载package_config.json完成：[] (2 bytes)"));
}

TEST_F(VersionStepTest, TheProductTableAndItsFailureRestartFromThePackageTable) {
    StepThree s(*server);
    // The entry points to a product table that is not on the server yet, so the first pass has to
    // stop at that file.
    s.Web("package_config.json", R"([{"ids":["com.yarv.client"],"surl":"products.json"}])");
    const size_t from = SettledLogSize(*server);
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].code, StartUpErrorCode::DOWNLOAD_PRODUCT_CONFIG_FAIL);
    EXPECT_EQ(VersionLocationAndUpdate::productConfigUrl, "products.json");

    s.Web("products.json", R"({"gem":"store.gem"})");
    s.boxes[0].ok();
    ASSERT_TRUE(s.RunUntil([&] { return s.ended > 0 || s.boxes.size() > 1; }));
    EXPECT_EQ(s.ended, 1);
    SettledLogSize(*server);
    // The product address comes from the package table, so a retry reads that table again and does
    // not repeat the failed file alone.
    EXPECT_EQ(CountServed(*server, from, "/web/package_config.json"), 2u) << "OK starts from package_config.json";
    EXPECT_EQ(CountServed(*server, from, "/web/products.json"), 2u);
    EXPECT_TRUE(ProductConfig::hasSeverConfig);
    EXPECT_EQ(ProductConfig::Instance().GetProductId("gem"), "store.gem");
}

TEST_F(VersionStepTest, TheSubChannelRaisesTheChannelOnceAlsoAfterOk) {
    StepThree s(*server);
    // Both entries apply to this package and their fields are combined: the bare one gives the
    // sub-channel, the one with "@7" gives the product table. That missing table forces a second
    // pass over the package table.
    s.Web("package_config.json", R"([{"ids":["com.yarv.client"],"sub_channel":3},
                                     {"ids":["com.yarv.client@7"],"surl":"products.json"}])");
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    ASSERT_EQ(s.boxes.size(), 1u) << "the product table is missing";
    // The sub-channel is added as a number: 100 + 3 = 103.
    EXPECT_EQ(VersionLocationAndUpdate::clientChannel, "103");
    s.Web("products.json", "{}");
    s.boxes[0].ok();
    ASSERT_TRUE(s.RunUntil([&] { return s.ended > 0 || s.boxes.size() > 1; }));
    EXPECT_EQ(s.ended, 1);
    // The retry starts from the initial channel again. Adding to the channel that was already
    // raised would give 106, and a wrong group might be chosen.
    EXPECT_EQ(VersionLocationAndUpdate::clientChannel, "103") << "not 106";
    ASSERT_TRUE(VersionLocationAndUpdate::locatedGroup);
    // The group is looked up with the raised channel, so the sub-channel must be applied before
    // the group table is searched.
    EXPECT_TRUE(VersionLocationAndUpdate::locatedGroup->HasChannel("103"));
}

TEST_F(VersionStepTest, ThePackageEntryWithTheVersionCodeWinsOverTheBareOne) {
    StepThree s(*server);
    // Both entries set the same field, so the more specific one replaces the other: 100 + 3,
    // neither 105 nor 108. A sub-channel written as a string of digits is taken like a number.
    s.Web("package_config.json", R"([{"ids":["com.yarv.client"],"sub_channel":"5"},
                                     {"ids":["com.yarv.client@7"],"sub_channel":"3"}])");
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    EXPECT_EQ(VersionLocationAndUpdate::clientChannel, "103");
}

TEST_F(VersionStepTest, ANonNumericSubChannelKeepsTheChannel) {
    StepThree s(*server);
    // Text that is not a number costs a warning and not the start-up: the channel stays at 100 and
    // the step runs to its end.
    s.Web("package_config.json", R"([{"ids":["com.yarv.client"],"sub_channel":"three"}])");
    engine::ScopedLogCapture cap;
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(VersionLocationAndUpdate::clientChannel, "100");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "[Login.Step3]解析子渠道号失败："));
}

TEST_F(VersionStepTest, AGroupThatIsNotFoundOrUnsafeShowsTheGroupBox) {
    for (const char* groups : {R"([{"version":"9.0.0","group":"g1","channels":[{"id":"999"}]}])",
                               R"([{"version":"1.0.0","group":"g1","channels":[{"id":"100"}]}])",
                               R"([{"version":"9.0.0","group":"../x","channels":[{"id":"100"}]}])",
                               R"([{"version":"1.x.0","group":"g1","channels":[{"id":"100"}]}])"}) {
        SCOPED_TRACE(groups);
        StepThree s(*server);
        s.Web("group.json", groups);
        engine::ScopedLogCapture cap;
        s.Start();
        ASSERT_TRUE(s.RunToEndOrBox());
        ASSERT_EQ(s.boxes.size(), 1u);
        EXPECT_EQ(s.boxes[0].code, StartUpErrorCode::DOWNLOAD_GROUP_CONFIG_FAIL);
        // The located group is static state, so it must be empty here even though earlier tests
        // located one.
        EXPECT_FALSE(VersionLocationAndUpdate::locatedGroup);
        // The step stays at the group table, so OK repeats this download and not the whole step.
        EXPECT_EQ(s.Current(), "VersionLocationStep.DownloadGroupConfig");
    }
}

TEST_F(VersionStepTest, AnEmptyPackagedListShowsItsBoxAndDownloadsNothing) {
    StepThree s(*server);
    s.WritePackage({}, "1.5.0.0");
    engine::ScopedLogCapture cap;
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].code, StartUpErrorCode::LOAD_WEB_SERVER_URL_ERROR);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[Login.Step3]web_server_url中的web server列表为空,Code:10303"));
    // An unchanged log shows that the step stopped before its first request. This is compared
    // before OK is pressed, since the downloads start after that.
    EXPECT_EQ(SettledLogSize(*server), logStart);

    // The packaged list is read again after OK, so the corrected file is enough to let the step
    // finish.
    s.WritePackage({server->Url("web/")}, "1.5.0.0");
    s.boxes[0].ok();
    ASSERT_TRUE(s.RunUntil([&] { return s.ended > 0; }));

    StepThree unreadable(*server);
    // A list that is absent altogether gives the same code as one that is present but empty.
    std::filesystem::remove(unreadable.phone.package() / "web_server_url.json");
    unreadable.Start();
    ASSERT_TRUE(unreadable.RunToEndOrBox());
    ASSERT_EQ(unreadable.boxes.size(), 1u);
    EXPECT_EQ(unreadable.boxes[0].code, StartUpErrorCode::LOAD_WEB_SERVER_URL_ERROR);
}

TEST_F(VersionStepTest, NoNetworkShowsItsBoxAndOkChecksAgain) {
    StepThree s(*server);
    s.reachability->answer = NetworkReachability::NotReachable;
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].type, MessageType::NetworkError);
    EXPECT_EQ(s.boxes[0].code, StartUpErrorCode::NETWORK_NOT_REACHABLE);
    s.boxes[0].ok();
    // A single frame is enough for the new check. The network is still down, so a second box
    // appears and the first one stays in the list.
    s.Frame();
    EXPECT_EQ(s.boxes.size(), 2u) << "checked again on the next frame";
    // A carrier network counts as reachable just as well, so the step goes on with no further
    // question.
    s.reachability->answer = NetworkReachability::ReachableViaCarrierDataNetwork;
    s.boxes[1].ok();
    ASSERT_TRUE(s.RunUntil([&] { return s.ended > 0; }));
}

TEST_F(VersionStepTest, TheSecondOfTwoFurtherFilesFailsWithItsCodeAndOnlyItIsFetchedAgain) {
    StepThree s(*server);
    s.configFileNames = {"debug.json", "extra.json"};
    const size_t from = SettledLogSize(*server);
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    ASSERT_EQ(s.boxes.size(), 1u);
    // The code depends on the place in the list of names: the second further file has its own
    // code, different from the one for debug.json.
    EXPECT_EQ(s.boxes[0].code, StartUpErrorCode::DOWNLOAD_OTHER_CONFIG_FAIL_2);
    // The content need not be JSON; a single letter is accepted and stored.
    s.Web("g1/extra.json", "x");
    s.boxes[0].ok();
    ASSERT_TRUE(s.RunUntil([&] { return s.ended > 0 || s.boxes.size() > 1; }));
    EXPECT_EQ(s.ended, 1);
    SettledLogSize(*server);
    // The first file is kept from the earlier pass, so its count stays at one while the failed
    // file reaches two.
    EXPECT_EQ(CountServed(*server, from, "/web/g1/debug.json"), 1u);
    EXPECT_EQ(CountServed(*server, from, "/web/g1/extra.json"), 2u);
    EXPECT_EQ(VersionLocationAndUpdate::otherConfigs.size(), 2u);
}

TEST_F(VersionStepTest, AnInstalledVersionOutOfRangeOffersTheChannelsPackage) {
    for (const char* installed : {"2.0.0.0", "0.9.0.0"}) {
        SCOPED_TRACE(installed);
        StepThree s(*server);
        s.WritePackage({server->Url("web/")}, installed);
        const size_t from = SettledLogSize(*server);
        s.Start();
        ASSERT_TRUE(s.RunUntil([&] { return !s.newPackageUrls.empty() || !s.boxes.empty(); }));
        // The extra frames would reveal an offer made twice, a box or a step that goes on
        // regardless.
        for (int i = 0; i < 20; ++i) s.Frame();
        // The address is the one for channel 100, so the channel has to be settled before the
        // range is checked.
        EXPECT_EQ(s.newPackageUrls, std::vector<std::string>{"http://dl.example/100.apk"});
        EXPECT_EQ(s.ended, 0) << "the step stays";
        EXPECT_TRUE(s.boxes.empty());
        EXPECT_EQ(s.Current(), "VersionLocationStep.CheckBundleUpdate");
        // The resource version is of no use to a package that must be replaced, so it is not asked
        // for.
        EXPECT_EQ(CountServed(*server, from, "/patch/Android/client_version"), 0u);
    }
}

TEST_F(VersionStepTest, UnderMaintenanceTheResourceVersionIsNotFetched) {
    StepThree s(*server);
    // The step asks this callback, and an answer of true skips the resource version but still lets
    // the step end normally.
    s.maintenance = [] { return true; };
    const size_t from = SettledLogSize(*server);
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    EXPECT_EQ(s.ended, 1);
    SettledLogSize(*server);
    EXPECT_EQ(CountServed(*server, from, "/patch/Android/client_version"), 0u);
}

TEST_F(VersionStepTest, AWebConfigWithoutPatchAddressesShowsTheVersionBox) {
    StepThree s(*server);
    s.Web("g1/web_config.json", R"({"version_min":"1.0.0.0","version_max":"1.9.0.0"})");
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0].code, StartUpErrorCode::DOWNLOAD_CLIENT_VERSION_FAIL);
}

TEST_F(VersionStepTest, ADifferentResourceVersionIsSavedAndTheLocationRunsOnceMore) {
    StepThree s(*server);
    server->WriteFile("patch/Android/client_version", "1.6.0.0");
    const size_t from = SettledLogSize(*server);
    engine::ScopedLogCapture cap;
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(s.ended, 1);
    EXPECT_EQ(VersionLocationAndUpdate::clientVersion, "1.6.0.0");
    EXPECT_TRUE(cap->Contains("[Login.Step3]版本号改变，重新进行版本定位，原版本号：1.5.0.0，现版本号1.6.0.0"));
    SettledLogSize(*server);
    EXPECT_EQ(CountServed(*server, from, "/web/group.json"), 2u);
    EXPECT_EQ(CountServed(*server, from, "/patch/Android/client_version"), 2u);
}

TEST_F(VersionStepTest, AChangedInstalledVersionWhoseRepairFailsClearsTheCacheAndGoesBackToStep2) {
    StepThree s(*server);
    YarvPlayerPrefs::SetString(VersionLocationAndUpdate::CACHED_INSTALL_VERSION_KEY, "1.4.0.0", true);
    engine::ScopedLogCapture cap;
    s.Start();
    // The package holds no file list, so the local file dictionary cannot be brought up to it.
    ASSERT_TRUE(s.RunUntil([&] { return s.wentToStep2 > 0; }, 50));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "[强更APK]失败，执行清除缓存的操作，继续后续流程"));
    // The new version is stored even though the repair failed. Otherwise the next run would find
    // the same difference and go back to step 2 again.
    EXPECT_EQ(YarvPlayerPrefs::GetString(VersionLocationAndUpdate::CACHED_INSTALL_VERSION_KEY), "1.5.0.0");
    EXPECT_EQ(SettledLogSize(*server), logStart) << "nothing is downloaded on the way back";
    EXPECT_EQ(s.ended, 0);
}

TEST_F(VersionStepTest, AChangedInstalledVersionWhoseRepairSucceedsGoesOnInTheSamePass) {
    using namespace YarvGame::AssetBundleModule;
    StepThree s(*server);
    // The same change of version as in the failing case; here the files prepared below let the
    // repair succeed.
    YarvPlayerPrefs::SetString(VersionLocationAndUpdate::CACHED_INSTALL_VERSION_KEY, "1.4.0.0", true);
    // A local file dictionary and the new package's (empty) file list. The bundle module root is not up
    // yet: this step runs before the one that starts it, and the repair must not wait for it.
    engine::Files::AtomicWrite(AssetBundleFileManager::DPath_Url() + "LocalFileDict.json",
                               WriteFileInfoDict(FileInfoDict{}));
    s.phone.package().Write("Android/FileList.json", "");
    engine::ScopedLogCapture cap;
    s.Start();
    ASSERT_TRUE(s.RunToEndOrBox());
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(s.ended, 1);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "[强更APK]成功，继续后续流程"));
    // After a repair that worked there is no cache clear and no return to step 2: the downloads
    // follow in the same pass.
    EXPECT_EQ(s.wentToStep2, 0);
    EXPECT_EQ(YarvPlayerPrefs::GetString(VersionLocationAndUpdate::CACHED_INSTALL_VERSION_KEY), "1.5.0.0");
    // The manager outlives the step, so it is torn down here to keep its state out of later tests.
    AssetBundleManager::DestroyForTests();
}

TEST_F(VersionStepTest, AStopDuringADownloadIgnoresItsLateResult) {
    FaultHttpPeer peer;
    StepThree s(*server);
    // The first base answers slowly: the package table arrives after the stop.
    s.WritePackage({peer.Url("stall/2/1/"), server->Url("web/")}, "1.5.0.0");
    s.Start();
    // The stop must hit a download that is under way, so the test waits until the peer has
    // received the request.
    ASSERT_TRUE(s.RunUntil([&] { return !peer.Requests().empty(); }, 200));
    bool stopped = false;
    auto host = engine::SceneObject::Create("host")->AddComponent<startuptest::RoutineHost>();
    // The lambda captures nothing, because the closure is gone once this statement ends while the
    // coroutine runs on. The flag is passed by reference and lives in the test body, which
    // outlasts the coroutine.
    host->StartRoutine([](bool& done) -> engine::Routine {
        co_await StartUpModule::OnStop();
        done = true;
    }(stopped));
    ASSERT_TRUE(s.RunUntil([&] { return stopped; }, 50));
    // 300 frames of 0.25 s are 75 s of simulated time, longer than five stalls with their pauses.
    // A download that survived the stop would have moved to the second base by then.
    for (int i = 0; i < 300; ++i) s.Frame(0.25f);
    SettledLogSize(*server);
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_EQ(s.ended, 0);
    EXPECT_EQ(CountServed(*server, logStart, "/web/package_config.json"), 0u)
        << "the stalled download was not moved on to the next base";
    // No request for the group table means that the late package table was not acted on after it
    // arrived.
    EXPECT_EQ(CountServed(*server, logStart, "/web/group.json"), 0u);
}
