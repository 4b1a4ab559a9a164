#pragma once
// Everything the client knows about its bundles as files: the package's and the server's file lists, the
// local file dictionary ("LocalFileDict.json"), where each copy lies, what is still to be downloaded per
// download level, resume records of partial downloads, and the client version file. The update machine that
// brings the dictionary in step with the resource server lives here too.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/bundle/FileRecords.h"
#include "engine/wiring/Slot.h"

namespace engine {
class AssetBundleManifest;
}

namespace YarvGame::AssetBundleModule {

enum class ABFileManagerInitStep : int32_t { None = 0, Start = 1, DownloadFileList = 2, DownloadManifest = 3, End = 4 };
enum class ABFileManagerInitStepState : int32_t { None = 0, Start = 1, Wait = 2, End = 3, Pause = 4 };

std::string_view ToString(ABFileManagerInitStep step);

// What the update machine needs of a per-frame downloader over a list of base URLs.
class IFileListDownloader {
public:
    virtual ~IFileListDownloader() = default;
    virtual void Download(const std::string& file, bool useTimeStamp, float timeoutSeconds) = 0;
    // Advances the transfer; true once it has finished or failed.
    virtual bool Update() = 0;
    // Empty after success.
    virtual std::string error() const = 0;
    virtual std::vector<uint8_t> bytes() const = 0;
    virtual void Stop() = 0;
};
using FileListDownloaderFactory = std::function<std::unique_ptr<IFileListDownloader>(const std::vector<std::string>&)>;

class AssetBundleFileManager;

class AssetBundleTempFileMgr {
public:
    static constexpr std::string_view CacheTempFilePath = "CacheTempFile.json";

    explicit AssetBundleTempFileMgr(AssetBundleFileManager& owner) : owner_(owner) {}

    void Init(const std::string& folder);
    bool CheckFileChange(const std::string& name, const std::string& md5, int64_t& size) const;
    void AddFileToCache(const std::string& name, const std::string& md5, int64_t size, int64_t downloadSize);
    void RemoveFileToCache(const std::string& name);
    int64_t GetCurDownloadSize(const std::string& name) const;
    void TrySaveCacheFileInfo();
    // Writes the file when a record was added (or started over for another version) since the last write.
    void SaveAddedRecords();
    bool CheckIsOpenBreakPointResume() const { return isOpenBreakPoint; }
    void OpenOrCloseBreakpoint(bool isOpen) { isOpenBreakPoint = isOpen; }

    CacheTempFileDict cahceDownloadDict;
    std::string cacheFileInfoPath;
    bool isOpenBreakPoint = true;

private:
    AssetBundleFileManager& owner_;
    bool recordsAdded_ = false;
};

// The highest finished download level, kept in the preferences store.
class DownloadStepCacheManager {
public:
    static constexpr std::string_view key = "DownloadResMark";
    static int32_t GetCacheDownloadLevel();
    static bool CheckIsFinishByLevel(int32_t level) { return GetCacheDownloadLevel() >= level; }
    static void SaveFinishByLevel(int32_t level);
    static void SetDownloadFinish(int32_t level);
    static void Remove();
    static void Reset();
};

class AssetBundleFileManager {
public:
    static constexpr size_t BufferSize = 4096;
    static constexpr std::string_view kClientVersion = "client_version";

    // The downloader of the update machine; empty: the per-frame HTTP downloader (tests install others).
    static inline engine::Slot<FileListDownloaderFactory> DownloaderFactory{"AssetBundleFileManager.DownloaderFactory",
                                                                            "tests", engine::SlotUse::Override};

    AssetBundleFileManager();
    ~AssetBundleFileManager();
    AssetBundleFileManager(const AssetBundleFileManager&) = delete;
    AssetBundleFileManager& operator=(const AssetBundleFileManager&) = delete;

    // ---- folders ----
    static std::string DataPath();
    static std::string DPath_Url();
    static std::string SPath_Url();
    static std::string FastFollowPath();
    static std::string OnDemandPath();
    static std::string GetSaveFilePath(const std::string& name);
    // A name that may become a path under a folder: relative, no "..", no "\", no control characters.
    static bool IsSafeFileName(std::string_view name);

    // ---- lookups ----
    // A copy of the record, taken under the dictionary lock (see fileInfoDict); none when it is missing.
    std::optional<AssetBundleFileInfo> GetAssetBundleInfo(const std::string& name) const;
    std::optional<AssetBundleFileInfo> GetAssetBundleFileInfo(const std::string& name) const;
    std::optional<std::string> GetAssetBundlePath(const std::string& name);
    std::optional<std::string> GetABBAssetBundlePath(const std::string& name);
    std::optional<std::string> GetDownloadFilePath(const std::string& name) { return GetABBAssetBundlePath(name); }
    bool CheckABIsInStreamingAssets(const std::string& name);
    bool GetAssetBundleNeedDownload(const std::string& name);
    int32_t GetDownloadLevel(const std::string& name);
    static bool CheckIsAssetBundle(const std::string& name);
    bool IsDivideAssetBundle() const { return isDivideAssetBundle; }
    int32_t GetMaxDivideResLevel() const { return maxDivideResLevel; }
    const std::vector<std::string>& GetDownloadUrls() const { return downloadUrls; }
    bool IsABEncryption() const;
    static std::unique_ptr<engine::AssetBundleManifest> GetAssetBundleManifestAtPath(const std::string& path);

    // ---- lists by download level ----
    std::map<int32_t, std::vector<std::string>> GetDownloadFileDict(int32_t level);
    std::map<int32_t, std::vector<std::string>> GetAllABFileDict(int32_t level);
    std::map<int32_t, std::vector<std::string>> GetDownloadAABFileDict(int32_t level);
    std::vector<std::string> GetDownloadFileList(int32_t maxAssetBundleLevel) {
        return GetDownloadFileList(0, maxAssetBundleLevel);
    }
    std::vector<std::string> GetDownloadFileList(int32_t startAssetBundleLevel, int32_t maxAssetBundleLevel);
    std::vector<std::string> GetDownloadDataByAbName(const std::string& name, bool includeSelf);
    std::vector<std::string> GetDownloadAABDataByAbName(const std::string& name, bool includeSelf);

    // ---- commit and check ----
    bool CompareMD5(const std::string& name, const std::string& md5);
    bool TrySaveDownloadFile(const std::string& name, const std::string& md5);
    bool TrySaveDownloadFile(const std::string& name, const std::vector<uint8_t>& bytes);
    // Writes the bytes (in chunks of BufferSize, flushed after each) to a temporary file beside the target
    // and moves it over the target, durably (BundleFiles::WriteAtomically). engine::IOException on failure,
    // engine::ArgumentException on an unsafe name.
    static std::string SaveDownloadFile(const std::string& name, const std::vector<uint8_t>& bytes);
    // Test seam of the chunked write: receives the size of every chunk written.
    static inline engine::Slot<void(size_t)> OnChunkWritten{"AssetBundleFileManager.OnChunkWritten", "tests",
                                                            engine::SlotUse::Override};
    void TryWriteAllText();
    void CheckLocalResIntegrality(const FileListDict* serverList);
    // The same with the server list given as "is this record listed".
    void CheckLocalResIntegrality(const std::function<bool(const std::string&, const AssetBundleFileInfo&)>& listed,
                                  bool listEmpty);
    // The same over the listed records at these positions of the dictionary (the merge keeps no list of its
    // own); positions may repeat and come in any order, the records are checked in the dictionary's order.
    void CheckLocalResIntegrality(std::vector<size_t> positions, bool listEmpty);
    bool CheckResIntegrality();
    void ResetDownloadInfo();
    bool RefreshLocalFileDictInfo(bool isABEncryption);
    static bool SetIsNeedDivideAssetBundle(const FileListDict* list);
    static int32_t GetMaxDivideResLevelByDownloadFile(const FileListDict* list);

    // ---- temporary-file records ----
    void OpenOrCloseBreakpoint(bool isOpen) { tempFileMgr->OpenOrCloseBreakpoint(isOpen); }
    bool CheckCacheFileIsChange(const std::string& name, int64_t& size);
    void TrySaveTempFileData(const std::string& name, int64_t downloadSize);
    void RemoveTempFileData(const std::string& name);
    int64_t GetTempFileDownloadSize(const std::string& name);
    void TrySaveCacheFileInfo() {
        std::lock_guard lock(dictMutex_);  // the resume records change under it too (the forwarders above)
        tempFileMgr->TrySaveCacheFileInfo();
    }
    // The resume records of transfers started since the last write, written before their first byte: a
    // client killed before the group's next dictionary write then still resumes them after its restart.
    void TrySaveAddedTempFileRecords() {
        std::lock_guard lock(dictMutex_);
        tempFileMgr->SaveAddedRecords();
    }

    // ---- client version ----
    static std::string GetClientVersion();
    static std::string GetInstallClientVersion();
    static std::string GetStreamingAssetsClientVersionString() { return GetInstallClientVersion(); }
    static bool IsVersionValid(const std::string& text);
    static void SaveClientVersion(const std::vector<uint8_t>& bytes);
    static void DownloadClientVersionFile() {}

    // ---- local dictionary build ----
    void InitFileInfoDict();

    // ---- update machine ----
    void Initialize(std::function<void()> callBack);
    void CheckFileList(std::function<void()> callBack, bool onlyCheckFileList);
    // Runs the machine until it waits: a step that ends starts the next in the same call, so that only the
    // downloads hold it over to a later frame.
    void OnUpdate();
    void NextStep(ABFileManagerInitStep step = ABFileManagerInitStep::None);
    void ResetState() { nowState = ABFileManagerInitStepState::Start; }
    void Continue() { nowState = ABFileManagerInitStepState::Start; }
    void PauseState() { nowState = ABFileManagerInitStepState::Pause; }
    void Stop();

    // The dictionary; null until the first build.
    //
    // Records are guarded by the dictionary lock, whatever thread uses them: the members of this class read
    // and change records only while they hold DictionaryMutex(), and what they hand out is a copy or a value
    // (GetAssetBundleInfo, GetAssetBundleFileInfo), never a pointer or reference into the dictionary, which
    // the next insertion or rebuild may move. Other code that walks or changes the dictionary itself holds
    // the lock for as long as it does, and keeps no record address beyond it. (Today downloads are polled,
    // committed and written on the main thread; the lock is what keeps that safe if a commit or a write
    // moves to another thread.)
    std::unique_ptr<FileInfoDict> fileInfoDict;
    std::recursive_mutex& DictionaryMutex() const { return dictMutex_; }

    ABFileManagerInitStep nowStep = ABFileManagerInitStep::None;
    ABFileManagerInitStepState nowState = ABFileManagerInitStepState::None;
    std::unique_ptr<IFileListDownloader> downloader;
    std::unique_ptr<AssetBundleTempFileMgr> tempFileMgr;
    std::vector<std::string> downloadUrls;
    std::function<void()> processEndCallBack;
    bool isDivideAssetBundle = false;
    int32_t maxDivideResLevel = 0;
    bool configUpdateEnd = false;
    bool isServerMaintenanceDuring = false;
    bool m_isOnlyCheckFileList = false;

    // Forgets the computed folders (the module's shut-down; tests point the platform folders somewhere else
    // between cases).
    static void ResetPaths();
    static void ResetPathsForTests() { ResetPaths(); }

private:
    friend class AssetBundleTempFileMgr;
    // One pass of the machine: the current step as far as it can go now.
    void UpdateStep();
    uint32_t stepsTaken_ = 0;  // NextStep calls so far
    // The record of that name, or null; only while the dictionary lock is held.
    AssetBundleFileInfo* FindRecord(std::string_view name) const;
    // The same with the error log of a name the server list does not have.
    AssetBundleFileInfo* FindListedRecord(const std::string& name) const;
    // A matching download's record change: the downloaded copy is the one in use. Under the lock.
    static void Commit(AssetBundleFileInfo& record, const std::string& name);
    NameDict ReadNameMap();
    std::optional<FileListDict> ReadPackageFileList();
    void StepDownload(const std::string& file, ABFileManagerInitStep next);
    void StepMerge();
    std::vector<std::string> DataByAbName(const std::string& name, bool includeSelf, bool aabOnly);
    std::map<int32_t, std::vector<std::string>> LevelDict(int32_t level, bool needOnly, bool aabOnly);

    mutable std::recursive_mutex dictMutex_;
    template <typename ForEachListed>
    void CheckRecordsIntegrality(bool listEmpty, const ForEachListed& forEachListed);
};

}  // namespace YarvGame::AssetBundleModule
