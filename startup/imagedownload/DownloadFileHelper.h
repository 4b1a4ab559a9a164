#pragma once
// Files fetched by URL and kept in a cache folder under the data folder, so that the next request for
// the same file is served from disk; handed over as bytes, text, a sprite, or sprites packed into the
// hooked runtime atlas. A URL is absolute ("http://", "https://") or relative to the web configuration
// servers of the located version group. Transfers run on the bundle module's root component.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Graphic.h"

namespace YarvGame::Network {

class DownloadFileHelper {
public:
    using Bytes = std::vector<uint8_t>;
    using CompleteFn = std::function<void(bool isComplete, std::optional<Bytes> bytes, std::string fileName)>;
    using ImageFn = std::function<void(bool isComplete, std::shared_ptr<engine::TextureSprite> sprite)>;
    using AtlasFn = std::function<void(bool isComplete, std::vector<engine::Handle<engine::TextureSprite>> sprites)>;
    using TextFn = std::function<void(bool isComplete, std::string text)>;

    DownloadFileHelper(const std::string& cachePath, const std::string& fileHeadName,
                       const std::string& specifyFileName);
    void SetCachePath(const std::string& cachePath, const std::string& fileHeadName,
                      const std::string& specifyFileName);

    // Every file directly in the cache folder deleted (sub-folders untouched).
    void CleanCachePath() const;
    // Every file of the cache folder older than `dayNum` days deleted; one that cannot be is logged.
    void CleanOutDataFile(int32_t dayNum) const;

    void DownloadFileToByte(const std::string& url, CompleteFn cbFunc, bool isCache, bool isForceSave);
    void DownloadFileToString(const std::string& url, TextFn cbFunc, bool isCache);
    void DownloadImg(const std::string& img_url, ImageFn setImageFunc, bool isCache, bool isForceSave, bool linear);
    void DownloadImgByAtlas(std::vector<std::string> img_urls, AtlasFn setImageFunc, bool isCache, bool isForceSave,
                            const std::string& fileHeadName);

    // The routine behind them all; callers may run it themselves. The callback runs before the file is
    // written. `isCache` reads and writes the cache, `isForceSave` only writes it.
    engine::Routine DoDownloadFile(std::string url, CompleteFn onCompelete, bool isCache, bool isForceSave);
    engine::Routine DoDownloadImgByAtlas(std::vector<std::string> img_urls, AtlasFn setImageFunc, bool isCache,
                                         bool isForceSave, std::string fileHeadName);

    // The last path segment without its extension: ".../notice/banner.png" gives "banner".
    static std::string GetFileNameFromUrl(const std::string& url);
    // Whether a name taken from a URL may become a file, sprite and tag name: a plain relative path,
    // not ".", without a double quote.
    static bool IsSafeName(const std::string& name);
    // The base URLs and the file to fetch for a URL: an absolute one whole with an empty file, a
    // relative one under the located group on the web configuration servers.
    static void ResolveUrl(const std::string& url, std::vector<std::string>& baseUrls, std::string& file);
    // A whole-texture sprite with its pivot at the bottom-left corner; none when the bytes are no image.
    static std::shared_ptr<engine::TextureSprite> DecodeSprite(const Bytes& bytes, const std::string& name);
    // Deletes the files directly in `folder` for which `outdated` holds, given when each was written
    // (a cached file is only ever written whole, so that is when it was made); one that cannot be
    // deleted is logged as a warning and skipped.
    static void DeleteOutdated(const std::string& folder, const std::function<bool(std::time_t written)>& outdated);

    std::string CacheFileName(const std::string& url) const;
    const std::string& cachePath() const { return m_DownloadCachePath; }

    std::string m_FileHeadName;
    std::string m_DownloadCachePath;
    std::string m_SpecifyFileName;

private:
    static void Start(engine::Routine routine, const std::function<void()>& noHost);
};

}  // namespace YarvGame::Network
