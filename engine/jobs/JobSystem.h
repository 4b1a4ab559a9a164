#pragma once
// A small pool of worker threads for data-parallel jobs. A job runs over the indices 0..length-1, cut into
// batches; the caller gets a handle and completes it, and Complete() helps with the remaining batches on the
// calling thread, so a job finishes even while every worker is busy.
//
// A job may depend on another handle: no index of it starts before that handle is complete. Handles combine
// into one that is complete once all of them are. Job records are pooled and a callable that fits the
// function's small-object storage (a lambda capturing a pointer or two) is not copied to the heap, so a
// steady frame schedules without allocating.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class JobSystem;

class JobHandle {
public:
    JobHandle() = default;
    // Waits until every index (and every dependency) has run; rethrows the first error one raised.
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

    // Runs execute(i) for every i in [0, length), `batch` indices per work item, once `dependsOn` is
    // complete (an empty handle is complete).
    JobHandle ScheduleParallelFor(int32_t length, int32_t batch, std::function<void(int32_t)> execute,
                                  const JobHandle& dependsOn = {});
    // A handle complete once all of the given ones are.
    JobHandle CombineDependencies(std::initializer_list<JobHandle> handles);
    unsigned WorkerCount() const { return static_cast<unsigned>(workers_.size()); }

private:
    friend class JobHandle;
    // Records made with the pool beyond one per worker: the handles a frame keeps at once.
    static constexpr size_t kSpareRecords = 16;
    // Dependencies each record has room for from the start.
    static constexpr size_t kDependencies = 4;

    void WorkerLoop();
    // Takes the jobs whose every batch is claimed out of the queue; the caller holds mutex_.
    void DropClaimed();
    std::shared_ptr<JobHandle::State> Take();
    // A new record, kept in records_; the caller holds mutex_ (or is the constructor).
    std::shared_ptr<JobHandle::State>& AddRecord();
    // A job whose dependencies are complete and that has batches left; the caller holds mutex_.
    std::shared_ptr<JobHandle::State> Runnable();
    static bool RunOneBatch(JobHandle::State& s);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<JobHandle::State>> queue_;
    // Every record this pool made; one only the pool still holds is free for the next job.
    std::vector<std::shared_ptr<JobHandle::State>> records_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace engine
