/*
 * Exercises the downloader that writes to disk on its own thread, along with its per-frame driver,
 * the registry of running downloads and the MD5 follower. CheckBreakpointResume() weighs the .temp
 * file against the expected size and picks between resuming, starting over and finishing without a
 * request; TryDownload() then starts the transfer. The driver makes these calls from Update(), and
 * some tests make them directly. Frame time and the thread run independently, so whatever the
 * thread does is awaited in real time with WaitFor(). The registry is static, and the fixture
 * clears it before and after each test.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "net/http/FileHash.h"
#include "net/http/HttpWebRequestDownloader.h"
#include "tests/net/http/FrameLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/nginx/FaultHttpPeer.h"
#include "tests/support/nginx/NginxServer.h"

using namespace YarvGame::Network;
using engine::LogLevel;
using testsupport::FaultHttpPeer;
using testsupport::NginxServer;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders as well. Some tests use that to turn the target itself into a folder
// with content, by writing to target / "keep.txt".
void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Measures real time on the steady clock, not the manual one, because the download thread moves on
// without frames. The condition is tested before the deadline, so it gets at least one look.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 5000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A driver with its callbacks recorded.
struct Driven {
    HttpWebRequestDownloaderUpdate driver;
    std::vector<int64_t> starts;
    int exceptions = 0;
    Driven(std::vector<std::string> urls, bool reuse, int64_t size, int32_t speed = 0)
        : driver(urls, reuse, size, speed) {
        // Both callbacks hold this object's address, so a Driven must stay where it was made and
        // not be copied or moved. starts collects the byte positions that attempts resume from,
        // and exceptions counts the attempts that were broken off.
        driver.RegisterDownloadExceptionCallback([this] { ++exceptions; }, [this](int64_t s) { starts.push_back(s); });
    }
};

}  // namespace

class ThreadedDownloaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new NginxServer();
        content = testsupport::RandomBytes(1000, 42);
        server->WriteFile("bundles/a.ab", content);
    }
    static void TearDownTestSuite() { delete server; }
    // Entries are keyed by the bundle name, and the tests reuse names such as a.ab, so one left by
    // an earlier test could be taken for a running download.
    void SetUp() override { MultiThreadDownloadMgr::Clear(); }
    void TearDown() override { MultiThreadDownloadMgr::Clear(); }
    size_t Accesses() const { return server->AccessLog().size(); }

    static NginxServer* server;
    static std::string content;
    testsupport::TempDir dir;
    httptest::FrameLoop loop;
};
NginxServer* ThreadedDownloaderTest::server = nullptr;
std::string ThreadedDownloaderTest::content;

TEST_F(ThreadedDownloaderTest, PartialTemporaryFileResumesWithARangeRequest) {
    fs::path target = dir / "dl/a.ab";
    // 300 of the 1000 expected bytes are there, so the attempt asks for the rest with bytes=300-
    // and the server answers 206.
    WriteBytes(target.string() + ".temp", content.substr(0, 300));
    size_t before = Accesses();
    Driven d({server->Url("bundles/")}, true, 1000);
    engine::ScopedLogCapture cap;
    d.driver.Download("a.ab", false, target.string(), 10);
    ASSERT_TRUE(loop.RunUntil([&] { return d.driver.Update(); }, 3000, 0.02f, 1));
    EXPECT_EQ(d.driver.error, "");
    EXPECT_EQ(d.starts, std::vector<int64_t>{300});
    // The digest covers the whole file, including the 300 bytes that no request of this run
    // delivered.
    EXPECT_EQ(d.driver.downloadMD5, testsupport::Md5Hex(content));
    EXPECT_EQ(ReadBytes(target), content);
    EXPECT_FALSE(fs::exists(target.string() + ".temp"));
    auto log = server->WaitForAccesses(before + 1);
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back().range, "bytes=300-");
    EXPECT_EQ(log.back().status, 206);
    EXPECT_TRUE(cap->Contains("临时文件资源:" + target.string() + ".temp没有下载完成，采用断点续传，起始位置:300"));
    // The driver can report success while the thread is still winding down; waiting here keeps it
    // from outliving the test's folder.
    EXPECT_TRUE(WaitFor([&] { return !d.driver.currentDownloader()->ThreadRunning(); }));
}

TEST_F(ThreadedDownloaderTest, CompleteTemporaryFileIsFinishedWithoutARequest) {
    fs::path target = dir / "dl/a.ab";
    WriteBytes(target, "old version");
    WriteBytes(target.string() + ".temp", content);
    size_t before = Accesses();
    Driven d({server->Url("bundles/")}, true, 1000);
    d.driver.Download("a.ab", false, target.string(), 10);
    EXPECT_FALSE(d.driver.Update()) << "the first frame only starts the attempt";
    ASSERT_TRUE(loop.RunUntil([&] { return d.driver.Update(); }, 3000, 0.02f, 1));
    // The start callback gets the full length: all 1000 bytes were found on disk and nothing was
    // left to fetch.
    EXPECT_EQ(d.starts, std::vector<int64_t>{1000});
    EXPECT_EQ(d.driver.downloadMD5, testsupport::Md5Hex(content));
    EXPECT_EQ(ReadBytes(target), content);
    // Leaves a request sent by mistake time to reach the access log.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(Accesses(), before) << "no request was sent";
}

// The download thread's boundary logs what its body raised once, naming the kind, and the thread ends normally.
TEST_F(ThreadedDownloaderTest, AnEngineErrorOnTheDownloadThreadIsLoggedOnceWithItsKind) {
    fs::path target = dir / "dl/a.ab";
    WriteBytes(target / "occupied", "x");  // a folder that the finished file cannot replace
    WriteBytes(target.string() + ".temp", content);
    Driven d({server->Url("bundles/")}, true, 1000);
    engine::ScopedLogCapture cap;
    d.driver.Download("a.ab", false, target.string(), 10);
    // A single poll starts the attempt. With no further polls the driver can't retry, so the
    // exception below is logged by one thread only.
    d.driver.Update();
    ASSERT_TRUE(WaitFor([&] {
        const auto& current = d.driver.currentDownloader();
        return current && !current->ThreadRunning() && cap->Count(LogLevel::Exception) > 0;
    }));
    EXPECT_EQ(cap->Count(LogLevel::Exception), 1u);
    EXPECT_TRUE(cap->Contains(LogLevel::Exception, "IOException: Cannot move '" + target.string() + ".temp' to '"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "资源下载失败:"));
}

TEST_F(ThreadedDownloaderTest, TemporaryFileLongerThanExpectedOrUnusableStartsOverFromZero) {
    // Each case has a different reason to drop the temporary file: 1200 bytes are more than the
    // expected 1000, a size of 0 gives nothing to compare with, and the last one holds a valid
    // prefix of 500 bytes but reuse is switched off.
    struct Case {
        std::string name;
        bool reuse;
        int64_t expected;
        std::string temp;
    };
    for (const auto& c : std::vector<Case>{{"longer", true, 1000, std::string(1200, 'x')},
                                           {"no expected size", true, 0, std::string(10, 'x')},
                                           {"reuse not allowed", false, 1000, content.substr(0, 500)}}) {
        SCOPED_TRACE(c.name);
        // The rounds all ask for a.ab, and the registry keeps the first entry under a name.
        MultiThreadDownloadMgr::Clear();
        fs::path target = dir / ("dl/" + c.name + "/a.ab");
        WriteBytes(target.string() + ".temp", c.temp);
        size_t before = Accesses();
        Driven d({server->Url("bundles/")}, c.reuse, c.expected);
        d.driver.Download("a.ab", false, target.string(), 10);
        ASSERT_TRUE(loop.RunUntil([&] { return d.driver.Update(); }, 3000, 0.02f, 1));
        EXPECT_EQ(d.driver.error, "");
        // The start callback stays silent for a download from zero; it reports resumed positions
        // only.
        EXPECT_TRUE(d.starts.empty());
        EXPECT_EQ(ReadBytes(target), content);
        auto log = server->WaitForAccesses(before + 1);
        ASSERT_EQ(log.size(), before + 1);
        EXPECT_EQ(log.back().range, "");
        EXPECT_TRUE(WaitFor([&] { return !d.driver.currentDownloader()->ThreadRunning(); }));
    }
}

TEST_F(ThreadedDownloaderTest, ServerThatIgnoresRangeStillGivesTheRightFile) {
    fs::path target = dir / "dl/a.ab";
    WriteBytes(target.string() + ".temp", std::string(300, '\0'));  // not even a prefix of the file
    Driven d({server->NoRangeUrl("bundles/")}, true, 1000);
    d.driver.Download("a.ab", false, target.string(), 10);
    // The server sends all 1000 bytes despite the range. Appending them to the 300 zeros would
    // give 1300 bytes, so the right content shows that the file was begun again.
    ASSERT_TRUE(loop.RunUntil([&] { return d.driver.Update(); }, 3000, 0.02f, 1));
    EXPECT_EQ(d.driver.error, "");
    EXPECT_EQ(d.driver.downloadMD5, testsupport::Md5Hex(content));
    EXPECT_EQ(ReadBytes(target), content);
}

TEST_F(ThreadedDownloaderTest, RangeNotSatisfiableForAFileAlreadyWholeCountsAsComplete) {
    // The driver never asks this (a whole file is finished without a request); a caller that does not
    // know the size still ends with the file instead of an error.
    fs::path target = dir / "dl/a.ab";
    WriteBytes(target.string() + ".temp", content);
    auto d = std::make_shared<HttpWebRequestDownloader>(target.string(), server->Url("bundles/a.ab"), 0);
    int64_t size = 0;
    // The claimed size of 5000 makes the whole file look partial, so the request asks for bytes
    // from 1000 on, which a file of 1000 bytes can't satisfy.
    ASSERT_TRUE(d->CheckBreakpointResume(true, 5000, size));
    EXPECT_EQ(size, 1000);
    d->TryDownload();
    ASSERT_TRUE(WaitFor([&] { return d->IsDone(); }));
    EXPECT_EQ(d->md5(), testsupport::Md5Hex(content));
    EXPECT_EQ(ReadBytes(target), content);
    EXPECT_TRUE(WaitFor([&] { return !d->ThreadRunning(); }));
}

TEST_F(ThreadedDownloaderTest, LargeFilesHashRightFromScratchAndFromAResumedPrefix) {
    // Several read blocks of the hashing thread, and a resumed prefix that ends inside one of them.
    std::string big = testsupport::RandomBytes(3'500'000, 9);
    server->WriteFile("bundles/large.ab", big);
    for (int64_t kept : {int64_t(0), int64_t(2'600'001)}) {
        SCOPED_TRACE(kept);
        MultiThreadDownloadMgr::Clear();
        // Each round has its own folder, so the run that resumes can't meet the file finished by
        // the one from scratch.
        fs::path target = dir / ("dl/" + std::to_string(kept) + "/large.ab");
        if (kept) WriteBytes(target.string() + ".temp", big.substr(0, size_t(kept)));
        Driven d({server->Url("bundles/")}, true, int64_t(big.size()));
        d.driver.Download("large.ab", false, target.string(), 10);
        ASSERT_TRUE(loop.RunUntil([&] { return d.driver.Update(); }, 5000, 0.02f, 1));
        EXPECT_EQ(d.driver.error, "");
        EXPECT_EQ(d.driver.downloadMD5, testsupport::Md5Hex(big));
        EXPECT_EQ(ReadBytes(target), big);
        EXPECT_TRUE(WaitFor([&] { return !d.driver.currentDownloader()->ThreadRunning(); }));
    }
}

TEST_F(ThreadedDownloaderTest, AFileThatCannotBePutInPlaceIsAFailedDownload) {
    // A folder with content where the file belongs: the move fails.
    fs::path target = dir / "dl/a.ab";
    WriteBytes(target / "keep.txt", "in the way");
    auto d = std::make_shared<HttpWebRequestDownloader>(target.string(), server->Url("bundles/a.ab"), 0);
    int64_t size = 0;
    engine::ScopedLogCapture cap;
    // True means that a request is needed and TryDownload() has to follow.
    ASSERT_TRUE(d->CheckBreakpointResume(false, 1000, size));
    d->TryDownload();
    ASSERT_TRUE(WaitFor([&] { return !d->ThreadRunning(); }));
    EXPECT_TRUE(d->HasError());
    EXPECT_FALSE(d->IsDone());
    EXPECT_EQ(d->md5(), "") << "no MD5 for a file that is not at its target";
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "资源下载失败:" + server->Url("bundles/a.ab")));
    EXPECT_EQ(ReadBytes(target.string() + ".temp"), content) << "the received bytes stay for another attempt";

    // The same when an already complete temporary file is finished without a request.
    auto again = std::make_shared<HttpWebRequestDownloader>(target.string(), server->Url("bundles/a.ab"), 0);
    // False means that there is nothing to request: the call itself sets the finishing of the
    // complete temporary file going, so no TryDownload() follows. The move fails on the same
    // folder as before.
    ASSERT_FALSE(again->CheckBreakpointResume(true, 1000, size));
    ASSERT_TRUE(WaitFor([&] { return !again->ThreadRunning(); }));
    EXPECT_TRUE(again->HasError());
    EXPECT_FALSE(again->IsDone());
}

TEST(Md5FollowerTest, HashesWhatTheWriterReportsAndStartsOverWithIt) {
    testsupport::TempDir dir;
    const std::string path = (dir / "f.bin").string();
    const std::string first = testsupport::RandomBytes(2'500'000, 4);
    const std::string second = testsupport::RandomBytes(1'200'000, 5);
    {
        WriteBytes(path, first);
        Md5Follower follower(path);
        // Reported in uneven steps, as a transfer's blocks arrive.
        for (int64_t at : {int64_t(1), int64_t(70'000), int64_t(1'048'577), int64_t(2'000'000)}) follower.Written(at);
        EXPECT_EQ(follower.Finish(int64_t(first.size())), testsupport::Md5Hex(first));
    }
    {
        WriteBytes(path, first);
        Md5Follower follower(path);
        follower.Written(int64_t(first.size()));
        // Gives the follower a chance to hash some of the first content, so that Restart() has
        // something to throw away.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        WriteBytes(path, second);  // the writer started over
        // Comes after the file has been rewritten, so whatever is read from here on is the second
        // content, which is also shorter: 1.2 million bytes in place of 2.5 million.
        follower.Restart();
        EXPECT_EQ(follower.Finish(int64_t(second.size())), testsupport::Md5Hex(second));
    }
    {
        // More bytes claimed than the file holds, or a file that is not there: nothing, not a wrong digest.
        WriteBytes(path, second);
        Md5Follower follower(path);
        EXPECT_EQ(follower.Finish(int64_t(second.size()) + 1), std::nullopt);
        Md5Follower missing((dir / "missing.bin").string());
        // Even a length of 0 gives no digest when the file is missing; the MD5 of empty input
        // would pass for a real result.
        EXPECT_EQ(missing.Finish(0), std::nullopt);
    }
}

TEST_F(ThreadedDownloaderTest, StopDuringATransferKeepsThePartialTemporaryFile) {
    std::string big = testsupport::RandomBytes(400000, 3);
    server->WriteFile("bundles/big.ab", big);
    fs::path target = dir / "dl/big.ab";
    // The slow URL stretches the transfer, so the stop below falls in the middle of it.
    Driven d({server->SlowUrl("bundles/")}, true, int64_t(big.size()));
    d.driver.Download("big.ab", false, target.string(), 10);
    ASSERT_TRUE(
        loop.RunUntil([&] { return d.driver.Update() || d.driver.GetDownloadProgress() > 0.1f; }, 3000, 0.02f, 5));
    // An own reference keeps the downloader alive, whatever the driver does with its pointer after
    // the stop.
    auto downloader = d.driver.currentDownloader();
    d.driver.Stop();
    // A stop goes through the exception callback as well, once.
    EXPECT_EQ(d.exceptions, 1);
    EXPECT_TRUE(d.driver.Update());
    EXPECT_EQ(d.driver.error, "Download Cancel");
    ASSERT_TRUE(WaitFor([&] { return !downloader->ThreadRunning(); }, 3000)) << "the thread ends before its next chunk";
    EXPECT_FALSE(downloader->HasError()) << "a stop is not a failure";
    std::string partial = ReadBytes(target.string() + ".temp");
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), big.size());
    // A later run resumes from the length of this file alone, so what is kept must be an exact
    // prefix.
    EXPECT_EQ(partial, big.substr(0, partial.size()));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ThreadedDownloaderTest, NotFoundStallsFiveTimesThenFailsForGood) {
    fs::path target = dir / "dl/none.ab";
    Driven d({server->Url("bundles/")}, true, 1000);
    engine::ScopedLogCapture cap;
    d.driver.Download("none.ab", false, target.string(), 1);
    ASSERT_TRUE(loop.RunUntil([&] { return d.driver.Update(); }, 3000, 0.1f, 1));
    // The driver doesn't pass the 404 on: the failed thread brings no progress, so each attempt
    // runs into the 1 s stall limit and the last one ends as a timeout.
    EXPECT_EQ(d.driver.error, "HttpDownloader timeout");
    EXPECT_FALSE(d.driver.CheckIsExistTryDownloadTimes());
    // One call for each of the five attempts, the final one included.
    EXPECT_EQ(d.exceptions, 5);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "资源下载失败:" + server->Url("bundles/none.ab")));
    EXPECT_EQ(cap->Count(LogLevel::Warning) > 0, true);
    EXPECT_TRUE(cap->Contains(LogLevel::Warning,
                              "开始重试:trydownloadTimes=4,waitTimeout=8," + server->Url("bundles/none.ab")));
}

// A bundle in a folder must be found in the registry under the name the driver was asked for, like a
// plain one; two bundles of the same file name in different folders must not share an entry.
class ThreadedDownloaderWaitTest : public ThreadedDownloaderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ThreadedDownloaderWaitTest, RetryWhileTheOldThreadIsBlockedWaitsInOneSecondStepsAtMostThirty) {
    FaultHttpPeer peer;
    const std::string name = GetParam();
    fs::path target = dir / "dl" / name;
    // The peer announces 1000 bytes, sends 100 and then falls silent with the connection open, so
    // the thread stays blocked in its read.
    Driven d({peer.Url("stall/1000/100/")}, true, 1000);
    engine::ScopedLogCapture cap;
    d.driver.Download(name, false, target.string(), 1);
    ASSERT_FALSE(d.driver.Update());
    // Held here so that the first downloader can still be compared and examined after the driver
    // has moved on to the second.
    auto first = d.driver.currentDownloader();
    ASSERT_TRUE(first);
    // Let the first transfer reach its stall (100 bytes written, then silence) before any frame passes.
    ASSERT_TRUE(WaitFor([&] { return first->DownloadedLength() == 100; }));
    // Run until the second attempt has its own downloader.
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            d.driver.Update();
            return d.driver.currentDownloader() != first;
        },
        5000, 0.1f, 1));
    size_t waits = 0;
    for (auto& line : cap->Texts(LogLevel::Warning))
        waits += line.find("由于下载线程还未结束，需要等待...") != std::string::npos;
    // The new attempt waits for the old thread in steps of one second and gives up waiting after
    // 30 of them; only then is the old thread disposed of.
    EXPECT_EQ(waits, 30u);
    // The blocked thread was disposed of by force: it ends as a cancellation, not a failure.
    ASSERT_TRUE(WaitFor([&] { return !first->ThreadRunning(); }, 3000));
    EXPECT_FALSE(first->HasError());
    EXPECT_EQ(peer.WaitForRequests(2).size(), 2u);
    // The 100 bytes written before the stall survive the forced end, and the second attempt
    // continues behind them.
    EXPECT_EQ(peer.Requests()[1].range, "bytes=100-");
    auto second = d.driver.currentDownloader();
    d.driver.Stop();
    // Stop() doesn't wake a thread that is blocked on a silent connection, so it has to be
    // disposed of before the peer goes away.
    second->Dispose();  // what the next attempt would do after its waits
    EXPECT_TRUE(WaitFor([&] { return !second->ThreadRunning(); }, 3000));
    // The driver's downloader keeps the folder in its name, as in lvl/held.ab. That name is the
    // registry key, so cutting it to held.ab would make the wait above miss the running thread.
    EXPECT_EQ(first->FileName(), name);
}

INSTANTIATE_TEST_SUITE_P(Names, ThreadedDownloaderWaitTest, ::testing::Values("held.ab", "lvl/held.ab"),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so a
                             // parameter such as lvl/held.ab can't serve as its own name.
                             return std::string(info.param).find('/') == std::string::npos ? std::string("AtTheTop")
                                                                                           : std::string("InAFolder");
                         });

TEST(ThreadedDownloaderSpeed, LimitIntervalHonoursEveryLimit) {
    struct Case {
        int32_t speed;
        int32_t interval;
    };
    // The interval is the time in milliseconds for one chunk of 4096 bytes, rounded up so that the
    // limit is never exceeded: 4096 * 1000 / 10000 = 409.6 becomes 410, and 1048576 bytes per
    // second give 3.9, so 4.
    for (auto c : std::vector<Case>{{1048576, 4}, {40960, 100}, {10000, 410}, {4000, 1024}, {4096000, 1}, {1, 4096000}})
        EXPECT_EQ(HttpWebRequestDownloader::IntervalForSpeed(c.speed), c.interval) << c.speed;
    // A speed of 0 can't go through that division and gets a fixed value.
    EXPECT_EQ(HttpWebRequestDownloader("/tmp/x", "http://127.0.0.1/", 0).InternalTime(), 50);
}

TEST(ThreadedDownloaderSpeed, LimitedTransferTakesAtLeastItsChunkIntervals) {
    NginxServer server;
    // Five chunks of 4096 bytes. At 40960 bytes per second each pause is 100 ms, and five chunks
    // have four pauses between them, which gives the lower bound of 400 ms below.
    std::string data = testsupport::RandomBytes(5 * 4096, 8);
    server.WriteFile("s.bin", data);
    testsupport::TempDir dir;
    auto d = std::make_shared<HttpWebRequestDownloader>((dir / "s.bin").string(), server.Url("s.bin"), 40960);
    int64_t size = 0;
    ASSERT_TRUE(d->CheckBreakpointResume(true, int64_t(data.size()), size));
    // Taken before the thread starts, so the measured time can't miss the first chunk.
    auto start = std::chrono::steady_clock::now();
    d->TryDownload();
    ASSERT_TRUE(WaitFor([&] { return d->IsDone(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400)) << "4 pauses of 100 ms";
    EXPECT_EQ(d->md5(), testsupport::Md5Hex(data));
    EXPECT_TRUE(WaitFor([&] { return !d->ThreadRunning(); }));
}

TEST(MultiThreadDownloadMgrTest, RegistryKeepsTheFirstEntryAndForgetsReleasedDownloaders) {
    MultiThreadDownloadMgr::Clear();
    auto a = std::make_shared<HttpWebRequestDownloader>("/tmp/yarv-none/x.ab", "http://127.0.0.1:1/x.ab", 0);
    auto b = std::make_shared<HttpWebRequestDownloader>("/tmp/yarv-none/x.ab", "http://127.0.0.1:1/x.ab", 0);
    MultiThreadDownloadMgr::Add("x.ab", a);
    // Neither this second entry under a taken name nor the empty name after it is stored, so the
    // size stays 1 and the name still leads to the first downloader.
    MultiThreadDownloadMgr::Add("x.ab", b);
    MultiThreadDownloadMgr::Add("", b);
    EXPECT_EQ(MultiThreadDownloadMgr::downloadDict().size(), 1u);
    EXPECT_EQ(MultiThreadDownloadMgr::downloadDict()["x.ab"].lock(), a);
    EXPECT_TRUE(MultiThreadDownloadMgr::IsExistDownload("x.ab"));
    MultiThreadDownloadMgr::ForceDispose("x.ab");  // no thread: nothing to dispose of
    EXPECT_FALSE(a->IsDispose());
    a->DisposeFileStream();
    // The lookup does the cleaning: it finds a downloader that has released its file, answers no
    // and drops the entry, which is why the registry is empty on the next line.
    EXPECT_FALSE(MultiThreadDownloadMgr::IsExistDownload("x.ab"));
    EXPECT_TRUE(MultiThreadDownloadMgr::downloadDict().empty()) << "a released downloader's entry is removed";
    EXPECT_FALSE(MultiThreadDownloadMgr::IsExistDownload("other"));
    MultiThreadDownloadMgr::Add("y.ab", b);
    // Drops the last reference. The registry holds weak pointers, so the entry is still there but
    // leads to nothing.
    b.reset();
    EXPECT_FALSE(MultiThreadDownloadMgr::IsExistDownload("y.ab")) << "the registry does not keep a downloader alive";
    MultiThreadDownloadMgr::Clear();
}

TEST(HttpWebRequestDownloaderTest, TryDownloadRefusesAStoppedDownloader) {
    engine::ScopedLogCapture cap;
    // Backslashes are turned into slashes first, so the file name can be taken from behind the
    // last one even for a Windows path.
    auto d = std::make_shared<HttpWebRequestDownloader>("C:\\data\\x.ab", "http://127.0.0.1:1/x.ab", 0);
    EXPECT_EQ(d->SaveFilePath(), "C:/data/x.ab");
    EXPECT_EQ(d->FileName(), "x.ab");
    d->Stop();
    d->TryDownload();
    // The refusal comes before a thread is created; the log line names the three flags, and here
    // only m_Stop is the obstacle.
    EXPECT_FALSE(d->GetThread());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "m_Stop=True,m_InitOk=True,m_IsDone=False,参数存在问题"));
}

TEST(MultiThreadDownloadMgrScripts, ScriptsSeeTheRegistry) {
    MultiThreadDownloadMgr::Clear();
    engine::LuaState lua;
    lua.PublishClasses();
    // The script takes one downloader through the registry. rawequal asks for the very same Lua
    // object back from downloadDict, which a new wrapper around the same downloader would not be.
    // s.ab leaves through Remove and t.ab through Clear, so both ways out are covered, and no
    // thread is ever started.
    lua.DoString(R"(
        local M = YarvGame.Network.MultiThreadDownloadMgr
        d = YarvGame.Network.HttpWebRequestDownloader.New("/tmp/yarv-none/s.ab", "http://127.0.0.1:1/s.ab", 0)
        M.Add("s.ab", d)
        present = M.IsExistDownload("s.ab")
        entry = M.downloadDict["s.ab"]
        same = rawequal(entry, d)
        M.ForceDispose("s.ab")
        M.Remove("s.ab")
        after = M.IsExistDownload("s.ab")
        M.Add("t.ab", d)
        M.Clear()
        cleared = M.downloadDict["t.ab"] == nil
        progress = d.progress
    )");
    EXPECT_TRUE(lua.GetPath("present").AsBool());
    EXPECT_TRUE(lua.GetPath("same").AsBool());
    EXPECT_FALSE(lua.GetPath("after").AsBool());
    EXPECT_TRUE(lua.GetPath("cleared").AsBool());
    EXPECT_EQ(lua.GetPath("progress").AsNumber(), 0);
}
