// The host/ rows of the reachability check (Rows.h).

#include <gtest/gtest.h>

#include "host/components/AssetHolder.h"
#include "host/components/DisableGo.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

// Listeners the scripts and native code add at run time; they hold script references, which a copy would
// share, so they are never copied and no template carries them.
constexpr const char* kScriptAdded = "added at run time by scripts and native code, never carried by a template";

// A non-empty reason makes the ScriptClasses test skip a row before it looks the class up, so the
// three timer classes that share this text need not be published. What the text names is still
// checked in HostScriptRows: the three registration functions in the LuaHelper row and the two
// frame counts in the GameManager row. RegesiterTimerCallBack is spelled here as the LuaHelper row
// looks it up.
constexpr const char* kThroughLuaHelper =
    "reached through LuaHelper.RegisterNormalTimePoint, RegisterScalableTimePoint and RegesiterTimerCallBack and "
    "GameManager.GetLogicFrame and GetBattleLogicFrame; the class itself is not given to the scripts";

// AllComponentRows pairs each of these rows with the folder name for the ComponentTypes test. A
// row that is not left out is turned into a one-object template, restored and copied, and its
// checks run on both results. The type string must be the registered name, and it also ends the
// test's name, as in host_AssetHolder, so a type may appear once per folder.
ComponentRows HostComponentRows() {
    using YarvGame::Components::AssetHolder;
    using YarvGame::Components::DisableGo;
    // Designated initializers have to follow the declaration order of ComponentRow, or the row
    // does not compile. The three rows that end the list carry a reason and no fields; the test
    // skips them before it asks the registry for the type, so no template or copy of them is made.
    return {
        {.type = "AssetHolder",
         .fields = {{"Asset", R"([{"$asset": "Names"}, {"$asset": "Kinds"}])",
                     [](engine::Component& c, engine::SceneObject&) {
                         // The cast relies on RowComponent, which hands over a component only when
                         // its dynamic type equals that of what the registry's factory makes for
                         // the row's type name. The type string and the class named here must
                         // therefore change together.
                         auto& holder = static_cast<AssetHolder&>(c);
                         // A failed ASSERT leaves this lambda and not the whole test; here it
                         // keeps the indexing below inside the list. The two entries come from the
                         // two $asset references, which name assets the row declares in its own
                         // assets list.
                         ASSERT_EQ(holder.Asset.size(), 2u);
                         // A reference that found no asset gives null, and the next line goes
                         // through it to read the name.
                         ASSERT_NE(holder.Asset[0].Get(), nullptr);
                         // The list keeps the order of the JSON, so entry 0 is Names and entry 1
                         // is Kinds.
                         EXPECT_EQ(holder.Asset[0]->name(), "Names");
                         // The lookup has to return the very object the list holds. Asking for the
                         // second entry shows that the search goes past the first.
                         EXPECT_EQ(holder.GetAssetByName("Kinds"), holder.Asset[1].Get());
                     }}},
         .assets = R"([{"type": "ConfigurableEnum", "name": "Names", "fields": {"EnumName": "A"}},
                       {"type": "ConfigurableEnum", "name": "Kinds", "fields": {"EnumName": "B"}}])"},
        {.type = "DisableGo",
         .fields = {{"SceneObjectList", R"([{"$node": "A"}, {"$node": "B/C"}])",
                     [](engine::Component& c, engine::SceneObject& root) {
                         // The check gets the restored root the first time and the root of its
                         // copy the second, so node references are compared against the root
                         // passed in. In the copy they must point at the copy's own nodes, not at
                         // those of the first object.
                         const auto& list = static_cast<DisableGo&>(c).SceneObjectList;
                         ASSERT_EQ(list.size(), 2u);
                         // Path A is a direct child of the root, declared in the row's children.
                         EXPECT_EQ(list[0].Get(), NodeObject(root, "A"));
                         // Paths start below the root and use a slash for each level: C is
                         // declared inside B, so this entry covers a reference two levels down.
                         EXPECT_EQ(list[1].Get(), NodeObject(root, "B/C"));
                     }}},
         .children = R"([{"name": "A"}, {"name": "B", "children": [{"name": "C"}]}])"},
        {.type = "YarvBehaviour", .leftOut = kScriptAdded},
        {.type = "ObjIsVisible", .leftOut = kScriptAdded},
        {.type = "ColliderEventListener", .leftOut = kScriptAdded},
    };
}

// Each class is looked up both in the class registry and as a dotted path in the client's script
// state. A member is found when the path of class and member is not nil, or when the class or one
// of its bases lists it as a method, property or constant. Names are compared as exact text, so
// spellings such as LoicFrameTime and GetJionLvlLimit must match what the class publishes.
ScriptRows HostScriptRows() {
    // The values of a row are, in order, the class name, the members to look up, a reason to leave
    // the class out, and single members left out with a reason each. GameModule lists no members,
    // so its test checks just that the class is there. Util gives an empty third value so that its
    // row still runs, while the fourth names members that the test's loop does not look up.
    return {
        {"LuaFramework.GameManager",
         {"Init", "LuaOK", "GetGameModule", "GetLogicFrame", "GetBattleLogicFrame", "SetTimeScale", "GetTimeScale",
          "CanQuitGame", "LoicFrameTime", "ExecuteFrameTime", "forbidQuitGame", "OnReseting", "OnClearCache"}},
        {"LuaFramework.GameModule", {}},
        {"LuaFramework.LuaManager",
         {"InitStart", "DoFile", "Require", "DoString", "CallFunction", "LuaGC", "AttachProfiler", "Close", "Lua"}},
        // The logic-frame timers are game modules the scripts use through LuaHelper's time points and the
        // game manager's frame counts.
        {"LuaFramework.ScriptTimer", {}, kThroughLuaHelper},
        {"LuaFramework.NormalScriptTimer", {}, kThroughLuaHelper},
        {"LuaFramework.ScalableScriptTimer", {}, kThroughLuaHelper},
        {"LuaFramework.LuaBehaviour",
         {"Inject", "AddClick", "RemoveClick", "RemoveValueChange", "ClearClick", "AddLongClick", "AddValueChange",
          "AddEndEdit", "RemoveEndEdit", "AddSortingLayerChangedListener", "RemoveSortingLayerChangedListener",
          "OnSortingLayerChanged", "onLuaBehavDestroy", "AutoInject", "InjectAllLuaBehaviours", "Fields", "Interval",
          "onPanelSortingLayerChanged"}},
        {"LuaFramework.LuaHelper",
         {"AdjustCameraFov",
          "BindDimensionChangeListener",
          "BindResolutionChangedListener",
          "BuglyExceptionTest",
          "CallSDKManagerCustomFunc",
          "CallServerNoticeCloseCallBack",
          "CheckDownLoadPatch",
          "CheckFileExist",
          "ClearDownload",
          "GetAssetBundleInfo",
          "GetAudioManager",
          "GetBubbleManager",
          "GetChannelID",
          "GetColorGradientByFourColor",
          "GetCurLocalTime",
          "GetCurTime",
          "GetDeviceMemory",
          "GetDownloadFilePath",
          "GetDownloadManager",
          "GetFilesByLua",
          "GetGMEManager",
          "GetGameManager",
          "GetGameMergeTime",
          "GetGameStartTime",
          "GetHeartBeatDelay",
          "GetHeartBeatDelayTimeout",
          "GetInputManager",
          "GetLuaManager",
          "GetMe",
          "GetMyGuild",
          "GetNetConnectingControl",
          "GetNetHeartBeatDelay",
          "GetPanelManager",
          "GetPlatform",
          "GetPlatformFlag",
          "GetResManager",
          "GetServerDebugFileContent",
          "GetServerNameByID",
          "GetServerNoticeInfo",
          "GetServerNoticeSourceStr",
          "GetServerVersion",
          "GetStreamingTxtCfgByFileName",
          "GetSystemLanguageName",
          "GetTickCount",
          "IsDownloadingAB",
          "IsInternalLoginMode",
          "IsLoadingAB",
          "IsReviewMode",
          "IsSupporThirdPay",
          "IsValidName",
          "LoadFile",
          "LogEvent",
          "Logout",
          "LuaTraceback",
          "OnCallLuaFunc",
          "OnJsonCallFunc",
          "PayItem",
          "RARUZ_ShowUserCenter",
          "RegesiterTimerCallBack",
          "RegisterNormalTimePoint",
          "RegisterScalableTimePoint",
          "SetCanUnload",
          "SetClientVersionPath",
          "SetDownloadPath",
          "SetDownloadPathAndClientVersionPath",
          "SetGameStartTime",
          "SetHeartBeatDelayTimeout",
          "SetHeartBeatInterval",
          "SetMessageBoxReconnectSilentModel",
          "SetPoolModuleParams",
          "SetReconnectForceSilentModel",
          "SetReconnectSilentModel",
          "SetRoleIDWithGroupIdFromLua",
          "SetScreenOrientationConfig",
          "ShowMessageBoxOK",
          "ShowMessageBox_OKCancel",
          "TDCallPlugin",
          "TDPerformanceReport",
          "TDSetCalibrateTime",
          "TDSetDynamicSuperProperties",
          "TDSetSuperProperties",
          "UpdateServerTime"}},
        {"LuaFramework.Util",
         {"DataPath",
          "CallMethod",
          "EnableLuaTraceback",
          "Int",
          "Long",
          "Float",
          "Random",
          "Uid",
          "GetFileExtName",
          "CheckEnvironment",
          "CheckRuntimeFile",
          "GetTime",
          "GetLocalTimestamp",
          "ConvertSecondToFormatString",
          "md5",
          "md5file",
          "EncryptBuff",
          "GetRelativePath",
          "AppContentPath",
          "GetFileText",
          "CreateFile",
          "CheckAndDeleteAllFilesInDir",
          "IsAbsoluteHttpPath",
          "IsDebugMode",
          "NetAvailable",
          "IsWifi",
          "IsMobileNetwork",
          "GetVersionCodeOrBuildNumber",
          "IsEditorSimulate4G",
          "AutoDownloadAB",
          "ClearMemory",
          "Child",
          "Peer",
          "FindInChildren",
          "FindObjectInChildren",
          "DeleteChildren",
          "ClearChild",
          "GetOrCreateObjByPath",
          "GetOrAddComponent",
          "GetSceneObjectNodePath",
          "SetLayer",
          "SetAllSubNodeComponentsState",
          "TouchObjectbyName",
          "GetUICamera",
          "VersionCompare"},
         {},
         {{"Get", "typed by a native component type: native code only"},
          {"Add", "typed by a native component type: native code only"},
          {"ClientCode", "read by native code only"},
          {"IsShowLogViewer", "read by native code only"}}},
        {"LuaFramework.DownloadManager",
         {"HttpDownload", "HttpDownloadReplayFile", "CloseCallBack", "StartDownloadABByLevel", "GetDownloadABSize",
          "GetAssetBundleSizeByLevel", "CheckIsNeedUpdateResByLevel", "CheckIsNeedUpdateResByMaxLevel",
          "CheckIsNeedDownloadAssetBundle", "CheckIsOpenDivideAssetBundle", "StopDownloadResources",
          "SetDownloadSetting", "OpenOrCloseBreakpoint", "IsDownloadingAbByLevel", "IsDownloadingAB"}},
        {"YarvBehaviour", {"AddEnableListener", "RemoveEnableListener", "onSceneObjectEnableLua", "callbackLuaTable"}},
        {"AssetHolder", {"GetAsset", "GetAssetByName"}},
        {"ObjIsVisible", {"IsShowObjLua", "IsShow", "obj"}},
        {"ColliderEventListener", {"BindLuaTable"}},
        {"CDUnit", {"Trigger", "Reset", "IsInCountDown", "Interval"}},
        {"DelayLuaFun", {"LastTriggerTime", "LastToggleTime"}},
        {"LuaPlayer",
         {"Id", "Role", "NickName", "GuildId", "AutoGraph", "CreateTime", "SetRole", "SetNickName", "SetAutoGraph",
          "SetGuildId", "GetValue", "GetVar", "GetMyGuild", "CallServerScript"}},
        {"LuaGuild",
         {"Id", "Name", "GetDeclaration", "SetName", "SetDeclaration", "SetJoinLvlLimit", "GetJionLvlLimit",
          "GetIsNeedApprove", "GetFlag", "GetVar", "GetValue", "Clear"}},
    };
}

}  // namespace reachable
