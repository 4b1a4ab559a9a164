/*
 * Fetches files over HTTP through a cache on disk. The public calls wrap their callback and pass a
 * routine to Start, which runs it on the bundle manager; the work is done in DoDownloadFile, which
 * checks the file name, tries the cache, resolves the servers, downloads, tests the result,
 * reports it and then saves it. Pictures use the same path: their acceptance test decodes the
 * bytes and leaves the sprite in a shared slot, which the completion callback reads afterwards.
 * The atlas variant runs that routine for one URL after another, then builds the atlas and looks
 * the sprites up by name.
 */
#include "startup/imagedownload/DownloadFileHelper.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "assets/bundle/AssetBundleManager.h"
#include "engine/common/Exceptions.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "host/lua/Util.h"
#include "net/http/HttpDownloader.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "ui_widgets/atlas/UIToolsSprites.h"

namespace YarvGame::Network {

namespace fs = std::filesystem;
using UIWidgets::UIToolsSprites;

DownloadFileHelper::DownloadFileHelper(const std::string& cachePath, const std::string& fileHeadName,
                                       const std::string& specifyFileName) {
    SetCachePath(cachePath, fileHeadName, specifyFileName);
}

void DownloadFileHelper::SetCachePath(const std::string& cachePath, const std::string& fileHeadName,
                                      const std::string& specifyFileName) {
    // The cache path is joined to the data path with no separator put between them; only the
    // closing slash is added when absent, since the file name is later appended directly.
    m_DownloadCachePath = LuaFramework::Util::DataPath() + cachePath;
    if (m_DownloadCachePath.empty() || m_DownloadCachePath.back() != '/') m_DownloadCachePath += "/";
    m_FileHeadName = fileHeadName;
    m_SpecifyFileName = specifyFileName;
}

std::string DownloadFileHelper::GetFileNameFromUrl(const std::string& url) {
    const size_t slash = url.find_last_of('/');
    std::string last = slash == std::string::npos ? url : url.substr(slash + 1);
    // Only the last extension goes: "pack.tar.gz" gives "pack.tar". The folders of the URL are
    // dropped too, so they play no part in the cache name.
    const size_t dot = last.find_last_of('.');
    if (dot != std::string::npos) last.erase(dot);
    return last;
}

bool DownloadFileHelper::IsSafeName(const std::string& name) {
    return name != "." && name.find('"') == std::string::npos && engine::Files::IsSafeRelativePath(name);
}

std::string DownloadFileHelper::CacheFileName(const std::string& url) const {
    // A specified name wins over both prefix and URL, so every address then maps to that one file.
    // Without it, prefix "n_" and ".../banner.png" give "n_banner".
    return !m_SpecifyFileName.empty() ? m_SpecifyFileName : m_FileHeadName + GetFileNameFromUrl(url);
}

void DownloadFileHelper::ResolveUrl(const std::string& url, std::vector<std::string>& baseUrls, std::string& file) {
    if (LuaFramework::Util::IsAbsoluteHttpPath(url)) {
        baseUrls = {url};
        file.clear();
        return;
    }
    file = StartUp::Version::VersionLocationAndUpdate::GetLocatedGroup() + url;
    // Server addresses that are not set become an empty list, which DoDownloadFile reports as a
    // failed download.
    baseUrls = StartUp::Version::VersionLocationAndUpdate::webServerUrls.value_or(std::vector<std::string>{});
}

std::shared_ptr<engine::TextureSprite> DownloadFileHelper::DecodeSprite(const Bytes& bytes, const std::string& name,
                                                                        int32_t maxSide, std::string* why) {
    auto texture = std::make_shared<engine::ImageTexture>(name);
    std::string error;
    if (!texture->LoadImage(bytes, error, maxSide)) {
        if (why) *why = error;
        return nullptr;
    }
    std::shared_ptr<engine::TextureSprite> sprite = engine::TextureSprite::Whole(name, texture, glm::vec2(0.0f));
    return sprite;
}

DownloadFileHelper::Acceptance DownloadFileHelper::PictureAcceptance(
    const std::string& spriteName, std::shared_ptr<std::shared_ptr<engine::TextureSprite>> decoded) {
    Acceptance accept;
    accept.maxBytes = kMaxPictureBytes;
    // The test doubles as the decoder, so the bytes are decoded once for both the check and the
    // result. It writes the slot on every run: a cached file that does not decode leaves null
    // there, and the download that follows fills it anew.
    accept.usable = [spriteName, decoded](const Bytes& bytes, std::string& why) {
        *decoded = DecodeSprite(bytes, spriteName, kMaxPictureSide, &why);
        return *decoded != nullptr;
    };
    return accept;
}

std::optional<DownloadFileHelper::Bytes> DownloadFileHelper::ReadCached(const std::string& path, const std::string& url,
                                                                        const Acceptance& accept, const char* tag) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    // Preset for the size refusal; a failing `usable` gets it to write its own reason into. The
    // limit is inclusive: for pictures 8388608 bytes pass and 8388609 do not.
    std::string why = fmt::format("{} bytes, beyond {}", size, accept.maxBytes);
    if (!ec && (!accept.maxBytes || size <= accept.maxBytes)) {
        const std::string data = engine::Files::ReadAllBytes(path);
        Bytes bytes(data.begin(), data.end());
        if (!accept.usable || accept.usable(bytes, why)) return bytes;
    }
    // Kept, it would stand for the file on every start even once the server has it right.
    fs::remove(path, ec);
    engine::Log::Warning(fmt::format("{} the cached {} for {} is refused and deleted: {}", tag, path, url, why));
    return std::nullopt;
}

void DownloadFileHelper::DeleteOutdated(const std::string& folder,
                                        const std::function<bool(std::time_t written)>& outdated) {
    if (!engine::Files::DirectoryExists(folder)) return;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        try {
            const auto written = fs::last_write_time(entry.path());
            // File times count from the file clock's own epoch; they are converted to system time
            // so that the predicate can compare them with std::time.
            const auto system = std::chrono::file_clock::to_sys(written);
            if (!outdated(std::chrono::system_clock::to_time_t(
                    std::chrono::time_point_cast<std::chrono::system_clock::duration>(system))))
                continue;
            fs::remove(entry.path());
        } catch (const std::exception& e) {
            engine::Log::Warning(engine::DescribeException(e));
        }
    }
}

void DownloadFileHelper::CleanCachePath() const {
    DeleteOutdated(m_DownloadCachePath, [](std::time_t) { return true; });
}

void DownloadFileHelper::CleanOutDataFile(int32_t dayNum) const {
    const std::time_t now = std::time(nullptr);
    // Strictly older counts: with 7 days, which is 604800 seconds, a file written exactly that
    // long ago stays and one a second older goes. The day count is converted to time_t before the
    // multiplication, so the product has that type's range.
    DeleteOutdated(m_DownloadCachePath,
                   [now, dayNum](std::time_t written) { return written + std::time_t(dayNum) * 86400 < now; });
}

// When there is no bundle manager, `noHost` stands in for the routine's completion, so the caller
// still gets an answer.
void DownloadFileHelper::Start(engine::Routine routine, const std::function<void()>& noHost) {
    if (auto* host = AssetBundleModule::AssetBundleManager::GetInst()) {
        host->StartRoutine(std::move(routine));
        return;
    }
    engine::Log::Error("[DownloadFileHelper] no bundle module root to run the download on");
    if (noHost) noHost();
}

void DownloadFileHelper::DownloadFileToByte(const std::string& url, CompleteFn cbFunc, bool isCache, bool isForceSave) {
    // Taken now so that the failure answer below carries the same name the routine would report.
    const std::string name = CacheFileName(url);
    Start(DoDownloadFile(url, cbFunc, isCache, isForceSave), [cbFunc, name] {
        if (cbFunc) cbFunc(false, std::nullopt, name);
    });
}

void DownloadFileHelper::DownloadFileToString(const std::string& url, TextFn cbFunc, bool isCache) {
    DownloadFileToByte(
        url,
        [cbFunc](bool ok, std::optional<Bytes> bytes, const std::string&) {
            if (cbFunc) cbFunc(ok, bytes ? std::string(bytes->begin(), bytes->end()) : std::string());
        },
        isCache, false);
}

void DownloadFileHelper::DownloadImg(const std::string& img_url, ImageFn setImageFunc, bool isCache, bool isForceSave,
                                     bool /*linear*/) {
    // Colour space is the renderer's concern; headless the pixels are the same either way.
    const std::string name = CacheFileName(img_url);
    // The outer pointer is a slot shared by the acceptance test and the completion callback; the
    // inner one is the sprite, still null if nothing was decoded.
    auto decoded = std::make_shared<std::shared_ptr<engine::TextureSprite>>();
    CompleteFn onDone = [setImageFunc, decoded](bool ok, std::optional<Bytes>, const std::string&) {
        // A request without a callback still runs, and so can fill the cache ahead of time.
        if (!setImageFunc) return;
        std::shared_ptr<engine::TextureSprite> sprite = ok ? *decoded : nullptr;
        setImageFunc(sprite != nullptr, sprite);
    };
    Start(DoDownloadFile(img_url, onDone, isCache, isForceSave, PictureAcceptance(name, decoded)),
          [onDone, name] { onDone(false, std::nullopt, name); });
}

void DownloadFileHelper::DownloadImgByAtlas(std::vector<std::string> img_urls, AtlasFn setImageFunc, bool isCache,
                                            bool isForceSave, const std::string& fileHeadName) {
    Start(DoDownloadImgByAtlas(std::move(img_urls), setImageFunc, isCache, isForceSave, fileHeadName), [setImageFunc] {
        if (setImageFunc) setImageFunc(false, {});
    });
}

engine::Routine DownloadFileHelper::DoDownloadFile(std::string url, CompleteFn onCompelete, bool isCache,
                                                   bool isForceSave, Acceptance accept) {
    // Everything of the helper is read before the first wait: the helper may be gone when it ends.
    const std::string fileName = CacheFileName(url);
    const std::string path = m_DownloadCachePath + fileName;
    bool complete = false;
    // Checked before the disk or the network is touched, because the name becomes part of a path;
    // the request is refused even when nothing would be saved.
    if (!IsSafeName(fileName)) {
        engine::Log::Error("[DoDownloadFile] the name taken from the address cannot be a cache file: " + url);
        if (onCompelete) onCompelete(false, std::nullopt, fileName);
        co_return;
    }
    if (isCache && engine::Files::FileExists(path)) {
        if (std::optional<Bytes> bytes = ReadCached(path, url, accept, "[DoDownloadFile]")) {
            if (onCompelete) onCompelete(true, std::move(*bytes), fileName);
            co_return;
        }
    }
    std::vector<std::string> baseUrls;
    std::string file;
    ResolveUrl(url, baseUrls, file);
    if (baseUrls.empty()) {
        engine::Log::Warning("[DoDownloadFile]no web server address for " + url);
    } else {
        auto downloader = std::make_shared<HttpDownloader>(baseUrls);
        downloader->SetMaxBytes(accept.maxBytes);
        co_await downloader->Download(file, 10);
        std::string why;
        if (!downloader->error.empty()) {
            engine::Log::Warning(fmt::format("[DoDownloadFile]{}: {}", url, downloader->error));
        } else if (accept.usable && !accept.usable(downloader->bytes, why)) {
            engine::Log::Warning(fmt::format("[DoDownloadFile]{}: refused, not cached: {}", url, why));
        } else {
            complete = true;
            const Bytes bytes = downloader->bytes;
            // The acceptance test above has to run before this callback: for pictures it has just
            // put the sprite into the slot that the callback reads.
            if (onCompelete) onCompelete(true, bytes, fileName);
            if (isCache || isForceSave) {
                // A failed write is only logged: the caller already has the bytes, so the request
                // stays a success.
                try {
                    LuaFramework::Util::CreateFile(
                        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
                } catch (const std::exception& e) {
                    engine::Log::Warning("[DoDownloadFile]" + engine::DescribeException(e));
                }
            }
        }
    }
    // `complete` is still false here when there is no server, the transfer failed or the result
    // was refused; together with the early returns above, a finished request has answered once.
    if (!complete && onCompelete) onCompelete(false, std::nullopt, fileName);
}

// Runs the downloads one at a time and reads the helper again for each of them, so the helper has
// to stay alive until the last is done.
engine::Routine DownloadFileHelper::DoDownloadImgByAtlas(std::vector<std::string> img_urls, AtlasFn setImageFunc,
                                                         bool isCache, bool isForceSave, std::string fileHeadName) {
    // Sized up front so that each callback can write its own slot; index i belongs to the same URL
    // in `names`, `spriteNames` and the final list.
    auto names = std::make_shared<std::vector<std::string>>(img_urls.size());
    auto completed = std::make_shared<bool>(false);
    // The decoded pictures live until the atlas has copied them.
    auto pictures = std::make_shared<std::vector<std::shared_ptr<engine::TextureSprite>>>();
    std::vector<std::string> spriteNames;
    for (const auto& url : img_urls) spriteNames.push_back(fileHeadName + CacheFileName(url));
    for (size_t i = 0; i < img_urls.size(); ++i) {
        auto decoded = std::make_shared<std::shared_ptr<engine::TextureSprite>>();
        CompleteFn onDone = [names, completed, pictures, i, fileHeadName, decoded](bool ok, std::optional<Bytes>,
                                                                                   std::string fileName) {
            *completed = ok;
            (*names)[i] = fileHeadName + fileName;
            std::shared_ptr<engine::TextureSprite> sprite = *decoded;
            if (!ok || !sprite) return;
            pictures->push_back(sprite);
            // The hooked atlas is looked up afresh at each use, since it can change during the
            // waits between downloads; without one the sprite is just not added.
            UIWidgets::UIRuntimeAtlas* hook = UIToolsSprites::HookAtlas.Get();
            if (hook && hook->Atlas()) hook->Atlas()->AddSprite(sprite.get(), (*names)[i]);
        };
        co_await DoDownloadFile(img_urls[i], onDone, isCache, isForceSave, PictureAcceptance(spriteNames[i], decoded));
    }
    co_await engine::NextFrame();
    // Built once after the last download, so that the added pictures are packed together before
    // the lookup by name below.
    if (UIWidgets::UIRuntimeAtlas* hook = UIToolsSprites::HookAtlas.Get(); hook && hook->Atlas())
        hook->Atlas()->Build();
    co_await engine::NextFrame();
    // One entry per URL in the order given; entries keep their default when there is no atlas.
    std::vector<engine::Handle<engine::TextureSprite>> sprites(img_urls.size());
    for (size_t i = 0; i < names->size(); ++i) {
        if ((*names)[i].empty()) continue;
        UIWidgets::UIRuntimeAtlas* hook = UIToolsSprites::HookAtlas.Get();
        if (hook && hook->Atlas())
            sprites[i] = engine::Handle<engine::TextureSprite>(hook->Atlas()->GetSprite((*names)[i]));
    }
    co_await engine::NextFrame();
    if (setImageFunc) setImageFunc(*completed, sprites);
}

}  // namespace YarvGame::Network
