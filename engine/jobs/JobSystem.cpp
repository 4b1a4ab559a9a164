#include "engine/jobs/JobSystem.h"

#include <algorithm>

namespace engine {

struct JobHandle::State {
    JobSystem* owner = nullptr;
    std::function<void(int32_t)> execute;
    std::vector<std::shared_ptr<State>> dependencies;
    int32_t length = 0;
    int32_t batch = 1;
    std::atomic<int32_t> next{0};      // first index not yet claimed
    std::atomic<int32_t> finished{0};  // indices run
    std::mutex mutex;
    std::condition_variable done;
    std::exception_ptr error;  // guarded by mutex

    bool OwnWorkDone() const { return finished.load(std::memory_order_acquire) >= length; }
    bool DependenciesDone() const {
        for (const auto& d : dependencies)
            if (!d->AllDone()) return false;
        return true;
    }
    bool AllDone() const { return OwnWorkDone() && DependenciesDone(); }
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
    bool last = false;
    {
        std::lock_guard lock(s.mutex);
        if (error && !s.error) s.error = error;
        last = s.finished.fetch_add(end - begin, std::memory_order_acq_rel) + (end - begin) >= s.length;
        if (last) s.done.notify_all();
    }
    if (last && s.owner) {
        // Jobs waiting on this one may start now. Taking the pool's lock first means a worker that found
        // nothing runnable is already waiting and hears it.
        { std::lock_guard lock(s.owner->mutex_); }
        s.owner->wake_.notify_all();
    }
    return true;
}

void JobHandle::Complete() {
    if (!state_) return;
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
    {
        std::unique_lock lock(state_->mutex);
        state_->done.wait(lock, [&] { return state_->OwnWorkDone(); });
        if (state_->error && !first) first = state_->error;
        state_->error = nullptr;
    }
    if (first) std::rethrow_exception(first);
}

bool JobHandle::IsCompleted() const { return !state_ || state_->AllDone(); }

JobSystem& JobSystem::Instance() {
    static JobSystem pool(std::max(1u, std::thread::hardware_concurrency() - 1));
    return pool;
}

JobSystem::JobSystem(unsigned workers) {
    workers = std::max(1u, workers);
    queue_.reserve(64);
    // Besides the handles a frame keeps, each worker may still hold the job it last picked for a while
    // after the caller has completed it (a worker that is late to run): made here, such records never
    // make a steady frame's job allocate.
    const size_t records = workers + kSpareRecords;
    records_.reserve(2 * records);
    for (size_t i = 0; i < records; ++i) AddRecord();
    for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

JobSystem::~JobSystem() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

std::shared_ptr<JobHandle::State> JobSystem::Take() {
    std::lock_guard lock(mutex_);
    // A job whose batches the caller ran itself stays queued until a worker looks; its record is free once
    // out of the queue.
    DropClaimed();
    // A free record lets go of the jobs it waited on, which may free them in turn.
    for (auto& r : records_)
        if (r.use_count() == 1) r->dependencies.clear();
    for (auto& r : records_)
        if (r.use_count() == 1) {
            r->execute = nullptr;
            r->dependencies.clear();
            r->error = nullptr;
            return r;
        }
    return AddRecord();
}

std::shared_ptr<JobHandle::State>& JobSystem::AddRecord() {
    auto record = std::make_shared<JobHandle::State>();
    record->owner = this;
    // Whichever record a job gets, the few handles it waits on fit without growing its list.
    record->dependencies.reserve(kDependencies);
    records_.push_back(std::move(record));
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
    JobHandle handle;
    handle.state_ = s;
    if (s->length == 0) return handle;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(s));
    }
    wake_.notify_all();
    return handle;
}

JobHandle JobSystem::CombineDependencies(std::initializer_list<JobHandle> handles) {
    std::shared_ptr<JobHandle::State> s = Take();
    for (const JobHandle& h : handles)
        if (h.state_) s->dependencies.push_back(h.state_);
    s->length = 0;
    s->next.store(0);
    s->finished.store(0, std::memory_order_release);
    JobHandle handle;
    handle.state_ = std::move(s);
    return handle;
}

void JobSystem::DropClaimed() {
    queue_.erase(
        std::remove_if(queue_.begin(), queue_.end(),
                       [](const std::shared_ptr<JobHandle::State>& job) { return job->next.load() >= job->length; }),
        queue_.end());
}

std::shared_ptr<JobHandle::State> JobSystem::Runnable() {
    // Every batch is claimed: the job leaves the queue.
    DropClaimed();
    for (auto& job : queue_)
        if (job->DependenciesDone()) return job;
    return nullptr;
}

void JobSystem::WorkerLoop() {
    for (;;) {
        std::shared_ptr<JobHandle::State> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] {
                job = Runnable();
                return job || (stopping_ && queue_.empty());
            });
            if (!job) return;  // stopping with nothing left
        }
        RunOneBatch(*job);
    }
}

}  // namespace engine
