/*
 * Filters a semicolon-separated permission list down to what the user has not granted and asks
 * Android for the rest in one request. The first list call fixes the flag and the list in static
 * state, and later list calls work from those stored values until Reset. Single requests bypass
 * that state. Both routes share the same three handlers, which write the answer to the log.
 */
#include "platform/gallery/AndroidPermissionMgr.h"

#include <vector>

#include "engine/android/Permission.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace YarvGame::Platform {
namespace {

using engine::android::Permission;

// The order is granted, denied, denied for good. All three handlers have the same signature, so a
// swap would compile and mislabel the answers.
Permission::Callbacks Handlers() {
    return {AndroidPermissionMgr::PermissionCallbacks_PermissionGranted,
            AndroidPermissionMgr::PermissionCallbacks_PermissionDenied,
            AndroidPermissionMgr::PermissionCallbacks_PermissionDeniedAndDontAskAgain};
}

// Empty entries stay: the index lines count them.
std::vector<std::string> SplitKeepingEmpty(const std::string& list) {
    // "A;;B" gives "A", "" and "B", and a list without a semicolon gives one entry.
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t semi = list.find(';', start);
        out.push_back(list.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) return out;
        start = semi + 1;
    }
}

// Registers during static initialization, before any request can be made; the reset itself runs
// only when the engine calls it.
const bool kResetRegistered = [] {
    engine::World::RegisterReset("platform.permissions", [] { AndroidPermissionMgr::Reset(); });
    return true;
}();

}  // namespace

bool AndroidPermissionMgr::isInit = false;
int32_t AndroidPermissionMgr::needShowPermisson = 0;
std::string AndroidPermissionMgr::androidPermissions;

void AndroidPermissionMgr::RequestPermissionsScript(int32_t need, const std::string& list) {
    engine::Log::Info("RequestPermissionScript>>>" + std::to_string(need) + "," + list);
    // Later arguments are logged but not used. A first call with need 0 therefore turns list
    // requests off until Reset, even if a later call passes 1.
    if (!isInit) {
        needShowPermisson = need;
        androidPermissions = list;
        isInit = true;
    }
    if (needShowPermisson == 0 || androidPermissions.empty()) return;
    const std::vector<std::string> permissions = SplitKeepingEmpty(androidPermissions);
    // Grants are checked again on each call, so a repeat asks only for what is still missing.
    std::vector<std::string> missing;
    for (const auto& p : permissions)
        if (!Permission::HasUserAuthorizedPermission(p)) missing.push_back(p);
    if (missing.empty()) return;
    Permission::RequestUserPermissions(missing, Handlers());
    // One line per entry of the full list, already granted ones included; the number is the
    // entry's position there.
    for (size_t i = 0; i < permissions.size(); ++i)
        engine::Log::Info(std::to_string(i) + ":RequestUserPermission:permissons[i]");
}

// Works before or after a list request and ignores needShowPermisson.
void AndroidPermissionMgr::RequestOnePermissionScript(const std::string& permission) {
    engine::Log::Info("RequestOnePermissionScript>>>" + permission);
    if (Permission::HasUserAuthorizedPermission(permission)) return;
    Permission::RequestUserPermission(permission, Handlers());
}

void AndroidPermissionMgr::PermissionCallbacks_PermissionGranted(const std::string& permissionName) {
    engine::Log::Info(permissionName + ": PermissionCallbacks_PermissionGranted");
}

void AndroidPermissionMgr::PermissionCallbacks_PermissionDenied(const std::string& permissionName) {
    engine::Log::Info(permissionName + ": PermissionCallbacks_PermissionDenied");
}

void AndroidPermissionMgr::PermissionCallbacks_PermissionDeniedAndDontAskAgain(const std::string& permissionName) {
    engine::Log::Info(permissionName + ": PermissionDeniedAndDontAskAgain");
}

void AndroidPermissionMgr::Reset() {
    isInit = false;
    needShowPermisson = 0;
    androidPermissions.clear();
}

}  // namespace YarvGame::Platform
