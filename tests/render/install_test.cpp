/*
 * Checks what render::Install sets up by running frames through the installed pipeline. Tests make
 * cameras and scene objects, render or step the player, then read back the recorded cameras, draws
 * and passes. Pass records are matched as exact text, a number followed by the pass name, so a
 * changed number fails a test as surely as a changed name. Cameras pick their renderer by its
 * index in the pipeline asset's list, which makes the order of that list part of what is checked.
 * Much of the state is static and outlives a test, so the fixture installs afresh before each test
 * and resets the shared parts after it.
 */
#include <gtest/gtest.h>

#include "assets/resource/LocalResources.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/render/CameraRig.h"
#include "engine/render/CoreUtils.h"
#include "engine/ui/UiComponents.h"
#include "engine/core/Player.h"
#include "host/frame/FrameServices.h"
#include "host/frame/GameManager.h"
#include "render/tags/ConfigTag.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"
#include "render/distortion/DistortionPassFeature.h"
#include "render/install/Install.h"
#include "render/forward_plus/ForwardPlusLayer.h"
#include "render/forward_plus/ForwardPlusWithZBining.h"
#include "host/lua/Util.h"
#include "engine/ui/ShaderGlobals.h"
#include "render/materials/MaterialDrivers.h"
#include "render/materials/MaterialProperties.h"
#include "render/materials/MaterialTool.h"
#include "render/mirror/Mirror.h"
#include "render/objects/CameraDistance.h"
#include "render/ui/UIFeature.h"
#include "scene/camera/CameraModule.h"
#include "scene/services/SceneServices.h"
#include "tests/render/RenderFixture.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "ui_widgets/graphics/GraphicsServices.h"

namespace {

using engine::RenderPipeline;
using YarvGame::CameraModule;
using YarvGame::Rendering::CustomRenderFeature;
using YarvGame::Rendering::CustomRenderTime;

class RenderInstallTest : public rendertest::RenderFixture {
protected:
    // Install comes last, after the resource table and the camera module instance have been
    // emptied, so it starts without entries from an earlier test and nothing here wipes what it
    // registers.
    void SetUp() override {
        RenderFixture::SetUp();
        YarvGame::LocalResources::Clear();
        CameraModule::ResetInstance();
        render::Install();
    }
    // The resets undo state held in statics rather than in the fixture. Without them one test
    // would leak into the next: the volume test, for example, begins by expecting that no
    // YarvVolumeRenderEvent instance exists. The base fixture is torn down last, the reverse of
    // SetUp.
    void TearDown() override {
        LuaFramework::GameManager::ClearModuleProviders();
        YarvGame::Rendering::YarvVolumeManager<YarvGame::Rendering::EnvironmentVolume>::Reset();
        YarvGame::Rendering::YarvVolumeManager<YarvGame::Rendering::LightSettingVolume>::Reset();
        YarvGame::Rendering::YarvVolumeRenderEvent::Reset();
        YarvGame::Runtime::Common::ResetTagStatics();
        CameraModule::ResetInstance();
        YarvGame::LocalResources::Clear();
        YarvGame::SceneServices::ResetNotes();
        RenderFixture::TearDown();
    }
};

TEST_F(RenderInstallTest, FourRenderersWithTheSceneAndUiFeatures) {
    auto& asset = engine::RenderPipelineAsset::Current();
    // The assertion ends the test on a wrong count, because rendererDataList[1] is indexed further
    // down.
    ASSERT_EQ(asset.rendererDataList.size(), 4u);
    std::vector<std::string> names, features;
    for (auto& data : asset.rendererDataList) {
        names.push_back(data->name);
        // Each feature is prefixed with its renderer's name, so one flat list checks both the
        // order and the owner. The expected list has 13 entries for the scene renderer and 4 for
        // the interface renderer; the other two renderers must contribute none.
        for (auto& f : data->rendererFeatures) features.push_back(data->name + ":" + f->name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"SceneRenderer", "UIRenderer", "SceneOverlayRenderer", "SimpleRenderer"}));
    EXPECT_EQ(features,
              (std::vector<std::string>{
                  "SceneRenderer:Scene", "SceneRenderer:DepthOnlyWithoutClear", "SceneRenderer:BlurMainCamera",
                  "SceneRenderer:ForwardPlusWithZBining", "SceneRenderer:CustomSSAOFeature",
                  "SceneRenderer:ScreenSpacePlanarReflectionFeature", "SceneRenderer:ScreenSpaceDecalFeature",
                  "SceneRenderer:OverdrawFeature", "SceneRenderer:DistortionPassFeature",
                  "SceneRenderer:CustomTransparentDepthRenderFeature", "SceneRenderer:EffectCopyDepthFeature",
                  "SceneRenderer:VolumetricLightingRenderFeature", "SceneRenderer:CustomShadowRenderFeature",
                  "UIRenderer:UI", "UIRenderer:BlurUICamera", "UIRenderer:UIFeature", "UIRenderer:UI3DFeature"}));
    // The cast gives null when the first interface feature is of another class, so the null check
    // also proves the type before m_renderType is read.
    auto* ui = dynamic_cast<CustomRenderFeature*>(asset.rendererDataList[1]->rendererFeatures[0].get());
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->m_renderType, YarvGame::Rendering::CustomRenderType::UI);
}

TEST_F(RenderInstallTest, AnImageFlipperSwitchesTheFlipThroughItsSlot) {
    using YarvGame::Rendering::UIFeature;
    using YarvGame::UIWidgets::GraphicsServices;
    // The slot is tested before it is called: it has to be filled by the installation, and the
    // calls below make no sense on an empty one.
    ASSERT_TRUE(GraphicsServices::enableFlip);
    MakeCamera("UI", 1);
    // Renders a new frame on each call, so the answer reflects the switch as it stands now and not
    // the passes of an earlier frame.
    const auto flipped = [] {
        RenderPipeline::Render();
        const auto passes = PassesRun();
        return std::find(passes.begin(), passes.end(), "581 UIFlipPass") != passes.end();
    };
    GraphicsServices::enableFlip(true);
    EXPECT_TRUE(UIFeature::enableFlip);
    EXPECT_TRUE(flipped());
    // Switching off checks the other direction and also leaves the static flag false when the test
    // ends.
    GraphicsServices::enableFlip(false);
    EXPECT_FALSE(UIFeature::enableFlip);
    EXPECT_FALSE(flipped());
}

TEST_F(RenderInstallTest, BlackScreenOfTheCameraModuleSplitsTheNextFrame) {
    // The rig is registered before the scene is made and before this test first asks for the
    // camera module's instance, whose real camera must then be non-null.
    tools::BuiltInCameraRig::Register();
    MakeScene();
    CameraModule* m = CameraModule::Instance();
    ASSERT_NE(m->RealCamera(), nullptr);
    engine::Player::Step(1.0f / 60);
    // At least two cameras are needed because entries 0 and 1 are indexed next. Their order
    // matters too: the real camera comes first and the interface camera second.
    ASSERT_GE(Frame().cameras.size(), 2u);
    EXPECT_EQ(Frame().cameras[0].camera.Get(), m->RealCamera());
    EXPECT_EQ(Frame().cameras[1].camera.Get(), m->UICamera());
    EXPECT_EQ(Frame().cameras[1].rendererIndex, 1);
    // This is the unsplit state to compare with: something is drawn at 500 and nothing at 503.
    EXPECT_TRUE(DrawnAt(503).empty());
    EXPECT_FALSE(DrawnAt(500).empty());

    // The call changes a static of CustomRenderFeature at once, but the draws change with the next
    // step. From then on there are draws at both 501 and 503.
    m->ShowBlackCamera(true);
    EXPECT_EQ(CustomRenderFeature::renderTime, CustomRenderTime::Last);
    engine::Player::Step(1.0f / 60);
    EXPECT_FALSE(DrawnAt(501).empty());
    EXPECT_FALSE(DrawnAt(503).empty());
    // The UI renderer keeps its one transparent pass.
    bool uiSplit = false;
    // Camera 1 is the interface camera, as checked above. The results are or-ed over the whole
    // frame, so a single pass of that camera at 503 is enough to fail.
    for (const auto& p : Frame().passes) uiSplit |= p.camera == 1 && p.event == 503;
    EXPECT_FALSE(uiSplit);

    // One step after switching back, the draws at 503 must be gone, so the split does not linger.
    m->ShowBlackCamera(false);
    engine::Player::Step(1.0f / 60);
    EXPECT_TRUE(DrawnAt(503).empty());
}

TEST_F(RenderInstallTest, NoDepthTextureTurnsThePipelineSwitchOff) {
    MakeCamera("Main", 3);  // the simple renderer: no pass asks for depth
    RenderPipeline::Render();
    EXPECT_TRUE(Frame().cameras[0].depthTextureMade);
    // Called through the service slot, as a host would do it. The same camera that had a depth
    // texture in the frame before must lose it in the next one.
    LuaFramework::FrameServices::noDepthTexture();
    RenderPipeline::Render();
    EXPECT_FALSE(Frame().cameras[0].depthTextureMade);
    // A pass that asks still gets it.
    MakeCamera("Scene", 0, 1.0f);
    // The scene camera was made second, so it is entry 1. With the pipeline switch still off, its
    // depth texture can be there because a pass requested it, which is why both flags are checked.
    RenderPipeline::Render();
    EXPECT_TRUE(Frame().cameras[1].depthInputRequested);
    EXPECT_TRUE(Frame().cameras[1].depthTextureMade);
}

TEST_F(RenderInstallTest, VolumeManagersAreGameModulesAndTagsFollowTheScenes) {
    using namespace YarvGame::Rendering;
    // This holds just because the fixture resets the instance after each test; it gives the later
    // check, once the managers exist, its meaning.
    EXPECT_FALSE(YarvVolumeRenderEvent::HasInstance());
    auto* gm = engine::SceneObject::Create("GameManager")->AddComponent<LuaFramework::GameManager>();
    // Addresses are compared, so the module handed out under this name must be the very singleton
    // the rendering code uses, not a second object of the same type.
    EXPECT_EQ(gm->GetGameModule("EnvironmentVolumeManager"), &YarvVolumeManager<EnvironmentVolume>::Instance());
    EXPECT_EQ(gm->GetGameModule("LightSettingVolumeManager"), &YarvVolumeManager<LightSettingVolume>::Instance());
    EXPECT_TRUE(YarvVolumeRenderEvent::HasInstance());  // made with the managers

    auto* root = engine::SceneObject::Create("root");
    root->AddComponent<YarvGame::Runtime::Common::ConfigTag>();  // wakes under "default"
    using YarvGame::Runtime::Common::ConfigTagMgr;
    // The object already registered itself when its tag woke, so this call meets an object that is
    // already listed. The call with false must still leave no entry, and the next call with true
    // must give exactly 1, not 2.
    YarvGame::SceneServices::addSceneConfigTags("town", {root}, true);
    YarvGame::SceneServices::addSceneConfigTags("town", {root}, false);
    EXPECT_TRUE(ConfigTagMgr::GetObjectsByTag("default").empty());
    YarvGame::SceneServices::addSceneConfigTags("town", {root}, true);
    EXPECT_EQ(ConfigTagMgr::GetObjectsByTag("default").size(), 1u);
    // Only the scene name is passed, so the objects to drop have to be remembered from the earlier
    // calls.
    YarvGame::SceneServices::removeSceneConfigTags("town");
    EXPECT_TRUE(ConfigTagMgr::GetObjectsByTag("default").empty());
    // Templates and scripts can name components by string, so each of these types must be found in
    // the registry under exactly this spelling. The streamed name tells which one is absent.
    for (const char* type :
         {"EnvironmentVolume", "LightSettingVolume", "ConfigTag", "ConfigTagMgr", "ForwardPlusLayer",
          "DistortionController", "Mirror", "MaterialPropertyChanger", "UI3DModelRender", "LineRendererAssist"})
        EXPECT_NE(engine::ComponentRegistry::Default().Find(type), nullptr) << type;
}

TEST_F(RenderInstallTest, ADistortionControllerInTheSceneQueuesTheSceneRenderersDistortion) {
    using YarvGame::Rendering::DistortionPassFeature;
    // The count is static, so it is set to 0 here rather than relying on what earlier tests left.
    DistortionPassFeature::count = 0;
    MakeCamera("Main", 0);
    const auto has = [](const char* pass) {
        const auto passes = PassesRun();
        return std::find(passes.begin(), passes.end(), pass) != passes.end();
    };
    // With no controller the distortion pass must be absent while EffectCopyDepthPass still runs.
    // The second check shows that the scene renderer did work in this frame, so the absence means
    // something.
    RenderPipeline::Render();
    EXPECT_FALSE(has("500 Distortion Pass"));
    EXPECT_TRUE(has("300 EffectCopyDepthPass"));
    auto* controller = engine::SceneObject::Create("Ripple")->AddComponent<YarvGame::Rendering::DistortionController>();
    RenderPipeline::Render();
    EXPECT_TRUE(has("500 Distortion Pass"));
    // Disabling must take back what the controller added, which returns the count to the 0 set at
    // the start.
    controller->SetEnabled(false);
    EXPECT_EQ(DistortionPassFeature::count, 0);
}

// The material and scene-object components as a template carries them: their references arrive, and a
// copy points at its own nodes.
TEST_F(RenderInstallTest, TemplatesCarryTheMaterialAndSceneObjectComponentsWithTheirReferences) {
    using namespace YarvGame::Rendering;
    // Both registrations come before the restore, because the template names its component types
    // as strings.
    engine::RegisterRenderComponents();
    engine::RegisterUiComponents();
    // A "$node" entry refers to an object of the template by name and a "$material" entry to one
    // of the materials declared at its top. The root's components refer to the children Rock and
    // Eye, which are listed after them, so references have to resolve regardless of order.
    engine::TemplateRestoreResult r = engine::RestoreTemplate(R"({"name": "Set",
      "materials": [{"name": "Glow"}, {"name": "Dust"}, {"name": "Sky"}],
      "components": [
        {"type": "MaterialHolder", "fields": {"Render": {"$node": "Rock"}, "Mats": [{"$material": "Glow"}, {"$material": "Dust"}]}},
        {"type": "ZQDissolveMatGroup", "fields": {"mats": [{"$material": "Dust"}], "RimPower": 2}},
        {"type": "CoordinateCorrection", "fields": {"textureType": 1, "uvPos": [1, 2, 3], "width": 4, "height": 5}},
        {"type": "ShaderList", "fields": {"shaders": ["Scene/Rock", "Scene/Water"]}},
        {"type": "Mirror", "fields": {"targetCamera": {"$node": "Eye"}, "skyboxMaterial": {"$material": "Sky"}}},
        {"type": "ObjectPropertyChangeWithCameraCtrl", "fields": {"value": {"fValue": 0.5, "V3Value": [1, 1, 2], "bValue": true}}}],
      "children": [{"name": "Rock", "components": [{"type": "MeshRenderer"}]},
                   {"name": "Eye", "components": [{"type": "Camera"}]}]})");
    ASSERT_NE(r.root, nullptr) << r.error;
    engine::SceneObject* copy = engine::InstantiateObject(*r.root);
    copy->SetActive(false);  // what the components do when enabled is their own tests' business
    // Looks a child up by path below the given root. Passing the copy's root is what makes the
    // comparisons below distinguish the copy's nodes from the template's. The path must exist, as
    // the result of Find is used unchecked.
    auto node = [&](engine::SceneObject* root, const char* path) {
        return root->transform()->Find(path)->sceneObject();
    };

    auto* holder = copy->GetComponent<MaterialHolder>();
    EXPECT_EQ(holder->Render.Get(), node(copy, "Rock")->GetComponent<engine::Renderer>()) << "the copy's own renderer";
    ASSERT_EQ(holder->Mats.size(), 2u);
    EXPECT_EQ(holder->Mats[1]->name(), "Dust");
    auto* dissolve = copy->GetComponent<ZQDissolveMatGroup>();
    ASSERT_EQ(dissolve->mats.size(), 1u);
    EXPECT_EQ(dissolve->mats[0]->name(), "Dust");
    auto* correction = copy->GetComponent<CoordinateCorrection>();
    // The template stores the enumeration as a number, and 1 has to arrive as MaskTexture.
    EXPECT_EQ(correction->textureType, TextureType::MaskTexture);
    EXPECT_EQ(correction->uvPos, glm::vec3(1, 2, 3)) << "a copy keeps its window";
    EXPECT_EQ(correction->width, 4.0f);
    EXPECT_EQ(correction->height, 5.0f);
    auto* shaders = copy->GetComponent<ShaderList>();
    ASSERT_EQ(shaders->shaders.size(), 2u);
    // The template gives shaders by name; the list must hold the same shader object that the
    // library returns for that name.
    EXPECT_EQ(shaders->GetShaderFromPrefab("Scene/Water"), engine::ShaderLibrary::Find("Scene/Water"));
    auto* mirror = copy->GetComponent<Mirror>();
    EXPECT_EQ(mirror->targetCamera.Get(), node(copy, "Eye")->GetComponent<engine::Camera>());
    EXPECT_EQ(mirror->skyboxMaterial->name(), "Sky");
    auto* follower = copy->GetComponent<ObjectOperationWithCamera::ObjectPropertyChangeWithCameraCtrl>();
    EXPECT_EQ(follower->value.fValue, 0.5f);
    EXPECT_EQ(follower->value.V3Value, glm::vec3(1, 1, 2));
    EXPECT_TRUE(follower->value.bValue);
}

// The scene renderer lights with the depth-binned light lists: a scene camera's frame bins its point lights
// and switches the scene shaders' keyword on; the interface camera does not.
TEST_F(RenderInstallTest, TheSceneRendererBinsItsLightsForTheSceneShaders) {
    using YarvGame::Rendering::ForwardPlusWithZBiningRenderFeature;
    auto& scene = *engine::RenderPipelineAsset::Current().rendererDataList[0];
    // The loop keeps the last match, and the null check below catches the case of no match.
    ForwardPlusWithZBiningRenderFeature* feature = nullptr;
    for (auto& f : scene.rendererFeatures)
        if (auto* fp = dynamic_cast<ForwardPlusWithZBiningRenderFeature*>(f.get())) feature = fp;
    ASSERT_NE(feature, nullptr);
    EXPECT_TRUE(feature->enable);
    // The lamps stand at x 0, 1 and 2 with z 5. With range 4 and the camera at the origin, none of
    // them reaches the camera itself, yet all three must be counted.
    for (int i = 0; i < 3; ++i) {
        auto* lamp = engine::SceneObject::Create("Lamp" + std::to_string(i));
        lamp->transform()->SetPosition({float(i), 0, 5});
        auto* light = lamp->AddComponent<engine::Light>();
        light->type = engine::LightType::Point;
        light->range = 4;
    }
    engine::Camera* main = MakeCamera("Main", 0);
    main->transform()->SetPosition({0, 0, 0});
    RenderPipeline::Render();
    const auto passes = PassesRun();
    EXPECT_NE(std::find(passes.begin(), passes.end(), "0 ForwardPlusWithZBin"), passes.end());
    EXPECT_TRUE(engine::ShaderGlobals::IsKeywordEnabled("_FORWARD_PLUS_Z_BINING"));
    // The pass is read after rendering, since its light count is a result of that frame; the
    // expected 3 is the number of lamps made above.
    ASSERT_NE(feature->pass(), nullptr);
    EXPECT_EQ(feature->pass()->binnedLightCount(), 3);
}

// A renderer moved to another layer at run time keeps matching the lights of its new layer.
TEST_F(RenderInstallTest, ARelayeredObjectsForwardPlusMarkFollowsItsLayer) {
    using YarvGame::Rendering::ForwardPlusLayer;
    auto* root = engine::SceneObject::Create("Root");
    auto* marked = engine::SceneObject::Create("Marked", root->transform());
    auto* renderer = marked->AddComponent<engine::Renderer>();
    // The renderer is added before the mark, because ForwardPlusSetlayer writes to the renderer's
    // mask. A new object here is on layer 0, and 1 shifted left by 0 gives the mask 1.
    marked->AddComponent<ForwardPlusLayer>()->ForwardPlusSetlayer();
    ASSERT_EQ(renderer->renderingLayerMask, 1u);
    auto* plain = engine::SceneObject::Create("Plain", root->transform());
    auto* plainRenderer = plain->AddComponent<engine::Renderer>();
    // The value 7 is neither the mask of layer 0, which is 1, nor that of layer 5, which is 32, so
    // any rewrite of this unmarked renderer would show.
    plainRenderer->renderingLayerMask = 7;
    // The layer is set on the root, but the renderers are on its children, so the change has to
    // travel down the tree. For the marked child the mask becomes 1 shifted left by 5, which is
    // 32.
    LuaFramework::Util::SetLayer(root, 5);
    EXPECT_EQ(renderer->renderingLayerMask, 32u);
    EXPECT_EQ(plainRenderer->renderingLayerMask, 7u) << "an object without the mark is left as it is";
    EXPECT_EQ(plain->GetComponent<ForwardPlusLayer>(), nullptr);
}

}  // namespace
