/*
 * Checks what Lua scripts see of the preference store and the file service. The fixture publishes
 * the bound classes into a fresh Lua state; each test then runs a script that leaves its results
 * in globals, and C++ reads them back by name. Besides the values, the tests pin down how optional
 * arguments, missing results and C++ exceptions cross into Lua, and which functions stay hidden.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/io/PlayerPrefs.h"
#include "engine/io/Platform.h"
#include "engine/script/LuaState.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "tests/support/TempDir.h"

namespace {

class PrefsScriptTest : public ::testing::Test {
protected:
    // The static store, key list and data path are prepared first; the classes must be published
    // before the first script names them.
    void SetUp() override {
        engine::PlayerPrefs::Reset();
        YarvGame::Resource::YarvPlayerPrefs::ResetCache();
        engine::PlatformInfo info;
        info.persistentDataPath = dir.str();
        engine::Platform::Set(info);
        lua.PublishClasses();
    }
    void TearDown() override {
        engine::PlayerPrefs::Reset();
        YarvGame::Resource::YarvPlayerPrefs::ResetCache();
        engine::Platform::Reset();
    }
    // Evaluates one expression by assigning it to a global and reading that back. Each call
    // overwrites the previous result.
    engine::LuaValue Eval(const std::string& expr) {
        lua.DoString("__r = " + expr);
        return lua.GetPath("__r");
    }
    testsupport::TempDir dir;
    engine::LuaState lua;
};

TEST_F(PrefsScriptTest, ScriptsReadAndWritePreferencesWithOptionalArguments) {
    // Results are plain globals because a local would not be visible to GetPath. The true passed
    // to SetInt keeps that key off the list, which is why the key list below has only two names.
    lua.DoString(R"(
        local P = YarvGame.Resource.YarvPlayerPrefs
        P.SetString("LoginNoticeVersion", "3")
        P.SetInt("cached_install_version", 12, true)
        P.SetFloat("vol", 0.25)
        plain = P.GetInt("missing")
        withDefault = P.GetInt("missing", 9)
        text = P.GetString("LoginNoticeVersion")
        textDefault = P.GetString("missing", "d")
        vol = P.GetFloat("vol")
        has = P.HasKey("cached_install_version")
    )");
    EXPECT_EQ(lua.GetPath("plain").AsNumber(), 0);
    EXPECT_EQ(lua.GetPath("withDefault").AsNumber(), 9);
    EXPECT_EQ(lua.GetPath("text").AsString(), "3");
    EXPECT_EQ(lua.GetPath("textDefault").AsString(), "d");
    // 0.25 is exact in binary, so it passes through float and double without rounding and can be
    // compared with ==.
    EXPECT_EQ(lua.GetPath("vol").AsNumber(), 0.25);
    EXPECT_TRUE(lua.GetPath("has").AsBool());
    EXPECT_EQ(YarvGame::Resource::YarvPlayerPrefs::GetCachedKeys(),
              (std::vector<std::string>{"LoginNoticeVersion", "vol"}));

    // DeleteKey without its second argument removes the key from the list too.
    lua.DoString("YarvGame.Resource.YarvPlayerPrefs.DeleteKey('LoginNoticeVersion')");
    EXPECT_EQ(YarvGame::Resource::YarvPlayerPrefs::GetCachedKeys(), std::vector<std::string>{"vol"});
    // Unpublished members read as nil in Lua rather than raising an error. GetCachedKeys can be
    // called from C++ but not from a script.
    EXPECT_TRUE(Eval("YarvGame.Resource.YarvPlayerPrefs.GetCachedKeys == nil").AsBool());
    EXPECT_TRUE(Eval("YarvGame.Resource.YarvPlayerPrefs.SaveKey == nil").AsBool());
}

TEST_F(PrefsScriptTest, ScriptsUseTheFileService) {
    // Instance is read like a field, while the methods need the colon to pass the object. The raw
    // string leaves \n for Lua to turn into a line break, which GetContent then drops.
    lua.DoString(R"(
        local fm = FileManager.Instance
        path = fm:GetFilePath("notes", "a")
        fm:WriteContent(path, "x\ny")
        content = fm:GetContent(path)
        missing = fm:GetChildFolders("nothing") == nil
        local kids = fm:GetChildFolders("")
        kidCount = #kids
        first = kids[1]
        ok, err = pcall(function() return fm:GetContent(path .. ".none") end)
    )");
    EXPECT_EQ(lua.GetPath("path").AsString(), dir.str() + "/notes/a.txt");
    EXPECT_EQ(lua.GetPath("content").AsString(), "xy");
    // The absent result for a missing folder arrives as nil, not as an empty table.
    EXPECT_TRUE(lua.GetPath("missing").AsBool());
    // A list of strings becomes an ordinary Lua table counted from 1, so # and kids[1] work.
    EXPECT_EQ(lua.GetPath("kidCount").AsNumber(), 1);
    EXPECT_EQ(lua.GetPath("first").AsString(), "notes");
    // The C++ exception becomes a Lua error that pcall can catch, with its message text kept.
    EXPECT_FALSE(lua.GetPath("ok").AsBool());
    EXPECT_NE(lua.GetPath("err").AsString().find("Could not find file"), std::string::npos);
    EXPECT_TRUE(Eval("FileManager.Instance.CreateFolderAndFile == nil").AsBool());
}

}  // namespace
