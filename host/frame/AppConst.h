#pragma once
// Host constants the scripts read; four of them the scripts may also set.

#include <string>

namespace LuaFramework {

class AppConst {
public:
    static constexpr bool DebugMode = false;
    static constexpr bool LuaByteMode = true;
    static constexpr bool LuaBundleMode = true;
    static inline bool SceneBundleMode = true;  // settable

    static constexpr int TimerInterval = 1;
    static constexpr const char* AppName = "DuRor";
    static constexpr const char* LuaTempDir = "Lua/";
    static constexpr const char* AppPrefix = "DuRor_";
    // The suffix of every bundle file; the bundle module names its files with the same value.
    static constexpr const char* ExtName = ".ab";
    static constexpr const char* AssetDir = "StreamingAssets";
    // Development web address; a setting, pointed at a local server by default.
    static inline std::string WebUrl = "http://127.0.0.1:6688/";

    static constexpr const char* ABZipFileName = "/ABFiles.zip";
    static constexpr const char* ClientVersionName = "/client.json";
    static constexpr const char* FilesSizeName = "FileList.json";
    static constexpr const char* FilesTextVerifyName = "FileList_verify.json";
    static constexpr const char* FilesMD5Name = "FileList.json.md5";
    static constexpr const char* VersionCodeOrBuildNumber = "VersionCodeOrBuildNumber";
    static constexpr const char* NewSetupCheckStringKeyStr = "NewSetupCheckStringKeyStr";
    static constexpr const char* ZipInfoFileName = "/zipinfo.txt";
    static constexpr const char* IsMiniClient = "ThisisMiniClient";
    static constexpr const char* DecryptKey = "decrypt_to_dpath_finish";
    static constexpr const char* ExtraFileName = "extra.json";
    static constexpr const char* FileServerUrlKey = "file_server_url";
    static constexpr const char* Sdkid = "sdkid";

    static inline std::string UserId;         // settable
    static inline int SocketPort = 0;         // settable
    static inline std::string SocketAddress;  // settable

    static constexpr int Online = 1;
    static constexpr int Offline = 2;

    // The application data folder + "/LuaFramework".
    static std::string FrameworkRoot();
};

}  // namespace LuaFramework
