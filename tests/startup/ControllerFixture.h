#pragma once
// The start-up panels' world (PanelFixture) with what the controller sets up on its first frame: the camera
// rig and analytics settings among the built-in resources, and the funnel read back from the analytics
// recorder. The controller is made on "StartUp" by Create().

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/resource/LocalResources.h"
#include "engine/analytics/AnalyticsSdk.h"
#include "engine/crash/CrashReport.h"
#include "foundation/client/Client.h"
#include "host/frame/GameManager.h"
#include "scene/camera/CameraModule.h"
#include "startup/controller/ControllerServices.h"
#include "startup/controller/StartUpController.h"
#include "startup/statistics/YarvStatistics.h"
#include "startup/steps/NoticeConfig.h"
#include "startup/steps/VersionLocationAndUpdate.h"
#include "tests/startup/PanelFixture.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace controllertest {

using YarvGame::StartUp::StartUpController;

class ControllerTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        ResetAll();
        PanelTest::SetUp();
        source->packageFiles["PkgCustomCfg.json"] = R"({"sdktype":3,"sdkid":42})";
        tools::BuiltInCameraRig::Register();
        engine::SceneObject* settings =
            engine::SceneObject::CreateTemplate(engine::analytics::AnalyticsSettings::kTemplateName);
        settings->AddComponent<engine::analytics::AnalyticsSettings>()->appId = "app";
        YarvGame::LocalResources::Register(engine::analytics::AnalyticsSettings::kTemplateName, settings);
    }
    void TearDown() override {
        PanelTest::TearDown();
        ResetAll();
    }
    static void ResetAll() {
        YarvGame::CameraModule::ResetInstance();
        YarvGame::StartUp::YarvStatistics::Reset();
        YarvGame::StartUp::ControllerServices::ResetNotes();
        YarvGame::StartUp::NoticeConfig::Reset();
        YarvGame::StartUp::Version::VersionLocationAndUpdate::ResetStore();
        LuaFramework::GameManager::ResetStatics();
        YarvGame::Client::Reset();
        StartUpController::ResetStatics();
    }

    // The controller on "StartUp", awake; its first frame is the next one.
    StartUpController* Create(bool skillEditor = false) {
        engine::SceneObject* go = engine::SceneObject::Create(StartUpController::kObjectName);
        auto* c = go->AddComponent<StartUpController>();
        c->isSkillEditor = skillEditor;
        return c;
    }

    // The funnel stages sent so far, in order.
    static std::vector<int> Events() {
        std::vector<int> ids;
        for (const auto& t : engine::analytics::Sdk::tracks())
            if (t.eventName == "GameActivation") ids.push_back(t.properties.value("id", 0));
        return ids;
    }
    static bool Sent(int id) {
        for (int e : Events())
            if (e == id) return true;
        return false;
    }
};

}  // namespace controllertest
