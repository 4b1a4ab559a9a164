/*
 * Checks the process-wide platform description and the start-up and shutdown of file access, which
 * set the data folders and open the preferences store. Start-up creates the data folder, but the
 * package folder must already exist. Readers of the platform description get a snapshot that later
 * replacements do not touch.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "tests/support/TempDir.h"

namespace {

class PlatformTest : public ::testing::Test {
protected:
    // Both stores outlive a test, so they are cleared here or the next test would see these
    // folders and values.
    void TearDown() override {
        engine::PlayerPrefs::Reset();
        engine::Platform::Reset();
    }
};

TEST_F(PlatformTest, PresentsTheTargetPhoneByDefault) {
    auto info = engine::Platform::Info();
    EXPECT_EQ(info->platformName, "Android");
    EXPECT_TRUE(info->isMobilePlatform);
    EXPECT_FALSE(info->isEditor);
    EXPECT_EQ(engine::Platform::PersistentDataPath(), "");
}

TEST_F(PlatformTest, InitializeIoTakesTheFoldersAndOpensPreferences) {
    testsupport::TempDir dir;
    dir.Write("pkg/x.json", "{}");
    // The trailing slash is dropped from the stored path, and the missing parent folders are
    // created.
    const std::string data = (dir / "data/nested/").string();
    engine::InitializeIo((dir / "pkg").string(), data);
    EXPECT_EQ(engine::Platform::PersistentDataPath(), (dir / "data/nested").string());
    EXPECT_EQ(engine::Platform::StreamingAssetsPath(), (dir / "pkg").string());
    EXPECT_TRUE(engine::Files::DirectoryExists(data));
    EXPECT_EQ(engine::PlayerPrefs::FilePath(), (dir / "data/nested/player_prefs.json").string());

    engine::PlayerPrefs::SetInt("k", 3);
    engine::ShutdownIo();
    // Nothing called Save, so the file exists because the shutdown wrote the pending value.
    EXPECT_TRUE(engine::Files::FileExists((dir / "data/nested/player_prefs.json").string()));
}

TEST_F(PlatformTest, BadFoldersAreReportedWithTheirName) {
    testsupport::TempDir dir;
    dir.Write("file", "x");
    try {
        engine::InitializeIo((dir / "missing").string(), (dir / "data").string());
        // Reached only if the call did not throw.
        FAIL();
    } catch (const engine::IOException& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
    }
    // "file" is a plain file, so the data folder cannot be created under it.
    EXPECT_THROW(engine::InitializeIo(dir.str(), (dir / "file/data").string()), engine::IOException);
}

TEST_F(PlatformTest, SnapshotsSurviveReplacement) {
    auto before = engine::Platform::Info();
    // Edits a copy; the shared description changes only through Set.
    engine::PlatformInfo changed = *before;
    changed.deviceModel = "Other";
    engine::Platform::Set(changed);
    EXPECT_EQ(before->deviceModel, "Yarv Reference Phone");
    EXPECT_EQ(engine::Platform::Info()->deviceModel, "Other");
    engine::Platform::Reset();
    EXPECT_EQ(engine::Platform::Info()->deviceModel, "Yarv Reference Phone");
}

}  // namespace
