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

// What a downloaded file must be to be handed over and cached: at most `maxBytes` (0: any size) and, when
// given, `usable` (false with the reason in `why`; a picture that does not decode). A cached file that fails is
// deleted and fetched again; a download that fails is neither handed over nor cached.
struct DownloadAcceptance {
    size_t maxBytes = 0;
    std::function<bool(const std::vector<uint8_t>& bytes, std::string& why)> usable;
};

class DownloadFileHelper {
public:
    using Bytes = std::vector<uint8_t>;
    using CompleteFn = std::function<void(bool isComplete, std::optional<Bytes> bytes, std::string fileName)>;
    using ImageFn = std::function<void(bool isComplete, std::shared_ptr<engine::TextureSprite> sprite)>;
    using AtlasFn = std::function<void(bool isComplete, std::vector<engine::Handle<engine::TextureSprite>> sprites)>;
    using TextFn = std::function<void(bool isComplete, std::string text)>;

    // What a notice or rich-text picture may be: a downloaded one beyond these is refused, never decoded.
    static constexpr size_t kMaxPictureBytes = size_t(8) << 20;
    static constexpr int32_t kMaxPictureSide = 4096;

    using Acceptance = DownloadAcceptance;
    // A picture's acceptance: the bounds above and a decode; the sprite it decoded to goes to `*decoded`.
    static Acceptance PictureAcceptance(const std::string& spriteName,
                                        std::shared_ptr<std::shared_ptr<engine::TextureSprite>> decoded);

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
    engine::Routine DoDownloadFile(std::string url, CompleteFn onCompelete, bool isCache, bool isForceSave,
                                   Acceptance accept = {});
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
    // A whole-texture sprite with its pivot at the bottom-left corner; none (the reason in `why`, when given)
    // when the bytes are no image or one wider or higher than `maxSide` (0: any).
    static std::shared_ptr<engine::TextureSprite> DecodeSprite(const Bytes& bytes, const std::string& name,
                                                               int32_t maxSide = 0, std::string* why = nullptr);
    // Deletes the files directly in `folder` for which `outdated` holds, given when each was written
    // (a cached file is only ever written whole, so that is when it was made); one that cannot be
    // deleted is logged as a warning and skipped.
    static void DeleteOutdated(const std::string& folder, const std::function<bool(std::time_t written)>& outdated);

    // The cached file at `path` when it passes `accept`; otherwise it is deleted, with a line naming it, `url`
    // and the reason after `tag`, and none is returned.
    static std::optional<Bytes> ReadCached(const std::string& path, const std::string& url, const Acceptance& accept,
                                           const char* tag);

    std::string CacheFileName(const std::string& url) const;
    const std::string& cachePath() const { return m_DownloadCachePath; }

    std::string m_FileHeadName;
    std::string m_DownloadCachePath;
    std::string m_SpecifyFileName;

private:
    static void Start(engine::Routine routine, const std::function<void()>& noHost);
};

}  // namespace YarvGame::Network
