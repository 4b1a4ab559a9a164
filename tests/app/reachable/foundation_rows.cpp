// The foundation/ rows of the reachability check (Rows.h): the localized text, shader collection,
// animation-event and scene-side components templates carry or scripts add, and the language, identity,
// configuration, preference, file and zlib services the scripts call.

#include <gtest/gtest.h>

#include "foundation/language/LanguageService.h"
#include "foundation/sceneutil/SceneComponents.h"
#include "foundation/shader/ShaderCollection.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using Root = engine::SceneObject;

// Frame timers that native owners advance with their own clock.
constexpr const char* kNativeTimers = "advanced by their native owners; not given to the scripts";

}  // namespace

// The using declarations sit inside the function so that the short class names stay local to these
// rows. They are needed only for the components whose fields are actually read back.
ComponentRows FoundationComponentRows() {
    using ShaderVariantCollector::ShaderCollection;
    using YarvGame::Language::LanguageText;
    using YarvGame::SceneUtil::GizmosCircle;
    // Fields a template cannot set have an empty value, a null check and a reason. Rows that give
    // only a type have no fields to compare. GizmosCircle's color uses four different numbers, 1,
    // 0.5, 0 and 0.75, so swapped channels would fail, and all four are exact in binary, so plain
    // equality works. LanguageText keeps its Type as text: HINT arrives as that string, not as a
    // number.
    return {
        {.type = "LanguageText",
         .fields = {{"ID", "7", [](auto& c, Root&) { EXPECT_EQ(As<LanguageText>(c).ID, 7); }},
                    {"Type", R"("HINT")", [](auto& c, Root&) { EXPECT_EQ(As<LanguageText>(c).Type, "HINT"); }},
                    {"Localization", "", nullptr, "the language module, set when the component starts"}}},
        {.type = "ShaderCollection",
         .fields = {{"shaderVariantCollections", R"([{"$asset": "Battle"}, {"$asset": "Panels"}])",
                     [](auto& c, Root&) {
                         // Read through the getter rather than the field. Its entries are used as
                         // pointers below, so both are tested for null before anything is read
                         // through them.
                         auto list = As<ShaderCollection>(c).GetShaderVariantCollections();
                         ASSERT_EQ(list.size(), 2u);
                         ASSERT_NE(list[0], nullptr);
                         ASSERT_NE(list[1], nullptr);
                         // The names are compared by position: Battle was listed first and Panels
                         // second, so the order of the references has to survive loading.
                         EXPECT_EQ(list[0]->name(), "Battle");
                         EXPECT_EQ(list[1]->name(), "Panels");
                         // Battle carries one variant in its asset data; the size is asserted
                         // because the next two lines read variants[0].
                         ASSERT_EQ(list[0]->variants.size(), 1u);
                         EXPECT_EQ(list[0]->variants[0].shader, "Yarv/Toon");
                         // Vector equality covers the number and the order of the keywords, so
                         // _DITHER before _RIM would fail. The extra parentheses keep the macro
                         // from taking the comma inside the braces as the end of an argument.
                         EXPECT_EQ(list[0]->variants[0].keywords, (std::vector<std::string>{"_RIM", "_DITHER"}));
                         // The opposite case to Battle: a collection whose variant list is empty
                         // must still arrive as an object of its own, non-null and with no
                         // variants, and must not pick up the ones from Battle.
                         EXPECT_TRUE(list[1]->variants.empty());
                     }}},
         .assets = R"([{"type": "ShaderVariantCollection", "name": "Battle",
                        "fields": {"variants": [{"shader": "Yarv/Toon", "keywords": ["_RIM", "_DITHER"]}]}},
                       {"type": "ShaderVariantCollection", "name": "Panels", "fields": {"variants": []}}])"},
        {.type = "AnimationEvents"},
        {.type = "DistanceTrigger",
         .fields = {{"Target", "", nullptr, "set by the scripts"},
                    {"unitList", "", nullptr, "units of script functions and tables the scripts add with AddUnit"}}},
        {.type = "AnimatorHelper",
         .fields = {{"animator", "", nullptr, "the animator on its own object, taken when it is created"}}},
        {.type = "GizmosCircle",
         .fields = {{"m_Transform", "", nullptr, "its own transform, taken when it starts"},
                    {"m_Radius", "2.5", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GizmosCircle>(c).m_Radius, 2.5f); }},
                    {"m_Theta", "0.25", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GizmosCircle>(c).m_Theta, 0.25f); }},
                    {"m_Color", "[1, 0.5, 0, 0.75]",
                     [](auto& c, Root&) { EXPECT_EQ(As<GizmosCircle>(c).m_Color, glm::vec4(1, 0.5f, 0, 0.75f)); }}}},
        {.type = "SceneObjectHideOnAwake"},
        {.type = "SceneObjectShowOnAwake"},
        {.type = "RotateConstraints",
         .fields = {{"initialAngle", "", nullptr, "its forward direction, taken when it starts"}}},
    };
}

// Each entry gives a script-side name and the members expected under it. The names are strings, so
// a member renamed in its class has to be renamed here as well; the compiler will not point it
// out.
ScriptRows FoundationScriptRows() {
    // The third and fourth places of an entry explain what is left out. A text in the third covers
    // the whole type, as for the two timers, whose member list is empty. The fourth lists single
    // members with a reason each, and then an empty third place must stand before it, as for
    // LanguageModule. Some names complete the component rows: DistanceTrigger's Target, which no
    // template sets, is listed here because scripts set it, and AddUnit is how they fill its unit
    // list.
    return {
        {"YarvGame.Language.LanguageModule",
         {"Instance",
          "ClientLanguageTypeKey",
          "ClientVoTypeKey",
          "Init1",
          "Init2",
          "SetSupport",
          "SetSavedLanguage",
          "SetSavedVo",
          "IsSupport",
          "_IsSupport",
          "FindVariant",
          "GetUnusedVariant",
          "LoadLanguageType",
          "LoadVoVariant",
          "SaveLanguageType",
          "Variant",
          "VoVariant",
          "LanguageName",
          "SupportList",
          "SupportVoList",
          "StringConfigDict",
          "FinalStringDict",
          "GetBundleString",
          "GetLanguageText",
          "GetLanguageTextWithParam",
          "GetConfigString",
          "GetConfigStringWithParam"},
         {},
         {{"AutoTranslateString", "the editing tools' desktop translation aid; no translator on the device"},
          {"TranslateProcess", "the editing tools' desktop translation aid; no translator on the device"},
          {"AutoTranslateStringDict", "the editing tools' desktop translation aid; no translator on the device"}}},
        {"YarvGame.Language.LanguageConfig",
         {"Language", "Display", "VariantName", "DefaultVoVariant", "BundleStringList", "LanguageName"}},
        {"YarvGame.Language.LanguageService",
         {"Instance", "Clear", "GetLanguageText", "GetLanguageTextWithParam", "GetStringType"}},
        {"YarvGame.Language.TextType", {"INTERFACE", "HINT"}},
        {"YarvGame.Client",
         {"Version",
          "InstallVersion",
          "Channel",
          "BaseChannel",
          "SDKChannel",
          "SubChannel",
          "ChannelToGetGoodsId",
          "SDKType",
          "SDKID",
          "GetPkgCustomConfigIntValue",
          "GetPkgCustomConfigStringValue",
          "GetDebugConfigIntValue",
          "GetDebugConfigStringValue",
          "IsShowGMUI",
          "Zone",
          "ZoneName",
          "LocatedGroupName",
          "LoadingGroupID",
          "FileServerUrls",
          "LoginUrls",
          "GameUrls",
          "ChannelToLocateGroup",
          "ReviewUI",
          "groupSuffix"},
         {},
         {{"PkgCustomCfg", "native code only"}, {"DebugCfg", "native code only"}, {"Tostring", "native code only"}}},
        {"YarvGame.AndroidNativeCode", {"GetVersionCode", "GetPackageInfo"}},
        {"YarvGame.DebugConfig",
         {"Instance", "Init", "ShowClearCacheBtn", "jsonFile", "log_view_flag", "show_log_view_year_before",
          "gm_view_flag", "pay_debug_flag", "pay_debug_flag_value", "max_mb_download_silently", "show_clear_cache_btn",
          "is_review_mode"}},
        {"YarvGame.ConfigFacade", {"Load", "ModelNodeName"}},
        {"YarvGame.ConfigurableEnum", {"Find", "Add", "MaxId", "EnumName", "Pairs", "Map"}},
        {"YarvGame.EnumPair", {"Name", "Id", "Option"}},
        {"YarvGame.Resource.YarvPlayerPrefs",
         {"SetInt", "SetFloat", "SetString", "GetInt", "GetFloat", "GetString", "HasKey", "DeleteKey", "DeleteAll",
          "Save", "ClearAll"},
         {},
         {{"GetCachedKeys", "the key list's own reader, for native code"},
          {"SaveKey", "the key list's own writer, for native code"}}},
        {"FileManager",
         {"Instance", "GetFilePath", "GetFolderPath", "DeleteFile", "DeleteFolder", "GetChildFolders", "GetContent",
          "WriteContent", "GetGmFilePath"},
         {},
         {{"GetFilePathWithExt", "native code only"}, {"CreateFolderAndFile", "native code only"}}},
        {"ShaderVariantCollector.ShaderCollection", {"shaderVariantCollections"}},
        {"ZLibHelper", {"Compress", "Decompress"}},
        {"GameBase.Timer", {}, kNativeTimers},
        {"GameBase.TimerMgr", {}, kNativeTimers},
        {"DistanceTrigger", {"Target", "AddUnit", "RemoveUnit", "Clear"}},
        {"AnimatorHelper", {"SetAnimatorInfo", "GetNormalizedTime", "IsAnimatorName", "SetAnimatorPlayState"}},
    };
}

}  // namespace reachable
