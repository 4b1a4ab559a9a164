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

class LanguageScript : public LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        source->languageTables[{"string/FinalString", "cn"}] = R"([["id","string"],["原文","译文"]])";
        source->tables["normal/StringCommon"] = R"([["id","string"],[1,"原文"],[3,"{0}+{1}"]])";
        source->tables["normal/StringHint"] = R"([["id","string"],[1,"提示"]])";
        Module().Init1(Group());
        Module().Init2();
        lua.PublishClasses();
    }
    void TearDown() override {
        YarvGame::DebugConfig::Reset();
        YarvGame::Client::Reset();
        LanguageService::Clear();
        LanguageTest::TearDown();
    }
    std::string Eval(const std::string& expr) {
        lua.DoString("__r = tostring(" + expr + ")");
        return lua.GetPath("__r").AsString();
    }
    engine::LuaState lua;
};

TEST_F(LanguageScript, LanguageMembers) {
    lua.DoString("M = YarvGame.Language.LanguageModule.Instance; S = YarvGame.Language.LanguageService.Instance");
    EXPECT_EQ(Eval("M.LanguageName"), "Chinese");
    EXPECT_EQ(Eval("M.Variant"), "cn");
    EXPECT_EQ(Eval("M:GetConfigString('COMMON', 1)"), "译文");
    EXPECT_EQ(Eval("M:GetConfigStringWithParam('COMMON', 3, {1, 'b'})"), "1+b");
    EXPECT_EQ(Eval("M:GetBundleString(0)"), "你好");
    EXPECT_EQ(Eval("M.SupportList[2].VariantName"), "cn");
    EXPECT_EQ(Eval("#M.SupportVoList"), "2");
    EXPECT_EQ(Eval("M:SetSavedVo('vo_en')"), "true");
    EXPECT_EQ(Eval("M.VoVariant"), "vo_en");
    EXPECT_EQ(Eval("S:GetLanguageText(YarvGame.Language.TextType.HINT, 1)"), "提示");
    EXPECT_EQ(Eval("S:GetLanguageText('原文')"), "译文");
    EXPECT_EQ(Eval("S:GetLanguageTextWithParam(0, 3, {2.5, true})"), "2.5+True");
    EXPECT_EQ(Eval("YarvGame.Language.LanguageService.GetStringType(1)"), "HINT");
    EXPECT_EQ(Eval("YarvGame.Language.SystemLanguage.ChineseSimplified"), "40");
}

TEST_F(LanguageScript, ConfigAndClientMembers) {
    ASSERT_TRUE(YarvGame::DebugConfig::Init(std::string(R"({"max_mb_download_silently":3})")));
    EXPECT_EQ(Eval("YarvGame.DebugConfig.Instance.max_mb_download_silently"), "3");
    EXPECT_EQ(Eval("YarvGame.DebugConfig.ShowClearCacheBtn"), "true");
    EXPECT_EQ(Eval("YarvGame.DebugConfig.Init('{nope')"), "false");

    source->packageFiles["PkgCustomCfg.json"] = R"({"sdktype":2,"name":"pkg"})";
    lua.DoString("YarvGame.Client.groupSuffix = 4; YarvGame.Client.ZoneName = 'east'");
    EXPECT_EQ(YarvGame::Client::groupSuffix, 4);
    EXPECT_EQ(Eval("YarvGame.Client.ChannelToGetGoodsId"), "2000400");
    EXPECT_EQ(Eval("YarvGame.Client.GetPkgCustomConfigStringValue('name')"), "pkg");
    EXPECT_EQ(Eval("YarvGame.Client.GetPkgCustomConfigStringValue('none')"), "nil");
    EXPECT_EQ(Eval("YarvGame.Client.ZoneName"), "east");
    EXPECT_EQ(Eval("YarvGame.Client.LoginUrls"), "nil");
    lua.DoString("YarvGame.Client.LoginUrls = {'a', 'b'}");
    ASSERT_TRUE(YarvGame::Client::LoginUrls.has_value());
    EXPECT_EQ(YarvGame::Client::LoginUrls->size(), 2u);
}

}  // namespace
