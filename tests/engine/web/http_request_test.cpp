/*
 * Runs blocking HTTP transfers against a local nginx server and against a peer that can stall or
 * stay silent, and checks how each one ends. Transfer is the usual path: Perform hands the
 * response and then the body to callbacks, returns Ok, Failed or Cancelled, and Outcome keeps all
 * three. The reason for a failure stays in the request's error(), so it is read from the request
 * and not from the outcome. The last two tests send the same addresses through WebRequest as well,
 * since both kinds must hold to the same certificate and redirect rules.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/web/HttpRequest.h"
#include "engine/web/WebRequest.h"
#include "tests/support/nginx/FaultHttpPeer.h"
#include "tests/support/nginx/NginxServer.h"

using namespace engine;
using testsupport::FaultHttpPeer;
using testsupport::NginxServer;

namespace {
// The body holds whatever arrived before the end, so a failed transfer can leave part of one here.
struct Outcome {
    HttpRequest::Result result;
    HttpRequest::Response response;
    std::string body;
};

// Blocks the calling thread until the transfer ends. Both callbacks return true to let it go on; a
// test that wants to refuse a response has to call Perform itself.
Outcome Transfer(HttpRequest& request) {
    Outcome o;
    // The comma stores the response first and then yields true as the callback's answer.
    o.result = request.Perform([&](const HttpRequest::Response& r) { return o.response = r, true; },
                               [&](const uint8_t* d, size_t n) {
                                   // Appended by length, because the random content may hold zero
                                   // bytes.
                                   o.body.append(reinterpret_cast<const char*>(d), n);
                                   return true;
                               });
    return o;
}
}  // namespace

TEST(HttpRequest, RangeRequestsAgainstARealServer) {
    NginxServer server;
    std::string content = testsupport::RandomBytes(1000, 9);
    server.WriteFile("f.bin", content);

    HttpRequest whole(server.Url("f.bin"));
    auto a = Transfer(whole);
    EXPECT_EQ(a.result, HttpRequest::Result::Ok);
    EXPECT_EQ(a.response.status, 200);
    EXPECT_EQ(a.response.contentLength, 1000);
    EXPECT_EQ(a.body, content);

    HttpRequest part(server.Url("f.bin"));
    // From byte 300 to the last one, 999, leaves 700 bytes.
    part.SetRangeFrom(300);
    auto b = Transfer(part);
    EXPECT_EQ(b.response.status, 206);
    EXPECT_EQ(b.response.contentRange, "bytes 300-999/1000");
    EXPECT_EQ(b.response.contentLength, 700);
    EXPECT_EQ(b.body, content.substr(300));

    HttpRequest beyond(server.Url("f.bin"));
    // The last byte is number 999, so a range from 1000 has nothing to return. The 416 answer
    // still names the full size.
    beyond.SetRangeFrom(1000);
    auto c = Transfer(beyond);
    EXPECT_EQ(c.response.status, 416);
    EXPECT_EQ(c.response.contentRange, "bytes */1000");

    HttpRequest ignored(server.NoRangeUrl("f.bin"));
    // The server answers this range with 200 and the whole file, so a caller that resumes a
    // download must look at the status before it appends the body.
    ignored.SetRangeFrom(300);
    auto d = Transfer(ignored);
    EXPECT_EQ(d.response.status, 200);
    EXPECT_EQ(d.body, content);

    auto log = server.WaitForAccesses(4);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].range, "");
    EXPECT_EQ(log[1].range, "bytes=300-");
    // The range was sent here too, so the 200 above was the server's choice and not a header left
    // out.
    EXPECT_EQ(log[3].range, "bytes=300-");
}

TEST(HttpRequest, CancelFromAnotherThreadEndsABlockedTransferAsCancellation) {
    FaultHttpPeer peer;
    // The first path never answers, so the cancel meets a wait for the response. The second stalls
    // after 200 of 1000 bytes, so the cancel meets a wait for more body.
    for (std::string path : {"silent/x", "stall/1000/200/x"}) {
        SCOPED_TRACE(path);
        HttpRequest request(peer.Url(path));
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            request.Cancel();
        });
        auto start = std::chrono::steady_clock::now();
        auto o = Transfer(request);
        auto took = std::chrono::steady_clock::now() - start;
        // The thread refers to the request, which ends with this pass of the loop, so it must be
        // joined first. The time is taken before the join and leaves it out.
        canceller.join();
        EXPECT_EQ(o.result, HttpRequest::Result::Cancelled);
        EXPECT_LT(took, std::chrono::milliseconds(1500));
    }
}

TEST(HttpRequest, TimeOutsAndRefusalsAreFailuresNotCancellations) {
    FaultHttpPeer peer;
    HttpRequest silent(peer.Url("silent/x"));
    silent.SetResponseTimeoutMs(300);
    auto a = Transfer(silent);
    EXPECT_EQ(a.result, HttpRequest::Result::Failed);
    EXPECT_EQ(silent.error(), "the response did not arrive in time");

    HttpRequest stalled(peer.Url("stall/1000/100/x"));
    // The response has arrived in this case, so it is the read limit that has to end the wait for
    // the remaining 900 bytes.
    stalled.SetReadTimeoutMs(300);
    auto b = Transfer(stalled);
    EXPECT_EQ(b.result, HttpRequest::Result::Failed);
    EXPECT_EQ(b.body.size(), 100u);

    HttpRequest refused(peer.Url("status/503/x"));
    auto c = refused.Perform(
        [&](const HttpRequest::Response& r) {
            // The message given to Fail is the one error() reports once the false below has
            // stopped the transfer.
            refused.Fail("status " + std::to_string(r.status));
            return false;
        },
        [](const uint8_t*, size_t) { return true; });
    EXPECT_EQ(c, HttpRequest::Result::Failed);
    EXPECT_EQ(refused.error(), "status 503");

    HttpRequest early("http://127.0.0.1:1/never");
    // A cancel made before Perform is kept. The refused connection below ends as Failed, so
    // Cancelled here can come only from the early call.
    early.Cancel();
    EXPECT_EQ(Transfer(early).result, HttpRequest::Result::Cancelled);

    HttpRequest refusedConnection("http://127.0.0.1:1/x");
    EXPECT_EQ(Transfer(refusedConnection).result, HttpRequest::Result::Failed);
    EXPECT_NE(refusedConnection.error(), "");
}

TEST(HttpRequest, BothRequestKindsRefuseAServerTheyCannotVerify) {
    NginxServer::Options options;
    options.https = true;
    NginxServer server(options);
    server.WriteFile("secret.txt", "not for untrusted peers");

    HttpRequest threaded(server.HttpsUrl("secret.txt"));
    auto o = Transfer(threaded);
    EXPECT_EQ(o.result, HttpRequest::Result::Failed);
    EXPECT_NE(threaded.error().find("certificate"), std::string::npos) << threaded.error();
    EXPECT_EQ(o.body, "");

    auto polled = WebRequest::Get(server.HttpsUrl("secret.txt"));
    EXPECT_FALSE(polled->SendAndWait(5));
    EXPECT_NE(polled->error().find("certificate"), std::string::npos) << polled->error();
    EXPECT_EQ(polled->downloadHandler()->text(), "");
    // The client gives up during the handshake, before it sends a path, so the server has no
    // access to log.
    EXPECT_TRUE(server.AccessLog().empty()) << "no request got through the handshake";
}

// No https peer is trusted here, so the https-only rule itself is shown by its table (web_request_test);
// this shows that curl holds both request kinds to the list they are given: a redirect within it is
// followed, one to a scheme outside it is refused without a body.
TEST(HttpRequest, BothRequestKindsFollowRedirectsOnlyToTheSchemesTheyAllow) {
    NginxServer server;
    server.WriteFile("target.txt", "redirected body");
    struct Case {
        std::string target;
        bool followed;
    } cases[] = {{server.Url("target.txt"), true}, {"ftp://127.0.0.1:1/target.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        HttpRequest threaded(server.RedirectUrl(c.target));
        auto o = Transfer(threaded);
        auto polled = WebRequest::Get(server.RedirectUrl(c.target));
        const bool polledOk = polled->SendAndWait(5);
        if (c.followed) {
            EXPECT_EQ(o.result, HttpRequest::Result::Ok) << threaded.error();
            EXPECT_EQ(o.body, "redirected body");
            EXPECT_TRUE(polledOk) << polled->error();
            EXPECT_EQ(polled->downloadHandler()->text(), "redirected body");
        } else {
            EXPECT_EQ(o.result, HttpRequest::Result::Failed);
            // Matching curl's words for a barred scheme tells this failure from a refused
            // connection, which would also end as Failed.
            EXPECT_NE(threaded.error().find("\"ftp\" not supported or disabled"), std::string::npos)
                << threaded.error();
            EXPECT_EQ(o.body, "");
            EXPECT_FALSE(polledOk);
            EXPECT_NE(polled->error().find("\"ftp\" not supported or disabled"), std::string::npos) << polled->error();
        }
    }
}
