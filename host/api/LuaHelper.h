#pragma once
// The scripts' service facade: each operation forwards to one native service and adapts its arguments
// between the scripts and that service. Native code calls a few of them too.

#include <cstdint>

namespace LuaFramework {

class LuaHelper {
public:
    // The server clock in whole seconds (its milliseconds divided by 1000, truncated).
    static uint64_t GetCurTime();
    // The configuration variant is a review one: its name holds "review" or "_sp" (case as written).
    static bool IsReviewMode();
};

}  // namespace LuaFramework
