/*
 * Points the engine's process-wide platform information, preferences and caches at temporary
 * folders while one object lives, then puts the saved platform information back and resets the
 * rest. A test creates the object, calls UseLanguage if it needs a text language, places files
 * through package() and data(), and moves time through clock(). Because that state is shared by
 * the whole process, a second object alive at the same time would disturb the first.
 */
#pragma once
// A phone for the web configuration tests: a package folder and a data folder of their own, the
// preferences store in the data folder, the manual clock, and the text language chosen by name.

#include <memory>
#include <string>

#include "assets/bundle/AssetBundleFileManager.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "foundation/language/LanguageModule.h"
#include "foundation/prefs/YarvPlayerPrefs.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "startup/steps/WebConfigFiles.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

namespace startuptest {

class WebPhone {
public:
    WebPhone() {
        engine::World::Reset();
        engine::PlatformInfo info = saved_;
        info.packagePath = package_.str();
        info.streamingAssetsPath = package_.str();
        info.persistentDataPath = data_.str();
        info.applicationIdentifier = "com.yarv.client";
        info.applicationVersionCode = 7;
        engine::Platform::Set(info);
        // Runs after Platform::Set, so the preferences file and the platform's data path name the
        // same temporary folder before the cached paths and values are dropped.
        engine::PlayerPrefs::Open((data_ / "prefs.json").string());
        YarvGame::Resource::YarvPlayerPrefs::ResetCache();
        YarvGame::AssetBundleModule::AssetBundleFileManager::ResetPathsForTests();
        ResetModels();
    }
    // The body runs before the members are destroyed, so both folders and the manual clock still
    // exist while the modules are reset. The saved platform information goes back before the final
    // world reset.
    ~WebPhone() {
        ResetModels();
        YarvGame::Language::LanguageModule::ResetInstance();
        engine::PlayerPrefs::Reset();
        YarvGame::Resource::YarvPlayerPrefs::ResetCache();
        YarvGame::AssetBundleModule::AssetBundleFileManager::ResetPathsForTests();
        engine::Platform::Set(saved_);
        engine::World::Reset();
    }
    WebPhone(const WebPhone&) = delete;
    WebPhone& operator=(const WebPhone&) = delete;

    // Makes `name` the text language (the module knows English and Chinese).
    void UseLanguage(const std::string& name) {
        // The two languages and voice variants here match the group built below; a language added
        // to one has to be added to the other.
        package_.Write("allowed_language.json", R"({"languages":["English","Chinese"],"voVariants":["en","cn"]})");
        auto group = std::make_shared<YarvGame::Language::LanguageConfigGroup>();
        YarvGame::Language::LanguageConfig english, chinese;
        english.Language = YarvGame::Language::SystemLanguage::English;
        english.DefaultVoVariant = "en";
        chinese.Language = YarvGame::Language::SystemLanguage::Chinese;
        chinese.DefaultVoVariant = "cn";
        group->languageConfigs = {english, chinese};
        auto& module = YarvGame::Language::LanguageModule::Instance();
        module.Init1(group);
        module.SetSavedLanguage(name);
    }

    const testsupport::TempDir& package() const { return package_; }
    const testsupport::TempDir& data() const { return data_; }
    engine::ManualClockSource& clock() { return *clock_; }

private:
    static void ResetModels() {
        YarvGame::StartUp::NoticeConfig::Reset();
        YarvGame::StartUp::WebConfig::Reset();
        YarvGame::StartUp::ProductConfig::Reset();
        YarvGame::StartUp::Version::VersionLocationAndUpdate::ResetStore();
    }

    // Declared first and held by value: it is copied before the constructor body calls
    // Platform::Set, and it is what the destructor restores.
    const engine::PlatformInfo saved_ = *engine::Platform::Info();
    testsupport::TempDir package_{"yarv-web-package"};
    testsupport::TempDir data_{"yarv-web-data"};
    testsupport::ScopedManualClock clock_;
};

}  // namespace startuptest
