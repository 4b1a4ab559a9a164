// Asynchronous read-back of compute buffers: when it completes, what it holds, and when it fails.

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/render/AsyncReadback.h"
#include "engine/render/Compute.h"
#include "engine/render/SystemInfo.h"

namespace {

// The world is reset before and after each test, so objects made by one test are not carried into
// the next.
class ReadbackTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }
};

TEST_F(ReadbackTest, CompletesFramesLaterWithTheContentsAsTheyWereAtTheRequest) {
    engine::ComputeBuffer buffer(4, 4);
    const std::vector<int32_t> values{1, 2, 3, 4};
    buffer.SetData(values.data(), 0, 4);
    std::vector<int32_t> got;
    int calls = 0;
    // The callback captures the test's locals by reference, so it has to run before the test
    // returns; the stepping below sees to that.
    engine::AsyncGPUReadback::Request(&buffer, [&](const engine::AsyncGPUReadbackRequest& r) {
        ++calls;
        EXPECT_FALSE(r.hasError());
        EXPECT_TRUE(r.done());
        const auto data = r.GetData<int32_t>();
        got.assign(data.begin(), data.end());
    });
    // The source is overwritten while the request is still pending. Getting 1, 2, 3, 4 back rather
    // than the nines shows that the contents belong to the moment of the request.
    const std::vector<int32_t> later{9, 9, 9, 9};
    buffer.SetData(later.data(), 0, 4);
    // Counting from 1 steps one frame fewer than kFramesLater: if it were 3, frames 1 and 2 would
    // have to stay silent and the step after the loop would be the third, the one that delivers.
    for (int frame = 1; frame < engine::AsyncGPUReadback::kFramesLater; ++frame) {
        engine::Player::Step(0.016f);
        EXPECT_EQ(calls, 0) << "frame " << frame;
    }
    engine::Player::Step(0.016f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, values);
    EXPECT_EQ(engine::AsyncGPUReadback::pending(), 0u);
}

TEST_F(ReadbackTest, FailsForAReleasedBufferALostDeviceOrNoSupport) {
    struct Case {
        const char* what;
        bool release;
        bool fail;
        bool supported;
    };
    for (const Case& c : {Case{"released", true, false, true}, Case{"lost device", false, true, true},
                          Case{"no support", false, false, false}}) {
        engine::World::Reset();
        engine::ComputeBuffer buffer(2, 4);
        if (c.release) buffer.Release();
        // Both switches are set for each case, so the setting of one case does not leak into the
        // next: "no support" turns forced failure off again and has to fail for its own reason.
        engine::AsyncGPUReadback::SetFailRequests(c.fail);
        engine::SystemInfo::SetSupportsAsyncGPUReadback(c.supported);
        bool error = false;
        // Both results start at the opposite of what is expected, so a callback that never ran
        // fails the checks too.
        size_t bytes = 1;
        engine::AsyncGPUReadback::Request(&buffer, [&](const engine::AsyncGPUReadbackRequest& r) {
            error = r.hasError();
            bytes = r.byteCount();
        });
        engine::AsyncGPUReadback::CompleteAll();
        EXPECT_TRUE(error) << c.what;
        EXPECT_EQ(bytes, 0u) << c.what;
    }
}

TEST_F(ReadbackTest, TheReleaseLedgerCountsEveryCall) {
    // The counters are static and may already include buffers of other tests, so only the
    // differences are compared.
    const uint64_t made = engine::ComputeBuffer::Created();
    const uint64_t released = engine::ComputeBuffer::Released();
    engine::ComputeBuffer buffer(1, 4);
    buffer.Release();
    buffer.Release();
    EXPECT_EQ(engine::ComputeBuffer::Created() - made, 1u);
    EXPECT_EQ(engine::ComputeBuffer::Released() - released, 2u) << "a second release shows as an imbalance";
    EXPECT_FALSE(buffer.IsValid());
}

}  // namespace
