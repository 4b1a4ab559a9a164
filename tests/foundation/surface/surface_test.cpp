// What the scripts see of the foundation: every script-facing class with the members it must publish.
#include <gtest/gtest.h>

#include "tests/support/ScriptSurface.h"

namespace {

// The check returns the missing names as text and the test expects none, so a failure prints
// exactly what is not published. A class or member renamed on the script side has to be renamed in
// this list as well.
TEST(FoundationSurface, EveryScriptFacingMemberIsPublished) {
    // Each entry is a class name followed by the member names it must have. The check runs one
    // way: a published member that is not listed goes unreported, as the next test shows by
    // leaving out Decompress, so a newly published member is guarded only once it is added here.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"YarvGame.Language.LanguageModule", {
            "Instance", "ClientLanguageTypeKey", "ClientVoTypeKey", "Init1", "Init2", "SetSupport",
            "SetSavedLanguage", "SetSavedVo", "IsSupport", "_IsSupport", "FindVariant", "GetUnusedVariant",
            "LoadLanguageType", "LoadVoVariant", "SaveLanguageType", "Variant", "VoVariant", "LanguageName",
            "SupportList", "SupportVoList", "StringConfigDict", "FinalStringDict", "GetBundleString",
            "GetLanguageText", "GetLanguageTextWithParam", "GetConfigString", "GetConfigStringWithParam"}},
        {"YarvGame.Language.LanguageConfig", {
            "Language", "Display", "VariantName", "DefaultVoVariant", "BundleStringList", "LanguageName"}},
        {"YarvGame.Language.LanguageService", {
            "Instance", "Clear", "GetLanguageText", "GetLanguageTextWithParam", "GetStringType"}},
        {"YarvGame.Language.TextType", {"INTERFACE", "HINT"}},
        {"YarvGame.Client", {
            "Version", "InstallVersion", "Channel", "BaseChannel", "SDKChannel", "SubChannel",
            "ChannelToGetGoodsId", "SDKType", "SDKID", "GetPkgCustomConfigIntValue",
            "GetPkgCustomConfigStringValue", "GetDebugConfigIntValue", "GetDebugConfigStringValue", "IsShowGMUI",
            "Zone", "ZoneName", "LocatedGroupName", "LoadingGroupID", "FileServerUrls", "LoginUrls", "GameUrls",
            "ChannelToLocateGroup", "ReviewUI", "groupSuffix"}},
        {"YarvGame.DebugConfig", {
            "Instance", "Init", "ShowClearCacheBtn", "jsonFile", "log_view_flag", "show_log_view_year_before",
            "gm_view_flag", "pay_debug_flag", "pay_debug_flag_value", "max_mb_download_silently",
            "show_clear_cache_btn", "is_review_mode"}},
        {"YarvGame.ConfigFacade", {"Load", "ModelNodeName"}},
        {"YarvGame.ConfigurableEnum", {"get_Item", "Find", "Add", "MaxId", "EnumName", "Pairs", "Map"}},
        {"YarvGame.Resource.YarvPlayerPrefs", {
            "SetInt", "SetFloat", "SetString", "GetInt", "GetFloat", "GetString", "HasKey", "DeleteKey",
            "DeleteAll", "Save", "ClearAll"}},
        {"FileManager", {
            "Instance", "GetFilePath", "GetFolderPath", "DeleteFile", "DeleteFolder", "GetChildFolders",
            "GetContent", "WriteContent", "GetGmFilePath"}},
        {"ZLibHelper", {"Compress", "Decompress"}},
        {"ShaderVariantCollector.ShaderCollection", {"shaderVariantCollections"}},
        {"DistanceTrigger", {"Target", "AddUnit", "RemoveUnit", "Clear"}},
        {"AnimatorHelper", {"SetAnimatorInfo", "GetNormalizedTime", "IsAnimatorName", "SetAnimatorPlayState"}},
    })"),
              "");
}

// The walk itself tells a missing member and a missing class by name.
TEST(FoundationSurface, TheWalkNamesWhatIsMissing) {
    // Entry by entry: Compress is found and adds nothing, Inflate is missing and adds its line,
    // the unknown class adds a single line without naming its member X, and an empty member list
    // passes for a class that exists. Lines follow the order of the list and are separated by a
    // newline, with none at the end, so the comparison also fixes the report's format.
    EXPECT_EQ(testsupport::CheckSurface(
                  R"({{"ZLibHelper", {"Compress", "Inflate"}}, {"NoSuchClass", {"X"}}, {"ZLibHelper", {}}})"),
              "ZLibHelper.Inflate\nNoSuchClass (no class)");
}

}  // namespace
