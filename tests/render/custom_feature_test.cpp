/*
 * Runs whole frames through RenderPipeline::Render() and checks which passes CustomRenderFeature
 * queued and what each of them drew. A typical test builds a scene, adds a renderer carrying the
 * feature, makes a camera, sets the static switches, renders, and then reads the recorded frame
 * back through PassesRun, DrawnAt and Frame. Pass names start with their event number, and DrawnAt
 * takes that same number. The switches for render time, fog and shader level are statics that the
 * frame reads, so they have to be set before the Render() call they are meant to affect.
 */
#include <gtest/gtest.h>

#include "render/features/CustomRenderFeature.h"
#include "tests/render/RenderFixture.h"

namespace {

using engine::RenderPipeline;
using YarvGame::Device::DeviceTool;
using YarvGame::Rendering::CustomRenderFeature;
using YarvGame::Rendering::CustomRenderTime;
using YarvGame::Rendering::CustomRenderType;

class CustomFeatureTest : public rendertest::RenderFixture {};

// Builds the expected draw names as mode, "T" or "O", and layer, one for each pair. On({"Darken"},
// {"Default"}) gives "Darken.T.Default".
std::vector<std::string> On(const std::vector<std::string>& modes, const std::vector<std::string>& layers,
                            bool transparent = true) {
    std::vector<std::string> out;
    for (const auto& m : modes)
        for (const auto& l : layers) out.push_back(m + (transparent ? ".T." : ".O.") + l);
    // Sorting makes the result independent of the order of the arguments, so comparisons with
    // DrawnAt tell which objects were drawn and nothing about their order.
    std::sort(out.begin(), out.end());
    return out;
}

const std::vector<std::string> kAllLayers{"Default", "Character", "EffectSkill"};
// The light modes expected in the ordinary opaque and transparent passes. "SceneFog" and "Darken"
// are left out because they belong to passes of their own.
const std::vector<std::string> kGameModes{"UniversalForward", "Character", "SceneEffect"};

TEST_F(CustomFeatureTest, NormalFrameDrawsOpaquesFogWithADepthRequestAndTransparents) {
    MakeScene();
    AddCustomRenderer(CustomRenderType::Scene);
    MakeCamera("Main", 0);
    RenderPipeline::Render();

    EXPECT_EQ(PassesRun(),
              (std::vector<std::string>{"251 Custom Opaque Render Pass", "449 Custom Volumetric Fog Render Pass",
                                        "500 Custom Transparent Render Pass"}));
    EXPECT_EQ(DrawnAt(251), On(kGameModes, kAllLayers, false));
    EXPECT_EQ(DrawnAt(449), On({"SceneFog"}, kAllLayers));
    EXPECT_EQ(DrawnAt(500), On(kGameModes, kAllLayers));
    ASSERT_EQ(Frame().cameras.size(), 1u);
    EXPECT_TRUE(Frame().cameras[0].depthInputRequested);
    // Index 1 is the fog pass, second in the list above, which ties the camera's depth request to
    // the fog.
    EXPECT_EQ(Frame().passes[1].input, engine::ScriptableRenderPassInput::Depth);
}

TEST_F(CustomFeatureTest, DarkenedSceneSplitsItsTransparentsAroundTheDarkBackground) {
    MakeScene();
    AddCustomRenderer(CustomRenderType::Scene);
    MakeCamera("Main", 0);
    CustomRenderFeature::renderTime = CustomRenderTime::Last;
    RenderPipeline::Render();

    EXPECT_EQ(PassesRun(),
              (std::vector<std::string>{"251 Custom Opaque Render Pass", "449 Custom Volumetric Fog Render Pass",
                                        "500 Custom Transparent Render Pass", "501 Custom Dark Background Render Pass",
                                        "503 Custom After Darken Transparent Render Pass"}));
    EXPECT_EQ(DrawnAt(251), On(kGameModes, kAllLayers, false));
    EXPECT_EQ(DrawnAt(449), On({"SceneFog"}, kAllLayers));
    // No "Character" light mode and nothing of the "EffectSkill" layer before the darkening.
    EXPECT_EQ(DrawnAt(500), On({"UniversalForward", "SceneEffect"}, {"Default", "Character"}));
    EXPECT_EQ(DrawnAt(501), On({"Darken"}, kAllLayers));
    // The two transparent passes overlap: "SceneEffect.T.Character" is expected at both 500 and
    // 503. "UniversalForward.T.EffectSkill" and "Character.T.Default" are in neither set.
    EXPECT_EQ(DrawnAt(503), On({"Character", "SceneEffect"}, {"Character", "EffectSkill"}));

    // A character on the skill-effect layer is drawn over the darkening only.
    size_t seen = 0;
    for (int32_t event : {251, 449, 500, 501, 503}) {
        auto drawn = DrawnAt(event);
        if (std::count(drawn.begin(), drawn.end(), "Character.T.EffectSkill")) {
            EXPECT_EQ(event, 503);
            ++seen;
        }
    }
    // Without this count the loop would also pass if the object were never drawn at all.
    EXPECT_EQ(seen, 1u);
}

TEST_F(CustomFeatureTest, OnlySceneRenderersSplitWhenDarkened) {
    for (CustomRenderType type : {CustomRenderType::UI, CustomRenderType::Simple}) {
        SCOPED_TRACE(int(type));
        // gtest calls SetUp once per test, so the second round has to reset and set up by hand, or
        // it would build on the first round's scene and renderer.
        ResetAll();
        SetUp();
        MakeScene();
        AddCustomRenderer(type);
        MakeCamera("Main", 0);
        CustomRenderFeature::renderTime = CustomRenderTime::Last;
        RenderPipeline::Render();
        EXPECT_EQ(PassesRun(),
                  (std::vector<std::string>{"251 Custom Opaque Render Pass", "449 Custom Volumetric Fog Render Pass",
                                            "500 Custom Transparent Render Pass"}));
        EXPECT_EQ(DrawnAt(500), On(kGameModes, kAllLayers));
    }
}

TEST_F(CustomFeatureTest, FogSwitchedOffLeavesTheFogPassAndItsDepthRequestOut) {
    MakeScene();
    AddCustomRenderer(CustomRenderType::Scene);
    MakeCamera("Main", 0);
    engine::VolumetricFog::SetSwitchFlag(-2);
    RenderPipeline::Render();
    EXPECT_EQ(PassesRun(),
              (std::vector<std::string>{"251 Custom Opaque Render Pass", "500 Custom Transparent Render Pass"}));
    EXPECT_FALSE(Frame().cameras[0].depthInputRequested);
    // Any value but -1 keeps it out.
    engine::VolumetricFog::SetSwitchFlag(0);
    RenderPipeline::Render();
    // Two and not four: PassesRun reports the latest frame only.
    EXPECT_EQ(PassesRun().size(), 2u);
}

TEST_F(CustomFeatureTest, PreviewCameraDrawsEveryLayerOtherCamerasTheMask) {
    MakeScene();
    AddCustomRenderer(CustomRenderType::Scene, 1 << 0);  // Default only
    MakeCamera("Main", 0, 0.0f);
    MakeCamera("Preview", 0, 1.0f, engine::CameraType::Preview);
    RenderPipeline::Render();
    // An assertion that stops the test, because index 1 is read next.
    ASSERT_EQ(Frame().cameras.size(), 2u);
    EXPECT_EQ(Frame().cameras[1].cameraType, engine::CameraType::Preview);
    EXPECT_EQ(DrawnAt(251, 0), On(kGameModes, {"Default"}, false));
    EXPECT_EQ(DrawnAt(251, 1), On(kGameModes, kAllLayers, false));
    EXPECT_EQ(DrawnAt(500, 1), On(kGameModes, kAllLayers));
}

TEST_F(CustomFeatureTest, LayerNamesTheProjectLacksAddNoBits) {
    engine::LayerMask::Reset();  // neither "Character" nor "EffectSkill"
    auto* feature = AddCustomRenderer(CustomRenderType::Scene);
    // No frame is rendered here, so Create() is called directly to build the passes after the
    // layer names are gone.
    feature->Create();
    // This pass draws just the "Character" and "EffectSkill" layers, so with both names unknown
    // its mask is empty.
    EXPECT_EQ(feature->m_drawAfterDarkenTransparentPass->m_FilteringSettings.layerMask, 0);
    // This pass takes layers away from the full mask; with nothing to take away all bits stay set,
    // which is -1.
    EXPECT_EQ(feature->m_drawBeforeDarkenTransparentPass->m_FilteringSettings.layerMask, -1);
}

TEST_F(CustomFeatureTest, LowDetailFollowsTheDeviceShaderLevel) {
    AddCustomRenderer(CustomRenderType::Scene);
    MakeCamera("Main", 0);
    RenderPipeline::Render();
    EXPECT_FALSE(engine::ShaderGlobals::IsKeywordEnabled("_LOW_DETAIL"));
    DeviceTool::globalMaximumLOD = 200;
    RenderPipeline::Render();
    EXPECT_TRUE(engine::ShaderGlobals::IsKeywordEnabled("_LOW_DETAIL"));
    // Going back to 300 also brings the feature's stored level to 300, which the check with the
    // hand-set keyword below depends on.
    DeviceTool::globalMaximumLOD = 300;
    RenderPipeline::Render();
    EXPECT_FALSE(engine::ShaderGlobals::IsKeywordEnabled("_LOW_DETAIL"));

    // An unchanged level leaves a keyword set by hand alone.
    engine::ShaderGlobals::SetKeyword("_LOW_DETAIL", true);
    RenderPipeline::Render();
    RenderPipeline::Render();
    EXPECT_TRUE(engine::ShaderGlobals::IsKeywordEnabled("_LOW_DETAIL"));
}

// The keyword is global while each feature remembers a level of its own, so a feature touches the
// keyword only when the device level differs from what that feature last saw.
TEST_F(CustomFeatureTest, EachFeatureComparesWithItsOwnStoredLevel) {
    auto* scene = AddCustomRenderer(CustomRenderType::Scene);
    auto* ui = AddCustomRenderer(CustomRenderType::UI);
    engine::Camera* main = MakeCamera("Main", 0);
    engine::Camera* uiCamera = MakeCamera("UI", 1, 1.0f);

    // With its camera disabled the UI renderer takes no part in the frame, and its feature keeps
    // the stored 300.
    uiCamera->SetEnabled(false);
    DeviceTool::globalMaximumLOD = 200;
    RenderPipeline::Render();  // only the scene feature sees the drop
    EXPECT_EQ(scene->globalMaximumLOD, 200);
    EXPECT_EQ(ui->globalMaximumLOD, 300);
    EXPECT_TRUE(engine::ShaderGlobals::IsKeywordEnabled("_LOW_DETAIL"));

    DeviceTool::globalMaximumLOD = 300;
    main->SetEnabled(false);
    uiCamera->SetEnabled(true);
    RenderPipeline::Render();  // the UI feature already stands at 300: it changes nothing
    EXPECT_TRUE(engine::ShaderGlobals::IsKeywordEnabled("_LOW_DETAIL"));

    main->SetEnabled(true);
    RenderPipeline::Render();
    // The scene feature still held 200, so it notices the 300 and clears the keyword the UI
    // feature had left on.
    EXPECT_FALSE(engine::ShaderGlobals::IsKeywordEnabled("_LOW_DETAIL"));
    EXPECT_EQ(scene->globalMaximumLOD, 300);
}

// Removing every tag is a valid result and logs nothing, but an empty input list on either side
// logs an error and yields an empty list. In the last case "UniversalForward" is therefore not
// passed through, although nothing was to be removed.
TEST_F(CustomFeatureTest, RemoveLightMode) {
    struct Case {
        std::vector<std::string> tags, remove, expected;
        // The expected message, or null when no error may be logged.
        const char* error;
    } cases[] = {
        {{"UniversalForward", "Character", "SceneEffect"}, {"Character"}, {"UniversalForward", "SceneEffect"}, nullptr},
        {{"Character"}, {"Character", "Other"}, {}, nullptr},
        {{}, {"Character"}, {}, "【CustomRenderFeature】lightModeTags传入为null"},
        {{"UniversalForward"}, {}, {}, "【CustomRenderFeature】removeTags传入为null"},
    };
    for (const Case& c : cases) {
        // Each case must count its own messages only.
        log->Clear();
        EXPECT_EQ(CustomRenderFeature::RemoveLightMode(c.tags, c.remove), c.expected);
        if (c.error) {
            EXPECT_EQ(log->Texts(engine::LogLevel::Error), std::vector<std::string>{c.error});
        } else {
            EXPECT_EQ(log->Count(engine::LogLevel::Error), 0u);
        }
    }
}

TEST_F(CustomFeatureTest, EmptyCustomTagsLogAtEachCreationAndDrawUniversalForward) {
    auto* feature = AddCustomRenderer(CustomRenderType::Scene, -1, {});
    auto& data = *engine::RenderPipelineAsset::Current().rendererDataList[0];
    data.renderer();
    // Marking the data dirty makes the next renderer() call build the renderer again, so there are
    // two creations and two errors.
    data.SetDirty();
    data.renderer();
    EXPECT_EQ(log->Texts(engine::LogLevel::Error),
              (std::vector<std::string>(2, "【CustomRenderFeature】lightModeTags传入为null")));
    // The feature's own list stays empty; the fallback to "UniversalForward" shows up only in the
    // passes' tag lists checked below.
    EXPECT_TRUE(feature->m_beforeDarkShaderTags.empty());
    for (auto* pass : {feature->m_drawBeforeDarkenTransparentPass.get(), feature->m_drawOpaquePass.get()})
        EXPECT_EQ(pass->m_ShaderTagIdList, std::vector<engine::ShaderTagId>{engine::ShaderTagId("UniversalForward")});
}

}  // namespace
