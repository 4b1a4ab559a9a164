/*
 * Runs two kinds of download for the scripts. A text or replay request registers its callback
 * under a new id and starts a routine on this component; the routine fetches, may ask the user to
 * retry, and delivers through that id at most once. Closing an id only drops its callback, so the
 * routine runs on and its result goes nowhere. Bundle downloads keep no state here: the static
 * methods pass them to the bundle updater and file manager, and those that need a missing updater
 * log an error and do nothing or return 0 or false.
 */
#include "host/download/DownloadManager.h"

#include <memory>

#include <fmt/format.h>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/download/AssetBundleUpdater.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "foundation/zip/ZLibHelper.h"
#include "host/frame/AppFacade.h"
#include "host/frame/StartUpCommand.h"
#include "net/http/HttpDownloader.h"

using engine::Log;
using YarvGame::AssetBundleModule::AssetBundleDefine;
using YarvGame::AssetBundleModule::AssetBundleManager;
using YarvGame::AssetBundleModule::AssetBundleUpdater;

namespace LuaFramework {

namespace {

// Looked up on each call and not cached. Callers must handle nullptr; the error is already logged
// here.
AssetBundleUpdater* Updater() {
    auto* u = AssetBundleUpdater::Get();
    if (!u) Log::Error("[DownloadManager]the bundle module has no updater");
    return u;
}

AssetBundleDefine::AssetsUpdateEndCallBack ForwardEnd(DownloadManager::EndCallback fn) {
    if (!fn) return {};
    return AssetBundleDefine::AssetsUpdateEndCallBack(std::function<void(int32_t)>(std::move(fn)));
}

// The byte counts reach the scripts as 32-bit floats.
AssetBundleDefine::AssetsUpdateCallBack ForwardProgress(DownloadManager::ProgressCallback fn) {
    // The lambda below would make a non-empty callback even around an empty function, and calling
    // it would throw std::bad_function_call.
    if (!fn) return {};
    return AssetBundleDefine::AssetsUpdateCallBack(std::function<void(int32_t, float, float, int64_t, int64_t)>(
        [fn = std::move(fn)](int32_t id, float progress, float speed, int64_t now, int64_t total) {
            // A float holds whole numbers exactly only up to 16777216, so a count of 16777217
            // arrives as 16777216.
            fn(id, progress, speed, static_cast<float>(now), static_cast<float>(total));
        }));
}

// The user's answer to one prompt, shared by the routine and the button handlers. retry means that
// a button was pressed, whichever it was; brk marks that it was Cancel.
struct Attempt {
    bool retry = false;
    bool brk = false;
};

}  // namespace

void DownloadManager::Provide() {
    StartUpCommand::Provide("DownloadManager", [](AppFacade& facade, const std::string& name) {
        facade.AddManager<DownloadManager>(name);
    });
}

// The counter is raised before use, so the first id is 1. An empty callback is stored too and
// still counts as pending.
int32_t DownloadManager::Register(TextCallback callback) {
    const int32_t id = ++m_iCallBackID;
    m_kCallBackDict[id] = std::move(callback);
    return id;
}

// An unknown or already delivered id is ignored. The download itself is not stopped, and its
// failure can still bring up the prompt.
void DownloadManager::CloseCallBack(int32_t id) { m_kCallBackDict.erase(id); }

// Delivers the result, with nullopt for a failure, and forgets the id. A closed id is skipped
// silently.
void DownloadManager::DoCallBack(int32_t id, std::optional<std::string> text) {
    auto it = m_kCallBackDict.find(id);
    if (it == m_kCallBackDict.end()) return;
    // Moved out and erased before the call, so the callback may start another download or close
    // its own id without touching the entry in use.
    TextCallback callback = std::move(it->second);
    m_kCallBackDict.erase(it);
    if (callback) callback(std::move(text));
}

int32_t DownloadManager::HttpDownload(const std::string& url, const std::string& file, TextCallback callback,
                                      const std::string& hint) {
    // Registered before the routine starts, so the callback is found however soon the routine
    // finishes.
    const int32_t id = Register(std::move(callback));
    StartRoutine(DownloadRoutine(url, file, id, hint, false, false, false));
    return id;
}

int32_t DownloadManager::HttpDownload(const std::string& url, const std::string& file, TextCallback callback) {
    const int32_t id = Register(std::move(callback));
    // With no hint to show, the prompt is forbidden, and a failure delivers null at once.
    StartRoutine(DownloadRoutine(url, file, id, std::string(), true, false, false));
    return id;
}

int32_t DownloadManager::HttpDownloadReplayFile(const std::string& url, const std::string& file, TextCallback callback,
                                                const std::string& hint, bool isForbidHint, bool isDecompress) {
    const int32_t id = Register(std::move(callback));
    // The hint matters only when isForbidHint is false. The replay flag changes the log prefix and
    // lets isDecompress take effect.
    StartRoutine(DownloadRoutine(url, file, id, hint, isForbidHint, true, isDecompress));
    return id;
}

int32_t DownloadManager::HttpDownloadReplayFile(const std::string& url, const std::string& file, TextCallback callback,
                                                bool isDecompress) {
    const int32_t id = Register(std::move(callback));
    StartRoutine(DownloadRoutine(url, file, id, std::string(), true, true, isDecompress));
    return id;
}

// Strings are taken by value so that the coroutine frame owns them; references to the caller's
// strings could dangle after the first co_await. Each pass of the loop is one attempt, and only OK
// in the prompt leads to another.
engine::Routine DownloadManager::DownloadRoutine(std::string url, std::string file, int32_t id, std::string hint,
                                                 bool forbidHint, bool replay, bool decompress) {
    for (;;) {
        // Fresh for each pass, so an earlier OK can't answer the prompt of a later failure.
        auto attempt = std::make_shared<Attempt>();
        auto downloader = std::make_shared<YarvGame::Network::HttpDownloader>(std::vector<std::string>{url});
        co_await downloader->Download(file, 10);
        if (downloader->error.empty()) {
            const auto& bytes = downloader->bytes;
            std::optional<std::string> text;
            // Inflation needs both flags; a plain download ignores decompress.
            if (replay && decompress) {
                std::string inflated = YarvGame::Zip::ZLibHelper::Decompress(bytes);
                // An empty result counts as failed inflation: text stays nullopt and the callback
                // gets null, with no retry prompt because the download itself succeeded.
                if (inflated.empty())
                    Log::Error("domain=" + url + ",file=" + file + "解压失败");
                else
                    text = std::move(inflated);
            } else {
                // The bytes are copied unchanged, zero bytes included. An empty body arrives as an
                // empty string, which differs from the null of a failure.
                text = std::string(bytes.begin(), bytes.end());
            }
            DoCallBack(id, std::move(text));
            co_return;
        }
        Log::Error((replay ? "[DownloadManager:DownloadReplayFileAsync]" : "[DownloadManager]") + downloader->error);
        if (forbidHint || !ShowMessageBox) {
            DoCallBack(id, std::nullopt);
            co_return;
        }
        RetryPrompt prompt;
        prompt.text = hint;
        // The handlers hold the shared state by value, so it stays valid for as long as the box
        // keeps them.
        prompt.onOk = [attempt] { attempt->retry = true; };
        prompt.onCancel = [attempt] {
            attempt->brk = true;
            // Also set on Cancel because the wait below watches only this flag; brk tells the two
            // answers apart afterwards.
            attempt->retry = true;
        };
        // Closing the box is a Cancel, so the download never waits for a button that cannot come.
        prompt.onClose = prompt.onCancel;
        ShowMessageBox(prompt);
        auto answered = [attempt] { return attempt->retry; };
        // Suspends the routine until a button is pressed; there is no timeout.
        co_await engine::WaitUntil(answered);
        // Cancel forgets the callback without calling it, unlike a forbidden prompt, which
        // delivers null. After OK the loop requests the same url and file again.
        if (attempt->brk) {
            CloseCallBack(id);
            co_return;
        }
    }
}

void DownloadManager::StartDownloadABByLevel(int32_t assetBundleLevel, bool frontDownload,
                                             EndCallback updateEndCallBack, ProgressCallback updateCallBack) {
    if (auto* u = Updater())
        u->UpdateAssetBundleByLevel(assetBundleLevel, frontDownload, ForwardEnd(std::move(updateEndCallBack)),
                                    ForwardProgress(std::move(updateCallBack)));
}

void DownloadManager::StartDownloadABByLevel(int32_t start, int32_t max, bool frontDownload,
                                             EndCallback updateEndCallBack, ProgressCallback updateCallBack) {
    auto list = AssetBundleManager::fileManager().GetDownloadFileList(start, max);
    // With nothing to download neither callback is called, so a caller must not wait for the end
    // callback in this case.
    if (list.empty()) {
        Log::Info(fmt::format("[资源更新模块]没有L{0}-L{1}的任何资源下载", start, max));
        return;
    }
    Log::Info(fmt::format("[资源更新模块]开始下载L{0}-L{1}的资源", start, max));
    if (auto* u = Updater())
        u->DownloadAssetBundleByGroup(list, frontDownload, ForwardEnd(std::move(updateEndCallBack)),
                                      ForwardProgress(std::move(updateCallBack)));
}

// Returns 0 when there is no updater as well as when nothing is left, so the CheckIsNeedUpdateRes
// methods built on it answer false in both cases.
float DownloadManager::GetDownloadABSize(int32_t level) {
    auto* u = Updater();
    return u ? static_cast<float>(u->GetUpdateSizeByLevel(level)) : 0.f;
}

float DownloadManager::GetDownloadABSize(int32_t start, int32_t max) {
    auto* u = Updater();
    return u ? static_cast<float>(u->GetUpdateSizeByLevel(start, max)) : 0.f;
}

// Takes the updater's all-size figure, not the update size that the methods above return.
float DownloadManager::GetAssetBundleSizeByLevel(int32_t level) {
    auto* u = Updater();
    return u ? static_cast<float>(u->GetAllSizeByLevel(level)) : 0.f;
}

bool DownloadManager::CheckIsNeedDownloadAssetBundle() { return AssetBundleManager::IsNeedDownloadAssetBundle; }

bool DownloadManager::CheckIsOpenDivideAssetBundle() { return AssetBundleManager::fileManager().isDivideAssetBundle; }

void DownloadManager::StopDownloadResources() {
    if (auto* u = Updater()) u->Stop();
}

void DownloadManager::SetDownloadSetting(int32_t front, int32_t background, int32_t speed) {
    if (auto* u = Updater()) u->SetDownloadSetting(front, background, speed);
}

void DownloadManager::OpenOrCloseBreakpoint(bool isOpen) {
    AssetBundleManager::fileManager().OpenOrCloseBreakpoint(isOpen);
}

// Without an updater each call logs the error again, which matters to scripts that poll.
bool DownloadManager::IsDownloadingAbByLevel(int32_t level) {
    auto* u = Updater();
    return u && u->IsDownloadingAbByLevel(level);
}

bool DownloadManager::IsDownloadingAB(bool isSpecify) {
    auto* u = Updater();
    return u && u->IsDownloadingAB(isSpecify);
}

}  // namespace LuaFramework

// Overloads are published under one script name through lambdas, since the address of an
// overloaded method is ambiguous and default arguments are lost through a method pointer. Optional
// parameters restore those defaults.
YARV_LUA_PUBLISH(LuaFramework_DownloadManager) {
    using LuaFramework::DownloadManager;
    using TextCb = DownloadManager::TextCallback;
    using EndCb = DownloadManager::EndCallback;
    using ProgCb = DownloadManager::ProgressCallback;
    engine::LuaClass<DownloadManager>("LuaFramework.DownloadManager")
        .Method("HttpDownload", [](DownloadManager& m, const std::string& url, const std::string& file, TextCb cb,
                                   const std::string& hint) { return m.HttpDownload(url, file, std::move(cb), hint); })
        .Method("HttpDownload", [](DownloadManager& m, const std::string& url, const std::string& file,
                                   TextCb cb) { return m.HttpDownload(url, file, std::move(cb)); })
        .Method("HttpDownloadReplayFile",
                [](DownloadManager& m, const std::string& url, const std::string& file, TextCb cb,
                   const std::string& hint, std::optional<bool> isForbidHint, std::optional<bool> isDecompress) {
                    // A script that passes a hint but omits isForbidHint gets no prompt, because
                    // the default is true.
                    return m.HttpDownloadReplayFile(url, file, std::move(cb), hint, isForbidHint.value_or(true),
                                                    isDecompress.value_or(false));
                })
        .Method("HttpDownloadReplayFile",
                [](DownloadManager& m, const std::string& url, const std::string& file, TextCb cb,
                   std::optional<bool> isDecompress) {
                    return m.HttpDownloadReplayFile(url, file, std::move(cb), isDecompress.value_or(false));
                })
        .Method("CloseCallBack", &DownloadManager::CloseCallBack)
        .Static("StartDownloadABByLevel",
                [](int32_t level, bool front, EndCb end, ProgCb progress) {
                    DownloadManager::StartDownloadABByLevel(level, front, std::move(end), std::move(progress));
                })
        .Static("StartDownloadABByLevel",
                [](int32_t start, int32_t max, bool front, EndCb end, ProgCb progress) {
                    DownloadManager::StartDownloadABByLevel(start, max, front, std::move(end), std::move(progress));
                })
        .Static("GetDownloadABSize", [](int32_t level) { return DownloadManager::GetDownloadABSize(level); })
        .Static("GetDownloadABSize",
                [](int32_t start, int32_t max) { return DownloadManager::GetDownloadABSize(start, max); })
        .Static("GetAssetBundleSizeByLevel", &DownloadManager::GetAssetBundleSizeByLevel)
        .Static("CheckIsNeedUpdateResByLevel",
                [](int32_t level) { return DownloadManager::CheckIsNeedUpdateResByLevel(level); })
        .Static("CheckIsNeedUpdateResByLevel",
                [](int32_t start, int32_t max) { return DownloadManager::CheckIsNeedUpdateResByLevel(start, max); })
        .Static("CheckIsNeedUpdateResByMaxLevel", &DownloadManager::CheckIsNeedUpdateResByMaxLevel)
        .Static("CheckIsNeedDownloadAssetBundle", &DownloadManager::CheckIsNeedDownloadAssetBundle)
        .Static("CheckIsOpenDivideAssetBundle", &DownloadManager::CheckIsOpenDivideAssetBundle)
        .Static("StopDownloadResources", &DownloadManager::StopDownloadResources)
        .Static("SetDownloadSetting", &DownloadManager::SetDownloadSetting)
        .Static("OpenOrCloseBreakpoint", &DownloadManager::OpenOrCloseBreakpoint)
        .Method("IsDownloadingAbByLevel", &DownloadManager::IsDownloadingAbByLevel)
        .Method("IsDownloadingAB", [](DownloadManager& m, std::optional<bool> isSpecify) {
            return m.IsDownloadingAB(isSpecify.value_or(false));
        });
}
