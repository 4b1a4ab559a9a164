// The platform/ rows of the reachability check (Rows.h): the SDK receiver, the debug overlays and panels, the
// dynamic resolution and the landscape flip, and what the scripts call of the effect quality and the device tool.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/diag/DebugOverlays.h"
#include "platform/display/DynamicResolution.h"
#include "platform/display/ScreenOrientationControl.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using Root = engine::SceneObject;

// The non-empty reason keeps the text field out of the template and out of the checks. With an
// empty reason the test would write the field with no value after its colon, and the template
// would not be valid JSON.
const char* const kNoTextType = "the toolkit's plain text label is no template type (templates carry rich-text labels)";

// Each entry ties a template field name to a pointer to member: a renamed member stops the build,
// while a renamed template field fails the test at run time.
ComponentRow DynamicResolutionRow() {
    using D = YarvGame::Device::DynamicResolution;
    // Fields that are easily mixed up get different values, such as InvokeRecursively -1 against
    // DefaultInvokeRecursively 3 and InferiorFpsLimit 20 against SuperiorFpsLimit 30, so a name
    // tied to its neighbour's member would show.
    return {
        .type = "DynamicResolution",
        .fields = {Flag<D>("EnableText", &D::EnableText, true),
                   Flag<D>("DisableResolutionChangesAndEvaluation", &D::DisableResolutionChangesAndEvaluation, true),
                   Number<D>("StartingRatioOverride", &D::StartingRatioOverride, 0.75),
                   Flag<D>("StaticResolution", &D::StaticResolution, true),
                   Flag<D>("BasedOnSceneAvg", &D::BasedOnSceneAvg, false),
                   Number<D>("InvokeRecursively", &D::InvokeRecursively, -1),
                   Number<D>("DefaultInvokeRecursively", &D::DefaultInvokeRecursively, 3),
                   Flag<D>("OnlyOnSceneChange", &D::OnlyOnSceneChange, false),
                   Number<D>("InferiorFpsLimit", &D::InferiorFpsLimit, 20),
                   Number<D>("SuperiorFpsLimit", &D::SuperiorFpsLimit, 30),
                   Flag<D>("PrintLog", &D::PrintLog, true),
                   Number<D>("RegimePeriod", &D::RegimePeriod, 4),
                   Number<D>("AvgFpsStartPeriod", &D::AvgFpsStartPeriod, 3),
                   Number<D>("fpsMeasurePeriod", &D::fpsMeasurePeriod, 0.25),
                   {"text", "", {}, kNoTextType}}};
}

ComponentRow ScreenOrientationControlRow() {
    using S = YarvGame::Device::ScreenOrientationControl;
    // Two names here differ by one word: m_fLastCheckOffsetTime is authored, as 2, while
    // m_fLastCheckTime is run-time state and is left out with a reason.
    return {.type = "ScreenOrientationControl",
            .fields = {Number<S>("m_fLastCheckOffsetTime", &S::m_fLastCheckOffsetTime, 2),
                       Number<S>("m_fAaccelerationSensitivity", &S::m_fAaccelerationSensitivity, 0.75),
                       Flag<S>("m_iEnable", &S::m_iEnable, false),
                       {"m_fLastCheckTime", "", {}, "the real time of the last check, started on the first frame"}}};
}

}  // namespace

ComponentRows PlatformComponentRows() {
    using namespace YarvGame::Device;
    // SDKEventController and DebugSetting have no fields to compare, but their tests still restore
    // them from a template, copy them and add them by name from a script.
    ComponentRows rows{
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
        DynamicResolutionRow(),
        ScreenOrientationControlRow(),
    };
    return rows;
}

ScriptRows PlatformScriptRows() {
    // DeviceTool is published without a namespace, so the test looks for it at the top level of
    // the script state.
    return {
        {"DeviceTool", {"SetEffectLevel"}},
    };
}

}  // namespace reachable
