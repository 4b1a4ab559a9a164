/*
 * Exercises the bundle file manager on real files: a packed package on one side, a temporary
 * download folder on the other, and between them a dictionary of records telling which copy of a
 * bundle is in use and what must be downloaded. A test either builds the dictionary from the
 * package or fills it by hand through Record, then checks lookups, download lists, commits,
 * partial downloads or paths. Small loader and updater parts take over where variants,
 * dependencies or queued downloads matter. Many checks read written files back or look for log
 * text, so file layout and message wording are held fixed too.
 */
#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/BundleFiles.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "tests/assets/bundle/BundleTestEnv.h"

using namespace YarvGame::AssetBundleModule;
using bundletest::BundleEnv;
namespace fs = std::filesystem;

namespace {

// Loads nothing; its use is to report one active variant, "hd", to the check of bundle names.
struct VariantLoader : IAssetBundleLoaderPart {
    void Initialize() override {}
    void UpdateAssetBundleLoad() override {}
    void UpdateAssetLoad() override {}
    bool IsLoadingAB() const override { return false; }
    void Reset() override {}
    const std::vector<std::string>& ActiveVariants() const override { return variants; }
    const engine::AssetBundleManifest* AssetBundleManifestObject() const override { return nullptr; }
    std::string RemapVariantName(const std::string& n) override { return n; }
    std::vector<std::string> variants{"hd"};
};

// Fills in the level and the two hashes that decide a download and leaves the other fields at
// their defaults. A test that needs a size, an MD5 or a package mark sets it afterwards. The
// hashes are optional because an absent hash and an empty one are distinct values.
AssetBundleFileInfo Record(int level, std::optional<std::string> local, std::optional<std::string> download) {
    AssetBundleFileInfo r;
    r.downloadLevel = level;
    r.localHash = std::move(local);
    r.downloadHash = std::move(download);
    return r;
}

}  // namespace

// Adds nothing to the environment and only gives these tests a suite name of their own.
class FileSet : public BundleEnv {};

// The first two parts must be non-negative whole numbers and a third must exist, but it need not
// be a number: 1.x.3 fails while 1.2.x passes. 99999999999 is refused, being more than a 32-bit
// integer can hold.
TEST(FileSetVersion, ValidityTable) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"1.2", false}, {"1.2.3", true},   {"1.x.3", false},  {"1.2.x", true}, {"1.-1.0", false},
        {"", false},    {"1.2.3.4", true}, {"0.1.0.1", true}, {"1..3", false}, {"99999999999.1.1", false}};
    for (const auto& [text, valid] : cases) EXPECT_EQ(AssetBundleFileManager::IsVersionValid(text), valid) << text;
}

// A control character anywhere (the check reads names eight bytes at a time) makes a server name unsafe;
// UTF-8 and printable characters do not.
TEST(FileSetNames, ControlCharactersAnywhereAreUnsafe) {
    // The name has 31 characters, so one inserted character makes 32, four whole blocks of eight.
    // The 32 insert positions therefore put the bad character at each offset of each block, the
    // very end included.
    const std::string base = "bundles/group001/asset_00001.ab";
    for (size_t at = 0; at <= base.size(); ++at) {
        for (char bad : {'\x01', '\x1f', '\x7f', '\0', '\n'}) {
            std::string name = base;
            // The form with a count is needed for the zero byte, which a C string would take as
            // its end.
            name.insert(at, 1, bad);
            EXPECT_FALSE(AssetBundleFileManager::IsSafeFileName(name)) << at << " " << int(bad);
        }
        // Bytes of 0x80 and above must not be taken for control characters, as could happen where
        // char is signed; even 0xFF, which is not valid UTF-8, passes. The two-byte case makes 33
        // characters and so leaves a tail after the last whole block.
        for (const char* fine : {"\xC3\xA9", " ", "~", "\xFF"}) {
            std::string name = base;
            name.insert(at, fine);
            EXPECT_TRUE(AssetBundleFileManager::IsSafeFileName(name)) << at << " " << fine;
        }
    }
    for (const char* bad : {"", "/abs.ab", "../up.ab", "a/../../b.ab", "a\\b.ab", "a/.."})
        EXPECT_FALSE(AssetBundleFileManager::IsSafeFileName(bad)) << bad;
    // Two dots are refused only when they form a whole part of the path: "a/.." fails above, while
    // "a..b.ab" and "..a.ab" pass.
    for (const char* fine : {"a..b.ab", "..a.ab", "a/...ab", "x"})
        EXPECT_TRUE(AssetBundleFileManager::IsSafeFileName(fine)) << fine;
}

TEST_F(FileSet, ClientVersionSeedRepairAndPackageFallback) {
    // Kept so that the last part of the test can go back to the fixture package after trying an
    // empty one.
    const engine::PlatformInfo original = *engine::Platform::Info();
    EXPECT_EQ(AssetBundleFileManager::GetInstallClientVersion(), "1.2.3");
    // The first read finds no stored version, takes the package's and writes it to the download
    // folder, as the next check shows.
    EXPECT_EQ(AssetBundleFileManager::GetClientVersion(), "1.2.3");
    EXPECT_EQ(engine::Files::ReadAllText(DownloadFolder() + "client_version"), "1.2.3");

    // Two parts are too few to be valid, so the next read warns, answers with the package's 1.2.3
    // and overwrites the stored text with it.
    engine::Files::AtomicWrite(DownloadFolder() + "client_version", "1.2");
    engine::ScopedLogCapture cap;
    EXPECT_EQ(AssetBundleFileManager::GetClientVersion(), "1.2.3");
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "[GetClientVersion] verison:1.2 is invalid"));
    EXPECT_EQ(engine::Files::ReadAllText(DownloadFolder() + "client_version"), "1.2.3");

    testsupport::TempDir empty;  // a package without a version file
    engine::PlatformInfo info;
    info.streamingAssetsPath = empty.str();
    info.persistentDataPath = data_.str();
    engine::Platform::Set(info);
    AssetBundleFileManager::ResetPathsForTests();
    EXPECT_EQ(AssetBundleFileManager::GetInstallClientVersion(), "0.1.0.1");

    // No persistent data folder: the package's version, and nothing written at the file system's root.
    info = original;
    info.persistentDataPath.clear();
    engine::Platform::Set(info);
    AssetBundleFileManager::ResetPathsForTests();
    engine::ScopedLogCapture quiet;
    EXPECT_EQ(AssetBundleFileManager::GetClientVersion(), "1.2.3");
    AssetBundleFileManager::SaveClientVersion({'9', '.', '9', '.', '9'});
    EXPECT_TRUE(quiet->Contains(engine::LogLevel::Error, "[SaveClientVersion] no persistent data folder is set"));
    // This is where the file would end up if the empty data folder were simply joined with the
    // usual "/Download/assets" ending.
    EXPECT_FALSE(std::filesystem::exists("/Download/assets"));
}

TEST_F(FileSet, BuildsTheDictionaryFromThePackageAndRebuildsABrokenOne) {
    fm().InitFileInfoDict();
    ASSERT_TRUE(fm().fileInfoDict);
    auto& d = *fm().fileInfoDict;
    ASSERT_TRUE(d.count("ui/login.ab"));
    // Mark 0 means the package's copy is in use; a committed download changes it to 1.
    EXPECT_EQ(d["ui/login.ab"].inAppAssetMark, 0);
    // This package gives its bundles no separate internal names, so the internal name is the
    // bundle's own.
    EXPECT_EQ(TextOf(d["ui/login.ab"].internalName), "ui/login.ab");
    EXPECT_FALSE(d["ui/login.ab"].downloadHash.has_value());
    EXPECT_EQ(d["tex/hero.ab.hd"].downloadLevel, 1);
    const std::string written = engine::Files::ReadAllText(DownloadFolder() + "LocalFileDict.json");
    // An absent hash is written as null, which keeps it apart from an empty one when the file is
    // read back.
    EXPECT_NE(written.find("\"downloadHash\": null"), std::string::npos);

    // A broken dictionary is deleted and rebuilt, here with the internal names of the package's name map.
    UsePackage("pkg_keyed");
    config_->DESKey = "fixture-key";
    // The text stops in the middle of a record, so parsing must fail. The data folder is the same
    // as before, so this replaces the good dictionary written by the first half of the test.
    engine::Files::AtomicWrite(DownloadFolder() + "LocalFileDict.json", "{\"ui/login.ab\": {\"size\": ");
    engine::ScopedLogCapture cap;
    fm().InitFileInfoDict();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[AssetBundleFileManager]解析本地Filelist失败"));
    auto& k = *fm().fileInfoDict;
    ASSERT_TRUE(k.count("ui/login.ab"));
    EXPECT_NE(TextOf(k["ui/login.ab"].internalName), "ui/login.ab");
    // The internal name has to lead to a real file in the package, not merely differ from the
    // bundle name.
    EXPECT_TRUE(fs::exists(bundletest::Fixture("pkg_keyed") + "/Android/" +
                           std::string(TextOf(k["ui/login.ab"].internalName))));
    // The rebuild must also have replaced the broken file on disk, or the next start would fail to
    // parse it again.
    EXPECT_NO_THROW(ParseFileInfoDict(engine::Files::ReadAllText(DownloadFolder() + "LocalFileDict.json")));
}

TEST_F(FileSet, ABundleMissingFromTheNameMapIsLeftOut) {
    testsupport::TempDir pkg;
    const std::string src = bundletest::Fixture("pkg_keyed") + "/Android";
    fs::create_directories(pkg / "Android");
    // Without the recursive option, copying a folder takes its direct files and not the folders
    // below it, so a more deeply nested fixture would need that option.
    for (auto& e : fs::directory_iterator(src)) fs::copy(e.path(), pkg / "Android" / e.path().filename());
    auto map = ParseNameDict(engine::Files::ReadAllText(src + "/ABDESNameDict.json"));
    // Only the entry in the name map goes; the rest of the package is copied unchanged, so the two
    // no longer agree about this bundle.
    map.erase("common/font.ab");
    nlohmann::json j = nlohmann::json::object();
    for (auto& [n, v] : map) j[n] = v;
    engine::Files::AtomicWrite((pkg / "Android" / "ABDESNameDict.json").string(), j.dump());
    engine::PlatformInfo info;
    info.streamingAssetsPath = pkg.str();
    info.persistentDataPath = data_.str();
    engine::Platform::Set(info);
    AssetBundleFileManager::ResetPathsForTests();
    config_->DESKey = "k";
    engine::ScopedLogCapture cap;
    fm().InitFileInfoDict();
    // The mismatch costs one bundle its record and logs an error, while the others are still
    // listed.
    EXPECT_FALSE(fm().fileInfoDict->count("common/font.ab"));
    EXPECT_TRUE(fm().fileInfoDict->count("ui/login.ab"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "不一致的包名：common/font.ab"));
}

TEST_F(FileSet, NeedDownloadAndLevelLists) {
    // A download is needed when the server's hash is present, not empty and different from the
    // local one. An absent local hash counts as different, so a bundle that was never stored is
    // fetched.
    EXPECT_FALSE(Record(0, "a", std::nullopt).NeedDownload());
    EXPECT_FALSE(Record(0, "a", "").NeedDownload());
    EXPECT_FALSE(Record(0, "a", "a").NeedDownload());
    EXPECT_TRUE(Record(0, "a", "b").NeedDownload());
    EXPECT_TRUE(Record(0, std::nullopt, "b").NeedDownload());

    fm().fileInfoDict = std::make_unique<FileInfoDict>();
    auto& d = *fm().fileInfoDict;
    // The records go in with level 4 between two of level 3, so the expected list shows that the
    // result is grouped by rising level.
    d["l3a.ab"] = Record(3, "", "x");
    d["l4.ab"] = Record(4, "", "x");
    d["l3b.ab"] = Record(3, "", "x");
    d["l3done.ab"] = Record(3, "x", "x");
    // This record needs a download by its hashes, yet it is left out below because its name is not
    // that of a bundle.
    d["FileList.json"] = Record(3, "", "x");
    fm().maxDivideResLevel = 4;
    engine::ScopedLogCapture cap;
    // The upper level 5 is above the maximum of 4, so the range is cut to 3 to 4 with a message. A
    // start above the maximum, as in the 5 to 7 call, gives an empty list and an error instead.
    EXPECT_EQ(fm().GetDownloadFileList(3, 5), (std::vector<std::string>{"l3a.ab", "l3b.ab", "l4.ab"}));
    EXPECT_TRUE(cap->Contains("[资源下载]5>4,请检查传递的参数是否正确"));
    EXPECT_TRUE(fm().GetDownloadFileList(5, 7).empty());
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[资源下载模块]5>4起始下载资源级别超过最大下载资源级别"));
    // Four records have level 3 and three are counted, one more than the two that the download
    // list gave for that level.
    EXPECT_EQ(fm().GetAllABFileDict(3)[3].size(), 3u);
}

TEST_F(FileSet, BundleNamesFollowTheExtensionAndActiveVariants) {
    // Only the loader matters here: its "hd" variant is what makes "a.hd" a bundle name. "ahd" has
    // no dot before the variant and is refused, and "Android" passes without any extension.
    AssetBundleManager::SetPartFactories({nullptr, [] { return std::make_unique<VariantLoader>(); }, nullptr});
    const std::vector<std::pair<std::string, bool>> cases = {{"a.ab", true},
                                                             {"a.mp4", true},
                                                             {"Android", true},
                                                             {"a.hd", true},
                                                             {"ahd", false},
                                                             {"", false},
                                                             {"FileList.json", false},
                                                             {"client_version", false},
                                                             {"AssetBundleManifest.json", false}};
    for (const auto& [name, isBundle] : cases)
        EXPECT_EQ(AssetBundleFileManager::CheckIsAssetBundle(name), isBundle) << name;
}

TEST_F(FileSet, DownloadStepLevelNeverDecreases) {
    // -1 means that no level has been finished, which leaves 0 free to be a real level.
    EXPECT_EQ(DownloadStepCacheManager::GetCacheDownloadLevel(), -1);
    DownloadStepCacheManager::SetDownloadFinish(3);
    // Finishing level 2 after level 3 is ignored, so the stored level stays at 3.
    DownloadStepCacheManager::SetDownloadFinish(2);
    EXPECT_EQ(DownloadStepCacheManager::GetCacheDownloadLevel(), 3);
    // Reset stores "-1" and does not delete the key, unlike Remove below. Level 0 can be recorded
    // afterwards because it is above -1.
    DownloadStepCacheManager::Reset();
    EXPECT_EQ(engine::PlayerPrefs::GetString("DownloadResMark"), "-1");
    DownloadStepCacheManager::SetDownloadFinish(0);
    EXPECT_EQ(DownloadStepCacheManager::GetCacheDownloadLevel(), 0);
    // Text that is not a number reads as no level finished and raises no error.
    engine::PlayerPrefs::SetString("DownloadResMark", "abc");
    EXPECT_EQ(DownloadStepCacheManager::GetCacheDownloadLevel(), -1);
    DownloadStepCacheManager::Remove();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("DownloadResMark"));
}

TEST_F(FileSet, ReceivedFilesAreWrittenInChunks) {
    std::vector<size_t> chunks;
    // The hook refers to a local vector, so it must be cleared before the test ends or a later
    // write would reach a dead object.
    AssetBundleFileManager::OnChunkWritten.Fill([&](size_t n) { chunks.push_back(n); });
    // Writes are split at 4096 bytes: 4097 gives 4096 and 1, while 8192 gives two full chunks with
    // no empty third one.
    const std::vector<std::pair<size_t, std::vector<size_t>>> cases = {
        {4096, {4096}}, {4097, {4096, 1}}, {8192, {4096, 4096}}, {10, {10}}};
    for (const auto& [size, expected] : cases) {
        chunks.clear();
        std::vector<uint8_t> bytes(size, 'x');
        const std::string path = AssetBundleFileManager::SaveDownloadFile("sub/file.bin", bytes);
        EXPECT_EQ(chunks, expected) << size;
        EXPECT_EQ(fs::file_size(path), size);
    }
    AssetBundleFileManager::OnChunkWritten.Clear();
    // Names that climb out of the download folder or start at the root are refused with an
    // exception before anything is stored there.
    EXPECT_THROW(AssetBundleFileManager::SaveDownloadFile("../x", {1}), engine::ArgumentException);
    EXPECT_THROW(AssetBundleFileManager::SaveDownloadFile("/etc/passwd", {1}), engine::ArgumentException);
}

TEST_F(FileSet, CommitRequiresTheServersMd5) {
    fm().fileInfoDict = std::make_unique<FileInfoDict>();
    std::vector<uint8_t> bytes{'b', 'u', 'n'};
    auto r = Record(0, "", "hash2");
    // The expected MD5 is worked out from the same bytes that are handed over below, so only the
    // commit with those bytes can match.
    r.downloadMD5 = Md5Hex(bytes.data(), bytes.size());
    (*fm().fileInfoDict)["a.ab"] = r;
    engine::ScopedLogCapture cap;
    // The overload with a string takes an MD5 where the other takes the bytes. "0123" does not
    // match the record, so nothing is committed and the later attempt still starts from an
    // uncommitted record.
    EXPECT_FALSE(fm().TrySaveDownloadFile("a.ab", std::string("0123")));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[AssetBundleFileManager]下载的文件:a.ab,md5错误"));
    EXPECT_FALSE(fm().TrySaveDownloadFile("b.ab", bytes));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[AssetBundleFileManager]FileList里没有这个ab包：b.ab"));
    EXPECT_TRUE(fm().TrySaveDownloadFile("a.ab", bytes));
    const auto& committed = (*fm().fileInfoDict)["a.ab"];
    // Committing copies the server's hash over the local one, which ends the need for a download,
    // and sets mark 1 so that lookups can use the downloaded copy.
    EXPECT_EQ(TextOf(committed.localHash), "hash2");
    EXPECT_EQ(committed.inAppAssetMark, 1);
    EXPECT_TRUE(fs::exists(DownloadFolder() + "a.ab"));
}

// Lookups from another thread while the dictionary grows and records are committed: each answer is a
// whole record of its own, and a copy stays valid when the dictionary moves its records.
TEST_F(FileSet, RecordsReadOnOtherThreadsAreCopiesTakenUnderTheLock) {
    fm().fileInfoDict = std::make_unique<FileInfoDict>();
    auto first = Record(0, "", "h0");
    first.size = 10;
    first.downloadMD5 = "m0";
    (*fm().fileInfoDict)["b0.ab"] = first;
    // Taken before the dictionary grows and before the commit, to show at the end that neither
    // changes it.
    const std::optional<AssetBundleFileInfo> copy = fm().GetAssetBundleFileInfo("b0.ab");
    ASSERT_TRUE(copy);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!stop) {
            // The commit happens while this loop runs, so the local hash may be empty or "h0". Any
            // other text, or a size other than 10, means a half-written record was read.
            if (auto r = fm().GetAssetBundleFileInfo("b0.ab"))
                if (r->size != 10 || (TextOf(r->localHash) != "" && TextOf(r->localHash) != "h0")) ++torn;
            (void)fm().GetDownloadLevel("b1.ab");
            (void)fm().GetAssetBundleNeedDownload("b2.ab");
        }
    });
    for (int i = 1; i < 3000; ++i) {
        auto r = Record(i % 3, "", "h" + std::to_string(i));
        r.downloadMD5 = "m" + std::to_string(i);
        // The test writes to the dictionary directly, so it has to hold the same lock that the
        // lookups on the reader thread take.
        std::lock_guard lock(fm().DictionaryMutex());
        (*fm().fileInfoDict)["b" + std::to_string(i) + ".ab"] = r;  // moves every record now and then
    }
    // "m0" equals the MD5 stored in the record, so this commit succeeds and moves the local hash
    // from empty to "h0" while the reader is still asking for it.
    EXPECT_TRUE(fm().TrySaveDownloadFile("b0.ab", std::string("m0")));
    stop = true;
    // Joined before the count is checked, so no lookup is still running when the results are read.
    reader.join();
    EXPECT_EQ(torn, 0);
    // The copy still has the old values, while a new lookup in the last line sees the committed
    // hash.
    EXPECT_EQ(copy->size, 10);
    EXPECT_EQ(TextOf(copy->downloadMD5), "m0");
    EXPECT_EQ(TextOf(fm().GetAssetBundleInfo("b0.ab")->localHash), "h0");
}

TEST_F(FileSet, TemporaryRecordsArePrunedAgainstTheDictionary) {
    fm().fileInfoDict = std::make_unique<FileInfoDict>();
    auto& d = *fm().fileInfoDict;
    auto need = Record(0, "", "h");
    need.downloadMD5 = "m";
    need.size = 100;
    d["keep.ab"] = need;
    d["size.ab"] = need;
    d["md5.ab"] = need;
    d["done.ab"] = Record(0, "h", "h");
    AssetBundleFileManager::DPath_Url();
    CacheTempFileDict temp;
    // Of the five partial downloads only keep.ab may stay. The size of size.ab is 99 and not 100,
    // md5.ab has another MD5, done.ab needs no download any more, and gone.ab has no record in the
    // dictionary.
    temp["keep.ab"] = CacheTempFile{"m", "keep.ab", 100, 40};
    temp["size.ab"] = CacheTempFile{"m", "size.ab", 99, 40};
    temp["md5.ab"] = CacheTempFile{"other", "md5.ab", 100, 40};
    temp["done.ab"] = CacheTempFile{"m", "done.ab", 100, 40};
    temp["gone.ab"] = CacheTempFile{"m", "gone.ab", 100, 40};
    engine::Files::AtomicWrite(DownloadFolder() + "CacheTempFile.json", WriteCacheTempFileDict(temp));
    engine::ScopedLogCapture cap;
    fm().tempFileMgr->Init(DownloadFolder());
    EXPECT_EQ(fm().tempFileMgr->cahceDownloadDict.size(), 1u);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "CacheTempFile缓存的size.abmd5信息和远端一致，但是大小不一致"));
    // A different MD5 drops the entry without this message, which is kept for an equal MD5 with a
    // different size.
    EXPECT_FALSE(cap->Contains("md5.abmd5信息"));
    // The pruned set is also written back, so dropped entries do not return at the next start.
    EXPECT_EQ(ParseCacheTempFileDict(engine::Files::ReadAllText(DownloadFolder() + "CacheTempFile.json")).size(), 1u);

    int64_t size = 0;
    // True is the answer for a record that still matches the dictionary, and the size handed back
    // is the full 100, not the 40 bytes already received.
    EXPECT_TRUE(fm().CheckCacheFileIsChange("keep.ab", size));
    EXPECT_EQ(size, 100);
    fm().TrySaveTempFileData("keep.ab", 0);
    EXPECT_EQ(fm().GetTempFileDownloadSize("keep.ab"), 40) << "0 keeps the stored size";
    fm().TrySaveTempFileData("keep.ab", 70);
    EXPECT_EQ(fm().GetTempFileDownloadSize("keep.ab"), 70);

    // With resuming switched off, the stored record is passed over: the check fails and both sizes
    // come back as 0.
    fm().OpenOrCloseBreakpoint(false);
    EXPECT_FALSE(fm().CheckCacheFileIsChange("keep.ab", size));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(fm().GetTempFileDownloadSize("keep.ab"), 0);
    // A save made while resuming is off must leave no record behind, which is looked up after
    // switching it on again.
    fm().TrySaveTempFileData("size.ab", 5);
    fm().OpenOrCloseBreakpoint(true);
    EXPECT_FALSE(fm().tempFileMgr->cahceDownloadDict.count("size.ab"));
}

TEST_F(FileSet, ForcedRefreshHandsBundlesBackToThePackage) {
    fm().InitFileInfoDict();
    // A changed copy is written to disk while the dictionary in memory stays as built, so the
    // refresh is checked by reading the file again.
    FileInfoDict d = *fm().fileInfoDict;
    // Makes a bundle of the package look as if a downloaded copy had replaced it.
    d["ui/login.ab"].inAppAssetMark = 1;
    d["ui/login.ab"].localHash = "downloaded";
    // A record marked as the package's for a bundle the package does not hold, with a leftover
    // file in the download folder to go with it.
    auto stale = Record(0, "old", std::nullopt);
    stale.inAppAssetMark = 0;
    d["old/gone.ab"] = stale;
    fs::create_directories(DownloadFolder() + "old");
    engine::Files::AtomicWrite(DownloadFolder() + "old/gone.ab", "x");
    engine::Files::AtomicWrite(DownloadFolder() + "LocalFileDict.json", WriteFileInfoDict(d));
    EXPECT_TRUE(fm().RefreshLocalFileDictInfo(false));
    auto after = ParseFileInfoDict(engine::Files::ReadAllText(DownloadFolder() + "LocalFileDict.json"));
    // The bundle is back to mark 0 and no longer carries the downloaded hash, so lookups return to
    // the package.
    EXPECT_EQ(after["ui/login.ab"].inAppAssetMark, 0);
    EXPECT_NE(TextOf(after["ui/login.ab"].localHash), "downloaded");
    // For a bundle unknown to the package, both the record and the leftover file have to go.
    EXPECT_FALSE(after.count("old/gone.ab"));
    EXPECT_FALSE(fs::exists(DownloadFolder() + "old/gone.ab"));
}

TEST_F(FileSet, ScriptsSeeRecordsAndTheFinishedLevel) {
    engine::LuaState lua;
    lua.PublishClasses();
    // The script takes a new record through its states: no hashes, so no download; "a" against
    // "b", so one is needed; then a reset that empties the local hash. The results are kept in
    // globals for the checks below, and local_ has its underscore because local is a Lua keyword.
    lua.DoString(R"(
        local M = YarvGame.AssetBundleModule
        local r = M.AssetBundleFileInfo.New()
        fresh = r:NeedDownload()
        freshName = r.assetBundleName
        r.localHash = "a"
        r.downloadHash = "b"
        need = r:NeedDownload()
        local_ = r:HasAbResToLocally()
        r:ResetDownloadMark()
        after = r.localHash
        M.DownloadStepCacheManager.SetDownloadFinish(2)
        level = M.DownloadStepCacheManager.GetCacheDownloadLevel()
        key = M.DownloadStepCacheManager.key
    )");
    EXPECT_FALSE(lua.GetPath("fresh").AsBool());
    // An absent text reaches the scripts as nil, while the reset hash arrives as an empty string.
    EXPECT_TRUE(lua.GetPath("freshName").IsNil());
    EXPECT_TRUE(lua.GetPath("need").AsBool());
    EXPECT_TRUE(lua.GetPath("local_").AsBool());
    EXPECT_EQ(lua.GetPath("after").AsString(), "");
    EXPECT_EQ(lua.GetPath("level").AsNumber(), 2);
    EXPECT_EQ(lua.GetPath("key").AsString(), "DownloadResMark");
}

TEST(FileSetJson, NumbersMustBeWholeAndInRange) {
    // The value counts and not its spelling: 1.0e3 is whole and accepted, 1.5 is not. 4294967296
    // is 2 to the power of 32 and too large for a 32-bit level, and twenty nines do not fit 64
    // bits. A number in quotes is refused, but a null or empty record is allowed.
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"a.ab": {"size": 12}})", true},
        {R"({"a.ab": {"size": 1.0e3}})", true},
        {R"({"a.ab": {"size": 1.5}})", false},
        {R"({"a.ab": {"size": 6.6e49}})", false},
        {R"({"a.ab": {"downloadLevel": 4294967296}})", false},
        {R"({"a.ab": {"size": "12"}})", false},
        {R"({"a.ab": {"size": 99999999999999999999}})", false},
        {R"({"a.ab": null, "b.ab": {}})", true},
    };
    for (const auto& [text, ok] : cases) {
        if (ok) {
            EXPECT_NO_THROW(ParseFileList(text)) << text;
        } else {
            EXPECT_THROW(ParseFileList(text), std::runtime_error) << text;
        }
    }
    EXPECT_EQ(ParseFileList(R"({"a.ab": {"size": 1.0e3}})")["a.ab"].size, 1000);
}

namespace {

// Adds a dependency manifest that the test fills, and maps "tex.ab" to its "hd" variant, so that
// lists of dependencies must show the variant's name.
struct ManifestLoader : VariantLoader {
    const engine::AssetBundleManifest* AssetBundleManifestObject() const override { return &manifest; }
    std::string RemapVariantName(const std::string& n) override { return n == "tex.ab" ? "tex.ab.hd" : n; }
    engine::AssetBundleManifest manifest;
};

// Reports queued.ab as specially downloaded, which should keep it out of the lists made for a
// single bundle.
struct SpecialUpdater : IAssetBundleUpdaterPart {
    void Initialize() override {}
    void OnUpdate() override {}
    void Stop() override {}
    bool IsSpecialDownloaded(const std::string& n) const override { return n == "queued.ab"; }
};

}  // namespace

TEST_F(FileSet, DownloadsNeededBeforeABundleLoads) {
    AssetBundleManager::SetPartFactories(
        {[] { return std::make_unique<SpecialUpdater>(); },
         [] {
             // Held by its own type until the manifest is filled, since the factory's result is
             // seen only as a loader part.
             auto l = std::make_unique<ManifestLoader>();
             l->manifest.AddBundle("top.ab", {"tex.ab", "done.ab", "queued.ab", "pack.ab"});
             l->manifest.AddBundle("tex.ab", {});
             return l;
         },
         nullptr});
    fm().fileInfoDict = std::make_unique<FileInfoDict>();
    auto& d = *fm().fileInfoDict;
    d["top.ab"] = Record(1, "", "x");
    d["tex.ab.hd"] = Record(1, "", "x");
    d["done.ab"] = Record(1, "x", "x");
    d["queued.ab"] = Record(1, "", "x");
    d["pack.ab"] = Record(1, "", "x");
    d["pack.ab"].abbLevel = 2;
    // Of top.ab's four dependencies, tex.ab appears under its variant name, done.ab drops out
    // because its hashes are equal, queued.ab because the updater reports it, and pack.ab stays.
    // The flag decides whether the bundle asked for is listed itself.
    EXPECT_EQ(fm().GetDownloadDataByAbName("top.ab", true),
              (std::vector<std::string>{"top.ab", "tex.ab.hd", "pack.ab"}));
    EXPECT_EQ(fm().GetDownloadDataByAbName("top.ab", false), (std::vector<std::string>{"tex.ab.hd", "pack.ab"}));
    // This list also leaves out pack.ab, whose abbLevel was set to 2 above.
    EXPECT_EQ(fm().GetDownloadAABDataByAbName("top.ab", true), (std::vector<std::string>{"top.ab", "tex.ab.hd"}));
    auto aab = fm().GetDownloadAABFileDict(1);
    // The list by level still contains queued.ab, so the updater's answer does not count here,
    // while done.ab and pack.ab stay out.
    EXPECT_EQ(aab[1], (std::vector<std::string>{"top.ab", "tex.ab.hd", "queued.ab"}));
}

TEST_F(FileSet, PathsFollowTheCopyInUse) {
    fm().InitFileInfoDict();
    // A reference into the dictionary, so the changes below take effect at once. It holds only as
    // long as no record is added, since growth can move the records.
    auto& r = (*fm().fileInfoDict)["ui/login.ab"];
    const std::string package = bundletest::Fixture("pkg") + "/Android/ui/login.ab";
    EXPECT_EQ(fm().GetAssetBundlePath("ui/login.ab"), package);
    // Level 2 leads to the FastFollowPack folder and level 3, set next, to OnDemandPack.
    // GetAssetBundlePath does not follow the level and keeps giving the plain package path.
    r.abbLevel = 2;
    EXPECT_EQ(fm().GetABBAssetBundlePath("ui/login.ab"),
              bundletest::Fixture("pkg") + "/FastFollowPack/AssetBundles/ui/login.ab");
    r.abbLevel = 3;
    EXPECT_EQ(fm().GetDownloadFilePath("ui/login.ab"),
              bundletest::Fixture("pkg") + "/OnDemandPack/AssetBundles/ui/login.ab");
    // Mark 1 alone is not enough: the downloaded copy is used only once downloading is switched on
    // as well.
    r.inAppAssetMark = 1;
    EXPECT_EQ(fm().GetAssetBundlePath("ui/login.ab"), package) << "downloading is off";
    AssetBundleManager::IsNeedDownloadAssetBundle = true;
    EXPECT_EQ(fm().GetAssetBundlePath("ui/login.ab"), DownloadFolder() + "ui/login.ab");
    EXPECT_EQ(fm().GetABBAssetBundlePath("ui/login.ab"), DownloadFolder() + "ui/login.ab");
    EXPECT_FALSE(fm().CheckABIsInStreamingAssets("ui/login.ab"));
    engine::ScopedLogCapture cap;
    // An unknown bundle gives an empty result and an error in the log, not an exception, and its
    // download level reads as 0.
    EXPECT_FALSE(fm().GetAssetBundlePath("nothing.ab"));
    EXPECT_FALSE(fm().GetAssetBundleInfo("nothing.ab"));
    EXPECT_TRUE(
        cap->Contains(engine::LogLevel::Error, "[AssetBundleFileManager]LocalFileDict里没有这个ab包信息：nothing.ab"));
    EXPECT_EQ(fm().GetDownloadLevel("nothing.ab"), 0);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "fileInfoDict中不存在nothing.ab资源"));

    // A downloaded copy that vanished is marked for download again.
    r.localHash = "h";
    // Equal hashes mean that no download is needed, so only the check that follows can change
    // this.
    r.downloadHash = "h";
    FileListDict server;
    // An entry with default values is enough, as the case turns on the bundle being listed and its
    // file being absent.
    server["ui/login.ab"] = AssetBundleMD5{};
    // The record has mark 1, but this test never wrote the file to the download folder, so the
    // check finds it gone and makes NeedDownload true again.
    fm().CheckLocalResIntegrality(&server);
    EXPECT_TRUE(r.NeedDownload());
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "在本地不存在了，重置需要下载的标识，重新下载"));
}
