// Reading a large configuration table: the table reader against a plain nlohmann parse of the same
// bytes.

#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bench/support/BenchReport.h"
#include "foundation/json/JsonManager.h"

namespace {

// About 10 MB: 50,000 rows of mixed cells (integers, doubles, short and long texts, booleans,
// nulls, nested arrays and objects).
const std::string& Table() {
    // Built by the first caller and kept for the rest of the run, so both benchmarks and the size
    // measure read the same bytes, and generation happens before a timed loop starts.
    static const std::string text = [] {
        // The fixed seed gives the same table on each run, since the standard fixes this
        // generator's sequence.
        std::mt19937 rng(7);
        // The outer array is left open here: rows are appended with a leading comma, and the last
        // bracket is added after the loop.
        std::string s = R"([["id","name","hp","rate","boss","icon","drops","extra","desc","atk","def","spd"])";
        s.reserve(10'500'000);
        for (int i = 1; i <= 50'000; ++i) {
            // One draw feeds the whole row, its low three bits choosing boolean, null and nested
            // cells. With r = 5 (binary 101), boss is true, icon is "icon/ui_5" and extra is the
            // object.
            const unsigned r = rng();
            fmt::format_to(std::back_inserter(s),
                           R"(,[{},"monster_{}",{},{:.4f},{},{},[{},{},{}],{},"{}",{},{},{:.2f}])", i, r % 100000,
                           r % 5000, (r % 10000) / 7.0, (r & 1) ? "true" : "false",
                           (r & 2) ? "null" : "\"icon/ui_" + std::to_string(r % 977) + "\"", r % 31, r % 17, r % 13,
                           (r & 4) ? R"({"k":1,"v":[2,3]})" : "null",
                           "一只来自第" + std::to_string(r % 99) + "层的怪物，掉落稀有材料与金币，需要小心应对它的技能",
                           r % 900, r % 700, (r % 300) / 3.0);
        }
        s += "]";
        return s;
    }();
    return text;
}

void OursParse2Table(benchmark::State& state) {
    const std::string& text = Table();
    for (auto _ : state) {
        auto table = YarvGame::Json::JsonManager::Parse2Table(text);
        // Expects the data rows alone; the plain parse below expects 50,001, because there the
        // header row is an element too.
        if (!table || table->Count() != 50'000) state.SkipWithError("table not read");
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BaselineNlohmannParse(benchmark::State& state) {
    const std::string& text = Table();
    for (auto _ : state) {
        auto doc = nlohmann::json::parse(text);
        if (doc.size() != 50'001) state.SkipWithError("document not read");
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(OursParse2Table)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineNlohmannParse)->Unit(benchmark::kMillisecond);

void Setup() {
    benchsupport::Measure(
        "parse2table_input_size", [] { return Table().size() / 1e6; }, "MB");
    benchsupport::Compare("parse2table_10mb", "OursParse2Table", "BaselineNlohmannParse", 0.2);
}

}  // namespace

YARV_BENCH_MAIN(Setup)
