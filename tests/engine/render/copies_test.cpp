/*
 * Renders whole frames with passes supplied by the tests and checks what the pipeline recorded:
 * commands, draws, colour targets and sizes. The path runs from the pipeline asset to a renderer
 * and on to its feature, which enqueues the test's passes; RenderPipeline::Render then runs them
 * for the cameras in the World and leaves a record that Frame() reads. Much of this state is
 * static, so the fixture resets it around a test and adds the renderer after the reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/render/CoreUtils.h"
#include "engine/render/RenderObjectsPass.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ShaderGlobals.h"

namespace {

using namespace engine;

// Runs what it is given at execute, and notes the targets bound to it.
struct CallPass : ScriptableRenderPass {
    // The event number sets the order in which passes run. The call may be null for a pass whose
    // place, target or size is of interest but not its work.
    CallPass(int32_t event, std::function<void(ScriptableRenderContext&, RenderingData&)> call)
        : call(std::move(call)) {
        renderPassEvent = event;
    }
    void Execute(ScriptableRenderContext& context, RenderingData& d) override {
        setupDescriptor = d.cameraData.cameraTargetDescriptor;
        pixelWidth = d.cameraData.pixelWidth;
        if (call) call(context, d);
    }
    std::function<void(ScriptableRenderContext&, RenderingData&)> call;
    RenderTextureDescriptor setupDescriptor;
    int32_t pixelWidth = 0;
};

struct PassesFeature : ScriptableRendererFeature {
    std::vector<ScriptableRenderPass*> passes;
    void Create() override {}
    void AddRenderPasses(ScriptableRenderer& r, RenderingData&) override {
        // The passes are borrowed: they are locals of the tests and must outlive the render that
        // uses them.
        for (auto* p : passes) r.EnqueuePass(p);
    }
};

class CopiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        Screen::SetSize(800, 600);
        data = RenderPipelineAsset::Current().AddRenderer("Default");
        feature = data->AddFeature<PassesFeature>();
    }
    void TearDown() override {
        // Scene objects go first, then the materials they use, then the shaders the materials were
        // made from, so nothing is freed while something still refers to it.
        Reset();
        materials.clear();
        shaders.clear();
    }
    static void Reset() {
        World::Reset();
        LayerMask::Reset();
        ShaderGlobals::Reset();
        RenderPipeline::Reset();
        RenderPipelineAsset::Reset();
        RenderTemporaries::Reset();
    }
    static Camera* MakeCamera(const std::string& name, float depth = 0.0f) {
        auto* go = SceneObject::Create(name);
        auto* c = go->AddComponent<Camera>();
        c->depth = depth;
        go->AddComponent<CameraRenderSettings>();
        return c;
    }
    // Gives the object a shader and a material of its own, so tag, queue, layer and distance can
    // be chosen separately. The vectors hold unique pointers, which lets them grow without moving
    // what the scene points to.
    Renderer* MakeRenderer(const std::string& name, const std::string& lightMode, int32_t queue, int layer, float z) {
        shaders.push_back(Shader::Create(name, {lightMode}, queue));
        materials.push_back(Material::Create(name, shaders.back().get()));
        auto* go = SceneObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetLocalPosition({0, 0, z});
        go->AddComponent<Renderer>()->sharedMaterials.emplace_back(materials.back().get());
        return go->GetComponent<Renderer>();
    }
    static const RenderRecord& Frame() { return RenderPipeline::LastFrame(); }

    ScriptableRendererData* data = nullptr;
    PassesFeature* feature = nullptr;
    std::vector<std::unique_ptr<Shader>> shaders;
    std::vector<std::unique_ptr<Material>> materials;
    ScopedLogCapture log;
};

TEST_F(CopiesTest, ABlitRecordsItsCopyAndLeavesTheDestinationBound) {
    auto* first = RenderTexturePool::GetTemporary(64, 32);
    auto* second = RenderTexturePool::GetTemporary(64, 32);
    const RenderTargetIdentifier a(first), b(second);
    EXPECT_EQ(a.kind(), RenderTargetIdentifier::Kind::Texture);
    EXPECT_EQ(a.textureId(), first->GetInstanceID());
    // -1 marks the id that does not apply: a texture has no name id, and a name has no texture id.
    EXPECT_EQ(a.nameId(), -1);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, RenderTargetIdentifier(first));
    EXPECT_TRUE(RenderTargetIdentifier(static_cast<const RenderTexture*>(nullptr)).IsNone());
    EXPECT_EQ(RenderTargetIdentifier("_Tex").textureId(), -1);

    auto material = CoreUtils::CreateEngineMaterial("Hidden/Copy");
    RenderTargetIdentifier boundAfter;
    CallPass pass(100, [&](ScriptableRenderContext& context, RenderingData&) {
        CommandBuffer* cmd = CommandBufferPool::Get("copy");
        cmd->Blit(RenderTargetIdentifier::CameraTarget(), a, material.get(), 2);
        cmd->SetGlobalFloat(ShaderIds::PropertyToID("_Spread"), 1.5f);
        cmd->DrawMesh(RenderingUtils::fullscreenMesh(), glm::mat4(2.0f), material.get(), 1, 3);
        context.ExecuteCommandBuffer(*cmd);
        // Read after the commands have run. The mesh draw that follows the blit sets no target, so
        // the blit's destination is still bound.
        boundAfter = context.colorTarget();
        CommandBufferPool::Release(cmd);
    });
    feature->passes = {&pass};
    MakeCamera("Main");
    RenderPipeline::Render();
    EXPECT_EQ(boundAfter, a);
    EXPECT_EQ(ShaderGlobals::GetGlobalFloat("_Spread"), 1.5f);
    ASSERT_EQ(Frame().commands.size(), 3u);
    const RenderCommand& blit = Frame().commands[0].command;
    EXPECT_EQ(blit.type, RenderCommand::Type::Blit);
    EXPECT_EQ(blit.source, RenderTargetIdentifier::CameraTarget());
    EXPECT_EQ(blit.color, a);
    EXPECT_EQ(blit.material, material.get());
    EXPECT_EQ(blit.shaderPass, 2);
    const RenderCommand& mesh = Frame().commands[2].command;
    EXPECT_EQ(mesh.type, RenderCommand::Type::DrawMesh);
    EXPECT_EQ(mesh.mesh, RenderingUtils::fullscreenMesh());
    EXPECT_EQ(mesh.matrix, glm::mat4(2.0f));
    EXPECT_EQ(mesh.submesh, 1);
    EXPECT_EQ(mesh.shaderPass, 3);
}

TEST_F(CopiesTest, SwappingMakesTheFrontBufferTheColourTargetUntilTheNextCamera) {
    const RenderTargetIdentifier camera = RenderTargetIdentifier::CameraTarget();
    const RenderTargetIdentifier b(ScriptableRenderer::kColorBufferB);
    std::vector<RenderTargetIdentifier> fronts;
    CallPass swap(100, [&](ScriptableRenderContext&, RenderingData& d) {
        fronts.push_back(d.cameraData.renderer->GetCameraColorFrontBuffer());
        // Before the swap the front buffer is B, afterwards it is the camera target, because the
        // two change places.
        d.cameraData.renderer->SwapColorBuffer();
        fronts.push_back(d.cameraData.renderer->GetCameraColorFrontBuffer());
    });
    CallPass after(200, nullptr);
    feature->passes = {&swap, &after};
    MakeCamera("First", 0.0f);
    MakeCamera("Second", 1.0f);
    RenderPipeline::Render();
    // The second camera begins with B in front again, so a swap does not carry over from the
    // camera before.
    EXPECT_EQ(fronts, (std::vector<RenderTargetIdentifier>{b, camera, b, camera}));
    // Per camera: the swapping pass draws into the camera target, the pass after it into B.
    ASSERT_EQ(Frame().passes.size(), 4u);
    EXPECT_EQ(Frame().passes[0].color, camera);
    EXPECT_EQ(Frame().passes[1].color, b);
    EXPECT_EQ(Frame().passes[2].color, camera);
    EXPECT_EQ(Frame().passes[3].color, b);

    // A renderer drawing into a texture of its own swaps between that and B.
    const RenderTargetIdentifier own("_CameraColorTexture");
    ScriptableRenderer& renderer = data->renderer();
    renderer.ConfigureCameraTarget(own, RenderTargetIdentifier("_CameraDepthTexture"));
    EXPECT_EQ(renderer.GetCameraColorFrontBuffer(), b);
    renderer.SwapColorBuffer();
    EXPECT_EQ(renderer.cameraColorTarget(), b);
    EXPECT_EQ(renderer.GetCameraColorFrontBuffer(), own);
    // A second swap undoes the first. The depth target takes no part in it.
    renderer.SwapColorBuffer();
    EXPECT_EQ(renderer.cameraColorTarget(), own);
    EXPECT_EQ(renderer.cameraDepthTarget(), RenderTargetIdentifier("_CameraDepthTexture"));
}

TEST_F(CopiesTest, TheStandardObjectPassDrawsItsQueueLayersAndTags) {
    // The layer has to be named before GetMask below looks it up by name.
    LayerMask::SetLayerName(8, "Bubbles");
    MakeRenderer("near", "Effect", 3000, 8, 1.0f);
    MakeRenderer("far", "UniversalForward", 3000, 8, 9.0f);
    MakeRenderer("untagged", "Character", 3000, 8, 5.0f);
    MakeRenderer("opaque", "UniversalForward", 2000, 8, 5.0f);
    MakeRenderer("other layer", "UniversalForward", 3000, 0, 5.0f);
    MakeRenderer("default tag", "SRPDefaultUnlit", 2000, 0, 5.0f);
    // Queue, layer and tag must match together: "opaque" fails on its queue, "other layer" on its
    // layer and "untagged" on its tag, which leaves "near" and "far".
    RenderObjectsPass transparent("Bubbles", 551, {"UniversalForward", "Effect"}, RenderQueueType::Transparent,
                                  LayerMask::GetMask({"Bubbles"}));
    // An empty tag list falls back to default tags, which take in UniversalForward and
    // SRPDefaultUnlit, and -1 has every layer bit set.
    RenderObjectsPass opaqueDefaults("Opaque", 250, {}, RenderQueueType::Opaque, -1);
    feature->passes = {&transparent, &opaqueDefaults};
    MakeCamera("Main");
    RenderPipeline::Render();
    ASSERT_EQ(Frame().draws.size(), 2u);
    // Event 250 runs before 551, although the transparent pass was enqueued first.
    const auto& opaque = Frame().draws[0];
    EXPECT_EQ(Frame().DrawnNames(opaque), (std::vector<std::string>{"opaque", "default tag"}));
    EXPECT_EQ(opaque.drawing.sortingCriteria, SortingCriteria::CommonOpaque);
    const auto& bubbles = Frame().draws[1];
    // Transparent objects are drawn from back to front, so z = 9 comes before z = 1.
    EXPECT_EQ(Frame().DrawnNames(bubbles), (std::vector<std::string>{"far", "near"}));
    EXPECT_EQ(bubbles.drawing.sortingCriteria, SortingCriteria::CommonTransparent);
    EXPECT_EQ(*bubbles.scope, "Bubbles");
    EXPECT_EQ(*Frame().passes[1].name, "Bubbles");
    EXPECT_EQ(Frame().passes[1].event, 551);
}

TEST_F(CopiesTest, CameraTypeMasksHoldTheirKinds) {
    const CameraTypeMask gameAndScene{CameraType::Game, CameraType::SceneView};
    const std::pair<CameraType, bool> cases[] = {{CameraType::Game, true},
                                                 {CameraType::SceneView, true},
                                                 {CameraType::Preview, false},
                                                 {CameraType::VR, false},
                                                 {CameraType::Reflection, false}};
    for (auto [type, in] : cases) {
        EXPECT_EQ(gameAndScene.Contains(type), in) << int(type);
        EXPECT_FALSE(CameraTypeMask{}.Contains(type));
        // 31 has the lowest five bits set, which covers the five types listed; Game and SceneView
        // together give 3.
        EXPECT_TRUE(CameraTypeMask(31).Contains(type));
    }
    EXPECT_EQ(gameAndScene.bits(), 3);
}

TEST_F(CopiesTest, TheCameraTargetIsDrawnAtTheRenderScaleAndTheCameraKeepsItsPixelSize) {
    RenderPipelineAsset::Current().renderScale = 0.5f;
    CallPass pass(100, nullptr);
    feature->passes = {&pass};
    Camera* camera = MakeCamera("Main");
    RenderPipeline::Render();
    // The scale of 0.5 shrinks the target from 800 x 600 to 400 x 300, while the camera still
    // reports the screen's width.
    EXPECT_EQ(pass.setupDescriptor.width, 400);
    EXPECT_EQ(pass.setupDescriptor.height, 300);
    EXPECT_EQ(pass.pixelWidth, 800);
    EXPECT_EQ(pass.setupDescriptor.WithoutDepth().depthBufferBits, 0);
    EXPECT_EQ(pass.setupDescriptor.WithoutDepth().width, 400);

    // A camera drawing into a texture draws at its size.
    auto* target = RenderTexturePool::GetTemporary(pass.setupDescriptor.WithoutDepth());
    EXPECT_EQ(target->descriptor(), pass.setupDescriptor.WithoutDepth());
    camera->targetTexture = Handle<RenderTexture>(target);
    RenderPipeline::Render();
    // The scale is not applied to a texture: its width of 400 is used as it is, not halved to 200.
    EXPECT_EQ(pass.setupDescriptor.width, 400);
    EXPECT_EQ(pass.pixelWidth, 400);
}

TEST_F(CopiesTest, ShadersAreFoundByNameAndMaterialsNeedOne) {
    // A name that the test has not registered yet still gives a shader of that name, and asking
    // again gives the same one.
    const Shader* standIn = ShaderLibrary::Find("Hidden/Blur");
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->name(), "Hidden/Blur");
    EXPECT_EQ(ShaderLibrary::Find("Hidden/Blur"), standIn);
    auto loaded = Shader::Create("Hidden/Blur", {"", "", ""});
    ShaderLibrary::Register(loaded.get());
    EXPECT_EQ(ShaderLibrary::Find("Hidden/Blur"), loaded.get());
    auto material = CoreUtils::CreateEngineMaterial("Hidden/Blur");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->shader.Get(), loaded.get());
    // The library was given a bare pointer, so the shader is taken out before its owner goes out
    // of scope.
    ShaderLibrary::Unregister(loaded.get());
    EXPECT_NE(ShaderLibrary::Find("Hidden/Blur"), loaded.get());

    // The cast picks the overload for shaders over the one for names. A null shader gives no
    // material and leaves an error in the log captured by the fixture.
    EXPECT_EQ(CoreUtils::CreateEngineMaterial(static_cast<const Shader*>(nullptr)), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "the shader is missing"));
}

}  // namespace
