/*
 * Runs render passes through the whole pipeline with a recording fixture and checks which targets,
 * draws and commands each frame produced. A small feature enqueues the passes that a test hands
 * it, so a test builds its scene, fills the feature's list, calls Render and then reads the
 * recorded frame. The depth pre-pass tests install the real feature instead and also check that
 * its temporary texture is taken and given back for each camera. In the layer and queue arguments,
 * -1 lets through all layers, 0 selects opaque renderers and 1 transparent ones, which appear as
 * "O" and "T" in the drawn names.
 */
#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "render/features/DepthOnlyWithoutClearFeature.h"
#include "render/passes/CustomRenderBasePass.h"
#include "render/passes/CustomRenderObjectsPass.h"
#include "render/passes/SimpleRenderObjectsPass.h"
#include "render/passes/UtilityPasses.h"
#include "tests/render/RenderFixture.h"

namespace {

using engine::RenderPipeline;
using engine::RenderTargetIdentifier;
using YarvGame::Rendering::ClearStencilPass;
using YarvGame::Rendering::CustomRenderBasePass;
using YarvGame::Rendering::CustomRenderObjectsPass;
using YarvGame::Rendering::EmptyPass;
using YarvGame::Rendering::SceneRenderingData;
using YarvGame::Rendering::SimpleRenderObjectsEffectDepthPass;
using YarvGame::Rendering::SimpleRenderObjectsPass;
using YarvGame::Rendering::PostProcessing::DepthOnlyWithoutClearFeature;
using YarvGame::Rendering::PostProcessing::DepthOnlyWithoutClearPass;

// Enqueues the passes it is given, every camera.
struct PassFeature : engine::ScriptableRendererFeature {
    // These are plain pointers to passes that mostly live on a test's stack, so a pass must stay
    // alive through each Render that runs while it is listed.
    std::vector<engine::ScriptableRenderPass*> passes;
    void Create() override {}
    void AddRenderPasses(engine::ScriptableRenderer& renderer, engine::RenderingData&) override {
        for (auto* p : passes) renderer.EnqueuePass(p);
    }
};

class PassesTest : public rendertest::RenderFixture {
protected:
    // The renderer and the feature are made on the first call and returned again later. A test can
    // therefore swap the pass list between frames without adding a second feature.
    PassFeature* Feature() {
        if (!feature_) feature_ = engine::RenderPipelineAsset::Current().AddRenderer("Test")->AddFeature<PassFeature>();
        return feature_;
    }
    PassFeature* feature_ = nullptr;
};

// The target given to the pass wins and the camera target fills the gap. The exception is a depth
// target given alone, which is bound in the colour slot with the camera as depth.
TEST_F(PassesTest, BasePassDrawsIntoWhatItWasGivenElseTheCamera) {
    const RenderTargetIdentifier color("_ColorRT"), depth("_DepthRT");
    const RenderTargetIdentifier camera = RenderTargetIdentifier::CameraTarget();
    struct Case {
        bool giveColor, giveDepth;
        RenderTargetIdentifier expectColor, expectDepth;
    } cases[] = {
        {true, true, color, depth},
        {true, false, color, camera},
        {false, true, depth, camera},  // the depth target becomes the single target
        {false, false, camera, camera},
    };
    MakeRenderer("UniversalForward", false, "Default");
    MakeCamera("Main", 0);
    for (const Case& c : cases) {
        // A new pass is built for each case because targets configured on the old one would carry
        // over. Both targets start as none, which is how the pass can tell that nothing was given.
        CustomRenderBasePass pass("Base", 251, {}, 0, -1);
        EXPECT_TRUE(pass.m_CameraColorTarget.IsNone());
        EXPECT_TRUE(pass.m_CameraDepthTarget.IsNone());
        if (c.giveColor && c.giveDepth)
            pass.ConfigureCameraTarget(color, depth);
        else if (c.giveColor)
            pass.ConfigureCameraColorTarget(color);
        else if (c.giveDepth)
            pass.ConfigureCameraDepthTarget(depth);
        // The assignment replaces the pointer from the previous round, whose pass has already been
        // destroyed.
        Feature()->passes = {&pass};
        RenderPipeline::Render();
        ASSERT_EQ(Frame().passes.size(), 1u);
        EXPECT_EQ(Frame().passes[0].color, c.expectColor);
        EXPECT_EQ(Frame().passes[0].depth, c.expectDepth);
        ASSERT_EQ(Frame().draws.size(), 1u);
        EXPECT_EQ(Frame().draws[0].color, c.expectColor);
        EXPECT_EQ(*Frame().draws[0].scope, "Base");
        // The pass was built with an empty tag list and still draws a UniversalForward renderer,
        // so empty means the default tags here. SimpleRenderObjectsPass treats an empty list
        // differently.
        EXPECT_EQ(Frame().DrawnNames(Frame().draws[0]), std::vector<std::string>{"UniversalForward.O.Default"});
    }
}

TEST_F(PassesTest, BasePassLayerMaskAndLightModelCanBeChanged) {
    MakeScene();
    MakeCamera("Main", 0);
    CustomRenderBasePass pass("Base", 500, {"Darken"}, 1, -1);
    Feature()->passes = {&pass};
    // The setters run after construction and before Render, and the frame uses the new values.
    // SetLightModel replaces the tag list, and the mask narrows the draw to one layer, so two
    // transparent names remain.
    pass.SetLayerMask(1 << rendertest::kCharacterLayer);
    pass.SetLightModel({"SceneFog", "Darken"});
    RenderPipeline::Render();
    EXPECT_EQ(DrawnAt(500), Names({"Darken.T.Character", "SceneFog.T.Character"}));
}

// Covers the default tags, the override material and states, and drawing from views supplied by
// the caller in place of the camera's own culling.
TEST_F(PassesTest, ObjectPassDefaultTagsAndOverrideMaterial) {
    CustomRenderObjectsPass pass("Objects", 300, {}, 0, -1);
    std::vector<std::string> tags;
    for (const auto& t : pass.m_ShaderTagIdList) tags.push_back(t.name());
    EXPECT_EQ(tags, (std::vector<std::string>{"SRPDefaultUnlit", "UniversalForward", "UniversalForwardOnly",
                                              "LightweightForward"}));

    MakeRenderer("UniversalForward", false, "Default");
    // This renderer's tag is not among the defaults. It is in the culling list below, so its
    // absence from the draw shows that the tags still filter.
    MakeRenderer("Character", false, "Default");
    engine::Camera* camera = MakeCamera("Main", 0);
    // Two shader passes are needed so that index 1 can be told apart from the default.
    auto overrideShader = engine::Shader::Create("Override", {"A", "B"});
    auto overrideMaterial = engine::Material::Create("Override", overrideShader.get());
    pass.SetOverrideMaterial(overrideMaterial.get());
    pass.SetOverrideMaterialPassIndex(1);
    pass.SetDetphState(false, engine::CompareFunction::Greater);
    pass.SetStencilState(3, engine::CompareFunction::Equal, engine::StencilOp::Replace, engine::StencilOp::Zero,
                         engine::StencilOp::Keep);

    // Two views: the first has lost its culling, the second draws.
    engine::CullingResults culling;
    // The culling list is filled by hand with each live renderer. The view data keeps only a
    // pointer to it, so it has to stay alive until Render returns.
    for (engine::Renderer* r : engine::Renderer::Live()) culling.visibleRenderers.push_back(r);
    // The broken view never gets cullResults, so drawing it raises the exception that is logged
    // under the pass name. It comes first in the list to show that one failing view does not stop
    // the next.
    SceneRenderingData broken, good;
    broken.cameraData.viewMatrix = glm::mat4(2.0f);
    good.cameraData.viewMatrix = glm::mat4(3.0f);
    good.cameraData.projectionMatrix = glm::mat4(4.0f);
    good.cullResults = &culling;
    pass.SetSceneRenderingDatas({broken, good});
    Feature()->passes = {&pass};
    RenderPipeline::Render();

    EXPECT_TRUE(log->Contains(engine::LogLevel::Exception, "[Objects] ArgumentNullException"));
    const auto& f = Frame();
    ASSERT_EQ(f.draws.size(), 1u);
    EXPECT_EQ(f.DrawnNames(f.draws[0]), std::vector<std::string>{"UniversalForward.O.Default"});
    // The renderer was chosen by the tag of its own shader, and only then was its material swapped
    // for the override.
    EXPECT_EQ(f.drawn[f.draws[0].first].material, overrideMaterial.get());
    EXPECT_EQ(f.drawn[f.draws[0].first].shaderPass, 1);
    // The mask names just depth and stencil, so blend and raster state are left to the shader.
    EXPECT_EQ(int(f.draws[0].state.mask), int(engine::RenderStateMask::Depth | engine::RenderStateMask::Stencil));
    EXPECT_EQ(f.draws[0].state.depthState, (engine::DepthState{false, engine::CompareFunction::Greater}));
    EXPECT_TRUE(f.draws[0].state.stencilState.enabled);
    EXPECT_EQ(f.draws[0].state.stencilReference, 3);

    // Matrices as set in the pass: each view with inverses, then the camera's without.
    std::vector<const engine::RenderCommand*> matrices;
    for (const auto& c : f.commands)
        if (c.command.type == engine::RenderCommand::Type::SetViewProjectionMatrices) matrices.push_back(&c.command);
    // Three entries show that the broken view had set its matrices before it failed. Entry 0
    // belongs to it, entry 1 to the good view, and entry 2 puts the camera back.
    ASSERT_EQ(matrices.size(), 3u);
    EXPECT_EQ(matrices[1]->view, glm::mat4(3.0f));
    EXPECT_EQ(matrices[1]->projection, glm::mat4(4.0f));
    EXPECT_TRUE(matrices[1]->setInverses);
    EXPECT_EQ(matrices[2]->view, camera->transform()->worldToLocalMatrix());
    EXPECT_EQ(matrices[2]->projection, camera->projectionMatrix());
    EXPECT_FALSE(matrices[2]->setInverses);
    // The shader global has to end on the camera's matrix too, or later passes would draw with the
    // matrix of the last view.
    EXPECT_EQ(*engine::ShaderGlobals::GetGlobalMatrix("_MatrixV"), camera->transform()->worldToLocalMatrix());
}

// With no tags this pass does not fall back to defaults. The draw call is still recorded, but it
// matches no renderer, so its count is 0.
TEST_F(PassesTest, SimplePassWithoutTagsDrawsNothing) {
    MakeScene();
    MakeCamera("Main", 0);
    SimpleRenderObjectsPass pass("Simple");
    pass.Setup(300, 1, {}, -1);
    Feature()->passes = {&pass};
    RenderPipeline::Render();
    ASSERT_EQ(Frame().draws.size(), 1u);
    EXPECT_EQ(Frame().draws[0].count, 0u);

    // Calling Setup again on the same pass replaces the event, the tags and the mask together, so
    // the next frame finds it at 320.
    pass.Setup(320, 1, {"Darken"}, 1 << rendertest::kEffectSkillLayer);
    RenderPipeline::Render();
    EXPECT_EQ(DrawnAt(320), std::vector<std::string>{"Darken.T.EffectSkill"});
}

// The pass binds the depth attachment as its colour target, draws, and then binds the camera's
// targets again so that later passes do not write into the depth texture.
TEST_F(PassesTest, EffectDepthPassDrawsIntoTheDepthAttachmentThenRebindsTheCamera) {
    MakeRenderer("SceneEffect", true, "Default");
    MakeCamera("Main", 0);
    SimpleRenderObjectsEffectDepthPass pass("EffectDepth");
    pass.Setup(300, 1, {"SceneEffect"}, -1);
    EXPECT_EQ(pass.m_DepthId, engine::ShaderIds::PropertyToID("_CameraDepthTexture"));
    Feature()->passes = {&pass};
    const RenderTargetIdentifier attachment("_CameraDepthAttachment");

    // Collects the target changes in the order they were recorded, as colour and depth pairs. An
    // empty second value means that no depth target was named.
    auto targets = [] {
        std::vector<std::pair<RenderTargetIdentifier, RenderTargetIdentifier>> out;
        for (const auto& c : Frame().commands)
            if (c.command.type == engine::RenderCommand::Type::SetRenderTarget)
                out.emplace_back(c.command.color, c.command.depth);
        return out;
    };
    RenderPipeline::Render();
    ASSERT_EQ(Frame().draws.size(), 1u);
    EXPECT_EQ(Frame().draws[0].color, attachment);
    EXPECT_EQ(Frame().draws[0].count, 1u);
    const RenderTargetIdentifier camera = RenderTargetIdentifier::CameraTarget();
    EXPECT_EQ(targets(), (std::vector<std::pair<RenderTargetIdentifier, RenderTargetIdentifier>>{
                             {attachment, {}}, {camera, {}}}));  // the same target: colour alone

    const RenderTargetIdentifier color("_CameraColorTexture");
    feature_->passes.clear();
    auto& renderer = engine::RenderPipelineAsset::Current().rendererDataList[0]->renderer();
    // Colour and depth are now different targets, so the closing bind has to name both. In the
    // first frame they were the same and colour alone was enough.
    renderer.ConfigureCameraTarget(color, attachment);
    feature_->passes = {&pass};
    RenderPipeline::Render();
    EXPECT_EQ(targets(), (std::vector<std::pair<RenderTargetIdentifier, RenderTargetIdentifier>>{{attachment, {}},
                                                                                                 {color, attachment}}));
}

TEST_F(PassesTest, ClearStencilClearsDepthAndStencilAndEmptyPassDrawsNothing) {
    MakeScene();
    MakeCamera("Main", 0);
    ClearStencilPass clear(582);
    EmptyPass empty(1000);
    // The passes are listed in the opposite order to their events. The frame runs 582 before 1000,
    // so the event decides the order and not the enqueueing.
    Feature()->passes = {&empty, &clear};
    RenderPipeline::Render();
    EXPECT_EQ(PassesRun(), (std::vector<std::string>{"582 ClearStencilPass", "1000 EmptyPass"}));
    EXPECT_EQ(Frame().passes[0].clear, engine::ClearFlag::DepthStencil);
    EXPECT_EQ(Frame().passes[0].clearColor, glm::vec4(0.0f));
    EXPECT_EQ(Frame().passes[1].clear, engine::ClearFlag::None);
    // Neither pass draws: the clear comes from the target setup of the first one, and the second
    // leaves its target uncleared.
    EXPECT_TRUE(Frame().draws.empty());
}

class DepthPrePassTest : public rendertest::RenderFixture {
protected:
    // The default mask of -1 has each bit set and so keeps all layers.
    DepthOnlyWithoutClearFeature* AddFeature(int32_t layerMask = -1) {
        auto* data = engine::RenderPipelineAsset::Current().AddRenderer("Scene");
        auto* f = data->AddFeature<DepthOnlyWithoutClearFeature>();
        f->layerMask = layerMask;
        return f;
    }
};

// Two cameras share one texture name within a frame, and the frame is rendered twice so that a
// texture left over from the first round would show up in the counts of the second.
TEST_F(DepthPrePassTest, EachCameraGetsAnUnclearedDepthTextureOfOpaqueDepthOnlyRenderers) {
    MakeScene();
    AddFeature();
    MakeCamera("Main", 0);
    MakeCamera("Second", 0, 1.0f);
    const int32_t id = engine::ShaderIds::PropertyToID("_CameraDepthTexture");
    for (int frame = 0; frame < 2; ++frame) {
        RenderPipeline::Render();
        const auto& f = Frame();
        ASSERT_EQ(f.passes.size(), 2u);
        for (size_t camera = 0; camera < 2; ++camera) {
            EXPECT_EQ(f.passes[camera].event, 150);
            EXPECT_EQ(*f.passes[camera].name, "DepthOnlyWithoutClearPass");
            EXPECT_EQ(f.passes[camera].color, RenderTargetIdentifier(id));
            EXPECT_EQ(f.passes[camera].clear, engine::ClearFlag::None);
            // Every opaque renderer carries a depth-only pass; no transparent one does, nor reaches it.
            EXPECT_EQ(DrawnAt(150, camera).size(), 15u);
            // Each pass makes a single draw, so the camera index also picks the right entry in the
            // draw list.
            EXPECT_EQ(*f.draws[camera].scope, "DepthPrePass");
        }
        // Allocated at set-up (outside the pass's execution), released at clean-up.
        std::vector<std::string> ops;
        for (const auto& c : f.commands) {
            if (c.command.type == engine::RenderCommand::Type::GetTemporaryRT) {
                // A pass index of -1 marks a command recorded outside any pass.
                EXPECT_EQ(c.pass, -1);
                EXPECT_EQ(c.command.nameId, id);
                EXPECT_EQ(c.command.descriptor.depthBufferBits, 32);
                EXPECT_EQ(c.command.descriptor.msaaSamples, 1);
                EXPECT_EQ(c.command.descriptor.colorFormat, engine::GraphicsFormat::Depth);
                EXPECT_EQ(c.command.descriptor.width, 1280);
                EXPECT_EQ(c.command.filter, engine::FilterMode::Point);
                ops.push_back("get");
            }
            if (c.command.type == engine::RenderCommand::Type::ReleaseTemporaryRT) ops.push_back("release");
        }
        // The first camera gives its texture back before the second asks for one under the same
        // id, so the two never overlap.
        EXPECT_EQ(ops, (std::vector<std::string>{"get", "release", "get", "release"}));
        EXPECT_TRUE(engine::RenderTemporaries::Live().empty());
        EXPECT_EQ(engine::RenderTemporaries::Allocations(), engine::RenderTemporaries::Releases());
        EXPECT_EQ(engine::RenderTemporaries::Reclaimed(), 0u);
    }
}

// The mask leaves five renderers, the opaque ones on the character layer. Their shaders differ,
// which shows that the depth pass selects by layer and queue and not by lighting tag.
TEST_F(DepthPrePassTest, OneLayerWritesOnlyItsOpaques) {
    MakeScene();
    AddFeature(1 << rendertest::kCharacterLayer);
    MakeCamera("Main", 0);
    RenderPipeline::Render();
    EXPECT_EQ(DrawnAt(150), Names({"Character.O.Character", "Darken.O.Character", "SceneEffect.O.Character",
                                   "SceneFog.O.Character", "UniversalForward.O.Character"}));
}

// The pass is used on its own, without setup, so its target is still the camera target and no
// temporary texture exists.
TEST_F(DepthPrePassTest, CleanupWithoutAListIsAnArgumentError) {
    DepthOnlyWithoutClearPass pass(150, engine::RenderQueueRange::opaque(), -1);
    // A try block is used because the text of the error is checked as well as its type: it carries
    // the name of the missing argument.
    try {
        pass.OnCameraCleanup(nullptr);
        FAIL() << "no error";
    } catch (const engine::ArgumentNullException& e) {
        EXPECT_STREQ(e.what(), "cmd");
    }
    // At the camera target nothing is released.
    engine::CommandBuffer cmd;
    pass.OnCameraCleanup(&cmd);
    EXPECT_TRUE(cmd.commands().empty());
}

}  // namespace
