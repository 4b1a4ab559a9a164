#pragma once
// Every benchmark program ends with one line per comparison and per single figure:
//   compare <name>: ours=<t> baseline=<t> ratio=<ours/baseline> goal=<bound>
//   measure <name>: <value> <unit> goal=<bound>
// Register them before RunAndReport; comparisons name two registered benchmarks.

#include <cstdint>
#include <functional>
#include <string>

namespace benchsupport {

void Compare(const std::string& name, const std::string& oursBenchmark, const std::string& baselineBenchmark,
             const std::string& goal);

// `value` is called after all benchmarks have run.
void Measure(const std::string& name, std::function<double()> value, const std::string& unit, const std::string& goal);

// Per-iteration real time in nanoseconds of a benchmark that has run (by its full name), or -1.
double NanosPerIteration(const std::string& benchmark);

int RunAndReport(int argc, char** argv);

// Heap allocations made by this process through operator new so far.
uint64_t AllocationCount();

}  // namespace benchsupport

#define YARV_BENCH_MAIN(setup)                           \
    int main(int argc, char** argv) {                    \
        setup();                                         \
        return ::benchsupport::RunAndReport(argc, argv); \
    }
