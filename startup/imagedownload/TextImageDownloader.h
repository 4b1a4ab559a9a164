#pragma once
// Notice texts that embed pictures as <image>URL</image> tags: each tag becomes a placeholder sprite tag
// of the sprite asset "EmojiNotice" at once; the pictures are then fetched (or read from the disk
// cache), added to the hooked runtime atlas under the URL's file name, and the placeholders replaced by
// sprite tags naming them. TextImageDownloader serves the login notice with its own cache logic and
// fetches a failing picture again until it arrives; TextImageDownloaderHelper is the scripts' component
// over the cached file downloads, which skips a failing picture.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "startup/imagedownload/DownloadFileHelper.h"

namespace YarvGame::Network {

class HttpDownloader;

// The markup both downloaders share.
struct NoticeImageMarkup {
    static constexpr const char* patternImage = "<image>[^<>]*</image>";
    static const std::string stringBlank;
    static const std::string patternBlank;
    // The source text with every picture tag turned into a placeholder, and whether there was one.
    static std::pair<std::string, bool> InitString(const std::string& source);
    // The placeholders of a text, in order: (the placeholder's text, its URL).
    static std::vector<std::pair<std::string, std::string>> Placeholders(const std::string& text);
    // The sprite tag that shows the packed picture of that name.
    static std::string FinalTag(const std::string& name);
    static void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
};

class TextImageDownloader {
public:
    using CompleteFn = std::function<void(std::string text, bool replaced)>;

    TextImageDownloader();
    explicit TextImageDownloader(const std::string& path);

    std::pair<std::string, bool> InitString(const std::string& source) const {
        return NoticeImageMarkup::InitString(source);
    }
    engine::Routine DownloadImage(std::string source, CompleteFn onCompelete);
    // Cached pictures older than one calendar month deleted.
    void CleanOutDataNoticeImage() const;
    // The hooked atlas emptied, render texture included; false (with an error) without one.
    static bool ClearAtlas();
    static void CreateFile(const std::string& file, const std::vector<uint8_t>& content);
    static std::string GetFileNameFromUrl(const std::string& url) {
        return DownloadFileHelper::GetFileNameFromUrl(url);
    }

    std::shared_ptr<HttpDownloader> imageDownloader;
    std::string imagePath;
};

class TextImageDownloaderHelper : public engine::Component {
public:
    using InitFn = std::function<void(std::string text, bool found)>;
    using CompleteFn = TextImageDownloader::CompleteFn;

    void Awake() override;
    // Copies are made for templates' instances; each downloads on its own, with a file downloader it makes
    // when it wakes.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TextImageDownloaderHelper>(); }

    void InitStringAndDownloadImage(const std::string& source, InitFn init_callback, CompleteFn compelete_callback,
                                    bool isCleanCache);
    std::pair<std::string, bool> InitString(const std::string& source) const {
        return NoticeImageMarkup::InitString(source);
    }
    engine::Routine DownloadTextImage(std::string source, CompleteFn onCompelete);
    void ReplaceTexture(engine::SceneObject* obj, std::function<void()> cb);
    engine::Routine DoReplaceTexture(engine::Handle<engine::SceneObject> obj, std::function<void()> cb);
    void ClearAtlas();

    std::unique_ptr<DownloadFileHelper> m_FileDownloader;
};

// The scripts' downloader component by name, for templates.
void RegisterImageDownloadComponents(engine::ComponentRegistry& registry = engine::ComponentRegistry::Default());

}  // namespace YarvGame::Network
