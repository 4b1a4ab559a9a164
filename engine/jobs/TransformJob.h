#pragma once
// Transform jobs: one step per entry of an access array of transforms, run on a worker. Empty entries are
// skipped. The steps run one after another in index order within one work item, so a step may read and
// write state shared with the other steps of the same job.

#include <utility>
#include <vector>

#include "engine/jobs/JobSystem.h"

namespace engine {

class Transform;

class TransformAccessArray {
public:
    TransformAccessArray() = default;
    explicit TransformAccessArray(std::vector<Transform*> transforms) : transforms_(std::move(transforms)) {}
    size_t length() const { return transforms_.size(); }
    Transform* operator[](size_t i) const { return transforms_[i]; }
    bool isCreated() const { return !transforms_.empty(); }
    void Dispose() { transforms_.clear(); }

private:
    std::vector<Transform*> transforms_;
};

// `job` must stay alive and untouched by other threads until the handle is completed; it is called as
// job.Execute(index, transform). The access array is read on the worker, so it too stays as it is.
template <class Job>
JobHandle ScheduleTransformJob(Job& job, const TransformAccessArray& access, const JobHandle& dependsOn = {}) {
    Job* target = &job;
    const TransformAccessArray* slots = &access;
    return JobSystem::Instance().ScheduleParallelFor(
        1, 1,
        [target, slots](int32_t) {
            for (size_t i = 0; i < slots->length(); ++i)
                if (Transform* t = (*slots)[i]) target->Execute(static_cast<int32_t>(i), *t);
        },
        dependsOn);
}

}  // namespace engine
