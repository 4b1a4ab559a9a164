/*
 * Builds zip archives with libzip, unpacks them, and offers Base64, MD5 and DES-CBC text helpers
 * on top of OpenSSL. The writing functions share one path: OpenForWriting, AddEntry for each file,
 * then CloseArchive, and libzip compresses and writes the data only at that last step. Both UnZip
 * overloads open their source read-only and hand it to UnZipArchive, which filters the names and
 * counts the unpacked bytes. The string cipher depends on a process-wide key and initialisation
 * vector behind a mutex, so SetCipherSettings has to run before EncryptString or DecryptString.
 */
#include "foundation/zip/ZipHelper.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <zip.h>

#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"
#include "engine/common/ScopeGuard.h"

namespace YarvGame::Zip {

namespace fs = std::filesystem;

namespace {

// Hold the mutex for each access to key and iv. Both are empty until set, and they are set and
// cleared together.
struct CipherSettings {
    std::mutex mutex;
    std::vector<uint8_t> key;
    std::vector<uint8_t> iv;
};

// A function-local static is built on first use, so it is ready even for code that runs during
// static initialisation.
CipherSettings& settings() {
    static CipherSettings s;
    return s;
}

// Testing the key alone is enough, because SetCipherSettings never stores one without an
// initialisation vector.
const engine::SettingSlot cipherSettingsSlot{"ZipHelper.cipherSettings",
                                             "app_settings.json zip_cipher_key, zip_cipher_iv",
                                             [] {
                                                 auto& s = settings();
                                                 std::lock_guard lock(s.mutex);
                                                 return !s.key.empty();
                                             },
                                             [] { ZipHelper::ClearCipherSettings(); }};

}  // namespace

std::string Base64Encode(const uint8_t* data, size_t size) {
    // Every started group of 3 bytes becomes 4 characters: 8 bytes give 4 * (10 / 3) = 12.
    // EVP_EncodeBlock also writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((size + 2) / 3), '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::vector<uint8_t> Base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) throw engine::FormatException("The input is not a valid Base-64 string.");
    std::vector<uint8_t> out(text.size() / 4 * 3);
    const int n =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) throw engine::FormatException("The input is not a valid Base-64 string.");
    // EVP_DecodeBlock counts padding as zero bytes, so they are cut off here. 12 characters ending
    // in one '=' decode to 9 bytes, of which 8 are kept.
    size_t pad = 0;
    if (!text.empty() && text.back() == '=') ++pad;
    if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

namespace {

// Single DES lives in the legacy provider; the default one stays loaded for everything else.
const EVP_CIPHER* DesCbc() {
    // Runs once and keeps the fetched cipher for the life of the process. A failed fetch is kept
    // as well, so later calls throw again without another try. Loading a provider explicitly stops
    // OpenSSL from loading the default one by itself, hence the second load.
    static const EVP_CIPHER* cipher = [] {
        OSSL_PROVIDER_load(nullptr, "legacy");
        OSSL_PROVIDER_load(nullptr, "default");
        return EVP_CIPHER_fetch(nullptr, "DES-CBC", nullptr);
    }();
    if (!cipher) throw engine::NotSupportedException("DES-CBC is not available (legacy provider missing)");
    return cipher;
}

// Runs the whole input through DES-CBC in one go, with the block padding OpenSSL applies by
// default. Encrypting always adds 1 to 8 bytes: 5 bytes become 8, and 8 become 16.
std::vector<uint8_t> RunDes(const std::vector<uint8_t>& input, bool encrypt) {
    std::vector<uint8_t> key, iv;
    {
        // The settings are copied under the lock, so a concurrent change cannot mix an old key
        // with a new vector, and the lock is not held while the cipher runs.
        auto& s = settings();
        std::lock_guard lock(s.mutex);
        key = s.key;
        iv = s.iv;
    }
    if (key.size() != 8 || iv.size() < 8)
        throw engine::InvalidOperationException("the string cipher has no key and initialisation vector set");
    const EVP_CIPHER* cipher = DesCbc();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        throw engine::Exception("DES initialisation failed");
    // Room for the input plus the padding block that encryption may add.
    std::vector<uint8_t> out(input.size() + 16);
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, input.data(), static_cast<int>(input.size())) != 1)
        throw engine::Exception("DES transform failed");
    // When decrypting, this step checks and strips the padding. It fails for input that is empty
    // or not a multiple of 8 bytes, and usually for a wrong key.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        throw engine::Exception(encrypt ? "DES transform failed" : "Padding is invalid and cannot be removed.");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw engine::IOException("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

zip_t* OpenForWriting(const std::string& path) {
    int err = 0;
    // ZIP_TRUNCATE makes libzip ignore the entries of an existing archive, but the file on disk is
    // replaced only by zip_close. Discarding the handle before that leaves the old file as it was.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw engine::IOException("cannot create archive " + path + ": " + why);
    }
    return za;
}

// Writes the archive and frees the handle. A failed zip_close leaves the handle open, so the error
// text is read first and the handle discarded after it. With no entries libzip writes no file.
void CloseArchive(zip_t* za, const std::string& path) {
    if (zip_close(za) != 0) {
        std::string why = zip_strerror(za);
        zip_discard(za);
        throw engine::IOException("cannot write archive " + path + ": " + why);
    }
}

// The archive keeps its own copy of the bytes until it is closed.
void AddEntry(zip_t* za, const std::string& name, const std::vector<uint8_t>& bytes, int level) {
    void* copy = nullptr;
    if (!bytes.empty()) {
        // Must come from malloc, since libzip releases it with free. An empty file passes a null
        // pointer of length 0 and nothing to free.
        copy = std::malloc(bytes.size());
        if (!copy) throw std::bad_alloc();
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    zip_source_t* src = zip_source_buffer(za, copy, bytes.size(), copy ? 1 : 0);
    if (!src) {
        std::free(copy);
        throw engine::IOException(std::string("zip source: ") + zip_strerror(za));
    }
    // The archive owns the source only once this succeeds; on failure zip_source_free releases it
    // together with the copied bytes. ZIP_FL_OVERWRITE lets a later entry replace an earlier one
    // of the same name.
    const zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        throw engine::IOException("cannot add entry " + name + ": " + zip_strerror(za));
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level));
    zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), std::time(nullptr), 0);
}

void RequireFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload does not throw, so an unreadable path or a folder is reported like a
    // missing file.
    if (!fs::is_regular_file(path, ec)) throw engine::FileNotFoundException("指定要压缩的文件: " + path + " 不存在!");
}

// Unpacks the entries in archive order. An exception stops the run at that entry, and files
// already unpacked stay. An empty directory means the current one.
void UnZipArchive(zip_t* za, const std::string& directory, bool overWrite) {
    std::string root = directory.empty() ? fs::current_path().string() : directory;
    if (root.back() != '/') root += '/';
    const fs::path base = fs::absolute(fs::path(root)).lexically_normal();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    const uint64_t limit = ZipHelper::MaxUnpackedSize();
    uint64_t unpacked = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(za, static_cast<zip_uint64_t>(i), 0);
        if (!raw) continue;
        std::string name = raw;
        // ZipSetp joins folders with backslashes, so "sub\a.txt" becomes "sub/a.txt" and splits
        // into the folder "sub/" and the file "a.txt".
        for (char& c : name)
            if (c == '\\') c = '/';
        const auto slash = name.rfind('/');
        const std::string folderPart = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
        const std::string filePart = slash == std::string::npos ? name : name.substr(slash + 1);
        // An entry may not leave the target folder: no absolute names, no parent-folder parts.
        const fs::path target = (base / fs::path(name)).lexically_normal();
        // After normalising, "a/../b.txt" is just "b.txt" and passes, while "../b.txt" stays
        // relative with ".." as its first part and is skipped.
        const fs::path rel = target.lexically_relative(base);
        const bool outside = fs::path(name).is_absolute() || rel.empty() || *rel.begin() == "..";
        if (outside) continue;
        std::error_code ec;
        // The result is not tested here; for a file entry, a folder that could not be made shows
        // up when the file is opened below.
        fs::create_directories(base / fs::path(folderPart), ec);
        if (filePart.empty()) continue;
        if (!overWrite && fs::exists(target, ec)) continue;
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (!zf) throw engine::IOException("cannot open entry " + name + ": " + zip_strerror(za));
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out) {
            zip_fclose(zf);
            throw engine::IOException("cannot write " + target.string());
        }
        char buffer[2048];
        zip_int64_t n;
        while ((n = zip_fread(zf, buffer, sizeof buffer)) > 0) {
            // Counts the bytes really produced, over all entries together, not the sizes the
            // archive states. The block that crosses the limit is not written.
            unpacked += uint64_t(n);
            if (unpacked > limit) {
                zip_fclose(zf);
                // Closed before the removal, because Windows does not delete a file that is still
                // open.
                out.close();
                fs::remove(target, ec);
                throw engine::IOException("archive unpacks beyond the limit of " + std::to_string(limit) +
                                          " bytes at entry " + name);
            }
            out.write(buffer, n);
        }
        zip_fclose(zf);
        // A negative count also covers a checksum mismatch, which libzip reports at the end of the
        // entry.
        if (n < 0) throw engine::IOException("cannot read entry " + name);
        if (!out) throw engine::IOException("cannot write " + target.string());
    }
}

}  // namespace

void ZipHelper::SetCipherSettings(const std::string& keyBase64, const std::string& ivBase64) {
    // Both texts are decoded and checked before the lock is taken, so a bad one throws and leaves
    // the current settings in force.
    auto key = Base64Decode(keyBase64);
    auto iv = Base64Decode(ivBase64);
    if (key.size() != 8) throw engine::ArgumentException("the cipher key must be 8 bytes");
    if (iv.size() < 8) throw engine::ArgumentException("the initialisation vector must hold at least 8 bytes");
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    s.key = std::move(key);
    // 24 characters with two '=' decode to 16 bytes; the last 8 are dropped.
    s.iv.assign(iv.begin(), iv.begin() + 8);
}

// Afterwards the string cipher throws InvalidOperationException until new settings arrive.
void ZipHelper::ClearCipherSettings() {
    auto& s = settings();
    std::lock_guard lock(s.mutex);
    s.key.clear();
    s.iv.clear();
}

void ZipHelper::ZipFile(const std::string& fileToZip, const std::string& zipedFile, int compressionLevel,
                        int blockSize) {
    RequireFile(fileToZip);
    std::ifstream in(fileToZip, std::ios::binary);
    if (!in) throw engine::IOException("cannot read " + fileToZip);
    std::vector<uint8_t> bytes;
    std::vector<char> block(static_cast<size_t>(blockSize > 0 ? blockSize : 2048));
    // The last read usually comes up short and fails, so gcount keeps its bytes: 5000 bytes in
    // blocks of 2048 arrive as 2048, 2048 and 904, and the next read gives 0 and ends the loop.
    // The block size affects only reading, not the archive.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
        bytes.insert(bytes.end(), block.begin(), block.begin() + in.gcount());
    zip_t* za = OpenForWriting(zipedFile);
    {
        // The guard's scope ends before CloseArchive, which discards the handle itself on failure;
        // a guard still active there would discard it twice.
        engine::ScopeFail discard{[za] { zip_discard(za); }};
        AddEntry(za, fs::path(fileToZip).filename().string(), bytes, compressionLevel);
    }
    CloseArchive(za, zipedFile);
}

void ZipHelper::ZipFile(const std::string& fileToZip, const std::string& zipedFile) {
    RequireFile(fileToZip);
    const auto bytes = ReadAll(fileToZip);
    zip_t* za = OpenForWriting(zipedFile);
    {
        engine::ScopeFail discard{[za] { zip_discard(za); }};
        AddEntry(za, fs::path(fileToZip).filename().string(), bytes, 5);
    }
    CloseArchive(za, zipedFile);
}

void ZipHelper::ZipFileDirectory(const std::string& strDirectory, const std::string& zipedFile, int level) {
    zip_t* za = OpenForWriting(zipedFile);
    {
        engine::ScopeFail discard{[za] { zip_discard(za); }};
        ZipSetp(strDirectory, za, "", level);
    }
    CloseArchive(za, zipedFile);
}

// Adds one folder level and calls itself for subfolders, with parentPath carrying the entry
// prefix: a file c.txt in a/b is stored as "a\b\c.txt" when the walk starts above a. Folders get
// no entries of their own, so empty ones leave no trace.
void ZipHelper::ZipSetp(const std::string& strDirectory, zip* s, const std::string& parentPath, int level) {
    std::string folder = strDirectory;
    if (folder.empty() || folder.back() != '/') folder += '/';
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory()) {
            ZipSetp(entry.path().string(), s, parentPath + name + "\\", level);
        } else if (entry.is_regular_file()) {
            AddEntry(s, parentPath + name, ReadAll(entry.path().string()), level);
        }
    }
}

void ZipHelper::ZipFiles(const std::vector<std::string>& files, const std::string& zipedFile,
                         const std::function<void(int)>& progress, int32_t encodeValue, int level) {
    zip_t* za = OpenForWriting(zipedFile);
    {
        engine::ScopeFail discard{[za] { zip_discard(za); }};
        int written = 0;
        for (const auto& path : files) {
            auto bytes = ReadAll(path);
            // The transform runs before compression, so the archive holds the encoded bytes; UnZip
            // does not reverse it.
            if (encodeValue != 0) {
                if (!EncryptBuff) throw engine::InvalidOperationException("no buffer cipher is installed");
                bytes = EncryptBuff(bytes, encodeValue);
            }
            // Only the file name is stored, so of two paths with the same name the later one wins.
            AddEntry(za, fs::path(path).filename().string(), bytes, level);
            ++written;
            // Counts from 1 as files are queued. Compression and writing follow in CloseArchive,
            // after the last report.
            if (progress) progress(written);
        }
    }
    CloseArchive(za, zipedFile);
}

void ZipHelper::UnZip(const std::string& zipedFile, const std::string& strDirectory, bool overWrite) {
    int err = 0;
    zip_t* za = zip_open(zipedFile.c_str(), ZIP_RDONLY, &err);
    if (!za) throw engine::IOException("cannot open archive " + zipedFile);
    // Discarding suits a read-only archive: it frees the handle on every way out and writes
    // nothing.
    engine::ScopeExit discard{[za] { zip_discard(za); }};
    UnZipArchive(za, strDirectory, overWrite);
}

void ZipHelper::UnZip(std::istream& stream, const std::string& strDirectory, bool overWrite) {
    // The source built below refers to these bytes without copying them, so the vector must
    // outlive the archive. Declared before the guard, it is destroyed after it.
    std::vector<char> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    if (!src) {
        zip_error_fini(&ze);
        throw engine::IOException("cannot read archive stream");
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &ze);
    if (!za) {
        // A failed open does not take over the source, so it is freed here; after a successful
        // open the archive frees it.
        zip_source_free(src);
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw engine::IOException("cannot read archive stream: " + why);
    }
    zip_error_fini(&ze);
    engine::ScopeExit discard{[za] { zip_discard(za); }};
    UnZipArchive(za, strDirectory, overWrite);
}

// Hashes the bytes passed in and opens no file itself. The 16-byte digest becomes 32 hexadecimal
// digits.
std::string ZipHelper::GetMD5HashFromFile(const std::vector<uint8_t>& buffer) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(buffer.data(), buffer.size(), digest, &len, EVP_md5(), nullptr) != 1)
        throw engine::Exception("GetMD5HashFromFile() fail,error:MD5 digest failed");
    return engine::ToLowerHex(digest, len);
}

// The result is Base64 text of the cipher bytes: 5 bytes encrypt to 8 and come out as 12
// characters, and an empty text also gives 12.
std::string ZipHelper::EncryptString(const std::string& Value) {
    const auto out = RunDes(std::vector<uint8_t>(Value.begin(), Value.end()), true);
    return Base64Encode(out.data(), out.size());
}

// Reverses EncryptString under the same key and vector. Text that is not Base64 raises
// FormatException, and an empty text fails in the padding step.
std::string ZipHelper::DecryptString(const std::string& Value) {
    const auto out = RunDes(Base64Decode(Value), false);
    return std::string(out.begin(), out.end());
}

}  // namespace YarvGame::Zip
