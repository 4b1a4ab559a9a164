/*
 * Checks the two in-memory downloaders: HttpDownloaderUpdate, polled once a frame, and
 * HttpDownloader, whose Download() returns a routine for the scheduler. Both work through a list
 * of base URLs, try a stalled one again, and leave the URL that answered at the head of the list
 * for the next download. Nginx serves the good files and the 404s, and the fault peer supplies
 * silence, error statuses, stalls and oversized bodies. Stall limits and pauses are measured in
 * frame seconds from the loop, while the servers answer in real time, so each frame also sleeps a
 * little where an answer is expected.
 */
#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "net/http/HttpDownloader.h"
#include "tests/net/http/FrameLoop.h"
#include "tests/support/nginx/FaultHttpPeer.h"
#include "tests/support/nginx/NginxServer.h"

using namespace YarvGame::Network;
using engine::LogLevel;
using testsupport::FaultHttpPeer;
using testsupport::NginxServer;

namespace {
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
}  // namespace

TEST(DownloadFile, FullUrlAppendsTheFileAndAStampThatChangesEverySecond) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so tm_mon = 2 is March and the stamp
    // begins 202403. Single digits are padded, as in 05, 07 and 09, which keeps the stamp at 14
    // characters.
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    EXPECT_EQ(DownloadFile::TimeStamp(t), "20240305140709");
    t.tm_hour = 2;
    EXPECT_EQ(DownloadFile::TimeStamp(t), "20240305020709") << "a 24-hour clock: 02:07 is not 14:07";

    // Holding the clock keeps the stamp made inside GetFullUrl() and the one computed below in the
    // same second.
    testsupport::ScopedManualClock clock;
    EXPECT_EQ(DownloadFile("web_config.json", false).GetFullUrl("http://h/cfg/"), "http://h/cfg/web_config.json");
    std::time_t now = std::time_t(engine::Time::UtcNowMilliseconds() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    // With an empty file name the base URL is used as it stands, with no slash added, and the
    // stamp of the local time follows as the v parameter.
    EXPECT_EQ(DownloadFile("", true).GetFullUrl("http://h/product"),
              "http://h/product?v=" + DownloadFile::TimeStamp(local));
}

class HttpDownloaderUpdateTest : public ::testing::Test {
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
    httptest::FrameLoop loop;
};
NginxServer* HttpDownloaderUpdateTest::server = nullptr;
FaultHttpPeer* HttpDownloaderUpdateTest::peer = nullptr;

TEST_F(HttpDownloaderUpdateTest, NotFoundEndsInTheFrameTheResponseArrivesWithoutRetry) {
    HttpDownloaderUpdate d({server->BaseUrl()});
    d.Download("no_such.json", false, 10);
    // The download sends at once, not at the first poll; every frame steps the request and then polls it. (How
    // many requests are still active here depends on how fast the near server answered the send.)
    EXPECT_EQ(d.state(), DownloaderState::Download);
    // A nearby server may already have answered while the request was sent; either way the download ends at
    // the first poll after the response is in, and not before.
    bool finished = false;
    for (int i = 0; i < 2000 && !finished; ++i) {
        loop.Frame(0.1f, 1);
        // Read between the step and the poll, so it describes exactly what Update() is about to
        // see. Read after the poll, it could already reflect what Update() itself did to the
        // request.
        bool arrived = engine::WebRequest::ActiveCount() == 0;
        finished = d.Update();
        EXPECT_EQ(finished, arrived) << "frame " << i;
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(d.error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(d.responseCode, 0) << "only a successful response records its status";
    EXPECT_LT(loop.elapsed(), 10.0) << "no stall wait, no retry pause";
    // This count has no baseline, so the test relies on no earlier test having reached the suite's
    // nginx.
    auto log = server->WaitForAccesses(1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(HttpDownloaderUpdateTest, OnlyTheSecondBaseUrlAnswersAndTheNextDownloadStartsThere) {
    server->WriteFile("abc/server_list.json", "[1,2,3]");
    server->WriteFile("abc/notice.json", "{\"n\":1}");
    std::string a = peer->Url("silent/a/");
    std::string b = server->Url("abc/");
    // The third base URL must never be needed: the second one answers first.
    std::string c = "http://127.0.0.1:1/c/";
    HttpDownloaderUpdate d({a, b, c});
    d.Download("server_list.json", false, 1);
    ASSERT_TRUE(loop.RunUntil([&] { return d.Update(); }, 2000));
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(text(d.bytes), "[1,2,3]");
    EXPECT_EQ(d.responseCode, 200);
    // The failed base moves to the back, so {a, b, c} becomes {b, c, a} and the order of the
    // untried ones is kept.
    EXPECT_EQ(d.Urls(), (std::vector<std::string>{b, c, a}));

    // Counts by path prefix, because the peer is shared and its list also holds requests of other
    // tests.
    auto toA = [&] {
        size_t n = 0;
        for (auto& r : peer->Requests()) n += r.path.find("/silent/a/") == 0;
        return n;
    };
    // The peer records requests in real time, which can lag behind the frame clock; this waits up
    // to 250 * 20 ms = 5 s for the fifth.
    for (int i = 0; i < 250 && toA() < 5; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(toA(), 5u) << "five attempts on A";
    double before = loop.elapsed();
    d.Download("notice.json", false, 1);
    ASSERT_TRUE(loop.RunUntil([&] { return d.Update(); }, 2000));
    EXPECT_EQ(text(d.bytes), "{\"n\":1}");
    // A single attempt on A would cost its stall limit of 1 s, so finishing in less shows that B
    // was asked first.
    EXPECT_LT(loop.elapsed() - before, 1.0) << "no stall on A this time";
    // Leaves a stray request to A time to show up before the count is taken again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(toA(), 5u) << "the second download went straight to B";
}

TEST_F(HttpDownloaderUpdateTest, EveryBaseUrlFailingLeavesTheLastOneTriedAtTheHead) {
    std::string a = peer->Url("status/503/x/");
    std::string b = peer->Url("status/503/y/");
    HttpDownloaderUpdate d({a, b});
    d.Download("f.json", false, 10);
    ASSERT_TRUE(loop.RunUntil([&] { return d.Update(); }, 2000));
    EXPECT_EQ(d.error, "HTTP/1.1 503 Peer Status");
    // Only a move to the next URL rotates the list: {a, b} becomes {b, a} when A fails, and B's
    // failure, with no URL left to try, doesn't turn it back.
    EXPECT_EQ(d.Urls(), (std::vector<std::string>{b, a}));
}

TEST_F(HttpDownloaderUpdateTest, ABodyOverTheLimitFailsItsAttemptAndTheNextBaseUrlIsTried) {
    struct Case {
        std::string base;  // of the first base URL, which serves 5000 bytes
        const char* why;
    };
    const Case cases[] = {
        {"ok/5000/", "announced length over the limit"},
        {"nolength/5000/", "no length announced: stopped once the bytes pass the limit"},
    };
    // Exactly as long as the limit set below, which pins the limit as inclusive: 4096 bytes pass
    // and 5000 don't.
    server->WriteFile("small/f.json", std::string(4096, 'x'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const size_t before = peer->Requests().size();
        HttpDownloaderUpdate d({peer->Url(c.base), server->Url("small/")});
        d.SetMaxBytes(4096);
        d.Download("f.json", false, 10);
        ASSERT_TRUE(loop.RunUntil([&] { return d.Update(); }, 2000));
        EXPECT_EQ(d.error, "");
        EXPECT_EQ(d.bytes.size(), 4096u) << "a body of exactly the limit is taken from the second base";
        EXPECT_EQ(peer->Requests().size() - before, 1u) << "an oversized body is not retried on its base";

        // With no second base to fall back on, the size error becomes the result, and bytes stays
        // empty even where part of the body had come in before the stop.
        HttpDownloaderUpdate alone({peer->Url(c.base)});
        alone.SetMaxBytes(4096);
        alone.Download("f.json", false, 10);
        ASSERT_TRUE(loop.RunUntil([&] { return alone.Update(); }, 2000));
        EXPECT_EQ(alone.error, "the body is larger than 4096 bytes");
        EXPECT_TRUE(alone.bytes.empty());
    }
}

TEST_F(HttpDownloaderUpdateTest, SilentServerIsAbandonedAfterTheStallLimitWithThePauseTable) {
    server->WriteFile("good/client_version", "1.2.3");
    std::string silent = peer->Url("silent/sv/");
    HttpDownloaderUpdate d({silent, server->Url("good/")});
    engine::ScopedLogCapture cap;
    d.Download("client_version", false, 10);

    // The first attempt goes out with the download; a later one at the poll after its pause, or, on the next
    // base URL, in the poll that gave up on the last attempt.
    ASSERT_EQ(d.state(), DownloaderState::Download);
    // The schedule is rebuilt from outside, out of state changes and log lines: sends[i] is the
    // frame time at which attempt i went out, and stalls[i] the time at which it was given up. The
    // first send belongs to Download() above, before any frame has run.
    std::vector<double> sends = {loop.elapsed()}, stalls;
    DownloaderState before = d.state();
    size_t warnings = 0;
    // Frames of 0.1 s set the resolution of every time recorded here. The second callback runs
    // after each poll, the finishing one included.
    bool done = loop.RunUntil(
        [&] { return d.Update(); }, 2000, 0.1f, 2,
        [&] {
            size_t w = 0;
            for (auto& line : cap->Texts(LogLevel::Warning))
                w += line.find("error:HttpDownloader timeout") != std::string::npos;
            // One more timeout warning than after the last frame means that this poll gave up on
            // an attempt.
            const bool stalled = w > warnings;
            if (stalled) stalls.push_back(loop.elapsed());
            warnings = w;
            // A retry shows as a change into Download from the waiting state. The move to the next
            // base URL happens within one poll, so the state reads Download before and after it,
            // and only the stall gives that send away.
            if (d.state() == DownloaderState::Download && (before != DownloaderState::Download || stalled))
                sends.push_back(loop.elapsed());
            before = d.state();
        });
    ASSERT_TRUE(done);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(text(d.bytes), "1.2.3");
    ASSERT_EQ(stalls.size(), 5u);
    // Five attempts on the silent server and one on the good one.
    ASSERT_EQ(sends.size(), 6u);
    const double pauses[] = {1, 2, 4, 8};
    for (int i = 0; i < 5; ++i) {
        double stalledAfter = stalls[size_t(i)] - sends[size_t(i)];
        EXPECT_GT(stalledAfter, 10.0);
        // An attempt is given up at the first poll past the limit, so the time may run over 10 s
        // by a few frames but never fall short of it.
        EXPECT_LT(stalledAfter, 10.35);
        if (i < 4) {
            EXPECT_NEAR(sends[size_t(i) + 1] - stalls[size_t(i)], pauses[i], 0.15) << "pause before attempt " << i + 2;
        }
    }
    // Exact equality is right here: both values were taken from elapsed() in the same frame.
    EXPECT_EQ(sends[5], stalls[4]) << "the next base URL starts without a pause";
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "[HttpDownloaderUpdate]" + silent +
                                                     "client_version,error:HttpDownloader timeout,retry:5,TimeOut:10"));
    EXPECT_TRUE(cap->Contains(LogLevel::Normal, "[HttpDownloaderUpdate]开始下载" + silent + "client_version"));
    // Asks for far more requests than will come, so the call ends at its time limit and returns
    // what has arrived.
    EXPECT_EQ(peer->WaitForRequests(1000, 300).size() >= 5, true);
}

TEST_F(HttpDownloaderUpdateTest, StalledAttemptThenARetryThatCompletesReturnsTheRetrysBody) {
    HttpDownloaderUpdate d({peer->Url("flaky/1/3000/retry1/")});
    d.Download("group.json", false, 2);
    ASSERT_TRUE(loop.RunUntil([&] { return d.Update(); }, 2000, 0.1f, 1));
    EXPECT_EQ(d.error, "");
    // Exactly the retry's 3000 bytes: what the stalled attempt had received must not stand in
    // front of them.
    EXPECT_EQ(text(d.bytes), FaultHttpPeer::Body(3000));
}

TEST_F(HttpDownloaderUpdateTest, StopCancelsOnlyARequestInFlight) {
    HttpDownloaderUpdate d({peer->Url("silent/stop/")});
    d.Download("x", false, 0.3f);
    EXPECT_EQ(d.state(), DownloaderState::Download) << "the first attempt goes out at once";
    // After a stall the next attempt waits out its pause: nothing is in flight, and a stop leaves it be.
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            d.Update();
            return d.state() == DownloaderState::Wait;
        },
        100));
    // In the pause there is no request to cancel, so this stop has no lasting effect: the loop
    // below still sees the next attempt go out. A caller that wants to end the download has to
    // stop it during Download.
    d.Stop();
    EXPECT_EQ(d.state(), DownloaderState::Wait);
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            d.Update();
            return d.state() == DownloaderState::Download;
        },
        100));
    loop.Frame();
    EXPECT_FALSE(d.Update());
    d.Stop();
    EXPECT_EQ(engine::WebRequest::ActiveCount(), 0u);
    EXPECT_TRUE(d.Update());
    EXPECT_EQ(d.error, "Download Cancel");
}

TEST_F(HttpDownloaderUpdateTest, TimeScaleZeroFreezesTheStallClock) {
    HttpDownloaderUpdate d({peer->Url("silent/frozen/")});
    d.Download("x", false, 1);
    engine::Time::SetTimeScale(0);
    // 100 frames of 0.1 s make 10 s against a stall limit of 1 s. No real sleep is needed, since
    // the peer never answers.
    bool ended = loop.RunUntil([&] { return d.Update(); }, 100, 0.1f, 0);
    EXPECT_FALSE(ended);
    EXPECT_EQ(d.state(), DownloaderState::Download) << "still the first attempt after 10 s of frames";
    // The time scale is global, so it must be put back for the tests that follow. The checks above
    // are EXPECTs, which don't leave the function before this line.
    engine::Time::SetTimeScale(1);
    d.Stop();
}

TEST(HttpDownloaderUpdateErrors, NoBaseUrlIsAnInvalidOperation) {
    // An empty list is refused by a throw in Download() itself; the routine form instead ends
    // normally with an error text.
    HttpDownloaderUpdate d({});
    EXPECT_THROW(d.Download("x", false, 10), engine::InvalidOperationException);
}

namespace {
// Runs a routine form download frame by frame; false when `maxFrames` ran out.
bool RunRoutine(httptest::FrameLoop& loop, engine::Routine routine, int maxFrames) {
    // A static gives the scheduler a host address that stays valid after this function returns.
    static int host;
    auto handle = engine::RoutineScheduler::Start(&host, std::move(routine));
    for (int i = 0; i < maxFrames && handle.IsRunning(); ++i) {
        // Requests step first and routines resume after them, so a routine sees a response in the
        // frame it arrives.
        loop.Frame(0.1f, 1);
        engine::RoutineScheduler::ResumeAll();
    }
    // Read before Reset(), so the answer is about the routine's own end and not about the
    // scheduler being cleared.
    bool ended = !handle.IsRunning();
    engine::RoutineScheduler::Reset();
    return ended;
}
}  // namespace

TEST_F(HttpDownloaderUpdateTest, RoutineFormEndsANotFoundAfterOneAttemptAndKeepsTheWorkingUrlFirst) {
    server->WriteFile("rt/a.json", "{}");
    HttpDownloader d({server->Url("rt/missing/"), server->Url("rt/")});
    // Nginx is shared by the suite, so accesses are counted from here: one 404 and one success
    // make two.
    size_t before = server->AccessLog().size();
    ASSERT_TRUE(RunRoutine(loop, d.Download("a.json", 10), 2000));
    EXPECT_TRUE(d.isDone);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(text(d.bytes), "{}");
    EXPECT_EQ(server->WaitForAccesses(before + 2).size(), before + 2) << "one attempt on the failing URL";
    EXPECT_EQ(d.Urls().front(), server->Url("rt/"));

    HttpDownloader single({server->Url("rt/missing/")});
    ASSERT_TRUE(RunRoutine(loop, single.Download("a.json", 10), 2000));
    EXPECT_EQ(single.error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(single.responseCode, 404) << "the routine form records the status of a failure too";
}

TEST_F(HttpDownloaderUpdateTest, RoutineFormRetriesAStallOnTheSameUrl) {
    HttpDownloader d({peer->Url("flaky/1/2000/rt/")});
    ASSERT_TRUE(RunRoutine(loop, d.Download("b", 2), 2000));
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(text(d.bytes), FaultHttpPeer::Body(2000));

    // No base URL at all: the routine ends within a few frames with isDone set and an error. In
    // this form isDone means that the routine is over, not that it succeeded.
    HttpDownloader none({});
    ASSERT_TRUE(RunRoutine(loop, none.Download("b", 10), 10));
    EXPECT_TRUE(none.isDone);
    EXPECT_EQ(none.error, "Queue empty.");
}
