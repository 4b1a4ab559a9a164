#include "engine/jobs/JobSystem.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace engine {
namespace {

// How long a thread that ran out of work keeps looking before it sleeps. A frame schedules its jobs in
// quick succession, one stage depending on the one before; a worker that had to be woken for every stage
// would spend more time waking than working.
constexpr auto kSpin = std::chrono::microseconds(50);
constexpr int kSpareRecords = 32;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Calls `done` until it returns true or the spin time is over; true when it did. A worker looking for
// work lets other threads have its processor now and then, on a busy machine maybe the one holding
// that work; a caller waiting for the last batches of its job does not, as it is next to run.
template <class Done>
bool SpinUntil(Done done, bool yield) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
        if (yield) std::this_thread::yield();
    }
}

}  // namespace

struct JobHandle::State {
    JobSystem* owner = nullptr;
    std::function<void(int32_t)> execute;
    std::vector<std::shared_ptr<State>> dependencies;
    int32_t length = 0;
    int32_t batch = 1;
    // The claim counter apart from the completion counter: every batch claims, and sharing a line with
    // the counter each finished batch bumps would make the two fight over it.
    alignas(64) std::atomic<int32_t> next{0};      // first index not yet claimed
    alignas(64) std::atomic<int32_t> finished{0};  // indices run
    std::mutex mutex;
    std::condition_variable done;
    std::exception_ptr error;  // guarded by mutex

    // Set once everything is done, which stays so until the record is reused: a queue scan then stops
    // here instead of walking the whole chain of jobs before it again.
    mutable std::atomic<bool> allDone{false};
    // Set once Complete has waited for everything and collected the errors: completing it again, or a
    // job depending on it, has nothing left to do here.
    std::atomic<bool> completed{false};

    bool OwnWorkDone() const { return finished.load(std::memory_order_acquire) >= length; }
    bool DependenciesDone() const {
        for (const auto& d : dependencies)
            if (!d->AllDone()) return false;
        return true;
    }
    bool AllDone() const {
        if (allDone.load(std::memory_order_acquire)) return true;
        if (!OwnWorkDone() || !DependenciesDone()) return false;
        allDone.store(true, std::memory_order_release);
        return true;
    }
};

bool JobSystem::RunOneBatch(JobHandle::State& s) {
    const int32_t begin = s.next.fetch_add(s.batch);
    if (begin >= s.length) return false;
    const int32_t end = std::min(s.length, begin + s.batch);
    std::exception_ptr error;
    for (int32_t i = begin; i < end; ++i) {
        try {
            s.execute(i);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) {
        // Kept before the batch counts as run, so that whoever sees the job complete sees its error.
        std::lock_guard lock(s.mutex);
        if (!s.error) s.error = error;
    }
    const bool last = s.finished.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) >= s.length;
    if (!last) return true;
    // Taking the lock before notifying means a waiter that found the work unfinished is already waiting.
    { std::lock_guard lock(s.mutex); }
    s.done.notify_all();
    // Jobs waiting on this one may start now.
    if (JobSystem* pool = s.owner) pool->Announce(true, true);
    return true;
}

void JobHandle::Complete() {
    if (!state_ || state_->completed.load(std::memory_order_acquire)) return;
    std::exception_ptr first;
    for (auto& d : state_->dependencies) {
        JobHandle dependency;
        dependency.state_ = d;
        try {
            dependency.Complete();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    while (JobSystem::RunOneBatch(*state_)) {
    }
    // The batches still running elsewhere are about to end: looking for a while costs less than sleeping.
    SpinUntil([&] { return state_->OwnWorkDone(); }, false);
    {
        std::unique_lock lock(state_->mutex);
        state_->done.wait(lock, [&] { return state_->OwnWorkDone(); });
        if (state_->error && !first) first = state_->error;
        state_->error = nullptr;
    }
    state_->completed.store(true, std::memory_order_release);
    if (first) std::rethrow_exception(first);
}

bool JobHandle::IsCompleted() const { return !state_ || state_->AllDone(); }

JobSystem& JobSystem::Instance() {
    static JobSystem pool(std::max(1u, std::thread::hardware_concurrency() - 1));
    return pool;
}

JobSystem::JobSystem(unsigned workers) {
    queue_.reserve(64);
    // Made up front: a worker that lost its processor just after finishing a job still holds it, and
    // through it every job that one waited on, until it runs again; the next frame's jobs then take
    // other records rather than allocating new ones.
    records_.reserve(64);
    for (int i = 0; i < kSpareRecords; ++i) {
        records_.push_back(std::make_shared<JobHandle::State>());
        records_.back()->owner = this;
        records_.back()->dependencies.reserve(4);
    }
    for (unsigned i = 0; i < std::max(1u, workers); ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

JobSystem::~JobSystem() {
    stopping_.store(true);
    Announce(true, false);
    for (auto& t : workers_) t.join();
}

void JobSystem::QueueLock::lock() {
    for (int tries = 1; locked_.exchange(true, std::memory_order_acquire); ++tries) {
        while (locked_.load(std::memory_order_relaxed)) {
            // A holder that lost its processor is better waited for by giving ours away.
            if (tries++ % 64 == 0)
                std::this_thread::yield();
            else
                CpuRelax();
        }
    }
}

void JobSystem::Announce(bool all, bool onlyIfQueued) {
    // Spinning workers see the bump. Sleeping ones are woken under the lock they wait with, so one that has
    // just counted itself asleep is already waiting; one that has not yet done so sees the bump when it checks.
    signal_.fetch_add(1);
    if (sleeping_.load() == 0) return;
    if (onlyIfQueued) {
        std::lock_guard lock(queueLock_);
        if (queue_.empty()) return;
    }
    { std::lock_guard lock(mutex_); }
    if (all)
        wake_.notify_all();
    else
        wake_.notify_one();
}

std::shared_ptr<JobHandle::State> JobSystem::Take() {
    std::lock_guard lock(mutex_);
    for (auto& r : records_)
        if (r.use_count() == 1) {
            // It lets go of the jobs it waited on, which may free them for the next calls.
            r->dependencies.clear();
            r->execute = nullptr;
            r->error = nullptr;
            return r;
        }
    records_.push_back(std::make_shared<JobHandle::State>());
    records_.back()->owner = this;
    return records_.back();
}

JobHandle JobSystem::ScheduleParallelFor(int32_t length, int32_t batch, std::function<void(int32_t)> execute,
                                         const JobHandle& dependsOn) {
    std::shared_ptr<JobHandle::State> s = Take();
    s->execute = std::move(execute);
    if (dependsOn.state_) s->dependencies.push_back(dependsOn.state_);
    s->length = std::max(0, length);
    s->batch = std::max(1, batch);
    s->next.store(0);
    s->finished.store(0, std::memory_order_release);
    s->allDone.store(false);
    s->completed.store(false);
    JobHandle handle;
    handle.state_ = s;
    if (s->length == 0) return handle;
    const bool several = s->length > s->batch;
    bool runnable = false;
    {
        std::lock_guard lock(queueLock_);
        // Jobs whose batches are all taken leave when a worker looks; when none gets to, as on a busy
        // machine where the caller ran them, they leave here, so that the queue keeps its storage and
        // lets go of their records.
        DropClaimed();
        runnable = s->DependenciesDone();
        queue_.push_back(std::move(s));
    }
    // A job still waiting on another is announced when that one completes.
    if (runnable) Announce(several, false);
    return handle;
}

JobHandle JobSystem::CombineDependencies(std::initializer_list<JobHandle> handles) {
    std::shared_ptr<JobHandle::State> s = Take();
    for (const JobHandle& h : handles)
        if (h.state_) s->dependencies.push_back(h.state_);
    s->length = 0;
    s->next.store(0);
    s->finished.store(0, std::memory_order_release);
    s->allDone.store(false);
    s->completed.store(false);
    JobHandle handle;
    handle.state_ = std::move(s);
    return handle;
}

void JobSystem::DropClaimed() {
    std::erase_if(queue_, [](const auto& job) { return job->next.load() >= job->length; });
}

std::shared_ptr<JobHandle::State> JobSystem::Runnable() {
    DropClaimed();
    for (auto& job : queue_)
        if (job->DependenciesDone()) return job;
    return nullptr;
}

void JobSystem::WorkerLoop() {
    for (;;) {
        // Read before looking, so that work announced after the look changes it.
        const uint32_t seen = signal_.load();
        std::shared_ptr<JobHandle::State> job;
        bool idle = false;
        {
            std::lock_guard lock(queueLock_);
            job = Runnable();
            idle = queue_.empty();
        }
        if (job) {
            // The whole job, batch after batch, without going back to the queue in between.
            while (RunOneBatch(*job)) {
            }
            continue;
        }
        if (stopping_.load()) {
            if (idle) return;
            // What is left waits on work running elsewhere.
            std::this_thread::yield();
            continue;
        }
        if (SpinUntil([&] { return signal_.load(std::memory_order_relaxed) != seen || stopping_.load(); }, true))
            continue;
        std::unique_lock lock(mutex_);
        sleeping_.fetch_add(1);
        wake_.wait(lock, [&] { return signal_.load() != seen || stopping_.load(); });
        sleeping_.fetch_sub(1);
    }
}

}  // namespace engine
