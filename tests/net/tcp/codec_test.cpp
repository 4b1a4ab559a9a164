// Cipher and frame codec without a socket.
#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>
#include <string>
#include <vector>

#include "net/tcp/Crypt.h"
#include "net/tcp/FrameCodec.h"
#include "net/tcp/NetworkHelper.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::Network;

namespace {
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
// The factor 7 is odd, so no byte value repeats within 256 bytes; a shifted, swapped or lost byte
// shows up in a comparison.
std::vector<uint8_t> Seq(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
    return v;
}
// The top byte is cast before the shift because a uint8_t promotes to int, where shifting by 24
// could reach the sign bit.
uint32_t HeaderOf(const std::vector<uint8_t>& f) { return f[0] | (f[1] << 8) | (f[2] << 16) | (uint32_t(f[3]) << 24); }
}  // namespace

TEST(RC4Test, PublishedVectors) {
    struct Case {
        std::string key, plain, hex;
    } cases[] = {
        {"Key", "Plaintext", "BB F3 16 E8 D9 40 AF 0A D3 "},
        {"Wiki", "pedia", "10 21 BF 04 20 "},
        {"Secret", "Attack at dawn", "45 A0 1F 64 5F C3 5B 38 35 52 54 4B 9B F5 "},
    };
    for (const auto& c : cases) {
        RC4 rc4;
        ASSERT_TRUE(rc4.SetKey(Bytes(c.key)));
        auto data = Bytes(c.plain);
        rc4.Crypt(data);
        // HexText puts a space after every byte, the last one included, hence the trailing space
        // in the expected strings. Crypt works in place, so data already holds the ciphertext.
        EXPECT_EQ(NetworkHelper::HexText(data), c.hex) << c.key;
    }
}

TEST(RC4Test, KeystreamContinuesAcrossCallsAndEmptyKeyIsRefused) {
    RC4 whole, pieces;
    whole.SetKey(Bytes("k8bytes!"));
    pieces.SetKey(Bytes("k8bytes!"));
    auto a = Seq(100), b = a;
    whole.Crypt(a);
    // The arguments are offset and length: four bytes, then the other 96. Deciphering a header
    // apart from its payload depends on the keystream going on where the previous call stopped.
    pieces.Crypt(b.data(), 0, 4);
    pieces.Crypt(b.data(), 4, 96);
    EXPECT_EQ(a, b);

    RC4 untouched;
    EXPECT_FALSE(untouched.SetKey({}));
    Crypt crypt;
    EXPECT_FALSE(crypt.SetKey({}));
}

TEST(FrameCodecTest, CompressionBoundary) {
    auto p128 = Seq(128);
    auto f128 = PackFrame(p128, true, nullptr);
    // At 128 bytes the header is the bare length with no flag, and the payload follows unchanged;
    // one byte more switches to compression.
    EXPECT_EQ(HeaderOf(f128), 128u);
    EXPECT_EQ(std::vector<uint8_t>(f128.begin() + 4, f128.end()), p128);

    auto p129 = Seq(129);
    auto f129 = PackFrame(p129, true, nullptr);
    uint32_t h = HeaderOf(f129);
    EXPECT_EQ(h & FrameFormat::PACKET_ZIP, FrameFormat::PACKET_ZIP);
    // The length field counts the bytes that travel, after deflating, not the original 129. A
    // reader needs that number to find the next frame.
    EXPECT_EQ(h & 0xFFFF, f129.size() - 4);
    EXPECT_EQ(f129[4], 0x78);  // a zlib stream
    auto back = InflatePayload(std::span(f129).subspan(4));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p129);

    // Without compression for this client, large payloads go out plain.
    EXPECT_EQ(HeaderOf(PackFrame(p129, false, nullptr)), 129u);
}

// A frame deflates its payload in place behind the header; the bytes on the wire must be the stream the
// staged deflate makes, for payloads that fit one output chunk, span several, or do not compress.
TEST(FrameCodecTest, DeflatedFramesCarryTheStagedStreamByteForByte) {
    std::vector<uint8_t> noise(5000);
    uint32_t x = 2463534242u;
    for (uint8_t& b : noise) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    for (const auto& p : {Seq(129), Seq(1000), Seq(60000), std::vector<uint8_t>(129, 0), noise}) {
        const auto frame = PackFrame(p, true, nullptr);
        const auto staged = DeflatePayload(p);
        EXPECT_EQ(HeaderOf(frame), static_cast<uint32_t>(staged.size()) | FrameFormat::PACKET_ZIP) << p.size();
        EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 4, frame.end()), staged) << p.size();
    }
}

TEST(FrameCodecTest, ReaderRoundTripWithCipherInPieces) {
    RC4 enc, dec;
    enc.SetKey(Bytes("12345678"));
    dec.SetKey(Bytes("12345678"));
    std::vector<std::vector<uint8_t>> payloads = {Seq(6), Seq(129), Seq(1000), Seq(7)};
    std::vector<uint8_t> stream;
    for (auto& p : payloads) {
        // Every packed frame moves enc along its keystream, so the stream can only be read back in
        // this order and from its first byte.
        auto f = PackFrame(p, true, &enc);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // Pieces of 1, 3, 2, 5, ... bytes: the header is assembled before it is deciphered. Whole frames in
    // one buffer take the direct path; a cut inside a header or a payload hands over to the staged one.
    const size_t cutInHeader = PackFrame(payloads[0], true, nullptr).size() + 2;
    // The last payload has 7 bytes, so this cut leaves 2 of them before it and 5 after.
    const size_t cutInPayload = stream.size() - 5;
    const std::vector<std::vector<size_t>> cuttings = {{}, {cutInHeader}, {cutInPayload}, {cutInHeader, cutInPayload}};
    for (const auto& cuts : cuttings) {
        // A copy, so each cutting starts at the beginning of the keystream. dec itself must stay
        // unused until the byte-wise run below.
        RC4 d = dec;
        FrameReader reader;
        std::vector<std::vector<uint8_t>> out;
        size_t at = 0;
        for (size_t cut : cuts) {
            std::string err;
            ASSERT_TRUE(reader.Feed(std::span(stream).subspan(at, cut - at), &d, out, &err)) << err;
            at = cut;
        }
        std::string err;
        ASSERT_TRUE(reader.Feed(std::span(stream).subspan(at), &d, out, &err)) << err;
        EXPECT_EQ(out, payloads) << cuts.size() << " cuts";
    }
    FrameReader reader;
    std::vector<std::vector<uint8_t>> out;
    size_t at = 0, step = 1;
    while (at < stream.size()) {
        size_t n = std::min(step, stream.size() - at);
        std::string err;
        ASSERT_TRUE(reader.Feed(std::span(stream).subspan(at, n), &dec, out, &err)) << err;
        at += n;
        // The steps run 1, 3, 5, 2, 4, 6 and then repeat from 3. The first header therefore
        // arrives as one byte and then three, and later cuts keep shifting against the frame
        // boundaries.
        step = step % 5 + 2;
    }
    EXPECT_EQ(out, payloads);
}

TEST(FrameCodecTest, ReaderHeaderRules) {
    // Bits 16-29 are ignored; the length is the low 16 bits.
    std::vector<uint8_t> frame = {0x03, 0x00, 0xFF, 0x3F, 'a', 'b', 'c'};
    FrameReader reader;
    std::vector<std::vector<uint8_t>> out;
    std::string err;
    ASSERT_TRUE(reader.Feed(frame, nullptr, out, &err));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], Bytes("abc"));

    // No peer sets bit 31: such a header is a malformed frame, whole or arriving byte by byte, and a zero-length
    // header ends the stream with the shutdown error and why.
    struct Case {
        std::vector<uint8_t> header;
        const char* error;
    };
    // The bit 31 rule comes before the length rule: 0x80000000 also has length 0 but is reported
    // without the length text. The compressed flag does not excuse a zero length, as 0x40000000
    // shows.
    const Case cases[] = {
        {{0x03, 0x00, 0x00, 0x80}, "malformed frame: header 0x80000003"},
        {{0x00, 0x00, 0x00, 0x80}, "malformed frame: header 0x80000000"},
        {{0x03, 0x00, 0xFF, 0xBF}, "malformed frame: header 0xBFFF0003"},
        {{0, 0, 0, 0},
         "Connect is shutdown rev:0 Error Code: Success (malformed frame: header 0x00000000 has length 0)"},
        {{0, 0, 0, 0x40},
         "Connect is shutdown rev:0 Error Code: Success (malformed frame: header 0x40000000 has length 0)"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.header;
        bytes.insert(bytes.end(), {'a', 'b', 'c'});
        FrameReader whole;
        out.clear();
        EXPECT_FALSE(whole.Feed(bytes, nullptr, out, &err));
        EXPECT_EQ(err, c.error);
        FrameReader piecewise;
        bool ok = true;
        // The loop stops at the first refusal, so err keeps that reason. Both readers append to
        // the same out, which must still be empty after the two of them.
        for (size_t i = 0; ok && i < bytes.size(); ++i) ok = piecewise.Feed({&bytes[i], 1}, nullptr, out, &err);
        EXPECT_FALSE(ok);
        EXPECT_EQ(err, c.error);
        EXPECT_TRUE(out.empty());
    }

    // A compressed flag over bytes that are no zlib stream fails inflation.
    FrameReader bad;
    // Read low byte first, the header is 0x40000003: the compressed flag in bit 30 and a length of
    // 3.
    std::vector<uint8_t> notZlib = {0x03, 0x00, 0x00, 0x40, 1, 2, 3};
    EXPECT_FALSE(bad.Feed(notZlib, nullptr, out, &err));
    EXPECT_NE(err.find("inflate"), std::string::npos);
}

TEST(FrameCodecTest, InflationIsBounded) {
    std::vector<uint8_t> zeros(4 * 1024 * 1024, 0);
    auto z = DeflatePayload(zeros);
    std::string err;
    // The third argument caps the inflated size. Four MiB of zeros deflate to a tiny stream, so a
    // limit on the input alone would not catch it; the default cap used below lets the full size
    // through.
    EXPECT_FALSE(InflatePayload(z, &err, 1024 * 1024));
    EXPECT_NE(err.find("exceeds"), std::string::npos);
    auto full = InflatePayload(z, &err);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), zeros.size());
    // A truncated stream is an error, not a short payload.
    EXPECT_FALSE(InflatePayload(std::span(z).first(z.size() / 2), &err));
}

TEST(NetworkHelperTest, TickCountIsTheDeviceClockAndFollowsItBack) {
    testsupport::ScopedManualClock clock;
    clock->SetUtcMilliseconds(1'767'225'600'123);
    EXPECT_EQ(NetworkHelper::GetTickCount(), 1'767'225'600'123u);
    clock->Advance(1.5);
    EXPECT_EQ(NetworkHelper::GetTickCount(), 1'767'225'601'623u);
    // A step back of 600,123 ms, and the tick count goes back with it. Callers that subtract two
    // readings must expect this, because an unsigned difference wraps to a huge value.
    clock->SetUtcMilliseconds(1'767'225'000'000);
    EXPECT_EQ(NetworkHelper::GetTickCount(), 1'767'225'000'000u);
}
