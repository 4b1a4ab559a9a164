#pragma once
// Every benchmark program ends with one line per comparison and per single figure, read by scripts/bench:
//   compare <name>: ours=<t> baseline=<t> ratio=<ours/baseline> goal=<highest ratio allowed>
//   measure <name>: <value> <unit> goal=<=<bound>     (or goal=>=<bound>; no goal for a figure without one)
// Register them before RunAndReport; comparisons name two registered benchmarks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace benchsupport {

// The bound a single figure is held to.
struct Bound {
    enum class Kind { AtMost, AtLeast } kind;
    double value;
};
inline Bound AtMost(double value) { return {Bound::Kind::AtMost, value}; }
inline Bound AtLeast(double value) { return {Bound::Kind::AtLeast, value}; }

// `maxRatio`: the highest ours/baseline time allowed.
void Compare(const std::string& name, const std::string& oursBenchmark, const std::string& baselineBenchmark,
             double maxRatio);

// `value` is called after all benchmarks have run. Without a bound the figure is reported for information.
void Measure(const std::string& name, std::function<double()> value, const std::string& unit,
             std::optional<Bound> bound = std::nullopt);

// Per-iteration real time in nanoseconds of a benchmark that has run (by its full name), or -1.
double NanosPerIteration(const std::string& benchmark);

int RunAndReport(int argc, char** argv);
// Only the lines of the registered comparisons and figures, for a program that runs no benchmark of its own
// (it times another process). Returns 1 when a comparison lacks a result.
int Report();

// Heap allocations made by this process through operator new so far.
uint64_t AllocationCount();

}  // namespace benchsupport

#define YARV_BENCH_MAIN(setup)                           \
    int main(int argc, char** argv) {                    \
        setup();                                         \
        return ::benchsupport::RunAndReport(argc, argv); \
    }
