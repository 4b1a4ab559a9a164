#include <gtest/gtest.h>

#include "assets/resource/LocalResources.h"
#include "engine/core/Player.h"
#include "host/frame/FrameServices.h"
#include "host/frame/GameManager.h"
#include "render/tags/ConfigTag.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"
#include "render/distortion/DistortionPassFeature.h"
#include "render/install/Install.h"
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
    void SetUp() override {
        RenderFixture::SetUp();
        YarvGame::LocalResources::Clear();
        CameraModule::ResetInstance();
        render::Install();
    }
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
    ASSERT_EQ(asset.rendererDataList.size(), 4u);
    std::vector<std::string> names, features;
    for (auto& data : asset.rendererDataList) {
        names.push_back(data->name);
        for (auto& f : data->rendererFeatures) features.push_back(data->name + ":" + f->name);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"SceneRenderer", "UIRenderer", "SceneOverlayRenderer", "SimpleRenderer"}));
    EXPECT_EQ(features,
              (std::vector<std::string>{
                  "SceneRenderer:Scene", "SceneRenderer:DepthOnlyWithoutClear", "SceneRenderer:BlurMainCamera",
                  "SceneRenderer:CustomSSAOFeature", "SceneRenderer:ScreenSpacePlanarReflectionFeature",
                  "SceneRenderer:ScreenSpaceDecalFeature", "SceneRenderer:OverdrawFeature",
                  "SceneRenderer:DistortionPassFeature", "SceneRenderer:CustomTransparentDepthRenderFeature",
                  "SceneRenderer:EffectCopyDepthFeature", "SceneRenderer:VolumetricLightingRenderFeature",
                  "SceneRenderer:CustomShadowRenderFeature", "UIRenderer:UI", "UIRenderer:BlurUICamera",
                  "UIRenderer:UIFeature", "UIRenderer:UI3DFeature"}));
    auto* ui = dynamic_cast<CustomRenderFeature*>(asset.rendererDataList[1]->rendererFeatures[0].get());
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->m_renderType, YarvGame::Rendering::CustomRenderType::UI);
}

TEST_F(RenderInstallTest, AnImageFlipperSwitchesTheFlipThroughItsSlot) {
    using YarvGame::Rendering::UIFeature;
    using YarvGame::UIWidgets::GraphicsServices;
    ASSERT_TRUE(GraphicsServices::enableFlip);
    MakeCamera("UI", 1);
    const auto flipped = [] {
        RenderPipeline::Render();
        const auto passes = PassesRun();
        return std::find(passes.begin(), passes.end(), "581 UIFlipPass") != passes.end();
    };
    GraphicsServices::enableFlip(true);
    EXPECT_TRUE(UIFeature::enableFlip);
    EXPECT_TRUE(flipped());
    GraphicsServices::enableFlip(false);
    EXPECT_FALSE(UIFeature::enableFlip);
    EXPECT_FALSE(flipped());
}

TEST_F(RenderInstallTest, BlackScreenOfTheCameraModuleSplitsTheNextFrame) {
    tools::BuiltInCameraRig::Register();
    MakeScene();
    CameraModule* m = CameraModule::Instance();
    ASSERT_NE(m->RealCamera(), nullptr);
    engine::Player::Step(1.0f / 60);
    ASSERT_GE(Frame().cameras.size(), 2u);
    EXPECT_EQ(Frame().cameras[0].camera.Get(), m->RealCamera());
    EXPECT_EQ(Frame().cameras[1].camera.Get(), m->UICamera());
    EXPECT_EQ(Frame().cameras[1].rendererIndex, 1);
    EXPECT_TRUE(DrawnAt(503).empty());
    EXPECT_FALSE(DrawnAt(500).empty());

    m->ShowBlackCamera(true);
    EXPECT_EQ(CustomRenderFeature::renderTime, CustomRenderTime::Last);
    engine::Player::Step(1.0f / 60);
    EXPECT_FALSE(DrawnAt(501).empty());
    EXPECT_FALSE(DrawnAt(503).empty());
    // The UI renderer keeps its one transparent pass.
    bool uiSplit = false;
    for (const auto& p : Frame().passes) uiSplit |= p.camera == 1 && p.event == 503;
    EXPECT_FALSE(uiSplit);

    m->ShowBlackCamera(false);
    engine::Player::Step(1.0f / 60);
    EXPECT_TRUE(DrawnAt(503).empty());
}

TEST_F(RenderInstallTest, NoDepthTextureTurnsThePipelineSwitchOff) {
    MakeCamera("Main", 3);  // the simple renderer: no pass asks for depth
    RenderPipeline::Render();
    EXPECT_TRUE(Frame().cameras[0].depthTextureMade);
    LuaFramework::FrameServices::noDepthTexture();
    RenderPipeline::Render();
    EXPECT_FALSE(Frame().cameras[0].depthTextureMade);
    // A pass that asks still gets it.
    MakeCamera("Scene", 0, 1.0f);
    RenderPipeline::Render();
    EXPECT_TRUE(Frame().cameras[1].depthInputRequested);
    EXPECT_TRUE(Frame().cameras[1].depthTextureMade);
}

TEST_F(RenderInstallTest, VolumeManagersAreGameModulesAndTagsFollowTheScenes) {
    using namespace YarvGame::Rendering;
    EXPECT_FALSE(YarvVolumeRenderEvent::HasInstance());
    auto* gm = engine::SceneObject::Create("GameManager")->AddComponent<LuaFramework::GameManager>();
    EXPECT_EQ(gm->GetGameModule("EnvironmentVolumeManager"), &YarvVolumeManager<EnvironmentVolume>::Instance());
    EXPECT_EQ(gm->GetGameModule("LightSettingVolumeManager"), &YarvVolumeManager<LightSettingVolume>::Instance());
    EXPECT_TRUE(YarvVolumeRenderEvent::HasInstance());  // made with the managers

    auto* root = engine::SceneObject::Create("root");
    root->AddComponent<YarvGame::Runtime::Common::ConfigTag>();  // wakes under "default"
    using YarvGame::Runtime::Common::ConfigTagMgr;
    YarvGame::SceneServices::addSceneConfigTags("town", {root}, true);
    YarvGame::SceneServices::addSceneConfigTags("town", {root}, false);
    EXPECT_TRUE(ConfigTagMgr::GetObjectsByTag("default").empty());
    YarvGame::SceneServices::addSceneConfigTags("town", {root}, true);
    EXPECT_EQ(ConfigTagMgr::GetObjectsByTag("default").size(), 1u);
    YarvGame::SceneServices::removeSceneConfigTags("town");
    EXPECT_TRUE(ConfigTagMgr::GetObjectsByTag("default").empty());
    for (const char* type :
         {"EnvironmentVolume", "LightSettingVolume", "ConfigTag", "ConfigTagMgr", "ForwardPlusLayer",
          "DistortionController", "Mirror", "MaterialPropertyChanger", "UI3DModelRender", "LineRendererAssist"})
        EXPECT_NE(engine::ComponentRegistry::Default().Find(type), nullptr) << type;
}

TEST_F(RenderInstallTest, ADistortionControllerInTheSceneQueuesTheSceneRenderersDistortion) {
    using YarvGame::Rendering::DistortionPassFeature;
    DistortionPassFeature::count = 0;
    MakeCamera("Main", 0);
    const auto has = [](const char* pass) {
        const auto passes = PassesRun();
        return std::find(passes.begin(), passes.end(), pass) != passes.end();
    };
    RenderPipeline::Render();
    EXPECT_FALSE(has("500 Distortion Pass"));
    EXPECT_TRUE(has("300 EffectCopyDepthPass"));
    auto* controller = engine::SceneObject::Create("Ripple")->AddComponent<YarvGame::Rendering::DistortionController>();
    RenderPipeline::Render();
    EXPECT_TRUE(has("500 Distortion Pass"));
    controller->SetEnabled(false);
    EXPECT_EQ(DistortionPassFeature::count, 0);
}

}  // namespace
