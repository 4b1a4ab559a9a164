/*
 * Keeps the dictionary of asset bundles: which exist, whether the current copy sits in the package
 * or the download folder, and which still have to be fetched. InitFileInfoDict loads that
 * dictionary from the download folder or builds it from the package's own list, and until then
 * lookups find nothing. A finished download is checked against its listed MD5 and committed in
 * memory, and TryWriteAllText then makes the change last. Methods that use the dictionary lock
 * dictMutex_ and call each other while holding it, so that mutex has to allow repeated locking by
 * one thread. Beside this sit the records of partial downloads, the finished download level, the
 * client version and the Lua bindings.
 */
#include "assets/bundle/AssetBundleFileManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <simdjson.h>

#include "assets/bundle/AssetBundleDefine.h"
#include "assets/bundle/AssetBundleManager.h"
#include "assets/bundle/BundleFiles.h"
#include "assets/bundle/StreamingAssetsLoader.h"
#include "assets/bundle/Utility.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/common/Exceptions.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace fs = std::filesystem;
using engine::Log;

namespace YarvGame::AssetBundleModule {
using BundleFiles::ReadText;
namespace {

// Both paths are built on first use and kept until ResetPaths clears them, so a change of the
// platform name or the base folders shows only after a reset.
struct Folders {
    std::optional<std::string> dPath;
    std::optional<std::string> sPath;
};

// A function-local static is constructed on the first call, so the paths can be asked for even
// while other static objects are still being set up.
Folders& folders() {
    static Folders f;
    return f;
}

// The size test comes first because the subtraction that follows is unsigned and would wrap for a
// suffix longer than the text.
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// An unknown platform gives an empty name, so callers that build paths from it get an empty folder
// segment and not an exception.
std::string PlatformFolderName() { return Utility::GetPlatformName().value_or(std::string()); }

// The error code is dropped on purpose of the overload: nothing is thrown here, and a folder that
// could not be made shows up when a file is written into it. A folder that already exists is no
// error.
void EnsureFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
}

}  // namespace

// There is no default case, so compilers that warn about unhandled enumerators can point here when
// a step is added. The return after the switch covers values outside the enumeration.
std::string_view ToString(ABFileManagerInitStep step) {
    switch (step) {
        case ABFileManagerInitStep::None: return "None";
        case ABFileManagerInitStep::Start: return "Start";
        case ABFileManagerInitStep::DownloadFileList: return "DownloadFileList";
        case ABFileManagerInitStep::DownloadManifest: return "DownloadManifest";
        case ABFileManagerInitStep::End: return "End";
    }
    return "Unknown";
}

// ===================== folders =====================

void AssetBundleFileManager::ResetPaths() {
    folders().dPath.reset();
    folders().sPath.reset();
}

std::string AssetBundleFileManager::DataPath() {
    // The engine presents a phone: downloads live under the persistent data folder.
    return engine::Platform::PersistentDataPath() + "/Download/";
}

namespace {
// Without a persistent data folder the download folder would sit at the file system's root.
bool NoDataFolder() { return engine::Platform::PersistentDataPath().empty(); }
}  // namespace

// With a persistent folder of "/data" this gives "/data/Download/assets/<platform>/". The text is
// cached but the folder is created again on each call, so one deleted while the program runs comes
// back before the next write.
std::string AssetBundleFileManager::DPath_Url() {
    auto& f = folders();
    if (!f.dPath) f.dPath = DataPath() + "assets/" + PlatformFolderName() + "/";
    if (!NoDataFolder()) EnsureFolder(*f.dPath);
    return *f.dPath;
}

std::string AssetBundleFileManager::SPath_Url() {
    auto& f = folders();
    if (!f.sPath) f.sPath = engine::Platform::StreamingAssetsPath() + "/" + PlatformFolderName() + "/";
    return *f.sPath;
}

std::string AssetBundleFileManager::FastFollowPath() {
    return engine::Platform::StreamingAssetsPath() + "/FastFollowPack/AssetBundles/";
}

std::string AssetBundleFileManager::OnDemandPath() {
    return engine::Platform::StreamingAssetsPath() + "/OnDemandPack/AssetBundles/";
}

// Joins without checking the name. SaveDownloadFile is the path that runs IsSafeFileName before it
// writes.
std::string AssetBundleFileManager::GetSaveFilePath(const std::string& name) { return DPath_Url() + name; }

bool AssetBundleFileManager::IsSafeFileName(std::string_view name) {
    // A merge checks tens of thousands of names: eight bytes at a time. A byte below 0x20 or equal to 0x7f
    // sets its high bit in `low` or `del` (bytes from 0x80 up, which UTF-8 names have, set neither).
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    // memcpy reads the eight bytes without any alignment demand on the name's buffer, and the byte
    // order doesn't matter because only the presence of a bad byte is asked for.
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, name.data() + i, 8);
        // Subtracting 0x20 from each byte sets the high bit where the byte was smaller: 0x1f
        // becomes 0xff, while 0x41 becomes 0x21. The `~w` term drops bytes that had the high bit
        // already. A borrow can mark the neighbouring byte too, but only when a lower byte was
        // itself too small, so the yes or no answer stays exact.
        const uint64_t low = (w - 0x20 * kOnes) & ~w & kHigh;
        // The xor turns a 0x7f byte into zero, and the next line finds zero bytes in the same way:
        // 0x00 minus 1 gives 0xff, whose high bit is set.
        const uint64_t x = w ^ (0x7f * kOnes);
        const uint64_t del = (x - kOnes) & ~x & kHigh;
        if (low | del) return false;
    }
    // Handles the last zero to seven bytes. A name of 19 bytes takes two rounds of the loop above
    // and three here.
    for (; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7f) return false;
    }
    // The scan rejects control characters only. Whether the name stays inside the target folder is
    // decided by this call, so both tests are needed.
    return engine::Files::IsSafeRelativePath(name);
}

// ===================== construction =====================

AssetBundleFileManager::AssetBundleFileManager() : tempFileMgr(std::make_unique<AssetBundleTempFileMgr>(*this)) {}

AssetBundleFileManager::~AssetBundleFileManager() = default;

// ===================== lookups =====================

AssetBundleFileInfo* AssetBundleFileManager::FindRecord(std::string_view name) const {
    // The returned pointer reaches into fileInfoDict. Callers hold dictMutex_ for as long as they
    // use it, and must not keep it across an insertion, a removal or a replacement of the
    // dictionary.
    if (!fileInfoDict) return nullptr;
    auto it = fileInfoDict->find(name);
    return it == fileInfoDict->end() ? nullptr : &it.value();
}

// For callers to whom a missing name is an error worth a log entry. FindRecord is the silent form.
AssetBundleFileInfo* AssetBundleFileManager::FindListedRecord(const std::string& name) const {
    AssetBundleFileInfo* r = FindRecord(name);
    if (!r) Log::Error("[AssetBundleFileManager]FileList里没有这个ab包：" + name);
    return r;
}

// Hands out a copy, so the caller can read it after the lock is gone. Changes made to it don't
// reach the dictionary.
std::optional<AssetBundleFileInfo> AssetBundleFileManager::GetAssetBundleInfo(const std::string& name) const {
    std::lock_guard lock(dictMutex_);
    if (const AssetBundleFileInfo* r = FindRecord(name)) return *r;
    Log::Error("[AssetBundleFileManager]LocalFileDict里没有这个ab包信息：" + name);
    return std::nullopt;
}

// Unlike GetAssetBundleInfo this logs nothing, and it also returns nothing for listed files that
// don't count as bundles.
std::optional<AssetBundleFileInfo> AssetBundleFileManager::GetAssetBundleFileInfo(const std::string& name) const {
    std::lock_guard lock(dictMutex_);
    const AssetBundleFileInfo* r = CheckIsAssetBundle(name) ? FindRecord(name) : nullptr;
    return r ? std::optional<AssetBundleFileInfo>(*r) : std::nullopt;
}

// A record with a nonzero inAppAssetMark resolves to the download folder, but only while
// IsNeedDownloadAssetBundle is on; otherwise the package copy is used. The file part comes from
// internalName, which can differ from the bundle name used as key. The path is not checked for
// existence.
std::optional<std::string> AssetBundleFileManager::GetAssetBundlePath(const std::string& name) {
    std::lock_guard lock(dictMutex_);
    const AssetBundleFileInfo* found = FindRecord(name);
    if (!found) return std::nullopt;
    const auto& r = *found;
    const std::string base =
        (AssetBundleManager::IsNeedDownloadAssetBundle && r.inAppAssetMark != 0) ? DPath_Url() : SPath_Url();
    return base + std::string(TextOf(r.internalName));
}

// Works like GetAssetBundlePath, except that a package copy may lie in one of two asset pack
// folders chosen by abbLevel.
std::optional<std::string> AssetBundleFileManager::GetABBAssetBundlePath(const std::string& name) {
    std::lock_guard lock(dictMutex_);
    const AssetBundleFileInfo* found = FindRecord(name);
    if (!found) return std::nullopt;
    const auto& r = *found;
    std::string base;
    if (r.abbLevel == static_cast<int32_t>(AssetBundleDefine::AABAssetPackEnum::FastFollow))
        base = FastFollowPath();
    else if (r.abbLevel == static_cast<int32_t>(AssetBundleDefine::AABAssetPackEnum::OnDemand))
        base = OnDemandPath();
    else
        base = SPath_Url();
    // Tested last so that a downloaded copy wins over any pack folder. Commit also sets abbLevel
    // to 0, so a bundle once in a pack folder isn't looked up there after its download.
    if (AssetBundleManager::IsNeedDownloadAssetBundle && r.inAppAssetMark != 0) base = DPath_Url();
    return base + std::string(TextOf(r.internalName));
}

// False covers two cases, a downloaded bundle and a name that isn't listed, so it can't be read as
// proof of a download.
bool AssetBundleFileManager::CheckABIsInStreamingAssets(const std::string& name) {
    std::lock_guard lock(dictMutex_);
    const AssetBundleFileInfo* r = FindRecord(name);
    return r && r->inAppAssetMark == 0;
}

bool AssetBundleFileManager::GetAssetBundleNeedDownload(const std::string& name) {
    std::lock_guard lock(dictMutex_);
    const AssetBundleFileInfo* r = FindRecord(name);
    return r && r->NeedDownload();
}

// An unlisted name yields 0, which is also a valid level; the error log is the only thing that
// tells them apart.
int32_t AssetBundleFileManager::GetDownloadLevel(const std::string& name) {
    std::lock_guard lock(dictMutex_);
    if (const AssetBundleFileInfo* r = FindRecord(name)) return r->downloadLevel;
    Log::Error("fileInfoDict中不存在" + name + "资源");
    return 0;
}

// A name counts as a bundle by its ending, by being equal to the platform folder name, or by
// ending in a dot and an active variant.
bool AssetBundleFileManager::CheckIsAssetBundle(const std::string& name) {
    // Needed before the platform comparison below: without a platform name that folder name is
    // empty too, and an empty name would match it.
    if (name.empty()) return false;
    if (EndsWith(name, AssetBundleDefine::ExtName) || EndsWith(name, AssetBundleDefine::Mp4Name)) return true;
    if (name == PlatformFolderName()) return true;
    if (auto* loader = AssetBundleManager::loader()) {
        for (const auto& variant : loader->ActiveVariants()) {
            // A name no longer than the variant has no room for the dot, and the index on the next
            // line would wrap below zero.
            if (variant.empty() || name.size() <= variant.size()) continue;
            // For "ui.hd" and the variant "hd" the index is 5 - 2 - 1 = 2, which is the dot.
            // "uihd" fails because index 1 holds 'i'.
            if (EndsWith(name, variant) && name[name.size() - variant.size() - 1] == '.') return true;
        }
    }
    return false;
}

// A missing locator or configuration counts as not encrypted. The answer decides whether
// InitFileInfoDict reads the map from bundle names to file names.
bool AssetBundleFileManager::IsABEncryption() const {
    auto* locator = Locator::Inst();
    return locator && locator->Config() && !locator->Config()->DESKey.empty();
}

// Each failure, whether an empty path, an unreadable or empty file or bad JSON, is logged and
// gives null, so callers need just one test.
std::unique_ptr<engine::AssetBundleManifest> AssetBundleFileManager::GetAssetBundleManifestAtPath(
    const std::string& path) {
    if (path.empty()) {
        Log::Error("GetAssetBundleManifestAtPath :" + path + ", manifestPath is empty");
        return nullptr;
    }
    std::string text;
    const std::string streaming = engine::Platform::StreamingAssetsPath();
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    // Files under the streaming folder go through StreamingAssetsLoader, the others through plain
    // file reading. An empty streaming path is excluded since it would be a prefix of any path.
    if (!streaming.empty() && path.rfind(streaming, 0) == 0) {
        text = StreamingAssetsLoader::LoadString(path).value_or(std::string());
    } else {
        text = ReadText(path).value_or(std::string());
    }
    if (text.empty()) {
        Log::Error("GetAssetBundleManifestAtPath :" + path + ", manifest fileStr is empty");
        return nullptr;
    }
    try {
        return engine::AssetBundleManifest::FromJson(text);
    } catch (const std::exception& ex) {
        Log::Error("GetAssetBundleManifestAtPath:" + path + " error:" + engine::DescribeException(ex));
        return nullptr;
    }
}

// ===================== lists by level =====================

std::map<int32_t, std::vector<std::string>> AssetBundleFileManager::LevelDict(int32_t level, bool needOnly,
                                                                              bool aabOnly) {
    // The map holds at most one key, `level`, and that key is absent when no bundle matches.
    // Callers therefore use find and don't assume an entry.
    std::lock_guard lock(dictMutex_);
    std::map<int32_t, std::vector<std::string>> result;
    if (!fileInfoDict) return result;
    for (const auto& [name, r] : *fileInfoDict) {
        if (r.downloadLevel != level || !CheckIsAssetBundle(name)) continue;
        if (needOnly && !r.NeedDownload()) continue;
        if (aabOnly && r.abbLevel != 0) continue;
        result[level].push_back(name);
    }
    return result;
}

std::map<int32_t, std::vector<std::string>> AssetBundleFileManager::GetDownloadFileDict(int32_t level) {
    return LevelDict(level, true, false);
}

std::map<int32_t, std::vector<std::string>> AssetBundleFileManager::GetAllABFileDict(int32_t level) {
    return LevelDict(level, false, false);
}

// Extends the level's own list with the dependencies that still need downloading and have abbLevel
// 0. They are filed under the requested level even when their own downloadLevel differs.
std::map<int32_t, std::vector<std::string>> AssetBundleFileManager::GetDownloadAABFileDict(int32_t level) {
    auto result = LevelDict(level, true, true);
    auto it = result.find(level);
    if (it == result.end()) return result;
    auto& list = it->second;
    // Bundles often share dependencies, so the set keeps a name from being listed twice while the
    // vector keeps the order of discovery.
    std::set<std::string> present(list.begin(), list.end());
    // The loop below appends to `list`, which may reallocate it, so the walk goes over a copy.
    // Dependencies added on the way are not expanded again.
    const std::vector<std::string> listed = list;
    for (const auto& name : listed) {
        for (auto& dep : GetDownloadAABDataByAbName(name, false))
            if (present.insert(dep).second) list.push_back(dep);
    }
    return result;
}

// Collects the names still to download for a closed range of levels, lower levels first. With
// maxDivideResLevel 3, a request for 1 to 5 is cut to 1 to 3, while a request for 4 to 5 becomes 4
// to 3 and returns an empty list with an error.
std::vector<std::string> AssetBundleFileManager::GetDownloadFileList(int32_t startAssetBundleLevel,
                                                                     int32_t maxAssetBundleLevel) {
    std::vector<std::string> result;
    if (maxDivideResLevel < maxAssetBundleLevel) {
        Log::Info(fmt::format("[资源下载]{0}>{1},请检查传递的参数是否正确", maxAssetBundleLevel, maxDivideResLevel));
        maxAssetBundleLevel = maxDivideResLevel;
    }
    if (maxAssetBundleLevel < startAssetBundleLevel) {
        Log::Error(fmt::format("[资源下载模块]{0}>{1}起始下载资源级别超过最大下载资源级别", startAssetBundleLevel,
                               maxAssetBundleLevel));
        return result;
    }
    std::set<std::string> present;
    for (int32_t level = startAssetBundleLevel; level <= maxAssetBundleLevel; ++level) {
        auto dict = GetDownloadFileDict(level);
        auto it = dict.find(level);
        if (it == dict.end()) continue;
        for (auto& name : it->second)
            if (present.insert(name).second) result.push_back(name);
    }
    return result;
}

// Lists what must be fetched before a bundle can be used: optionally the bundle itself, then its
// dependencies from the manifest after variant remapping. Names that aren't in the dictionary or
// need no download are left out.
std::vector<std::string> AssetBundleFileManager::DataByAbName(const std::string& name, bool includeSelf, bool aabOnly) {
    std::vector<std::string> result;
    // Locks for one lookup at a time, so dictMutex_ isn't taken by this method while it calls into
    // the loader, the manifest or the updater.
    auto takes = [&](const std::string& n) {
        std::lock_guard lock(dictMutex_);
        const AssetBundleFileInfo* r = FindRecord(n);
        return r && r->NeedDownload() && (!aabOnly || r->abbLevel == 0);
    };
    if (includeSelf && takes(name)) result.push_back(name);
    auto* loader = AssetBundleManager::loader();
    const engine::AssetBundleManifest* manifest = loader ? loader->AssetBundleManifestObject() : nullptr;
    // Before the manifest is loaded the dependencies are unknown, so the result holds at most the
    // bundle itself.
    if (!manifest) return result;
    auto* updater = AssetBundleManager::updater();
    for (const auto& dep : manifest->GetAllDependencies(name)) {
        // The filter has to use the remapped name, because that is the variant which will be
        // fetched and which the dictionary is asked about.
        std::string mapped = loader->RemapVariantName(dep);
        if (!takes(mapped)) continue;
        // Bundles the updater reports as specially downloaded are skipped among the dependencies
        // only; the bundle added through includeSelf doesn't pass this test.
        if (updater && updater->IsSpecialDownloaded(mapped)) continue;
        result.push_back(mapped);
    }
    return result;
}

std::vector<std::string> AssetBundleFileManager::GetDownloadDataByAbName(const std::string& name, bool includeSelf) {
    return DataByAbName(name, includeSelf, false);
}

std::vector<std::string> AssetBundleFileManager::GetDownloadAABDataByAbName(const std::string& name, bool includeSelf) {
    return DataByAbName(name, includeSelf, true);
}

// ===================== commit and check =====================

bool AssetBundleFileManager::CompareMD5(const std::string& name, const std::string& md5) {
    // The texts are compared exactly, so the caller's MD5 must be written in the same letter case
    // as the one in the list.
    std::lock_guard lock(dictMutex_);
    const AssetBundleFileInfo* r = FindListedRecord(name);
    if (!r) return false;
    if (TextOf(r->downloadMD5) == md5) return true;
    Log::Error("[AssetBundleFileManager]下载的文件:" + name + ",md5错误，服务器Filelist的md5：" +
               std::string(TextOf(r->downloadMD5)) + "，下载的文件md5：" + md5);
    return false;
}

// For a file that is already on disk: only the record changes here. The bytes overload below also
// writes the file.
bool AssetBundleFileManager::TrySaveDownloadFile(const std::string& name, const std::string& md5) {
    std::lock_guard lock(dictMutex_);
    if (!CompareMD5(name, md5)) return false;
    // The dereference needs no test, because CompareMD5 returned true only after finding the
    // record and the lock has been held since.
    Commit(*FindRecord(name), name);
    return true;
}

// Makes the record describe the downloaded copy: the local hash takes over the listed one, and
// mark 1 sends path lookups to the download folder. Nothing is written to disk, so the change is
// lost on exit unless TryWriteAllText runs.
void AssetBundleFileManager::Commit(AssetBundleFileInfo& r, const std::string& name) {
    r.localHash = r.downloadHash;
    r.abbLevel = 0;
    r.inAppAssetMark = 1;
    Log::Info("资源:" + name + "下载完成");
}

bool AssetBundleFileManager::TrySaveDownloadFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(dictMutex_);
    AssetBundleFileInfo* r = FindListedRecord(name);
    if (!r) return false;
    const std::string actual = Md5Hex(bytes.data(), bytes.size());
    if (actual != TextOf(r->downloadMD5)) {
        Log::Error("[AssetBundleFileManager]下载的文件md5错误，服务器Filelist的md5：" +
                   std::string(TextOf(r->downloadMD5)) + "，下载的文件md5：" + actual);
        return false;
    }
    // The file is written before the record changes. If the write throws, the record still
    // describes the old state and the bundle stays due for download.
    SaveDownloadFile(name, bytes);
    Commit(*r, name);
    return true;
}

std::string AssetBundleFileManager::SaveDownloadFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The name becomes part of a path, so a name that fails the check throws before anything is
    // written.
    if (!IsSafeFileName(name)) throw engine::ArgumentException("[AssetBundleFileManager]unsafe file name: " + name);
    const std::string path = DPath_Url() + name;
    BundleFiles::WriteAtomically(path, bytes.data(), bytes.size(), BufferSize, OnChunkWritten.Get());
    return path;
}

// The lock this method takes covers only the building of the text, not the slow disk write. A
// dictionary that was never loaded is written as an empty one. Write errors reach the caller as
// exceptions.
void AssetBundleFileManager::TryWriteAllText() {
    std::string text;
    {
        std::lock_guard lock(dictMutex_);
        text = fileInfoDict ? WriteFileInfoDict(*fileInfoDict) : WriteFileInfoDict({});
    }
    const std::string path = DPath_Url() + std::string(AssetBundleDefine::LocalFileDict);
    engine::Files::AtomicWrite(path, text);
}

// A null list is reported as empty, and CheckRecordsIntegrality then returns before it calls the
// lambda, so the pointer is never followed when null.
void AssetBundleFileManager::CheckLocalResIntegrality(const FileListDict* serverList) {
    CheckLocalResIntegrality(
        [serverList](const std::string& name, const AssetBundleFileInfo&) { return serverList->count(name) != 0; },
        !serverList || serverList->empty());
}

void AssetBundleFileManager::CheckLocalResIntegrality(
    const std::function<bool(const std::string&, const AssetBundleFileInfo&)>& listed, bool listEmpty) {
    CheckRecordsIntegrality(listEmpty, [&](const auto& check) {
        for (auto it = fileInfoDict->begin(); it != fileInfoDict->end(); ++it) {
            const auto& r = it->second;
            // The cheap field tests come before `listed`, which may be an arbitrary callback.
            if (r.inAppAssetMark == 1 && !r.NeedDownload() && listed(it->first, r)) check(it);
        }
    });
}

// Takes positions in the dictionary's order, not names. They must come from the dictionary as it
// stands now, since inserting or erasing records can shift them.
void AssetBundleFileManager::CheckLocalResIntegrality(std::vector<size_t> positions, bool listEmpty) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    CheckRecordsIntegrality(listEmpty, [&](const auto& check) {
        // Positions past the end are skipped, and sorting with duplicates removed means a file's
        // existence is tested once per record.
        for (size_t k : positions)
            if (k < fileInfoDict->size()) check(fileInfoDict->nth(k));
    });
}

// The shared body of the overloads above: they choose the records, and this checks them.
// `forEachListed` runs with dictMutex_ held and must not add or remove records, as it walks the
// dictionary with live iterators.
template <typename ForEachListed>
void AssetBundleFileManager::CheckRecordsIntegrality(bool listEmpty, const ForEachListed& forEachListed) {
    Log::Info("Start:检查本地ab的完整性");
    std::lock_guard lock(dictMutex_);
    if (!AssetBundleManager::IsNeedDownloadAssetBundle || !fileInfoDict || fileInfoDict->empty() || listEmpty) return;
    try {
        forEachListed([this](FileInfoDict::iterator it) {
            auto& r = it.value();
            // Repeated here because the overload that works by position passes records without
            // looking at their state.
            if (r.inAppAssetMark != 1 || r.NeedDownload()) return;
            auto path = GetAssetBundlePath(it->first);
            std::error_code ec;
            // With the error code overload a file whose state can't be read counts as missing too,
            // so it is marked for download again and no exception ends the walk.
            if (!path || !fs::exists(*path, ec)) {
                r.ResetDownloadMark();
                Log::Error("资源:" + path.value_or(std::string()) + "在本地不存在了，重置需要下载的标识，重新下载");
            }
        });
    } catch (const std::exception& ex) {
        Log::Error(std::string("[CheckLocalResIntegrality]检查本地资源完整性出错:") + engine::DescribeException(ex));
    }
    Log::Info("End:检查本地ab的完整性");
}

// Stops at the first bundle without a local hash. This trusts the records alone and doesn't look
// at the disk, unlike CheckLocalResIntegrality. No dictionary counts as complete.
bool AssetBundleFileManager::CheckResIntegrality() {
    std::lock_guard lock(dictMutex_);
    if (!fileInfoDict) return true;
    for (const auto& [name, r] : *fileInfoDict)
        if (CheckIsAssetBundle(name) && TextOf(r.localHash).empty()) return false;
    return true;
}

// Clears the hashes taken from the server list but leaves the local ones, so records keep what is
// known about the copies at hand.
void AssetBundleFileManager::ResetDownloadInfo() {
    std::lock_guard lock(dictMutex_);
    if (!fileInfoDict) return;
    for (auto it = fileInfoDict->begin(); it != fileInfoDict->end(); ++it) it.value().downloadHash.reset();
}

bool AssetBundleFileManager::SetIsNeedDivideAssetBundle(const FileListDict* list) {
    if (!list) return false;
    for (const auto& [name, m] : *list)
        if (m.downloadLevel != 0) return true;
    return false;
}

int32_t AssetBundleFileManager::GetMaxDivideResLevelByDownloadFile(const FileListDict* list) {
    if (!list || list->empty()) return 0;
    // Starting from the smallest value lets a list of only negative levels report its true
    // maximum, such as -1 for -3 and -1. Null and empty lists give 0 before this.
    int32_t best = std::numeric_limits<int32_t>::min();
    for (const auto& [name, m] : *list) best = std::max(best, m.downloadLevel);
    return best;
}

// ===================== package lists =====================

NameDict AssetBundleFileManager::ReadNameMap() {
    // A missing, empty or malformed map gives an empty result and not an exception, so callers
    // can't tell these cases apart.
    auto text = StreamingAssetsLoader::LoadString(SPath_Url() + std::string(AssetBundleDefine::AssetBundleNameDict));
    if (!text || text->empty()) return {};
    try {
        return ParseNameDict(*text);
    } catch (const std::exception& ex) {
        Log::Error("[AssetBundleFileManager]解析ABDESNameDict.json失败，可能是打包时出错导致");
        Log::Error(engine::DescribeException(ex));
        return {};
    }
}

// Three outcomes are kept apart: nothing when the list can't be loaded, an empty list for an empty
// file, and an exception for bad content. RefreshLocalFileDictInfo stops on the first but carries
// on with the second.
std::optional<FileListDict> AssetBundleFileManager::ReadPackageFileList() {
    auto text = StreamingAssetsLoader::LoadString(SPath_Url() + std::string(AssetBundleDefine::FileList));
    if (!text) return std::nullopt;
    if (text->empty()) return FileListDict{};
    return ParseFileList(*text);
}

// Prefers the dictionary saved by an earlier run, because that one knows about downloads. Without
// a usable one it starts again from the package list and saves the result, so the next start takes
// the short way.
void AssetBundleFileManager::InitFileInfoDict() {
    std::lock_guard lock(dictMutex_);
    const std::string path = DPath_Url() + std::string(AssetBundleDefine::LocalFileDict);
    std::error_code ec;
    if (fs::exists(path, ec)) {
        try {
            auto text = LoadPadded(path);
            if (!text) throw engine::IOException("cannot read " + path);
            // The member is assigned only after parsing succeeds, so a damaged file never leaves a
            // half-filled dictionary behind.
            fileInfoDict = std::make_unique<FileInfoDict>(ParseFileInfoDictPadded(*text));
            return;
        } catch (const std::exception&) {
            Log::Error("[AssetBundleFileManager]解析本地Filelist失败，可能是文件损坏，删除文件重新生成");
            // The damaged file is removed and control falls through to the rebuild below, which
            // writes a fresh one.
            fs::remove(path, ec);
        }
    }
    const bool encrypted = IsABEncryption();
    NameDict nameMap;
    if (encrypted) nameMap = ReadNameMap();
    std::optional<FileListDict> packageList;
    try {
        packageList = ReadPackageFileList();
    } catch (const std::exception& ex) {
        Log::Error(std::string("[AssetBundleFileManager]package FileList.json: ") + engine::DescribeException(ex));
    }
    // From here on there is a dictionary, possibly empty: a package without bundles or without a
    // readable list still leaves lookups working.
    fileInfoDict = std::make_unique<FileInfoDict>();
    auto* locator = Locator::Inst();
    const bool include = locator && locator->Config() && locator->Config()->IncludeAssetBundle;
    if (include && packageList) {
        for (const auto& [name, m] : *packageList) {
            AssetBundleFileInfo r;
            r.assetBundleName = name;
            r.downloadLevel = m.downloadLevel;
            r.size = m.size;
            r.abbLevel = m.abbLevel;
            // The package already contains this file, so its hash is recorded as the local one,
            // and mark 0 points lookups at the package.
            r.localHash = m.assetsHash;
            r.inAppAssetMark = 0;
            if (encrypted && !nameMap.empty()) {
                auto it = nameMap.find(name);
                // A bundle without a usable file name in the map is left out entirely, because no
                // path could be built for it.
                if (it == nameMap.end() || !IsSafeFileName(it->second)) {
                    Log::Error(
                        "[AssetBundleFileManager]包体里的FileList.json和ABDESNameDict.json不一致，可能是打包时出错导致。不一致的包名：" +
                        name);
                    continue;
                }
                r.internalName = it->second;
            } else {
                r.internalName = name;
            }
            fileInfoDict->insert_or_assign(name, std::move(r));
        }
    }
    // A failed save is only logged: the dictionary in memory is complete, and the next start
    // builds it again.
    try {
        TryWriteAllText();
    } catch (const std::exception& ex) {
        Log::Error(std::string("[AssetBundleFileManager]") + engine::DescribeException(ex));
    }
}

// Reconciles the saved dictionary with a newly installed package. It works on the file and a local
// copy, leaving fileInfoDict alone, so the result is seen once InitFileInfoDict loads it. Example:
// saved A (mark 1), B (mark 0, old hash), C (mark 0) and D (mark 1), with a package listing A, B
// and E. A returns to mark 0, B takes the new hash, E is added, C is erased and D stays.
bool AssetBundleFileManager::RefreshLocalFileDictInfo(bool isABEncryption) {
    Log::Info("Start:强制更新APK，开始重新整理LocalFileDict数据");
    const std::string path = DPath_Url() + std::string(AssetBundleDefine::LocalFileDict);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        Log::Warning("[强更包整理DownloadFileList]DownloadFileList文件不存在");
        return false;
    }
    try {
        auto text = ReadText(path);
        if (!text) throw engine::IOException("cannot read " + path);
        FileInfoDict d = ParseFileInfoDict(*text);
        auto p = ReadPackageFileList();
        if (!p) return false;
        NameDict nameMap;
        if (isABEncryption) nameMap = ReadNameMap();
        for (const auto& [name, m] : *p) {
            auto it = d.find(name);
            // The package now carries a bundle that was downloaded before. The package copy takes
            // over, so all values are replaced and the mark goes back to 0.
            if (it != d.end() && it->second.inAppAssetMark != 0) {
                auto& r = it.value();
                r.downloadLevel = m.downloadLevel;
                r.size = m.size;
                r.abbLevel = m.abbLevel;
                r.localHash = m.assetsHash;
                r.inAppAssetMark = 0;
            } else if (it != d.end()) {
                auto& r = it.value();
                // Both copies are package copies here, so an equal hash means the content hasn't
                // changed and the record can stay.
                if (TextOf(r.localHash) != TextOf(m.assetsHash)) {
                    r.downloadLevel = m.downloadLevel;
                    r.localHash = m.assetsHash;
                    r.size = m.size;
                    r.abbLevel = m.abbLevel;
                }
            } else {
                AssetBundleFileInfo r;
                r.assetBundleName = name;
                r.downloadLevel = m.downloadLevel;
                r.size = m.size;
                r.abbLevel = m.abbLevel;
                r.localHash = m.assetsHash;
                r.inAppAssetMark = 0;
                it = d.insert_or_assign(name, std::move(r)).first;
            }
            auto& r = it.value();
            // The file name is refreshed for old and new records alike, since a new package may
            // map the same bundle to another name. A name missing from the map is logged and the
            // previous internalName is kept.
            if (isABEncryption) {
                auto n = nameMap.find(name);
                if (n != nameMap.end() && IsSafeFileName(n->second)) {
                    r.internalName = n->second;
                } else {
                    Log::Error(
                        "[AssetBundleFileManager]包体里的FileList.json和ABDESNameDict.json不一致，可能是打包时出错导致。不一致的包名：" +
                        name);
                }
            } else {
                r.internalName = name;
            }
        }
        // Names are gathered first because erasing while iterating would invalidate the loop. Only
        // records with mark 0 qualify: they pointed at a package file that is gone, whereas
        // downloaded bundles don't depend on the package.
        std::vector<std::string> removed;
        for (const auto& [name, r] : d)
            if (r.inAppAssetMark == 0 && !p->count(name)) removed.push_back(name);
        for (const auto& name : removed) {
            d.erase(name);
            // The name comes from a saved file and is about to be part of a path to delete, so it
            // is checked first. A failed removal is ignored.
            if (IsSafeFileName(name)) fs::remove(DPath_Url() + name, ec);
        }
        const std::string out = WriteFileInfoDict(d);
        engine::Files::AtomicWrite(path, out);
        Log::Info("End:强制更新APK，开始重新整理LocalFileDict数据:" + path);
        return true;
    } catch (const std::exception& ex) {
        Log::Error("强制更新APK,覆盖资源目录出错");
        Log::Error(engine::DescribeException(ex));
        return false;
    }
}

// ===================== temporary-file records =====================

bool AssetBundleFileManager::CheckCacheFileIsChange(const std::string& name, int64_t& size) {
    // Returns true when there is a partial download worth continuing, meaning a record whose MD5
    // equals the listed one. `size` then holds the recorded full size of the file, not the bytes
    // fetched so far; GetTempFileDownloadSize gives those.
    size = 0;
    std::lock_guard lock(dictMutex_);
    const AssetBundleFileInfo* r = FindRecord(name);
    return r && tempFileMgr->CheckFileChange(name, std::string(TextOf(r->downloadMD5)), size);
}

// MD5 and size are taken from the dictionary, which ties the partial file to the version now
// listed. When the list changes, the old progress no longer matches.
void AssetBundleFileManager::TrySaveTempFileData(const std::string& name, int64_t downloadSize) {
    std::lock_guard lock(dictMutex_);
    const AssetBundleFileInfo* r = FindRecord(name);
    if (r) tempFileMgr->AddFileToCache(name, std::string(TextOf(r->downloadMD5)), r->size, downloadSize);
}

void AssetBundleFileManager::RemoveTempFileData(const std::string& name) {
    std::lock_guard lock(dictMutex_);
    if (FindRecord(name)) tempFileMgr->RemoveFileToCache(name);
}

int64_t AssetBundleFileManager::GetTempFileDownloadSize(const std::string& name) {
    std::lock_guard lock(dictMutex_);
    return FindRecord(name) ? tempFileMgr->GetCurDownloadSize(name) : 0;
}

// Loads the partial download records and drops those that no longer fit. The owner's dictionary
// must already hold the server's MD5 values and sizes, because a record that can't be matched
// against them is discarded.
void AssetBundleTempFileMgr::Init(const std::string& folder) {
    cacheFileInfoPath = folder + std::string(CacheTempFilePath);
    recordsAdded_ = false;
    std::error_code ec;
    if (!fs::exists(cacheFileInfoPath, ec)) {
        cahceDownloadDict.clear();
        return;
    }
    try {
        auto text = ReadText(cacheFileInfoPath);
        if (!text) throw engine::IOException("cannot read " + cacheFileInfoPath);
        cahceDownloadDict = ParseCacheTempFileDict(*text);
        std::vector<std::string> dropped;
        std::lock_guard lock(owner_.DictionaryMutex());
        for (const auto& [name, t] : cahceDownloadDict) {
            const AssetBundleFileInfo* r = owner_.FindRecord(name);
            // An unlisted bundle, or one that needs no download any more, has no use for its
            // partial file's record.
            if (!r || !r->NeedDownload()) {
                dropped.push_back(name);
                continue;
            }
            const bool md5Same = TextOf(t.md5) == TextOf(r->downloadMD5);
            if (!md5Same) {
                // Another MD5 means the server has a newer file, and continuing would join parts
                // of two versions.
                dropped.push_back(name);
            } else if (t.size != r->size) {
                Log::Error("CacheTempFile缓存的" + name + "md5信息和远端一致，但是大小不一致");
                dropped.push_back(name);
            }
        }
        // Erased after the walk, since removing entries inside the loop would invalidate its
        // iterators. The file is rewritten only if something was dropped.
        for (const auto& name : dropped) cahceDownloadDict.erase(name);
        if (!dropped.empty()) TrySaveCacheFileInfo();
    } catch (const std::exception& ex) {
        Log::Error(engine::DescribeException(ex));
    }
}

bool AssetBundleTempFileMgr::CheckFileChange(const std::string& name, const std::string& md5, int64_t& size) const {
    size = 0;
    // With resuming switched off each of these methods does nothing or reports zero, so downloads
    // start from the beginning.
    if (!isOpenBreakPoint) return false;
    auto it = cahceDownloadDict.find(name);
    if (it != cahceDownloadDict.end() && TextOf(it->second.md5) == md5) size = it->second.size;
    // A record whose stored size is 0 is treated like no record.
    return size != 0;
}

void AssetBundleTempFileMgr::AddFileToCache(const std::string& name, const std::string& md5, int64_t size,
                                            int64_t downloadSize) {
    if (!isOpenBreakPoint) return;
    auto it = cahceDownloadDict.find(name);
    if (it == cahceDownloadDict.end()) {
        cahceDownloadDict.insert_or_assign(name, CacheTempFile{md5, name, size, downloadSize});
        recordsAdded_ = true;
        return;
    }
    auto& t = it.value();
    // The same bundle with another MD5 is a new version, so the record is bound to it and flagged
    // for saving.
    if (TextOf(t.md5) != md5) {
        t.md5 = md5;
        t.size = size;
        recordsAdded_ = true;
    }
    // Zero leaves the stored progress as it is. Progress alone doesn't set recordsAdded_, so
    // frequent updates don't make SaveAddedRecords write the file each time.
    if (downloadSize != 0) t.downloadSize = downloadSize;
}

// Changes memory only and doesn't set recordsAdded_. A record left in the file is dropped by the
// next Init once its bundle needs no download.
void AssetBundleTempFileMgr::RemoveFileToCache(const std::string& name) {
    if (!isOpenBreakPoint) return;
    cahceDownloadDict.erase(name);
}

int64_t AssetBundleTempFileMgr::GetCurDownloadSize(const std::string& name) const {
    if (!isOpenBreakPoint) return 0;
    auto it = cahceDownloadDict.find(name);
    return it == cahceDownloadDict.end() ? 0 : it->second.downloadSize;
}

void AssetBundleTempFileMgr::SaveAddedRecords() {
    if (recordsAdded_) TrySaveCacheFileInfo();
}

void AssetBundleTempFileMgr::TrySaveCacheFileInfo() {
    if (!isOpenBreakPoint) return;
    try {
        // The path is empty until Init has run, and there is nowhere to write before that.
        if (!cacheFileInfoPath.empty()) {
            const std::string text = WriteCacheTempFileDict(cahceDownloadDict);
            engine::Files::AtomicWrite(cacheFileInfoPath, text);
            // Cleared only after the write went through. If it throws, the flag stays set and the
            // next SaveAddedRecords tries again.
            recordsAdded_ = false;
        }
        Log::Info("写入文件CacheTempFile.json成功");
    } catch (const std::exception& ex) {
        Log::Error(std::string("TrySaveCacheFileInfo:") + engine::DescribeException(ex));
    }
}

// ===================== finished download level =====================

int32_t DownloadStepCacheManager::GetCacheDownloadLevel() {
    // Returns -1 when no level is stored or the stored text isn't a plain 32-bit number, so a
    // damaged setting means nothing finished.
    const std::string k(key);
    if (!engine::PlayerPrefs::HasKey(k)) return -1;
    const std::string text = engine::PlayerPrefs::GetString(k);
    size_t pos = 0;
    try {
        long long v = std::stoll(text, &pos);
        // stoll stops at the first character it can't use: "3x" gives 3 with pos 1, and the length
        // 2 exposes the rest. The wider type lets a value such as 3000000000 be caught here and
        // not be cut down.
        if (pos != text.size() || v < INT32_MIN || v > INT32_MAX) return -1;
        return static_cast<int32_t>(v);
    } catch (...) {
        return -1;
    }
}

// Overwrites whatever is stored, even a higher level. SetDownloadFinish asks first and writes only
// when the level isn't finished yet.
void DownloadStepCacheManager::SaveFinishByLevel(int32_t level) {
    Log::Info("保存下载的标识:" + std::to_string(level));
    engine::PlayerPrefs::SetString(std::string(key), std::to_string(level));
}

void DownloadStepCacheManager::SetDownloadFinish(int32_t level) {
    if (!CheckIsFinishByLevel(level)) SaveFinishByLevel(level);
}

void DownloadStepCacheManager::Remove() {
    if (engine::PlayerPrefs::HasKey(std::string(key))) engine::PlayerPrefs::DeleteKey(std::string(key));
}

// Keeps the key with the value "-1", while Remove deletes it. GetCacheDownloadLevel answers -1
// after either one, and a key that doesn't exist isn't created.
void DownloadStepCacheManager::Reset() {
    if (engine::PlayerPrefs::HasKey(std::string(key))) engine::PlayerPrefs::SetString(std::string(key), "-1");
}

// ===================== client version =====================

bool AssetBundleFileManager::IsVersionValid(const std::string& text) {
    if (text.empty()) return false;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        // When no dot is left, substr with npos takes the rest of the text, so the final part is
        // stored before the loop ends.
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() < 3) return false;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& p = parts[i];
        // A 32-bit decimal, optionally signed and surrounded by white space, as the number parser accepts.
        size_t b = p.find_first_not_of(" \t");
        size_t e = p.find_last_not_of(" \t");
        if (b == std::string::npos) return false;
        std::string t = p.substr(b, e - b + 1);
        size_t pos = 0;
        if (t[0] == '+' || t[0] == '-') pos = 1;
        // A sign with no digits after it is refused here, before stoll would throw on it.
        if (pos >= t.size()) return false;
        for (size_t k = pos; k < t.size(); ++k)
            if (t[k] < '0' || t[k] > '9') return false;
        long long v = 0;
        try {
            v = std::stoll(t);
        } catch (...) {
            return false;
        }
        // The value -1 is refused although it is a valid number, while other negative values pass.
        // Digits too many for long long were already caught above.
        if (v < INT32_MIN || v > INT32_MAX || v == -1) return false;
    }
    return true;
}

// Reads the version shipped in the package. The fixed text returned otherwise passes
// IsVersionValid, so callers get a valid version in each case.
std::string AssetBundleFileManager::GetInstallClientVersion() {
    auto text = StreamingAssetsLoader::LoadString(SPath_Url() + std::string(kClientVersion));
    if (text && IsVersionValid(*text)) return *text;
    return "0.1.0.1";
}

// The version in the download folder wins over the package's, since SaveClientVersion may have
// replaced it. On the first run the package version is copied there, and an invalid local text is
// overwritten by it. Without a data folder nothing is written.
std::string AssetBundleFileManager::GetClientVersion() {
    if (NoDataFolder()) return GetInstallClientVersion();
    Log::Info("[GetClientVersion] DPath_Url: " + DPath_Url());
    const std::string path = DPath_Url() + std::string(kClientVersion);
    std::error_code ec;
    const std::string package = GetInstallClientVersion();
    if (!fs::exists(path, ec)) engine::Files::AtomicWrite(path, package);
    const std::string local = ReadText(path).value_or(std::string());
    if (IsVersionValid(local)) return local;
    engine::Files::AtomicWrite(path, package);
    Log::Warning("[GetClientVersion] verison:" + local + " is invalid ,set streamingAssets version:" + package);
    return package;
}

// The bytes are stored as they are, without a validity check. An invalid text is replaced by the
// package version when GetClientVersion next reads it.
void AssetBundleFileManager::SaveClientVersion(const std::vector<uint8_t>& bytes) {
    if (NoDataFolder()) {
        Log::Error("[SaveClientVersion] no persistent data folder is set; the version is not saved");
        return;
    }
    engine::Files::AtomicWrite(DPath_Url() + std::string(kClientVersion),
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace YarvGame::AssetBundleModule

// ---------------------------------------------------------------- script publication

namespace {
using YarvGame::AssetBundleModule::AssetBundleFileInfo;
using YarvGame::AssetBundleModule::DownloadStepCacheManager;
using YarvGame::AssetBundleModule::NullableText;
}  // namespace

// Scripts see a record text as a string, or nil when it is null.
template <>
struct engine::LuaStack<NullableText> {
    // Marks the text as a plain value on the Lua stack and not a bound object. Null and empty stay
    // distinct in both directions: nil becomes null, while "" stays an empty string.
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const NullableText& v) {
        if (v)
            LuaStack<std::string>::Push(L, v.str());
        else
            lua_pushnil(L);
    }
    // An absent argument is accepted like nil, so a script may leave out a trailing text argument.
    static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || LuaStack<std::string>::Check(L, i); }
    static NullableText Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return NullableText();
        return NullableText(LuaStack<std::string>::Get(L, i));
    }
};

// The quoted names are what scripts use, so renaming a C++ member must leave them unchanged. Field
// values set from a script on a dictionary record take effect without the lock that the manager's
// methods hold.
YARV_LUA_PUBLISH(AssetBundleFileInfo) {
    engine::LuaClass<AssetBundleFileInfo>("YarvGame.AssetBundleModule.AssetBundleFileInfo")
        .Constructor<>()
        .Field("assetBundleName", &AssetBundleFileInfo::assetBundleName)
        .Field("internalName", &AssetBundleFileInfo::internalName)
        .Field("downloadLevel", &AssetBundleFileInfo::downloadLevel)
        .Field("localHash", &AssetBundleFileInfo::localHash)
        .Field("downloadMD5", &AssetBundleFileInfo::downloadMD5)
        .Field("downloadHash", &AssetBundleFileInfo::downloadHash)
        .Field("size", &AssetBundleFileInfo::size)
        .Field("abbLevel", &AssetBundleFileInfo::abbLevel)
        .Field("inAppAssetMark", &AssetBundleFileInfo::inAppAssetMark)
        .Method("NeedDownload", &AssetBundleFileInfo::NeedDownload)
        .Method("HasAbResToLocally", &AssetBundleFileInfo::HasAbResToLocally)
        .Method("ResetDownloadMark", &AssetBundleFileInfo::ResetDownloadMark);
}

YARV_LUA_PUBLISH(DownloadStepCacheManager) {
    engine::LuaClass<DownloadStepCacheManager>("YarvGame.AssetBundleModule.DownloadStepCacheManager")
        .StaticProperty("key", [] { return std::string(DownloadStepCacheManager::key); })
        .Static("GetCacheDownloadLevel", &DownloadStepCacheManager::GetCacheDownloadLevel)
        .Static("CheckIsFinishByLevel", &DownloadStepCacheManager::CheckIsFinishByLevel)
        .Static("SaveFinishByLevel", &DownloadStepCacheManager::SaveFinishByLevel)
        .Static("SetDownloadFinish", &DownloadStepCacheManager::SetDownloadFinish)
        .Static("Remove", &DownloadStepCacheManager::Remove)
        .Static("Reset", &DownloadStepCacheManager::Reset);
}
