#pragma once
// Zip archives of files and folders, their unpacking, MD5 text of a buffer and the DES string cipher of
// the toolkit. Failures reach the caller as exceptions.

#include <atomic>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "engine/wiring/Slot.h"

struct zip;

namespace YarvGame::Zip {

// Standard Base64 with padding. Decoding throws engine::FormatException for text that is not Base64.
std::string Base64Encode(const uint8_t* data, size_t size);
std::vector<uint8_t> Base64Decode(const std::string& text);

class ZipHelper {
public:
    // The cipher's key (12 Base64 characters, 8 bytes) and initialisation vector (24 Base64 characters, of
    // which the first 8 bytes are used). There are no built-in values: the cipher refuses to work until
    // both are set. Throws engine::ArgumentException for texts of the wrong shape.
    static void SetCipherSettings(const std::string& keyBase64, const std::string& ivBase64);
    static void ClearCipherSettings();

    // The transform `ZipFiles` applies to each file when its encode value is not 0: the script host's
    // buffer cipher, which sits above this library.
    static inline engine::Slot<std::vector<uint8_t>(const std::vector<uint8_t>&, int32_t)> EncryptBuff{
        "ZipHelper.EncryptBuff", "yarv_host_lua"};

    static void ZipFile(const std::string& fileToZip, const std::string& zipedFile, int compressionLevel,
                        int blockSize);
    static void ZipFile(const std::string& fileToZip, const std::string& zipedFile);
    static void ZipFileDirectory(const std::string& strDirectory, const std::string& zipedFile, int level);
    static void ZipSetp(const std::string& strDirectory, zip* s, const std::string& parentPath, int level);
    static void ZipFiles(const std::vector<std::string>& files, const std::string& zipedFile,
                         const std::function<void(int)>& progress, int32_t encodeValue, int level);

    // Archives come from downloads, and a small one can unpack to terabytes: unpacking stops once an
    // archive's entries have given this many bytes in all. A setting; the default is far above any real
    // archive of the client.
    static constexpr uint64_t kDefaultMaxUnpackedSize = 4ull * 1024 * 1024 * 1024;
    static void SetMaxUnpackedSize(uint64_t bytes) { maxUnpackedSize_ = bytes; }
    static uint64_t MaxUnpackedSize() { return maxUnpackedSize_; }

    // Entries whose target would lie outside `strDirectory` (parent-folder parts, absolute names) are
    // skipped, as are folder entries and, without `overWrite`, files that exist. An archive that unpacks
    // beyond MaxUnpackedSize() throws engine::IOException; the entry being written is removed, entries
    // written before it stay.
    static void UnZip(const std::string& zipedFile, const std::string& strDirectory, bool overWrite);
    static void UnZip(std::istream& stream, const std::string& strDirectory, bool overWrite);

    static std::string GetMD5HashFromFile(const std::vector<uint8_t>& buffer);

    static std::string EncryptString(const std::string& Value);
    static std::string DecryptString(const std::string& Value);

private:
    static inline std::atomic<uint64_t> maxUnpackedSize_{kDefaultMaxUnpackedSize};
};

}  // namespace YarvGame::Zip
