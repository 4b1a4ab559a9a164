#include "bench/support/BenchReport.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

std::atomic<uint64_t> g_allocations{0};

struct ComparisonSpec {
    std::string name, ours, baseline, goal;
};
struct MeasureSpec {
    std::string name;
    std::function<double()> value;
    std::string unit, goal;
};

std::vector<ComparisonSpec>& comparisons() {
    static std::vector<ComparisonSpec> v;
    return v;
}
std::vector<MeasureSpec>& measures() {
    static std::vector<MeasureSpec> v;
    return v;
}
std::map<std::string, double>& results() {
    static std::map<std::string, double> m;
    return m;
}

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            double ns = run.real_accumulated_time * 1e9 / double(run.iterations);
            results()[run.benchmark_name()] = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string human(double ns) {
    if (ns < 1e3) return fmt::format("{:.1f}ns", ns);
    if (ns < 1e6) return fmt::format("{:.2f}us", ns / 1e3);
    if (ns < 1e9) return fmt::format("{:.2f}ms", ns / 1e6);
    return fmt::format("{:.3f}s", ns / 1e9);
}

}  // namespace

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too, so that every allocation and release meets the same allocator.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace benchsupport {

uint64_t AllocationCount() { return g_allocations.load(std::memory_order_relaxed); }

void Compare(const std::string& name, const std::string& ours, const std::string& baseline,
             const std::string& goal) {
    comparisons().push_back({name, ours, baseline, goal});
}

void Measure(const std::string& name, std::function<double()> value, const std::string& unit,
             const std::string& goal) {
    measures().push_back({name, std::move(value), unit, goal});
}

double NanosPerIteration(const std::string& benchmark) {
    auto it = results().find(benchmark);
    return it == results().end() ? -1 : it->second;
}

int RunAndReport(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int missing = 0;
    for (auto& c : comparisons()) {
        double ours = NanosPerIteration(c.ours), base = NanosPerIteration(c.baseline);
        if (ours < 0 || base <= 0) {
            fmt::print("compare {}: missing result (ours={}, baseline={})\n", c.name, c.ours, c.baseline);
            ++missing;
            continue;
        }
        fmt::print("compare {}: ours={} baseline={} ratio={:.3f} goal={}\n", c.name, human(ours), human(base),
                   ours / base, c.goal);
    }
    for (auto& m : measures()) fmt::print("measure {}: {:.4g} {} goal={}\n", m.name, m.value(), m.unit, m.goal);
    return missing ? 1 : 0;
}

}  // namespace benchsupport
