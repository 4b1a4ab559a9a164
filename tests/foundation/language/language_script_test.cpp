// The members the scripts see, called from Lua.
#include <gtest/gtest.h>

#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "foundation/client/Client.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/config/ConfigurableEnum.h"
#include "foundation/language/LanguageService.h"
#include "tests/foundation/language/LanguageFixture.h"

using namespace languagetest;

namespace {

// Gives each test its own Lua state over a module that has been through Init1 and Init2 in
// Chinese. Tables and singletons are shared with C++, so a test can change something from a script
// and check it from either side.
class LanguageScript : public LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        source->languageTables[{"string/FinalString", "cn"}] = R"([["id","string"],["原文","译文"]])";
        source->tables["normal/StringCommon"] = R"([["id","string"],[1,"原文"],[3,"{0}+{1}"]])";
        source->tables["normal/StringHint"] = R"([["id","string"],[1,"提示"]])";
        Module().Init1(Group());
        Module().Init2();
        // The YarvGame names exist in Lua only after this call, so it comes before the first
        // script.
        lua.PublishClasses();
    }
    void TearDown() override {
        YarvGame::DebugConfig::Reset();
        YarvGame::Client::Reset();
        // The service goes before the base class resets the module beneath it.
        LanguageService::Clear();
        LanguageTest::TearDown();
    }
    // Runs the expression through tostring and reads it back from a global, so every result is
    // compared as text: nil gives "nil" and a boolean "true" or "false". The expression must yield
    // a value that tostring accepts.
    std::string Eval(const std::string& expr) {
        lua.DoString("__r = tostring(" + expr + ")");
        return lua.GetPath("__r").AsString();
    }
    engine::LuaState lua;
};

TEST_F(LanguageScript, LanguageMembers) {
    // M and S are globals on purpose: each Eval runs as a separate chunk and would not see locals.
    lua.DoString("M = YarvGame.Language.LanguageModule.Instance; S = YarvGame.Language.LanguageService.Instance");
    EXPECT_EQ(Eval("M.LanguageName"), "Chinese");
    EXPECT_EQ(Eval("M.Variant"), "cn");
    EXPECT_EQ(Eval("M:GetConfigString('COMMON', 1)"), "译文");
    EXPECT_EQ(Eval("M:GetConfigStringWithParam('COMMON', 3, {1, 'b'})"), "1+b");
    EXPECT_EQ(Eval("M:GetBundleString(0)"), "你好");
    // Lua counts from 1, so entry 2 is the Chinese one that C++ finds at position 1.
    EXPECT_EQ(Eval("M.SupportList[2].VariantName"), "cn");
    EXPECT_EQ(Eval("#M.SupportVoList"), "2");
    EXPECT_EQ(Eval("M:SetSavedVo('vo_en')"), "true");
    EXPECT_EQ(Eval("M.VoVariant"), "vo_en");
    EXPECT_EQ(Eval("S:GetLanguageText(YarvGame.Language.TextType.HINT, 1)"), "提示");
    EXPECT_EQ(Eval("S:GetLanguageText('原文')"), "译文");
    // The plain number 0 serves as the text type. A boolean is formatted as "True" with a capital,
    // unlike Lua's own tostring.
    EXPECT_EQ(Eval("S:GetLanguageTextWithParam(0, 3, {2.5, true})"), "2.5+True");
    EXPECT_EQ(Eval("YarvGame.Language.LanguageService.GetStringType(1)"), "HINT");
    EXPECT_EQ(Eval("YarvGame.Language.SystemLanguage.ChineseSimplified"), "40");
}

TEST_F(LanguageScript, ConfigAndClientMembers) {
    ASSERT_TRUE(YarvGame::DebugConfig::Init(std::string(R"({"max_mb_download_silently":3})")));
    EXPECT_EQ(Eval("YarvGame.DebugConfig.Instance.max_mb_download_silently"), "3");
    EXPECT_EQ(Eval("YarvGame.DebugConfig.ShowClearCacheBtn"), "true");
    // Broken JSON gives false to the script instead of raising an error.
    EXPECT_EQ(Eval("YarvGame.DebugConfig.Init('{nope')"), "false");

    source->packageFiles["PkgCustomCfg.json"] = R"({"sdktype":2,"name":"pkg"})";
    // Assignments from Lua reach the C++ statics directly, as the next line checks. The package
    // file and groupSuffix are both in place before ChannelToGetGoodsId is read.
    lua.DoString("YarvGame.Client.groupSuffix = 4; YarvGame.Client.ZoneName = 'east'");
    EXPECT_EQ(YarvGame::Client::groupSuffix, 4);
    EXPECT_EQ(Eval("YarvGame.Client.ChannelToGetGoodsId"), "2000400");
    EXPECT_EQ(Eval("YarvGame.Client.GetPkgCustomConfigStringValue('name')"), "pkg");
    EXPECT_EQ(Eval("YarvGame.Client.GetPkgCustomConfigStringValue('none')"), "nil");
    EXPECT_EQ(Eval("YarvGame.Client.ZoneName"), "east");
    // An unset optional reads as nil. Assigning a Lua table gives it a value, and has_value is
    // asserted before the list is opened.
    EXPECT_EQ(Eval("YarvGame.Client.LoginUrls"), "nil");
    lua.DoString("YarvGame.Client.LoginUrls = {'a', 'b'}");
    ASSERT_TRUE(YarvGame::Client::LoginUrls.has_value());
    EXPECT_EQ(YarvGame::Client::LoginUrls->size(), 2u);
}

// Format values come as a params list: one table, or the values one by one.
TEST_F(LanguageScript, FormatValuesAsATableOrOneByOne) {
    lua.DoString("M = YarvGame.Language.LanguageModule.Instance; S = YarvGame.Language.LanguageService.Instance");
    struct Case {
        const char* expr;
        const char* text;
    };
    // The {9} case passes ten separate values, so the count is not limited to a few. A trailing
    // nil still counts as a value and prints as nothing, whereas a placeholder with no value at
    // all gives the red error text. Extra values are ignored, as with 原文. The service tells its
    // two forms apart by the first argument: a type number followed by an id, or the text itself.
    const std::vector<Case> cases = {
        {"M:GetConfigStringWithParam('COMMON', 3, 1, 'b')", "1+b"},
        {"M:GetConfigStringWithParam('COMMON', 3, {1, 'b'})", "1+b"},
        {"M:GetLanguageTextWithParam('{0}-{1}-{2}', 'a', 2, true)", "a-2-True"},
        {"M:GetLanguageTextWithParam('{0}', {'t'})", "t"},
        {"M:GetLanguageTextWithParam('{9}', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9)", "9"},
        {"M:GetLanguageTextWithParam('{0}{1}', 'a', nil)", "a"},
        {"S:GetLanguageTextWithParam(0, 3, 2.5, true)", "2.5+True"},
        {"S:GetLanguageTextWithParam(0, 3, {2.5, true})", "2.5+True"},
        {"S:GetLanguageTextWithParam('原文', 'x')", "译文"},
        {"S:GetLanguageTextWithParam('{0}/{1}', 'x', 'y')", "x/y"},
        {"S:GetLanguageTextWithParam('{1}', 'x')", "<color=red>GetLanguageTextWithParam Error:{1}</color>"},
        {"M:GetLanguageTextWithParam('{0}')", "<color=red>GetLanguageTextWithParam Error:{0}</color>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.text) << c.expr;
}

TEST_F(LanguageScript, ScriptsReadAndReplaceTheStringTablesAndStartTheModule) {
    // The dictionary is changed in Lua and then assigned back. Ids must be numbers, so the table
    // with key x is refused, and pcall catches the error. The checks after the script show that
    // the refused assignment left the earlier one in place.
    lua.DoString(R"(
        local M = YarvGame.Language.LanguageModule.Instance
        local dict = M.StringConfigDict
        assert(dict.COMMON[1] == "原文" and dict.HINT[1] == "提示")
        dict.COMMON[2] = "新的"
        dict.EXTRA = {[7] = "seven"}
        M.StringConfigDict = dict
        assert(not pcall(function() M.StringConfigDict = {COMMON = {x = "y"}} end))
    )");
    EXPECT_EQ(Module().GetConfigString("COMMON", 2), "新的");
    EXPECT_EQ(Module().GetConfigString("EXTRA", 7), "seven");
    // Replacing the string tables does not touch the final table, so id 1 is still translated.
    EXPECT_EQ(Module().GetConfigString("COMMON", 1), "译文");

    // From here the script alone must build the group and run both steps. The fixture's tables and
    // allowed list are still in the source.
    LanguageModule::ResetInstance();
    // The results are assigned without local, since GetPath can read only globals.
    lua.DoString(R"(
        local L = YarvGame.Language
        local zh = L.LanguageConfig.New()
        zh.Language = L.SystemLanguage.Chinese
        zh.VariantName = "cn"
        zh.DefaultVoVariant = "vo_cn"
        zh.BundleStringList = {"你好"}
        local en = L.LanguageConfig.New()
        en.Language = L.SystemLanguage.English
        en.VariantName = "en"
        en.DefaultVoVariant = "vo_en"
        local common = L.StringConfig.New()
        common.Type = "COMMON"
        common.Name = "StringCommon"
        local group = L.LanguageConfigGroup.New()
        group.finalString = "FinalString"
        group.configStrings = {common}
        group.languageConfigs = {zh, en}
        local M = L.LanguageModule.Instance
        M:Init1(group)
        M:Init2()
        chosen, bundle, common1 = M.LanguageName, M:GetBundleString(0), M:GetConfigString("COMMON", 1)
        position = L.LanguageModule._IsSupport(L.SystemLanguage.English, {zh, en})
        none = L.LanguageModule._IsSupport(L.SystemLanguage.English, nil)
    )");
    EXPECT_EQ(lua.GetPath("chosen").AsString(), "Chinese");
    EXPECT_EQ(lua.GetPath("bundle").AsString(), "你好");
    EXPECT_EQ(lua.GetPath("common1").AsString(), "译文");
    // _IsSupport returns the C++ position even to Lua: zh is 0 and en is 1. A nil list acts like a
    // null pointer and gives -1.
    EXPECT_EQ(lua.GetPath("position").AsNumber(), 1);
    EXPECT_EQ(lua.GetPath("none").AsNumber(), -1);
}

}  // namespace
