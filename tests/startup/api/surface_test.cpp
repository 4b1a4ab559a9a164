// What the scripts see of the service facade and the script library's operations over later folders.
#include <gtest/gtest.h>

#include "tests/support/ScriptSurface.h"

namespace {

// Checks by name that the members scripts rely on are published to Lua, for the service facade,
// the utility class and the resource helper. A single CheckSurface call takes the whole list and
// answers with text, where an empty string means that the check passed. None of the members is
// called here; lua_helper_test.cpp covers the behaviour of some of the facade's.
TEST(HostApiSurface, EveryScriptFacingMemberIsPublished) {
    // The list is one raw string of nested braces, each class name followed by its members, so the
    // compiler cannot check it and a mistyped name comes to light only when the test runs. Names
    // must match what scripts write, letter for letter: IsSupporThirdPay is spelled just as
    // lua_helper_test.cpp calls it. Comparing with an empty string, rather than testing a flag,
    // makes a failure print the returned text.
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"LuaFramework.LuaHelper", {
            "GetPanelManager", "GetResManager", "GetAudioManager", "GetBubbleManager", "GetGameManager",
            "GetLuaManager", "GetDownloadManager", "GetGMEManager", "GetInputManager", "GetNetConnectingControl",
            "GetMe", "GetMyGuild", "GetType", "GetTickCount", "GetCurTime", "GetCurLocalTime", "GetGameStartTime",
            "SetGameStartTime", "GetGameMergeTime", "UpdateServerTime", "GetHeartBeatDelay", "GetNetHeartBeatDelay",
            "SetHeartBeatDelayTimeout", "GetHeartBeatDelayTimeout", "SetHeartBeatInterval", "SetReconnectSilentModel",
            "SetMessageBoxReconnectSilentModel", "SetReconnectForceSilentModel", "RegisterNormalTimePoint",
            "RegisterScalableTimePoint", "RegesiterTimerCallBack", "PayItem", "CallSDKManagerCustomFunc",
            "CallSDKHelperCustomFunc", "GetPlatform", "GetChannelID", "GetPlatformFlag", "IsSupporThirdPay",
            "IsSupportWebActivity", "Logout", "TDCallPlugin", "TDPerformanceReport", "TDSetDynamicSuperProperties",
            "TDSetSuperProperties", "TDSetCalibrateTime", "SetRoleIDWithGroupIdFromLua", "LogEvent", "RARUZ_ShowUserCenter",
            "RARUZ_ShowPrivacySettings", "RARUZ_OpenCustomerService", "RARUZ_ReportTrackEvent",
            "RARUZ_SetReportCustomDat_String", "RARUZ_SetReportCustomData_Int", "OpenOppoCommunity",
            "SetAutoDefineEvent", "UploadStatistics", "UpdateIntResultData", "UpdateLoginResultData", "HasFilterWord",
            "FilterWord", "IsValidName", "Select3DPhySimulation", "Select2DPhySimulation",
            "BindDimensionChangeListener", "BindResolutionChangedListener", "GetDeviceMemory", "GetColorGradientByFourColor",
            "GetSystemLanguageName", "IsLoadingAB", "IsDownloadingAB", "GetDownloadFilePath", "GetAssetBundleInfo",
            "CheckDownLoadPatch", "ClearDownload", "SetDownloadPathAndClientVersionPath", "SetDownloadPath",
            "SetClientVersionPath", "SetPoolModuleParams", "SetCanUnload", "CheckFileExist", "GetFilesByLua",
            "LoadFile", "GetStreamingTxtCfgByFileName", "GetServerDebugFileContent", "GetServerNoticeInfo",
            "GetServerNoticeSourceStr", "CallServerNoticeCloseCallBack", "GetServerNameByID", "GetServerVersion",
            "IsInternalLoginMode", "IsReviewMode", "ShowMessageBoxOK", "ShowMessageBox_OKCancel", "LuaTraceback",
            "OnCallLuaFunc", "OnJsonCallFunc", "BuglyExceptionTest"}},
        {"LuaFramework.Util", {"md5file", "GetVersionCodeOrBuildNumber", "IsEditorSimulate4G", "AutoDownloadAB",
                               "GetUICamera"}},
        {"YarvGame.ResourceModuleHelper", {"GetInst", "UnloadTextBundles"}},
    })"),
              "");
}

}  // namespace
