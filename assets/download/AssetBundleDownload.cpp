#include "assets/download/AssetBundleDownload.h"

#include <filesystem>

#include <fmt/format.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "assets/download/MD5Job.h"
#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"

namespace fs = std::filesystem;
using engine::Log;

namespace YarvGame::AssetBundleModule {

namespace {
AssetBundleFileManager& fm() { return AssetBundleManager::fileManager(); }

int64_t RecordSize(const std::string& name) {
    auto r = fm().GetAssetBundleFileInfo(name);
    return r ? r->size : 0;
}
}  // namespace

AssetBundleDownload::AssetBundleDownload(const std::string& sAssetBundleName,
                                         AssetBundleDefine::DownloadCallBack kCallBack,
                                         AssetBundleDefine::AssetBundleLoadCallBack kLoadCallBack, int32_t speed)
    : name(sAssetBundleName),
      downloadSpeed(speed),
      m_kCallBack(std::move(kCallBack)),
      m_kLoadCallBack(std::move(kLoadCallBack)) {
    isError = false;
    // A name from the server list becomes a path only when it stays inside the download folder.
    if (!AssetBundleFileManager::IsSafeFileName(name))
        throw engine::ArgumentException("[AssetBundleDownload]unsafe bundle name: " + name);
    saveFilePath = AssetBundleFileManager::GetSaveFilePath(name);
    std::error_code ec;
    fs::create_directories(fs::path(saveFilePath).parent_path(), ec);
    urls = AssetBundleUpdater::BaseDownloadingURLs;
    NewTransfer(10);
    m_iRetryCount = 1;
}

AssetBundleDownload::~AssetBundleDownload() {
    if (!m_download) return;
    // A download may die with the module itself: its transfer stops without calling back into it.
    m_download->SetCallbacks(nullptr, nullptr);
    m_download->Stop();
}

void AssetBundleDownload::NewTransfer(float timeout) {
    int64_t size = 0;
    const bool resume = fm().CheckCacheFileIsChange(name, size);
    currentTimeout = timeout;
    if (TakeFinishedFile()) return;
    // The resume record is on the disk before the first byte (IsDone writes it), so a client that is killed
    // (and never hears of the interruption) still resumes the partial file after its restart.
    if (!resume) {
        fm().TrySaveTempFileData(name, 0);
        recordToSave_ = true;
    }
    m_download = TransferFactory ? TransferFactory(urls, resume, size, downloadSpeed)
                                 : MakeThreadedTransfer(urls, resume, size, downloadSpeed);
    IBundleTransfer* transfer = m_download.get();
    const std::string n = name;
    m_download->SetCallbacks(
        [n, transfer] {
            fm().TrySaveTempFileData(n,
                                     static_cast<int64_t>(transfer->Progress() * static_cast<double>(RecordSize(n))));
        },
        [n](int64_t bytes) { fm().TrySaveTempFileData(n, bytes); });
    m_download->Start(name, saveFilePath, timeout);
}

// A kill after a transfer's last move but before the next dictionary write leaves the whole file at its
// target while its record still asks for it (and its resume record may be gone with a later write of the
// resume records). Its MD5 decides: the listed one takes the file as it is, which costs less than fetching
// it again; any other (an older version of the same size) is fetched anew.
bool AssetBundleDownload::TakeFinishedFile() {
    std::error_code ec;
    if (fs::exists(PartialFilePath(saveFilePath), ec)) return false;
    const auto length = fs::file_size(saveFilePath, ec);
    const auto record = fm().GetAssetBundleFileInfo(name);
    if (ec || !record || static_cast<int64_t>(length) != record->size) return false;
    const std::string md5 = MD5Job::GenerateFileMD5(saveFilePath);
    if (md5.empty() || md5 != TextOf(record->downloadMD5)) return false;
    Log::Info("资源:" + name + "已经下载完成，校验后直接使用");
    m_download = MakeFinishedTransfer(md5);
    return true;
}

bool AssetBundleDownload::IsDone() {
    if (recordToSave_) {
        recordToSave_ = false;
        fm().TrySaveAddedTempFileRecords();
    }
    try {
        const bool done = m_download->Update();
        if (m_download->Error().empty()) return done;
        if (!m_download->HasAttemptsLeft()) {
            isError = true;
            Log::Warning("资源" + name + "下载失败,重试下载次数也是用完毕");
        }
        return done;
    } catch (const std::exception& ex) {
        isError = true;
        Log::Error(fmt::format("资源{0}下载失败,Exception={1}", name, ex.what()));
        return false;
    }
}

bool AssetBundleDownload::OnFinish() {
    if (!m_download->Error().empty()) return false;
    const std::string md5 = m_download->MD5();
    if (!fm().CompareMD5(name, md5)) {
        fm().RemoveTempFileData(name);
        // A refused file never stays where the loader would open it.
        std::error_code ec;
        fs::remove(saveFilePath, ec);
        md5Refused = true;
        return false;
    }
    // The commit is a record change made here, on the main thread, under the dictionary's lock.
    if (!fm().TrySaveDownloadFile(name, md5)) return false;
    fm().RemoveTempFileData(name);
    m_iRetryCount = 0;
    return true;
}

void AssetBundleDownload::Retry() {
    if (!isError && !md5Refused && m_download && m_download->Error().empty()) return;
    isError = false;
    md5Refused = false;
    ++m_iRetryCount;
    if (m_download) m_download->Stop();
    NewTransfer(10.0f * static_cast<float>(m_iRetryCount));
}

void AssetBundleDownload::Stop() {
    m_iRetryCount = 0;
    if (m_download) m_download->Stop();
}

void AssetBundleDownload::Clear() {
    if (m_download) m_download->Stop();
    m_download.reset();
    m_iRetryCount = 0;
}

float AssetBundleDownload::GetProgress() const { return m_download ? m_download->Progress() : 0.f; }

void AssetBundleDownload::AddCallBack(AssetBundleDefine::DownloadCallBack kCallBack,
                                      AssetBundleDefine::AssetBundleLoadCallBack kLoadCallBack) {
    m_kCallBack += kCallBack;
    m_kLoadCallBack += kLoadCallBack;
}

}  // namespace YarvGame::AssetBundleModule
