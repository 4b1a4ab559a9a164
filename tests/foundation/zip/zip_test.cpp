/*
 * Tests stream compression and archive handling, both by round trips and against data built
 * directly with zlib and libzip. The direct route produces inputs the helpers would not write,
 * such as a gzip stream or entry names that lead out of the target folder. Files live in a
 * temporary directory per test. Size limits, cipher settings and slots are shared across the
 * process, so a test that changes one puts it back before it ends.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "foundation/zip/ZLibHelper.h"
#include "engine/wiring/Slot.h"
#include "foundation/zip/ZipHelper.h"
#include "host/install/Install.h"
#include "tests/support/TempDir.h"

using namespace YarvGame::Zip;

namespace fs = std::filesystem;
using engine::LogLevel;

namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::vector<std::string> EntryNames(const std::string& archive) {
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    // EXPECT is used because ASSERT needs a function that returns void; the check below then
    // leaves early on a null archive.
    EXPECT_NE(za, nullptr);
    std::vector<std::string> names;
    if (!za) return names;
    // Each name is copied into a string here, since the pointer belongs to the archive and becomes
    // invalid once it is discarded.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.push_back(zip_get_name(za, i, 0));
    zip_discard(za);
    return names;
}

// Writes an archive with exactly the given entry names (as a foreign packer could).
void WriteArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, body] : entries) {
        // libzip reads the buffer only when the archive is closed. The body is copied with malloc
        // and the last argument of zip_source_buffer hands the copy over, so libzip frees it. An
        // empty body is passed as null with length 0 and nothing to free.
        char* copy = nullptr;
        if (!body.empty()) {
            copy = static_cast<char*>(std::malloc(body.size()));
            std::memcpy(copy, body.data(), body.size());
        }
        zip_source_t* src = zip_source_buffer(za, copy, body.size(), copy ? 1 : 0);
        // The raw flag stores the name bytes as given, which lets tests plant backslashes and
        // "..".
        ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW), 0);
    }
    // The archive is written to disk at this point, so write errors surface here. ASSERT leaves
    // only this helper; the calling test goes on.
    ASSERT_EQ(zip_close(za), 0);
}

}  // namespace

TEST(ZLibHelperTest, RoundTripAtLevelNineAcrossChunks) {
    // The text is doubled until it is longer than three chunks, so unpacking has to pass through
    // its buffer several times. A fault at a chunk border would break the comparison.
    std::string text = "战斗回放 replay ";
    while (text.size() < 3 * ZLibHelper::kChunk + 17) text += text;
    auto packed = ZLibHelper::Compress(Bytes(text));
    ASSERT_TRUE(packed);
    ASSERT_GE(packed->size(), 2u);
    // The two bytes are the zlib header: 0x78 names deflate with a 32 KB window, and the top bits
    // of 0xDA mark the highest compression level.
    EXPECT_EQ((*packed)[0], 0x78);
    EXPECT_EQ((*packed)[1], 0xDA);
    EXPECT_EQ(ZLibHelper::Decompress(*packed), text);
    EXPECT_EQ(ZLibHelper::Decompress(std::string_view(reinterpret_cast<const char*>(packed->data()), packed->size())),
              text);
    // Empty input still produces a real stream with header and checksum, which is why it can be
    // unpacked again.
    auto empty = ZLibHelper::Compress({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(ZLibHelper::Decompress(*empty), "");
}

TEST(ZLibHelperTest, RefusedInputsLogAndGiveEmptyText) {
    {
        engine::ScopedLogCapture cap;
        // One byte is too short for the header, so the length check answers, even though the byte
        // itself would be the right first one.
        EXPECT_EQ(ZLibHelper::Decompress(std::vector<uint8_t>{0x78}), "");
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "[ZLib]压缩的字节长度小于2，不是ZLib压缩的"));
    }
    {
        // A gzip stream of the same text.
        std::string text = "hello";
        z_stream zs{};
        // 31 is the 15-bit window plus 16, which asks zlib for a gzip wrapper. Such a stream
        // starts with byte 31 instead of 120, and the first-byte check must reject it.
        deflateInit2(&zs, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        std::vector<uint8_t> gz(128);
        zs.next_in = reinterpret_cast<Bytef*>(text.data());
        zs.avail_in = text.size();
        zs.next_out = gz.data();
        zs.avail_out = gz.size();
        deflate(&zs, Z_FINISH);
        // avail_out is the unused rest of the 128 bytes; cutting it off leaves just the finished
        // stream.
        gz.resize(gz.size() - zs.avail_out);
        deflateEnd(&zs);
        engine::ScopedLogCapture cap;
        EXPECT_EQ(ZLibHelper::Decompress(gz), "");
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "[ZLib]压缩的第一个字节不是bytes[0]=31非等于120"));
    }
    {
        // The first half keeps its valid header, so both early checks pass and the failure arises
        // during inflation. The part already unpacked must not be returned.
        auto packed = *ZLibHelper::Compress(Bytes("some longer text to be cut short"));
        packed.resize(packed.size() / 2);
        engine::ScopedLogCapture cap;
        EXPECT_EQ(ZLibHelper::Decompress(packed), "");
        EXPECT_TRUE(cap->Contains(LogLevel::Error, "解压缩失败:"));
    }
}

namespace {
// Sets an inflation or unpacking limit for one test and puts the default back.
template <typename Set, typename Default>
struct ScopedLimit {
    Set set;
    Default value;
    ScopedLimit(Set s, Default d, uint64_t limit) : set(s), value(d) { set(limit); }
    // Runs on an early return or an exception as well, so a lowered limit cannot leak into later
    // tests. It sets the default handed in, not the value that was in force before.
    ~ScopedLimit() { set(value); }
};
}  // namespace

TEST(ZLibHelperTest, InflationStopsAtItsLimitWithAClearError) {
    // Must be read before the limit is changed below.
    EXPECT_EQ(ZLibHelper::MaxInflatedSize(), ZLibHelper::kDefaultMaxInflatedSize);
    ScopedLimit limit([](uint64_t n) { ZLibHelper::SetMaxInflatedSize(n); }, ZLibHelper::kDefaultMaxInflatedSize,
                      10000);
    // Highly compressible, as a hostile stream would be: a few dozen bytes that claim far more.
    for (size_t size : {size_t(10000), size_t(10001), size_t(5'000'000)}) {
        // The limit is inclusive: 10000 bytes pass, 10001 fail by a single byte, and 5000000 go
        // far beyond it.
        SCOPED_TRACE(size);
        auto packed = *ZLibHelper::Compress(std::vector<uint8_t>(size, 'a'));
        engine::ScopedLogCapture cap;
        std::string out = ZLibHelper::Decompress(packed);
        if (size <= 10000) {
            EXPECT_EQ(out.size(), size);
            EXPECT_EQ(cap->Count(LogLevel::Error), 0u);
        } else {
            EXPECT_EQ(out, "");
            EXPECT_TRUE(cap->Contains(LogLevel::Error, "解压缩失败:inflated data exceeds the limit of 10000 bytes"));
        }
    }
}

TEST(ZipHelperTest, UnpackingStopsAtTheArchiveLimitAndRemovesTheCutEntry) {
    testsupport::TempDir dir;
    const std::string archive = (dir / "bomb.zip").string();
    ScopedLimit limit([](uint64_t n) { ZipHelper::SetMaxUnpackedSize(n); }, ZipHelper::kDefaultMaxUnpackedSize, 5000);
    // The limit counts the whole archive, not one entry: a.txt fits with 3000 bytes, and b.txt
    // would bring the total to 6000, above 5000. So a.txt stays on disk and the error names b.txt.
    WriteArchive(archive, {{"a.txt", std::string(3000, 'a')}, {"b.txt", std::string(3000, 'b')}});
    try {
        ZipHelper::UnZip(archive, (dir / "out").string(), true);
        ADD_FAILURE() << "an archive beyond the limit unpacked";
    } catch (const engine::IOException& e) {
        EXPECT_NE(std::string(e.what()).find("limit of 5000 bytes at entry b.txt"), std::string::npos) << e.what();
    }
    EXPECT_EQ(dir.Read("out/a.txt"), std::string(3000, 'a'));
    EXPECT_FALSE(fs::exists(dir / "out/b.txt")) << "a cut entry must not look like a whole file";

    // The same through the stream form, and within the limit everything unpacks.
    std::ifstream in(archive, std::ios::binary);
    EXPECT_THROW(ZipHelper::UnZip(in, (dir / "stream").string(), true), engine::IOException);
    // 6000 is exactly the sum of both entries and is accepted. The ScopedLimit above still
    // restores the default at the end.
    ZipHelper::SetMaxUnpackedSize(6000);
    ZipHelper::UnZip(archive, (dir / "whole").string(), true);
    EXPECT_EQ(dir.Read("whole/b.txt"), std::string(3000, 'b'));
}

TEST(ZipHelperTest, Md5TextIsLowerCaseHexIncludingEmptyInput) {
    // An empty input is not an error; it has a fixed MD5 digest of its own.
    EXPECT_EQ(ZipHelper::GetMD5HashFromFile({}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(ZipHelper::GetMD5HashFromFile(Bytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(ZipHelperTest, FolderArchiveUsesBackslashNamesAndNoFolderEntries) {
    testsupport::TempDir dir;
    dir.Write("src/top.txt", "top");
    dir.Write("src/sub/a.txt", "alpha");
    // An empty folder leaves no trace in the archive, so it will not come back when unpacking.
    fs::create_directories(dir / "src/empty");
    const std::string archive = (dir / "out.zip").string();
    ZipHelper::ZipFileDirectory((dir / "src").string(), archive, 9);
    auto names = EntryNames(archive);
    // The order of a directory walk is not fixed, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"sub\\a.txt", "top.txt"}));

    ZipHelper::UnZip(archive, (dir / "dst").string(), true);
    EXPECT_EQ(dir.Read("dst/sub/a.txt"), "alpha");
    EXPECT_EQ(dir.Read("dst/top.txt"), "top");
}

TEST(ZipHelperTest, SingleFileArchivesAndMissingSource) {
    testsupport::TempDir dir;
    std::string big(10000, 'x');
    dir.Write("folder/big.bin", big);
    ZipHelper::ZipFile((dir / "folder/big.bin").string(), (dir / "a.zip").string(), 6, 333);
    ZipHelper::ZipFile((dir / "folder/big.bin").string(), (dir / "b.zip").string());
    for (const char* z : {"a.zip", "b.zip"}) {
        // The entry carries only the file name, without the folder it came from.
        EXPECT_EQ(EntryNames((dir / z).string()), std::vector<std::string>{"big.bin"});
        // Both archives unpack to the same path, so the second round depends on the overwrite flag
        // being true.
        ZipHelper::UnZip((dir / z).string(), (dir / "out").string(), true);
        EXPECT_EQ(dir.Read("out/big.bin"), big);
    }
    try {
        ZipHelper::ZipFile((dir / "nope.txt").string(), (dir / "c.zip").string());
        FAIL();
    } catch (const engine::FileNotFoundException& ex) {
        EXPECT_EQ(std::string(ex.what()), "指定要压缩的文件: " + (dir / "nope.txt").string() + " 不存在!");
    }
}

TEST(ZipHelperTest, ZipFilesEncodesAndReportsProgress) {
    testsupport::TempDir dir;
    dir.Write("one.txt", "1");
    dir.Write("empty.txt", "");
    dir.Write("two.txt", "22");
    std::vector<int> seen;
    host::Install();  // the script host's buffer cipher
    ZipHelper::ZipFiles(
        {(dir / "one.txt").string(), (dir / "two.txt").string(), (dir / "empty.txt").string()},
        (dir / "f.zip").string(), [&](int n) { seen.push_back(n); }, 1, 5);
    // The slots are cleared before unpacking, and UnZip returns the content still encoded: "1"
    // comes out as "0" and "22" as "33", each byte differing in its lowest bit.
    engine::Slots::ResetAll();
    // The callback receives a running count of files, and the empty file counts as well.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    ZipHelper::UnZip((dir / "f.zip").string(), (dir / "x").string(), true);
    EXPECT_EQ(dir.Read("x/one.txt"), "0");
    EXPECT_EQ(dir.Read("x/two.txt"), "33");
    EXPECT_EQ(dir.Read("x/empty.txt"), "");
}

TEST(ZipHelperTest, UnZipSkipsEscapingEntriesAndKeepsExistingFiles) {
    testsupport::TempDir dir;
    const std::string archive = (dir / "evil.zip").string();
    // Unpacked into target, "../x" would land beside it as x, and "a/../../y" goes one level down
    // and two up, ending beside it as y. Those paths are checked below. The backslash name must
    // become a folder and a file, and the trailing slash marks a bare folder.
    WriteArchive(archive, {{"../x", "escaped"},
                           {"a/../../y", "escaped"},
                           {"/abs.txt", "escaped"},
                           {"ok\\inner.txt", "fresh"},
                           {"keep/old.txt", "fresh"},
                           {"folder/", ""}});
    dir.Write("target/keep/old.txt", "old");
    // With overwrite off the existing file keeps "old", yet the other entries are still unpacked.
    // Skipped entries do not abort the run.
    ZipHelper::UnZip(archive, (dir / "target").string(), false);
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "y"));
    EXPECT_FALSE(fs::exists("/abs.txt"));
    EXPECT_EQ(dir.Read("target/ok/inner.txt"), "fresh");
    EXPECT_EQ(dir.Read("target/keep/old.txt"), "old");
    EXPECT_TRUE(fs::is_directory(dir / "target/folder"));

    std::ifstream in(archive, std::ios::binary);
    // The stream form skips the same entries, and with overwrite on it replaces the existing file.
    ZipHelper::UnZip(in, (dir / "target").string(), true);
    EXPECT_EQ(dir.Read("target/keep/old.txt"), "fresh");
    EXPECT_FALSE(fs::exists(dir / "x"));

    std::istringstream garbage("not an archive");
    EXPECT_THROW(ZipHelper::UnZip(garbage, (dir / "target").string(), true), engine::IOException);
}

TEST(ZipHelperTest, DesStringCipherNeedsSettingsAndRoundTrips) {
    // The settings are static, so they are cleared first in case something earlier in the process
    // has set them.
    ZipHelper::ClearCipherSettings();
    EXPECT_THROW(ZipHelper::EncryptString("x"), engine::InvalidOperationException);
    // Key "12345678", IV of 18 bytes of which DES takes the first 8 ("abcdefgh").
    ZipHelper::SetCipherSettings("MTIzNDU2Nzg=", "YWJjZGVmZ2hpamtsbW5vcHFy");
    const std::string plain = "账号 account=42";
    const std::string sealed = ZipHelper::EncryptString(plain);
    // The result is Base64 over whole 8-byte blocks. For "hello", 5 bytes are padded to 8, which
    // gives 12 characters.
    EXPECT_EQ(sealed.size() % 4, 0u);
    EXPECT_EQ(ZipHelper::DecryptString(sealed), plain);
    // Known answer (DES-CBC, PKCS#7) of "hello" under that key and IV.
    EXPECT_EQ(ZipHelper::EncryptString("hello"), "ejEcumGIUj4=");
    // '*' is not in the Base64 alphabet, so this fails while decoding the text, before any
    // decryption.
    EXPECT_THROW(ZipHelper::DecryptString("not*base64"), engine::FormatException);
    EXPECT_THROW(ZipHelper::DecryptString("AAAAAAAAAAA="), engine::Exception);  // 8 bytes, bad padding
    // The key is checked when it is set, not at first use: four Base64 characters carry at most 3
    // bytes, and DES needs 8.
    EXPECT_THROW(ZipHelper::SetCipherSettings("MTIz", "YWJjZGVmZ2hpamtsbW5vcHFy"), engine::ArgumentException);
    ZipHelper::ClearCipherSettings();
}

TEST(ZLibHelperTest, ScriptsCompressAndDecompressStrings) {
    engine::LuaState lua;
    // Has to come before the script runs, since the script finds ZLibHelper as a global.
    lua.PublishClasses();
    // The results go into globals because locals would be gone once the chunk ends. Lua strings
    // can hold any byte, zeros included, so the packed data travels as an ordinary string.
    lua.DoString(R"(
        local packed = ZLibHelper.Compress("脚本 text")
        __first = string.byte(packed, 1)
        __back = ZLibHelper.Decompress(packed)
        __bad = ZLibHelper.Decompress("x")
    )");
    EXPECT_EQ(lua.GetPath("__first").AsNumber(), 0x78);
    EXPECT_EQ(lua.GetPath("__back").AsString(), "脚本 text");
    // The refusal of a one-byte input reaches the script as an empty string, not as a Lua error.
    EXPECT_EQ(lua.GetPath("__bad").AsString(), "");
    lua.Close();
}
