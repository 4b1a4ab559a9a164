#pragma once
// Reads of package files. Package files are read through the engine's web request (on the phone they are
// readable only as URLs); a scrambled package bundle is read whole, unscrambled in place and opened from
// memory.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"

namespace engine {
class DownloadHandlerBuffer;
}

namespace YarvGame::AssetBundleModule {

class StreamingAssetsLoader {
public:
    // Upper bound of one blocking package read.
    static constexpr double kReadTimeoutSeconds = 30.0;

    // The file's bytes, or none after the error log.
    static std::optional<std::vector<uint8_t>> WebRequestLoadSync(const std::string& path);
    static std::optional<std::string> LoadString(const std::string& path);
    static std::shared_ptr<engine::AssetBundleCreateRequest> LoadXORBundle(const std::string& path, int32_t key);
    static std::shared_ptr<engine::AssetBundleCreateRequest> LoadBundle(const std::string& path);
    static std::shared_ptr<engine::AssetBundle> LoadXORBundleSync(const std::string& path, int32_t key);
    static std::shared_ptr<engine::AssetBundle> LoadBundleSync(const std::string& path);

    // A URL for a package path: plain paths become file:// URLs.
    static std::string ToUrl(const std::string& path);
};

// A read-only file stream whose bytes come out XORed with the key's low 8 bits.
class XORFileStream {
public:
    XORFileStream(const std::string& path, int32_t key);
    ~XORFileStream();
    XORFileStream(const XORFileStream&) = delete;
    XORFileStream& operator=(const XORFileStream&) = delete;

    bool CanRead() const { return file_ != nullptr; }
    bool CanWrite() const { return false; }
    // Reads up to `count` bytes into buffer[offset, offset + n) and returns n (0 at the end).
    // Throws engine::ArgumentOutOfRangeException when offset + count exceeds the buffer.
    size_t Read(std::vector<uint8_t>& buffer, size_t offset, size_t count);
    static void XOR(std::vector<uint8_t>& buffer, int32_t key);
    static void XOR(uint8_t* data, size_t size, int32_t key);

    int32_t m_XOrKey = 0;

private:
    std::FILE* file_ = nullptr;
};

}  // namespace YarvGame::AssetBundleModule
