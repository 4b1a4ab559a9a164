// The scripts' utility library: files, markers, conversions, versions, scene lookups.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/World.h"
#include "engine/io/Files.h"
#include "engine/io/Platform.h"
#include "engine/script/LuaState.h"
#include "host/lua/Util.h"
#include "tests/support/TempDir.h"

namespace {

using LuaFramework::Util;

class UtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::PlatformInfo info;
        info.persistentDataPath = dir.str();
        engine::Platform::Set(info);
    }
    void TearDown() override {
        engine::Platform::Reset();
        engine::World::Reset();
    }
    testsupport::TempDir dir{"yarv-util"};
};

TEST_F(UtilTest, CreateFileMakesTheFolderAndReplacesAnOldFile) {
    const std::string file = (dir / "a/b/debug.json").string();
    Util::CreateFile(file, "first");
    EXPECT_EQ(engine::Files::ReadAllBytes(file), "first");
    Util::CreateFile(file, std::string("sec\0nd", 6));
    EXPECT_EQ(engine::Files::ReadAllBytes(file), std::string("sec\0nd", 6));
    // Nothing left beside it from the replace.
    EXPECT_EQ(engine::Files::ListFiles((dir / "a/b").string()), std::vector<std::string>{"debug.json"});
}

TEST_F(UtilTest, CreateFileThroughTheScriptsRaisesWhenTheFolderCannotBeMade) {
    dir.Write("blocker", "a file where a folder should be");
    engine::LuaState lua;
    lua.PublishClasses();
    const std::string base = dir.str();
    lua.DoString("ok = pcall(LuaFramework.Util.CreateFile, '" + base + "/x/y.txt', 'bytes')", "create");
    EXPECT_TRUE(lua.GetPath("ok").AsBool());
    EXPECT_EQ(dir.Read("x/y.txt"), "bytes");
    lua.DoString("ok, err = pcall(LuaFramework.Util.CreateFile, '" + base + "/blocker/y.txt', 'bytes')", "create");
    EXPECT_FALSE(lua.GetPath("ok").AsBool());
    EXPECT_NE(lua.GetPath("err").AsString().find("IOException"), std::string::npos) << lua.GetPath("err").AsString();
}

TEST_F(UtilTest, DebugModeFollowsTheMarkerFileWithoutARestart) {
    EXPECT_FALSE(Util::IsDebugMode());
    dir.Write("dm.tmp", "");
    EXPECT_TRUE(Util::IsDebugMode());
    engine::Files::DeleteFile((dir / "dm.tmp").string());
    EXPECT_FALSE(Util::IsDebugMode());
}

}  // namespace
