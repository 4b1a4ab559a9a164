#pragma once
// The client's localisation service: chooses the text language and the voice variant, remembers the
// choice in the preferences store, and serves bundle strings, string configuration tables by type and
// id, and the final text table that every text passes through. Start-up calls Init1 (language and
// voice) and, once the configuration bundles can be read, Init2 (the tables). Lookups never throw for
// a missing entry. Main thread only.
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/common/Format.h"
#include "foundation/json/JsonManager.h"
#include "foundation/language/SystemLanguage.h"

namespace YarvGame::Language {

struct LanguageConfig {
    SystemLanguage Language = SystemLanguage::Unknown;
    std::string Display;
    std::string VariantName;
    std::string DefaultVoVariant;
    std::vector<std::string> BundleStringList;

    std::string LanguageName() const { return SystemLanguageName(Language); }
};

struct StringConfig {
    std::string Type;  // table type looked up by ("COMMON", "HINT")
    std::string Name;  // read from "normal/" + Name
};

// The language configuration asset start-up hands to Init1.
struct LanguageConfigGroup {
    std::string finalString;                  // read from "string/" + finalString
    std::vector<StringConfig> configStrings;  // types unique
    std::vector<LanguageConfig> languageConfigs;
};

// The asset's on-disk form: JSON objects with the fields under their names (the language as its number).
YARV_JSON_RECORD(LanguageConfig, Language, Display, VariantName, DefaultVoVariant, BundleStringList)
YARV_JSON_RECORD(StringConfig, Type, Name)
YARV_JSON_RECORD(LanguageConfigGroup, finalString, configStrings, languageConfigs)

// "allowed_language.json" of the package.
struct AllowedLanguage {
    std::optional<std::vector<std::string>> languages;
    std::optional<std::vector<std::string>> voVariants;
};

class LanguageModule {
public:
    static constexpr const char* ClientLanguageTypeKey = "YarvGame.SavedLanguageType";
    static constexpr const char* ClientVoTypeKey = "YarvGame.SavedVoType";
    static constexpr const char* kAllowedLanguageFile = "allowed_language.json";
    static constexpr const char* kErrorText = "ERROR_TEXT";

    using StringTable = std::unordered_map<int, std::string>;
    // Entries share ownership of their group, so a list or choice made from an earlier group stays
    // valid after Init1 is given a new one.
    using ConfigRef = std::shared_ptr<const LanguageConfig>;

    static LanguageModule& Instance();
    // A fresh module (tests, teardown).
    static void ResetInstance();

    // Chooses the language and voice; throws when the allowed list cannot be read, names a language
    // the group lacks, or leaves no language to choose.
    void Init1(std::shared_ptr<const LanguageConfigGroup> group);
    // Reads the final text table and every string configuration table; throws for an empty or bad
    // string configuration table.
    void Init2();

    void SetSupport(const std::vector<std::string>& langs);
    void SetSavedLanguage(const std::string& languageName);
    bool SetSavedVo(const std::string& voVariant);
    int IsSupport(SystemLanguage language) const;
    static int _IsSupport(SystemLanguage language, const std::vector<ConfigRef>* list);
    std::optional<std::string> FindVariant(const std::string& langName) const;
    // Throws engine::ArgumentException for a name that is no language of the group.
    std::set<std::string> GetUnusedVariant(const std::string& languageName) const;
    std::string LoadLanguageType() const;
    void LoadVoVariant();
    void SaveLanguageType() const;

    std::string Variant() const;
    std::string VoVariant() const;
    const std::string& LanguageName() const { return languageName_; }
    const std::vector<ConfigRef>& SupportList() const { return supportList_; }
    const std::vector<std::string>& SupportVoList() const { return supportVoList_; }
    const LanguageConfig* CurrentConfig() const { return _curCfg.get(); }

    std::unordered_map<std::string, StringTable> StringConfigDict;
    std::unordered_map<std::string, std::string> FinalStringDict;

    std::string GetBundleString(int id) const;
    std::string GetLanguageText(const std::string& str) const;
    std::string GetLanguageTextWithParam(const std::string& str, std::span<const engine::FormatArg> args) const;
    std::string GetConfigString(const std::string& key, int ID) const;
    std::string GetConfigStringWithParam(const std::string& key, int ID, std::span<const engine::FormatArg> args) const;

private:
    void ReadFinalTextAsset();
    void ReadStringConfig(const std::string& key, const std::string& name);

    std::shared_ptr<const LanguageConfigGroup> _languageConfigGroup;
    std::vector<ConfigRef> supportList_;
    std::vector<std::string> supportVoList_;
    ConfigRef _curCfg;
    std::optional<std::string> _curVo;
    std::string languageName_;
};

}  // namespace YarvGame::Language
