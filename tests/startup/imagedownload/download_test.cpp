// Cached file downloads and the notice-picture downloaders against nginx on loopback: cache names and
// hits, ageing out, relative addresses under the located group, placeholders replaced by packed
// pictures, and names from addresses that cannot become files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assets/bundle/AssetBundleManager.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/routine/Routine.h"
#include "engine/ui/RichTextAssets.h"
#include "engine/ui/Text.h"
#include "startup/imagedownload/DownloadFileHelper.h"
#include "startup/imagedownload/TextImageDownloader.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "tests/net/http/FrameLoop.h"
#include "tests/support/TempDir.h"
#include "tests/support/images/ImageBytes.h"
#include "tests/support/nginx/NginxServer.h"
#include "ui_widgets/atlas/UIRuntimeAtlas.h"
#include "ui_widgets/atlas/UIToolsSprites.h"

namespace {

namespace fs = std::filesystem;
using testsupport::NginxServer;
using YarvGame::Network::DownloadFileHelper;
using YarvGame::Network::NoticeImageMarkup;
using YarvGame::Network::TextImageDownloader;
using YarvGame::Network::TextImageDownloaderHelper;
using YarvGame::StartUp::Version::VersionLocationAndUpdate;
using YarvGame::UIWidgets::UIRuntimeAtlas;
using YarvGame::UIWidgets::UIToolsSprites;
namespace ab = YarvGame::AssetBundleModule;

// Tests compare a cached file with a second call for the same size, so the encoder has to give
// equal bytes for equal sizes. A string suits both WriteFile and the comparison with ReadAllBytes.
std::string Png(int w, int h) {
    auto bytes = testsupport::EncodePng(w, h);
    return std::string(bytes.begin(), bytes.end());
}

class DownloadTest : public ::testing::Test {
protected:
    // One nginx serves the whole suite, so its files and access log carry over from test to test.
    // Tests that count requests therefore keep to a path prefix of their own, such as /late/ or
    // /c/; a new test should do the same.
    static void SetUpTestSuite() { server = new NginxServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        engine::World::Reset();
        engine::RichTextRegistry::Reset();
        engine::PlatformInfo info;
        info.isMobilePlatform = true;
        // The temporary directory belongs to the fixture object, so every test starts with an
        // empty cache.
        info.persistentDataPath = data.str();
        engine::Platform::Set(info);
        ab::AssetBundleManager::instance =
            engine::SceneObject::Create("AssetBundleManager")->AddComponent<ab::AssetBundleManager>();
        // Ends in a slash, so tests append the bare cache name. The directory is not created here;
        // some tests rely on its absence.
        cache = data.str() + "/duror/imageCache/";
    }
    void TearDown() override {
        // The located group and the web server list are static, and would otherwise redirect
        // relative addresses in later tests.
        VersionLocationAndUpdate::ResetStore();
        // Routines started by a test hold callbacks that capture its locals by reference. Those
        // locals are gone by now, so no routine may be resumed after this point.
        engine::RoutineScheduler::Reset();
        engine::World::Reset();
        engine::RichTextRegistry::Reset();
        engine::Platform::Reset();
    }
    // The hooked atlas with the notice sprite asset.
    UIRuntimeAtlas* Hook() {
        auto* atlas = engine::SceneObject::Create("Notice")->AddComponent<UIRuntimeAtlas>();
        // The size is a bound that a test depends on: a picture 300 wide cannot fit. The fields
        // are filled in before Init, and spriteAssetName is the name that later appears in the
        // finished sprite tags.
        atlas->Size = {256, 256};
        atlas->useSpriteAsset = true;
        atlas->spriteAssetName = "EmojiNotice";
        atlas->Init();
        UIToolsSprites::HookAtlas = engine::Handle<UIRuntimeAtlas>(atlas);
        return atlas;
    }
    template <class Pred>
    bool Pump(Pred done, int maxFrames = 400) {
        // The condition is tested before each frame, so one that already holds costs nothing. Each
        // round moves the network first and then the routines, which can thus pick up a download
        // that has just finished. The default of 400 frames of 0.05 gives 20 of frame time before
        // giving up.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            loop.Frame(0.05f, 2);
            engine::RoutineScheduler::ResumeAll();
        }
        // Tested once more, since the last frame may have fulfilled it.
        return done();
    }
    // The paths asked for under `prefix`, once nginx has written every line (it logs after answering).
    std::vector<std::string> Requested(const std::string& prefix) const {
        auto log = server->AccessLog();
        // The log counts as settled after five reads in a row of the same size, 40 ms apart, so
        // about 200 ms at best; a new line sets the count back to 0. The limit of 100 reads ends
        // the wait after about 4 s even if lines keep coming.
        for (int quiet = 0, i = 0; quiet < 5 && i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            auto again = server->AccessLog();
            quiet = again.size() == log.size() ? quiet + 1 : 0;
            log = std::move(again);
        }
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start, so "/n/" does not pick up
        // "/notice/a.png".
        for (const auto& a : log)
            if (a.uri.rfind(prefix, 0) == 0) out.push_back(a.uri);
        return out;
    }

    static NginxServer* server;
    testsupport::TempDir data;
    std::string cache;
    httptest::FrameLoop loop;
};
NginxServer* DownloadTest::server = nullptr;

TEST_F(DownloadTest, TheFileNameWithoutExtensionIsTheCacheName) {
    struct Case {
        const char* url;
        const char* name;
    };
    for (const Case& c : {Case{"http://h/notice/banner.png", "banner"}, Case{"a.b.c", "a.b"},
                          Case{"http://h/img", "img"}, Case{"host.com/x", "x"}, Case{"http://h.x/..png", "."}})
        EXPECT_EQ(DownloadFileHelper::GetFileNameFromUrl(c.url), c.name) << c.url;
    // "." and ".." name directories and "/abs" is an absolute path, so none of them can be a file
    // inside the cache. A double quote would also end the name attribute of a sprite tag too
    // early.
    for (const char* bad : {".", "..", "a\"b", "", "/abs"}) EXPECT_FALSE(DownloadFileHelper::IsSafeName(bad)) << bad;
    EXPECT_TRUE(DownloadFileHelper::IsSafeName("e-1f600"));
}

TEST_F(DownloadTest, TwoAddressesOfOneNameShareTheCacheFile) {
    const std::string first = Png(3, 2);
    server->WriteFile("dl/a/logo.png", first);
    // Other bytes under the same name: both addresses reduce to "logo", as neither directory nor
    // extension is part of the cache name.
    server->WriteFile("dl/b/logo.jpg", Png(5, 5));
    DownloadFileHelper helper("imageCache", "", "");
    std::shared_ptr<engine::TextureSprite> sprite;
    std::optional<bool> shown;
    helper.DownloadImg(
        server->Url("dl/a/logo.png"),
        [&](bool ok, std::shared_ptr<engine::TextureSprite> s) {
            shown = ok;
            sprite = s;
        },
        true, false, false);
    ASSERT_TRUE(Pump([&] { return shown.has_value(); }));
    ASSERT_TRUE(*shown);
    ASSERT_NE(sprite, nullptr);
    // The rectangle holds x, y, width and height, so the last two are the 3 x 2 of the picture.
    EXPECT_EQ(sprite->rect, glm::vec4(0, 0, 3, 2));
    EXPECT_EQ(sprite->pivot, glm::vec2(0, 0));
    // The cache keeps the bytes as they were received, not a re-encoded picture.
    EXPECT_EQ(engine::Files::ReadAllBytes(cache + "logo"), first);

    std::optional<std::string> second;
    helper.DownloadFileToByte(
        server->Url("dl/b/logo.jpg"),
        [&](bool ok, std::optional<std::vector<uint8_t>> bytes, std::string name) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(name, "logo");
            // Missing bytes become an empty string, so the pump below still ends and the
            // comparison reports the failure.
            second = bytes ? std::string(bytes->begin(), bytes->end()) : "";
        },
        true, false);
    ASSERT_TRUE(Pump([&] { return second.has_value(); }));
    EXPECT_EQ(*second, first) << "served from the cache";
    // Has to be checked before the forced save, which does ask for this address.
    EXPECT_EQ(Requested("/dl/b/"), std::vector<std::string>{});

    // A forced save fetches again and replaces the copy.
    std::optional<bool> saved;
    helper.DownloadFileToByte(
        server->Url("dl/b/logo.jpg"), [&](bool ok, std::optional<std::vector<uint8_t>>, std::string) { saved = ok; },
        false, true);
    ASSERT_TRUE(Pump([&] { return saved.has_value(); }));
    // The address says .jpg but the body is a PNG; it is stored unchanged under the shared name.
    EXPECT_EQ(engine::Files::ReadAllBytes(cache + "logo"), Png(5, 5));

    // Bytes that are no picture and a missing file both fail.
    server->WriteFile("dl/text.png", "not a picture");
    // An entry is false only if the flag is false and no sprite came, so one vector checks both.
    // The two downloads may finish in either order, since the same result is expected of each.
    std::vector<bool> results;
    for (const char* path : {"dl/text.png", "dl/missing.png"})
        helper.DownloadImg(
            server->Url(path), [&](bool ok, std::shared_ptr<engine::TextureSprite> s) { results.push_back(ok || s); },
            false, false, false);
    ASSERT_TRUE(Pump([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<bool>{false, false}));
}

TEST_F(DownloadTest, OutdatedFilesAreDeletedAndTheRestKept) {
    DownloadFileHelper helper("ageing", "", "");
    // Creates the cache directory along with the subdirectory.
    fs::create_directories(helper.cachePath() + "sub");
    const auto now = fs::file_time_type::clock::now();
    // One day either side of the limit of 30 passed below. The files are backdated, so their age
    // is taken from the last write time.
    for (auto [name, days] : {std::pair{"old", 31}, std::pair{"young", 29}}) {
        engine::Files::AtomicWrite(helper.cachePath() + name, "x");
        fs::last_write_time(helper.cachePath() + name, now - std::chrono::hours(24 * days));
    }
    helper.CleanOutDataFile(30);
    EXPECT_FALSE(fs::exists(helper.cachePath() + "old"));
    EXPECT_TRUE(fs::exists(helper.cachePath() + "young"));
    // Files go whatever their age, but subdirectories stay.
    helper.CleanCachePath();
    EXPECT_FALSE(fs::exists(helper.cachePath() + "young"));
    EXPECT_TRUE(fs::exists(helper.cachePath() + "sub"));
}

TEST_F(DownloadTest, ARelativeAddressIsFetchedUnderTheLocatedGroupFromEachWebServer) {
    // Only the second server has the file, so the download succeeds only if the first failure
    // leads on to the next address.
    server->WriteFile("web2/g1/notice/a.png", Png(2, 2));
    VersionLocationAndUpdate::locatedGroup.emplace();
    VersionLocationAndUpdate::locatedGroup->group = "g1";
    // The order of the list is the order of the attempts. Each address is built as server, group,
    // then path: "web2/" with "g1" and "/notice/a.png" gives /web2/g1/notice/a.png.
    VersionLocationAndUpdate::webServerUrls = std::vector<std::string>{server->Url("web1/"), server->Url("web2/")};
    // The second argument goes in front of the cache name, so a.png is handed back as "head_a".
    DownloadFileHelper helper("imageCache", "head_", "");
    std::optional<std::string> name;
    helper.DownloadFileToByte(
        "/notice/a.png",
        [&](bool ok, std::optional<std::vector<uint8_t>>, std::string n) {
            EXPECT_TRUE(ok);
            name = n;
        },
        false, false);
    ASSERT_TRUE(Pump([&] { return name.has_value(); }));
    EXPECT_EQ(*name, "head_a");
    EXPECT_EQ(Requested("/web"), (std::vector<std::string>{"/web1/g1/notice/a.png", "/web2/g1/notice/a.png"}));
}

TEST_F(DownloadTest, PicturesByAtlasComeBackAsPackedSprites) {
    server->WriteFile("atl/one.png", Png(4, 4));
    server->WriteFile("atl/two.png", Png(6, 3));
    UIRuntimeAtlas* hook = Hook();
    DownloadFileHelper helper("imageCache", "", "");
    std::optional<std::vector<engine::Handle<engine::TextureSprite>>> sprites;
    bool complete = false;
    // The missing picture is put in the middle on purpose: its slot must stay in the result as an
    // empty handle, so that the sprites still line up with the addresses.
    helper.DownloadImgByAtlas(
        {server->Url("atl/one.png"), server->Url("atl/missing.png"), server->Url("atl/two.png")},
        [&](bool ok, std::vector<engine::Handle<engine::TextureSprite>> s) {
            complete = ok;
            sprites = s;
        },
        false, false, "n_");
    ASSERT_TRUE(Pump([&] { return sprites.has_value(); }));
    EXPECT_TRUE(complete) << "the last address's result";
    ASSERT_EQ(sprites->size(), 3u);
    // The last argument, "n_", goes before the file name to form the sprite name. The check for
    // null that follows is needed because two nulls would also compare equal here.
    EXPECT_EQ((*sprites)[0].Get(), hook->Atlas()->GetSprite("n_one"));
    EXPECT_NE((*sprites)[0].Get(), nullptr);
    EXPECT_EQ((*sprites)[1].Get(), nullptr);
    // z is the width, 6 for two.png, which shows that the third slot holds the third picture.
    EXPECT_EQ((*sprites)[2].Get()->rect.z, 6.0f);
}

TEST_F(DownloadTest, OneTagTwiceIsFetchedOnceAndBothPlaceholdersReplaced) {
    server->WriteFile("notice/a.png", Png(8, 8));
    UIRuntimeAtlas* hook = Hook();
    auto* helper = engine::SceneObject::Create("Helper")->AddComponent<TextImageDownloaderHelper>();
    const std::string url = server->Url("notice/a.png");
    const std::string tag = "<image>" + url + "</image>";
    std::optional<std::pair<std::string, bool>> init, done;
    helper->InitStringAndDownloadImage(
        "x" + tag + "y" + tag, [&](std::string t, bool found) { init.emplace(t, found); },
        [&](std::string t, bool replaced) { done.emplace(t, replaced); }, false);
    // No frame has run yet: the first callback must come before InitStringAndDownloadImage
    // returns, so that a text with blanks can be shown at once.
    ASSERT_TRUE(init);
    // The placeholder still carries the address, which is how the finished download finds the
    // places to fill in.
    const std::string blank = NoticeImageMarkup::stringBlank + url + ">";
    EXPECT_EQ(*init, std::pair("x" + blank + "y" + blank, true));
    ASSERT_TRUE(Pump([&] { return done.has_value(); }));
    const std::string final = "<sprite=\"EmojiNotice\" name=\"a\">";
    EXPECT_EQ(*done, std::pair("x" + final + "y" + final, true));
    // Two placeholders but one request, since equal addresses are fetched once.
    EXPECT_EQ(Requested("/notice/"), std::vector<std::string>{"/notice/a.png"});
    EXPECT_NE(hook->Atlas()->GetSprite("a"), nullptr);
    EXPECT_GE(hook->spriteAsset->FindSpriteInfo("a"), 0);

    // The sprite sub-meshes of a label draw from the rebuilt atlas.
    auto* label = engine::SceneObject::Create("Label");
    // The sub-mesh hangs below the label and uses the atlas's sprite asset; ReplaceTexture is
    // given only the label and has to reach it from there.
    auto* sub = engine::SceneObject::Create("Sub", label->transform())->AddComponent<engine::RichTextSubMesh>();
    sub->spriteAsset = hook->spriteAsset;
    bool replacedTextures = false;
    helper->ReplaceTexture(label, [&] { replacedTextures = true; });
    ASSERT_TRUE(Pump([&] { return replacedTextures; }));
    EXPECT_EQ(sub->canvasTexture.Get(), hook->Atlas()->MainTexture());

    // Without tags: the text as it was, false, and still a call back.
    done.reset();
    helper->InitStringAndDownloadImage(
        "plain", nullptr, [&](std::string t, bool r) { done.emplace(t, r); }, false);
    ASSERT_TRUE(Pump([&] { return done.has_value(); }));
    EXPECT_EQ(*done, std::pair(std::string("plain"), false));
}

TEST_F(DownloadTest, ANameThatCannotBeAFileKeepsItsPlaceholder) {
    // The file does exist on the server, so a failed request cannot explain the result. The name
    // comes out as ".", which IsSafeName refuses.
    server->WriteFile("n/..png", Png(2, 2));
    Hook();
    auto* helper = engine::SceneObject::Create("Helper")->AddComponent<TextImageDownloaderHelper>();
    engine::ScopedLogCapture log;
    std::optional<std::pair<std::string, bool>> done;
    const std::string url = server->Url("n/..png");
    helper->InitStringAndDownloadImage(
        "<image>" + url + "</image>", nullptr, [&](std::string t, bool r) { done.emplace(t, r); }, false);
    ASSERT_TRUE(Pump([&] { return done.has_value(); }));
    EXPECT_EQ(*done, std::pair(NoticeImageMarkup::stringBlank + url + ">", false));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, url));
    // The refusal comes before the network: nothing was asked for.
    EXPECT_EQ(Requested("/n/"), std::vector<std::string>{});
    // With the dot appended this path is the cache directory itself, so the directory must not
    // have been created either.
    EXPECT_FALSE(fs::exists(cache + "."));
}

TEST_F(DownloadTest, TheNoticeDownloaderFetchesUntilThePictureArrivesThenUsesItsCache) {
    UIRuntimeAtlas* hook = Hook();
    const std::string url = server->Url("late/pic.png");
    auto [text, found] = NoticeImageMarkup::InitString("see <image>" + url + "</image>");
    ASSERT_TRUE(found);
    TextImageDownloader downloader;
    // The same directory that a helper built with "imageCache" uses, so the two share their cached
    // files.
    EXPECT_EQ(downloader.imagePath, cache);
    std::optional<std::pair<std::string, bool>> done;
    // Only its address matters, as the owner under which the scheduler runs the routine.
    static int host;
    engine::RoutineScheduler::Start(&host,
                                    downloader.DownloadImage(text, [&](std::string t, bool r) { done.emplace(t, r); }));
    // The first size check is cheap and keeps Requested, which sleeps for about 200 ms or more,
    // from running on every frame. It counts the whole suite's log, so the second check has to
    // decide.
    ASSERT_TRUE(Pump([&] { return server->AccessLog().size() >= 2 && Requested("/late/").size() >= 2; }))
        << "asked again after a failure";
    EXPECT_FALSE(done);
    // Appears only after two failed attempts, so the success below must come from a later retry.
    server->WriteFile("late/pic.png", Png(4, 2));
    ASSERT_TRUE(Pump([&] { return done.has_value(); }));
    EXPECT_EQ(*done, std::pair(std::string("see <sprite=\"EmojiNotice\" name=\"pic\">"), true));
    EXPECT_EQ(engine::Files::ReadAllBytes(cache + "pic"), Png(4, 2));
    EXPECT_NE(hook->Atlas()->GetSprite("pic"), nullptr);

    // Empties the atlas but not the disk, so the second run can only get the picture back from the
    // cached file.
    ASSERT_TRUE(TextImageDownloader::ClearAtlas());
    EXPECT_EQ(hook->Atlas()->GetSprite("pic"), nullptr);
    // Counted before the second run; an unchanged count afterwards proves that the server was not
    // asked.
    const size_t cached = Requested("/late/").size();
    done.reset();
    engine::RoutineScheduler::Start(&host,
                                    downloader.DownloadImage(text, [&](std::string t, bool r) { done.emplace(t, r); }));
    ASSERT_TRUE(Pump([&] { return done.has_value(); }));
    EXPECT_TRUE(done->second);
    EXPECT_EQ(Requested("/late/").size(), cached);
}

// What a broken or hostile web server may answer for a picture: each refused with one line naming the address
// and the bound, handed over as no picture and never cached; once the server is mended it is fetched again.
TEST_F(DownloadTest, PicturesBeyondTheBoundsOrBrokenAreRefusedWithALineAndNeverCached) {
    struct Case {
        const char* file;
        std::string body;
        const char* line;
    };
    // Each body breaks a different bound: one byte over the limit of 8388608, a width of 5000
    // where 4096 is allowed, and a PNG cut after 60 bytes. A PNG's signature and header take 33
    // bytes, so the last one still states its size but lacks the rest of its data.
    const Case cases[] = {
        {"big.png", std::string(DownloadFileHelper::kMaxPictureBytes + 1, 'x'),
         "the body is larger than 8388608 bytes"},
        {"wide.png", Png(5000, 2), "image is 5000 x 2 pixels, beyond 4096 x 4096"},
        {"broken.png", Png(16, 16).substr(0, 60), "refused, not cached"},
    };
    DownloadFileHelper helper("imageCache", "", "");
    for (const Case& c : cases) {
        server->WriteFile(std::string("bad/") + c.file, c.body);
        const std::string url = server->Url(std::string("bad/") + c.file);
        // A new capture for each case, so the single warning expected below belongs to this
        // picture alone.
        engine::ScopedLogCapture log;
        std::optional<bool> ok;
        std::shared_ptr<engine::TextureSprite> sprite;
        helper.DownloadImg(
            url,
            [&](bool complete, std::shared_ptr<engine::TextureSprite> s) {
                ok = complete;
                sprite = s;
            },
            true, false, false);
        ASSERT_TRUE(Pump([&] { return ok.has_value(); })) << c.file;
        EXPECT_FALSE(*ok) << c.file;
        EXPECT_EQ(sprite, nullptr) << c.file;
        const auto lines = log->Texts(engine::LogLevel::Warning);
        ASSERT_EQ(lines.size(), 1u) << c.file;
        EXPECT_NE(lines[0].find(url), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
        // Either state is accepted, because the directory may not have been created when nothing
        // was saved.
        EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache)) << c.file << " was cached";
    }
    // Same address, now with a whole picture: a refusal must not be remembered.
    server->WriteFile("bad/broken.png", Png(16, 16));
    std::shared_ptr<engine::TextureSprite> mended;
    helper.DownloadImg(
        server->Url("bad/broken.png"), [&](bool, std::shared_ptr<engine::TextureSprite> s) { mended = s; }, true, false,
        false);
    ASSERT_TRUE(Pump([&] { return mended != nullptr; }));
    // One request for the refused body and one for the mended file.
    EXPECT_EQ(Requested("/bad/broken.png").size(), 2u);
    EXPECT_EQ(engine::Files::ReadAllBytes(cache + "broken"), Png(16, 16));
}

// A cached picture that no longer decodes (or was cached broken by an earlier build) is deleted and fetched
// again, by the scripts' downloads and by the login notice's downloader alike.
TEST_F(DownloadTest, ACachedPictureThatDoesNotDecodeIsDeletedAndFetchedAgain) {
    // The notice downloader packs its picture into the hooked atlas, so the atlas must be there
    // first.
    Hook();
    server->WriteFile("c/pic.png", Png(4, 4));
    server->WriteFile("c/note.png", Png(2, 2));
    // Created by hand because the bad copies are written before any downloader has run. They bear
    // the names without extension, under which the downloads look them up.
    fs::create_directories(cache);
    engine::Files::AtomicWrite(cache + "pic", "not a picture");
    engine::Files::AtomicWrite(cache + "note", "not a picture either");
    engine::ScopedLogCapture log;

    DownloadFileHelper helper("imageCache", "", "");
    std::shared_ptr<engine::TextureSprite> sprite;
    helper.DownloadImg(
        server->Url("c/pic.png"), [&](bool, std::shared_ptr<engine::TextureSprite> s) { sprite = s; }, true, false,
        false);
    ASSERT_TRUE(Pump([&] { return sprite != nullptr; }));
    // The bad copy is not just skipped but replaced by the fetched bytes.
    EXPECT_EQ(engine::Files::ReadAllBytes(cache + "pic"), Png(4, 4));

    TextImageDownloader downloader;
    auto [text, found] = NoticeImageMarkup::InitString("<image>" + server->Url("c/note.png") + "</image>");
    ASSERT_TRUE(found);
    std::optional<std::pair<std::string, bool>> done;
    static int host;
    engine::RoutineScheduler::Start(&host,
                                    downloader.DownloadImage(text, [&](std::string t, bool r) { done.emplace(t, r); }));
    ASSERT_TRUE(Pump([&] { return done.has_value(); }));
    EXPECT_TRUE(done->second);
    EXPECT_EQ(engine::Files::ReadAllBytes(cache + "note"), Png(2, 2));
    // One request each, in the order of the two downloads: the bad copy was not served, and the
    // first fetch was enough.
    EXPECT_EQ(Requested("/c/"), (std::vector<std::string>{"/c/pic.png", "/c/note.png"}));
    // One warning for each bad copy, from the helper and from the notice downloader.
    EXPECT_EQ(log->Count(engine::LogLevel::Warning), 2u);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "refused and deleted"));
}

// A picture the runtime atlas has no room for is named as it is dropped.
TEST_F(DownloadTest, APictureLargerThanTheAtlasIsDroppedWithALine) {
    Hook();
    // Far below the download bounds, so it arrives and decodes; only the width of 300 against the
    // atlas's 256 keeps it out.
    server->WriteFile("atl/huge.png", Png(300, 20));
    DownloadFileHelper helper("imageCache", "", "");
    engine::ScopedLogCapture log;
    std::optional<std::vector<engine::Handle<engine::TextureSprite>>> sprites;
    helper.DownloadImgByAtlas(
        {server->Url("atl/huge.png")}, [&](bool, std::vector<engine::Handle<engine::TextureSprite>> s) { sprites = s; },
        false, false, "n_");
    ASSERT_TRUE(Pump([&] { return sprites.has_value(); }));
    // The callback still comes, with an empty handle in the slot of the dropped picture.
    EXPECT_EQ((*sprites)[0].Get(), nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning,
                              "the picture \"n_huge\" (300 x 20) finds no room in the 256 x 256 atlas; dropped"));
}

}  // namespace
