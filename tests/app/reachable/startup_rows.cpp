// The startup/ rows of the reachability check (Rows.h).

#include "tests/app/reachable/Rows.h"

namespace reachable {

// Builds its list afresh on each call and runs no check itself. A row that names only its type
// claims nothing about fields, while a field that can't be compared with a fixed value gives a
// reason in words where its check would stand.
ComponentRows StartupComponentRows() {
    // Designated initialisers must follow the declaration order of the row's members, so .fields
    // stays after .type. Both fields here pass nullptr for the check and put the reason fourth.
    return {
        // The loading screen's saved values are the engine's, taken when it is enabled.
        {.type = "UI_Loading_Update",
         .fields = {{"_oldTimeSlice", "", nullptr, "taken from the engine when the screen is enabled"},
                    {"_oldBufferSize", "", nullptr, "taken from the engine when the screen is enabled"}}},
        {.type = "UILoginServerOption"},
        {.type = "TextImageDownloaderHelper"},
    };
}

// Types and members are plain strings, so the compiler doesn't notice when one is renamed
// elsewhere; the text here has to be changed by hand.
ScriptRows StartupScriptRows() {
    // These rows are positional: type name, member names, then an optional reason. The last row
    // therefore keeps its empty braces, since without them the reason would land in the place of
    // the member list.
    return {
        {"StartUpController",
         {"OnBtnAccountLoginClick",
          "OnBtnGameLogin",
          "OnBtnQuitQueueClick",
          "JumpToStep2",
          "IsInternalMode",
          "CloseStartUpUI",
          "ShowLoginServerNotice",
          "CheckLoginServerNoticeExist",
          "GetServerList",
          "SetLoginUIInitialized",
          "ResetCache",
          "Logout",
          "SwitchAccount",
          "ContinueRelogin",
          "CustomInitGame",
          "SetPreloadState",
          "CustomPreloadPrefab",
          "CanUnload",
          "GetCurrentProcessBarValue",
          "SetProcessBarValue",
          "SetProcessBarValueTween",
          "OnPlayerLogin",
          "OnRoleCreate",
          "OnSDKLoginRetryClick",
          "SetLocatorDownloadPathInfo",
          "SetLocatorClientVersionPathInfo",
          "Instance",
          "IsPreloadAssetsOK",
          "GameAwakeTime",
          "DebugFilePath",
          "languageConfigGroup",
          "assetBundleConfig",
          "isSkillEditor",
          "debugFileName"}},
        {"YarvGame.StartUp.WebConfig",
         {"Init", "InitInstance", "GetPatchServerUrl", "GetPatchServerUrls", "VersionMin", "VersionMax", "Instance",
          "jsonFile"}},
        {"YarvGame.StartUp.WebConfig.Channel", {"sdk_id", "channel_id", "pay_callback_url"}},
        {"YarvGame.StartUp.Login.LoginRecord",
         {"LastUserACCID", "SaveLastUserACCID", "GetLocalTimeStamp", "GetAllRecord", "Load", "LoadFromLocal",
          "LoadFromServer", "GetFromServer", "GetRecord", "AddRecord", "UpdateInfo", "Save", "ResetRecord",
          "PrintData"}},
        {"UI_Waiting_Panel_Manager",
         {"GetInstance", "Preload", "ShowImageBG", "SetSilentMode", "SetForceSilentMode", "ShowUI", "HideUI",
          "DelayShow", "CheckAndHideFloatUI", "ClosedUI", "IsShowing", "_netConnectingState"}},
        // Start-up and login talk to the player through it; the scripts reach it only through the start-up
        // controller's members and LuaHelper (SetCanUnload, CallServerNoticeCloseCallBack).
        {"YarvGame.StartUp.StartUpUIManager",
         {},
         "reached through StartUpController and LuaHelper; the class itself is not given to the scripts"},
    };
}

}  // namespace reachable
