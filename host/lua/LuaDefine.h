#pragma once
// The chunk of client flags the scripts find as globals before "Main.lua" runs.

#include <functional>
#include <string>

#include "engine/wiring/Slot.h"

namespace LuaFramework {

class LuaDefine {
public:
    // Eleven lines "NAME = value\n"; logs "Current Version: VERSION_1_1_0_OR_NEWER".
    static std::string SetClientConst();

    // The client identity's GM switch (Client.IsShowGMUI) and the downloaded debug configuration's
    // gm_view_flag. Empty slots read as false.
    static inline engine::Slot<bool()> isShowGMUI{"LuaDefine.isShowGMUI", "yarv_foundation_client"};
    static inline engine::Slot<bool()> gmViewFlag{"LuaDefine.gmViewFlag", "yarv_foundation_config"};
};

}  // namespace LuaFramework
