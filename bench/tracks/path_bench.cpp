// Positions along a 50-waypoint path by distance (ToNativePathUnits then EvaluatePosition, with the distance
// table built) beside a bare Bézier evaluation of the same segments, and the heap allocations of a lookup
// once the table is built.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <glm/glm.hpp>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "tracks/core/YarvPath.h"

namespace {

using YarvTimeline::TrajectoryPath;
using Units = YarvTimeline::YarvPathBase::PositionUnits;

constexpr int kWaypoints = 50;
constexpr int kSamples = 1000;

TrajectoryPath* Path() {
    static TrajectoryPath* path = [] {
        auto* object = engine::SceneObject::Create("path");
        object->transform()->SetPosition({3, 1, 2});
        auto* p = object->AddComponent<TrajectoryPath>();
        for (int i = 0; i < kWaypoints; ++i)
            p->m_Waypoints.push_back({{std::sin(i * 0.7f) * 4.0f, float(i % 3), float(i) * 2.0f}, {0.5f, 0, 0.8f}, 0});
        p->PathLength();
        return p;
    }();
    return path;
}

void BM_PathByDistance(benchmark::State& state) {
    TrajectoryPath* path = Path();
    const float length = path->PathLength();
    for (auto _ : state) {
        glm::vec3 sum(0.0f);
        for (int i = 0; i < kSamples; ++i) {
            const float n = path->ToNativePathUnits(length * float(i) / kSamples, Units::Distance);
            sum += path->EvaluatePosition(n);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PathByDistance);

// The same spread of segment positions straight through the Bézier formula and one matrix. The formula
// is the one the path runs (its segment point), so that the two differ by the path's own work only.
void BM_BareBezier(benchmark::State& state) {
    TrajectoryPath* path = Path();
    const auto& w = path->m_Waypoints;
    const glm::mat4 m = path->transform()->localToWorldMatrix();
    const float max = float(kWaypoints - 1);
    for (auto _ : state) {
        glm::vec3 sum(0.0f);
        for (int i = 0; i < kSamples; ++i) {
            const float pos = max * float(i) / kSamples;
            const int a = std::min(int(pos), kWaypoints - 2);
            const glm::vec3 local = TrajectoryPath::SegmentPoint(pos - float(a), w[size_t(a)], w[size_t(a) + 1]);
            sum += glm::vec3(m * glm::vec4(local, 1.0f));
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_BareBezier);

double AllocationsPerLookup() {
    TrajectoryPath* path = Path();
    const float length = path->PathLength();
    const uint64_t before = benchsupport::AllocationCount();
    glm::vec3 sum(0.0f);
    for (int i = 0; i < kSamples; ++i)
        sum += path->EvaluatePosition(path->ToNativePathUnits(length * float(i) / kSamples, Units::Distance));
    benchmark::DoNotOptimize(sum);
    return double(benchsupport::AllocationCount() - before) / kSamples;
}

void Setup() {
    benchsupport::Compare("path_50_waypoints_by_distance", "BM_PathByDistance", "BM_BareBezier", 2);
    benchsupport::Measure("heap allocations per distance lookup and evaluation on a cached path", AllocationsPerLookup,
                          "allocations", benchsupport::AtMost(0));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
