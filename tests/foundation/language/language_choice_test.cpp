/*
 * Checks how Init1 settles on a language and a voice, and how later calls change them. A saved
 * language wins if it is allowed, then the device language, then the first allowed one, and the
 * result is saved again. Each test arranges preferences, device and allowed list first and then
 * calls Init1, because those are its inputs. The outcome is read back from the module, from the
 * preferences and from the log, which tells apart paths that end in the same language.
 */
#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "foundation/json/JsonManager.h"
#include "tests/foundation/language/LanguageFixture.h"

using namespace languagetest;
using engine::LogLevel;
using engine::PlayerPrefs;

namespace {

TEST_F(LanguageTest, ChoiceOverSavedDeviceAndAllowedLanguages) {
    struct Case {
        const char* saved;  // nullptr: nothing saved
        const char* device;
        const char* allowed;
        const char* chosen;
        const char* logged;
    };
    // ChineseSimplified counts as the configured Chinese, but ChineseTraditional does not and
    // falls back to the first allowed language. In the last row neither the saved French nor the
    // device's Korean is allowed, so the first entry, here Chinese, is taken.
    const std::vector<Case> cases = {
        {nullptr, "ChineseSimplified", R"(["English","Chinese"])", "Chinese", "系统语言在支持列表内，使用系统语言"},
        {nullptr, "Chinese", R"(["English","Chinese"])", "Chinese", "系统语言在支持列表内"},
        {nullptr, "Japanese", R"(["English","Chinese"])", "English", "系统语言不在支持列表内，使用默认语言"},
        {nullptr, "ChineseTraditional", R"(["English","Chinese"])", "English", "系统语言ChineseTraditional"},
        {nullptr, "English", R"(["Chinese","English"])", "English", "系统语言在支持列表内"},
        {"Chinese", "English", R"(["English","Chinese"])", "Chinese", "设置语言为：Chinese"},
        {"French", "English", R"(["English","Chinese"])", "English", "找不到有效的语言配置：French"},
        {"French", "Korean", R"(["Chinese","English"])", "Chinese", "初始语言为：Chinese"},
    };
    for (const Case& c : cases) {
        // The cases share one test body, so the module and the saved choice of the previous case
        // must go first. Otherwise its result would count as the saved language of the next.
        LanguageModule::ResetInstance();
        PlayerPrefs::Reset();
        if (c.saved) PlayerPrefs::SetString(LanguageModule::ClientLanguageTypeKey, c.saved);
        Device(c.device);
        Allowed(std::string(R"({"voVariants":["vo_cn","vo_en"],"languages":)") + c.allowed + "}");
        engine::ScopedLogCapture cap;
        Module().Init1(Group());
        EXPECT_EQ(Module().LanguageName(), c.chosen) << c.device << " " << (c.saved ? c.saved : "-");
        // The choice is written back even when it replaces another: a saved French ends up as
        // English.
        EXPECT_EQ(PlayerPrefs::GetString(LanguageModule::ClientLanguageTypeKey), c.chosen);
        EXPECT_TRUE(cap->Contains(LogLevel::Normal, c.logged)) << c.logged;
    }
}

TEST_F(LanguageTest, LaterSwitchesAndAnAlreadyChosenLanguage) {
    Device("Japanese");
    Module().Init1(Group());
    ASSERT_EQ(Module().LanguageName(), "English");
    engine::ScopedLogCapture cap;
    // Device is Japanese and English is current, so a fallback to the device rule would show in
    // the log as a system language line, which is checked for below.
    Module().SetSavedLanguage("French");  // not allowed: English stays, no device rule
    EXPECT_EQ(Module().LanguageName(), "English");
    EXPECT_TRUE(cap->Contains("找不到有效的语言配置：French"));
    EXPECT_FALSE(cap->Contains("系统语言"));
    cap->Clear();
    // The log was cleared just before, so an empty capture shows that the call stopped early.
    Module().SetSavedLanguage("English");  // the current one: nothing at all
    EXPECT_TRUE(cap->Lines().empty());
    Module().SetSavedLanguage("Chinese");
    EXPECT_EQ(Module().LanguageName(), "Chinese");
    EXPECT_EQ(Module().Variant(), "cn");
    EXPECT_EQ(PlayerPrefs::GetString(LanguageModule::ClientLanguageTypeKey), "Chinese");
    EXPECT_TRUE(cap->Contains("[LanguageModule]保存语言设置：Chinese"));
}

TEST_F(LanguageTest, VoiceVariant) {
    PlayerPrefs::SetString(LanguageModule::ClientVoTypeKey, "vo_unlisted");  // taken as stored
    Module().Init1(Group());
    EXPECT_EQ(Module().VoVariant(), "vo_unlisted");
    // From here on the list matters: SetSavedVo takes vo_en because it is allowed, and returns
    // true only when something changes.
    EXPECT_TRUE(Module().SetSavedVo("vo_en"));
    EXPECT_EQ(Module().VoVariant(), "vo_en");
    EXPECT_EQ(PlayerPrefs::GetString(LanguageModule::ClientVoTypeKey), "vo_en");
    EXPECT_FALSE(Module().SetSavedVo("vo_en"));  // the same: nothing changes
    engine::ScopedLogCapture cap;
    EXPECT_FALSE(Module().SetSavedVo("vo_fr"));  // not allowed
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "设置了不支持的语音变体，无法保存：vo_fr"));
    EXPECT_EQ(Module().VoVariant(), "vo_en");
    // An empty name withdraws the choice: the key is removed from the preferences, and the voice
    // falls back to the default of the current language, Chinese.
    EXPECT_TRUE(Module().SetSavedVo(""));
    EXPECT_FALSE(PlayerPrefs::HasKey(LanguageModule::ClientVoTypeKey));
    EXPECT_EQ(Module().VoVariant(), "vo_cn");  // the language's default
}

TEST_F(LanguageTest, DefaultVoiceOutsideTheListIsReported) {
    Allowed(R"({"languages":["English","Chinese"],"voVariants":["vo_cn"]})");
    engine::ScopedLogCapture cap;
    Module().Init1(Group());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[LanguageModule] English的默认语音变体vo_en，不在可支持列表中！！"));
    // Every allowed language is checked, not just the chosen one: Chinese is picked here, yet
    // English is reported. Exactly one error also shows that French and Japanese, whose voices are
    // not listed either, are skipped because they are not allowed.
    EXPECT_EQ(cap->Count(LogLevel::Error), 1u);
}

TEST_F(LanguageTest, MissingVoiceListIsEmptyAndLogged) {
    Allowed(R"({"languages":["English"]})");
    engine::ScopedLogCapture cap;
    // A missing voice list is only logged, unlike a missing file or broken JSON, which make Init1
    // throw.
    EXPECT_NO_THROW(Module().Init1(Group()));
    EXPECT_EQ(Module().LanguageName(), "English");
    EXPECT_TRUE(Module().SupportVoList().empty());
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "no voVariants"));
    EXPECT_FALSE(Module().SetSavedVo("vo_en"));
}

TEST_F(LanguageTest, MissingLanguagesMeansChinese) {
    Device("English");
    Allowed(R"({"voVariants":[]})");
    Module().Init1(Group());
    // Without a languages entry the list is Chinese alone, so the device's English cannot be
    // chosen.
    EXPECT_EQ(Module().LanguageName(), "Chinese");
    ASSERT_EQ(Module().SupportList().size(), 1u);
}

TEST_F(LanguageTest, Init1Failures) {
    source->packageFiles.erase("allowed_language.json");
    EXPECT_THROW(Module().Init1(Group()), engine::FileNotFoundException);
    Allowed("{broken");
    EXPECT_ANY_THROW(Module().Init1(Group()));
    Allowed(R"({"languages":["English","Klingon"],"voVariants":[]})");
    try {
        Module().Init1(Group());
        // Reached only if Init1 returns normally; it fails the test and leaves it.
        FAIL();
    } catch (const engine::Exception& e) {
        EXPECT_STREQ(e.what(), "[LanguageModule]配置了不支持的语言：Klingon");
    }
    Allowed(R"({"languages":[],"voVariants":[]})");  // first run with nothing allowed
    // The reset matters: with a list from an earlier run, an empty one is accepted, as
    // ChoiceSurvivesANewGroup shows. Only a module that has none must throw.
    LanguageModule::ResetInstance();
    EXPECT_THROW(Module().Init1(Group()), engine::InvalidOperationException);
}

TEST_F(LanguageTest, ChoiceSurvivesANewGroup) {
    Module().Init1(Group());
    Allowed(R"({"languages":[],"voVariants":["vo_cn","vo_en"]})");  // keeps the earlier list
    Module().Init1(Group());
    EXPECT_EQ(Module().LanguageName(), "Chinese");
    // The list keeps the order of the allowed file, so English is at 0 and Chinese at 1. The entry
    // and the bundle text must still be readable after the second Init1 has brought in a new
    // group.
    EXPECT_EQ(Module().SupportList().at(1)->VariantName, "cn");
    EXPECT_EQ(Module().GetBundleString(0), "你好");
}

TEST_F(LanguageTest, SupportQueriesAndVariants) {
    Module().Init1(Group());
    // The result is a position in the allowed list, or -1. The member treats ChineseSimplified as
    // Chinese and finds it at 1, while the static _IsSupport compares as given and returns -1 for
    // the same value. A null list also gives -1.
    EXPECT_EQ(Module().IsSupport(SystemLanguage::ChineseSimplified), 1);
    EXPECT_EQ(Module().IsSupport(SystemLanguage::English), 0);
    EXPECT_EQ(Module().IsSupport(SystemLanguage::ChineseTraditional), -1);
    EXPECT_EQ(LanguageModule::_IsSupport(SystemLanguage::ChineseSimplified, &Module().SupportList()), -1);
    EXPECT_EQ(LanguageModule::_IsSupport(SystemLanguage::English, nullptr), -1);
    // Variants are looked up among all configured languages, so French has one although it is not
    // allowed.
    EXPECT_EQ(Module().FindVariant("French"), "fr");
    EXPECT_EQ(Module().FindVariant("Korean"), std::nullopt);
    // The result is every configured variant except the one in use. A language without a
    // configuration throws, since there is no variant to leave out.
    EXPECT_EQ(Module().GetUnusedVariant("English"), (std::set<std::string>{"cn", "fr", "jp"}));
    EXPECT_THROW(Module().GetUnusedVariant("Korean"), engine::ArgumentException);
    EXPECT_THROW(Module().GetUnusedVariant("nonsense"), engine::ArgumentException);
}

TEST_F(LanguageTest, GroupReadFromItsJsonForm) {
    // Languages are given as numbers here: 6 reads as Chinese and 10 as English. The second entry
    // leaves out its display name, default voice and bundle texts, which must not stop the read.
    const auto group =
        std::make_shared<LanguageConfigGroup>(YarvGame::Json::JsonManager::Deserialize<LanguageConfigGroup>(
            R"({"finalString":"FinalString","configStrings":[{"Type":"COMMON","Name":"StringCommon"}],)"
            R"("languageConfigs":[{"Language":10,"Display":"English","VariantName":"en","DefaultVoVariant":"vo_en",)"
            R"("BundleStringList":["Hi"]},{"Language":6,"VariantName":"cn"}]})"));
    ASSERT_EQ(group->languageConfigs.size(), 2u);
    EXPECT_EQ(group->languageConfigs[1].LanguageName(), "Chinese");
    Module().Init1(group);
    EXPECT_EQ(Module().LanguageName(), "Chinese");
    Module().SetSavedLanguage("English");
    EXPECT_EQ(Module().GetBundleString(0), "Hi");
}

}  // namespace
