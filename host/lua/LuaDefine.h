#pragma once
// The chunk of client flags the scripts find as globals before "Main.lua" runs.

#include <functional>
#include <string>

namespace LuaFramework {

class LuaDefine {
public:
    // Eleven lines "NAME = value\n"; logs "Current Version: VERSION_1_1_0_OR_NEWER".
    static std::string SetClientConst();

    // Filled by the subsystems that own them: the client identity's GM switch (Client.IsShowGMUI)
    // and the downloaded debug configuration's gm_view_flag. Empty slots read as false.
    static inline std::function<bool()> isShowGMUI;
    static inline std::function<bool()> gmViewFlag;
};

}  // namespace LuaFramework
