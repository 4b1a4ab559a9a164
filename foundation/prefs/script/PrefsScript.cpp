// What the scripts see of the preferences wrapper and the file service.

#include "engine/script/LuaClass.h"
#include "foundation/prefs/FileManager.h"
#include "foundation/prefs/YarvPlayerPrefs.h"

namespace YarvGame::Resource {

using YarvGame::Resource::YarvPlayerPrefs;

// Referenced by the link options of this library's users, so that the publication below is always
// linked in even though no native code calls into this file.
extern "C" {
int yarv_foundation_prefs_script_anchor = 0;
}

YARV_LUA_PUBLISH(YarvGame_Resource_YarvPlayerPrefs) {
    // Optional arguments: a missing boolean reads as false, which is the default of every
    // `ignoreClear`; the defaults that are not false get overloads of their own, tried first.
    engine::LuaClass<YarvPlayerPrefs>("YarvGame.Resource.YarvPlayerPrefs")
        .Static("SetInt",
                [](const std::string& k, int v, bool ignoreClear) { YarvPlayerPrefs::SetInt(k, v, ignoreClear); })
        .Static("SetFloat",
                [](const std::string& k, float v, bool ignoreClear) { YarvPlayerPrefs::SetFloat(k, v, ignoreClear); })
        .Static("SetString", [](const std::string& k, const std::string& v,
                                bool ignoreClear) { YarvPlayerPrefs::SetString(k, v, ignoreClear); })
        .Static("GetInt", [](const std::string& k) { return YarvPlayerPrefs::GetInt(k); })
        .Static("GetInt", [](const std::string& k, int d) { return YarvPlayerPrefs::GetInt(k, d); })
        .Static("GetFloat", [](const std::string& k) { return YarvPlayerPrefs::GetFloat(k); })
        .Static("GetFloat", [](const std::string& k, float d) { return YarvPlayerPrefs::GetFloat(k, d); })
        .Static("GetString", [](const std::string& k) { return YarvPlayerPrefs::GetString(k); })
        .Static("GetString",
                [](const std::string& k, const std::string& d) { return YarvPlayerPrefs::GetString(k, d); })
        .Static("HasKey", [](const std::string& k) { return YarvPlayerPrefs::HasKey(k); })
        .Static("DeleteKey", [](const std::string& k) { YarvPlayerPrefs::DeleteKey(k); })
        .Static("DeleteKey",
                [](const std::string& k, bool removeFromDic) { YarvPlayerPrefs::DeleteKey(k, removeFromDic); })
        .Static("DeleteAll", [] { YarvPlayerPrefs::DeleteAll(); })
        .Static("Save", [] { YarvPlayerPrefs::Save(); })
        .Static("ClearAll", [] { YarvPlayerPrefs::ClearAll(); })
        .Constant("YARV_PLAYER_PREFS_KEYS", std::string(YarvPlayerPrefs::YARV_PLAYER_PREFS_KEYS));
}

YARV_LUA_PUBLISH(FileManager) {
    engine::LuaClass<FileManager>("FileManager")
        .StaticProperty("Instance", [] { return &FileManager::Instance(); })
        .Method("GetFilePath", &FileManager::GetFilePath)
        .Method("GetFolderPath", &FileManager::GetFolderPath)
        .Method("DeleteFile", &FileManager::DeleteFile)
        .Method("DeleteFolder", &FileManager::DeleteFolder)
        .Method("GetChildFolders", &FileManager::GetChildFolders)
        .Method("GetContent", &FileManager::GetContent)
        .Method("WriteContent", &FileManager::WriteContent)
        .Method("GetGmFilePath", &FileManager::GetGmFilePath);
}

}  // namespace YarvGame::Resource
