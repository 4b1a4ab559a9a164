// The distortion, refraction and depth features over whole frames: when their passes are queued, what the
// copies bind and publish, what the distortion pass draws, and the switches and counters behind them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/PostProcessing.h"
#include "engine/render/SystemInfo.h"
#include "platform/device/DeviceTool.h"
#include "render/distortion/DepthFeatures.h"
#include "render/distortion/DistortionPassFeature.h"
#include "tests/render/RenderFixture.h"

namespace {

using engine::RenderCommand;
using engine::RenderTargetIdentifier;
using YarvGame::Device::DeviceTool;
using YarvGame::Rendering::CustomTransparentDepthRenderFeature;
using YarvGame::Rendering::DistortionController;
using YarvGame::Rendering::DistortionPassFeature;
using YarvGame::Rendering::EffectCopyDepthFeature;

RenderTargetIdentifier Named(const char* name) { return RenderTargetIdentifier(std::string_view(name)); }

// The features keep their user counts and switches in statics. They are cleared both before and
// after each test, as a count left over would queue passes in the next one.
class DistortionTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        ResetStatics();
    }
    void TearDown() override {
        ResetStatics();
        RenderFixture::TearDown();
    }
    // Kept apart from SetUp because the table tests also call it for each row, right after
    // ResetAll().
    static void ResetStatics() {
        DistortionPassFeature::count = 0;
        DistortionPassFeature::refractionCount = 0;
        EffectCopyDepthFeature::enable = false;
        engine::DepthOfField::Reset();
        engine::SystemInfo::Reset();
    }

    // Adds a renderer whose distortion pass is moved by `eventOffset`; the counter table uses 2
    // and expects the pass at 502. The default mask of -1 lets every layer through.
    DistortionPassFeature* AddDistortion(int32_t eventOffset = 0, int32_t layerMask = -1) {
        auto* data = engine::RenderPipelineAsset::Current().AddRenderer("SceneRenderer");
        auto* feature = data->AddFeature<DistortionPassFeature>();
        feature->m_eventOffset = eventOffset;
        feature->m_filters.LayerMask = layerMask;
        // Two tags, so that a test can show that objects of either one are drawn.
        feature->m_filters.LightModeTags = {"Distortion", "DistortionExtra"};
        return feature;
    }

    // Commands the passes of the last frame ran, as "pass-name: what", in order.
    static std::vector<std::string> PassCommands() {
        std::vector<std::string> out;
        const auto& f = Frame();
        for (const auto& c : f.commands) {
            // Commands recorded outside a pass carry a negative index, which must not reach the
            // lookup below.
            if (c.pass < 0) continue;
            const std::string who = *f.passes[size_t(c.pass)].name + ": ";
            const RenderCommand& k = c.command;
            switch (k.type) {
                case RenderCommand::Type::Blit:
                    // For a copy, `color` holds the destination; for a published texture it holds
                    // the texture being bound to the name.
                    out.push_back(who + "copy " + Describe(k.source) + " -> " + Describe(k.color));
                    break;
                case RenderCommand::Type::SetGlobalTexture:
                    out.push_back(who + "publish " + engine::ShaderIds::PropertyName(k.nameId) + " = " +
                                  Describe(k.color));
                    break;
                case RenderCommand::Type::SetRenderTarget:
                    out.push_back(who + "bind " + Describe(k.color) + " / " + Describe(k.depth));
                    break;
                // Draws, samples and other commands are left out, so an empty result means no
                // copy, publish or bind was recorded, not that no command ran.
                default: break;
            }
        }
        return out;
    }

    static std::string Describe(RenderTargetIdentifier t) {
        switch (t.kind()) {
            case RenderTargetIdentifier::Kind::None: return "none";
            case RenderTargetIdentifier::Kind::CameraTarget: return "camera";
            case RenderTargetIdentifier::Kind::Name: return engine::ShaderIds::PropertyName(t.nameId());
            case RenderTargetIdentifier::Kind::Texture: return "texture";
        }
        // The switch returns for each of its four kinds; this line serves a value outside them and
        // keeps the function from ending without a result.
        return "?";
    }
};

TEST_F(DistortionTest, CountersAndCameraDecideWhichPassesRunAndWhatTheyDo) {
    // Being queued and doing work are separate columns: a preview or reflection camera queues both
    // passes, yet they record no copy, publish or bind.
    struct Row {
        const char* what;
        int32_t count;
        int32_t refraction;
        engine::CameraType type;
        int32_t cullingMask;
        std::vector<std::string> passes;
        // Follows the distortion pass alone; the row with just a refraction user expects no depth
        // request.
        bool depthRequested;
        bool recorded;
    };
    const auto Game = engine::CameraType::Game;
    // The two counters are tested differently. Any distortion count other than 0 queues its pass,
    // so -1 still runs it, while the refraction count has to be above 0, so -1 does not. An empty
    // culling mask keeps both out whatever the counts are.
    const std::vector<Row> rows = {
        {"nobody asks", 0, 0, Game, -1, {}, false, false},
        {"one distortion user", 1, 0, Game, -1, {"502 Distortion Pass"}, true, true},
        {"an unmatched remove", -1, 0, Game, -1, {"502 Distortion Pass"}, true, true},
        {"one refraction user", 0, 1, Game, -1, {"405 Refraction Pass"}, false, true},
        {"an unmatched refraction remove", 0, -1, Game, -1, {}, false, false},
        {"both", 2, 1, Game, -1, {"405 Refraction Pass", "502 Distortion Pass"}, true, true},
        {"scene view",
         1,
         1,
         engine::CameraType::SceneView,
         -1,
         {"405 Refraction Pass", "502 Distortion Pass"},
         true,
         true},
        {"preview", 1, 1, engine::CameraType::Preview, -1, {"405 Refraction Pass", "502 Distortion Pass"}, true, false},
        {"reflection",
         1,
         1,
         engine::CameraType::Reflection,
         -1,
         {"405 Refraction Pass", "502 Distortion Pass"},
         true,
         false},
        {"empty culling mask", 1, 1, Game, 0, {}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row needs a clean pipeline, otherwise the renderers and cameras of earlier rows
        // would add to its frame.
        ResetAll();
        ResetStatics();
        MakeRenderer("Distortion", true, "Default");
        AddDistortion(2);
        MakeCamera("Main", 0, 0.0f, row.type)->cullingMask = row.cullingMask;
        // Assigning the counters directly lets a row start from any value, -1 included.
        DistortionPassFeature::count = row.count;
        DistortionPassFeature::refractionCount = row.refraction;
        engine::RenderPipeline::Render();
        EXPECT_EQ(PassesRun(), row.passes);
        EXPECT_EQ(Frame().cameras.at(0).depthInputRequested, row.depthRequested);
        EXPECT_EQ(!PassCommands().empty(), row.recorded);
    }
}

// The pass object lives on from frame to frame, so the input set in the first frame has to be
// taken back once the count returns to 0.
TEST_F(DistortionTest, ASecondFrameWithoutUsersClearsTheDepthRequest) {
    auto* feature = AddDistortion();
    MakeCamera("Main", 0);
    DistortionPassFeature::AddCount();
    engine::RenderPipeline::Render();
    // Proves that the request was there; without it the check for None below could pass on a pass
    // that never asked.
    ASSERT_EQ(feature->distortionPass()->input(), engine::ScriptableRenderPassInput::Depth);
    DistortionPassFeature::RemoveCount();
    engine::RenderPipeline::Render();
    EXPECT_EQ(feature->distortionPass()->input(), engine::ScriptableRenderPassInput::None);
    EXPECT_FALSE(Frame().cameras.at(0).depthInputRequested);
}

// Of the five objects only "near" and "far" may be drawn. Each of the others fails exactly one
// condition: the layer mask, being transparent, or the light mode tag.
TEST_F(DistortionTest, CopiesTheColourIntoTheFrontBufferAndDrawsTheFilterTagsBackToFront) {
    MakeRenderer("Distortion", true, "Default", 5.0f)->sceneObject()->SetName("near");
    MakeRenderer("DistortionExtra", true, "Default", 20.0f)->sceneObject()->SetName("far");
    MakeRenderer("Distortion", true, "Character", 12.0f)->sceneObject()->SetName("other layer");
    MakeRenderer("Distortion", false, "Default", 8.0f)->sceneObject()->SetName("opaque");
    MakeRenderer("UniversalForward", true, "Default", 9.0f)->sceneObject()->SetName("other tag");
    // All bits but the character layer's, so "other layer" is rejected although its tag matches.
    AddDistortion(0, ~(1 << rendertest::kCharacterLayer));
    MakeCamera("Main", 0);
    DistortionPassFeature::AddCount();
    engine::RenderPipeline::Render();

    // The order matters: the frame is copied into B, B is published under the global name, and
    // only then is A bound for the draws. Materials can then sample the picture so far without
    // reading the target they write to.
    EXPECT_EQ(PassCommands(), (std::vector<std::string>{
                                  "Distortion Pass: copy camera -> _CameraColorAttachmentB",
                                  "Distortion Pass: publish _DistortionLastCameraColorTexture = "
                                  "_CameraColorAttachmentB",
                                  "Distortion Pass: bind _CameraColorAttachmentA / none",
                              }));
    const auto& f = Frame();
    ASSERT_EQ(f.draws.size(), 1u);
    // The object at 20 comes before the one at 5, so the farther one is drawn first.
    EXPECT_EQ(f.DrawnNames(f.draws[0]), (std::vector<std::string>{"far", "near"}));
    EXPECT_EQ(f.draws[0].drawing.sortingCriteria, engine::SortingCriteria::CommonTransparent);
    EXPECT_EQ(f.draws[0].color, Named("_CameraColorAttachmentA"));
}

TEST_F(DistortionTest, BindsTheDepthAttachmentOnlyWhenTheRendererHasOne) {
    AddDistortion();
    MakeCamera("Main", 0);
    // Raises only the refraction side, so no distortion pass shows up in the expected commands.
    DistortionPassFeature::EnableRefraction();
    // Set by hand before the frame to give the renderer a depth attachment. The copy source then
    // reads as the named attachment instead of "camera", and the bind names a depth target instead
    // of "none".
    engine::RenderPipelineAsset::Current().GetRenderer(0)->renderer().ConfigureCameraTarget(
        Named("_CameraColorAttachmentA"), Named("_CameraDepthAttachment"));
    engine::RenderPipeline::Render();
    EXPECT_EQ(PassCommands(), (std::vector<std::string>{
                                  "Refraction Pass: copy _CameraColorAttachmentA -> _CameraColorAttachmentB",
                                  "Refraction Pass: publish _DistortionLastCameraColorTexture = "
                                  "_CameraColorAttachmentB",
                                  "Refraction Pass: bind _CameraColorAttachmentA / _CameraDepthAttachment",
                              }));
    // The refraction pass ends with the bind and records no draw.
    EXPECT_TRUE(Frame().draws.empty());
}

// The count goes 1, 2, 1, 2, 1, 0: adding the component or enabling it adds one, while disabling
// it, deactivating its object or destroying the object takes one away.
TEST_F(DistortionTest, AControllerCountsItselfWhileEnabled) {
    auto* go = engine::SceneObject::Create("Effect");
    auto* controller = go->AddComponent<DistortionController>();
    EXPECT_EQ(DistortionPassFeature::count, 1);
    auto* second = engine::SceneObject::Create("Effect2")->AddComponent<DistortionController>();
    EXPECT_EQ(DistortionPassFeature::count, 2);
    controller->SetEnabled(false);
    EXPECT_EQ(DistortionPassFeature::count, 1);
    controller->SetEnabled(true);
    // Re-enabling on the line above brought the count back to 2, so the 1 below shows that
    // deactivating the object is counted as well.
    go->SetActive(false);
    EXPECT_EQ(DistortionPassFeature::count, 1);
    engine::DestroyImmediate(second->sceneObject());
    EXPECT_EQ(DistortionPassFeature::count, 0);
}

TEST_F(DistortionTest, TheEffectDepthPassAsksForDepthOnlyWhileSwitchedOn) {
    auto* data = engine::RenderPipelineAsset::Current().AddRenderer("SceneRenderer");
    data->AddFeature<EffectCopyDepthFeature>();
    MakeScene();
    auto* camera = MakeCamera("Main", 0);
    // The camera's own depth option is off, so a depth texture in this frame can come only from
    // the pass's request.
    camera->sceneObject()->GetComponent<engine::CameraRenderSettings>()->requiresDepthOption =
        engine::CameraRenderSettings::DepthTextureOption::Off;
    // The closing false checks that the request is withdrawn again and does not stick after the
    // frame with true.
    for (bool enable : {false, true, false}) {
        SCOPED_TRACE(enable);
        EffectCopyDepthFeature::enable = enable;
        engine::RenderPipeline::Render();
        // The pass is queued in all three rounds; the switch changes only whether it asks for
        // depth.
        EXPECT_EQ(PassesRun(), (std::vector<std::string>{"300 EffectCopyDepthPass"}));
        EXPECT_EQ(Frame().cameras.at(0).depthInputRequested, enable);
        EXPECT_EQ(Frame().cameras.at(0).depthTextureMade, enable);
        // The scene has objects, but the pass draws none of them: the depth request is its whole
        // effect.
        EXPECT_TRUE(Frame().draws.empty());
        EXPECT_TRUE(PassCommands().empty());
    }
}

TEST_F(DistortionTest, TransparentDepthIsWrittenWhileDepthOfFieldIsActive) {
    struct Row {
        engine::DepthOfFieldMode mode;
        int32_t flag;
        int32_t shaderLevel;
        int32_t renderTargets;
        bool runs;
    };
    using Mode = engine::DepthOfFieldMode;
    // The pass needs an active mode, a flag other than -2 and a sufficient shader level: 30 is too
    // low and 35 is enough. With flag -1 a single render target keeps it out, while the row with
    // flag 3 runs with just one.
    const Row rows[] = {
        {Mode::Gaussian, -1, 50, 8, true}, {Mode::Bokeh, 3, 50, 1, true},   {Mode::Off, -1, 50, 8, false},
        {Mode::Bokeh, -2, 50, 8, false},   {Mode::Bokeh, -1, 30, 8, false}, {Mode::Gaussian, -1, 50, 1, false},
        {Mode::Bokeh, -1, 35, 8, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(int(row.mode)) + " flag " + std::to_string(row.flag) + " level " +
                     std::to_string(row.shaderLevel) + " targets " + std::to_string(row.renderTargets));
        ResetAll();
        ResetStatics();
        // A transparent effect that writes its depth, another that does not, and one off the mask.
        auto shader = engine::Shader::Create("FxDepth", {"SceneEffect", "DepthOnly"}, engine::RenderQueue::Transparent);
        auto material = engine::Material::Create("FxDepth", shader.get());
        for (const char* layer : {"Default", "EffectSkill"}) {
            auto* r = MakeRenderer("SceneEffect", true, layer);
            // The material is owned by a local of this loop round, which lives until after the
            // Render() call below.
            r->sharedMaterials = {engine::Handle<engine::Material>(material.get())};
            r->sceneObject()->SetName(std::string("depth.") + layer);
        }
        MakeRenderer("SceneEffect", true, "Default");
        MakeRenderer("UniversalForward", false, "Default");
        auto* data = engine::RenderPipelineAsset::Current().AddRenderer("SceneRenderer");
        // Mask 1 is bit 0, the "Default" layer, so "depth.EffectSkill" is filtered out even though
        // its shader has the "DepthOnly" pass.
        data->AddFeature<CustomTransparentDepthRenderFeature>()->m_dofLayerMask = 1;
        MakeCamera("Main", 0);
        engine::DepthOfField::Current().mode = row.mode;
        DeviceTool::DOFFlag = row.flag;
        engine::SystemInfo::SetGraphicsShaderLevel(row.shaderLevel);
        engine::SystemInfo::SetSupportedRenderTargetCount(row.renderTargets);
        engine::RenderPipeline::Render();
        // Rows that do not run stop here, since the checks below read the first pass of the frame.
        if (!row.runs) {
            EXPECT_TRUE(PassesRun().empty());
            continue;
        }
        EXPECT_EQ(PassesRun(), (std::vector<std::string>{"506 Custom DOF Transparent Depth Render Pass"}));
        // The single name shows both filters at work: the layer mask and the need for a
        // "DepthOnly" pass.
        EXPECT_EQ(DrawnAt(506), (std::vector<std::string>{"depth.Default"}));
        // The depth texture is bound in the pass's color slot.
        EXPECT_EQ(Frame().passes.at(0).color, Named("_CameraDepthTexture"));
    }
}

}  // namespace
