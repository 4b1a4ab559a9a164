#pragma once
// The scripts' utility library and the static helpers native code calls scripts with.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/LuaState.h"

namespace LuaFramework {

class Util {
public:
    // The writable data root: the persistent data folder + "/duror/" on a mobile platform; on the
    // desktop editor host the application data folder up to its last "/" + "duror/"; else "c:/duror/".
    static std::string DataPath();

    // Calls the script function module.func with plain arguments through the facade's "LuaManager".
    // nullopt (and nothing logged) without that manager, its state or the function; a raising
    // function is logged as an exception and gives nullopt.
    // The results convert to std::vector<engine::LuaValue>; up to two are kept without an allocation.
    static std::optional<engine::LuaResults> CallMethod(std::string_view module, std::string_view func,
                                                        const std::vector<engine::LuaValue>& args = {});
    // The typed form: R's default without the manager or state; a missing function is logged.
    template <class T1, class R>
    static R CallMethod(std::string_view module, std::string_view func, T1 value);

    // Creates the file's folder when missing and replaces the file with `content` as one atomic write,
    // so a crash leaves the old file or the new one. IOException when the folder or file cannot be made.
    static void CreateFile(const std::string& file, std::string_view content);
    // The scripts' debug switch: the marker "dm.tmp" in the persistent data folder, looked at on each call.
    static bool IsDebugMode();
};

}  // namespace LuaFramework

#include "host/lua/LuaManager.h"

namespace LuaFramework {

template <class T1, class R>
R Util::CallMethod(std::string_view module, std::string_view func, T1 value) {
    LuaManager* manager = LuaManager::Find();
    if (!manager) return R();
    return manager->CallModuleFunction<T1, R>(module, func, std::move(value));
}

}  // namespace LuaFramework
