/*
 * Runs the job system through parallel loops, dependencies, combined handles and errors, and
 * checks that scheduling does not allocate. The global operator new is replaced to count
 * allocations on all threads, and tests compare the count before and after a stretch of work. Most
 * jobs capture local variables by reference, so a test has to see each job finished before those
 * variables go out of scope. Jobs that block spin on a flag which the test must set before it
 * waits for them.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/jobs/JobSystem.h"

namespace {

// Every allocation of the process, so that a test can see a job system that allocates while it schedules.
std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Counts every call, whichever thread makes it. Relaxed order is enough because the counter guards
// no other data. A size of 0 is raised to 1, since malloc(0) may return null, which would be taken
// for a failure here.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single form, so an array allocation is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
// Memory now comes from malloc, so every form of delete has to be replaced along with new and hand
// it to free; the sized forms have no use for the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// Covers an empty loop, batches larger than the loop, and lengths that do not divide evenly, such
// as 1001 by 64.
TEST(JobSystemTest, EveryIndexRunsOnceForAnyBatchSize) {
    engine::JobSystem pool(3);
    for (int32_t length : {0, 1, 7, 100, 1001}) {
        for (int32_t batch : {1, 4, 64, 5000}) {
            // The counters are atomic so that an index run twice on two threads would be counted
            // as 2 and not be lost in a race.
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
    // The sum of 0 to 9, spread over batches of 4, 4 and 2.
    EXPECT_EQ(sum.load(), 45);
    // Must come before the wait below: the blocker spins until it sees this flag and would
    // otherwise never finish.
    release = true;
    blocker.Complete();
}

TEST(JobSystemTest, FirstErrorReachesTheCallerAfterAllIndicesRan) {
    engine::JobSystem pool(2);
    std::atomic<int> ran{0};
    auto h = pool.ScheduleParallelFor(20, 4, [&](int32_t i) {
        // Counted before the throw, so index 5 is included in the 20. Indices 6 and 7 of the same
        // batch must run as well: an error does not cut its batch short.
        ran++;
        if (i == 5) throw std::runtime_error("index 5");
    });
    EXPECT_THROW(h.Complete(), std::runtime_error);
    EXPECT_EQ(ran.load(), 20);
}

TEST(JobSystemTest, ADependentJobStartsOnlyOnceItsDependencyIsDone) {
    // One worker checks the order without competition; eight make it likely that an idle worker
    // would grab the second job too early.
    for (unsigned workers : {1u, 8u}) {
        engine::JobSystem pool(workers);
        for (int round = 0; round < 20; ++round) {
            std::atomic<int> firstDone{0};
            std::atomic<int> earlyStarts{0};
            std::atomic<int> secondRuns{0};
            auto first = pool.ScheduleParallelFor(64, 4, [&](int32_t) {
                // Giving up the processor stretches the first job, which leaves more room for an
                // early start to show.
                std::this_thread::yield();
                ++firstDone;
            });
            auto second = pool.ScheduleParallelFor(
                32, 1,
                [&](int32_t) {
                    // Each index of the second job checks that all 64 of the first have finished,
                    // not just that the first has begun.
                    if (firstDone.load() != 64) ++earlyStarts;
                    ++secondRuns;
                },
                first);
            // Only the second job is waited for; its completion has to imply that of the first.
            second.Complete();
            EXPECT_TRUE(first.IsCompleted());
            EXPECT_EQ(earlyStarts.load(), 0) << workers;
            EXPECT_EQ(secondRuns.load(), 32);
        }
    }
}

TEST(JobSystemTest, ACombinedHandleIsCompleteWhenAllOfItsHandlesAre) {
    engine::JobSystem pool(2);
    std::atomic<bool> release{false};
    std::atomic<int> sum{0};
    auto slow = pool.ScheduleParallelFor(1, 1, [&](int32_t) {
        while (!release.load()) std::this_thread::yield();
        sum += 100;
    });
    auto quick = pool.ScheduleParallelFor(10, 3, [&](int32_t i) { sum += i; });
    quick.Complete();
    // A default handle stands for no job and counts as complete, so it does not hold the
    // combination back.
    auto both = pool.CombineDependencies({slow, quick, engine::JobHandle{}});
    // Certain to be false, because slow cannot end until release is set below.
    EXPECT_FALSE(both.IsCompleted());
    auto after = pool.ScheduleParallelFor(
        1, 1, [&](int32_t) { sum += 1000; }, both);
    release = true;
    after.Complete();
    EXPECT_TRUE(both.IsCompleted());
    // 45 from quick, 100 from slow and 1000 from the job that waited for both.
    EXPECT_EQ(sum.load(), 1145);
    // An empty combination is complete at once.
    EXPECT_TRUE(pool.CombineDependencies({}).IsCompleted());
}

TEST(JobSystemTest, CompletingADependentReportsItsDependencysError) {
    engine::JobSystem pool(1);
    auto failing = pool.ScheduleParallelFor(4, 1, [](int32_t i) {
        if (i == 2) throw std::runtime_error("dependency");
    });
    std::atomic<int> ran{0};
    auto next = pool.ScheduleParallelFor(
        3, 1, [&](int32_t) { ++ran; }, failing);
    // The job itself throws nothing; the error comes from the one it waited for.
    EXPECT_THROW(next.Complete(), std::runtime_error);
    // A failed dependency does not cancel the job after it: all three indices still run.
    EXPECT_EQ(ran.load(), 3);
}

TEST(JobSystemTest, JobsTheCallerCompletedReuseTheirRecordsWhileTheWorkerIsBusyElsewhere) {
    engine::JobSystem pool(1);
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    auto blocker = pool.ScheduleParallelFor(1, 1, [&](int32_t) {
        started = true;
        while (!release.load()) std::this_thread::yield();
    });
    while (!started.load()) std::this_thread::yield();
    // The only worker cannot look at the queue: every job below runs on this thread alone.
    std::atomic<int> sum{0};
    // One job outside the measurement, so that anything the first use sets up is not counted.
    pool.ScheduleParallelFor(4, 2, [&](int32_t i) { sum += i; }).Complete();
    const uint64_t before = g_allocations.load();
    for (int frame = 0; frame < 100; ++frame) pool.ScheduleParallelFor(4, 2, [&](int32_t i) { sum += i; }).Complete();
    const uint64_t allocations = g_allocations.load() - before;
    release = true;
    blocker.Complete();
    EXPECT_EQ(allocations, 0u);
    // Each job adds 0 + 1 + 2 + 3 = 6, over 100 measured jobs and the one before them.
    EXPECT_EQ(sum.load(), 101 * 6);
}

TEST(JobSystemTest, AFreshPoolSchedulesAFramesJobsWithoutAllocating) {
    for (unsigned workers : {1u, 4u}) {
        engine::JobSystem pool(workers);
        std::atomic<int> sum{0};
        // Read after the pool is built, so its own setup is left out. There is no trial job here:
        // even the first frame must not allocate.
        const uint64_t before = g_allocations.load();
        for (int frame = 0; frame < 20; ++frame) {
            // A frame that keeps several handles at once, one job waiting on another.
            engine::JobHandle a = pool.ScheduleParallelFor(64, 8, [&](int32_t) { ++sum; });
            engine::JobHandle b = pool.ScheduleParallelFor(
                64, 8, [&](int32_t) { ++sum; }, a);
            engine::JobHandle c = pool.ScheduleParallelFor(64, 8, [&](int32_t) { ++sum; });
            engine::JobHandle both = pool.CombineDependencies({b, c});
            engine::JobHandle d = pool.ScheduleParallelFor(
                64, 8, [&](int32_t) { ++sum; }, both);
            // d waits for b and c, and b waits for a, so this completes the whole frame;
            // completing a afterwards finds it already done.
            d.Complete();
            a.Complete();
        }
        const uint64_t allocations = g_allocations.load() - before;
        EXPECT_EQ(allocations, 0u) << workers;
        // Four jobs of 64 indices in each of 20 frames, 5120 in all.
        EXPECT_EQ(sum.load(), 20 * 4 * 64) << workers;
    }
}

// Nobody completes these: the workers alone must take the first job after they have gone to sleep, and
// the second once the first is done, which only the first's completion tells them.
TEST(JobSystemTest, SleepingWorkersAloneRunAChainOfJobs) {
    // With one worker the same thread has to find the second job after finishing the first; with
    // four, any of them may take it.
    for (unsigned workers : {1u, 4u}) {
        engine::JobSystem pool(workers);
        for (int round = 0; round < 5; ++round) {
            // Long enough that every worker has stopped looking for work.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::atomic<int> ran{0};
            auto first = pool.ScheduleParallelFor(8, 2, [&](int32_t) { ++ran; });
            auto second = pool.ScheduleParallelFor(
                1, 1, [&](int32_t) { ran += 100; }, first);
            while (!second.IsCompleted()) std::this_thread::yield();
            // Eight single steps from the first job and 100 from the second.
            EXPECT_EQ(ran.load(), 108) << workers;
        }
    }
}

TEST(JobSystemTest, AHandleCompletedTwiceReportsItsErrorOnceAndARecordReusedWaitsAgain) {
    engine::JobSystem pool(2);
    auto failing = pool.ScheduleParallelFor(3, 1, [](int32_t i) {
        if (i == 1) throw std::runtime_error("once");
    });
    EXPECT_THROW(failing.Complete(), std::runtime_error);
    // The first call handed the error over, so the second finds a finished job with nothing left
    // to report.
    EXPECT_NO_THROW(failing.Complete());
    // Lets go of the last handle to the failed job, so its record can be used for another.
    failing = {};
    // The records are reused from here on; each new job must still be waited for.
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> ran{0};
        // A reused record that still read as complete would let Complete() return early; the yield
        // in each index keeps the job running long enough for the count to fall short of 16.
        auto h = pool.ScheduleParallelFor(16, 1, [&](int32_t) {
            std::this_thread::yield();
            ++ran;
        });
        h.Complete();
        ASSERT_EQ(ran.load(), 16) << round;
    }
}
