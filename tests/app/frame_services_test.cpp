// The game manager's calls into the subsystems above it, wired as the client wires them: which modules it
// runs, what a resume does with the SDK's account state, and what its start asks of the device, the
// pipeline and the analytics.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/wiring/Wiring.h"
#include "engine/android/AndroidBridge.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/RenderPipeline.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/frame/StartUpCommand.h"
#include "platform/sdk/SDKManager.h"
#include "startup/framework/StartUpModule.h"

namespace {

using LuaFramework::AppFacade;
using LuaFramework::GameManager;
using YarvGame::Platform::SDKManager;
using YarvGame::StartUp::StartUpModule;

// The game manager, the facade, the slots and the SDK flags are process-wide, so the fixture
// clears them on both sides of a test and wires the client's modules afresh each time.
class FrameServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleaning has to come first: it resets the slots, and would undo the wiring if it ran
        // after the install.
        Clean();
        app::InstallBuiltFolders();
    }
    void TearDown() override { Clean(); }
    static void Clean() {
        engine::World::Reset();
        AppFacade::ResetInstance();
        GameManager::ResetStatics();
        GameManager::ClearModuleProviders();
        LuaFramework::StartUpCommand::ClearProvidedManagers();
        engine::Slots::ResetAll();
        engine::android::Activity::Reset();
        SDKManager::Reset();
        // StartTheStartUp passes a lambda that captures this fixture, so no logout callback may
        // stay behind once the test is over.
        StartUpModule::OnLogoutCallBack = nullptr;
        engine::Screen::Reset();
        engine::Time::Reset();
    }
    static GameManager* MakeGameManager() {
        engine::SceneObject::Create("GameManager");
        return AppFacade::Instance().AddManager<GameManager>("GameManager");
    }
    // The start-up module running, as the controller starts it; its logout ends in this count.
    void StartTheStartUp() {
        StartUpModule::Init([](auto...) {}, [](auto...) {}, [this] { ++logouts; }, [](auto...) {});
    }
    int logouts = 0;
};

TEST_F(FrameServicesTest, TheBuiltModulesRunInTheirSlotsOrder) {
    GameManager* gm = MakeGameManager();
    std::vector<std::string> names;
    for (const auto& [name, module] : gm->GameModuleList()) names.push_back(name);
    const std::vector<std::string> order(GameManager::kModuleOrder.begin(), GameManager::kModuleOrder.end());
    // The position just past the last match. Each search starts there, so the names must follow
    // the slots' order but may skip some. With slots A, B, C the list A, C passes, while C, A
    // fails because the search for A starts after C.
    size_t at = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        auto it = std::find(order.begin() + static_cast<std::ptrdiff_t>(at), order.end(), name);
        ASSERT_NE(it, order.end()) << "a module outside the slots, or out of their order";
        at = static_cast<size_t>(it - order.begin()) + 1;
    }
    // An empty list would pass the order check, so the modules that must be present are looked for
    // by name.
    for (const char* built : {"MessageManagerHelper", "CameraModule", "UIManager", "ScalableScriptTimer",
                              "NormalScriptTimer", "EnvironmentVolumeManager", "LightSettingVolumeManager"})
        EXPECT_NE(std::find(names.begin(), names.end(), built), names.end()) << built;
}

TEST_F(FrameServicesTest, AnSdkLogoutWaitsForTheResumeThenClearsTheSdkAndLogsOut) {
    StartTheStartUp();
    MakeGameManager();
    // Steps of zero seconds run a frame's updates without moving game time on.
    engine::Player::Step(0.0f);

    engine::Player::SetPaused(true);
    // Set by hand during the pause, in place of the SDK reporting a logout while the game is in
    // the background.
    SDKManager::isLogoutSucc = true;
    engine::Player::Step(0.0f);
    EXPECT_TRUE(GameManager::isAppPaused);
    EXPECT_TRUE(SDKManager::isLogoutSucc) << "nothing happens while paused";

    engine::Player::SetPaused(false);
    engine::Player::Step(0.0f);
    EXPECT_FALSE(SDKManager::isLogoutSucc) << "the SDK's login state is cleared";
    // The flag is cleared in the first frame after the resume, but the logout may take a few more.
    // The loop stops at the first one or after five frames.
    for (int i = 0; i < 5 && logouts == 0; ++i) engine::Player::Step(0.0f);
    EXPECT_EQ(logouts, 1) << "the start-up logs out";

    // A switch of account: the flag is cleared and the start-up logs out again.
    SDKManager::isSwitchAcc = true;
    // No pause is needed here: the running game picks up the switch in its next frame.
    engine::Player::Step(0.0f);
    EXPECT_FALSE(SDKManager::isSwitchAcc);
    for (int i = 0; i < 5 && logouts == 1; ++i) engine::Player::Step(0.0f);
    EXPECT_EQ(logouts, 2);
}

TEST_F(FrameServicesTest, TheStartReportsTheDeviceKeepsTheScreenLitAndDropsTheDepthTexture) {
    GameManager* gm = MakeGameManager();
    // This and the sleep timeout start at the opposite of what is expected, so the checks pass
    // only if Init changes both.
    engine::RenderPipelineAsset::Current().supportsCameraDepthTexture = true;
    engine::Screen::SetSleepTimeout(30);
    // Capture starts after the manager is made, so the report has to come from Init itself.
    engine::ScopedLogCapture cap;
    gm->Init();
    EXPECT_TRUE(cap->Contains("[VIVARiv][PerformanceReport]"));
    EXPECT_EQ(engine::Screen::sleepTimeout(), engine::SleepTimeout::NeverSleep);
    EXPECT_FALSE(engine::RenderPipelineAsset::Current().supportsCameraDepthTexture);
}

}  // namespace
