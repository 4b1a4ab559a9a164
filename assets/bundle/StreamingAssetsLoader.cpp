/*
 * Reads a whole file through a blocking web request and hands the bytes on as text or as a bundle,
 * unscrambled first where a key is given. The loaders share WebRequestLoadSync and turn its empty
 * result into their own form of failure. Those returning a create request also finish the read
 * before they return. XORFileStream applies the same XOR to a file read piece by piece.
 */
#include "assets/bundle/StreamingAssetsLoader.h"

#include <stdexcept>

#include <fmt/format.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/web/WebRequest.h"

namespace YarvGame::AssetBundleModule {

std::string StreamingAssetsLoader::ToUrl(const std::string& path) {
    if (path.find("://") != std::string::npos) return path;
    return "file://" + path;
}

std::optional<std::vector<uint8_t>> StreamingAssetsLoader::WebRequestLoadSync(const std::string& path) {
    const std::string url = ToUrl(path);
    auto request = engine::WebRequest::Get(url);
    request->SendAndWait(kReadTimeoutSeconds);
    if (request->hasError()) {
        engine::Log::Error(
            fmt::format("[StreamingAssetsLoader] WebRequest加载文件失败：{0}\n{1}", request->error(), url));
        request->Dispose();
        return std::nullopt;
    }
    auto* handler = dynamic_cast<engine::DownloadHandlerBuffer*>(request->downloadHandler());
    // An empty vector here means no error but no buffer handler or no data; callers see failure
    // only as nullopt.
    std::vector<uint8_t> bytes = handler ? handler->TakeData() : std::vector<uint8_t>();
    request->Dispose();
    return bytes;
}

std::optional<std::string> StreamingAssetsLoader::LoadString(const std::string& path) {
    auto bytes = WebRequestLoadSync(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::shared_ptr<engine::AssetBundleCreateRequest> StreamingAssetsLoader::LoadXORBundle(const std::string& path,
                                                                                       int32_t key) {
    auto bytes = WebRequestLoadSync(path);
    // An unreadable package file still ends the open (with no bundle), so no load waits for ever.
    if (!bytes) return engine::AssetBundleCreateRequest::Completed(nullptr);
    XORFileStream::XOR(*bytes, key);
    return engine::AssetBundleCreateRequest::FromMemory(std::move(*bytes));
}

std::shared_ptr<engine::AssetBundleCreateRequest> StreamingAssetsLoader::LoadBundle(const std::string& path) {
    auto bytes = WebRequestLoadSync(path);
    if (!bytes) return engine::AssetBundleCreateRequest::Completed(nullptr);
    return engine::AssetBundleCreateRequest::FromMemory(std::move(*bytes));
}

std::shared_ptr<engine::AssetBundle> StreamingAssetsLoader::LoadXORBundleSync(const std::string& path, int32_t key) {
    auto bytes = WebRequestLoadSync(path);
    if (!bytes) return nullptr;
    XORFileStream::XOR(*bytes, key);
    return engine::AssetBundle::LoadFromMemory(std::move(*bytes));
}

std::shared_ptr<engine::AssetBundle> StreamingAssetsLoader::LoadBundleSync(const std::string& path) {
    auto bytes = WebRequestLoadSync(path);
    if (!bytes) return nullptr;
    return engine::AssetBundle::LoadFromMemory(std::move(*bytes));
}

// ---- XORFileStream ----

XORFileStream::XORFileStream(const std::string& path, int32_t key) : m_XOrKey(key) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) throw engine::IOException("XORFileStream: cannot open " + path);
}

XORFileStream::~XORFileStream() {
    if (file_) std::fclose(file_);
}

size_t XORFileStream::Read(std::vector<uint8_t>& buffer, size_t offset, size_t count) {
    // Comparing count with the room left avoids the overflow that offset + count could have, and
    // the first test keeps the subtraction from wrapping. With size 10 and offset 8, count 2
    // passes and 3 throws.
    if (offset > buffer.size() || count > buffer.size() - offset)
        throw engine::ArgumentOutOfRangeException("XORFileStream::Read");
    const size_t n = std::fread(buffer.data() + offset, 1, count, file_);
    // Only the n bytes read are changed. The XOR does not depend on position, so pieces of any
    // size give the same result.
    XOR(buffer.data() + offset, n, m_XOrKey);
    return n;
}

void XORFileStream::XOR(std::vector<uint8_t>& buffer, int32_t key) { XOR(buffer.data(), buffer.size(), key); }

void XORFileStream::XOR(uint8_t* data, size_t size, int32_t key) {
    // Key 0x1234 gives 0x34, which turns 0x55 into 0x61; a second pass restores 0x55, so one
    // routine scrambles and unscrambles.
    const auto k = static_cast<uint8_t>(key & 0xff);
    for (size_t i = 0; i < size; ++i) data[i] ^= k;
}

}  // namespace YarvGame::AssetBundleModule
