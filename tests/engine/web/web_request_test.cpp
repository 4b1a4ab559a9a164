/*
 * Sends requests that a frame loop drives in small steps, and checks what reaches the caller as
 * they finish, fail, stall or are aborted. The usual path is to send, let PumpUntil step the
 * shared transfers until the operation is done, and then read the status, the error and the
 * handler's content. Recorder takes the handler's place where the order or size of the deliveries
 * matters. The fixture's tests share one nginx server, while those that need a faulty connection
 * start a peer of their own. Active requests are counted together, so a request left running by
 * one test would upset the counts in another.
 */
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "engine/time/Time.h"
#include "engine/web/CurlGlobal.h"
#include "engine/web/WebRequest.h"
#include "tests/support/TempDir.h"
#include "tests/support/nginx/FaultHttpPeer.h"
#include "tests/support/nginx/NginxServer.h"

using namespace engine;
using testsupport::FaultHttpPeer;
using testsupport::NginxServer;

namespace {

// Steps the shared pump as the frame loop would, in real time, until `done` or the bound.
template <typename Pred>
bool PumpUntil(Pred done, int timeoutMs = 5000) {
    // A steady clock keeps the bound right even if the system time is changed meanwhile.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that already holds returns true without
    // a step. It runs once per round, which lets a caller take samples inside it.
    while (!done()) {
        // Giving up does not end the request: it stays active until something else finishes or
        // aborts it.
        if (std::chrono::steady_clock::now() > deadline) return false;
        WebRequest::StepAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Writes down the calls a handler receives. A run of data blocks becomes a single "data" entry,
// because the number of blocks depends on how the network splits the body.
struct Recorder : DownloadHandlerScript {
    using DownloadHandlerScript::DownloadHandlerScript;
    std::vector<std::string> events;
    std::string body;
    size_t largestBlock = 0;
    // The default is never reached in practice, so a recorder accepts everything unless a test
    // lowers it.
    size_t stopAfter = SIZE_MAX;
    bool ReceiveData(const uint8_t* data, size_t length) override {
        if (events.empty() || events.back() != "data") events.push_back("data");
        body.append(reinterpret_cast<const char*>(data), length);
        largestBlock = std::max(largestBlock, length);
        // The block that reaches the limit has already been appended when false is returned, so
        // the body includes it.
        return body.size() < stopAfter;
    }
    void ReceiveContentLengthHeader(uint64_t length) override { events.push_back("length " + std::to_string(length)); }
    void CompleteContent() override { events.push_back("complete"); }
};

}  // namespace

class WebRequestTest : public ::testing::Test {
protected:
    // Built once for all the tests of the fixture. Files written by one test stay for the next
    // ones, so each test uses file names of its own.
    static void SetUpTestSuite() { server = new NginxServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static NginxServer* server;
};
NginxServer* WebRequestTest::server = nullptr;

TEST_F(WebRequestTest, GetDeliversBodyStatusAndRisingProgress) {
    std::string content = testsupport::RandomBytes(200000, 7);
    server->WriteFile("a/body.bin", content);
    auto request = WebRequest::Get(server->Url("a/body.bin"));
    // The send itself may already have read all of it from a server this near.
    auto op = request->SendWebRequest();

    float last = 0;
    bool monotonic = true;
    ASSERT_TRUE(PumpUntil([&] {
        float p = op->progress();
        // Compares each sample with the one before, so a single step backwards anywhere in the
        // transfer leaves the flag false.
        monotonic = monotonic && p >= last;
        last = p;
        return op->isDone();
    }));
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_FLOAT_EQ(request->downloadProgress(), 1.f);
    EXPECT_EQ(request->downloadHandler()->text(), content);
    // A request that finishes leaves the active ones by itself; no Dispose was needed.
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

TEST_F(WebRequestTest, HttpErrorStatusIsAnErrorWithTheStatusLine) {
    struct Case {
        std::string url;
        int64_t code;
        std::string error;
    };
    // An error status gives both a code and an error text. The 301 is followed, so its case ends
    // with the code of the final answer, 200, and no error.
    for (const auto& c : std::vector<Case>{{server->Url("missing.txt"), 404, "HTTP/1.1 404 Not Found"},
                                           {server->StatusUrl(500), 500, "HTTP/1.1 500 Internal Server Error"},
                                           {server->StatusUrl(301), 200, ""}}) {
        SCOPED_TRACE(c.url);
        auto request = WebRequest::Get(c.url);
        auto op = request->SendWebRequest();
        ASSERT_TRUE(PumpUntil([&] { return op->isDone(); }));
        EXPECT_EQ(request->responseCode(), c.code);
        EXPECT_EQ(request->error(), c.error);
    }
}

TEST_F(WebRequestTest, ScriptHandlerGetsLengthThenBoundedBlocksThenCompleteButNoErrorBodies) {
    std::string content = testsupport::RandomBytes(50000, 3);
    server->WriteFile("script.bin", content);
    // 1000 is the largest block the handler will be given, so 50000 bytes take at least 50 calls,
    // which the recorder folds into one "data".
    auto handler = std::make_shared<Recorder>(1000);
    auto request = WebRequest::Get(server->Url("script.bin"));
    request->SetDownloadHandler(handler);
    auto op = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil([&] { return op->isDone(); }));
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(handler->events, (std::vector<std::string>{"length 50000", "data", "complete"}));
    EXPECT_EQ(handler->body, content);
    EXPECT_LE(handler->largestBlock, 1000u);
    EXPECT_TRUE(handler->isDone());

    auto errorHandler = std::make_shared<Recorder>();
    auto missing = WebRequest::Get(server->Url("nothing-here.bin"));
    missing->SetDownloadHandler(errorHandler);
    auto op2 = missing->SendWebRequest();
    ASSERT_TRUE(PumpUntil([&] { return op2->isDone(); }));
    EXPECT_EQ(missing->responseCode(), 404);
    EXPECT_TRUE(errorHandler->events.empty()) << "an error page is not content";
    // The request is done but the handler is not: it never received content to complete.
    EXPECT_FALSE(errorHandler->isDone());
}

TEST_F(WebRequestTest, HandlerThatRefusesDataEndsTheRequestWithAnError) {
    server->WriteFile("refuse.bin", testsupport::RandomBytes(300000, 5));
    auto handler = std::make_shared<Recorder>(4096);
    // With blocks of 4096 the first leaves 4096 bytes, below the limit, and is accepted. The
    // second brings the body to 8192, which is no longer below it, and is refused.
    handler->stopAfter = 8192;
    auto request = WebRequest::Get(server->Url("refuse.bin"));
    request->SetDownloadHandler(handler);
    auto op = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil([&] { return op->isDone(); }));
    EXPECT_EQ(request->error(), "The download handler stopped the transfer");
    EXPECT_EQ(handler->body.size(), 8192u);
    EXPECT_EQ(std::count(handler->events.begin(), handler->events.end(), "complete"), 0);
}

TEST_F(WebRequestTest, FileUrlsReadLocalFilesAndBlockingReadsFinishInTheCall) {
    testsupport::TempDir dir;
    dir.Write("pkg/FileList.json", "{\"files\":[]}");
    auto request = WebRequest::Get("file://" + (dir / "pkg/FileList.json").string());
    // Nothing steps the pump here, so the call itself must carry the read to its end.
    EXPECT_TRUE(request->SendAndWait(5));
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->downloadHandler()->text(), "{\"files\":[]}");

    auto missing = WebRequest::Get("file://" + (dir / "pkg/none.json").string());
    EXPECT_FALSE(missing->SendAndWait(5));
    EXPECT_TRUE(missing->isDone());
    EXPECT_NE(missing->error(), "");

    // The same file again by the polled way, which has to give the same content.
    auto polled = WebRequest::Get("file://" + (dir / "pkg/FileList.json").string());
    auto op = polled->SendWebRequest();
    ASSERT_TRUE(PumpUntil([&] { return op->isDone(); }));
    EXPECT_EQ(polled->downloadHandler()->text(), "{\"files\":[]}");
}

TEST_F(WebRequestTest, OtherSchemesAreRefused) {
    auto request = WebRequest::Get("ftp://127.0.0.1/whatever");
    EXPECT_FALSE(request->SendAndWait(2));
    EXPECT_NE(request->error(), "");
}

TEST(WebRequestPeer, BlockingReadOfASilentServerEndsAtItsTimeOut) {
    FaultHttpPeer peer;
    auto request = WebRequest::Get(peer.Url("silent/x"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(request->SendAndWait(0.5));
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(request->error(), "Request timeout");
    // The limit is half a second; the rest is room for a slow machine.
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(WebRequestPeer, AbortEndsARequestInFlightAndDisposeReleasesTheHandler) {
    FaultHttpPeer peer;
    auto handler = std::make_shared<Recorder>();
    auto request = WebRequest::Get(peer.Url("stall/1000/300/f"));
    request->SetDownloadHandler(handler);
    auto op = request->SendWebRequest();
    // Waits for the bytes and not for the end, which would not come: the peer announces 1000
    // bytes, sends 300 and stalls.
    ASSERT_TRUE(PumpUntil([&] { return handler->body.size() == 300; }));
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(WebRequest::ActiveCount(), 1u);
    // 300 of the announced 1000 bytes.
    EXPECT_NEAR(op->progress(), 0.3f, 1e-6);
    // The checks below follow without a step between, so an abort has to finish the request and
    // remove it from the active ones within the call.
    request->Abort();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->error(), "Request aborted");
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
    request->Dispose();
    // The test still holds the handler, so it is the handler's own state that shows the disposal,
    // not its destruction.
    EXPECT_TRUE(handler->disposed());
    EXPECT_EQ(std::count(handler->events.begin(), handler->events.end(), "complete"), 0);
}

TEST(WebRequestPeer, CutOffBodyIsAnErrorAndCloseDelimitedBodyArrivesWhole) {
    FaultHttpPeer peer;
    // The connection closes after 300 of the 1000 bytes announced, and the missing rest makes it
    // an error.
    auto cut = WebRequest::Get(peer.Url("close/1000/300/f"));
    auto op = cut->SendWebRequest();
    ASSERT_TRUE(PumpUntil([&] { return op->isDone(); }));
    EXPECT_NE(cut->error(), "");

    // No length is announced here, so the closing of the connection is the regular end of the
    // body.
    auto stalled = WebRequest::Get(peer.Url("nolength/5000/f"));
    auto op2 = stalled->SendWebRequest();
    ASSERT_TRUE(PumpUntil([&] { return op2->isDone(); }));
    EXPECT_EQ(stalled->error(), "");
    EXPECT_EQ(stalled->downloadHandler()->text(), FaultHttpPeer::Body(5000));
}

TEST(WebRequestPeer, FormPostSendsUrlEncodedFields) {
    FaultHttpPeer peer;
    WebForm form;
    // The text is sent as its UTF-8 bytes, three for each of the two characters, and the space
    // becomes %20, not a plus sign.
    form.AddField("name", "玩家 1");
    // Left as they are, the & would begin another field and the = would split the value.
    form.AddField("a&b", "x=y");
    auto request = WebRequest::Post(peer.Url("echo/form"), form);
    auto op = request->SendWebRequest();
    ASSERT_TRUE(PumpUntil([&] { return op->isDone(); }));
    EXPECT_EQ(request->error(), "");
    EXPECT_EQ(request->downloadHandler()->text(),
              "POST application/x-www-form-urlencoded\nname=%E7%8E%A9%E5%AE%B6%201&a%26b=x%3Dy");
}

// A send puts its request on the wire before any step; polling then steps at most once per frame, so a
// loop that polls without yielding a frame does not drive the transfers by itself.
TEST(WebRequestPeer, SendStartsTheTransferAndPollingStepsAtMostOncePerFrame) {
    FaultHttpPeer peer;
    // A frame no other test has stepped in: the other tests pump without frames, in frame 0.
    Time::Reset();
    // Begins a frame in which nothing has been stepped yet, so the first poll below still has its
    // step to use.
    Time::BeginFrame(0.016f);
    // The peer answers each request only when the test lets it, so no answer can arrive inside a send.
    auto first = WebRequest::Get(peer.Url("gate/first/100"));
    auto firstOp = first->SendWebRequest();
    // This waits on the peer without touching the operation, so the request can only have been
    // written by the send.
    ASSERT_EQ(peer.WaitForRequests(1, 3000).size(), 1u) << "the send wrote no request";
    peer.OpenGate("first");
    ASSERT_TRUE(peer.WaitForAnswer("first"));
    EXPECT_TRUE(firstOp->isDone()) << "the frame's first poll steps and reads the answer";
    EXPECT_EQ(first->downloadHandler()->text(), FaultHttpPeer::Body(100));

    // Same frame: this send writes its request, and its answer is there after the frame has stepped.
    auto second = WebRequest::Get(peer.Url("gate/second/100"));
    auto secondOp = second->SendWebRequest();
    ASSERT_EQ(peer.WaitForRequests(2, 3000).size(), 2u) << "the second send wrote no request";
    // The answer is still held back, so this is false whether or not the poll steps.
    EXPECT_FALSE(secondOp->isDone()) << "answered before the peer was let to answer";
    peer.OpenGate("second");
    ASSERT_TRUE(peer.WaitForAnswer("second"));
    // The answer has been sent by now, but the frame's one step was spent on the first request.
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(secondOp->isDone()) << "poll " << i << " stepped again within the frame";
    // A new frame allows one more step, and the next poll uses it to read the waiting answer.
    Time::BeginFrame(0.016f);
    EXPECT_TRUE(secondOp->isDone());
    EXPECT_EQ(second->downloadHandler()->text(), FaultHttpPeer::Body(100));
    // Puts the time back for the tests that follow, which count on running without frames.
    Time::Reset();
}

// Both request kinds take their redirect rule from here: a request that starts on https may only be
// redirected to https.
TEST(WebRedirectRule, HttpsStaysOnHttps) {
    struct Case {
        const char* url;
        std::string allowed;
    } cases[] = {
        {"https://cdn.example/a", "https"}, {"HTTPS://cdn.example/a", "https"}, {"http://cdn.example/a", "http,https"},
        {"file:///tmp/a", "http,https"},    {"https:", "http,https"},
    };
    // The scheme is matched whatever its case, and it needs the slashes: "https:" alone gets the
    // wider list.
    for (const auto& c : cases) EXPECT_EQ(engine::web_detail::RedirectProtocols(c.url), c.allowed) << c.url;
}
