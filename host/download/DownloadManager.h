#pragma once
// The scripts' downloads: small text and replay files by one HTTP request each, delivered to a script
// callback, with an optional retry prompt and zlib inflation of replays; and the bundle downloads by level
// that the bundle updater performs. A facade manager on the persistent game-manager object.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/routine/Routine.h"
#include "engine/wiring/Slot.h"
#include "host/frame/Base.h"

namespace LuaFramework {

class DownloadManager : public Manager {
public:
    using TextCallback = std::function<void(std::optional<std::string>)>;
    using EndCallback = std::function<void(int32_t)>;
    using ProgressCallback = std::function<void(int32_t, float, float, float, float)>;

    // The message box of the start-up UI: empty title, the text, OK and Cancel with the box's default
    // texts, no OK icon, unique by text, queued behind an open box. The box closes itself when a button is
    // pressed. Filled by the UI when it starts; without it a failed download delivers null, as if the
    // prompt were forbidden.
    struct RetryPrompt {
        std::string title;
        std::string text;
        std::function<void()> onOk;
        std::function<void()> onCancel;
        std::function<void()> onClose;  // the close button: the same as Cancel
    };
    static inline engine::Slot<void(const RetryPrompt&)> ShowMessageBox{"DownloadManager.ShowMessageBox",
                                                                        "yarv_startup_panels"};

    // Fills the facade's "DownloadManager" slot.
    static void Provide();

    int32_t HttpDownload(const std::string& url, const std::string& file, TextCallback callback,
                         const std::string& hint);
    int32_t HttpDownload(const std::string& url, const std::string& file, TextCallback callback);
    int32_t HttpDownloadReplayFile(const std::string& url, const std::string& file, TextCallback callback,
                                   const std::string& hint, bool isForbidHint = true, bool isDecompress = false);
    int32_t HttpDownloadReplayFile(const std::string& url, const std::string& file, TextCallback callback,
                                   bool isDecompress = false);
    void CloseCallBack(int32_t id);

    static void StartDownloadABByLevel(int32_t assetBundleLevel, bool frontDownload, EndCallback updateEndCallBack,
                                       ProgressCallback updateCallBack);
    static void StartDownloadABByLevel(int32_t startAssetBundleLevel, int32_t maxAssetBundleLevel, bool frontDownload,
                                       EndCallback updateEndCallBack, ProgressCallback updateCallBack);
    static float GetDownloadABSize(int32_t assetBundleLevel);
    static float GetDownloadABSize(int32_t startAssetBundleLevel, int32_t maxAssetBundleLevel);
    static float GetAssetBundleSizeByLevel(int32_t assetBundleLevel);
    static bool CheckIsNeedUpdateResByLevel(int32_t assetBundleLevel) {
        return GetDownloadABSize(assetBundleLevel) > 0;
    }
    static bool CheckIsNeedUpdateResByLevel(int32_t start, int32_t max) { return GetDownloadABSize(start, max) > 0; }
    static bool CheckIsNeedUpdateResByMaxLevel(int32_t maxLevel) { return GetDownloadABSize(maxLevel) > 0; }
    static bool CheckIsNeedDownloadAssetBundle();
    static bool CheckIsOpenDivideAssetBundle();
    static void StopDownloadResources();
    static void SetDownloadSetting(int32_t frontDownloadNum, int32_t backgroundDownloadNum, int32_t totalDownloadSpeed);
    static void OpenOrCloseBreakpoint(bool isOpen);
    bool IsDownloadingAbByLevel(int32_t level);
    bool IsDownloadingAB(bool isSpecify = false);

    // Ids registered and not yet delivered or forgotten.
    size_t PendingCallbacks() const { return m_kCallBackDict.size(); }

private:
    int32_t Register(TextCallback callback);
    void DoCallBack(int32_t id, std::optional<std::string> text);
    engine::Routine DownloadRoutine(std::string url, std::string file, int32_t id, std::string hint, bool forbidHint,
                                    bool replay, bool decompress);

    std::map<int32_t, TextCallback> m_kCallBackDict;
    int32_t m_iCallBackID = 0;
};

}  // namespace LuaFramework
