#pragma once
// A world with the UI root, the camera module's rig (its real camera at the origin looking along +z,
// the brain switched off so that tests place the camera themselves), the bubbles' built-in objects,
// the resource module on a counting loader stand-in with its pool module, and a bubble manager.

#include <memory>

#include <glm/gtc/quaternion.hpp>

#include "assets/bundle/AssetBundleManager.h"
#include "assets/pool/PoolModule.h"
#include "assets/resource/ResourceModule.h"
#include "engine/layers/LayerMask.h"
#include "engine/layers/SortingLayer.h"
#include "scene/camera/CameraModule.h"
#include "tests/assets/resource/FakeLoader.h"
#include "tests/ui/UiFixture.h"
#include "tools/bubbleroot/BuiltInBubbleRoot.h"
#include "tools/camerarig/BuiltInCameraRig.h"
#include "ui/root/SortingLayerController.h"
#include "ui_widgets/bubbles/BubbleComponents.h"
#include "ui_widgets/bubbles/BubbleOrderModule.h"
#include "ui_widgets/bubbles/BubbleOverlay.h"
#include "ui_widgets/bubbles/Bubbles.h"

namespace bubbletest {

class BubbleTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Reset();
        loader = std::make_shared<restest::FakeLoader>();
        YarvGame::ResourceModule::SetLoader(loader);
        auto* poolObject = engine::SceneObject::Create("PoolModule");
        engine::DontDestroyOnLoad(poolObject);
        YarvGame::ResourceModule::poolModule = poolObject->AddComponent<YarvGame::PoolModule>();
        tools::BuiltInCameraRig::Register();
        camera = YarvGame::CameraModule::Instance()->RealCamera();
        ASSERT_NE(camera, nullptr);
        engine::SceneObject::Find("CM Brain")->SetActive(false);
        PlaceCamera(glm::vec3(0));
        tools::BuiltInBubbleRoot::Register();
        YarvGame::UI::RegisterBubbleComponents();
    }
    void TearDown() override {
        UiTest::TearDown();
        Reset();
        YarvGame::ResourceModule::SetLoader(nullptr);
        YarvGame::AssetBundleModule::AssetBundleManager::DestroyForTests();
    }
    static void Reset() {
        YarvGame::CameraModule::ResetInstance();
        YarvGame::UI::BubbleOrderModule::ResetInstance();
        YarvGame::UI::AddGUIOverlayShader::ForgetMaterial();
        YarvGame::GuiRoots::ThreeDGuiRoot.Clear();
        engine::SortingLayer::Reset();
        engine::LayerMask::Reset();
    }

    void PlaceCamera(const glm::vec3& position, const glm::quat& rotation = glm::quat(1, 0, 0, 0)) {
        camera->transform()->SetPosition(position);
        camera->transform()->SetRotation(rotation);
    }
    // The manager on the object the facade keeps its managers on (made when missing).
    YarvGame::UI::BubbleManager* Manager() {
        engine::SceneObject* host = engine::SceneObject::Find("GameManager");
        if (!host) host = engine::SceneObject::Create("GameManager");
        return host->AddComponent<YarvGame::UI::BubbleManager>();
    }

    std::shared_ptr<restest::FakeLoader> loader;
    engine::Camera* camera = nullptr;
};

}  // namespace bubbletest
