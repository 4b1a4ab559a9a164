// The render-texture dump: numbered JPEG files under the data folder, nothing without one, nothing in a
// build without the developer switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/World.h"
#include "engine/image/Image.h"
#include "engine/io/Platform.h"
#include "engine/render/CpuRenderTexture.h"
#include "engine/render/RenderTexture.h"
#include "render/distortion/ZqRenderingUtils.h"

namespace {

using YarvGame::Rendering::ZqRenderingUtils;
namespace fs = std::filesystem;

// Gives each test an empty folder of its own as the data path and removes it afterwards.
class SaveRTTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir_ = fs::temp_directory_path() / ("yarv_save_rt_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        engine::PlatformInfo info;
        info.persistentDataPath = dir_.string();
        engine::Platform::Set(info);
        // The number of the next file is a static, so it has to start at 1 again for the names
        // below to hold.
        ZqRenderingUtils::index = 1;
    }
    void TearDown() override {
        engine::Platform::Reset();
        engine::World::Reset();
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

#ifdef YARV_DEVELOPER_SWITCHES

TEST_F(SaveRTTest, DumpsNumberedJpegsUnderTheDataFolder) {
    auto* target = engine::CpuRenderTexture::GetTemporary(4, 2);
    // Four bytes per pixel: setting the first and the last makes all 8 pixels opaque red.
    for (size_t i = 0; i < target->pixels().size(); i += 4) {
        target->pixels()[i] = 255;
        target->pixels()[i + 3] = 255;
    }
    auto* other = engine::CpuRenderTexture::GetTemporary(1, 1);
    engine::CpuGraphics::SetActiveTarget(other);
    const std::string first = ZqRenderingUtils::SaveRT(target);
    EXPECT_EQ(engine::CpuGraphics::ActiveTarget(), other);  // the previous target is back
    EXPECT_EQ(first, (dir_ / "TempTexture" / "temp1.jpg").string());
    // A pipeline texture goes through the same counter, so its file is number 2.
    auto* pipeline = engine::RenderTexturePool::GetTemporary(8, 8);
    EXPECT_EQ(ZqRenderingUtils::SaveRT(pipeline), (dir_ / "TempTexture" / "temp2.jpg").string());
    EXPECT_EQ(ZqRenderingUtils::index, 3);
    // The files must go under the data path and not into a folder relative to the working
    // directory.
    EXPECT_FALSE(fs::exists("TempTexture/temp1.jpg"));

    std::ifstream in(first, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::Image image;
    std::string error;
    ASSERT_TRUE(engine::DecodeImage(bytes, image, error)) << error;
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 2);
    // JPEG is lossy, so the red and green values are held to bounds instead of exactly 255 and 0.
    EXPECT_GT(image.rgba[0], 200);
    EXPECT_LT(image.rgba[1], 60);

    // A null texture and a missing data path both give an empty name and leave the counter at 3,
    // so a failed dump uses up no number.
    EXPECT_EQ(ZqRenderingUtils::SaveRT(nullptr), "");
    engine::Platform::Reset();
    EXPECT_EQ(ZqRenderingUtils::SaveRT(target), "");
    EXPECT_EQ(ZqRenderingUtils::index, 3);
}

#else

TEST_F(SaveRTTest, WritesNothingWithoutTheDeveloperSwitches) {
    auto* target = engine::CpuRenderTexture::GetTemporary(4, 2);
    EXPECT_EQ(ZqRenderingUtils::SaveRT(target), "");
    // The folder itself must not appear either, not just the file.
    EXPECT_FALSE(fs::exists(dir_ / "TempTexture"));
}

#endif

}  // namespace
