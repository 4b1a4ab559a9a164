/*
 * Computes MD5 digests through OpenSSL's EVP calls and returns them as hex text. Texts, byte
 * vectors and streams are fed to a small digest wrapper; a plain file digest streams the file in
 * pieces. The cached variant instead loads the file into the one buffer CacheStream shares, under
 * a mutex, and hashes it there. The batch job runs the plain file digest on the job workers and
 * waits for them.
 */
#include "assets/download/MD5Job.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"
#include "engine/jobs/JobSystem.h"
#include "engine/log/Log.h"

namespace fs = std::filesystem;
using engine::Log;

namespace YarvGame::AssetBundleModule {
namespace {

// One object makes one digest: the constructor starts it, Update may be called repeatedly, and
// Final ends it. A failing OpenSSL call throws InvalidOperationException.
class Md5 {
public:
    Md5() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
        if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1)
            throw engine::InvalidOperationException("MD5 init failed");
    }
    void Update(const void* data, size_t size) {
        // An empty input is skipped, since an empty vector may hand over a null pointer.
        if (size && EVP_DigestUpdate(ctx_.get(), data, size) != 1)
            throw engine::InvalidOperationException("MD5 update failed");
    }
    std::string Final() {
        uint8_t digest[16];
        unsigned int len = 0;
        if (EVP_DigestFinal_ex(ctx_.get(), digest, &len) != 1 || len != 16)
            throw engine::InvalidOperationException("MD5 final failed");
        return MD5Job::_Md5Sum(digest);
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx_;
};

}  // namespace

MemoryStream* CacheStream::Read(std::istream* stream) {
    if (!stream || !*stream) return nullptr;
    const auto start = stream->tellg();
    stream->seekg(0, std::ios::end);
    const auto end = stream->tellg();
    // Back to where the caller stood, so only the rest is read: a 100-byte stream standing at 40
    // yields 60 bytes.
    stream->seekg(start);
    if (start < 0 || end < 0 || start >= end) return nullptr;
    // Fetched before the busy flag goes up, because Stream() logs an error while it is set.
    MemoryStream& s = Stream();
    try {
        s.position = 0;
        isBusy_ = true;
        const auto length = static_cast<size_t>(end - start);
        s.buffer.resize(length);
        stream->read(reinterpret_cast<char*>(s.buffer.data()), static_cast<std::streamsize>(length));
        const auto count = static_cast<size_t>(stream->gcount());
        if (count != length) {
            Log::Error(fmt::format("读取到的长度{0},数据流总长度{1},二者不一致!!", count, length));
            // Cut to the bytes that arrived, so size() stays the true length.
            s.buffer.resize(count);
        }
        s.position = 0;
        isBusy_ = false;
        return &s;
    } catch (const std::exception& ex) {
        Log::Error(ex.what());
        isBusy_ = false;
        return nullptr;
    }
}

MemoryStream& CacheStream::Stream() {
    if (isBusy_) Log::Error("Stream is busy!!");
    if (!_binStream) {
        _binStream = std::make_unique<MemoryStream>();
        // Reads up to this size need no reallocation; a longer one grows the buffer.
        _binStream->buffer.reserve(BufferBytes);
    }
    return *_binStream;
}

// Frees the buffer, so pointers from earlier Read calls are invalid afterwards.
void CacheStream::Clear() {
    _binStream.reset();
    isBusy_ = false;
}

std::string MD5Job::_Md5Sum(const uint8_t (&digest)[16]) { return engine::ToLowerHex(digest, sizeof digest); }

std::string MD5Job::Md5Sum(std::string_view text) {
    Md5 md5;
    md5.Update(text.data(), text.size());
    return md5.Final();
}

std::string MD5Job::Md5Sum(const std::vector<uint8_t>& bytes) {
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return md5.Final();
}

std::string MD5Job::Md5Sum(std::istream& stream) {
    Md5 md5;
    // The final short block fails the read but still has a count: 150000 bytes arrive as 65536,
    // 65536 and 18928.
    char buffer[64 * 1024];
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) md5.Update(buffer, size_t(stream.gcount()));
    return md5.Final();
}

std::string MD5Job::GenerateFileMD5(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw engine::IOException("cannot open " + path);
    return Md5Sum(in);
}

std::string MD5Job::GenerateFileMD5Cached(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return {};
    // The shared buffer serves one digest at a time, whichever thread asks.
    std::lock_guard lock(cachedMutex_);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw engine::IOException("cannot open " + path);
    MemoryStream* s = CacheStream::Read(&in);
    if (!s) return Md5Sum(std::string_view());  // an empty file
    // Hashed while the lock is held, as the next caller refills this same buffer.
    return Md5Sum(s->buffer);
}

std::vector<std::string> MD5Job::RunMD5Job(const std::vector<std::string>& files) {
    // Sized up front so that each job writes only its own element; result i belongs to files[i].
    std::vector<std::string> MD5s(files.size());
    auto handle = engine::JobSystem::Instance().ScheduleParallelFor(
        static_cast<int32_t>(files.size()), 4, [&](int32_t i) { MD5s[size_t(i)] = GenerateFileMD5(files[size_t(i)]); });
    handle.Complete();
    return MD5s;
}

}  // namespace YarvGame::AssetBundleModule
