#pragma once
// A clean world for the platform SDK tests: no slots, no Android calls or scripts, no SDK state; frames are
// stepped by hand so that the Android side's messages arrive when a test says.

#include <gtest/gtest.h>

#include "engine/android/AndroidBridge.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "host/mirror/Mirror.h"
#include "platform/analytics/ThinkingBridging.h"
#include "platform/sdk/SDKManager.h"
#include "platform/sdk/YarvSDK.h"

namespace platform_test {

class SdkFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        engine::android::Activity::Reset();
        engine::android::System::Reset();
        YarvGame::Platform::YarvSDK::Reset();
        YarvGame::Platform::SDKManager::Reset();
        YarvGame::Platform::ThinkingBridging::Reset();
        YarvGame::Mirror::Player::ResetMirror();
    }

    static void Frame() { engine::Player::Step(1.0f / 30); }

    // The Android side answers `method` with a message to the bridge's listener.
    static void Reply(const std::string& method, const std::string& handler, const std::string& text) {
        engine::android::Activity::ScriptMessage(method, {"YarvSDKEventHandler", handler, text});
    }

    engine::ScopedLogCapture log;
};

}  // namespace platform_test
