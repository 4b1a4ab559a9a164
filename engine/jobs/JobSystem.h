#pragma once
// A small pool of worker threads for data-parallel jobs. A job runs over the indices 0..length-1, cut into
// batches; the caller gets a handle and completes it, and Complete() helps with the remaining batches on the
// calling thread, so a job finishes even while every worker is busy.
//
// A job may depend on another handle: no index of it starts before that handle is complete. Handles combine
// into one that is complete once all of them are. Job records are pooled and a callable that fits the
// function's small-object storage (a lambda capturing a pointer or two) is not copied to the heap, so a
// steady frame schedules without allocating.
//
// A worker takes a job and runs its batches one after another until none is left, so the pool's lock is
// taken once a job rather than once a batch. A thread out of work looks for more for a few tens of
// microseconds before it sleeps: a frame's stages follow one another closely, and waking a sleeping
// thread takes longer than most of them run.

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
    void WorkerLoop();
    std::shared_ptr<JobHandle::State> Take();
    // A job whose dependencies are complete and that has batches left; the caller holds queueLock_.
    std::shared_ptr<JobHandle::State> Runnable();
    // Takes the jobs whose every batch is claimed out of the queue; the caller holds queueLock_.
    void DropClaimed();
    static bool RunOneBatch(JobHandle::State& s);
    // Tells the workers that work may have become runnable: all of them, or one when there is one batch;
    // sleeping ones only when the queue holds something, if so asked (a job that completed).
    void Announce(bool all, bool onlyIfQueued);

    // Held for a few hundred nanoseconds at most, by every worker that looks for work: a lock that
    // never puts its waiters to sleep.
    class QueueLock {
    public:
        void lock();
        void unlock() { locked_.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> locked_{false};
    };

    QueueLock queueLock_;
    std::vector<std::shared_ptr<JobHandle::State>> queue_;  // guarded by queueLock_
    std::mutex mutex_;                                      // guards records_; what sleeping workers wait with
    std::condition_variable wake_;
    // Every record this pool made; one only the pool still holds is free for the next job.
    std::vector<std::shared_ptr<JobHandle::State>> records_;
    std::atomic<bool> stopping_{false};
    std::atomic<int32_t> sleeping_{0};  // workers waiting on wake_
    // Bumped whenever work may have become runnable; what looking and sleeping workers watch.
    std::atomic<uint32_t> signal_{0};
    std::vector<std::thread> workers_;
};

}  // namespace engine
