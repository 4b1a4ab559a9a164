#pragma once
// Names under which the facade keeps its managers. "BundleManager" and "LoginManager" are never
// registered; they are kept so that the names stay reserved.

namespace LuaFramework {

class ManagerName {
public:
    static constexpr const char* Lua = "LuaManager";
    static constexpr const char* Game = "GameManager";
    static constexpr const char* Timer = "TimeManager";
    static constexpr const char* Panel = "PanelManager";
    static constexpr const char* UserInput = "UserInput";
    static constexpr const char* AudioMgr = "AudioMgr";
    static constexpr const char* BundleManager = "BundleManager";
    static constexpr const char* LoginManager = "LoginManager";
    static constexpr const char* SceneScheduler = "SceneScheduler";
    static constexpr const char* DownloadManager = "DownloadManager";
    static constexpr const char* GMEManager = "GMEManager";
    static constexpr const char* TMLManager = "TMLManager";
    static constexpr const char* BubbleManager = "BubbleManager";
    static constexpr const char* AssetBundleExtManager = "ABExtensionManager";
};

}  // namespace LuaFramework
