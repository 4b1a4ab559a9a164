/*
 * Drives the joystick through simulated touches: a frame sets the touch list and steps the player,
 * a recognizer turns the touches into a pan, and the joystick moves its images and calls back with
 * direction and strength. The tests read both the images and the recorded calls. The background is
 * 160 wide, so the knob's reach is 80 pixels, the number behind most expected values. A drag needs
 * its press and first small move before the real one, or no pan begins.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "host/frame/AppFacade.h"
#include "scene/input/GesturePackage.h"
#include "tests/support/ManualClock.h"
#include "ui/root/UIManager.h"
#include "ui_widgets/widgets/Joystick.h"

namespace {

using engine::SceneObject;
using engine::Touch;
using engine::TouchPhase;
using namespace YarvGame::UI;

// `start`: where the finger first touched, as touches carry it.
Touch T(glm::vec2 at, TouchPhase phase, glm::vec2 start = glm::vec2(300, 250)) {
    Touch t;
    // One fixed id makes touches in successive frames count as the same finger.
    t.fingerId = 1;
    t.position = at;
    t.rawPosition = start;
    t.phase = phase;
    return t;
}

// One recorded callback. Direction lies in the x-z plane, so a drag up the screen gives (0, 0, 1);
// strength runs up to 100 at the rim.
struct Move {
    glm::vec3 direction;
    float strength;
};

// No interface root here: the joystick then works in screen pixels, one unit a pixel.
class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        engine::Screen::SetSize(1000, 500);
        engine::Screen::SetDpi(0.0f);  // 63 pixels a centimetre: a pan starts 6.3 pixels out
        SceneObject* o = SceneObject::Create("Joystick");
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({1000, 500});
        // Kept inactive until the images and the callback are assigned, so that the joystick does
        // not become active with null images.
        o->SetActive(false);
        bg = Image("Bg", o->transform());
        fg = Image("Fg", bg->transform());
        arrow = Image("Point", bg->transform());
        joystick = o->AddComponent<UI_Joystick_Ctrl>();
        joystick->Image_Bg = bg;
        joystick->Image_Fg = fg;
        joystick->Image_Point = arrow;
        joystick->OnJoystickMoveFunc = [this](glm::vec3 d, float s) { moves.push_back({d, s}); };
        o->SetActive(true);
        // A frame without touches lets start-up finish before a test presses.
        Frame({});
    }
    void TearDown() override { Clean(); }
    // Runs both before and after each test, since all of this is static or singleton state. The
    // world goes before the gesture package, in which an enabled joystick keeps a recognizer.
    static void Clean() {
        engine::World::Reset();
        engine::Input::Reset();
        engine::Screen::Reset();
        YarvGame::Input::GesturePackage::ResetForTests();
        YarvGame::UIManager::Reset();
        LuaFramework::AppFacade::ResetInstance();
    }
    static engine::UiImage* Image(const char* name, engine::Transform* parent) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({160, 160});
        return o->AddComponent<engine::UiImage>();
    }
    static void Frame(std::vector<Touch> touches, float dt = 0.02f) {
        // Touches must be in place before the step that reads them; an empty list means no finger
        // is down.
        engine::Input::SetTouches(std::move(touches));
        engine::Player::Step(dt);
    }
    // A press at `from` that pans to `to` by way of a first small move at `from` + (10, 0).
    void Drag(glm::vec2 from, glm::vec2 to) {
        Frame({T(from, TouchPhase::Began, from)});
        // Ten pixels exceed the 6.3 needed to start a pan. The background is placed at this point
        // rather than at the press, so offsets count from `from` + (10, 0).
        Frame({T(from + glm::vec2(10, 0), TouchPhase::Moved, from)});
        Frame({T(to, TouchPhase::Moved, from)});
    }
    glm::vec3 BgPosition() const { return bg->transform()->position(); }

    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture log;
    engine::UiImage* bg = nullptr;
    engine::UiImage* fg = nullptr;
    engine::UiImage* arrow = nullptr;
    UI_Joystick_Ctrl* joystick = nullptr;
    std::vector<Move> moves;
};

TEST_F(JoystickTest, StartsHiddenAndFollowsTheFingerPastTheRim) {
    EXPECT_FLOAT_EQ(bg->color.a, 0.0f);
    EXPECT_FALSE(arrow->sceneObject()->activeSelf());
    Drag({300, 250}, {510, 250});
    EXPECT_TRUE(joystick->dragging());
    // The finger is 200 from the start at 310. The knob stops at 80, so the background is pulled
    // along by the remaining 120 to 430, and strength stays capped at 100.
    EXPECT_NEAR(BgPosition().x, 310.0f + 120.0f, 1e-3f);
    EXPECT_NEAR(BgPosition().y, 250.0f, 1e-3f);
    EXPECT_NEAR(fg->transform()->localPosition().x, 80.0f, 1e-3f);
    ASSERT_FALSE(moves.empty());
    EXPECT_NEAR(moves.back().strength, 100.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(moves.back().direction, glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_GT(bg->color.a, 0.15f) << "fading in";
}

TEST_F(JoystickTest, FreeAndFixModesPlaceTheBackground) {
    joystick->m_eMode = JoystickModeEnum::JME_Free;
    Drag({300, 250}, {510, 250});
    EXPECT_NEAR(BgPosition().x, 310.0f, 1e-3f) << "jumps under the finger, then stays";
    EXPECT_NEAR(fg->transform()->localPosition().x, 80.0f, 1e-3f);
    EXPECT_NEAR(joystick->Power(), 100.0f, 1e-3f);
    // Lifts the finger so that the next drag starts a new pan in the other mode.
    Frame({T({510, 250}, TouchPhase::Ended, {300, 250})});

    joystick->m_eMode = JoystickModeEnum::JME_Fix;
    const glm::vec3 before = BgPosition();
    // Even a press far from the background must leave it in place.
    Drag({600, 100}, {620, 100});
    EXPECT_EQ(BgPosition(), before);
}

TEST_F(JoystickTest, StraightUpHidesTheArrowAndTheEndCallsNothing) {
    // Measured from (310, 250) the finger is straight up by 40, half of the 80 reach, so power is
    // 50.
    Drag({300, 250}, {310, 290});
    EXPECT_NEAR(glm::distance(joystick->Direction(), glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    EXPECT_NEAR(joystick->Power(), 50.0f, 1e-3f);
    EXPECT_FALSE(arrow->sceneObject()->activeSelf()) << "x is exactly 0";
    Frame({T({350, 290}, TouchPhase::Moved)});
    EXPECT_TRUE(arrow->sceneObject()->activeSelf());
    // The offset is now (40, 40), a 45 degree diagonal. The arrow turns to 45 - 180 = -135, which
    // is read back as 225.
    EXPECT_NEAR(arrow->transform()->localEulerAngles().z, 45.0f - 180.0f + 360.0f, 1e-2f);

    const size_t calls = moves.size();
    const float power = joystick->Power();
    Frame({T({350, 290}, TouchPhase::Ended)});
    EXPECT_FALSE(joystick->dragging());
    // Letting go resets direction, knob and arrow but makes no callback, and Power keeps its last
    // value. Code that listens only to the callback does not learn of the release from it.
    EXPECT_EQ(moves.size(), calls);
    EXPECT_EQ(joystick->Direction(), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(joystick->Power(), power);
    EXPECT_EQ(fg->transform()->localPosition(), glm::vec3(0.0f));
    EXPECT_FALSE(arrow->sceneObject()->activeSelf());
    // Thirty frames of 0.02 s give the fade-out 0.6 s to reach zero.
    for (int i = 0; i < 30; ++i) Frame({});
    EXPECT_FLOAT_EQ(bg->color.a, 0.0f);
}

TEST_F(JoystickTest, RecognizerLivesWhileEnabled) {
    auto& package = YarvGame::Input::GesturePackage::Instance();
    EXPECT_EQ(package.recognizers().size(), 1u);
    joystick->SetEnabled(false);
    EXPECT_TRUE(package.recognizers().empty());
    joystick->SetEnabled(true);
    // Enabling again must register one recognizer, not add to an earlier one.
    EXPECT_EQ(package.recognizers().size(), 1u);
}

}  // namespace
