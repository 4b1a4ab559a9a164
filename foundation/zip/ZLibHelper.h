#pragma once
// zlib streams of byte arrays for the scripts and for downloaded replay files.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ZLibHelper {
public:
    static constexpr size_t kChunk = 2048;
    static constexpr int kLevel = 9;

    // A zlib stream at level 9; none (with an error log) when compression fails.
    static std::optional<std::vector<uint8_t>> Compress(const std::vector<uint8_t>& bytes);
    // Replays and script data come from servers: a few kilobytes of zlib stream can claim gigabytes, so
    // inflation stops at this many bytes. A setting; the default is far above any real replay.
    static constexpr size_t kDefaultMaxInflatedSize = 256u * 1024 * 1024;
    static void SetMaxInflatedSize(size_t bytes) { maxInflatedSize_ = bytes; }
    static size_t MaxInflatedSize() { return maxInflatedSize_; }

    // The inflated data as UTF-8 text; "" (with an error log) for anything that is not a whole zlib stream
    // and for a stream that inflates beyond MaxInflatedSize().
    static std::string Decompress(const std::vector<uint8_t>& bytes);
    static std::string Decompress(std::string_view content);

private:
    static inline std::atomic<size_t> maxInflatedSize_{kDefaultMaxInflatedSize};
};
