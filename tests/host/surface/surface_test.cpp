// What the scripts see of the script host and the application frame: every script-facing class with
// the members it must publish.
#include <gtest/gtest.h>

#include "tests/support/ScriptSurface.h"

namespace {

// The whole surface is checked by one call, and an empty string is its only passing result. Any
// other text it returns fails the comparison, and gtest prints that text, so the mismatch can be
// read straight from the failure. Scripts reach these members by name at run time, where the C++
// compiler cannot notice a renamed or dropped binding; this test is where such a change shows up.
// Lua names are case sensitive, so a member has to keep its exact spelling and letter case, as in
// onLuaBehavDestroy beside OnSortingLayerChanged.
TEST(HostSurface, EveryScriptFacingMemberIsPublished) {
    // The list is a raw string, not a C++ initializer: the outer braces lie inside the R"( )"
    // delimiters and belong to the text, and nothing in it is resolved by the compiler. Each entry
    // pairs a class, written with its LuaFramework prefix where it has one, with its member names.
    // Functions and values stand side by side without a mark: CDUnit lists New, which scripts
    // call, next to Interval, which they assign. A listed name therefore says nothing about
    // behaviour; for CDUnit and DelayLuaFun the throttle tests run real script code against some
    // of these names.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"LuaFramework.AppConst", {
            "DebugMode", "LuaByteMode", "LuaBundleMode", "SceneBundleMode", "TimerInterval", "AppName",
            "LuaTempDir", "AppPrefix", "ExtName", "AssetDir", "WebUrl", "ABZipFileName", "ClientVersionName",
            "FilesSizeName", "FilesTextVerifyName", "FilesMD5Name", "VersionCodeOrBuildNumber",
            "NewSetupCheckStringKeyStr", "ZipInfoFileName", "IsMiniClient", "DecryptKey", "ExtraFileName",
            "FileServerUrlKey", "Sdkid"}},
        {"LuaFramework.GameManager", {
            "Init", "LuaOK", "GetGameModule", "GetLogicFrame", "GetBattleLogicFrame", "SetTimeScale",
            "GetTimeScale", "CanQuitGame", "LoicFrameTime", "ExecuteFrameTime", "forbidQuitGame", "OnReseting",
            "OnClearCache"}},
        {"LuaFramework.GameModule", {
            "New", "OnStart", "OnUpdate", "OnScaledFixedUpdate", "OnUnscaledFixedUpdate", "OnLateUpdate", "Close"}},
        {"LuaFramework.LuaManager", {
            "InitStart", "DoFile", "Require", "DoString", "CallFunction", "LuaGC", "AttachProfiler",
            "DetachProfiler", "Close", "Lua"}},
        {"LuaFramework.LuaBehaviour", {
            "Inject", "AddClick", "RemoveClick", "RemoveValueChange", "ClearClick", "AddLongClick",
            "AddValueChange", "AddEndEdit", "RemoveEndEdit", "AddSortingLayerChangedListener",
            "RemoveSortingLayerChangedListener", "OnSortingLayerChanged", "onLuaBehavDestroy", "AutoInject",
            "InjectAllLuaBehaviours", "Fields", "Interval", "onPanelSortingLayerChanged"}},
        {"CDUnit", {"New", "Trigger", "Reset", "IsInCountDown", "Interval"}},
        {"DelayLuaFun", {"New", "LastTriggerTime", "LastToggleTime"}},
        {"LuaPlayer", {
            "Id", "Role", "NickName", "GuildId", "AutoGraph", "CreateTime", "SetRole", "SetNickName",
            "SetAutoGraph", "SetGuildId", "GetValue", "GetVar", "GetMyGuild", "CallServerScript"}},
        {"LuaGuild", {
            "Id", "Name", "GetDeclaration", "SetName", "SetDeclaration", "SetJoinLvlLimit", "GetJionLvlLimit",
            "GetIsNeedApprove", "GetFlag", "GetVar", "GetValue", "Clear"}},
        {"Actor", {"_id", "_name", "_lua_actor"}},
        {"LuaActor", {"New", "actor"}},
        {"ActorManager", {"Instance"}},
        {"LuaFramework.Util", {
            "DataPath", "CallMethod", "Int", "Long", "Float", "Random", "Uid", "GetFileExtName", "CheckEnvironment",
            "CheckRuntimeFile", "GetTime", "GetLocalTimestamp", "ConvertSecondToFormatString", "md5", "EncryptBuff",
            "GetRelativePath", "AppContentPath", "GetFileText", "CreateFile", "CheckAndDeleteAllFilesInDir",
            "IsAbsoluteHttpPath", "IsDebugMode", "NetAvailable", "IsWifi", "IsMobileNetwork", "EnableLuaTraceback",
            "ClearMemory", "Child", "Peer", "FindInChildren", "FindObjectInChildren", "DeleteChildren", "ClearChild",
            "GetOrCreateObjByPath", "GetOrAddComponent", "GetSceneObjectNodePath", "SetLayer",
            "SetAllSubNodeComponentsState", "TouchObjectbyName", "VersionCompare"}},
        {"LuaFramework.DownloadManager", {
            "HttpDownload", "HttpDownloadReplayFile", "CloseCallBack", "CheckIsNeedDownloadAssetBundle",
            "CheckIsNeedUpdateResByLevel", "CheckIsNeedUpdateResByMaxLevel", "CheckIsOpenDivideAssetBundle",
            "GetAssetBundleSizeByLevel", "GetDownloadABSize", "IsDownloadingAB", "IsDownloadingAbByLevel",
            "OpenOrCloseBreakpoint", "SetDownloadSetting", "StartDownloadABByLevel", "StopDownloadResources"}},
        {"YarvBehaviour", {
            "AddEnableListener", "AddDisableListener", "AddDestroyListener", "RemoveEnableListener",
            "RemoveDisableListener", "RemoveDestroyListener", "onSceneObjectEnableLua", "onSceneObjectDisableLua",
            "onSceneObjectDestroyLua", "callbackLuaTable"}},
        {"AssetHolder", {"Asset", "GetSceneObject", "GetAsset", "GetAssetByName", "FillRectParent"}},
        {"ColliderEventListener", {
            "BindLuaTable", "onTriggerEnter2DLua", "onTriggerEnterLua", "onTriggerExit2DLua", "onTriggerExitLua",
            "onTriggerStay2DLua", "onTriggerStayLua", "onCollisionEnter2DLua", "onCollisionEnterLua",
            "onCollisionExit2DLua", "onCollisionExitLua", "onCollisionStay2DLua", "oonCollisionStayLua"}},
        {"ObjIsVisible", {"m_bIsShow", "obj", "IsShowObjLua"}},
    })"),
              "");
}

}  // namespace
