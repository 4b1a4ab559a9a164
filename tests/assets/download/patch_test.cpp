/*
 * Drives the patch check frame by frame with a scripted downloader in place of the network one.
 * The factory slot hands out a downloader built from the fixture's script, OnUpdate polls it, and
 * the check answers through a callback with a patch flag and a code. Tests therefore set the
 * script first, start a check, and then pump frames until the answer is due. They also cover
 * replacing, stopping and restarting a check.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "assets/patch/AssetBundleCheckPatchUpdate.h"
#include "engine/log/Log.h"
#include "tests/assets/download/DownloadTestEnv.h"

using namespace YarvGame::AssetBundleModule;
using Code = AssetBundleCheckPatchUpdate::DownloadErrorCode;
using Step = AssetBundleCheckPatchUpdate::DownloadFileStep;
using engine::LogLevel;

namespace {

// The course of one download. A script that throws does so at every poll, whatever the frame count
// says.
struct Script {
    int framesUntilDone = 1;
    std::string body;
    std::string error;
    bool throws = false;
};

// The last request is kept in statics and the stops are counted through a pointer to the fixture,
// because the check owns the downloader and may have destroyed it by the time a test looks.
struct ScriptedDownloader : IFileListDownloader {
    explicit ScriptedDownloader(Script s, std::vector<std::string> urls, int* stops) : s_(std::move(s)), stops_(stops) {
        lastUrls = std::move(urls);
    }
    void Download(const std::string& file, bool, float timeout) override {
        lastFile = file;
        lastTimeout = timeout;
    }
    bool Update() override {
        if (s_.throws) throw std::runtime_error("poll failed");
        // Counts down before comparing: with 3, the first two polls return false and the third
        // returns true.
        return --s_.framesUntilDone <= 0;
    }
    std::string error() const override { return s_.error; }
    std::vector<uint8_t> bytes() const override { return {s_.body.begin(), s_.body.end()}; }
    void Stop() override { ++*stops_; }

    Script s_;
    int* stops_;
    static inline std::string lastFile;
    static inline float lastTimeout = 0;
    static inline std::vector<std::string> lastUrls;
};

class PatchCheck : public dltest::DownloadEnv {
public:
    void SetUp() override {
        DownloadEnv::SetUp();
        fm().configUpdateEnd = true;
        // This is the local version that the scripted bodies are compared with.
        AssetBundleFileManager::SaveClientVersion({'1', '.', '2', '.', '3'});
        SetDownloadPath({"http://127.0.0.1:9/res"});
        // The script is copied when a downloader is made, so changing it later affects only the
        // next download, not a running one.
        AssetBundleCheckPatchUpdate::DownloaderFactory.Fill([this](const std::vector<std::string>& urls) {
            return std::make_unique<ScriptedDownloader>(next, urls, &stops);
        });
    }
    AssetBundleCheckPatchUpdate& check() { return *AssetBundleCheckPatchUpdate::Get(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) check().OnUpdate();
    }

    Script next;
    int stops = 0;
};

// In the table below, code 2 goes with a finished comparison or with downloading switched off, 1
// with a failed download or a missing address, and 0 with a check refused because the list is not
// merged yet.
struct Answer {
    bool hasPatch;
    int code;
    bool operator==(const Answer& o) const { return hasPatch == o.hasPatch && code == o.code; }
};

TEST_F(PatchCheck, AnswersAsATable) {
    struct Case {
        const char* what;
        std::function<void(PatchCheck&)> setup;
        Answer expected;
        LogLevel level;
        const char* log;
    };
    // The patch flag follows a difference in the text: "1.2.3" followed by a line break counts as
    // a patch against "1.2.3". An empty body is the exception and counts as no patch.
    const std::vector<Case> cases = {
        {"equal version",
         [](PatchCheck& t) { t.next.body = "1.2.3"; },
         {false, 2},
         LogLevel::Warning,
         "[AssetBundleCheckPatchUpdate]比较补丁版本号,远程版本号:1.2.3,本地版本号:1.2.3"},
        {"trailing line break differs",
         [](PatchCheck& t) { t.next.body = "1.2.3\n"; },
         {true, 2},
         LogLevel::Warning,
         "比较补丁版本号"},
        {"newer version",
         [](PatchCheck& t) { t.next.body = "1.2.4"; },
         {true, 2},
         LogLevel::Normal,
         "[AssetBundleCheckPatchUpdate]下载client_version完成"},
        {"not numeric either",
         [](PatchCheck& t) { t.next.body = "1.10.0"; },
         {true, 2},
         LogLevel::Warning,
         "比较补丁版本号"},
        {"empty text", [](PatchCheck& t) { t.next.body = ""; }, {false, 2}, LogLevel::Warning, "比较补丁版本号"},
        {"download error",
         [](PatchCheck& t) { t.next.error = "HttpDownloader timeout"; },
         {false, 1},
         LogLevel::Warning,
         "[AssetBundleCheckPatchUpdate]下载client_version失败HttpDownloader timeout"},
        {"error while polling",
         [](PatchCheck& t) { t.next.throws = true; },
         {false, 1},
         LogLevel::Warning,
         "[AssetBundleCheckPatchUpdate]下载client_version超时"},
        {"no server folder",
         [](PatchCheck& t) { t.SetDownloadPath({}); },
         {false, 1},
         LogLevel::Error,
         "检查补丁更新逻辑，没有找到对应的下载地址"},
        {"list not merged",
         [](PatchCheck& t) { t.fm().configUpdateEnd = false; },
         {false, 0},
         LogLevel::Error,
         "AssetBundleFileManager配置还未下载完成，不能检查补丁更新"},
        {"downloading disabled",
         [](PatchCheck&) { AssetBundleManager::IsNeedDownloadAssetBundle = false; },
         {false, 2},
         LogLevel::Normal,
         ""},
    };
    // The rows share one fixture and one check object, so everything a row's setup may change is
    // put back before that setup runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        next = Script{};
        // Three polls fit well within the eight frames below; the spare frames would also expose a
        // second answer.
        next.framesUntilDone = 3;
        fm().configUpdateEnd = true;
        AssetBundleManager::IsNeedDownloadAssetBundle = true;
        SetDownloadPath({"http://127.0.0.1:9/res"});
        c.setup(*this);
        std::vector<Answer> answers;
        engine::ScopedLogCapture cap;
        check().CheckIsExistPatchUpdate([&](bool p, int code) { answers.push_back({p, code}); });
        Frames(8);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], c.expected);
        // An empty log text means that the row expects no particular message.
        if (*c.log) {
            EXPECT_TRUE(cap->Contains(c.level, c.log));
        }
        EXPECT_NE(check().nowState, Step::Downloading);
    }
    // These hold the last download that was started, as the rows without a download leave the
    // statics alone. The address is the server folder with "/Android/" appended.
    EXPECT_EQ(ScriptedDownloader::lastFile, "client_version");
    EXPECT_EQ(ScriptedDownloader::lastTimeout, 10.f);
    EXPECT_EQ(ScriptedDownloader::lastUrls, std::vector<std::string>{"http://127.0.0.1:9/res/Android/"});
}

TEST_F(PatchCheck, ASecondCheckReplacesARunningOneAndStopsItsDownload) {
    // Long enough that the first download is still running when the second check arrives.
    next.framesUntilDone = 100;
    next.body = "2.0.0";
    std::vector<std::string> calls;
    // A bool prints as 0 or 1, so "first 00" means no patch with code 0, and "second 12" means a
    // patch with code 2.
    check().CheckIsExistPatchUpdate(
        [&](bool p, int c) { calls.push_back("first " + std::to_string(p) + std::to_string(c)); });
    Frames(2);
    ASSERT_EQ(check().nowState, Step::Downloading);
    // Reaches only the second download, since the running one has its own copy of the script.
    next.framesUntilDone = 2;
    {
        engine::ScopedLogCapture cap;
        check().CheckIsExistPatchUpdate(
            [&](bool p, int c) { calls.push_back("second " + std::to_string(p) + std::to_string(c)); });
        EXPECT_TRUE(
            cap->Contains("[AssetBundleCheckPatchUpdate]检查补丁更新，存在正在下载的client_version文件，强制停止下载"));
    }
    EXPECT_EQ(stops, 1) << "the abandoned download is stopped";
    // The replaced check is not dropped silently: its caller gets "no patch, code 0" before the
    // second check has an answer.
    EXPECT_EQ(calls, std::vector<std::string>{"first 00"});
    Frames(6);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 00", "second 12"}));
    // Answered once: later state changes call nothing.
    check().StartStep();
    Frames(6);
    EXPECT_EQ(calls.size(), 2u);
}

// Stopping releases the downloader and leaves the callback uncalled, so whoever stops a check must
// not wait for its answer.
TEST_F(PatchCheck, StopEndsACheckWithoutAnAnswer) {
    next.framesUntilDone = 100;
    int answers = 0;
    check().CheckIsExistPatchUpdate([&](bool, int) { ++answers; });
    Frames(2);
    check().Stop();
    EXPECT_EQ(check().nowState, Step::Stop);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(check().downloader, nullptr);
    Frames(3);
    EXPECT_EQ(answers, 0);
}

TEST_F(PatchCheck, ACallerMayCheckAgainFromItsAnswer) {
    next.body = "1.2.3";
    int answers = 0;
    // The function is named so that it can pass itself on. The count lets it restart only once;
    // without that, each answer would start another check.
    std::function<void(bool, int)> again = [&](bool, int) {
        if (++answers == 1) check().CheckIsExistPatchUpdate(again);
    };
    check().CheckIsExistPatchUpdate(again);
    // Enough frames for both checks, each of which needs one poll for its download.
    Frames(10);
    EXPECT_EQ(answers, 2);
}

}  // namespace
