/*
 * Drives the download manager against a loopback web server for plain files and replays, and
 * against fake transfers for the level-based asset bundles. The fixture puts the manager on a
 * fresh scene object; a test starts downloads with callbacks, steps frames until the results are
 * in, then checks what was delivered and what was logged. Two clocks are at work: game time moves
 * by hand in fixed steps, while the server needs real time to answer. The last test calls the same
 * members from Lua.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "foundation/zip/ZLibHelper.h"
#include "host/download/DownloadManager.h"
#include "tests/assets/download/DownloadTestEnv.h"
#include "tests/support/ManualClock.h"
#include "tests/support/nginx/NginxServer.h"

using YarvGame::Zip::ZLibHelper;

using engine::LogLevel;
using LuaFramework::DownloadManager;

namespace {

class DownloadManagerTest : public dltest::DownloadEnv {
protected:
    void SetUp() override {
        DownloadEnv::SetUp();
        manager_ = engine::SceneObject::Create("GameManager")->AddComponent<DownloadManager>();
    }
    void TearDown() override {
        engine::Slots::ResetAll();
        DownloadEnv::TearDown();
    }
    // Frames until `done` holds (bounded); the loopback server answers in real time.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
        // The condition is tested after a step, so one frame runs even when `done` already holds.
        // The default 2000 frames are 40 seconds of manual time but only about 2 seconds of
        // sleeping, and it is the sleep that gives the server time to answer.
        for (int i = 0; i < maxFrames; ++i) {
            clock_->Advance(0.02);
            engine::Player::Step(0.02f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Frames(int n) {
        // A condition that stays false turns the bounded wait into exactly n frames, so the false
        // result is expected and dropped.
        RunUntil([] { return false; }, n);
    }

    testsupport::ScopedManualClock clock_;
    testsupport::NginxServer server_;
    DownloadManager* manager_ = nullptr;
};

struct Delivered {
    int calls = 0;
    std::optional<std::string> last;
    DownloadManager::TextCallback Callback() {
        // The callback captures this object by address, so a Delivered must outlive the download
        // it was handed to. `last` is empty both before a call and after a null delivery; check
        // `calls` to tell the two apart.
        return [this](std::optional<std::string> t) {
            ++calls;
            last = std::move(t);
        };
    }
};

TEST_F(DownloadManagerTest, IdsCountFromOneAndEachResultArrivesOnce) {
    server_.WriteFile("notes/a.txt", "公告 A");
    Delivered ok, failed, closed;
    EXPECT_EQ(manager_->HttpDownload(server_.BaseUrl(), "notes/a.txt", ok.Callback()), 1);
    EXPECT_EQ(manager_->HttpDownload(server_.BaseUrl(), "notes/missing.txt", failed.Callback()), 2);
    EXPECT_EQ(manager_->HttpDownload(server_.BaseUrl(), "notes/a.txt", closed.Callback()), 3);
    // The request keeps its id but loses its callback, which is why `closed` is expected to stay
    // at zero calls below.
    manager_->CloseCallBack(3);
    manager_->CloseCallBack(99);  // unknown ids are ignored
    engine::ScopedLogCapture cap;
    ASSERT_TRUE(RunUntil([&] { return ok.calls && failed.calls && manager_->PendingCallbacks() == 0; }, 20000));
    // Twenty further frames give a repeated delivery, or one to the closed callback, the chance to
    // show before the exact counts are checked.
    Frames(20);
    EXPECT_EQ(ok.calls, 1);
    EXPECT_EQ(ok.last, "公告 A");
    EXPECT_EQ(failed.calls, 1);
    EXPECT_EQ(failed.last, std::nullopt);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[DownloadManager]"));
    EXPECT_EQ(closed.calls, 0);
    EXPECT_EQ(manager_->HttpDownload(server_.BaseUrl(), "notes/a.txt", nullptr), 4) << "ids are never reused";
}

TEST_F(DownloadManagerTest, ReplaysAreInflatedOrDeliveredAsNull) {
    const std::string replay = "frame 1; frame 2; 战斗";
    auto packed = *ZLibHelper::Compress(std::vector<uint8_t>(replay.begin(), replay.end()));
    server_.WriteFile("replay/r.bin", std::string(packed.begin(), packed.end()));
    server_.WriteFile("replay/plain.bin", "not zlib");
    Delivered inflated, raw, broken;
    manager_->HttpDownloadReplayFile(server_.BaseUrl(), "replay/r.bin", inflated.Callback(), true);
    // The last argument decides whether the bytes are inflated. The same plain file arrives as it
    // is with false, and as null plus an error log with true.
    manager_->HttpDownloadReplayFile(server_.BaseUrl(), "replay/plain.bin", raw.Callback(), false);
    engine::ScopedLogCapture cap;
    manager_->HttpDownloadReplayFile(server_.BaseUrl(), "replay/plain.bin", broken.Callback(), true);
    ASSERT_TRUE(RunUntil([&] { return inflated.calls && raw.calls && broken.calls; }, 20000));
    EXPECT_EQ(inflated.last, replay);
    EXPECT_EQ(raw.last, "not zlib");
    EXPECT_EQ(broken.last, std::nullopt);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "domain=" + server_.BaseUrl() + ",file=replay/plain.bin解压失败"));
}

TEST_F(DownloadManagerTest, AReplayThatInflatesBeyondTheLimitIsDeliveredAsNull) {
    // One mebibyte of zeros packs into a file far below the 64 KB limit set next, so it is the
    // inflated size, not the transferred one, that goes over.
    auto bomb = *ZLibHelper::Compress(std::vector<uint8_t>(1 << 20, 0));
    server_.WriteFile("replay/bomb.bin", std::string(bomb.begin(), bomb.end()));
    ZLibHelper::SetMaxInflatedSize(64 * 1024);
    Delivered d;
    engine::ScopedLogCapture cap;
    manager_->HttpDownloadReplayFile(server_.BaseUrl(), "replay/bomb.bin", d.Callback(), true);
    // The outcome is stored, not asserted here: a failed ASSERT leaves the test body at once and
    // would skip the next line, leaving the lowered static limit in force for later tests.
    const bool delivered = RunUntil([&] { return d.calls > 0; }, 20000);
    ZLibHelper::SetMaxInflatedSize(ZLibHelper::kDefaultMaxInflatedSize);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(d.last, std::nullopt);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "inflated data exceeds the limit of 65536 bytes"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "file=replay/bomb.bin解压失败"));
}

TEST_F(DownloadManagerTest, LevelDownloadsReachTheScriptsThroughTheUpdater) {
    UseFakeTransfers();
    // The size is 16777217, one more than 2^24. A 32-bit float has no such value and rounds it to
    // 16777216, the number expected from both the size query and the progress callback.
    AddRecord("big.ab", 1, (int64_t(1) << 24) + 1, "m");
    fm().maxDivideResLevel = 3;
    EXPECT_EQ(DownloadManager::GetDownloadABSize(1), 16777216.f);
    EXPECT_TRUE(DownloadManager::CheckIsNeedUpdateResByLevel(1));
    EXPECT_FALSE(DownloadManager::CheckIsNeedUpdateResByLevel(2, 3));
    EXPECT_FALSE(DownloadManager::CheckIsNeedUpdateResByMaxLevel(0));
    EXPECT_TRUE(DownloadManager::CheckIsNeedDownloadAssetBundle());

    int rangeCalls = 0;
    {
        engine::ScopedLogCapture cap;
        // The only record is at level 1, so the range 2 to 3 holds nothing to fetch: a log line is
        // written and neither callback runs, which `rangeCalls` confirms again at the end.
        DownloadManager::StartDownloadABByLevel(
            2, 3, true, [&](int) { ++rangeCalls; }, [&](int, float, float, float, float) { ++rangeCalls; });
        EXPECT_TRUE(cap->Contains("[资源更新模块]没有L2-L3的任何资源下载"));
    }
    std::vector<int> ends;
    float total = 0;
    DownloadManager::StartDownloadABByLevel(
        1, true, [&](int id) { ends.push_back(id); }, [&](int, float, float, float, float t) { total = t; });
    EXPECT_TRUE(manager_->IsDownloadingAbByLevel(1));
    EXPECT_TRUE(manager_->IsDownloadingAB());
    EXPECT_FALSE(manager_->IsDownloadingAB(true));
    // Progress is passed on by the updater's own update, called by hand here because no frames are
    // stepped in this test.
    updater().OnUpdate();
    EXPECT_EQ(total, 16777216.f) << "byte counts arrive as 32-bit floats";
    DownloadManager::SetDownloadSetting(3, 1, 0);
    EXPECT_EQ(updater().frontDownloadNum, 3);
    DownloadManager::StopDownloadResources();
    EXPECT_FALSE(manager_->IsDownloadingAB());
    EXPECT_EQ(rangeCalls, 0);
    // An empty script function is never called.
    DownloadManager::StartDownloadABByLevel(7, true, nullptr, nullptr);
}

TEST_F(DownloadManagerTest, ScriptsSeeEveryMember) {
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("dm", engine::LuaObject(manager_));
    // No frame is stepped after these calls, so the script sees just the immediate results: ids 1
    // and 2 from one shared counter for both kinds of download, and a busy flag that ignores plain
    // file requests.
    lua.DoString(R"(
        local DM = LuaFramework.DownloadManager
        __r = type(DM.GetDownloadABSize) == "function" and type(DM.StartDownloadABByLevel) == "function"
          and type(DM.CheckIsOpenDivideAssetBundle) == "function" and type(DM.OpenOrCloseBreakpoint) == "function"
        __id = dm:HttpDownload("http://127.0.0.1:9/", "x.txt", function(t) end)
        __id2 = dm:HttpDownloadReplayFile("http://127.0.0.1:9/", "x.bin", function(t) end, "hint", true, false)
        dm:CloseCallBack(__id)
        dm:CloseCallBack(__id2)
        __busy = dm:IsDownloadingAB()
    )");
    EXPECT_TRUE(lua.GetPath("__r").AsBool());
    EXPECT_EQ(lua.GetPath("__id").AsNumber(), 1);
    EXPECT_EQ(lua.GetPath("__id2").AsNumber(), 2);
    EXPECT_FALSE(lua.GetPath("__busy").AsBool());
    // The Lua state is closed while the manager behind the global `dm` still exists; the fixture's
    // teardown comes afterwards.
    lua.Close();
}

}  // namespace
