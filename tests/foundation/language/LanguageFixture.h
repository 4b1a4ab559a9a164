/*
 * Sets up a known language module for each test: four configured languages, of which English and
 * Chinese are allowed, on a device set to simplified Chinese. Group supplies the configuration for
 * Init1, while Device and Allowed change what Init1 will find, so they must be called before it.
 * The fixture itself never calls Init1.
 */
#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "foundation/language/LanguageModule.h"
#include "tests/foundation/config/FakeConfigSource.h"

namespace languagetest {

using namespace YarvGame::Language;

inline std::shared_ptr<LanguageConfigGroup> Group() {
    auto g = std::make_shared<LanguageConfigGroup>();
    g->finalString = "FinalString";
    g->configStrings = {{"COMMON", "StringCommon"}, {"HINT", "StringHint"}};
    // The doubled backslash puts a backslash and an n in the text, not a line break. French and
    // Japanese have no bundle texts.
    g->languageConfigs = {
        {SystemLanguage::Chinese, "中文", "cn", "vo_cn", {"你好", "第一行\\n第二行"}},
        {SystemLanguage::English, "English", "en", "vo_en", {"Hello", "line one\\nline two"}},
        {SystemLanguage::French, "Français", "fr", "vo_fr", {}},
        {SystemLanguage::Japanese, "日本語", "jp", "vo_jp", {}},
    };
    return g;
}

class LanguageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlayerPrefs::Reset();
        // Module, preferences and platform are global, so they are reset on both sides of a test.
        LanguageModule::ResetInstance();
        Device("ChineseSimplified");
        Allowed(R"({"languages":["English","Chinese"],"voVariants":["vo_cn","vo_en"]})");
    }
    void TearDown() override {
        LanguageModule::ResetInstance();
        engine::PlayerPrefs::Reset();
        engine::Platform::Reset();
    }
    void Device(const std::string& language) {
        engine::PlatformInfo info;
        info.systemLanguage = language;
        engine::Platform::Set(info);
    }
    void Allowed(const std::string& json) { source->packageFiles["allowed_language.json"] = json; }
    LanguageModule& Module() { return LanguageModule::Instance(); }

    testsupport::ScopedConfigSource source;
};

}  // namespace languagetest
