/*
 * Turns the picture tags of a text into sprite tags backed by a runtime atlas, in routines that
 * suspend for downloads and frames. Both routines parse the placeholders, add each decoded picture
 * to the atlas under its name, rewrite its placeholder, then build the atlas once and wait a frame
 * before the callback gets the text. The atlas is reached through UIToolsSprites::HookAtlas and
 * looked up afresh at each use instead of being kept across a suspension. If it is missing when
 * the build is due, the routine ends without calling back.
 */
#include "startup/imagedownload/TextImageDownloader.h"

#include <ctime>
#include <regex>

#include <fmt/format.h>

#include "engine/assets/FieldSetters.h"
#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Text.h"
#include "host/lua/Util.h"
#include "net/http/HttpDownloader.h"
#include "ui_widgets/atlas/UIToolsSprites.h"

namespace YarvGame::Network {

using UIWidgets::UIToolsSprites;

namespace {

// Null when nothing is hooked, so callers test the result each time.
RuntimeAtlas::Atlas* HookedAtlas() {
    UIWidgets::UIRuntimeAtlas* hook = UIToolsSprites::HookAtlas.Get();
    return hook ? hook->Atlas() : nullptr;
}

// A picture name must be able to become a file, a sprite name and a tag value.
bool CheckedName(const std::string& name, const std::string& url) {
    if (DownloadFileHelper::IsSafeName(name)) return true;
    engine::Log::Error("【TextImageDownloader】the picture's name cannot be used, the placeholder stays: " + url);
    return false;
}

}  // namespace

// Ends right after "url=", so a placeholder is this prefix, the URL and one closing bracket.
const std::string NoticeImageMarkup::stringBlank = "<sprite=\"EmojiNotice\" name=\"blank\",url=";
// Must stay below stringBlank, since statics of one source file are initialised in order. The
// prefix goes into the regex unescaped, which works because none of its characters is special
// there.
const std::string NoticeImageMarkup::patternBlank = NoticeImageMarkup::stringBlank + "[^<>]*>";

void NoticeImageMarkup::ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text is found at every position, so the loop below would never end.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains the search text
    // is not replaced again: "a" to "aa" in "aba" gives "aabaa".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The iterator walks the untouched source while the edits go to a copy, because changing the
// string under it would invalidate it. A tag that occurs twice is replaced at both places on its
// first match; the second match then finds nothing left.
std::pair<std::string, bool> NoticeImageMarkup::InitString(const std::string& source) {
    static const std::regex image(patternImage);
    std::string working = source;
    bool found = false;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), image); it != std::sregex_iterator(); ++it) {
        found = true;
        const std::string match = it->str();
        // The opening tag has 7 characters and the closing one 8, so a 27-character match holds a
        // 12-character URL from offset 7. A tag with nothing inside still becomes a placeholder,
        // with an empty URL.
        const std::string url = match.substr(7, match.size() - 7 - 8);
        ReplaceAll(working, match, stringBlank + url + ">");
    }
    return {working, found};
}

std::vector<std::pair<std::string, std::string>> NoticeImageMarkup::Placeholders(const std::string& text) {
    // Compiled on the first call and reused, so that call has to come after patternBlank is
    // initialised.
    static const std::regex blank(patternBlank);
    std::vector<std::pair<std::string, std::string>> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), blank); it != std::sregex_iterator(); ++it) {
        const std::string match = it->str();
        // The prefix has 39 characters and the closing bracket is one more: a 52-character
        // placeholder yields a 12-character URL.
        out.emplace_back(match, match.substr(stringBlank.size(), match.size() - stringBlank.size() - 1));
    }
    return out;
}

std::string NoticeImageMarkup::FinalTag(const std::string& name) {
    return "<sprite=\"EmojiNotice\" name=\"" + name + "\">";
}

// ---------------------------------------------------------------- the login notice's downloader

TextImageDownloader::TextImageDownloader() : TextImageDownloader(std::string()) {}

// A given path gets its slash here, so callers pass it without one. The folder must be set before
// the clean-up, which reads it.
TextImageDownloader::TextImageDownloader(const std::string& path) {
    imagePath = LuaFramework::Util::DataPath() + (path.empty() ? std::string("imageCache/") : path + "/");
    CleanOutDataNoticeImage();
}

void TextImageDownloader::CleanOutDataNoticeImage() const {
    const std::time_t now = std::time(nullptr);
    // The test returns true for a file that is to go. The moment is taken once, so every file is
    // measured against the same one.
    DownloadFileHelper::DeleteOutdated(imagePath, [now](std::time_t written) {
        std::tm local{};
        localtime_r(&written, &local);
        // mktime normalises the overflow: December rolls into the next January, and 31 January
        // becomes 2 or 3 March. The -1 lets it work out daylight saving for the shifted date.
        local.tm_mon += 1;
        local.tm_isdst = -1;
        return std::mktime(&local) < now;
    });
}

bool TextImageDownloader::ClearAtlas() {
    RuntimeAtlas::Atlas* atlas = HookedAtlas();
    if (!atlas) {
        engine::Log::Error("【TextImageDownloader】no hooked runtime atlas to clear");
        return false;
    }
    atlas->Clear(true);
    return true;
}

void TextImageDownloader::CreateFile(const std::string& file, const std::vector<uint8_t>& content) {
    // The view carries its length, so zero bytes inside a picture do not cut it short.
    LuaFramework::Util::CreateFile(file,
                                   std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

// The text is taken by value because the routine outlives the caller's string while it is
// suspended.
engine::Routine TextImageDownloader::DownloadImage(std::string source, CompleteFn onCompelete) {
    std::string result = source;
    bool replaced = false;
    const std::string folder = imagePath;
    // The sources live until the atlas has copied them.
    std::vector<std::shared_ptr<engine::TextureSprite>> pictures;
    for (const auto& [match, url] : NoticeImageMarkup::Placeholders(source)) {
        const std::string name = DownloadFileHelper::GetFileNameFromUrl(url);
        if (!CheckedName(name, url)) continue;
        const std::string path = folder + name;
        std::shared_ptr<engine::TextureSprite> sprite;
        if (engine::Files::FileExists(path)) {
            auto decoded = std::make_shared<std::shared_ptr<engine::TextureSprite>>();
            DownloadFileHelper::ReadCached(path, url, DownloadFileHelper::PictureAcceptance(name, decoded),
                                           "【TextImageDownloader】");
            sprite = *decoded;
        }
        // Reached both without a cached file and with one that gave no picture; either way it is
        // downloaded.
        if (!sprite) {
            std::vector<std::string> baseUrls;
            std::string file;
            DownloadFileHelper::ResolveUrl(url, baseUrls, file);
            if (baseUrls.empty()) {
                engine::Log::Warning("[DownloadAndWriteToFile]no web server address for " + url);
                continue;
            }
            auto downloader = std::make_shared<HttpDownloader>(baseUrls);
            downloader->SetMaxBytes(DownloadFileHelper::kMaxPictureBytes);
            imageDownloader = downloader;
            // Only an empty error leaves this loop, so later pictures, the build and the callback
            // wait for this one.
            for (;;) {
                co_await downloader->Download(file, 10);
                if (downloader->error.empty()) break;
                engine::Log::Warning("[DownloadAndWriteToFile]" + url + ": " + downloader->error);
            }
            std::string why;
            sprite =
                DownloadFileHelper::DecodeSprite(downloader->bytes, name, DownloadFileHelper::kMaxPictureSide, &why);
            if (!sprite) {
                engine::Log::Error("【TextImageDownloader】图片下载错误,地址= :" + url + " (" + why + ")");
                continue;
            }
            // Written only after decoding succeeded, so a reply that is no usable picture never
            // enters the cache here.
            CreateFile(path, downloader->bytes);
        }
        RuntimeAtlas::Atlas* atlas = HookedAtlas();
        // Ends the whole routine, not just this picture: no build and no callback follow.
        if (!atlas) {
            engine::Log::Error("【TextImageDownloader】no hooked runtime atlas for the picture " + name);
            co_return;
        }
        replaced = true;
        pictures.push_back(sprite);
        atlas->AddSprite(sprite.get(), name);
        // Rewrites every copy of this placeholder, so a repeated URL finds nothing more to replace
        // in its later turn.
        NoticeImageMarkup::ReplaceAll(result, match, NoticeImageMarkup::FinalTag(name));
    }
    // A text without placeholders also comes through here and is called back unchanged, with
    // replaced false.
    co_await engine::NextFrame();
    RuntimeAtlas::Atlas* atlas = HookedAtlas();
    if (!atlas) {
        engine::Log::Error("【TextImageDownloader】no hooked runtime atlas to build");
        co_return;
    }
    atlas->Build();
    co_await engine::NextFrame();
    if (onCompelete) onCompelete(result, replaced);
}

// ---------------------------------------------------------------- the scripts' component

void TextImageDownloaderHelper::Awake() {
    m_FileDownloader = std::make_unique<DownloadFileHelper>("imageCache", "", "");
    m_FileDownloader->CleanOutDataFile(30);
}

void TextImageDownloaderHelper::InitStringAndDownloadImage(const std::string& source, InitFn init_callback,
                                                           CompleteFn compelete_callback, bool isCleanCache) {
    // Covers a call that comes before the component has woken.
    if (!m_FileDownloader) Awake();
    if (isCleanCache) m_FileDownloader->CleanCachePath();
    auto [text, found] = InitString(source);
    // Runs before the routine starts, so the caller has the placeholder text before it can get the
    // final one.
    if (init_callback) init_callback(text, found);
    StartRoutine(DownloadTextImage(text, std::move(compelete_callback)));
}

engine::Routine TextImageDownloaderHelper::DownloadTextImage(std::string source, CompleteFn onCompelete) {
    // Shared with the completion lambdas, which are handed to the file downloader and write their
    // results here.
    auto result = std::make_shared<std::string>(source);
    auto replaced = std::make_shared<bool>(false);
    auto pictures = std::make_shared<std::vector<std::shared_ptr<engine::TextureSprite>>>();
    for (const auto& [match, url] : NoticeImageMarkup::Placeholders(source)) {
        auto decoded = std::make_shared<std::shared_ptr<engine::TextureSprite>>();
        DownloadFileHelper::CompleteFn onDone = [result, replaced, pictures, decoded, match = match, url = url](
                                                    bool ok, std::optional<DownloadFileHelper::Bytes>,
                                                    std::string name) {
            // A failed download returns before the name is checked; the placeholder stays and the
            // loop goes on.
            if (!ok || !CheckedName(name, url)) return;
            std::shared_ptr<engine::TextureSprite> sprite = *decoded;
            if (!sprite) return;
            *replaced = true;
            RuntimeAtlas::Atlas* atlas = HookedAtlas();
            if (!atlas) return;
            pictures->push_back(sprite);
            atlas->AddSprite(sprite.get(), name);
            NoticeImageMarkup::ReplaceAll(*result, match, NoticeImageMarkup::FinalTag(name));
        };
        // Awaited one by one, so the pictures are fetched in text order and the build comes after
        // the last.
        co_await m_FileDownloader->DoDownloadFile(
            url, onDone, true, false,
            DownloadFileHelper::PictureAcceptance(m_FileDownloader->CacheFileName(url), decoded));
    }
    co_await engine::NextFrame();
    RuntimeAtlas::Atlas* atlas = HookedAtlas();
    if (!atlas) co_return;
    atlas->Build();
    co_await engine::NextFrame();
    if (onCompelete) onCompelete(*result, *replaced);
}

void TextImageDownloaderHelper::ReplaceTexture(engine::SceneObject* obj, std::function<void()> cb) {
    // Held by handle, because the object may be destroyed during the frame's wait.
    StartRoutine(DoReplaceTexture(engine::Handle<engine::SceneObject>(obj), std::move(cb)));
}

engine::Routine TextImageDownloaderHelper::DoReplaceTexture(engine::Handle<engine::SceneObject> obj,
                                                            std::function<void()> cb) {
    co_await engine::NextFrame();
    if (engine::SceneObject* root = obj.Get()) {
        for (engine::RichTextSubMesh* sub : root->GetComponentsInChildren<engine::RichTextSubMesh>(true)) {
            RuntimeAtlas::Atlas* atlas = HookedAtlas();
            // Sub meshes without a sprite asset keep their texture.
            if (!sub->spriteAsset || !atlas) continue;
            const engine::Handle<engine::Texture> texture(atlas->MainTexture());
            sub->materialMainTexture = texture;
            sub->canvasTexture = texture;
        }
    }
    co_await engine::NextFrame();
    // Called even when the object is gone, so a waiting script goes on.
    if (cb) cb();
}

void TextImageDownloaderHelper::ClearAtlas() {
    if (RuntimeAtlas::Atlas* atlas = HookedAtlas()) atlas->Clear(true);
}

void RegisterImageDownloadComponents(engine::ComponentRegistry& registry) {
    engine::fields::Add<TextImageDownloaderHelper>(registry, "TextImageDownloaderHelper");
}

YARV_LUA_PUBLISH(TextImageDownloaderHelper) {
    using H = TextImageDownloaderHelper;
    engine::LuaClass<H>("TextImageDownloaderHelper")
        .Method("InitStringAndDownloadImage", &H::InitStringAndDownloadImage)
        .Method("ReplaceTexture", &H::ReplaceTexture)
        .Method("ClearAtlas", &H::ClearAtlas)
        .Method("Awake", &H::Awake);
}

}  // namespace YarvGame::Network
