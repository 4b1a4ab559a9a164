#include "bench/support/BenchReport.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <sstream>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

namespace {

std::atomic<uint64_t> g_allocations{0};

struct ComparisonSpec {
    std::string name, ours, baseline;
    double maxRatio;
};
struct MeasureSpec {
    std::string name;
    std::function<double()> value;
    std::string unit;
    std::optional<benchsupport::Bound> bound;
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
    // No colour: the closing compare/measure lines are read by scripts.
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}
    // The library's own build type says nothing about these figures (ours are built for release), so its
    // notice about it is left out of the context; the rest (machine, load, CPU scaling) is kept.
    bool ReportContext(const Context& context) override {
        std::ostringstream text;
        std::ostream& err = GetErrorStream();
        SetErrorStream(&text);
        bool ok = ConsoleReporter::ReportContext(context);
        SetErrorStream(&err);
        std::istringstream lines(text.str());
        for (std::string line; std::getline(lines, line);)
            if (line.find("Library was built as DEBUG") == std::string::npos) err << line << '\n';
        return ok;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            double ns = run.real_accumulated_time * 1e9 / double(run.iterations);
            // Repetitions are interleaved with the other benchmarks; the fastest one is the figure least
            // disturbed by whatever else the machine was doing.
            auto [it, fresh] = results().emplace(run.benchmark_name(), ns);
            if (!fresh && ns < it->second) it->second = ns;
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

void Compare(const std::string& name, const std::string& ours, const std::string& baseline, double maxRatio) {
    comparisons().push_back({name, ours, baseline, maxRatio});
}

void Measure(const std::string& name, std::function<double()> value, const std::string& unit,
             std::optional<Bound> bound) {
    measures().push_back({name, std::move(value), unit, bound});
}

double NanosPerIteration(const std::string& benchmark) {
    auto it = results().find(benchmark);
    return it == results().end() ? -1 : it->second;
}

int RunAndReport(int argc, char** argv) {
    // Ours and the baseline run in the same process one after the other, so a change of load between them
    // would show as a ratio: by default each runs five times, interleaved at random, and the fastest counts.
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).rfind("--benchmark_repetitions", 0) == 0) repetitionsGiven = true;
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args;
    args.reserve(static_cast<size_t>(argc) + 3);
    args.push_back(argv[0]);
    if (!repetitionsGiven) {
        args.push_back(repetitions);
        args.push_back(interleave);
    }
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return Report();
}

int Report() {
    int missing = 0;
    for (auto& c : comparisons()) {
        double ours = NanosPerIteration(c.ours), base = NanosPerIteration(c.baseline);
        if (ours < 0 || base <= 0) {
            fmt::print("compare {}: missing result (ours={}, baseline={})\n", c.name, c.ours, c.baseline);
            ++missing;
            continue;
        }
        fmt::print("compare {}: ours={} baseline={} ratio={:.3f} goal={:g}\n", c.name, human(ours), human(base),
                   ours / base, c.maxRatio);
    }
    for (auto& m : measures()) {
        std::string goal;
        if (m.bound)
            goal = fmt::format(" goal={}{:g}", m.bound->kind == Bound::Kind::AtMost ? "<=" : ">=", m.bound->value);
        fmt::print("measure {}: {:.4g} {}{}\n", m.name, m.value(), m.unit, goal);
    }
    return missing ? 1 : 0;
}

}  // namespace benchsupport
