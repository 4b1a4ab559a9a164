// The frame codec beside the bare work it wraps (zlib deflate/inflate and RC4 over the same bytes).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "bench/support/BenchReport.h"
#include "net/tcp/Crypt.h"
#include "net/tcp/FrameCodec.h"

using namespace YarvGame::Network;

namespace {

// Game-like payloads: a head and a protobuf-ish body with some repetition.
std::vector<uint8_t> Payload(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v[i] = (i % 8 < 5) ? static_cast<uint8_t>(i % 31) : static_cast<uint8_t>(x);
    }
    return v;
}

RC4 Keyed() {
    RC4 r;
    const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    r.SetKey(key);
    return r;
}

// Bare encode: deflate (when over 128 bytes) into a buffer behind a 4-byte header, RC4 over all of it.
std::vector<uint8_t> BareEncode(const std::vector<uint8_t>& p, RC4& enc) {
    std::vector<uint8_t> out;
    uint32_t header;
    if (p.size() > 128) {
        uLongf len = compressBound(p.size());
        out.resize(4 + len);
        compress2(out.data() + 4, &len, p.data(), p.size(), 6);
        out.resize(4 + len);
        header = static_cast<uint32_t>(len) | 0x40000000u;
    } else {
        out.resize(4 + p.size());
        std::memcpy(out.data() + 4, p.data(), p.size());
        header = static_cast<uint32_t>(p.size());
    }
    std::memcpy(out.data(), &header, 4);
    enc.Crypt(out.data(), 0, out.size());
    return out;
}

void OursEncode(benchmark::State& state) {
    auto p = Payload(state.range(0));
    RC4 enc = Keyed();
    for (auto _ : state) benchmark::DoNotOptimize(PackFrame(p, true, &enc));
}

void BaselineEncode(benchmark::State& state) {
    auto p = Payload(state.range(0));
    RC4 enc = Keyed();
    for (auto _ : state) benchmark::DoNotOptimize(BareEncode(p, enc));
}

void OursDecode(benchmark::State& state) {
    auto p = Payload(state.range(0));
    RC4 enc = Keyed();
    const RC4 start = Keyed();
    auto frame = PackFrame(p, true, &enc);
    std::vector<std::vector<uint8_t>> out;
    for (auto _ : state) {
        RC4 dec = start;
        FrameReader reader;
        out.clear();
        reader.Feed(frame, &dec, out, nullptr);
        benchmark::DoNotOptimize(out);
    }
    if (out.size() != 1 || out[0] != p) state.SkipWithError("decode mismatch");
}

// Bare decode: RC4 over the frame, then the payload into a new array (inflated when flagged), the
// form a receive queue needs; the codec produces the same array per frame.
void BaselineDecode(benchmark::State& state) {
    auto p = Payload(state.range(0));
    RC4 enc = Keyed();
    const RC4 start = Keyed();
    auto frame = BareEncode(p, enc);
    std::vector<uint8_t> work, plain;
    for (auto _ : state) {
        RC4 dec = start;
        work = frame;
        dec.Crypt(work.data(), 0, work.size());
        uint32_t header;
        std::memcpy(&header, work.data(), 4);
        size_t len = header & 0xFFFF;
        if (header & 0x40000000u) {
            uLongf outLen = p.size();
            std::vector<uint8_t> out(outLen);
            uncompress(out.data(), &outLen, work.data() + 4, len);
            out.resize(outLen);
            plain = std::move(out);
        } else {
            plain = std::vector<uint8_t>(work.begin() + 4, work.begin() + 4 + len);
        }
        benchmark::DoNotOptimize(plain);
    }
    if (plain != p) state.SkipWithError("decode mismatch");
}

// Each pair runs back to back so that both sides meet the same machine load.
BENCHMARK(OursEncode)->Arg(100)->MinTime(0.5);
BENCHMARK(BaselineEncode)->Arg(100)->MinTime(0.5);
BENCHMARK(OursEncode)->Arg(1000)->MinTime(0.5);
BENCHMARK(BaselineEncode)->Arg(1000)->MinTime(0.5);
BENCHMARK(OursDecode)->Arg(100)->MinTime(0.5);
BENCHMARK(BaselineDecode)->Arg(100)->MinTime(0.5);
BENCHMARK(OursDecode)->Arg(1000)->MinTime(0.5);
BENCHMARK(BaselineDecode)->Arg(1000)->MinTime(0.5);

void Setup() {
    for (const char* size : {"100", "1000"}) {
        std::string s(size);
        const std::string t = "/" + s + "/min_time:0.500";
        benchsupport::Compare("frame encode " + s + " bytes", "OursEncode" + t, "BaselineEncode" + t, 1.10);
        benchsupport::Compare("frame decode " + s + " bytes", "OursDecode" + t, "BaselineDecode" + t, 1.10);
    }
}

}  // namespace

YARV_BENCH_MAIN(Setup)
