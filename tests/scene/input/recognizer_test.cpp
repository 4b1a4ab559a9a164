/*
 * Feeds hand-made touch lists to gesture recognizers and checks which hooks run, what is tracked
 * and what counts as being over the interface. Touches arrive either through Frame, which has the
 * shared GesturePackage dispatch them to its recognizers by zIndex, or through a direct
 * recognizeTouches call on one Probe. The package, the input state and the list of excluded
 * interface modules outlive a single call, so tests that loop over cases put them back between
 * rounds. The last test covers GestureEvent alone, raised from inside its own handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "scene/input/GesturePackage.h"
#include "scene/input/GestureRecognizer.h"
#include "scene/input/Recognizers.h"
#include "tests/scene/input/gesture_support.h"

using namespace YarvGame::Input;
using namespace gesturetest;

namespace {

// Takes every beginning touch it is handed and says so when told to; counts the hooks.
class Probe : public AbstractGestureRecognizer {
public:
    // zIndex belongs to the base class, so it is assigned in the body; in `accept(accept)` the
    // outer name is the member and the inner one the parameter.
    explicit Probe(uint32_t z = 0, bool accept = false) : accept(accept) { zIndex = z; }
    bool accept;
    int began = 0, moved = 0, ended = 0;
    int beganTouchesSeen = 0;
    // Tracking happens whatever is returned. The result only tells the package whether this probe
    // claims the touches, and a claim counts only together with a zIndex above zero.
    bool touchesBegan(const std::vector<Touch>& touches) override {
        ++began;
        for (const Touch& t : touches)
            if (t.phase == TouchPhase::Began) {
                ++beganTouchesSeen;
                Track(t);
            }
        return accept;
    }
    void touchesMoved(const std::vector<Touch>&) override { ++moved; }
    void touchesEnded(const std::vector<Touch>&) override { ++ended; }
    void fireRecognizedEvent() override {}
};

using RecognizerTest = Stage;

TEST_F(RecognizerTest, TouchLocationIsTheMeanOfTrackedTouches) {
    auto p = std::make_shared<Probe>();
    // With nothing tracked there is no mean to take, and the location is zero instead of a
    // division by zero.
    EXPECT_EQ(p->touchLocation(), glm::vec2(0, 0));
    std::vector<Touch> touches{T(0, {100, 100}, TouchPhase::Began), T(1, {300, 200}, TouchPhase::Began)};
    p->recognizeTouches(touches);
    EXPECT_EQ(p->GetTrackingTouchCount(), 2);
    // (100 + 300) / 2 = 200 and (100 + 200) / 2 = 150. Neither finger has moved yet, so the start
    // location is the same.
    EXPECT_EQ(p->touchLocation(), glm::vec2(200, 150));
    EXPECT_EQ(p->startTouchLocation(), glm::vec2(200, 150));
}

TEST_F(RecognizerTest, PackageSortsByZIndexDescendingKeepingZerosInOrder) {
    auto& package = GesturePackage::Instance();
    auto a = std::make_shared<Probe>(0), b = std::make_shared<Probe>(5), c = std::make_shared<Probe>(0),
         d = std::make_shared<Probe>(7);
    for (auto& r : {a, b, c, d}) package.AddGestureRecognizer(r);
    // d has 7 and b has 5; a and c both have 0 and stay in the order they were added.
    std::vector<std::shared_ptr<AbstractGestureRecognizer>> expected{d, b, a, c};
    EXPECT_EQ(package.recognizers(), expected);
}

TEST_F(RecognizerTest, AcceptingRecognizerWithZIndexHidesBeganTouchesFromLaterOnes) {
    auto& package = GesturePackage::Instance();
    auto high = std::make_shared<Probe>(5, true);
    // Neither probe saw touch 1 begin, so the flag is set on both to have its move delivered all
    // the same.
    high->alwaysSendTouchesMoved = true;
    auto later = std::make_shared<Probe>(0);
    later->alwaysSendTouchesMoved = true;
    package.AddGestureRecognizer(later);
    package.AddGestureRecognizer(high);
    // The moved and ended touches sit between beginning ones: the walk goes on over them.
    Frame({T(0, {1, 1}, TouchPhase::Began), T(1, {2, 2}, TouchPhase::Moved), T(2, {3, 3}, TouchPhase::Ended),
           T(3, {4, 4}, TouchPhase::Began)});
    // Touches 0 and 3 reach the probe in a single call, although a moved and an ended touch lie
    // between them in the list.
    EXPECT_EQ(high->began, 1);
    EXPECT_EQ(high->beganTouchesSeen, 2);
    EXPECT_EQ(high->moved, 1);
    EXPECT_EQ(high->ended, 1);
    // The probe with zIndex 5 claimed touches 0 and 3, so nothing is left to begin here. Only
    // beginnings are hidden: the move and the end still arrive.
    EXPECT_EQ(later->began, 0);
    EXPECT_EQ(later->moved, 1);
    EXPECT_EQ(later->ended, 1);
}

TEST_F(RecognizerTest, ZeroZIndexOrRefusalHidesNothing) {
    // Hiding needs both a zIndex above zero and an accepting result; each pair supplies just one
    // of the two.
    for (auto [z, accept] : {std::pair{0u, true}, std::pair{5u, false}}) {
        // The package is shared, so without this the first round's probes would still be
        // registered in the second.
        Clean();
        auto& package = GesturePackage::Instance();
        auto first = std::make_shared<Probe>(z, accept);
        auto later = std::make_shared<Probe>(0);
        package.AddGestureRecognizer(first);
        package.AddGestureRecognizer(later);
        Frame({T(0, {1, 1}, TouchPhase::Began)});
        EXPECT_EQ(later->beganTouchesSeen, 1) << "z " << z << " accept " << accept;
    }
}

TEST_F(RecognizerTest, DispatchRunsOncePerFrame) {
    auto& package = GesturePackage::Instance();
    auto p = std::make_shared<Probe>();
    package.AddGestureRecognizer(p);
    // Frame already dispatches, so the explicit call after it is the second one within the same
    // frame and must not run the hooks again.
    Frame({T(0, {1, 1}, TouchPhase::Began)});
    package.Dispatch();
    EXPECT_EQ(p->began, 1);
}

TEST_F(RecognizerTest, TwoBeginningTouchesGiveOneCheckForTheLastInsideTheBoundary) {
    BuildInterface();
    auto p = std::make_shared<Probe>();
    // x = 500 lies within the 600 wide boundary and x = 800 does not.
    p->boundaryFrame = engine::Rect{0, 0, 600, 500};
    // Finger 1 lies over "Plain" but outside the boundary: finger 0 on "Button" is checked.
    std::vector<Touch> touches{T(0, {500, 250}, TouchPhase::Began), T(1, {800, 250}, TouchPhase::Began)};
    // A direct recognizeTouches call goes around Frame, so the input's own touch list is set by
    // hand to agree with the argument.
    engine::Input::SetTouches(touches);
    p->recognizeTouches(touches);
    EXPECT_EQ(p->began, 1);
    EXPECT_TRUE(p->isOnUI);
    EXPECT_EQ(p->isOnUI_Obj.Get(), button);
}

TEST_F(RecognizerTest, ARestingFingerMovesOnlyWithMoveIsCheckStationary) {
    auto p = std::make_shared<Probe>();
    GesturePackage::Instance().AddGestureRecognizer(p);
    Frame({T(0, {1, 1}, TouchPhase::Began)});
    // The finger began one frame earlier and is tracked, so a count of zero comes from its resting
    // phase and not from an unknown touch.
    Frame({T(0, {1, 1}, TouchPhase::Stationary)});
    EXPECT_EQ(p->moved, 0);
    // From here each resting frame counts as a move: the two frames below give 2.
    p->MoveIsCheckStationary = true;
    Frame({T(0, {1, 1}, TouchPhase::Stationary)});
    Frame({T(0, {1, 1}, TouchPhase::Stationary)});
    EXPECT_EQ(p->moved, 2);
}

TEST_F(RecognizerTest, UiChecksTable) {
    BuildInterface();
    struct Case {
        const char* name;
        glm::vec2 at;
        bool exclude;
        bool selectButton;
        bool onUI;
        bool on3D;
        // The address of the fixture's pointer, not the object itself; null stands for no object
        // expected.
        engine::SceneObject* const* uiObj;
    };
    const Case cases[] = {
        {"button", {500, 250}, false, false, true, false, &button},
        {"other layer", {800, 250}, false, false, false, false, nullptr},
        {"3DUI", {200, 250}, false, false, false, true, nullptr},
        {"open scene", {50, 50}, false, false, false, false, nullptr},
        {"excluded raycaster", {500, 250}, true, false, false, false, nullptr},
        // Over the interface, a selected "UI" object wins wherever the touch is.
        {"selected", {800, 250}, false, true, true, false, &button},
    };
    for (const Case& c : cases) {
        // The list is static and would carry an exclusion into the following rows. As the last row
        // excludes nothing, it is also left empty for the next test.
        AbstractGestureRecognizer::excludeUIModuleList.clear();
        if (c.exclude) AbstractGestureRecognizer::AddExcludeUIModuleList("Canvas");
        // The selection stays in the event system between rows, so null has to be set explicitly
        // to undo it.
        eventSystem->SetSelectedGameObject(c.selectButton ? button : nullptr);
        Probe p;
        p.isOnUI = p.isOn3DGUI = true;  // stale flags from an earlier gesture
        std::vector<Touch> touches{T(0, c.at, TouchPhase::Began)};
        engine::Input::SetTouches(touches);
        p.recognizeTouches(touches);
        // Both flags went in as true, so a row that expects false passes only if the check really
        // writes them.
        EXPECT_EQ(p.isOnUI, c.onUI) << c.name;
        EXPECT_EQ(p.isOn3DGUI, c.on3D) << c.name;
        EXPECT_EQ(p.isOnUI_Obj.Get(), c.uiObj ? *c.uiObj : nullptr) << c.name;
        EXPECT_EQ(p.isOn3DUI_Obj.Get(), c.on3D ? model : nullptr) << c.name;
    }
}

TEST_F(RecognizerTest, StaleFlagNeverCutsThePointerWalkShort) {
    BuildInterface();
    Probe p;
    // If the walk over the fingers stopped as soon as a flag was set, this old value would end it
    // at finger 0, and the button under finger 1 would never be found.
    p.isOn3DGUI = true;
    // Finger 0 rests on open scene, finger 1 begins on the button.
    std::vector<Touch> touches{T(0, {10, 10}, TouchPhase::Stationary), T(1, {500, 250}, TouchPhase::Began)};
    engine::Input::SetTouches(touches);
    p.recognizeTouches(touches);
    EXPECT_TRUE(p.isOnUI);
}

TEST_F(RecognizerTest, MouseFallbackAndMissingEventSystem) {
    BuildInterface();
    engine::Input::SetTouchSupported(false);
    // Without touch support the pointer comes from the mouse, so the mouse has to stand over the
    // button too.
    engine::Input::SetMousePosition({500, 250});
    Probe p;
    p.CheckIsInUI(T(0, {500, 250}, TouchPhase::Began));
    EXPECT_TRUE(p.isOnUI);

    eventSystem->SetEnabled(false);
    // (50, 50) is open scene and would clear the flags in a normal check. That they still name the
    // button shows that the check left before writing anything.
    p.CheckIsInUI(T(0, {50, 50}, TouchPhase::Began));
    EXPECT_TRUE(p.isOnUI) << "no event system: the flags are kept";
    EXPECT_EQ(p.isOnUI_Obj.Get(), button);
}

TEST_F(RecognizerTest, RemovingAnUnknownRecognizerLogsAnError) {
    engine::ScopedLogCapture capture;
    auto p = std::make_shared<Probe>();
    GesturePackage::Instance().RemoveGestureRecognizer(p);
    auto errors = capture->Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Trying to remove gesture recognizer that has not been added: " + p->ToString());
}

TEST_F(RecognizerTest, SwipesAreQuickLongStrokesAlongTheirLargerAxis) {
    using Dir = SwipeRecognizer::SwipeDirection;
    // 254 dots an inch / 2.54 centimetres an inch = 100.
    engine::Screen::SetDpi(254.0f);  // 100 pixels a centimetre: a swipe is 200 pixels or more
    auto swipe = std::make_shared<SwipeRecognizer>();
    GesturePackage::Instance().AddGestureRecognizer(swipe);
    std::vector<Dir> seen;
    // The handler keeps a reference to `seen`, so the same vector is emptied for each case and not
    // replaced.
    swipe->gestureRecognizedEvent.Add(this, [&seen](SwipeRecognizer& s) { seen.push_back(s.completedSwipeDirection); });
    struct Case {
        glm::vec2 to;
        int frames;  // of 0.1 s between press and release
        Dir expected;
    } cases[] = {{{750, 260}, 2, Dir::Right},
                 {{250, 200}, 2, Dir::Left},
                 {{510, 480}, 1, Dir::Up},
                 {{650, 250}, 2, Dir::None},
                 {{750, 250}, 7, Dir::None}};
    for (const Case& c : cases) {
        seen.clear();
        const glm::vec2 from(500, 250);
        Frame({T(1, from, TouchPhase::Began)}, 0.1f);
        // The release below is itself one of the frames, so the finger rests for one fewer: 7
        // frames are six resting ones and the release.
        for (int i = 1; i < c.frames; ++i) Frame({T(1, from, TouchPhase::Stationary)}, 0.1f);
        Frame({T(1, c.to, TouchPhase::Ended, from)}, 0.1f);
        // A frame without touches closes the gesture before the next case presses again with the
        // same finger id.
        Frame({});
        if (c.expected == Dir::None) {
            EXPECT_TRUE(seen.empty()) << c.to.x << "," << c.frames;
        } else {
            ASSERT_EQ(seen.size(), 1u) << c.to.x;
            EXPECT_EQ(seen[0], c.expected) << c.to.x;
            EXPECT_EQ(swipe->startPoint, from);
        }
    }
}

TEST_F(RecognizerTest, CentimetresFollowTheDensity) {
    engine::Screen::SetDpi(254.0f);
    EXPECT_FLOAT_EQ(GesturePackage::PixelsPerCentimetre(), 100.0f);
    // A density of zero would make every distance in centimetres zero pixels long. The fallback
    // equals 160 dots an inch: 160 / 2.54 = 62.99.
    engine::Screen::SetDpi(0.0f);
    EXPECT_FLOAT_EQ(GesturePackage::PixelsPerCentimetre(), 62.99f);
}

}  // namespace

namespace {

TEST(GestureEventTest, AHandlerMayRaiseItsOwnEventAndChangesCountFromTheNextRaise) {
    GestureEvent<Probe> event;
    Probe p;
    int outer = 0, inner = 0, late = 0;
    event.Add(&outer, [&](Probe& r) {
        // Only the first call raises again; without the count the handler would call itself
        // without end.
        if (++outer == 1) event.Raise(r);
        event.Add(&late, [&](Probe&) { ++late; });
    });
    event.Add(&inner, [&](Probe&) { ++inner; });
    event.Raise(p);
    // The outer raise calls the first handler, which raises again: that inner raise calls both
    // handlers, and the outer one then goes on to the second. Each has run twice, and each run of
    // the first has added one late handler.
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(late, 0) << "added while raising: not called by that raise";
    event.Raise(p);
    // This raise adds a third late handler, which again has to wait. Two handlers under the same
    // owner are both kept.
    EXPECT_EQ(late, 2) << "both handlers added earlier are called now";
}

}  // namespace
