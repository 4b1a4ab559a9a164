// The SDK's account flow through the client as put together: the Android side's replies, the SDK manager's
// flags and the game loop that acts on them.

#include <gtest/gtest.h>

#include <string>

#include "SdkFixture.h"
#include "host/frame/AppFacade.h"
#include "host/frame/FrameServices.h"
#include "host/frame/GameManager.h"
#include "engine/crash/CrashReport.h"
#include "host/mirror/Mirror.h"
#include "platform/device/DeviceTool.h"
#include "platform/install/Install.h"
#include "startup/framework/StartUpModule.h"
#include "startup/install/InstallStartUp.h"

using engine::android::Activity;
using namespace YarvGame::Platform;

namespace {

class SdkFlow : public platform_test::SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        CleanFrame();
        platform::Install();
        YarvGame::StartUp::InstallStartUp();
        // The start-up module the frame's logout reaches; its host (the controller) hears each finished logout.
        using YarvGame::StartUp::MessageType;
        YarvGame::StartUp::StartUpModule::Init(
            [](MessageType, int32_t, std::function<void()>) {},
            [](MessageType, int32_t, std::function<void()>, std::function<void()>) {}, [this] { ++logouts; },
            [](std::function<void()>) {});
        engine::SceneObject::Create("GameManager");
        LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
    }
    void TearDown() override {
        CleanFrame();
        SdkFixture::TearDown();
    }
    static void CleanFrame() {
        engine::World::Reset();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::GameManager::ResetStatics();
        LuaFramework::GameManager::ClearModuleProviders();
    }

    int logouts = 0;
};

}  // namespace

TEST_F(SdkFlow, ReplyToLoginThenLogoutAndRelogin) {
    Activity::ScriptText("GetVersion", "3.0");
    Reply("InitSDK", "InitHandler", R"({"result_code":100})");
    Reply("Login", "LoginHandler",
          R"({"result_code":100,"user_id":"u1","access_token":"ACCESS-TOKEN-1","extra_params":"{\"ch\":\"7\"}"})");
    Reply("Logout", "LogoutHandler", R"({"result_code":100})");
    SDKManager::Init();
    Frame();
    EXPECT_TRUE(SDKManager::isInitSucc);
    SDKManager::Login();
    Frame();
    // What the start-up controller reads when it hears of the login.
    EXPECT_EQ(SDKManager::loginSDKCBInfo.value_or(""),
              "{\n  \"id\": \"u1\",\n  \"token\": \"ACCESS-TOKEN-1\",\n  \"data\": {\n    \"ch\": \"7\"\n  },\n"
              "  \"version\": \"3.0\"\n}");

    // The client's logout: the SDK answers, the game loop returns to start-up once.
    SDKManager::Logout();
    Frame();
    Frame();
    EXPECT_EQ(logouts, 1);
    EXPECT_FALSE(SDKManager::isLogoutSucc);
    EXPECT_FALSE(SDKManager::loginSDKCBInfo);

    // An account switch inside the SDK: the game loop logs out, and the next login step has the new account
    // without asking the SDK to log in again.
    Activity::SendMessage({"YarvSDKEventHandler", "ReloginHandler",
                           R"({"result_code":100,"user_id":"u2","access_token":"ACCESS-TOKEN-2","extra_params":""})"});
    Frame();
    Frame();
    EXPECT_EQ(logouts, 2);
    EXPECT_FALSE(SDKManager::isSwitchAcc);
    EXPECT_TRUE(SDKManager::hasReceiveRelogin);
    EXPECT_NE(SDKManager::loginSDKCBInfo.value_or("").find("\"u2\""), std::string::npos);
    EXPECT_EQ(Activity::CallCount("Login"), 1u);

    // No line of the whole flow holds a token fed through the handlers.
    EXPECT_FALSE(log->Contains("ACCESS-TOKEN"));
}

TEST_F(SdkFlow, TheInstallConnectsTheDeviceAndTheCrashReporterToTheEngine) {
    engine::android::BuildVersion::SetSdkInt(19);
    EXPECT_TRUE(YarvGame::Device::DeviceTool::IsLowAndroidLevel());
    engine::android::BuildVersion::SetSdkInt(30);
    EXPECT_FALSE(YarvGame::Device::DeviceTool::IsLowAndroidLevel());

    auto& player = YarvGame::Mirror::Player::Self();
    player.Id = 42;
    player.NickName = "Ann";
    player.OnLogin(true);
    EXPECT_EQ(engine::crash::CrashReportAgent::userId(), "id:42 name:Ann");
}
