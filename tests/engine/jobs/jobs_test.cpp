#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/jobs/JobSystem.h"

TEST(JobSystemTest, EveryIndexRunsOnceForAnyBatchSize) {
    engine::JobSystem pool(3);
    for (int32_t length : {0, 1, 7, 100, 1001}) {
        for (int32_t batch : {1, 4, 64, 5000}) {
            std::vector<std::atomic<int>> hits(static_cast<size_t>(length));
            auto h = pool.ScheduleParallelFor(length, batch, [&](int32_t i) { hits[static_cast<size_t>(i)]++; });
            h.Complete();
            EXPECT_TRUE(h.IsCompleted());
            for (int32_t i = 0; i < length; ++i)
                ASSERT_EQ(hits[static_cast<size_t>(i)].load(), 1) << length << "/" << batch;
        }
    }
}

TEST(JobSystemTest, CallerCompletesWhileWorkersAreBusy) {
    engine::JobSystem pool(1);
    std::atomic<bool> release{false};
    auto blocker = pool.ScheduleParallelFor(1, 1, [&](int32_t) {
        while (!release.load()) std::this_thread::yield();
    });
    // The only worker is stuck in the first job; the second still completes on this thread.
    while (blocker.IsCompleted()) std::this_thread::yield();
    std::atomic<int> sum{0};
    auto h = pool.ScheduleParallelFor(10, 4, [&](int32_t i) { sum += i; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    h.Complete();
    EXPECT_EQ(sum.load(), 45);
    release = true;
    blocker.Complete();
}

TEST(JobSystemTest, FirstErrorReachesTheCallerAfterAllIndicesRan) {
    engine::JobSystem pool(2);
    std::atomic<int> ran{0};
    auto h = pool.ScheduleParallelFor(20, 4, [&](int32_t i) {
        ran++;
        if (i == 5) throw std::runtime_error("index 5");
    });
    EXPECT_THROW(h.Complete(), std::runtime_error);
    EXPECT_EQ(ran.load(), 20);
}
