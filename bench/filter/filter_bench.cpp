// Chat-line checks against a large word list: the bitmap matcher beside a textbook Aho-Corasick
// automaton over the same words and lines, both reading UTF-8 lines.
#include <algorithm>
#include <cstdint>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <utf8.h>

#include "bench/support/BenchReport.h"
#include "engine/common/Utf16.h"
#include "foundation/filter/FastFilter.h"

namespace {

// Words and chat lines are generated from a fixed seed, and both matchers are built from the same
// word list. Setup runs every line through both and aborts on the first difference, so the timings
// compare equal results. The timed loops walk the lines in a ring, one line per iteration. The
// baseline works on UTF-16, so its decoding, and for replacement its encoding, are part of its
// measured time.
constexpr int kWords = 50000;
constexpr int kLines = 2000;
// Counted in UTF-16 units; the UTF-8 lines are longer in bytes, since each ideograph takes three.
constexpr int kLineLength = 120;

// A xorshift generator whose fixed seed gives the same words and lines on every run. The state
// must not be zero, because shifts and xors would keep it there. Below needs n above zero and
// returns 0 to n - 1.
struct Rng {
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint32_t Next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// Characters of chat: 3000 common ideographs, Latin letters, digits and a few marks.
std::u16string Alphabet() {
    std::u16string a;
    // The ideographs come first and fill indices 0 to 2999, which Fixture relies on when it picks
    // letters for non-Latin words.
    for (char16_t c = 0x4E00; c < 0x4E00 + 3000; ++c) a += c;
    for (char c = 'a'; c <= 'z'; ++c) a += static_cast<char16_t>(c);
    for (char c = '0'; c <= '9'; ++c) a += static_cast<char16_t>(c);
    a += u" ,.!?";
    return a;
}

struct Fixture {
    std::vector<std::u16string> words;
    std::vector<std::string> lines;  // UTF-8
    Fixture() {
        Rng rng;
        const std::u16string alphabet = Alphabet();
        const size_t ideographs = 3000;
        for (int i = 0; i < kWords; ++i) {
            std::u16string w;
            // About one word in five is Latin with 3 to 10 letters; the rest have 2 to 5
            // ideographs.
            const bool latin = rng.Below(5) == 0;
            const int len = latin ? 3 + static_cast<int>(rng.Below(8)) : 2 + static_cast<int>(rng.Below(4));
            for (int k = 0; k < len; ++k)
                w += latin ? static_cast<char16_t>('a' + rng.Below(26)) : alphabet[rng.Below(ideographs)];
            words.push_back(w);
        }
        for (int i = 0; i < kLines; ++i) {
            std::u16string line;
            while (line.size() < kLineLength) {
                // About one step in 40 plants a whole word, so that some lines are sure to give
                // the matchers something to find.
                if (rng.Below(40) == 0) {
                    line += words[rng.Below(kWords)];
                } else {
                    line += alphabet[rng.Below(static_cast<uint32_t>(alphabet.size()))];
                }
            }
            // A planted word can overshoot: at 118 units a word of 5 makes 123, and the last 3 are
            // cut. No character here needs a surrogate pair, so the cut can't split one.
            line.resize(kLineLength);
            lines.push_back(engine::ToUtf8(line));
        }
    }
};

const Fixture& Data() {
    static const Fixture f;
    return f;
}

// Clearing keeps the capacity, so later calls can reuse the buffer. The unchecked decoder needs
// valid UTF-8, which the lines are because ToUtf8 made them.
void Decode(const std::string& text, std::u16string& out) {
    out.clear();
    utf8::unchecked::utf8to16(text.begin(), text.end(), std::back_inserter(out));
}

// The textbook automaton: goto edges in hash maps, failure links by breadth-first search, and for
// each node the length of the shortest word that ends there (through the output links).
class AhoCorasick {
public:
    // First builds a trie in which node 0 is the root, then sets the failure and output links
    // level by level. A duplicate word ends at the same node and writes the same length again.
    explicit AhoCorasick(const std::vector<std::u16string>& words) {
        nodes_.emplace_back();
        for (const auto& w : words) {
            int n = 0;
            for (char16_t c : w) {
                auto it = nodes_[n].next.find(c);
                if (it == nodes_[n].next.end()) {
                    nodes_[n].next.emplace(c, static_cast<int>(nodes_.size()));
                    // The size is read before the node is added, so it is the index the new node
                    // will get.
                    n = static_cast<int>(nodes_.size());
                    nodes_.emplace_back();
                } else {
                    n = it->second;
                }
            }
            nodes_[n].word = static_cast<int>(w.size());
        }
        std::queue<int> q;
        // Children of the root are set apart because their only proper suffix is empty, so they
        // fail to the root.
        for (auto& [c, child] : nodes_[0].next) {
            nodes_[child].fail = 0;
            q.push(child);
        }
        // Breadth-first order means the failure node, which is always nearer the root, already has
        // its final links when n reads them.
        while (!q.empty()) {
            const int n = q.front();
            q.pop();
            const int f = nodes_[n].fail;
            // With the words "she" and "he", the node for "she" fails to the node for "he", which
            // ends a word and so becomes its output.
            nodes_[n].output = nodes_[f].word ? f : nodes_[f].output;
            for (auto& [c, child] : nodes_[n].next) {
                int g = f;
                while (g != 0 && !nodes_[g].next.count(c)) g = nodes_[g].fail;
                auto it = nodes_[g].next.find(c);
                nodes_[child].fail = (it != nodes_[g].next.end() && it->second != child) ? it->second : 0;
                q.push(child);
            }
        }
    }
    // Follows failure links until some node has an edge for c. Each link leads to a shorter
    // suffix, so the loop ends at the root at the latest, and 0 means that nothing matches so far.
    int Step(int n, char16_t c) const {
        while (true) {
            auto it = nodes_[n].next.find(c);
            if (it != nodes_[n].next.end()) return it->second;
            if (n == 0) return 0;
            n = nodes_[n].fail;
        }
    }
    bool HasBadWord(const std::u16string& text) const {
        int n = 0;
        for (char16_t c : text) {
            n = Step(n, c);
            // The output test catches a word that ends inside a longer path. With "abcd" and "bc",
            // the text "abc" stops at a node that ends no word itself but has "bc" as its output.
            if (nodes_[n].word || nodes_[n].output >= 0) return true;
        }
        return false;
    }
    // The same rule as the bitmap matcher: the shortest word at a start wins, then go on after it.
    bool Replace(std::u16string& text, char16_t mask, std::vector<uint8_t>& shortest) const {
        // Holds, for each position, the length of the shortest word starting there, or 0 for none.
        // Generated words have at most 10 units, so a byte is enough.
        shortest.assign(text.size(), 0);
        int n = 0;
        bool any = false;
        for (size_t i = 0; i < text.size(); ++i) {
            n = Step(n, text[i]);
            // Visits every word ending at i, from the longest to the shortest.
            for (int o = nodes_[n].word ? n : nodes_[n].output; o >= 0; o = nodes_[o].output) {
                const int len = nodes_[o].word;
                // A word of 3 units ending at index 4 starts at 4 + 1 - 3 = 2.
                uint8_t& s = shortest[i + 1 - len];
                if (s == 0 || len < s) s = static_cast<uint8_t>(len);
                any = true;
                if (nodes_[o].output < 0) break;
            }
        }
        // The text is still unchanged here, so BaselineReplace can return the original line
        // without encoding it again.
        if (!any) return false;
        // Jumping past each masked word skips words that start inside it. With "ab" and "bc", the
        // text "abc" becomes "**c".
        for (size_t i = 0; i < text.size();) {
            if (shortest[i] == 0) {
                ++i;
                continue;
            }
            const size_t len = shortest[i];
            std::fill_n(text.begin() + static_cast<std::ptrdiff_t>(i), len, mask);
            i += len;
        }
        return true;
    }

private:
    // Links are indices and not pointers, so they stay valid when the vector grows.
    struct Node {
        std::unordered_map<char16_t, int> next;
        int fail = 0;
        int output = -1;  // nearest proper suffix node that ends a word
        int word = 0;     // length of the word ending here, 0 when none
    };
    std::vector<Node> nodes_;
};

// The lambda fills the filter once, on first use, and callers then share it as const.
const Tavik::Util::FastFilter& Ours() {
    static const Tavik::Util::FastFilter f = [] {
        Tavik::Util::FastFilter x;
        for (const auto& w : Data().words) x.AddKey(std::u16string_view(w));
        return x;
    }();
    return f;
}

const AhoCorasick& Baseline() {
    static const AhoCorasick a(Data().words);
    return a;
}

void OursHasBadWord(benchmark::State& state) {
    const auto& f = Ours();
    const auto& lines = Data().lines;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.HasBadWord(std::string_view(lines[i])));
        if (++i == lines.size()) i = 0;
    }
}

void BaselineHasBadWord(benchmark::State& state) {
    const auto& a = Baseline();
    const auto& lines = Data().lines;
    std::u16string units;
    size_t i = 0;
    for (auto _ : state) {
        // Decoding stays inside the timed loop because the other matcher is also handed UTF-8.
        Decode(lines[i], units);
        benchmark::DoNotOptimize(a.HasBadWord(units));
        if (++i == lines.size()) i = 0;
    }
}

void OursReplace(benchmark::State& state) {
    const auto& f = Ours();
    const auto& lines = Data().lines;
    size_t i = 0;
    for (auto _ : state) {
        std::string out = f.Replace(lines[i], u'*');
        benchmark::DoNotOptimize(out);
        if (++i == lines.size()) i = 0;
    }
}

void BaselineReplace(benchmark::State& state) {
    const auto& a = Baseline();
    const auto& lines = Data().lines;
    std::u16string units;
    std::vector<uint8_t> shortest;
    size_t i = 0;
    for (auto _ : state) {
        Decode(lines[i], units);
        std::string out = a.Replace(units, u'*', shortest) ? engine::ToUtf8(units) : lines[i];
        benchmark::DoNotOptimize(out);
        if (++i == lines.size()) i = 0;
    }
}

BENCHMARK(OursHasBadWord);
BENCHMARK(BaselineHasBadWord);
BENCHMARK(OursReplace);
BENCHMARK(BaselineReplace);

void Setup() {
    // Both matchers must agree on every line before their times mean anything.
    const auto& f = Ours();
    const auto& a = Baseline();
    std::u16string units;
    std::vector<uint8_t> shortest;
    int hits = 0;
    for (const auto& line : Data().lines) {
        Decode(line, units);
        const bool has = f.HasBadWord(std::string_view(line));
        if (has != a.HasBadWord(units)) std::abort();
        hits += has;
        // The result can be ignored: without a match the units stay as decoded and encode back to
        // the same line.
        a.Replace(units, u'*', shortest);
        if (f.Replace(line, u'*') != engine::ToUtf8(units)) std::abort();
    }
    // Reports how many lines held a word, since the times depend on how often a search can stop
    // early.
    benchmark::AddCustomContext("lines_with_a_word", std::to_string(hits) + " of " + std::to_string(kLines));
    // The names must match the functions registered with BENCHMARK above.
    benchsupport::Compare("has_bad_word_120_chars_50k_words", "OursHasBadWord", "BaselineHasBadWord", 1.0);
    benchsupport::Compare("replace_120_chars_50k_words", "OursReplace", "BaselineReplace", 1.0);
    benchsupport::Measure(
        "has_bad_word_per_line", [] { return benchsupport::NanosPerIteration("OursHasBadWord") / 1000.0; }, "us",
        benchsupport::AtMost(2));
    benchsupport::Measure(
        "replace_per_line", [] { return benchsupport::NanosPerIteration("OursReplace") / 1000.0; }, "us",
        benchsupport::AtMost(2));
}

}  // namespace

YARV_BENCH_MAIN(Setup)
