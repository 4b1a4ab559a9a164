/*
 * Drives the updater's download groups frame by frame with hand-finished transfers and a manual
 * clock, without a network. A test adds records, queues a level or a list of names, and calls
 * Frame to let the updater start and poll transfers. Finish and Fail only set the newest fake's
 * state, which takes effect at the next Frame. Results are read from the records, the callbacks,
 * `reports`, and the dictionary and resume records written to the download folder.
 */
#include <filesystem>
#include <fstream>
#include <optional>

#include <gtest/gtest.h>

#include "assets/bundle/FileRecords.h"
#include "assets/download/AssetBundleUpdater.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "tests/assets/download/DownloadTestEnv.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::AssetBundleModule;
using engine::LogLevel;
namespace fs = std::filesystem;

namespace {

// End and Prog wrap a single function in the callback type the updater takes; tests that pass {}
// instead register nobody.
AssetBundleDefine::AssetsUpdateEndCallBack End(std::function<void(int32_t)> f) { return {std::move(f)}; }
AssetBundleDefine::AssetsUpdateCallBack Prog(std::function<void(int32_t, float, float, int64_t, int64_t)> f) {
    return {std::move(f)};
}

class Groups : public dltest::DownloadEnv {
protected:
    void SetUp() override {
        DownloadEnv::SetUp();
        UseFakeTransfers();
    }
    // The clock and the engine's frame time move together before the updater looks at either. With
    // the default step, ten frames make one second and three hundred reach the next periodic
    // dictionary write.
    void Frame(float dt = 0.1f) {
        clock_->Advance(dt);
        engine::Time::BeginFrame(dt);
        updater().OnUpdate();
    }
    // The transfer must have been started by an earlier Frame. The MD5 is simply what the fake
    // will claim; no file is read or written for it.
    void Finish(const std::string& name, const std::string& md5) {
        auto& f = LastFake(name);
        f.md5 = md5;
        f.progress = 1;
        f.done = true;
    }
    // With no attempts left the failure is final for this transfer, so the updater reports it and
    // waits for Retry.
    void Fail(const std::string& name) {
        auto& f = LastFake(name);
        f.error = "HttpDownloader timeout";
        f.attemptsLeft = false;
        f.done = true;
    }
    std::string DictPath() { return DownloadFolder() + "LocalFileDict.json"; }
    FileInfoDict WrittenDict() { return ParseFileInfoDict(engine::Files::ReadAllText(DictPath())); }
    bool Committed(const AssetBundleFileInfo& r) { return !TextOf(r.localHash).empty() && !r.NeedDownload(); }

    // As a member it exists before SetUp and outlives TearDown, so the whole environment runs on
    // manual time.
    testsupport::ScopedManualClock clock_;
};

// A level group's id is its level plus one, and its priority is the level; the list group has 0
// for both. Queued as level 2, level 1, list, the groups end up sorted by priority as ids 0, 2, 3.
TEST_F(Groups, IdsAndPrioritiesPutTheListGroupFirst) {
    AddRecord("lvl1.ab", 1, 10, "m1");
    AddRecord("lvl2.ab", 2, 20, "m2");
    AddRecord("pick.ab", 3, 30, "m3");
    EXPECT_EQ(updater().GetCurrentDownloadGroupId(), -1);
    updater().UpdateAssetBundleByLevel(2, false, {}, {});
    updater().UpdateAssetBundleByLevel(1, false, {}, {});
    EXPECT_TRUE(updater().IsDownloadingAB(false));
    EXPECT_FALSE(updater().IsDownloadingAB(true)) << "only level groups are queued";
    EXPECT_TRUE(updater().IsDownloadingAbByLevel(2));
    EXPECT_FALSE(updater().IsDownloadingAbByLevel(3));
    updater().DownloadAssetBundleByGroup({"pick.ab"}, false, {}, {});
    EXPECT_TRUE(updater().IsDownloadingAB(true));
    ASSERT_EQ(updater().downloadGroupLists.size(), 3u);
    std::vector<std::pair<int, int>> order;
    for (auto& g : updater().downloadGroupLists) order.push_back({g->GroupID(), g->Priority()});
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 0}, {2, 1}, {3, 2}}));
    EXPECT_TRUE(updater().IsSpecialDownloaded("pick.ab"));
    // Queueing alone makes no group current; the id stays -1 until the first frame picks the front
    // group.
    EXPECT_EQ(updater().GetCurrentDownloadGroupId(), -1);
    Frame();
    EXPECT_EQ(updater().GetCurrentDownloadGroupId(), 0);
    EXPECT_TRUE(updater().IsDownloadingAbByAbName("pick.ab"));
    EXPECT_FALSE(updater().IsDownloadingAbByAbName("lvl1.ab")) << "groups behind the main group do not advance";
    // The level in the message is the record's own, 3, although the bundle is fetched by the list
    // group.
    EXPECT_EQ(updater().GetDownloadFileLog(), std::vector<std::string>{"正在下载资源:pick.ab,Level=3"});
}

TEST_F(Groups, ForegroundRunsTenAndBackgroundTwoOfThirtyWaiting) {
    for (int i = 0; i < 30; ++i) AddRecord("b" + std::to_string(i) + ".ab", 1, 100, "m");
    for (auto [front, expected] : {std::pair{true, 10u}, std::pair{false, 2u}}) {
        updater().UpdateAssetBundleByLevel(1, front, {}, {});
        // Several frames show that the limit holds over time: a scan that added ten downloads each
        // frame would have emptied the waiting list by the third.
        for (int f = 0; f < 3; ++f) Frame();
        auto* g = updater().GetGroup(2);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->downloadDict.size(), expected);
        EXPECT_EQ(g->waitingList.size(), 30u - expected);
        updater().Stop();
        // Stop has ended the downloads that owned these fakes, so the pointers are dropped before
        // the next case starts the same names again.
        fakes.clear();
    }
    // A stored number of 0 or less reads as 1.
    updater().FrontDownloadNum(0);
    EXPECT_EQ(updater().FrontDownloadNum(), 1);
}

TEST_F(Groups, SettingsOutOfRangeAreLoggedAndKept) {
    AddRecord("a.ab", 1, 100, "m");
    {
        engine::ScopedLogCapture cap;
        // A count of 0 leaves the stored one alone, so 10 and 2 stay, and the negative speed is
        // refused. The logged summary still shows the requested -5, not the 0 that remains in
        // force.
        updater().SetDownloadSetting(0, 0, -5);
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "SetDownloadSetting,downloadSpeed=-5<0"));
        EXPECT_TRUE(
            cap->Contains("[资源下载]设置下载数据:FrontDownloadNum=10,BackGroundDownloadNum=2,downloadSpeed=-5"));
    }
    EXPECT_EQ(updater().frontDownloadNum, 10);
    EXPECT_EQ(updater().backgroundDownloadNum, 2);
    EXPECT_EQ(updater().downloadSpeed, 0);
    // Unlike 0, a negative count is taken, but raised to the least allowed: -3 becomes 1.
    updater().SetDownloadSetting(4, -3, 4096);
    EXPECT_EQ(updater().frontDownloadNum, 4);
    EXPECT_EQ(updater().backgroundDownloadNum, 1);
    updater().UpdateAssetBundleByLevel(1, false, {}, {});
    Frame();
    EXPECT_EQ(LastFake("a.ab").speed, 4096) << "new transfers take the speed limit";
}

// Follows two bundles through acceptance, refusal, retry and the group's end. The dictionary file
// is removed after each expected write, so finding it again proves a new write.
TEST_F(Groups, Md5AcceptanceCommitsAndWritesFirstFrameEveryThirtySecondsAndAtTheEnd) {
    AddRecord("a.ab", 1, 100, "aaaa");
    AddRecord("b.ab", 1, 300, "bbbb");
    std::vector<int> ended;
    std::vector<DownloadProgress> seen;
    updater().UpdateAssetBundleByLevel(1, true, End([&](int id) { ended.push_back(id); }),
                                       Prog([&](int, float p, float s, int64_t now, int64_t total) {
                                           seen.push_back({p, s, now, total});
                                       }));
    Frame();
    ASSERT_TRUE(fs::exists(DictPath())) << "the first frame writes the dictionary";
    EXPECT_EQ(LastFake("a.ab").timeout, 10.f);
    EXPECT_EQ(LastFake("a.ab").file, "a.ab");
    EXPECT_EQ(LastFake("a.ab").savePath, DownloadFolder() + "a.ab");
    fs::remove(DictPath());

    Finish("a.ab", "aaaa");
    Frame();
    EXPECT_TRUE(Committed(Record("a.ab")));
    // AddRecord set this mark to 0; accepting the file sets it to 1 along with the local hash.
    EXPECT_EQ(Record("a.ab").inAppAssetMark, 1);
    // Only a.ab's 100 bytes are in, out of 100 + 300 for the level.
    EXPECT_EQ(seen.back().nowSize, 100);
    EXPECT_EQ(seen.back().totalSize, 400);
    EXPECT_FALSE(fs::exists(DictPath())) << "no write between the thirty-second marks";

    // A file whose MD5 differs is refused: reported, nothing changes, the file does not stay.
    Finish("b.ab", "wrong");
    // Fakes write nothing, so the test puts a file at the target itself to see the refusal delete
    // it. The temporary stream closes at the end of the statement, before the updater runs.
    std::ofstream(DownloadFolder() + "b.ab") << "corrupt";
    {
        engine::ScopedLogCapture cap;
        Frame();
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "md5错误"));
    }
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].type, EmAbExceptionType::DownloadError);
    EXPECT_EQ(reports[0].name, "b.ab");
    EXPECT_FALSE(Committed(Record("b.ab")));
    EXPECT_FALSE(fs::exists(DownloadFolder() + "b.ab"));
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(reports.size(), 1u) << "scanning pauses until the retry";

    // The periodic write still happens while the group waits for a retry, and it records the
    // accepted a.ab without the refused b.ab.
    clock_->Advance(30);
    Frame();
    ASSERT_TRUE(fs::exists(DictPath()));
    auto written = WrittenDict();
    EXPECT_TRUE(Committed(written.at("a.ab")));
    EXPECT_FALSE(Committed(written.at("b.ab")));
    fs::remove(DictPath());

    updater().Retry();
    Frame();
    // A refusal counts as a failed try, so the timeout goes from 10 to 20 seconds just as after a
    // failed transfer.
    EXPECT_EQ(LastFake("b.ab").timeout, 20.f) << "a refused file is fetched anew";
    Finish("b.ab", "bbbb");
    Frame();
    EXPECT_EQ(ended, std::vector<int>{2});
    EXPECT_TRUE(updater().downloadGroupLists.empty());
    // The file was removed after the thirty-second write and only a fraction of a second has
    // passed since, so this one was written by the group's end.
    written = WrittenDict();
    EXPECT_TRUE(Committed(written.at("a.ab")));
    EXPECT_TRUE(Committed(written.at("b.ab")));
    EXPECT_FLOAT_EQ(seen.back().progress, 1.f);
}

// The first try has 10 seconds and each retry adds 10 more, so three failures lead to 20, 30 and
// 40.
TEST_F(Groups, FailedTransfersRetryWithTwentyThirtyFortySeconds) {
    AddRecord("a.ab", 1, 100, "aaaa");
    updater().UpdateAssetBundleByLevel(1, true, {}, {});
    Frame();
    std::vector<float> timeouts{LastFake("a.ab").timeout};
    for (int round = 0; round < 3; ++round) {
        Fail("a.ab");
        engine::ScopedLogCapture cap;
        Frame();
        EXPECT_TRUE(cap->Contains(LogLevel::Warning, "资源a.ab下载失败,重试下载次数也是用完毕"));
        EXPECT_EQ(reports.size(), size_t(round + 1));
        // A second frame without Retry must not report the same failure again, so the count stays
        // at round + 1.
        Frame();
        EXPECT_EQ(reports.size(), size_t(round + 1));
        updater().Retry();
        Frame();
        timeouts.push_back(LastFake("a.ab").timeout);
    }
    EXPECT_EQ(timeouts, (std::vector<float>{10, 20, 30, 40}));
    Finish("a.ab", "aaaa");
    Frame();
    EXPECT_TRUE(Committed(Record("a.ab")));
}

// The second call finds level 1 already queued and joins its callback to that group. Both callers
// hear the same id 2, in the order they asked, and the bundle is transferred once.
TEST_F(Groups, ALevelQueuedTwiceRunsOnceAndCallsBothCallers) {
    AddRecord("a.ab", 1, 100, "aaaa");
    std::vector<std::string> calls;
    updater().UpdateAssetBundleByLevel(1, true, End([&](int id) { calls.push_back("first " + std::to_string(id)); }),
                                       {});
    updater().UpdateAssetBundleByLevel(1, true, End([&](int id) { calls.push_back("second " + std::to_string(id)); }),
                                       {});
    EXPECT_EQ(updater().downloadGroupLists.size(), 1u);
    Frame();
    Finish("a.ab", "aaaa");
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"first 2", "second 2"}));
    EXPECT_EQ(fakes["a.ab"].size(), 1u);
}

TEST_F(Groups, NamesAddedToARunningListGroupJoinItsTotal) {
    AddRecord("a.ab", 1, 100, "aaaa");
    AddRecord("b.ab", 2, 300, "bbbb");
    std::vector<int> ended;
    float maxProgress = 0;
    int64_t total = 0;
    auto progress = Prog([&](int, float p, float, int64_t, int64_t t) {
        maxProgress = std::max(maxProgress, p);
        total = t;
    });
    updater().DownloadAssetBundleByGroup({"a.ab"}, true, End([&](int id) { ended.push_back(id); }), progress);
    Frame();
    // Names a.ab a second time along with the new b.ab. The total must become 100 + 300 = 400,
    // with a.ab not counted twice. This caller adds 100 to the id so that the two end calls can be
    // told apart.
    updater().DownloadAssetBundleByGroup({"b.ab", "a.ab"}, true, End([&](int id) { ended.push_back(100 + id); }), {});
    EXPECT_EQ(updater().downloadGroupLists.size(), 1u);
    Frame();
    EXPECT_EQ(total, 400);
    Finish("a.ab", "aaaa");
    Frame();
    Finish("b.ab", "bbbb");
    Frame();
    // Both callers are called once, when the whole enlarged group is done; the first does not hear
    // earlier, when its own a.ab is in.
    EXPECT_EQ(ended, (std::vector<int>{0, 100}));
    EXPECT_FLOAT_EQ(maxProgress, 1.f);
}

TEST_F(Groups, ANameThatNoLongerNeedsADownloadIsSkippedAtItsTurn) {
    AddRecord("a.ab", 1, 100, "aaaa");
    AddRecord("b.ab", 1, 300, "bbbb");
    float last = 0;
    updater().UpdateAssetBundleByLevel(1, false, {}, Prog([&](int, float p, float, int64_t, int64_t) { last = p; }));
    // The limit of one is set before the first frame, so b.ab is still waiting when its record
    // changes.
    updater().SetDownloadSetting(1, 1, 0);
    Frame();
    ASSERT_EQ(updater().GetGroup(2)->downloadDict.size(), 1u);
    // Brought in by another group meanwhile.
    auto& b = fm().fileInfoDict->find("b.ab").value();
    // Equal hashes mean that no download is needed, the same state an accepted transfer leaves.
    b.localHash = b.downloadHash;
    Finish("a.ab", "aaaa");
    Frame();
    EXPECT_EQ(fakes.count("b.ab"), 0u);
    EXPECT_TRUE(updater().downloadGroupLists.empty());
    // The skipped b.ab must count as done in the progress, which would otherwise stop at 100 of
    // 400 bytes, or 0.25.
    EXPECT_FLOAT_EQ(last, 1.f);
}

// The end callback comes from inside the queueing call itself; no frame is run here. Level 4 has
// no records and ends with id 5. With downloading switched off, level 1 ends with id 2 although a
// record is waiting, and the list call returns false and ends with id -1.
TEST_F(Groups, ImmediateEndsWithoutWork) {
    std::vector<int> ends;
    auto end = End([&](int id) { ends.push_back(id); });
    {
        engine::ScopedLogCapture cap;
        updater().UpdateAssetBundleByLevel(4, true, end, {});
        EXPECT_TRUE(cap->Contains("[UpdateAssetBundleByLevel]没有需要下载的等级[4]资源"));
    }
    AssetBundleManager::IsNeedDownloadAssetBundle = false;
    AddRecord("a.ab", 1, 100, "aaaa");
    updater().UpdateAssetBundleByLevel(1, true, end, {});
    EXPECT_FALSE(updater().DownloadAssetBundleByGroup({"a.ab"}, true, end, {}));
    EXPECT_EQ(ends, (std::vector<int>{5, 2, -1}));
    EXPECT_TRUE(updater().downloadGroupLists.empty());
}

TEST_F(Groups, ResumedBytesCountAtOnceButNotAsSpeed) {
    AddRecord("a.ab", 1, 1000, "aaaa");
    // Leaves a resume record of 500 bytes, as an earlier interrupted run would. The new transfer
    // must then be created with `resume` set.
    fm().TrySaveTempFileData("a.ab", 500);
    DownloadProgress last;
    updater().UpdateAssetBundleByLevel(1, true, {}, Prog([&](int, float p, float s, int64_t n, int64_t t) {
                                           last = {p, s, n, t};
                                       }));
    Frame();
    EXPECT_TRUE(LastFake("a.ab").resume);
    EXPECT_EQ(LastFake("a.ab").size, 1000);
    Frame();
    EXPECT_EQ(last.nowSize, 500);
    EXPECT_EQ(last.downloadSpeed, 0.f);
    // A transfer's progress covers the whole file, resumed part included: 0.6 of 1000 bytes is
    // 600, not 500 plus 600.
    LastFake("a.ab").progress = 0.6f;
    Frame();
    EXPECT_EQ(last.nowSize, 600);
    EXPECT_EQ(last.downloadSpeed, 0.f) << "within the first second the resumed bytes outweigh the fresh ones";
    // 10 fresh bytes a frame from now on; the first one-second sample must not contain the resumed 500.
    int frames = 0;
    // Progress grows by 0.01 of 1000 bytes per 0.1 s frame, which is 100 bytes a second. The limit
    // of 20 frames, or 2 s, ends the loop if no speed ever appears.
    while (last.downloadSpeed == 0.f && frames++ < 20) {
        LastFake("a.ab").progress += 0.01f;
        Frame();
    }
    EXPECT_GT(last.downloadSpeed, 0.f);
    EXPECT_LT(last.downloadSpeed, 100.f);
}

// A client killed between two dictionary writes never hears of its transfers' end: what it had begun must be
// on the disk already, so that the restart resumes partial files and keeps finished ones.
TEST_F(Groups, ATransferBegunBetweenDictionaryWritesHasItsResumeRecordOnTheDiskBeforeItsFirstPoll) {
    // One record more than the foreground limit of ten, so that b10.ab has to start in a later
    // frame than the one that writes the dictionary first.
    for (int i = 0; i < 11; ++i) AddRecord("b" + std::to_string(i) + ".ab", 1, 100, "m" + std::to_string(i));
    updater().UpdateAssetBundleByLevel(1, true, {}, {});
    Frame();
    ASSERT_FALSE(fakes.count("b10.ab")) << "ten at a time";
    Finish("b0.ab", "m0");
    Frame();
    ASSERT_TRUE(fakes.count("b10.ab")) << "the eleventh starts once the first is in";
    const std::string path = DownloadFolder() + "CacheTempFile.json";
    // Stays empty if the transfer is never polled, which the test tells apart from a poll that
    // found no record. Only the first poll seen is kept, since a later write could hide a late
    // record.
    std::optional<bool> onDisk;
    LastFake("b10.ab").onUpdate = [&] {
        if (!onDisk) onDisk = ParseCacheTempFileDict(engine::Files::ReadAllText(path)).count("b10.ab") == 1;
    };
    Frame();
    ASSERT_TRUE(onDisk.has_value());
    EXPECT_TRUE(*onDisk) << "the record was written before the transfer's first poll, not 30 s later";
    auto written = ParseCacheTempFileDict(engine::Files::ReadAllText(path));
    EXPECT_EQ(TextOf(written.at("b10.ab").md5), "m10");
    EXPECT_EQ(written.at("b10.ab").size, 100);
}

// The whole file a kill left at its target before the dictionary recorded it is taken as it is when its MD5
// is the listed one, and fetched otherwise.
TEST_F(Groups, AWholeFileLeftByAKillIsTakenWithoutATransferOnlyWhenItIsTheListedOne) {
    const std::string listed = "hello";  // MD5 5d41402abc4b2a76b9719d911017c592
    struct Case {
        const char* what;
        std::string target;  // bytes at the target, none when empty
        bool partial;        // a partial file beside it
        bool resumeRecord;
        bool taken;
    };
    // The record lists 5 bytes. "jelly" also has 5, so only its MD5 gives it away, while "hello!"
    // has 6. A partial file beside the target forces a transfer even when the target itself
    // matches. The last case shows that the resume record is not needed for taking the file.
    const Case cases[] = {
        {"the listed file after its last move", listed, false, true, true},
        {"an older version of the same size", "jelly", false, true, false},
        {"a target of another size", "hello!", false, true, false},
        {"a partial file still beside it", listed, true, true, false},
        {"its resume record dropped by a later write of the records", listed, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the record under the same name, so the local hash a taken file left in the case
        // before is empty again.
        AddRecord("a.ab", 1, 5, "5d41402abc4b2a76b9719d911017c592");
        fs::create_directories(DownloadFolder());
        fs::remove(DownloadFolder() + "a.ab");
        fs::remove(DownloadFolder() + "a.ab.temp");
        std::ofstream(DownloadFolder() + "a.ab") << c.target;
        if (c.partial) std::ofstream(DownloadFolder() + "a.ab.temp") << "he";
        if (c.resumeRecord) fm().TrySaveTempFileData("a.ab", 0);
        reports.clear();
        updater().UpdateAssetBundleByLevel(1, true, {}, {});
        Frame();
        Frame();
        EXPECT_EQ(fakes.count("a.ab"), c.taken ? 0u : 1u);
        EXPECT_EQ(Committed(Record("a.ab")), c.taken);
        EXPECT_TRUE(reports.empty());
        if (c.taken) {
            EXPECT_TRUE(updater().downloadGroupLists.empty()) << "the group ended";
            EXPECT_EQ(fm().tempFileMgr->cahceDownloadDict.count("a.ab"), 0u) << "its resume record is gone";
            EXPECT_TRUE(Committed(WrittenDict().at("a.ab")));
        } else {
            // When the file is not taken, the transfer is asked to resume exactly if a resume
            // record existed.
            EXPECT_EQ(LastFake("a.ab").resume, c.resumeRecord);
        }
        updater().Stop();
        fakes.clear();
        // Cases share one file manager; a resume record left by a case that was not taken would
        // otherwise change the next one.
        fm().RemoveTempFileData("a.ab");
    }
}

TEST_F(Groups, StopStopsTransfersAndWritesTheDictionary) {
    AddRecord("a.ab", 1, 100, "aaaa");
    AddRecord("b.ab", 1, 100, "bbbb");
    updater().UpdateAssetBundleByLevel(1, false, {}, {});
    // With one download at a time, b.ab stays in the waiting list, so the group is stopped with
    // both running and waiting work.
    updater().SetDownloadSetting(1, 1, 0);
    Frame();
    // Removes the first frame's write, so the file found after Stop was written by Stop.
    fs::remove(DictPath());
    auto* group = updater().GetGroup(2);
    auto* t = static_cast<dltest::FakeTransfer*>(group->downloadDict.at("a.ab")->m_download.get());
    EXPECT_FALSE(t->stopped);
    group->Stop();  // the downloads die with the map; the transfer was told first
    EXPECT_TRUE(fs::exists(DictPath()));
    // A stopped group counts as done even though neither bundle was fetched.
    EXPECT_TRUE(group->IsDone());
    updater().Stop();
    EXPECT_TRUE(updater().downloadGroupLists.empty());
    EXPECT_EQ(updater().GetCurrentDownloadGroupId(), -1);
}

// Each level has one record whose size is a different power of ten, so a sum shows which levels
// went into it: 1110 is levels 1 to 3 without level 0, and 11 is levels 0 and 1.
TEST_F(Groups, SizeQueries) {
    AddRecord("z0.ab", 0, 1, "m");
    AddRecord("o1.ab", 1, 10, "m");
    AddRecord("t2.ab", 2, 100, "m");
    AddRecord("h3.ab", 3, 1000, "m");
    auto& done = fm().fileInfoDict->find("o1.ab").value();
    fm().isDivideAssetBundle = true;
    fm().maxDivideResLevel = 3;
    EXPECT_EQ(updater().GetUpdateSizeByLevel(2), 100);
    EXPECT_EQ(updater().GetUpdateSizeByLevel(1, 3), 1110);
    EXPECT_EQ(updater().GetUpdateSizeByMaxLevel(1), 11);
    EXPECT_EQ(updater().GetAllUpdateSize(), 1111);
    EXPECT_EQ(updater().GetDownLoadPatchSize(), 1) << "no stored finished level: level 0 only";
    DownloadStepCacheManager::SaveFinishByLevel(2);
    // With level 2 stored as finished, the patch covers levels 0 to 2: 1 + 10 + 100 = 111.
    EXPECT_EQ(updater().GetDownLoadPatchSize(), 111);
    done.localHash = done.downloadHash;
    // A record that is up to date drops out of the update size but still counts in the size of all
    // records of its level, which stays 10.
    EXPECT_EQ(updater().GetUpdateSizeByLevel(1), 0);
    EXPECT_EQ(updater().GetAllSizeByLevel(1), 10);
    fm().isDivideAssetBundle = false;
    // Without divided bundles the stored finished level no longer matters, and the size is level
    // 0's again.
    EXPECT_EQ(updater().GetDownLoadPatchSize(), 1);
    engine::ScopedLogCapture cap;
    EXPECT_EQ(updater().GetUpdateSizeByLevel(7), 0);
    EXPECT_TRUE(cap->Contains("[GetUpdateSizeByLevel]没有需要下载的等级[7]资源"));
}

}  // namespace

namespace {

// Downloads are polled, listed and reported in the order they started, not by name.
TEST_F(Groups, FailuresAreReportedInTheOrderTheDownloadsStarted) {
    // Neither sorted nor reversed, so a container ordered by name could not produce this list by
    // chance.
    const std::vector<std::string> names = {"z.ab", "a.ab", "m.ab", "b.ab"};
    for (const auto& n : names) AddRecord(n, 1, 10, "m");
    updater().UpdateAssetBundleByLevel(1, true, {}, {});
    Frame();
    auto* g = updater().GetGroup(2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetDownloadList(), names);
    // The failures are set in reverse, but one frame polls them all, so the reports must follow
    // the start order and not the order in which the transfers ended.
    for (auto it = names.rbegin(); it != names.rend(); ++it) Fail(*it);
    Frame();
    std::vector<std::string> reported;
    for (const auto& r : reports) reported.push_back(r.name);
    EXPECT_EQ(reported, names);
}

TEST_F(Groups, ANameThatWouldLeaveTheDownloadFolderIsReportedNotFetched) {
    AddRecord("../outside.ab", 1, 10, "m");
    AddRecord("fine.ab", 1, 10, "m");
    updater().UpdateAssetBundleByLevel(1, true, {}, {});
    // Capturing starts after the level is queued, so the error must come from the frame in which
    // the name gets its turn.
    engine::ScopedLogCapture cap;
    Frame();
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "unsafe bundle name: ../outside.ab"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].name, "../outside.ab");
    EXPECT_EQ(fakes.count("../outside.ab"), 0u);
    // The refused name does not hold up the group: fine.ab starts in the same frame.
    EXPECT_EQ(fakes.count("fine.ab"), 1u);
}

}  // namespace
