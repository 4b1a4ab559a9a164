/*
 * Runs the file-saving per-frame downloader against a local nginx and a fault-injecting peer, and
 * checks what ends up on disk along with the error, status and MD5 it reports. A test starts a
 * download, then lets the frame loop advance the manual clock and poll Update() until it returns
 * true. Both servers live as long as the suite, so a test that counts requests takes a baseline
 * first. Two later tests work below the driver and hand a YarvDownloadHandler straight to a web
 * request, and the last one polls drivers that were never started.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "net/http/HttpDownloader.h"
#include "net/http/HttpWebRequestDownloader.h"
#include "net/http/YarvDownloadHandler.h"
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
// A file that is missing or can't be opened reads as an empty string, so a comparison with real
// content fails instead of throwing.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

class FileUpdateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new NginxServer();
        peer = new FaultHttpPeer();
    }
    static void TearDownTestSuite() {
        delete server;
        delete peer;
    }
    static NginxServer* server;
    static FaultHttpPeer* peer;
    testsupport::TempDir dir;
    httptest::FrameLoop loop;
};
NginxServer* FileUpdateTest::server = nullptr;
FaultHttpPeer* FileUpdateTest::peer = nullptr;

TEST_F(FileUpdateTest, DownloadsIntoPlaceWithItsMd5AndReplacesTheOldFile) {
    std::string content = testsupport::RandomBytes(70000, 11);
    server->WriteFile("files/lua.zip", content);
    fs::path target = dir / "save/lua.zip";
    fs::create_directories(target.parent_path());
    // With an old file at the target, the final move has to replace something and not just create
    // it.
    std::ofstream(target) << "old";
    HttpDownloaderFileUpdate d({server->Url("files/")});
    d.Download("lua.zip", false, target.string(), 10);
    ASSERT_TRUE(loop.RunUntil([&] { return d.Update(); }, 3000));
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(d.responseCode, 200);
    EXPECT_EQ(d.downloadMD5, testsupport::Md5Hex(content));
    EXPECT_EQ(ReadBytes(target), content);
    EXPECT_FALSE(fs::exists(target.string() + ".temp"));
}

TEST_F(FileUpdateTest, ServerErrorIsRetriedFiveTimesOnEachBaseUrlWithThePauses) {
    std::string a = peer->Url("status/500/fa/");
    std::string b = peer->Url("status/500/fb/");
    // The peer is shared by the suite and keeps its request list, so positions below are counted
    // from here.
    size_t before = peer->Requests().size();
    HttpDownloaderFileUpdate d({a, b});
    engine::ScopedLogCapture cap;
    d.Download("f.bin", false, (dir / "f.bin").string(), 10);
    ASSERT_TRUE(loop.RunUntil([&] { return d.Update(); }, 5000, 0.1f, 1));
    EXPECT_EQ(d.error, "HTTP/1.1 500 Peer Status");
    EXPECT_FALSE(d.CheckIsExistTryDownloadTimes());
    // Two base URLs with five attempts each make ten requests: 0 to 4 go to the first, 5 to 9 to
    // the second.
    auto requests = peer->WaitForRequests(before + 10);
    ASSERT_EQ(requests.size(), before + 10);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(requests[before + i].path, (i < 5 ? "/status/500/fa/" : "/status/500/fb/") + std::string("f.bin"));
    // Pauses of 0+1+2+4+8 s on each base URL.
    EXPECT_GT(loop.elapsed(), 30.0);
    EXPECT_LT(loop.elapsed(), 40.0);  // plus a few frames per request for the answer to arrive
    // The attempt counter starts again on the second base URL: this message is the first base's
    // attempt 0 with no pause, the next one the second base's attempt 4 after 8 s.
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "开始重试:trydownloadTimes=0,waitTimeout=0," + a + "f.bin"));
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "开始重试:trydownloadTimes=4,waitTimeout=8," + b + "f.bin"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "HttpDownloader error: HTTP/1.1 500 Peer Status"));
    EXPECT_FALSE(fs::exists(dir / "f.bin"));
}

TEST_F(FileUpdateTest, RetryAfterAStallStartsTheTemporaryFileEmpty) {
    fs::path target = dir / "flaky.bin";
    HttpDownloaderFileUpdate d({peer->Url("flaky/1/4000/fu/")});
    // The first attempt stops halfway, and with a stall limit of 1 s it is given up soon; the
    // retry gets the whole body.
    d.Download("flaky.bin", false, target.string(), 1);
    ASSERT_TRUE(loop.RunUntil([&] { return d.Update(); }, 3000, 0.1f, 1));
    EXPECT_EQ(d.error, "");
    // A retry that appended would leave 2000 + 4000 = 6000 bytes, and the MD5 would no longer
    // match the body either.
    EXPECT_EQ(ReadBytes(target), FaultHttpPeer::Body(4000)) << "the first attempt's 2000 bytes are not kept";
    EXPECT_EQ(d.downloadMD5, testsupport::Md5Hex(FaultHttpPeer::Body(4000)));
}

TEST_F(FileUpdateTest, ResponseWithoutALengthStopsAtItsFirstBlock) {
    engine::ScopedLogCapture cap;
    fs::path target = dir / "nolen.bin";
    HttpDownloaderFileUpdate d({peer->Url("nolength/3000/")});
    d.Download("nolen.bin", false, target.string(), 10);
    ASSERT_TRUE(loop.RunUntil([&] { return d.Update(); }, 5000, 0.1f, 1));
    // The handler ends the transfer itself, so the driver reports the generic abort text; the
    // reason, a length of 0, is found only in the log.
    EXPECT_EQ(d.error, "The download handler stopped the transfer");
    EXPECT_TRUE(
        cap->Contains(LogLevel::Error, "[YarvDownloadHandler]要下载的文件" + target.string() + "长度是0，下载终止"));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(FileUpdateTest, StopCancelsTheAttemptInFlight) {
    HttpDownloaderFileUpdate d({peer->Url("silent/fs/")});
    d.Download("x.bin", false, (dir / "x.bin").string(), 10);
    loop.Frame();
    EXPECT_FALSE(d.Update());
    EXPECT_EQ(d.state(), DownloaderState::Download);
    d.Stop();
    // Stop() doesn't end the polling by itself: the next Update() returns true and carries the
    // cancel text.
    EXPECT_TRUE(d.Update());
    EXPECT_EQ(d.error, "Download Cancel");
    EXPECT_EQ(engine::WebRequest::ActiveCount(), 0u);
}

TEST(YarvDownloadHandlerTest, LostTemporaryFileLeavesTheOldTargetAndNoMd5) {
    testsupport::TempDir dir;
    NginxServer server;
    server.WriteFile("t.bin", "0123456789");
    fs::path target = dir / "t.bin";
    std::ofstream(target) << "previous";
    auto handler = std::make_shared<YarvDownloadHandler>((dir / "t.bin").string());
    EXPECT_TRUE(fs::exists(target.string() + ".temp"));
    // The constructor has made the temporary file by now. Removing it before the request is sent
    // means the body arrives in full but has nothing to be moved into place from.
    fs::remove(target.string() + ".temp");
    engine::ScopedLogCapture cap;
    auto request = engine::WebRequest::Get(server.Url("t.bin"));
    request->SetDownloadHandler(handler);
    EXPECT_FALSE(request->SendAndWait(5)) << "a body that is not at its target is a failed request";
    EXPECT_TRUE(cap->Contains(LogLevel::Error, target.string() + ".temp临时文件丢失，下载失败"));
    EXPECT_EQ(ReadBytes(target), "previous");
    EXPECT_EQ(handler->md5(), "");
    EXPECT_FALSE(handler->IsDone());
}

TEST(YarvDownloadHandlerTest, AMoveThatFailsIsAFailedDownload) {
    testsupport::TempDir dir;
    NginxServer server;
    server.WriteFile("t.bin", "0123456789");
    // A folder with something in it cannot be replaced by the finished file.
    fs::path target = dir / "t.bin";
    fs::create_directories(target / "inside");
    auto handler = std::make_shared<YarvDownloadHandler>(target.string());
    engine::ScopedLogCapture cap;
    auto request = engine::WebRequest::Get(server.Url("t.bin"));
    request->SetDownloadHandler(handler);
    EXPECT_FALSE(request->SendAndWait(5));
    EXPECT_NE(request->error().find("could not complete"), std::string::npos) << request->error();
    EXPECT_FALSE(handler->IsDone());
    EXPECT_EQ(handler->md5(), "");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(ReadBytes(target.string() + ".temp"), "0123456789") << "the received bytes stay for a retry";
}

TEST(PerFrameDriversTest, UpdateBeforeDownloadIsNotAFinishedDownload) {
    // Nothing is sent here, so the address need not answer. Update() returns true to let a polling
    // loop end, while isDone stays false: a caller must look at isDone or error, not just at the
    // return value.
    HttpDownloaderFileUpdate file({"http://127.0.0.1:1/"});
    EXPECT_TRUE(file.Update());
    EXPECT_EQ(file.error, "Download not started");
    EXPECT_FALSE(file.isDone);
    HttpDownloaderUpdate memory({"http://127.0.0.1:1/"});
    EXPECT_TRUE(memory.Update());
    EXPECT_EQ(memory.error, "Download not started");
    EXPECT_FALSE(memory.isDone);
    HttpWebRequestDownloaderUpdate threaded({"http://127.0.0.1:1/"}, false, 0, 0);
    EXPECT_TRUE(threaded.Update());
    EXPECT_EQ(threaded.error, "Download not started");
    EXPECT_FALSE(threaded.isDone);
}
