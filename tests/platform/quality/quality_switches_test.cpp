// The scripts' quality switches, called the way the scripts call them: through "DeviceTool".

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/level/EffectLevelCtrl.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/common/Format.h"
#include "engine/core/World.h"
#include "engine/io/Application.h"
#include "engine/log/Log.h"
#include "engine/render/PostProcessing.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/VolumetricFog.h"
#include "engine/script/LuaState.h"
#include "platform/device/DeviceTool.h"
#include "platform/display/DynamicResolution.h"
#include "platform/profiler/DMProfiler.h"
#include "platform/quality/QualitySwitches.h"
#include "render/distortion/DepthFeatures.h"
#include "render/sspr/ScreenSpacePlanarReflection.h"
#include "render/tags/ConfigTag.h"
#include "scene/camera/CameraModule.h"
#include "tests/support/ScriptSurface.h"

using namespace YarvGame::Device;
using engine::QualitySettings;

namespace {

// World::Reset doesn't stand alone here: the device, profiler, camera and level settings are
// statics with resets of their own, and three plain fields are put back by hand. A new static
// switch has to be added to this list, or its value will leak from one table row into the next.
void ResetAll() {
    engine::World::Reset();
    engine::Application::Reset();
    DeviceTool::Reset();
    DMProfiler::Reset();
    YarvGame::CameraModule::ResetInstance();
    YarvGame::EffectLevelCtrl::curEffectLevel = 1;
    YarvGame::Rendering::EffectCopyDepthFeature::enable = false;
    YarvGame::Rendering::ScreenSpacePlanarReflectionFeature::renderReflection = true;
    YarvGame::Runtime::Common::LightSettingMgr::ResetStatics();
    YarvGame::Runtime::Common::MeshSettingMgr::ResetStatics();
}

// Device memory reads 4096 MB here, the Low grade by the default thresholds; these make it High.
void HighMemoryGrade() { DeviceTool::MemoryThreshold = {0, 0, 0, 0}; }

// Resets on both sides of a test, so these tests neither inherit changed switches nor hand them on
// to others in the same binary.
class QualitySwitchesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    // Every call gets a new Lua state, so no script variable survives from one Run to the next;
    // only what the switches wrote on the C++ side does. Tests therefore read results from C++
    // after the state is gone.
    void Run(const std::string& code) {
        engine::LuaState lua;
        lua.PublishClasses();
        lua.DoString(code, "quality");
    }
};

// As the check looks for presence only, this list can name the switches and just two of the older
// members. The unpublished name is tested separately.
TEST_F(QualitySwitchesTest, TheScriptsSeeEverySwitchOnTheDeviceTool) {
    EXPECT_EQ(testsupport::CheckSurface(R"({
        {"DeviceTool", {"ApplyGraphicLevel", "SetAntiAliasing", "EnableAntiAliasing", "SetGraphicsTier",
                        "SetTextureQuality", "SetMSAA", "ApplyFPSLevel", "SetTargetFPS", "PostProcessSwitch",
                        "SetPostProcess", "SetShadowFlag", "SetShadowQuality", "SetBloomFlag",
                        "SetHighQualityFilteringAndSkipIterationFlag", "SetVolumetricFogFlag",
                        "SetVolumetricLightingFlag", "SetSSAOFlag", "SetDOFFlag", "SetAntiAliasFlag", "SetLodBias",
                        "SetEffectLevel", "SetPlanarReflectionEnable", "SetSceneLightLevel", "SetSceneMeshLevel",
                        "SetShaderLevel", "SetUIResolutionNoScaleFlag", "SetAnisotropicFiltering",
                        "SetLightBeamEnable", "SetFSR", "SetRenderScale",
                        -- the device state the switches sit beside is still there
                        "MemoryLevel", "CharacterShadowMapSize"}},
    })"),
              "");
    EXPECT_FALSE(testsupport::IsPublished("DeviceTool", "SetCharacterShadow"));
}

// One row of the switch table. The loop runs before, then the script text in call, then check,
// with the log captured around the call.
struct SwitchCase {
    const char* name;
    // Prepares state the reset doesn't give. Where the expected result could equal the starting
    // value, it sets something else first, for example a LOD of 200 before the row that expects
    // 300; otherwise a switch that did nothing would pass.
    std::function<void()> before;
    const char* call;
    std::function<void()> check;
    const char* logLine;  // the one line expected in the log, or nullptr for none
};

TEST_F(QualitySwitchesTest, EachSwitchWritesItsStateAndLogsWhatItSet) {
    // Reads the engine's AA count when called, not when the table is built, so each check sees the
    // value its own row left behind.
    const auto aa = [] { return QualitySettings::antiAliasing(); };
    const auto none = [] {};
    // The loop sets the engine's AA and the pipeline's sample count to 4 before each row, so a 4
    // in a check means untouched. EnableAntiAliasing writes 2 or 0 at the High level and leaves
    // the 4 at Medium. An unknown graphics tier also leaves the current one, and the log then
    // names the tier in force. SetMSAA turns an unsupported 3 into 1, unlike
    // DMProfiler::UpdateMsaaCount, which keeps 3.
    const std::vector<SwitchCase> cases = {
        {"AA 3 is high", none, "DeviceTool.SetAntiAliasing(3)",
         [&] {
             EXPECT_EQ(DeviceTool::m_eAALevel, AntiAliasingLevel::High);
             // The level and the engine's count are separate: choosing even the High level sets
             // the count to 0, and that count is what the log line prints.
             EXPECT_EQ(aa(), 0);
         },
         "[SetAntiAliasing]0"},
        {"AA 4 is high", none, "DeviceTool.SetAntiAliasing(4)",
         [] { EXPECT_EQ(DeviceTool::m_eAALevel, AntiAliasingLevel::High); }, "[SetAntiAliasing]0"},
        {"AA 2 is medium", none, "DeviceTool.SetAntiAliasing(2)",
         [] { EXPECT_EQ(DeviceTool::m_eAALevel, AntiAliasingLevel::Medium); }, "[SetAntiAliasing]0"},
        {"AA 1 is low", [] { DeviceTool::m_eAALevel = AntiAliasingLevel::High; }, "DeviceTool.SetAntiAliasing(1)",
         [] { EXPECT_EQ(DeviceTool::m_eAALevel, AntiAliasingLevel::Low); }, "[SetAntiAliasing]0"},
        {"AA 5 changes nothing", [] { DeviceTool::m_eAALevel = AntiAliasingLevel::Medium; },
         "DeviceTool.SetAntiAliasing(5)",
         [&] {
             // A level outside the known ones is ignored, yet the switch still logs; the line
             // shows the count already in force, 4 from the loop's preset.
             EXPECT_EQ(DeviceTool::m_eAALevel, AntiAliasingLevel::Medium);
             EXPECT_EQ(aa(), 4);
         },
         "[SetAntiAliasing]4"},
        {"enable AA at high", [] { DeviceTool::m_eAALevel = AntiAliasingLevel::High; },
         "DeviceTool.EnableAntiAliasing(true)", [&] { EXPECT_EQ(aa(), 2); }, "[EnableAntiAliasing]2"},
        {"disable AA at high", [] { DeviceTool::m_eAALevel = AntiAliasingLevel::High; },
         "DeviceTool.EnableAntiAliasing(false)", [&] { EXPECT_EQ(aa(), 0); }, "[EnableAntiAliasing]0"},
        {"enable AA below high", [] { DeviceTool::m_eAALevel = AntiAliasingLevel::Medium; },
         "DeviceTool.EnableAntiAliasing(true)", [&] { EXPECT_EQ(aa(), 4); }, "[EnableAntiAliasing]4"},
        {"tier 2", none, "DeviceTool.SetGraphicsTier(2)",
         [] { EXPECT_EQ(engine::Graphics::activeTier(), engine::GraphicsTier::Tier2); }, "[SetGraphicsTier]Tier2"},
        {"tier 9 unchanged", [] { engine::Graphics::SetActiveTier(engine::GraphicsTier::Tier1); },
         "DeviceTool.SetGraphicsTier(9)",
         [] { EXPECT_EQ(engine::Graphics::activeTier(), engine::GraphicsTier::Tier1); }, "[SetGraphicsTier]Tier1"},
        {"texture quality", none, "DeviceTool.SetTextureQuality(true)",
         [] { EXPECT_EQ(QualitySettings::masterTextureLimit(), 1); }, "[SetTextureQuality]1"},
        {"MSAA 3 as 1", none, "DeviceTool.SetMSAA(3)",
         [] { EXPECT_EQ(engine::RenderPipelineAsset::Current().msaaSampleCount, 1); }, nullptr},
        {"MSAA 8", none, "DeviceTool.SetMSAA(8)",
         [] { EXPECT_EQ(engine::RenderPipelineAsset::Current().msaaSampleCount, 8); }, nullptr},
        {"FPS level", none, "DeviceTool.ApplyFPSLevel(2)",
         [] { EXPECT_EQ(engine::Application::targetFrameRate(), 30); }, "[ApplyFPSLevel] level: 2, frameRate: 30"},
        {"target FPS", none, "DeviceTool.SetTargetFPS(45)",
         [] { EXPECT_EQ(engine::Application::targetFrameRate(), 45); }, nullptr},
        {"post-processing off", [] { YarvGame::CameraModule::Instance()->IsPostProcessOn(true); },
         "DeviceTool.PostProcessSwitch(false)",
         [] { EXPECT_FALSE(YarvGame::CameraModule::Instance()->IsPostProcessOn()); }, "[PostProcessSwitch]False"},
        {"post-processing quietly on", none, "DeviceTool.SetPostProcess(true)",
         [] { EXPECT_TRUE(YarvGame::CameraModule::Instance()->IsPostProcessOn()); }, nullptr},
        {"shadows off", none, "DeviceTool.SetShadowFlag(-2)",
         [] {
             // The flag is stored as given and also passed on to the camera module. -2 turns
             // shadows off; the next row shows that -1 turns the module's switch back on.
             EXPECT_EQ(DeviceTool::ShadowFlag, -2);
             EXPECT_FALSE(YarvGame::CameraModule::Instance()->IsShadowOn());
         },
         nullptr},
        {"shadows by volume", [] { YarvGame::CameraModule::Instance()->IsShadowOn(false); },
         "DeviceTool.SetShadowFlag(-1)", [] { EXPECT_TRUE(YarvGame::CameraModule::Instance()->IsShadowOn()); },
         nullptr},
        {"no main shadows", none, "DeviceTool.SetShadowQuality(0, 512)",
         [] {
             // The switch writes to whichever quality level is current, so the check asks for that
             // level instead of assuming a number.
             const int32_t level = QualitySettings::GetQualityLevel();
             EXPECT_FALSE(DeviceTool::lua_enableMainShadow);
             EXPECT_FALSE(QualitySettings::MainLightShadowsSupported(level));
             // A main shadow size of 0 turns the shadows off without being written as a
             // resolution, which stays at 2048.
             EXPECT_EQ(QualitySettings::MainLightShadowmapResolution(level), 2048);
             EXPECT_TRUE(DeviceTool::UseCharacterShadow);
             // The second argument is independent of the first: character shadows stay on at 512
             // although the main ones are off.
             EXPECT_EQ(DeviceTool::CharacterShadowMapSize, 512);
         },
         nullptr},
        {"no character shadows", [] { QualitySettings::SetQualityLevel(1); }, "DeviceTool.SetShadowQuality(1024, 0)",
         [] {
             EXPECT_TRUE(QualitySettings::MainLightShadowsSupported(1));
             EXPECT_EQ(QualitySettings::MainLightShadowmapResolution(1), 1024);
             // Level 2 keeps 2048 because only the current level, set to 1 beforehand, takes the
             // new 1024.
             EXPECT_EQ(QualitySettings::MainLightShadowmapResolution(2), 2048);
             EXPECT_FALSE(DeviceTool::UseCharacterShadow);
             // A character size of 0 clears the use flag but is not stored as the map size, so
             // code that allocates by this value doesn't meet a zero.
             EXPECT_EQ(DeviceTool::CharacterShadowMapSize, 1024);
         },
         nullptr},
        {"TAA off", none, "DeviceTool.SetAntiAliasFlag(-2)",
         [] { EXPECT_EQ(engine::PostProcessSwitches::Current().taaQuality, engine::TemporalAAQuality::None); },
         nullptr},
        {"TAA medium", none, "DeviceTool.SetAntiAliasFlag(3)",
         [] { EXPECT_EQ(engine::PostProcessSwitches::Current().taaQuality, engine::TemporalAAQuality::Medium); },
         nullptr},
        {"LOD bias", none, "DeviceTool.SetLodBias(1.5)", [] { EXPECT_EQ(QualitySettings::lodBias(), 1.5f); },
         "[SetLodBias]1.5"},
        {"high effects", none, "DeviceTool.SetEffectLevel(3)",
         [] {
             // Level 3 turns the depth copy on and leaves the fog at -1, its starting value; level
             // 2, in the next row, turns the copy off and sets the fog to -2.
             EXPECT_TRUE(YarvGame::Rendering::EffectCopyDepthFeature::enable);
             EXPECT_EQ(engine::VolumetricFog::SwitchFlag(), -1);
             EXPECT_EQ(YarvGame::EffectLevelCtrl::curEffectLevel, 3);
         },
         nullptr},
        {"middle effects", [] { YarvGame::Rendering::EffectCopyDepthFeature::enable = true; },
         "DeviceTool.SetEffectLevel(2)",
         [] {
             // The preset had turned the copy on, so finding it off shows that level 2 switches it
             // off actively.
             EXPECT_FALSE(YarvGame::Rendering::EffectCopyDepthFeature::enable);
             EXPECT_EQ(engine::VolumetricFog::SwitchFlag(), -2);
             EXPECT_EQ(YarvGame::EffectLevelCtrl::curEffectLevel, 2);
         },
         nullptr},
        {"reflection off", none, "DeviceTool.SetPlanarReflectionEnable(-2)",
         [] { EXPECT_FALSE(YarvGame::Rendering::ScreenSpacePlanarReflectionFeature::renderReflection); }, nullptr},
        {"reflection by volume",
         [] { YarvGame::Rendering::ScreenSpacePlanarReflectionFeature::renderReflection = false; },
         "DeviceTool.SetPlanarReflectionEnable(-1)",
         [] { EXPECT_TRUE(YarvGame::Rendering::ScreenSpacePlanarReflectionFeature::renderReflection); }, nullptr},
        {"low shader level", none, "DeviceTool.SetShaderLevel(1)", [] { EXPECT_EQ(DeviceTool::globalMaximumLOD, 200); },
         nullptr},
        {"shader level 2", [] { DeviceTool::globalMaximumLOD = 200; }, "DeviceTool.SetShaderLevel(2)",
         [] { EXPECT_EQ(DeviceTool::globalMaximumLOD, 300); }, nullptr},
        {"anisotropic off", none, "DeviceTool.SetAnisotropicFiltering(-2)",
         [] { EXPECT_EQ(QualitySettings::anisotropicFiltering(), engine::AnisotropicFiltering::Disable); }, nullptr},
        {"anisotropic forced", none, "DeviceTool.SetAnisotropicFiltering(3)",
         [] { EXPECT_EQ(QualitySettings::anisotropicFiltering(), engine::AnisotropicFiltering::ForceEnable); },
         nullptr},
        {"anisotropic 7 on", [] { QualitySettings::SetAnisotropicFiltering(engine::AnisotropicFiltering::Disable); },
         "DeviceTool.SetAnisotropicFiltering(7)",
         [] { EXPECT_EQ(QualitySettings::anisotropicFiltering(), engine::AnisotropicFiltering::Enable); }, nullptr},
        {"scene levels", none, "DeviceTool.SetSceneLightLevel(2) DeviceTool.SetSceneMeshLevel(3)",
         [] {
             // Setting a level also opens the matching setting, so scripts need no separate call
             // to enable it. The row makes both calls in one script.
             EXPECT_TRUE(YarvGame::Runtime::Common::LightSettingMgr::isOpenLightSetting());
             EXPECT_EQ(YarvGame::Runtime::Common::LightSettingMgr::curLightLevel(), 2);
             EXPECT_TRUE(YarvGame::Runtime::Common::MeshSettingMgr::isOpenMeshSetting());
         },
         nullptr},
        {"stored flags", none,
         "DeviceTool.SetBloomFlag(1) DeviceTool.SetHighQualityFilteringAndSkipIterationFlag(1, 2) "
         "DeviceTool.SetVolumetricFogFlag(5) DeviceTool.SetVolumetricLightingFlag(-2) DeviceTool.SetSSAOFlag(-2) "
         "DeviceTool.SetDOFFlag(1, 5, true) DeviceTool.SetUIResolutionNoScaleFlag(true) DeviceTool.SetFSR(true)",
         [] {
             // Taken inside the check, which runs after the reset and the script, so it refers to
             // the switches the script wrote.
             const auto& pp = engine::PostProcessSwitches::Current();
             EXPECT_EQ(pp.bloomSwitchFlag, 1);
             // The two arguments differ, 1 and 2, so swapping them on the way would be noticed.
             EXPECT_EQ(pp.bloomHighQualityFilteringTag, 1);
             EXPECT_EQ(pp.bloomSkipIterationsTag, 2);
             // The flags don't share one home: the fog keeps its own, the volumetric lighting and
             // SSAO flags sit on DeviceTool, and the bloom values belong to the post-processing
             // switches.
             EXPECT_EQ(engine::VolumetricFog::SwitchFlag(), 5);
             EXPECT_EQ(DeviceTool::VolumetricLightingFlag, -2);
             EXPECT_EQ(DeviceTool::SSAOFlag, -2);
             // The depth-of-field flag is kept twice, here and in the post-processing switches,
             // and the two have to agree.
             EXPECT_EQ(DeviceTool::DOFFlag, 1);
             EXPECT_EQ(pp.dofSwitchFlag, 1);
             EXPECT_EQ(pp.dofBlurSampleCount, 5);
             EXPECT_TRUE(pp.dofHighQuality);
             EXPECT_TRUE(pp.uiResolutionNoScale);
             EXPECT_EQ(engine::RenderPipelineAsset::Current().upscalingFilter, engine::UpscalingFilterSelection::FSR);
         },
         nullptr},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes first because it would wipe both the common presets of 4 and whatever
        // the row prepares.
        ResetAll();
        QualitySettings::SetAntiAliasing(4);
        engine::RenderPipelineAsset::Current().msaaSampleCount = 4;
        c.before();
        // Opened only after the row's preparation, so that a line logged while setting up isn't
        // counted as output of the call.
        engine::ScopedLogCapture log;
        Run(c.call);
        c.check();
        // The switches' own lines; what the subsystems they reach log is theirs.
        std::vector<std::string> lines;
        // rfind with position 0 is a starts-with test. No prefix is the beginning of another, so a
        // line is collected at most once.
        for (const auto& line : log->Lines())
            for (const char* prefix : {"[Set", "[Enable", "[Apply", "[PostProcess"})
                if (line.text.rfind(prefix, 0) == 0) lines.push_back(line.text);
        // The whole list is compared, so a repeated or additional line fails as surely as a
        // missing one, and a row without a log line demands silence from the switch.
        if (c.logLine)
            EXPECT_EQ(lines, std::vector<std::string>{c.logLine});
        else
            EXPECT_EQ(lines, std::vector<std::string>{});
        // Without a camera rig the camera module only keeps the switch (and says so).
        for (const std::string& error : log->Texts(engine::LogLevel::Error))
            EXPECT_EQ(error.rfind("[CameraModule]", 0), 0u) << error;
    }
}

// The fixture has just reset everything, so these are the values a game starts with. Several are
// not zero, such as the -1 tags, the 3 blur samples and the High temporal quality, and would be
// lost if the reset merely cleared the memory.
TEST_F(QualitySwitchesTest, TheSwitchesKeepTheirStartingValues) {
    const auto& pp = engine::PostProcessSwitches::Current();
    EXPECT_EQ(engine::VolumetricFog::SwitchFlag(), -1);
    EXPECT_EQ(pp.bloomSwitchFlag, 0);
    EXPECT_EQ(pp.bloomHighQualityFilteringTag, -1);
    EXPECT_EQ(pp.bloomSkipIterationsTag, -1);
    EXPECT_EQ(pp.dofSwitchFlag, 0);
    EXPECT_EQ(pp.dofBlurSampleCount, 3);
    EXPECT_FALSE(pp.dofHighQuality);
    EXPECT_EQ(pp.taaQuality, engine::TemporalAAQuality::High);
    EXPECT_FALSE(pp.uiResolutionNoScale);
    // A world reset puts back what the scripts changed.
    Run("DeviceTool.SetBloomFlag(2) DeviceTool.SetAntiAliasFlag(1)");
    engine::World::Reset();
    // Fetched again after the reset instead of through the earlier reference, so the check doesn't
    // depend on the reset reusing the same object.
    EXPECT_EQ(engine::PostProcessSwitches::Current().bloomSwitchFlag, 0);
    EXPECT_EQ(engine::PostProcessSwitches::Current().taaQuality, engine::TemporalAAQuality::High);
}

// The level counts downwards: 1 is the best and 4 the lowest, the reverse of the anti-aliasing
// levels the scripts pass to SetAntiAliasing.
TEST_F(QualitySwitchesTest, AGraphicLevelSetsAntiAliasingTexturesAndTierTogether) {
    struct Case {
        bool lowGrade;
        int lv;
        AntiAliasingLevel aa;
        int textureLimit;
        engine::GraphicsTier tier;
    };
    // The memory grade matters at level 1, where a low-grade device gets texture limit 1 and a
    // better one 0. The anti-aliasing level and the tier are the same for both grades. Levels 3
    // and 4 have limit 1 even on a high grade, so the limit is 0 only when the best level meets
    // enough memory.
    const Case cases[] = {
        {true, 1, AntiAliasingLevel::High, 1, engine::GraphicsTier::Tier3},
        {false, 1, AntiAliasingLevel::High, 0, engine::GraphicsTier::Tier3},
        {false, 3, AntiAliasingLevel::Medium, 1, engine::GraphicsTier::Tier2},
        {false, 4, AntiAliasingLevel::Low, 1, engine::GraphicsTier::Tier1},
    };
    for (const Case& c : cases) {
        // Adds the level and grade to a failure message, since two rows share level 1.
        SCOPED_TRACE(testing::Message() << "level " << c.lv << (c.lowGrade ? " low grade" : ""));
        ResetAll();
        // Has to follow the reset, which puts the default thresholds back. Without the override
        // every row would run as the low grade.
        if (!c.lowGrade) HighMemoryGrade();
        QualitySwitches::ApplyGraphicLevel(c.lv);
        EXPECT_EQ(DeviceTool::m_eAALevel, c.aa);
        EXPECT_EQ(QualitySettings::masterTextureLimit(), c.textureLimit);
        EXPECT_EQ(engine::Graphics::activeTier(), c.tier);
    }
}

TEST_F(QualitySwitchesTest, TheLightBeamSwitchReachesEverySubscriberOnce) {
    // Raising the event with no subscriber must be harmless, and the depth copy has to follow the
    // switch all the same.
    QualitySwitches::SetLightBeamEnable(true);  // nobody listening: only the depth copy changes
    EXPECT_TRUE(YarvGame::Rendering::EffectCopyDepthFeature::enable);

    std::vector<std::string> heard;
    // Both listeners hold the local list by reference, so the event must not be raised once the
    // test body has returned.
    DeviceTool::OnLightBeamEnabled.AddListener([&](bool on) { heard.push_back(std::string("a") + (on ? "1" : "0")); });
    DeviceTool::OnLightBeamEnabled.AddListener([&](bool on) { heard.push_back(std::string("b") + (on ? "1" : "0")); });
    Run("DeviceTool.SetLightBeamEnable(false)");
    EXPECT_FALSE(YarvGame::Rendering::EffectCopyDepthFeature::enable);
    // Each subscriber hears the call once, in the order of subscription, and receives the script's
    // false. The earlier call with true left no trace, so events aren't replayed to late
    // subscribers.
    EXPECT_EQ(heard, (std::vector<std::string>{"a0", "b0"}));
}

// The requested scale is meant for the 1920x1080 base. On a smaller screen it is raised so that
// about the same number of pixels is rendered, then held within 0 and 1.
TEST_F(QualitySwitchesTest, TheRenderScaleIsReExpressedOnScreensBelowTheBaseResolution) {
    struct Case {
        float scale;
        glm::vec2 screen;
        float expected;
        const char* screenText;
    };
    // The 2400x1080 screen has the base height, so its scale passes unchanged. At 1600x1200 the
    // width decides: 1920 * 0.8 / 1600 = 0.96. At 1280x720 a scale of 0.5 becomes 1080 * 0.5 / 720
    // = 0.75, and -0.5 would become -0.75, which is raised to 0.
    const Case cases[] = {
        {0.8f, {1280, 720}, 1.0f, "(1280.00, 720.00)"},  // 1080 * 0.8 / 720 = 1.2, capped
        {0.8f, {2400, 1080}, 0.8f, "(2400.00, 1080.00)"},
        {0.8f, {1600, 1200}, 0.96f, "(1600.00, 1200.00)"},  // narrower than 16:9: against the width
        {0.5f, {1280, 720}, 0.75f, "(1280.00, 720.00)"},
        {-0.5f, {1280, 720}, 0.0f, "(1280.00, 720.00)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenText);
        ResetAll();
        // Set after the reset and before the script, because the switch works from this current
        // size and not from the real window.
        DeviceTool::SetRelTimeResolution(c.screen);
        engine::ScopedLogCapture log;
        // std::to_string writes six decimals, for example 0.800000, which Lua reads as an ordinary
        // number.
        Run("DeviceTool.SetRenderScale(" + std::to_string(c.scale) + ")");
        EXPECT_FLOAT_EQ(engine::RenderPipelineAsset::Current().renderScale, c.expected);
        std::vector<std::string> lines;
        for (const auto& line : log->Lines())
            if (line.text.rfind("【SetRenderScale】", 0) == 0) lines.push_back(line.text);
        // Fatal on purpose, as the next two lines index the list.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string("【SetRenderScale】当前分辨率:") + c.screenText);
        // The formatter writes the expected number, so the test depends on the value and not on
        // how many digits a float prints with.
        EXPECT_EQ(lines[1], "【SetRenderScale】RenderScale:" + engine::Format("{0}", c.expected));
    }
}

TEST_F(QualitySwitchesTest, ALiveResolutionControllerTakesTheNewScaleAsItsBase) {
    // A screen of the base height, so the scales 0.8 and 0.9 below aren't re-expressed and can be
    // compared directly.
    DeviceTool::SetRelTimeResolution({2400, 1080});
    // A value that none of the calls below would produce, so an unwanted write to the base would
    // show.
    DynamicResolution::originalScale = 0.3f;
    QualitySwitches::SetRenderScale(0.8f);  // no controller: only the asset
    EXPECT_FLOAT_EQ(DynamicResolution::originalScale, 0.3f);

    auto* object = engine::SceneObject::Create("DynamicResolution");
    auto* controller = object->AddComponent<DynamicResolution>();
    // Gives the new component a frame to start before it is restarted and used.
    engine::Player::Step(0.05f);
    controller->ReStart();
    // Differs from 1 so that the starting ratio can be told apart from the bare base scale in the
    // result.
    controller->StartingRatioOverride = 0.5f;
    QualitySwitches::SetRenderScale(0.9f);
    // The base takes the requested 0.9, not the product with the ratio. Were the product stored
    // instead, the next scene change would shrink the scale a second time.
    EXPECT_FLOAT_EQ(DynamicResolution::originalScale, 0.9f);
    // The scene change ran after the new base: it applied its starting ratio to that base.
    EXPECT_FLOAT_EQ(engine::RenderPipelineAsset::Current().renderScale, 0.45f);
    EXPECT_TRUE(DynamicResolution::resized());
}

}  // namespace
