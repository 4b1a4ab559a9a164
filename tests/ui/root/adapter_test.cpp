/*
 * Checks how UI is fitted to screens with notches and odd ratios: the safe area, the adapters that
 * inset a panel by it, the full-screen fitter and the popup placer. Inputs are set in pixels on
 * the simulated screen, while results are read in canvas units; the 2340 x 1080 screen is 1625 x
 * 750 units, so a pixel is 750/1080 of a unit. Adapters read the screen and the stored offset when
 * they are enabled, so a test sets those first and creates the adapter afterwards. Later changes
 * reach an adapter through Frame(), the device's change event or a direct call.
 */
#include "engine/core/SceneObject.h"
#include "engine/io/PlayerPrefs.h"
#include "tests/ui/UiFixture.h"
#include "ui/root/AdjustFullScreen.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UIAdapter.h"

namespace {

using engine::Rect;
using engine::SceneObject;
using engine::ScreenOrientation;
using YarvGame::ScalerAdjust;
using YarvGame::UIAdapter;
using YarvGame::UITools;

class AdapterTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NE(BuildRoot(), nullptr);
        Frame();
    }
    static engine::Transform* UIRoot() { return ScalerAdjust::Inst()->UIRoot()->transform(); }
    // The object stays inactive until the mode is set, because enabling applies the adapter at
    // once and would otherwise use the default mode. Activating it last therefore returns an
    // adapter that has already been applied.
    static UIAdapter* Adapter(const std::string& name, UIAdapter::Mode mode, engine::Transform* parent = UIRoot()) {
        SceneObject* o = SceneObject::Create(name, parent);
        o->SetActive(false);
        o->AddComponent<engine::RectTransform>();
        auto* a = o->AddComponent<UIAdapter>();
        a->_mode = mode;
        o->SetActive(true);
        return a;
    }
    static engine::RectTransform* RectOf(const engine::Component* c) {
        return engine::RectTransform::Of(c->sceneObject());
    }
    // Compares edges and not position and size, with a small tolerance because the scaling from
    // pixels to units leaves rounding errors.
    static void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
        EXPECT_NEAR(actual.xMin(), expected.xMin(), 1e-3f) << what;
        EXPECT_NEAR(actual.xMax(), expected.xMax(), 1e-3f) << what;
        EXPECT_NEAR(actual.yMin(), expected.yMin(), 1e-3f) << what;
        EXPECT_NEAR(actual.yMax(), expected.yMax(), 1e-3f) << what;
    }
};

// The orientation tells which side has the notch: left in LandscapeLeft, right in LandscapeRight.
// That inset is kept, the opposite side gets half of it, and the vertical insets are dropped. In
// the first case the right inset is 2340 - 2190 = 150, so the left becomes 75 and the 20 pixels at
// the bottom vanish.
TEST_F(AdapterTest, SafeAreaKeepsTheNotchInsetAndHalvesTheOtherSide) {
    struct Case {
        ScreenOrientation orientation;
        Rect platform;
        Rect expectedPixels;
    };
    const Case cases[] = {
        {ScreenOrientation::LandscapeRight, Rect::MinMax(0, 20, 2190, 1080), Rect::MinMax(75, 0, 2190, 1080)},
        {ScreenOrientation::LandscapeLeft, Rect::MinMax(150, 0, 2340, 1060), Rect::MinMax(150, 0, 2265, 1080)},
        {ScreenOrientation::LandscapeLeft, Rect::MinMax(0, 0, 2340, 1080), Rect::MinMax(0, 0, 2340, 1080)},
    };
    // The pixel rectangles above are measured against this width, so the two must agree for the
    // right-hand insets to come out as intended.
    engine::DeviceFacts::SetRelTimeResolution({2340, 1080});
    for (const Case& c : cases) {
        engine::Screen::SetOrientation(c.orientation);
        engine::Screen::SetSafeArea(c.platform);
        // The expected values are written in pixels and converted here, since SafeArea answers in
        // canvas units.
        ExpectRect(UIAdapter::SafeArea(), UIAdapter::ScaleScreen(c.expectedPixels), "safe area");
    }
    // Two-side mode keeps the platform's horizontal insets as they are.
    UITools::SetEnableTwoSideSafeArea(true);
    // With the mode on, the right side keeps its inset of 0. The normal rule would have given it
    // 75.
    engine::Screen::SetSafeArea(Rect::MinMax(150, 0, 2340, 1080));
    ExpectRect(UIAdapter::SafeArea(), UIAdapter::ScaleScreen(Rect::MinMax(150, 0, 2340, 1080)), "two-side");
}

TEST_F(AdapterTest, EdgeOffsetOnlyNarrowsAnInsetLargerThanIt) {
    engine::DeviceFacts::SetRelTimeResolution({2340, 1080});
    UIAdapter* a = Adapter("Panel", UIAdapter::Mode::SafeAreaAdjust);
    ASSERT_EQ(a->_leftOffset, 62.0f) << "no stored offset: 62";
    // Right edges below are written relative to the screen's edge, so the numbers subtracted are
    // the right insets themselves.
    const Rect S = UIAdapter::ScreenRect();
    struct Case {
        bool twoSide;
        ScreenOrientation orientation;
        Rect area;
        Rect expected;
    };
    // On one-side screens the notch side is limited to 62 and the other to half of that, 31:
    // insets of 100 and 50 become 62 and 31, while 40 and 20 are under the limits and stay.
    // LandscapeRight mirrors this. In two-side mode each side is judged alone: 1.5 stays as it is,
    // but 10 becomes the full 62.
    const Case cases[] = {
        {false, ScreenOrientation::LandscapeLeft, Rect::MinMax(100, 0, S.xMax() - 50, 750),
         Rect::MinMax(62, 0, S.xMax() - 31, 750)},
        {false, ScreenOrientation::LandscapeLeft, Rect::MinMax(40, 0, S.xMax() - 20, 750),
         Rect::MinMax(40, 0, S.xMax() - 20, 750)},
        {false, ScreenOrientation::LandscapeRight, Rect::MinMax(50, 0, S.xMax() - 100, 750),
         Rect::MinMax(31, 0, S.xMax() - 62, 750)},
        {true, ScreenOrientation::LandscapeLeft, Rect::MinMax(1.5f, 0, S.xMax() - 1.5f, 750),
         Rect::MinMax(1.5f, 0, S.xMax() - 1.5f, 750)},
        {true, ScreenOrientation::LandscapeLeft, Rect::MinMax(10, 0, S.xMax() - 1.5f, 750),
         Rect::MinMax(62, 0, S.xMax() - 1.5f, 750)},
    };
    for (const Case& c : cases) {
        UITools::SetEnableTwoSideSafeArea(c.twoSide);
        engine::Screen::SetOrientation(c.orientation);
        ExpectRect(a->_ModifySafeArea(c.area), c.expected, "adjusted");
    }
}

TEST_F(AdapterTest, ApplyStretchesOverTheAreaAndANestedAdapterDoesNotRepeatItsParentsInset) {
    engine::Screen::SetSafeArea(Rect::MinMax(150, 0, 2340, 1080));  // 104 units on the left
    UIAdapter* parent = Adapter("Panel", UIAdapter::Mode::SafeAreaAdjust);
    // The 104 units exceed the offset of 62, so 62 is used. The far side has half of 104, which is
    // 52, and is limited to 31. Together they take 93 units from the width.
    EXPECT_FLOAT_EQ(RectOf(parent)->offsetMin().x, 62.0f);
    EXPECT_FLOAT_EQ(RectOf(parent)->offsetMax().x, -31.0f);
    // The opposite of the left inset, which lets content inside the panel reach back to the
    // physical edge.
    EXPECT_FLOAT_EQ(parent->ReverseOffset().x, -62.0f);
    EXPECT_FLOAT_EQ(RectOf(parent)->rect().width, UIAdapter::ScreenRect().width - 93.0f);

    // The parent has already moved in by 62 and 31, so the child must add nothing. Insetting again
    // would push its content in twice.
    UIAdapter* child = Adapter("Inner", UIAdapter::Mode::SafeAreaAdjust, parent->transform());
    EXPECT_FLOAT_EQ(RectOf(child)->offsetMin().x, 0.0f);
    EXPECT_FLOAT_EQ(RectOf(child)->offsetMax().x, 0.0f);

    UIAdapter* full = Adapter("Full", UIAdapter::Mode::FullScreen);
    EXPECT_EQ(RectOf(full)->offsetMin(), glm::vec2(0.0f));
    EXPECT_EQ(RectOf(full)->offsetMax(), glm::vec2(0.0f));
}

TEST_F(AdapterTest, StoredOffsetIsReadOnEnable) {
    // Stored before the adapter exists, because the value is read while the helper enables it. The
    // 104 units on the left exceed 40, so 40 becomes the inset.
    engine::PlayerPrefs::SetFloat("AdapterOffset", 40.0f);
    engine::Screen::SetSafeArea(Rect::MinMax(150, 0, 2340, 1080));
    UIAdapter* a = Adapter("Panel", UIAdapter::Mode::SafeAreaAdjust);
    EXPECT_EQ(a->_leftOffset, 40.0f);
    EXPECT_FLOAT_EQ(RectOf(a)->offsetMin().x, 40.0f);
}

class OffsetEvent : public YarvGame::IDeviceResolution {
public:
    void ResolutionLevel(int, int) override {}
    engine::UiEvent<>* AdapterSafeAreaChange() override { return &change; }
    engine::UiEvent<> change;
};

TEST_F(AdapterTest, AnEdgeOffsetChangeRereadsTheStoredOffset) {
    auto device = std::make_shared<OffsetEvent>();
    // Installed before the adapter is created, since the adapter subscribes as it is enabled.
    YarvGame::UiServices::SetDeviceResolution(device);
    engine::Screen::SetSafeArea(Rect::MinMax(150, 0, 2340, 1080));
    UIAdapter* a = Adapter("Panel", UIAdapter::Mode::SafeAreaAdjust);
    EXPECT_EQ(device->change.listenerCount(), 1u);
    engine::PlayerPrefs::SetFloat("AdapterOffset", 30.0f);
    // Writing the preference changes nothing by itself; the event makes the adapter read it again
    // and re-apply.
    device->change.Invoke();
    EXPECT_EQ(a->_leftOffset, 30.0f);
    EXPECT_FLOAT_EQ(RectOf(a)->offsetMin().x, 30.0f);
    engine::PlayerPrefs::DeleteKey("AdapterOffset");
    device->change.Invoke();
    // The two reads differ for a missing key: enabling falls back to 62, while this event gives 0.
    EXPECT_EQ(a->_rightOffset, 0.0f) << "an absent key reads 0 here";
    a->SetEnabled(false);
    // Disabling must unsubscribe, or the event would go on calling an adapter that is switched
    // off.
    EXPECT_EQ(device->change.listenerCount(), 0u);
}

TEST_F(AdapterTest, ScreenRatioUsesTheStandardBandOnWideScreens) {
    UIAdapter* a = Adapter("Band", UIAdapter::Mode::ScreenRatio);
    // 2340 x 1080 is 1625 units wide: the band is 1501 wide from x 62.
    EXPECT_FLOAT_EQ(RectOf(a)->offsetMin().x, 62.0f);
    EXPECT_NEAR(RectOf(a)->rect().width, 1501.0f, 1e-3f);
}

TEST_F(AdapterTest, SideOffsetAndBandFollowTheScreen) {
    struct Offset {
        glm::vec2 screen;
        float offset;
    };
    for (const Offset& c : {Offset{{1920, 1080}, 0}, Offset{{2400, 1080}, 62}, Offset{{2200, 1080}, 13.5f}}) {
        // The offset is worked out afresh for each screen only because the statics are dropped
        // first.
        UITools::ResetStatics();
        engine::DeviceFacts::SetRelTimeResolution(c.screen);
        EXPECT_FLOAT_EQ(UITools::ScreenAdapterOffset(), c.offset) << c.screen.x;
    }
    struct Band {
        glm::vec2 screen;
        float offset;
        int width;
    };
    // 2200 x 1080 is about 1527.8 units wide; 1527 - 1500 leaves 27, and half of that is 13.5 a
    // side. At 2340 the offset stops at 62, so the band is 1625 - 124 = 1501. A screen narrower
    // than 1500 units has no offset and keeps the 1500 band.
    for (const Band& c : {Band{{2340, 1080}, 62, 1501}, Band{{2200, 1080}, 13.5f, 1500}, Band{{1334, 750}, 0, 1500}}) {
        UITools::ResetCanvasCache();
        engine::DeviceFacts::SetRelTimeResolution(c.screen);
        EXPECT_FLOAT_EQ(UITools::AdapterCanvasOffset(), c.offset) << c.screen.x;
        EXPECT_EQ(UITools::AdapterCanvasWidth(), c.width) << c.screen.x;
    }
    // Cached until the canvas changes.
    engine::DeviceFacts::SetRelTimeResolution({2340, 1080});
    // Still the 0 from the last pass of the loop, 1334 x 750, although the screen is now 2340
    // wide.
    EXPECT_FLOAT_EQ(UITools::AdapterCanvasOffset(), 0.0f);
    UITools::ResetCanvasCache();
    EXPECT_FLOAT_EQ(UITools::AdapterCanvasOffset(), 62.0f);
}

TEST_F(AdapterTest, EveryApplyTellsTheScripts) {
    // Lua starts before the adapter is made, so that the apply caused by enabling is recorded as
    // the first event.
    StartLua();
    UIAdapter* a = Adapter("BagPanel", UIAdapter::Mode::FullScreen);
    EXPECT_EQ(Events(), "OnUIAdapterApply:BagPanel;");
    a->ApplyByMode();
    EXPECT_EQ(Events(), "OnUIAdapterApply:BagPanel;OnUIAdapterApply:BagPanel;");
}

TEST_F(AdapterTest, ADisabledAdapterAppliesOnceWhenNextEnabled) {
    StartLua();
    UIAdapter* a = Adapter("Panel", UIAdapter::Mode::FullScreen);
    a->SetEnabled(false);
    lua->DoString("events = ''");
    // The screen size and the device resolution are separate inputs, so a test that changes the
    // screen sets both.
    engine::Screen::SetSize(2400, 1080);
    engine::DeviceFacts::SetRelTimeResolution({2400, 1080});
    Frame();
    EXPECT_EQ(Events().find("Panel;"), std::string::npos);
    a->SetEnabled(true);
    auto applies = [&] {
        const std::string events = Events();
        size_t n = 0;
        // The leading colon keeps names that merely end in Panel, such as BagPanel, out of the
        // count. Stepping one past each match moves the search on to the next.
        for (size_t at = 0; (at = events.find(":Panel;", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    EXPECT_EQ(applies(), 1u);
    Frame();
    // A further frame must not apply again: enabling has already caught up with the missed change.
    EXPECT_EQ(applies(), 1u);
}

TEST_F(AdapterTest, OrientationChangeAppliesEveryAdapterThenEveryFitter) {
    StartLua();
    engine::Screen::SetOrientation(ScreenOrientation::LandscapeLeft);
    engine::Screen::SetSafeArea(Rect::MinMax(150, 0, 2340, 1080));
    UIAdapter* first = Adapter("First", UIAdapter::Mode::SafeArea);
    UIAdapter* off = Adapter("Off", UIAdapter::Mode::SafeArea);
    // Disabled on purpose: unlike the size change in the test above, an orientation change must
    // reach this adapter too.
    off->SetEnabled(false);
    // Inside a safe-area panel the picture is centred on the physical screen through the canvas's
    // safe-area node, so it is right only when the adapters have moved first.
    SceneObject* picture = SceneObject::Create("Picture", first->transform());
    picture->AddComponent<engine::RectTransform>();
    picture->AddComponent<YarvGame::AdjustFullScreen>();
    // A size the fitter would never choose, so the check further down proves that it ran again
    // after the change.
    RectOf(picture->GetComponent<YarvGame::AdjustFullScreen>())->SetSizeDelta({1, 1});
    Frame();
    lua->DoString("events = ''");

    engine::Screen::SetOrientation(ScreenOrientation::LandscapeRight);
    // The notch moves from left to right, so the safe area becomes 75 to 2190 pixels. Its centre
    // is 1132.5, which is 37.5 left of the screen's 1170.
    engine::Screen::SetSafeArea(Rect::MinMax(0, 0, 2190, 1080));
    Frame();
    const std::string events = Events();
    // One unbroken string checks two things: both adapters apply, and they do so in the order they
    // were created.
    EXPECT_NE(events.find("OnUIAdapterApply:First;OnUIAdapterApply:Off;"), std::string::npos) << events;
    const Rect expected = UIAdapter::SafeArea();
    // SafeArea mode takes the area as it is: the left inset is 75 pixels, about 52 units, without
    // the limit of 31 that SafeAreaAdjust would set.
    EXPECT_NEAR(RectOf(off)->offsetMin().x, expected.xMin(), 1e-3f) << "disabled adapters re-apply too";
    EXPECT_NEAR(RectOf(first)->offsetMax().x, expected.xMax() - UIAdapter::ScreenRect().xMax(), 1e-3f);
    const Rect screen = UIAdapter::ScreenRect();
    // The fitter makes the picture two units larger than the screen in both directions.
    EXPECT_EQ(RectOf(picture->GetComponent<YarvGame::AdjustFullScreen>())->sizeDelta(),
              glm::vec2(screen.width + 2, screen.height + 2));
    glm::vec2 centre;
    UITools::Screen2UIPoint(engine::DeviceFacts::relTimeResolution() * 0.5f, centre,
                            YarvGame::UIManager::SafeRectTransform());
    // Guards the next check: with a centred safe area the picture would sit at 0 even if the
    // fitter had run too early.
    EXPECT_GT(std::abs(centre.x), 1.0f) << "the safe area is off centre";
    EXPECT_NEAR(engine::RectTransform::Of(picture)->anchoredPosition().x, centre.x, 1e-2f);
}

TEST_F(AdapterTest, PopupGoesLeftOfAReferenceAtTheRightEdge) {
    SceneObject* refer = SceneObject::Create("Item", UIRoot());
    refer->AddComponent<engine::RectTransform>()->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), {760, 0},
                                                      {100, 100});
    SceneObject* tip = SceneObject::Create("Tip", UIRoot());
    tip->AddComponent<engine::RectTransform>()->SetSizeDelta({300, 200});
    auto* adapter = tip->AddComponent<YarvGame::UIScreenAdapter>();
    adapter->AdaptScreen(refer);
    // The item covers 710 to 810, and the screen ends at 812.5, so there is no room on its right.
    // The tip's right edge goes to 710, and half its width of 300 puts the centre at 560.
    EXPECT_NEAR(engine::RectTransform::Of(tip)->anchoredPosition().x, 560.0f, 1e-2f);
    // The tops are lined up: the item's top is at 50, and half the tip's height of 200 below that
    // is -50.
    EXPECT_NEAR(engine::RectTransform::Of(tip)->anchoredPosition().y, -50.0f, 1e-2f);

    // Left of a reference at the left edge is off the screen: it goes right.
    refer->GetComponent<engine::RectTransform>()->SetAnchoredPosition({-760, 0});
    adapter->AdaptScreen(refer);
    // The left side would need -1110 to -810, beyond the edge at -812.5. From the item's right
    // edge at -710, half the width gives -560.
    EXPECT_NEAR(engine::RectTransform::Of(tip)->anchoredPosition().x, -560.0f, 1e-2f);

    // Taller than the screen and wider than either side: nothing moves.
    refer->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0, 0});
    // The item covers -50 to 50, leaving 762.5 units on either side for a tip 1000 wide, and the
    // height of 800 exceeds 750. The odd position (5, 5) would show even a small move.
    engine::RectTransform::Of(tip)->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), {5, 5}, {1000, 800});
    adapter->AdaptScreen(refer);
    EXPECT_EQ(engine::RectTransform::Of(tip)->anchoredPosition(), glm::vec2(5, 5));
}

TEST_F(AdapterTest, PopupWithoutACanvasScalerLogs) {
    // Created without a parent, so there is no canvas scaler above it to be found. The call must
    // log and return.
    SceneObject* tip = SceneObject::Create("Tip");
    tip->AddComponent<engine::RectTransform>();
    engine::ScopedLogCapture cap;
    tip->AddComponent<YarvGame::UIScreenAdapter>()->AdaptScreen(tip);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "root is null"));
}

}  // namespace
