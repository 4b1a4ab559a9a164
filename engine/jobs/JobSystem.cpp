#include "engine/jobs/JobSystem.h"

#include <algorithm>

namespace engine {

struct JobHandle::State {
    std::function<void(int32_t)> execute;
    int32_t length = 0;
    int32_t batch = 1;
    std::atomic<int32_t> next{0};  // first index not yet claimed
    std::mutex mutex;
    std::condition_variable done;
    int32_t finished = 0;  // indices run (guarded by mutex)
    std::exception_ptr error;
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
    std::lock_guard lock(s.mutex);
    if (error && !s.error) s.error = error;
    s.finished += end - begin;
    if (s.finished >= s.length) s.done.notify_all();
    return true;
}

void JobHandle::Complete() {
    if (!state_) return;
    while (JobSystem::RunOneBatch(*state_)) {
    }
    std::unique_lock lock(state_->mutex);
    state_->done.wait(lock, [&] { return state_->finished >= state_->length; });
    if (state_->error) {
        auto error = state_->error;
        state_->error = nullptr;
        std::rethrow_exception(error);
    }
}

bool JobHandle::IsCompleted() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mutex);
    return state_->finished >= state_->length;
}

JobSystem& JobSystem::Instance() {
    static JobSystem pool(std::max(1u, std::thread::hardware_concurrency() - 1));
    return pool;
}

JobSystem::JobSystem(unsigned workers) {
    for (unsigned i = 0; i < std::max(1u, workers); ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

JobSystem::~JobSystem() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

JobHandle JobSystem::ScheduleParallelFor(int32_t length, int32_t batch, std::function<void(int32_t)> execute) {
    auto s = std::make_shared<JobHandle::State>();
    s->execute = std::move(execute);
    s->length = std::max(0, length);
    s->batch = std::max(1, batch);
    JobHandle handle;
    handle.state_ = s;
    if (s->length == 0) return handle;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(s);
    }
    wake_.notify_all();
    return handle;
}

void JobSystem::WorkerLoop() {
    for (;;) {
        std::shared_ptr<JobHandle::State> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping with nothing left
            job = queue_.front();
        }
        if (!RunOneBatch(*job)) {
            // Every batch is claimed: the job leaves the queue.
            std::lock_guard lock(mutex_);
            if (!queue_.empty() && queue_.front() == job) queue_.pop_front();
        }
    }
}

}  // namespace engine
