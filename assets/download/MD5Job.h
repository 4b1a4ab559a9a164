#pragma once
// MD5 texts (32 lower-case hexadecimal digits) of texts, buffers, streams and files, and the shared buffer
// through which the scripts' file digests read their files.

#include <cstdint>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace YarvGame::AssetBundleModule {

// A growable in-memory byte stream.
struct MemoryStream {
    std::vector<uint8_t> buffer;  // storage; size() is the length
    size_t position = 0;
};

class CacheStream {
public:
    static constexpr size_t BufferBytes = 1048576;

    // The shared buffer holding the rest of the stream; none for a missing or exhausted stream or a failed
    // read (logged).
    static MemoryStream* Read(std::istream* stream);
    // The shared buffer, made on first use; reading it while a read fills it logs "Stream is busy!!".
    static MemoryStream& Stream();
    static bool IsBusy() { return isBusy_; }
    static void Clear();

private:
    static inline std::unique_ptr<MemoryStream> _binStream;
    static inline bool isBusy_ = false;
};

class MD5Job {
public:
    static std::string Md5Sum(std::string_view text);
    static std::string Md5Sum(const std::vector<uint8_t>& bytes);
    static std::string Md5Sum(std::istream& stream);
    static std::string _Md5Sum(const uint8_t (&digest)[16]);
    // "" when the file does not exist.
    static std::string GenerateFileMD5(const std::string& path);
    static std::string GenerateFileMD5Cached(const std::string& path);
    // The digests of many files, computed on the job workers; returns when all are done.
    static std::vector<std::string> RunMD5Job(const std::vector<std::string>& files);

private:
    static inline std::mutex cachedMutex_;
};

}  // namespace YarvGame::AssetBundleModule
