#pragma once
// zlib streams of byte arrays for the scripts and for downloaded replay files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace YarvGame::Zip {

class ZLibHelper {
public:
    static constexpr size_t kChunk = 2048;
    static constexpr int kLevel = 9;

    // A zlib stream at level 9; none (with an error log) when compression fails.
    static std::optional<std::vector<uint8_t>> Compress(const std::vector<uint8_t>& bytes);
    // The inflated data as UTF-8 text; "" (with an error log) for anything that is not a whole zlib stream.
    static std::string Decompress(const std::vector<uint8_t>& bytes);
    static std::string Decompress(std::string_view content);
};

}  // namespace YarvGame::Zip
