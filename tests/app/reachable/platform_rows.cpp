// The platform/ rows of the reachability check (Rows.h): the SDK receiver, the debug overlays and panels, and
// what the scripts call of the effect quality and the device tool.

#include <gtest/gtest.h>

#include "platform/diag/DebugOverlays.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

ComponentRows PlatformComponentRows() {
    using namespace YarvGame::Device;
    using Root = engine::SceneObject;
    return {
        {.type = "SDKEventController"},
        {.type = "DebugSetting"},
        {.type = "FPSOnGUI",
         .fields = {{"updateInterval", "0.5",
                     [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<FPSOnGUI>(c).updateInterval, 0.5f); }}}},
        {.type = "GMDebugShowInfo",
         .fields = {{"internalFrame", "3",
                     [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GMDebugShowInfo>(c).internalFrame, 3); }},
                    {"maxShowCount", "4", [](auto& c, Root&) { EXPECT_EQ(As<GMDebugShowInfo>(c).maxShowCount, 4); }},
                    {"width", "300", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GMDebugShowInfo>(c).width, 300); }}}},
    };
}

ScriptRows PlatformScriptRows() {
    return {
        {"DeviceTool", {"SetEffectLevel"}},
    };
}

}  // namespace reachable
