/*
 * Renders frames for interface cameras and checks, from the recorded frame, which passes ran, what
 * they drew and which commands they issued. The switches are shared state: the static enableFlip
 * and the two counters of the UIEffectPostManager singleton, which decide whether the flip and
 * post passes take part. A test sets them, makes its renderers and camera, renders, and then reads
 * the record by pass event or pass name. The passes hand the screen on through
 * _LastCameraColorTexture, so several tests also check that temporary textures are given back.
 */
#include <gtest/gtest.h>

#include "engine/render/CoreUtils.h"
#include "render/ui/UIFeature.h"
#include "tests/render/UiFixture.h"

namespace {

using engine::CameraType;
using engine::CameraTypeMask;
using YarvGame::Rendering::UI3DFeature;
using YarvGame::Rendering::UIEffectPostManager;
using YarvGame::Rendering::UIFeature;

// The 3D post pass copies the screen into this buffer and makes it the colour target, so passes
// that run later in the same frame are expected to draw here.
constexpr const char* kFront = "_CameraColorAttachmentB";

class UiPassesTest : public rendertest::UiFixture {
protected:
    template <typename T>
    static T* FeatureOnUiRenderer() {
        // Looks in the renderer at index 1 alone and gives the first feature of the wanted type,
        // or null. The pointer belongs to that renderer's feature list, so fetch it again after
        // BuildRenderers.
        for (auto& f : engine::RenderPipelineAsset::Current().rendererDataList[1]->rendererFeatures)
            if (auto* t = dynamic_cast<T*>(f.get())) return t;
        return nullptr;
    }
    // Passes of the interface features (from the 3D interface on) the camera ran in the last frame.
    static std::vector<std::string> UiPasses(size_t camera = 0) {
        std::vector<std::string> out;
        // An entry starts with its event number, and stoi stops at the space after it: "551 Render
        // 3DUI Pass" gives 551 and is kept. An entry without a leading number would make stoi
        // throw.
        for (const std::string& p : PassesRun(camera))
            if (std::stoi(p) >= 550) out.push_back(p);
        return out;
    }
    static UIEffectPostManager& Post() { return UIEffectPostManager::Instance(); }
    static const engine::RenderRecord::PassEntry* PassAt(int32_t event, size_t camera = 0) {
        // Gives the first match, so two passes of one camera at the same event could not be told
        // apart here. The result points into the frame's record; look it up again after another
        // Render.
        for (const auto& p : Frame().passes)
            if (p.camera == camera && p.event == event) return &p;
        return nullptr;
    }
    static void ExpectLedgerBalanced() {
        EXPECT_TRUE(engine::RenderTemporaries::Live().empty());
        EXPECT_EQ(engine::RenderTemporaries::Allocations(), engine::RenderTemporaries::Releases());
        EXPECT_EQ(engine::RenderTemporaries::Reclaimed(), 0u);
    }
};

TEST_F(UiPassesTest, PassesByCameraTypeFlipAndGlitchCounters) {
    const CameraTypeMask gameAndScene{CameraType::Game, CameraType::SceneView};
    // The counters are plain values here and are written straight into the manager, which lets a
    // case start from -1 without a matching Release.
    struct Case {
        CameraType type;
        CameraTypeMask mask;
        bool flip;
        int32_t refs2D;
        int32_t refs3D;
        std::vector<std::string> passes;
    };
    // Comparing rows shows the rules. The first two differ in camera type alone, and the scene
    // view loses 581, the flip. In the third, refs2D is 1 but the mask lacks Game, so 584 stays
    // away with the other flat passes. Preview is outside the mask as well, yet refs3D of 1 still
    // brings 552, so the mask does not govern the 3D passes.
    const std::vector<Case> cases{
        {CameraType::Game,
         gameAndScene,
         true,
         0,
         0,
         {"551 Render 3DUI Pass", "581 UIFlipPass", "582 ClearStencilPass", "583 Render UI Pass", "1000 EmptyPass"}},
        {CameraType::SceneView,
         gameAndScene,
         true,
         0,
         0,
         {"551 Render 3DUI Pass", "582 ClearStencilPass", "583 Render UI Pass", "1000 EmptyPass"}},
        // A type bit missing: nothing of the flat interface, the 3D one still drawn.
        {CameraType::Game, CameraTypeMask{CameraType::SceneView}, true, 1, 0, {"551 Render 3DUI Pass"}},
        {CameraType::Preview, gameAndScene, false, 1, 1, {"551 Render 3DUI Pass", "552 UIEffectPostPass 3DUI"}},
        {CameraType::Game,
         CameraTypeMask{CameraType::Game},
         false,
         1,
         1,
         {"551 Render 3DUI Pass", "552 UIEffectPostPass 3DUI", "582 ClearStencilPass", "583 Render UI Pass",
          "584 UIEffectPostPass", "1000 EmptyPass"}},
        // Counters are not clamped: one released too often holds the pass off.
        {CameraType::Game,
         gameAndScene,
         false,
         -1,
         0,
         {"551 Render 3DUI Pass", "582 ClearStencilPass", "583 Render UI Pass", "1000 EmptyPass"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "camera type " << int(c.type) << " mask " << c.mask.bits() << " flip "
                                          << c.flip << " refs " << c.refs2D << "/" << c.refs3D);
        // The reset comes first so that the camera made below is camera 0, the one UiPasses reads
        // by default. The mask is set after the rebuild because it is a field of the feature; set
        // earlier, it would be lost with the old one.
        engine::World::Reset();
        render::BuildRenderers(engine::RenderPipelineAsset::Current());
        FeatureOnUiRenderer<UIFeature>()->m_CameraType = c.mask;
        MakeCamera("UI", 1, 0.0f, c.type);
        // The flip flag is static and the counters sit on a singleton, so each case writes them
        // even when they are zero or false; otherwise the last case's values could leak in.
        UIFeature::enableFlip = c.flip;
        Post().refs2D = c.refs2D;
        Post().refs3D = c.refs3D;
        engine::RenderPipeline::Render();
        EXPECT_EQ(UiPasses(), c.passes);
        ExpectLedgerBalanced();
    }
}

TEST_F(UiPassesTest, TheInterfacePassesDrawTheirLayersTransparentWithTheirTags) {
    // Four modes on three layers give twelve transparent renderers. The flat pass may draw two of
    // them and the 3D pass three, since UI_Hidden is accepted for 3DUI alone.
    for (const char* mode : {"UniversalForward", "Effect", "UI_Hidden", "Character"})
        for (const char* layer : {"UI", "3DUI", "Default"}) MakeRenderer(mode, true, layer);
    // Opaque renderers with an accepted tag and layer; they must turn up in neither list, which
    // shows that the passes filter on the queue too.
    MakeRenderer("UniversalForward", false, "UI");
    MakeRenderer("UniversalForward", false, "3DUI");
    MakeCamera("UI", 1);
    engine::RenderPipeline::Render();
    EXPECT_EQ(DrawnAt(583), Names({"UniversalForward.T.UI", "Effect.T.UI"}));
    EXPECT_EQ(DrawnAt(551), Names({"UniversalForward.T.3DUI", "Effect.T.3DUI", "UI_Hidden.T.3DUI"}));
}

TEST_F(UiPassesTest, GlitchPostPassesCopyTheScreenForTheRenderersTaggedForThem) {
    // At half scale the two sizes differ: the flat copy is still 1280x720, while the 3D pass's
    // descriptor is 1280 * 0.5 = 640 wide.
    engine::RenderPipelineAsset::Current().renderScale = 0.5f;
    for (const char* layer : {"UI", "3DUI", "Default"}) MakeRenderer("UIEffectPost", true, layer);
    // The opaque twin must stay out of the tagged list below. The transparent ones are drawn
    // whatever their layer, Default included.
    MakeRenderer("UIEffectPost", false, "Default");
    Post().Require(false);
    Post().Require(true);
    MakeCamera("UI", 1);
    engine::RenderPipeline::Render();
    const std::vector<std::string> tagged{"UIEffectPost.T.3DUI", "UIEffectPost.T.Default", "UIEffectPost.T.UI"};

    // 3D: into the front buffer, which becomes the colour target; the old one is published.
    EXPECT_EQ(CommandsOf("UIEffectPostPass 3DUI", 0),
              (std::vector<std::string>{std::string("blit camera>") + kFront + " copy#0",
                                        "global _LastCameraColorTexture=camera"}));
    EXPECT_EQ(DrawnAt(552), tagged);
    // A draw holds the index of its pass, so the event is found through the pass list.
    for (const auto& d : Frame().draws)
        if (Frame().passes[size_t(d.pass)].event == 552) {
            EXPECT_EQ(d.color, engine::RenderTargetIdentifier(kFront));
            EXPECT_EQ(d.drawing.sortingCriteria, engine::SortingCriteria::CommonTransparent);
        }
    EXPECT_EQ(PassAt(583)->color, engine::RenderTargetIdentifier(kFront));

    // Flat: a temporary copy at the camera's own size, the colour target bound again, released after drawing.
    EXPECT_EQ(
        CommandsOf("UIEffectPostPass", 0),
        (std::vector<std::string>{
            "get _LastCameraColorTexture 1280x720 d0",
            std::string("blit ") + kFront + ">_LastCameraColorTexture copy#0", std::string("bind ") + kFront + "/none",
            "global _LastCameraColorTexture=_LastCameraColorTexture", "release _LastCameraColorTexture"}));
    EXPECT_EQ(DrawnAt(584), tagged);
    EXPECT_EQ(FeatureOnUiRenderer<UI3DFeature>()->m_UIEffectPostPass->rtDescriptor.width, 640);
    ExpectLedgerBalanced();

    // The next frame's camera starts on its own target again.
    engine::RenderPipeline::Render();
    // The switch to the front buffer lasts for one frame: 551 runs before the copy and draws to
    // the camera's target, 583 runs after it and draws to the front buffer.
    EXPECT_EQ(PassAt(551)->color, engine::RenderTargetIdentifier::CameraTarget());
    EXPECT_EQ(PassAt(583)->color, engine::RenderTargetIdentifier(kFront));
}

TEST_F(UiPassesTest, PostPassesExecuteOnlyForGameAndSceneViewCameras) {
    MakeRenderer("UIEffectPost", true, "3DUI");
    Post().Require(true);
    const std::pair<CameraType, bool> cases[] = {{CameraType::Game, true},
                                                 {CameraType::SceneView, true},
                                                 {CameraType::Preview, false},
                                                 {CameraType::Reflection, false}};
    for (auto [type, executes] : cases) {
        SCOPED_TRACE(int(type));
        engine::World::Reset();
        render::BuildRenderers(engine::RenderPipelineAsset::Current());
        Post().Require(true);
        MakeRenderer("UIEffectPost", true, "3DUI");
        MakeCamera("UI", 1, 0.0f, type);
        engine::RenderPipeline::Render();
        // The pass is enqueued for the four camera types; the type is tested when it executes. For
        // Preview and Reflection the entry is therefore there, but without commands or draws.
        ASSERT_NE(PassAt(552), nullptr);
        EXPECT_EQ(CommandsOf("UIEffectPostPass 3DUI", 0).empty(), !executes);
        EXPECT_EQ(DrawnAt(552).size(), executes ? 1u : 0u);
    }
}

TEST_F(UiPassesTest, FlipCopiesPublishesAndDrawsTheFullScreenMesh) {
    UIFeature::enableFlip = true;
    MakeCamera("UI", 1);
    engine::RenderPipeline::Render();
    // The blit moves the colour target to the copy, so the camera's target has to be bound again
    // before the mesh is drawn; without that the mesh would sample the texture it draws into.
    EXPECT_EQ(CommandsOf("UIFlipPass", 0),
              (std::vector<std::string>{"blit camera>_LastCameraColorTexture copy#0", "bind camera/none",
                                        "global _LastCameraColorTexture=_LastCameraColorTexture",
                                        "mesh FullscreenMesh sub0 BlitFlip#-1"}));
    for (const auto& c : Frame().commands)
        if (c.command.type == engine::RenderCommand::Type::DrawMesh) {
            EXPECT_EQ(c.command.mesh, engine::RenderingUtils::fullscreenMesh());
            EXPECT_EQ(c.command.matrix, glm::mat4(1.0f));
        }
    // Allocated bilinear at camera set-up, released at camera clean-up.
    const auto& setup = Frame().commands;
    // A pass index of -1 marks a command recorded outside the passes, so a match shows that the
    // copy is not allocated while the flip pass executes.
    const auto get = std::find_if(setup.begin(), setup.end(), [](const auto& c) {
        return c.command.type == engine::RenderCommand::Type::GetTemporaryRT && c.pass == -1;
    });
    ASSERT_NE(get, setup.end());
    EXPECT_EQ(get->command.filter, engine::FilterMode::Bilinear);
    EXPECT_EQ(get->command.descriptor.depthBufferBits, 0);
    ExpectLedgerBalanced();

    // With its own colour and depth targets the renderer's depth is bound with the colour.
    engine::RenderPipelineAsset::Current().rendererDataList[1]->renderer().ConfigureCameraTarget(
        engine::RenderTargetIdentifier("_CameraColorTexture"), engine::RenderTargetIdentifier("_CameraDepthTexture"));
    Post().Require(false);
    engine::RenderPipeline::Render();
    const auto flip = CommandsOf("UIFlipPass", 0);
    // Fatal, because the next two checks index into the list.
    ASSERT_GE(flip.size(), 2u);
    EXPECT_EQ(flip[0], "blit _CameraColorTexture>_LastCameraColorTexture copy#0");
    EXPECT_EQ(flip[1], "bind _CameraColorTexture/_CameraDepthTexture");
    // The flat post pass takes the same name while the flip holds it; the ledger still balances.
    ExpectLedgerBalanced();
}

TEST_F(UiPassesTest, TheFlipMaterialIsMadeOnlyWhenTheAssetGivesNone) {
    UIFeature made;
    made.GetMaterial();
    ASSERT_TRUE(made.flipMaterial);
    EXPECT_EQ(made.flipMaterial->shader->name(), UIFeature::kFlipShader);

    // The handle is built from a raw pointer and the unique_ptr keeps ownership, so own must
    // outlive given. GetMaterial has to leave a material that is already set in place.
    auto own = engine::Material::Create("Flip", engine::ShaderLibrary::Find("Custom/Flip"));
    UIFeature given;
    given.flipMaterial = engine::Handle<engine::Material>(own.get());
    given.GetMaterial();
    EXPECT_EQ(given.flipMaterial.Get(), own.get());
}

TEST_F(UiPassesTest, RequireAndReleaseCountEachKindApart) {
    // The argument picks the counter, true for 3D and false for flat. 3D goes 1, 2, then 1 after
    // its release and stays required; flat goes 1, then 0 and is no longer required.
    Post().Require(true);
    Post().Require(true);
    Post().Require(false);
    Post().Release(true);
    EXPECT_TRUE(Post().IsRequired(true));
    EXPECT_TRUE(Post().IsRequired(false));
    Post().Release(false);
    EXPECT_FALSE(Post().IsRequired(false));
    EXPECT_EQ(Post().refs3D, 1);
    EXPECT_EQ(Post().refs2D, 0);
}

}  // namespace
