// The package readers: a configuration file read and deserialised, textures decoded from PNG and JPEG,
// and failed reads raised with the path and the reason.

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "assets/resource/BundleConfigLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/common/Exceptions.h"
#include "engine/image/Image.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "tests/support/TempDir.h"
#include "tests/support/images/ImageBytes.h"

using YarvGame::BundleConfigLoader;
using YarvGame::BundleResourceLoader;

namespace {

// Encodes a w by h JPEG in memory with each sample at 128. Lossy compression hardly changes a flat
// grey, so a test can check a decoded pixel with a tolerance of 2.
std::vector<uint8_t> EncodeJpeg(int w, int h) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    // With a null buffer and a size of 0, jpeg_mem_dest allocates the memory itself and grows it
    // as needed. The caller then owns it, hence the std::free after the copy.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(size_t(w) * 3, 128);
    // jpeg_write_scanlines advances next_scanline, which ends the loop. The one grey row is reused
    // for the whole height.
    while (info.next_scanline < info.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    // Finishing flushes the last bytes and sets the final buffer and size, so the copy into `out`
    // has to come after it.
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// Points the process-wide platform info at a temporary package folder, and puts the old info back
// afterwards so that later tests don't read from a deleted folder.
class PackageReaders : public ::testing::Test {
protected:
    void SetUp() override {
        saved = *engine::Platform::Info();
        engine::PlatformInfo info = saved;
        info.streamingAssetsPath = dir.str();
        engine::Platform::Set(info);
    }
    void TearDown() override { engine::Platform::Set(saved); }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    testsupport::TempDir dir;
    engine::PlatformInfo saved;
};

// Pieces of `secret` long enough to give part of it away.
std::vector<std::string> Pieces(const std::string& secret) {
    // Slides a window of 6 characters over the secret: the 28-character key below gives 23
    // overlapping pieces. A secret shorter than 6 gives none, and a loop over the result would
    // then check nothing.
    std::vector<std::string> out;
    for (size_t at = 0; at + 6 <= secret.size(); ++at) out.push_back(secret.substr(at, 6));
    return out;
}

TEST_F(PackageReaders, ConfigurationIsReadAndDeserialisedAndOnlyItsPathLogged) {
    // Package files may hold credentials: none of a key's text reaches the log, read well or badly.
    const std::string key = "c2VjcmV0LWtleS0xMjM0NTY3OA==";
    // The key is a property name in the good file and a value in the broken one, so both places
    // are tried. The doubled comma after it is what breaks the second file.
    dir.Write("PkgCfg.json", R"({"a": 1, "b": 2, "secret_key": 7, ")" + key + R"(": 3})");
    dir.Write("Broken.json", R"({"a": 1, "password": ")" + key + R"(" ,,})");
    engine::ScopedLogCapture cap;
    auto cfg = BundleConfigLoader::LoadBundleConfig<std::map<std::string, int>>("PkgCfg.json");
    EXPECT_EQ(cfg.at("b"), 2);
    EXPECT_EQ(cfg.at(key), 3);
    EXPECT_TRUE(cap->Contains("加载包体配置成功，路径：" + dir.str() + "/PkgCfg.json"));
    std::string failure;
    try {
        BundleConfigLoader::LoadBundleConfig<std::map<std::string, int>>("Broken.json");
    } catch (const std::exception& e) {
        failure = e.what();
    }
    EXPECT_FALSE(failure.empty()) << "a broken file is an error";
    // The capture was opened before both reads, so this covers the log of the good one and the bad
    // one, and the exception text as well.
    for (const std::string& piece : Pieces(key)) {
        EXPECT_FALSE(cap->Contains(piece)) << piece;
        EXPECT_EQ(failure.find(piece), std::string::npos) << failure;
    }
    EXPECT_FALSE(cap->Contains("secret_key"));

    try {
        BundleConfigLoader::LoadBundleConfig<std::map<std::string, int>>("Missing.json");
        FAIL();
    } catch (const engine::IOException& e) {
        EXPECT_NE(std::string(e.what()).find("加载包体配置失败，路径：" + dir.str() + "/Missing.json，错误："),
                  std::string::npos);
    }
}

TEST_F(PackageReaders, TexturesTakeTheSizeOfTheirImage) {
    WriteBytes("logo.png", testsupport::EncodePng(3, 2));
    WriteBytes("splash.jpg", EncodeJpeg(5, 4));
    // Three ways to fail follow: a PNG signature with no valid chunks after it, a file that is no
    // image, and a file that was never written.
    dir.Write("broken.png", "\x89PNG\r\n\x1a\nnot really");
    dir.Write("text.png", "hello");

    auto png = BundleResourceLoader::LoadBundleTexture("logo.png");
    EXPECT_EQ(png->width(), 3);
    EXPECT_EQ(png->height(), 2);
    // 3 x 2 pixels at four bytes each make 24. Index 5 is then the green byte of the second pixel
    // (1 * 4 + 1).
    ASSERT_EQ(png->pixels().size(), 24u);
    EXPECT_EQ(png->pixels()[5], uint8_t(35));
    auto jpg = BundleResourceLoader::LoadBundleTexture("splash.jpg");
    EXPECT_EQ(jpg->width(), 5);
    EXPECT_EQ(jpg->height(), 4);
    EXPECT_NEAR(jpg->pixels()[0], 128, 2);
    // JPEG has no alpha channel, so the decoder has to fill the fourth byte as opaque.
    EXPECT_EQ(jpg->pixels()[3], 255);

    for (const char* bad : {"broken.png", "text.png", "absent.png"}) {
        try {
            BundleResourceLoader::LoadBundleTexture(bad);
            // ADD_FAILURE lets the loop go on to the remaining names, where FAIL would leave the
            // test.
            ADD_FAILURE() << bad;
        } catch (const engine::IOException& e) {
            EXPECT_NE(std::string(e.what()).find("加载包体图片失败，路径："), std::string::npos) << bad;
        }
    }
    // A truncated JPEG is refused, not read past its end.
    auto cut = EncodeJpeg(8, 8);
    // Only the first 20 bytes are handed to the decoder below, so the halved data must still hold
    // at least that many.
    cut.resize(cut.size() / 2);
    std::string error;
    engine::ImageTexture texture("t");
    EXPECT_FALSE(texture.LoadImage({cut.begin(), cut.begin() + 20}, error));
    EXPECT_EQ(texture.width(), 1) << "a failed decode keeps the 1x1 texture";
}

}  // namespace

namespace {

// There is no fixture here to restore the platform info. The checks are EXPECTs, not ASSERTs, so
// that a failed one still lets the test reach the final Set.
TEST(ClearCache, DeletesTheDownloadFolderAndRefusesWithoutADataFolder) {
    testsupport::TempDir dir;
    const engine::PlatformInfo saved = *engine::Platform::Info();
    engine::PlatformInfo info = saved;
    info.persistentDataPath = dir.str();
    engine::Platform::Set(info);
    dir.Write("Download/a.ab", "x");
    dir.Write("keep.txt", "y");
    EXPECT_TRUE(YarvGame::ResourceModule::ClearCache());
    EXPECT_FALSE(std::filesystem::exists(dir / "Download"));
    EXPECT_TRUE(std::filesystem::exists(dir / "keep.txt"));

    info.persistentDataPath = "";
    engine::Platform::Set(info);
    // Opened after the successful clear, so the warning can only come from the refused one.
    engine::ScopedLogCapture cap;
    EXPECT_FALSE(YarvGame::ResourceModule::ClearCache());
    EXPECT_TRUE(
        cap->Contains(engine::LogLevel::Warning, "Clear Cache Error:no persistent data folder is set,Continue!"));
    engine::Platform::Set(saved);
}

}  // namespace
