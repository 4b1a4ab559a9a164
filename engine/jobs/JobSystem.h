#pragma once
// A small pool of worker threads for data-parallel jobs. A job runs over the indices 0..length-1, cut into
// batches; the caller gets a handle and completes it, and Complete() helps with the remaining batches on the
// calling thread, so a job finishes even while every worker is busy.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class JobSystem;

class JobHandle {
public:
    JobHandle() = default;
    // Waits until every index has run; rethrows the first error an index raised.
    void Complete();
    bool IsCompleted() const;

private:
    friend class JobSystem;
    struct State;
    std::shared_ptr<State> state_;
};

class JobSystem {
public:
    // The process's pool: hardware threads - 1 workers, at least 1.
    static JobSystem& Instance();

    explicit JobSystem(unsigned workers);
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    // Runs execute(i) for every i in [0, length), `batch` indices per work item.
    JobHandle ScheduleParallelFor(int32_t length, int32_t batch, std::function<void(int32_t)> execute);
    unsigned WorkerCount() const { return static_cast<unsigned>(workers_.size()); }

private:
    friend class JobHandle;
    void WorkerLoop();
    static bool RunOneBatch(JobHandle::State& s);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<JobHandle::State>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace engine
