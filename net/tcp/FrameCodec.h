#pragma once
// The frame format of the game connection: a 4-byte little-endian header (payload length, bit 30 when the
// payload is a zlib stream), then the payload; the whole frame runs through the direction's RC4 keystream.
// Bits 16-29 are ignored. No peer sets bit 31: a header with it is a malformed frame (bytes that are not a
// frame, deciphered, have it half the time), so it ends the stream at once rather than leaving the reader
// waiting for a payload that never comes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/tcp/Crypt.h"

namespace YarvGame::Network {

struct FrameFormat {
    static constexpr size_t PH_LEN = 4;
    static constexpr uint32_t PACKET_ZIP = 0x40000000u;
    static constexpr uint32_t PACKET_MASK = 0xFFFFu;
    static constexpr uint32_t PACKET_INVALID = 0x80000000u;
    static constexpr size_t PACKET_ZIP_MIN = 128;
    static constexpr int kCompressionLevel = 6;
    // An inflated payload larger than this is refused: a 64 KiB zlib stream could otherwise claim gigabytes.
    static constexpr size_t kMaxInflatedSize = 16u * 1024 * 1024;
};

// zlib streams (RFC 1950): deflated into room for the worst case; inflated through 1024-byte copy buffers
// by one inflater per thread.
std::vector<uint8_t> DeflatePayload(std::span<const uint8_t> payload);
std::optional<std::vector<uint8_t>> InflatePayload(std::span<const uint8_t> stream, std::string* error = nullptr,
                                                   size_t maxSize = FrameFormat::kMaxInflatedSize);

// Header + payload, deflated when `compress` is on and the payload is longer than 128 bytes, then enciphered
// with `encoder` when given.
std::vector<uint8_t> PackFrame(std::span<const uint8_t> payload, bool compress, RC4* encoder);

// Incremental reader of the incoming direction. The header is deciphered only once all four bytes are in;
// the payload is deciphered and inflated once complete.
class FrameReader {
public:
    bool InHeader() const { return !haveHeader_; }
    size_t HeaderMissing() const { return FrameFormat::PH_LEN - headerFill_; }
    bool AtFrameStart() const { return !haveHeader_ && headerFill_ == 0; }
    // Takes up to HeaderMissing() bytes; deciphers the header with `decoder` when it is complete.
    void AddHeaderBytes(const uint8_t* data, size_t n, RC4* decoder);

    uint32_t header() const { return header_; }
    size_t length() const { return header_ & FrameFormat::PACKET_MASK; }
    bool zipped() const { return (header_ & FrameFormat::PACKET_ZIP) != 0; }
    // Why the complete header starts no frame (bit 31, or no payload), or empty for a good one.
    std::string HeaderError() const;
    size_t PayloadMissing() const { return length() - payload_.size(); }
    void AddPayloadBytes(const uint8_t* data, size_t n);

    // Once PayloadMissing() is 0: deciphers and inflates; resets for the next frame. Empty on an inflation
    // failure (error set).
    std::optional<std::vector<uint8_t>> Finish(RC4* decoder, std::string* error);

    // Everything in one go, for callers that hold bytes rather than a socket: appends every completed
    // payload to `out`. Returns false on a malformed stream (error set): a header HeaderError() refuses, or a
    // payload that does not inflate.
    bool Feed(std::span<const uint8_t> bytes, RC4* decoder, std::vector<std::vector<uint8_t>>& out, std::string* error);

private:
    // Deciphers the four collected header bytes and starts the payload.
    void TakeHeader(RC4* decoder);

    uint8_t headerBytes_[4]{};
    size_t headerFill_ = 0;
    bool haveHeader_ = false;
    uint32_t header_ = 0;
    std::vector<uint8_t> payload_;
};

}  // namespace YarvGame::Network
