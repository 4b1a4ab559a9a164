/*
 * Runs scripted touches through the input manager's tap, pan, pinch and any-touch recognizers and
 * counts what reaches the receivers and controllers. Receivers are joined to one input type at a
 * time and are told of gestures during the frames that the stage steps. Recognizers can be
 * replaced by a reset while the inputs that hold them stay, so tests fetch the recognizer again
 * after each reset. The later tests cover the drag, zoom and tap controllers, which pass the
 * gestures on to handlers of their own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "scene/input/GestureControllers.h"
#include "scene/input/InputManager.h"
#include "tests/scene/input/gesture_support.h"

using namespace YarvGame::Input;
using namespace gesturetest;

namespace {

// Takes both taps and pans, so a test can join it to one input and check that the other stays
// unjoined.
class Receiver : public engine::Component, public ITapReceiver, public IPanReceiver {
public:
    int taps = 0, pans = 0, panEnds = 0;
    void OnGestureTap(TapRecognizer&) override { ++taps; }
    void OnGesturePan(PanRecognizer&) override { ++pans; }
    void OnGesturePanComplete(PanRecognizer&) override { ++panEnds; }
};

// Implements only the any-touch interface, which also makes it the unsuitable receiver in the tap
// test.
class Touches : public engine::Component, public IAnyTouchReceiver {
public:
    int entered = 0, exited = 0;
    void OnEnteredEvent(AnyTouchRecognizer&) override { ++entered; }
    void OnExitedEvent(AnyTouchRecognizer&) override { ++exited; }
};

// The receiver exists but is joined to nothing; each test adds it to the inputs it needs.
class InputManagerTest : public Stage {
protected:
    void SetUp() override {
        Stage::SetUp();
        manager = StartInputManager();
        receiver = engine::SceneObject::Create("R")->AddComponent<Receiver>();
    }
    // The distance between the two points is the movement the tap limit is measured against.
    void Tap(glm::vec2 from, glm::vec2 to) {
        Frame({T(0, from, TouchPhase::Began)});
        Frame({T(0, to, TouchPhase::Ended, from)});
    }
    // Moves 300 pixels in one frame and lifts without moving further, so a listening receiver gets
    // one step and one end.
    void Pan() {
        Frame({T(0, {100, 100}, TouchPhase::Began)});
        Frame({T(0, {400, 100}, TouchPhase::Moved, {100, 100})});
        Frame({T(0, {400, 100}, TouchPhase::Ended, {100, 100})});
    }
    // Looked up on each call because ResetInput puts a new recognizer in place; a reference kept
    // from before would miss the new settings.
    TapRecognizer& TapR() {
        return *std::static_pointer_cast<TapRecognizer>(InputManager::Get(InputType::Tap).recognizer());
    }

    InputManager* manager = nullptr;
    Receiver* receiver = nullptr;
};

TEST_F(InputManagerTest, CreatesFourEnabledInputsRegisteredWithThePackage) {
    ASSERT_EQ(InputManager::m_inputDict.size(), 4u);
    for (auto type : {InputType::Tap, InputType::Pan, InputType::Pinch, InputType::AnyTouch}) {
        EXPECT_TRUE(manager->IsInputEnable(type));
        EXPECT_TRUE(InputManager::Get(type).recognizer()->enabled);
    }
    EXPECT_EQ(GesturePackage::Instance().recognizers().size(), 4u);
    EXPECT_EQ(InputManager::Find(), manager);
}

// A second add is ignored. If it were counted, the tap would arrive twice or one removal would
// leave a subscription behind.
TEST_F(InputManagerTest, DoubleAddSubscribesOnceAndOneRemovalEndsIt) {
    manager->AddReceiver(InputType::Tap, receiver);
    manager->AddReceiver(InputType::Tap, receiver);
    EXPECT_TRUE(manager->HasReceiver(InputType::Tap, receiver));
    EXPECT_FALSE(manager->HasReceiver(InputType::Pan, receiver)) << "each input is joined on its own";
    Tap({10, 10}, {10, 10});
    EXPECT_EQ(receiver->taps, 1);
    manager->RemoveReceiver(InputType::Tap, receiver);
    EXPECT_FALSE(manager->HasReceiver(InputType::Tap, receiver));
    Tap({10, 10}, {10, 10});
    EXPECT_EQ(receiver->taps, 1);
}

TEST_F(InputManagerTest, NonReceiverIsIgnored) {
    auto* any = engine::SceneObject::Create("A")->AddComponent<Touches>();
    manager->AddReceiver(InputType::Tap, any);
    EXPECT_FALSE(manager->HasReceiver(InputType::Tap, any));
}

TEST_F(InputManagerTest, ResetTapKeepsReceiversAndTheDisabledFlag) {
    manager->AddReceiver(InputType::Tap, receiver);
    // The values are positional: the first is the longest duration, and those left out fall back
    // to their defaults, here 5 cm. An empty list restores 0.5 s as well.
    manager->ResetInput(InputType::Tap, {0.3f});
    EXPECT_FLOAT_EQ(TapR().maxDurationInSeconds, 0.3f);
    EXPECT_FLOAT_EQ(TapR().maxDeltaMovementInCm, 5.0f);
    manager->ResetInput(InputType::Tap, {});
    EXPECT_FLOAT_EQ(TapR().maxDurationInSeconds, 0.5f);
    EXPECT_FLOAT_EQ(TapR().maxDeltaMovementInCm, 5.0f);
    EXPECT_EQ(GesturePackage::Instance().recognizers().size(), 4u) << "the old recognizer left the package";
    Tap({10, 10}, {10, 10});
    EXPECT_EQ(receiver->taps, 1) << "the new recognizer reaches the old receivers";

    // The enabled flag belongs to the input and not to its recognizer, so the one created by the
    // reset has to start disabled too.
    manager->EnableInput(InputType::Tap, false);
    manager->ResetInput();
    EXPECT_FALSE(TapR().enabled);
    EXPECT_FALSE(manager->IsInputEnable(InputType::Tap));
    Tap({10, 10}, {10, 10});
    EXPECT_EQ(receiver->taps, 1);
}

TEST_F(InputManagerTest, AnyTouchFrameTakesTheScreenSizeAtCreation) {
    // Read before the size changes, because the manager was created at this size and goes on using
    // it when a reset gives only the corner. With all four values the frame is taken as given.
    const float w = float(engine::Screen::width()), h = float(engine::Screen::height());
    engine::Screen::SetSize(640, 480);
    auto frame = [] {
        return std::static_pointer_cast<AnyTouchRecognizer>(InputManager::Get(InputType::AnyTouch).recognizer())->frame;
    };
    manager->ResetInput(InputType::AnyTouch, {10, 20});
    EXPECT_EQ(frame(), (engine::Rect{10, 20, w, h}));
    manager->ResetInput(InputType::AnyTouch, {10, 20, 300, 400});
    EXPECT_EQ(frame(), (engine::Rect{10, 20, 300, 400}));
}

// The frame spans 0 to 100. The finger enters at 50, leaves at 150, enters again at 60, and
// lifting it inside counts as the second exit.
TEST_F(InputManagerTest, AnyTouchEntersAndExits) {
    auto* any = engine::SceneObject::Create("A")->AddComponent<Touches>();
    manager->ResetInput(InputType::AnyTouch, {0, 0, 100, 100});
    manager->AddReceiver(InputType::AnyTouch, any);
    Frame({T(0, {50, 50}, TouchPhase::Began)});
    Frame({T(0, {150, 50}, TouchPhase::Moved, {50, 50})});
    Frame({T(0, {60, 50}, TouchPhase::Moved, {50, 50})});
    Frame({T(0, {60, 50}, TouchPhase::Ended, {50, 50})});
    EXPECT_EQ(any->entered, 2);
    EXPECT_EQ(any->exited, 2);
}

TEST_F(InputManagerTest, DisabledPanIsSilentUntilEnabledAgain) {
    manager->AddReceiver(InputType::Pan, receiver);
    manager->EnableInput(InputType::Pan, false);
    EXPECT_FALSE(manager->IsInputEnable(InputType::Pan));
    Pan();
    EXPECT_EQ(receiver->pans, 0);
    manager->EnableInput(InputType::Pan, true);
    Pan();
    EXPECT_GE(receiver->pans, 1);
    // Exactly one end: the pan made while disabled left nothing behind to be completed later.
    EXPECT_EQ(receiver->panEnds, 1);
}

// The screen is twice the design size, so steps are halved: 300 pixels across become 150, and 60
// up become 30. Each step holds the movement since the last one, not since the start.
TEST_F(InputManagerTest, PanStepIsScaledToTheDesignResolution) {
    engine::Screen::SetSize(2000, 1000);
    GesturePackage::designResolution = glm::vec2(1000, 500);
    std::vector<glm::vec2> steps;
    struct Steps : engine::Component, IPanReceiver {
        std::vector<glm::vec2>* out = nullptr;
        void OnGesturePan(PanRecognizer& r) override { out->push_back(r.deltaTranslation); }
        void OnGesturePanComplete(PanRecognizer&) override {}
    };
    auto* r = engine::SceneObject::Create("S")->AddComponent<Steps>();
    r->out = &steps;
    manager->AddReceiver(InputType::Pan, r);
    Frame({T(0, {100, 100}, TouchPhase::Began)});
    Frame({T(0, {400, 100}, TouchPhase::Moved, {100, 100})});
    Frame({T(0, {400, 160}, TouchPhase::Moved, {100, 100})});
    EXPECT_EQ(steps, (std::vector<glm::vec2>{{150, 0}, {0, 30}}));
}

TEST_F(InputManagerTest, TapMovementLimitInCentimetresAtNoDensity) {
    // A density of 0 is treated as 160 dots per inch, and 160 / 2.54 gives the 62.99. The two taps
    // fall just below and just above the limit, so the count stays at 1.
    engine::Screen::SetDpi(0.0f);  // 62.99 px/cm: 5 cm is 314.95 px
    manager->AddReceiver(InputType::Tap, receiver);
    Tap({0, 0}, {314, 0});
    EXPECT_EQ(receiver->taps, 1);
    Tap({0, 0}, {316, 0});
    EXPECT_EQ(receiver->taps, 1);
}

TEST_F(InputManagerTest, TapTooLongIsNoTap) {
    manager->AddReceiver(InputType::Tap, receiver);
    Frame({T(0, {5, 5}, TouchPhase::Began)});
    // One frame of 0.6 s outlasts the default limit of 0.5 s with no movement at all, so only the
    // duration can reject the tap.
    Frame({T(0, {5, 5}, TouchPhase::Stationary)}, 0.6f);
    Frame({T(0, {5, 5}, TouchPhase::Ended)});
    EXPECT_EQ(receiver->taps, 0);
}

// The receiver is destroyed without being removed first. The next tap must not call it, and
// raising the event also clears its entry from the list.
TEST_F(InputManagerTest, DestroyedReceiverIsSkippedAndDropped) {
    manager->AddReceiver(InputType::Tap, receiver);
    engine::DestroyImmediate(receiver->sceneObject());
    Tap({10, 10}, {10, 10});
    EXPECT_EQ(std::static_pointer_cast<TapRecognizer>(InputManager::Get(InputType::Tap).recognizer())
                  ->gestureRecognizedEvent.size(),
              0u);
}

// 7 is none of the known input types, so the lookup throws instead of adding an entry.
TEST_F(InputManagerTest, UnknownTypeIsALookupError) {
    EXPECT_THROW(manager->EnableInput(static_cast<InputType>(7), true), engine::ArgumentException);
}

// ---- controllers ----

using ControllerTest = InputManagerTest;

TEST_F(ControllerTest, DragControllerIsAReceiverWhileEnabled) {
    auto* drag = engine::SceneObject::Create("Map")->AddComponent<DragController>();
    int steps = 0, ends = 0;
    drag->OnDragEvent.Add(this, [&](PanRecognizer&) { ++steps; });
    drag->OnDragCompleteEvent.Add(this, [&](PanRecognizer&) { ++ends; });
    EXPECT_TRUE(drag->IsBegin());
    // The controller has already joined the pan input on being enabled; this extra Begin must not
    // join it twice, or the single pan would count two steps.
    drag->Begin();
    Pan();
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(ends, 1);
    drag->SetEnabled(false);
    EXPECT_FALSE(drag->IsBegin());
    Pan();
    EXPECT_EQ(steps, 1);
}

// Writes the zoom controller's three events into one comma-separated log, so their order and
// number are checked together. The last recognizer handed over is kept as well.
class ZoomTest : public InputManagerTest {
protected:
    void SetUp() override {
        InputManagerTest::SetUp();
        zoom = engine::SceneObject::Create("Zoom")->AddComponent<ZoomController>();
        zoom->OnPinchStartEvent = [this](PinchRecognizer* r) { Note("start", r); };
        zoom->OnPinchEvent = [this](PinchRecognizer* r) { Note("step", r); };
        zoom->OnPinchCompleteEvent = [this](PinchRecognizer* r) { Note("end", r); };
    }
    void Note(const char* what, PinchRecognizer* r) {
        log += (log.empty() ? "" : ",") + std::string(what);
        last = r;
    }
    // Places the fingers half to each side of x = 500. They started 200 apart, so Spread(150)
    // makes them 300 apart, a scale change of 100 / 200 = 0.5.
    void Spread(float half) {
        Frame({T(0, {500 - half, 250}, TouchPhase::Moved, {400, 250}),
               T(1, {500 + half, 250}, TouchPhase::Moved, {600, 250})});
    }
    void BeginPinch() { Frame({T(0, {400, 250}, TouchPhase::Began), T(1, {600, 250}, TouchPhase::Began)}); }
    ZoomController* zoom = nullptr;
    std::string log;
    PinchRecognizer* last = nullptr;
};

TEST_F(ZoomTest, PinchEndsOnceAtTheFirstFrameWithoutTouches) {
    BeginPinch();
    Spread(150);
    EXPECT_EQ(log, "start,step");
    EXPECT_NEAR(last->deltaScale, 100.0f / 200.0f, 1e-5f);
    Spread(200);
    EXPECT_EQ(log, "start,step,step");
    PinchRecognizer* gesture = last;
    // Lifting one finger, and then the other, does not raise the end yet, as an ended touch is
    // still reported in its frame. The first empty frame raises it, and the second adds nothing.
    Frame({T(0, {300, 250}, TouchPhase::Ended, {400, 250}), T(1, {700, 250}, TouchPhase::Stationary, {600, 250})});
    Frame({T(1, {700, 250}, TouchPhase::Ended, {600, 250})});
    EXPECT_EQ(log, "start,step,step");
    Frame({});
    Frame({});
    EXPECT_EQ(log, "start,step,step,end");
    // The end comes with another recognizer, idle and without touches, so a handler cannot read
    // the final scale from it.
    EXPECT_NE(last, gesture);
    EXPECT_EQ(last->GetTrackingTouchCount(), 0);
    EXPECT_EQ(last->state(), GestureRecognizerState::Possible);
}

// Disabling clears the pinching state without telling the handlers, so one that needs an end must
// not rely on it here. The next pinch then begins with a start and is not taken as a continuation.
TEST_F(ZoomTest, DisabledMidPinchRaisesNoEndAndALaterPinchStartsAgain) {
    BeginPinch();
    Spread(150);
    zoom->SetEnabled(false);
    EXPECT_FALSE(zoom->isPinching);
    Frame({});
    EXPECT_EQ(log, "start,step");
    zoom->SetEnabled(true);
    BeginPinch();
    Spread(150);
    EXPECT_EQ(log, "start,step,start,step");
}

TEST_F(ZoomTest, WithoutReportedTouchesThePinchEndsNextFrame) {
    // With no touch support the number of touches cannot show that the fingers are still down, so
    // a pinch handed over directly lasts until the next frame.
    engine::Input::SetTouchSupported(false);
    PinchRecognizer r;
    zoom->OnPinch(r);
    Frame({});
    EXPECT_EQ(log, "start,step,end");
}

// The table argument is invalid until Init supplies one, yet the event is still raised with its
// recognizer, so a handler has to check the table before using it.
TEST_F(ControllerTest, TapControllerHandsNoTableWithoutInit) {
    auto* tap = engine::SceneObject::Create("T")->AddComponent<TapController>();
    int calls = 0;
    tap->OnTapEvent = [&](const engine::LuaTable& self, TapRecognizer* r) {
        ++calls;
        EXPECT_FALSE(self.IsValid());
        EXPECT_NE(r, nullptr);
    };
    Tap({10, 10}, {10, 10});
    EXPECT_EQ(calls, 1);
}

}  // namespace
