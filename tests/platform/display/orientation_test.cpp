/*
 * Turns a simulated device over through the acceleration input and counts how often the screen
 * orientation flips. Run moves clock and player together in steps of 0.1 s, so an interval of 1 s
 * takes about ten frames. GetInst makes the control or returns the one that exists. The world, the
 * input and the component dictionary are shared between tests, so Clean resets all three before
 * and after each.
 */
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/Screen.h"
#include "foundation/sceneutil/MyComponentCtrl.h"
#include "platform/display/ScreenOrientationControl.h"
#include "tests/support/ManualClock.h"

namespace {

using engine::Screen;
using engine::ScreenOrientation;
using YarvGame::Device::ScreenOrientationControl;

class OrientationTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        engine::World::Reset();
        engine::Input::Reset();
        YarvGame::SceneUtil::MyComponentCtrl::ComponentObjDic().clear();
    }
    // Frames of 0.1 s for `seconds`; returns how often the orientation changed.
    int Run(double seconds) {
        int flips = 0;
        // Adding 0.5 rounds to whole frames: 5.05 s gives 50.5 + 0.5 = 51 frames.
        for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5); ++i) {
            const ScreenOrientation before = Screen::orientation();
            clock->Advance(0.1);
            engine::Player::Step(0.1f);
            flips += Screen::orientation() != before;
        }
        return flips;
    }
    testsupport::ScopedManualClock clock;
};

TEST_F(OrientationTest, ATurnedOverDeviceFlipsAtMostOncePerInterval) {
    ScreenOrientationControl::GetInst();
    engine::Input::SetAcceleration({0.0f, 0.6f, 0.0f});
    EXPECT_EQ(Run(0.5), 0) << "the first check waits a full interval";
    EXPECT_EQ(Run(5.05), 5);
    // Five flips are an odd number, so a screen that began on the left ends on the right.
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeRight) << "left, then right, five times";

    Screen::SetOrientation(ScreenOrientation::Portrait);
    Run(1.1);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft) << "anything but left goes left";
}

TEST_F(OrientationTest, ALevelOrDisabledDeviceNeverFlips) {
    ScreenOrientationControl* control = ScreenOrientationControl::GetInst();
    engine::Input::SetAcceleration({0.0f, 0.4f, 0.0f});
    EXPECT_EQ(Run(5), 0);
    // Equal is not enough: the reading has to exceed 0.5.
    engine::Input::SetAcceleration({0.0f, 0.5f, 0.0f});
    EXPECT_EQ(Run(3), 0) << "the sensitivity itself does not flip";
    control->SetConfig(false, 1.0f, 0.5f);
    engine::Input::SetAcceleration({0.0f, 0.9f, 0.0f});
    EXPECT_EQ(Run(5), 0);
}

TEST_F(OrientationTest, SetConfigRestartsTheCheckClock) {
    ScreenOrientationControl* control = ScreenOrientationControl::GetInst();
    Run(0.8);
    engine::Input::SetAcceleration({0.0f, 0.3f, 0.0f});
    // 0.3 exceeds the new sensitivity of 0.2. Had the 0.8 s counted on, 0.8 + 1.5 = 2.3 would pass
    // the 2 s interval in the next run; started afresh, 1.5 + 0.6 = 2.1 passes it in the one
    // after.
    control->SetConfig(true, 2.0f, 0.2f);
    EXPECT_EQ(Run(1.5), 0) << "0.8 s had passed, but the interval starts afresh";
    EXPECT_EQ(Run(0.6), 1);
}

TEST_F(OrientationTest, OneInstanceOnItsOwnObjectKeptAcrossSceneLoads) {
    ScreenOrientationControl* first = ScreenOrientationControl::GetInst();
    ScreenOrientationControl* second = ScreenOrientationControl::GetInst();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    engine::SceneObject* object = engine::SceneObject::Find("ScreenOrientationControl");
    ASSERT_EQ(object, first->sceneObject());
    EXPECT_EQ(object->GetComponents<ScreenOrientationControl>().size(), 1u);
    EXPECT_TRUE(object->keptAcrossLoads());

    engine::World::Reset();
    YarvGame::SceneUtil::MyComponentCtrl::ComponentObjDic().clear();
    engine::SceneObject* root = engine::SceneObject::Create("StartUp");
    // Given an object, GetInst attaches the new control to it instead of making an object of its
    // own.
    EXPECT_EQ(ScreenOrientationControl::GetInst(root)->sceneObject(), root) << "a new instance once the old is gone";
}

}  // namespace
