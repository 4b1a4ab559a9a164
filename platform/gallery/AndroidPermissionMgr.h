#pragma once
// Asks the user for Android runtime permissions before a feature needs them: a list fixed by the first list
// request of the process, or a single permission. The answers are only logged; nothing waits for them.
// Main thread only (the answers arrive there too).

#include <cstdint>
#include <string>

namespace YarvGame::Platform {

class AndroidPermissionMgr {
public:
    static void RequestPermissionsScript(int32_t needShowPermisson, const std::string& androidPermissions);
    static void RequestOnePermissionScript(const std::string& permisson);

    static void PermissionCallbacks_PermissionGranted(const std::string& permissionName);
    static void PermissionCallbacks_PermissionDenied(const std::string& permissionName);
    static void PermissionCallbacks_PermissionDeniedAndDontAskAgain(const std::string& permissionName);

    static bool isInit;
    static int32_t needShowPermisson;
    static std::string androidPermissions;
    // Back to the process's first state.
    static void Reset();
};

}  // namespace YarvGame::Platform
