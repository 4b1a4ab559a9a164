/*
 * Exercises the UI root against a simulated screen: building it from a canvas template, scaling it
 * to the display, and fitting pictures, followers and videos to the screen rectangle. A test sets
 * screen facts first, builds the root, then advances the world with Frame() or calls an adjustment
 * directly, and reads the outcome from rectangles, logs or shader globals. UIManager and
 * ScalerAdjust are reached through static accessors, so the state they share has to be rebuilt
 * before different start conditions can be tried. Fitters and followers are configured while their
 * object is inactive, because enabling it is what makes them act.
 */
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/TemplateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ShaderGlobals.h"
#include "engine/ui/UiComponents.h"
#include "tests/ui/UiFixture.h"
#include "ui/root/AdjustFullScreen.h"
#include "ui/root/RootComponents.h"
#include "ui/root/ScalerAdjust.h"
#include "ui/root/UIAdapter.h"

namespace {

using engine::LogLevel;
using engine::SceneObject;
using YarvGame::AdjustFullScreen;
using YarvGame::ScalerAdjust;
using YarvGame::UIManager;

class RootTest : public uitest::UiTest {};

TEST_F(RootTest, GetInstBuildsTheRootOnceFromTheBuiltInCanvas) {
    // Set before the build, because the drag threshold checked at the end is derived from the dpi
    // while the root is being built.
    engine::Screen::SetDpi(419.9f);
    UIManager* first = BuildRoot();
    ASSERT_NE(first, nullptr);
    // The object count catches a second canvas that comparing the two manager pointers alone would
    // not reveal.
    const size_t objects = engine::World::Get().objectCount();
    EXPECT_EQ(UIManager::GetInst(), first);
    EXPECT_EQ(engine::World::Get().objectCount(), objects) << "the template is instantiated once";

    SceneObject* canvas = UIManager::UICanvasObj();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->name(), "UICanvas");
    EXPECT_TRUE(canvas->keptAcrossLoads());
    ASSERT_NE(UIManager::UICamera(), nullptr);
    EXPECT_FLOAT_EQ(UIManager::UICamera()->orthographicSize, 3.75f);  // 750 / 2 / 100
    EXPECT_EQ(UIManager::UICanvas()->worldCamera.Get(), UIManager::UICamera());
    EXPECT_EQ(UIManager::CanvasScaler(), ScalerAdjust::Inst()->Scaler());
    ASSERT_NE(UIManager::Root(), nullptr);
    // Other modules reach the GUI root by its path; the scaler adjustment's UI root is the same node.
    ASSERT_NE(SceneObject::Find("UICanvas/GUIRoot"), nullptr);
    EXPECT_EQ(SceneObject::Find("UICanvas/GUIRoot")->transform(), UIManager::Root());
    // Fitters are parented through the scaler's UI root and other code through the manager's
    // Root(), so the two must not drift apart.
    EXPECT_EQ(ScalerAdjust::Inst()->UIRoot()->transform(), UIManager::Root());
    ASSERT_NE(UIManager::SafeRectTransform(), nullptr);
    EXPECT_EQ(UIManager::SafeRectTransform()->sceneObject()->name(), "SafeArea");
    EXPECT_EQ(UIManager::ScreenWidthScale(), 0.0f);
    EXPECT_EQ(UIManager::ScreenHeightScale(), 0.0f);
    EXPECT_EQ(UIManager::UIEventSystem()->pixelDragThreshold, 9);
}

TEST_F(RootTest, DragThresholdTruncatesTheDpiThenDivides) {
    struct Case {
        float dpi;
        int threshold;
    };
    for (const Case& c : {Case{419.9f, 9}, Case{420.0f, 10}, Case{0.0f, 0}, Case{210.0f, 5}}) {
        // The root is built once and then reused, so without a clean world the second case would
        // still see the threshold of the first.
        Clean();
        engine::Screen::SetDpi(c.dpi);
        ASSERT_NE(BuildRoot(), nullptr);
        EXPECT_EQ(UIManager::UIEventSystem()->pixelDragThreshold, c.threshold) << "dpi " << c.dpi;
    }
}

TEST_F(RootTest, MissingPiecesAreLoggedAndLeftEmpty) {
    engine::ScopedLogCapture cap;
    // Nothing is registered under the canvas path yet, so the build fails with null. The failure
    // is not remembered: the later GetInst in this test succeeds once a template is there.
    EXPECT_EQ(UIManager::GetInst(), nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[UIManager]:缺少项目基础资源UICanvas"));

    // A canvas with its scaler adjustment but no GUI root, camera or event system.
    engine::RegisterUiComponents();
    // Both registrations come before RestoreTemplate, which has to resolve the type names in the
    // JSON; ScalerAdjust is one of the root components.
    YarvGame::RegisterRootComponents();
    auto bare = engine::RestoreTemplate(R"({"name": "UICanvas", "components": [{"type": "RectTransform"},
        {"type": "Canvas"}, {"type": "CanvasScaler"}, {"type": "ScalerAdjust"}]})");
    ASSERT_NE(bare.root, nullptr) << bare.error;
    YarvGame::LocalResources::Register(UIManager::kCanvasPath, bare.root);
    // Drops the message of the failed first attempt, so the checks below see only what the second
    // build logs.
    cap->Clear();
    ASSERT_NE(UIManager::GetInst(), nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Can't find GUIRoot!!!"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Can't find UICamera"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Can't find EventSystem"));
    // That wording belongs to a missing Canvas or CanvasScaler. This template has both, together
    // with the ScalerAdjust through which they are found, so it must not appear.
    EXPECT_FALSE(cap->Contains("is not exist"));
    EXPECT_EQ(UIManager::Root(), nullptr);
    EXPECT_EQ(UIManager::UICamera(), nullptr);
    UIManager::SetUICameraOrthographicSize(5);  // no camera: nothing happens
    UIManager::ResetUICameraOrthographicSize();
    // Without a camera the reset also publishes no projection, so the global stays unset instead
    // of holding a matrix made from defaults.
    EXPECT_FALSE(engine::ShaderGlobals::GetGlobalMatrix("_PerspCamProj"));
}

// The template does carry a Canvas and a CanvasScaler, yet both are reported missing: the manager
// obtains them through ScalerAdjust, not by searching the canvas object. The camera takes another
// way, so it is found although the scaler is absent.
TEST_F(RootTest, WithoutScalerAdjustBothCanvasErrorsAndTheCameraIsStillFound) {
    engine::RegisterUiComponents();
    auto t =
        engine::RestoreTemplate(R"({"name": "UICanvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler"}],
        "children": [{"name": "Cam", "tag": "GuiCamera", "components": [{"type": "Camera"}]}]})");
    ASSERT_NE(t.root, nullptr) << t.error;
    YarvGame::LocalResources::Register(UIManager::kCanvasPath, t.root);
    engine::ScopedLogCapture cap;
    ASSERT_NE(UIManager::GetInst(), nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "UICanvas <Canvas> is not exist!!!"));
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "UICanvas <CanvasScaler> is not exist!!!"));
    ASSERT_NE(UIManager::UICamera(), nullptr);
    EXPECT_EQ(UIManager::UICamera()->orthographicSize, 0.0f) << "no scaler: no reference size";
}

TEST_F(RootTest, ResetPublishesThePerspectiveOfTheCurrentSizeThenRestoresTheReference) {
    ASSERT_NE(BuildRoot(), nullptr);
    Frame();
    // Any size other than the reference 3.75 shows the order of the reset: had it restored first,
    // the matrix would describe 3.75 instead of 5.
    UIManager::SetUICameraOrthographicSize(5);
    engine::Camera* cam = UIManager::UICamera();
    EXPECT_EQ(cam->orthographicSize, 5.0f);
    // Only the distance counts, so the sign of the camera's z is dropped. A distance of 0 would
    // leave no usable viewing angle, hence the check that follows.
    const float d = std::abs(cam->transform()->position().z);
    ASSERT_GT(d, 0.0f);
    UIManager::ResetUICameraOrthographicSize();

    auto proj = engine::ShaderGlobals::GetGlobalMatrix("_PerspCamProj");
    ASSERT_TRUE(proj);
    // Half the visible height is 5 at distance d, so the half angle is atan(5 / d), doubled
    // because glm::perspective takes the full vertical angle. Element [1][1] is then 1 / tan(half
    // angle) = d / 5, which the check below the loop turns back into 5.
    const glm::mat4 expected =
        glm::perspective(2.0f * std::atan2(5.0f, d), cam->aspect(), cam->nearClipPlane, cam->farClipPlane);
    // glm matrices are indexed column first, so c is the column and r the row.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR((*proj)[c][r], expected[c][r], 1e-4f) << c << "," << r;
    // The perspective camera sees at distance d the height the orthographic one showed.
    EXPECT_NEAR(1.0f / (*proj)[1][1] * d, 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 3.75f);

    auto light = engine::ShaderGlobals::GetGlobalFloatArray("_GlobalCharLight");
    // The size is asserted before indexing, as a missing array would make the reads below run out
    // of bounds. The three values form a unit vector: 0.0395 + 0.2963 + 0.6642 is 1 within
    // rounding.
    ASSERT_EQ(light.size(), 3u);
    EXPECT_NEAR(light[0], -0.1987f, 1e-4f);
    EXPECT_NEAR(light[1], 0.5443f, 1e-4f);
    EXPECT_NEAR(light[2], -0.8150f, 1e-4f);
}

TEST_F(RootTest, CloseEmptiesEveryStaticAndTheNextGetInstBuildsAnew) {
    ASSERT_NE(BuildRoot(), nullptr);
    // Holding a share keeps the old manager alive after Close. Otherwise the new one could be
    // allocated at the same address and the inequality below would prove nothing.
    std::shared_ptr<UIManager> module = UIManager::Shared();
    // A handle rather than a raw pointer, since it can still be asked after the object is gone and
    // then tests as false.
    engine::Handle<SceneObject> oldCanvas = UIManager::UICanvasObj();
    module->Close();
    EXPECT_EQ(UIManager::UICanvasObj(), nullptr);
    EXPECT_EQ(UIManager::UICamera(), nullptr);
    EXPECT_EQ(UIManager::CanvasScaler(), nullptr);
    EXPECT_EQ(UIManager::UICanvas(), nullptr);
    EXPECT_EQ(UIManager::UIEventSystem(), nullptr);
    EXPECT_EQ(UIManager::Root(), nullptr);
    EXPECT_EQ(UIManager::SafeRectTransform(), nullptr);
    // The statics have to be empty right after Close, whereas the canvas object itself is only
    // required to be gone once a frame has passed.
    Frame();
    EXPECT_FALSE(oldCanvas);

    UIManager* again = UIManager::GetInst();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, module.get());
    EXPECT_NE(UIManager::UICanvasObj(), nullptr);
    EXPECT_NE(UIManager::UICamera(), nullptr) << "the camera is searched for again";
    // The scaler's own static must have moved to the new canvas too, not still refer to the
    // component that went with the old one.
    EXPECT_EQ(ScalerAdjust::Inst()->sceneObject(), UIManager::UICanvasObj());
}

// ---- scaler adjustment ----

TEST_F(RootTest, MatchRuleFollowsTheScreenAspect) {
    ASSERT_NE(BuildRoot(), nullptr);
    ScalerAdjust* adjust = ScalerAdjust::Inst();
    struct Case {
        glm::vec2 screen;
        float match;
    };
    for (const Case& c : {Case{{2340, 1080}, 1.0f}, Case{{1024, 768}, 0.0f}, Case{{1334, 750}, 1.0f},
                          Case{{2668, 1500}, 1.0f}, Case{{1333, 750}, 0.0f}}) {
        engine::DeviceFacts::SetRelTimeResolution(c.screen);
        adjust->AdjustScalerMatch();
        EXPECT_EQ(adjust->Scaler()->matchWidthOrHeight, c.match) << c.screen.x << "x" << c.screen.y;
    }
}

TEST_F(RootTest, ABadReferenceIsLoggedAndLeavesTheMatch) {
    ASSERT_NE(BuildRoot(), nullptr);
    ScalerAdjust* adjust = ScalerAdjust::Inst();
    // 0.5 is neither of the two results of the match rule, so any write by the refused adjustment
    // would show.
    adjust->Scaler()->matchWidthOrHeight = 0.5f;
    adjust->ModeReferResolution = {0, 750};
    engine::ScopedLogCapture cap;
    adjust->AdjustScalerMatch();
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[ScalerAdjust]referenceResolution值错误：(0.0, 750.0)"));
    EXPECT_EQ(adjust->Scaler()->matchWidthOrHeight, 0.5f);
}

// Stands in for the device service and writes into the same string as the event listeners, so one
// comparison checks the order across both.
class FakeDevice : public YarvGame::IDeviceResolution {
public:
    void ResolutionLevel(int width, int height) override {
        ++levels;
        *log += "level;";
    }
    // The event is a member of the device, so the returned pointer is valid only as long as the
    // device lives.
    engine::UiEvent<>* AdapterSafeAreaChange() override { return &offsetChange; }
    int levels = 0;
    // Not owned. It must be set before the first ResolutionLevel call, which writes through it
    // unchecked.
    std::string* log = nullptr;
    engine::UiEvent<> offsetChange;
};

TEST_F(RootTest, ADisplayChangeRaisesBothResolutionEventsInOrder) {
    ASSERT_NE(BuildRoot(), nullptr);
    std::string log;
    auto device = std::make_shared<FakeDevice>();
    device->log = &log;
    YarvGame::UiServices::SetDeviceResolution(device);
    ScalerAdjust::OnResolutionChanged().AddListener([&] { log += "changed;"; });
    ScalerAdjust::OnResolutionChangedAfter().AddListener([&] { log += "after;"; });
    Frame();
    EXPECT_EQ(log, "changed;after;") << "the first frame sees the display; no level without a reference";
    EXPECT_EQ(engine::DeviceFacts::RawResolution(), glm::ivec2(2340, 1080));
    log.clear();
    Frame();
    EXPECT_EQ(log, "") << "an unchanged display raises nothing";

    // With a reference set, the next display change also asks the device for a level, and does so
    // before either event, so listeners run when the level has already been handled.
    ScalerAdjust::SetReferenceResolution(1334, 750);
    engine::Screen::SetSystemSize(2400, 1080);
    Frame();
    EXPECT_EQ(log, "level;changed;after;");
    EXPECT_EQ(engine::DeviceFacts::RawResolution(), glm::ivec2(2400, 1080));
}

// A component whose Update changes the screen twice within one frame.
class TwoResizes : public engine::Component {
public:
    void Update() override {
        // One shot: without this guard each later frame would resize again, and the test's final
        // frame could not show that an unchanged size stays silent.
        if (!armed) return;
        armed = false;
        auto* scaler = YarvGame::UIManager::CanvasScaler();
        engine::Screen::SetSize(2000, 1000);
        // Handling the size at once makes the canvas really pass through 2000 x 1000. Two SetSize
        // calls in a row would leave only the last one to be noticed.
        scaler->Handle();
        engine::Screen::SetSize(2400, 1080);
        scaler->Handle();
        // Sampled inside the frame, because by the time Frame() returns the event has been raised
        // and the flag is down again.
        seenPending = YarvGame::ScalerAdjust::Inst()->dimensionChangePending();
    }
    bool armed = false;
    bool seenPending = false;
};

TEST_F(RootTest, CanvasSizeChangesInAFrameFoldIntoOneEventAtItsEnd) {
    ASSERT_NE(BuildRoot(), nullptr);
    // Two frames let the changes of the start-up settle before the listener starts counting.
    Frame();
    Frame();
    ScalerAdjust* adjust = ScalerAdjust::Inst();
    int changes = 0;
    adjust->OnDimensionsChange.AddListener([&] { ++changes; });

    // A fitter that is inactive when the change comes is re-fitted too.
    SceneObject* holder = SceneObject::Create("Fitter", adjust->UIRoot()->transform());
    holder->AddComponent<engine::RectTransform>();
    auto* fitter = holder->AddComponent<AdjustFullScreen>();
    holder->SetActive(false);

    auto* resizer = SceneObject::Create("Resizer")->AddComponent<TwoResizes>();
    resizer->armed = true;
    engine::DeviceFacts::SetRelTimeResolution({2400, 1080});
    Frame();
    EXPECT_TRUE(resizer->seenPending);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(adjust->dimensionChangePending());
    const engine::Rect screen = YarvGame::UIAdapter::ScreenRect();
    // The fitter in its default mode makes the rectangle 2 units larger than the screen in each
    // direction.
    EXPECT_EQ(engine::RectTransform::Of(holder)->sizeDelta(), glm::vec2(screen.width + 2, screen.height + 2));
    Frame();
    EXPECT_EQ(changes, 1) << "no change, no event";
    (void)fitter;
}

// ---- fitters ----

class FitterTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NE(BuildRoot(), nullptr);
        Frame();
    }
    // A stretched-free rectangle of that size under the UI root, with a fitter of that mode.
    AdjustFullScreen* Fitter(AdjustFullScreen::_Mode mode, glm::vec2 size,
                             const std::function<void(SceneObject*)>& decorate = nullptr) {
        SceneObject* o = SceneObject::Create("Picture", ScalerAdjust::Inst()->UIRoot()->transform());
        // Kept inactive until size, decoration and mode are in place; a fitter added to an active
        // object would act on the default mode. The final SetActive(true) starts the fit, so the
        // returned fitter has already tried.
        o->SetActive(false);
        o->AddComponent<engine::RectTransform>()->SetSizeDelta(size);
        if (decorate) decorate(o);
        auto* f = o->AddComponent<AdjustFullScreen>();
        f->mode = mode;
        o->SetActive(true);
        return f;
    }
};

TEST_F(FitterTest, RatioCoversTheScreenOnePercentOversized) {
    engine::DeviceFacts::SetRelTimeResolution({2000, 1000});  // a 1500 x 750 screen rectangle
    AdjustFullScreen* f = Fitter(AdjustFullScreen::_Mode::Ratio, {1334, 750});
    // The larger of 1500 / 1334 = 1.1244 and 750 / 750 = 1 wins, plus 0.01, giving 1.1344 and a
    // picture of about 1513 x 851.
    const float c = 1500.0f / 1334.0f + 0.01f;
    EXPECT_FLOAT_EQ(f->cur_factor, c);
    glm::vec2 size = engine::RectTransform::Of(f->sceneObject())->sizeDelta();
    EXPECT_FLOAT_EQ(size.x, c * 1334.0f);
    EXPECT_FLOAT_EQ(size.y, c * 750.0f);

    // 1600 x 800 already covers 1500 x 750, so the factor is exactly 1: the extra percent is added
    // only when the picture has to grow.
    AdjustFullScreen* big = Fitter(AdjustFullScreen::_Mode::Ratio, {1600, 800});
    EXPECT_EQ(big->cur_factor, 1.0f);
    EXPECT_EQ(engine::RectTransform::Of(big->sceneObject())->sizeDelta(), glm::vec2(1600, 800));
}

TEST_F(FitterTest, RatioImageNeedsASimpleImageWithASprite) {
    engine::DeviceFacts::SetRelTimeResolution({2000, 1000});
    engine::RectSprite sprite("bg", {1000, 400});
    AdjustFullScreen* sliced = Fitter(AdjustFullScreen::_Mode::RatioImage, {300, 200}, [&](SceneObject* o) {
        auto* image = o->AddComponent<engine::UiImage>();
        image->sprite = &sprite;
        image->type = engine::UiImage::Type::Sliced;
    });
    EXPECT_TRUE(sliced->dirty);
    EXPECT_EQ(engine::RectTransform::Of(sliced->sceneObject())->sizeDelta(), glm::vec2(300, 200));

    // The sprite's 1000 x 400 decides, not the rectangle's 300 x 200, which would have asked for
    // 1500 / 300 = 5.
    AdjustFullScreen* simple = Fitter(AdjustFullScreen::_Mode::RatioImage, {300, 200},
                                      [&](SceneObject* o) { o->AddComponent<engine::UiImage>()->sprite = &sprite; });
    EXPECT_FALSE(simple->dirty);
    // Height matched: 750 / 400, then the width needs 1500 / 1000 = 1.5 < 1.875, so 1.875 stays.
    EXPECT_FLOAT_EQ(simple->cur_factor, 750.0f / 400.0f + 0.01f);

    // A fitter marked dirty fits when it is next enabled.
    SceneObject* o = sliced->sceneObject();
    o->GetComponent<engine::UiImage>()->type = engine::UiImage::Type::Simple;
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_FALSE(sliced->dirty);
    EXPECT_FLOAT_EQ(sliced->cur_factor, 750.0f / 400.0f + 0.01f);
}

TEST_F(FitterTest, ADelayedFitterFitsOneFrameLater) {
    engine::DeviceFacts::SetRelTimeResolution({2000, 1000});
    SceneObject* o = SceneObject::Create("Late", ScalerAdjust::Inst()->UIRoot()->transform());
    o->SetActive(false);
    o->AddComponent<engine::RectTransform>()->SetSizeDelta({10, 10});
    auto* f = o->AddComponent<AdjustFullScreen>();
    // Has to be set before the object is enabled, since enabling is the moment at which the fitter
    // chooses between acting and waiting.
    f->_delayExecute = true;
    o->SetActive(true);
    EXPECT_EQ(engine::RectTransform::Of(o)->sizeDelta(), glm::vec2(10, 10));
    Frame();
    Frame();
    EXPECT_EQ(engine::RectTransform::Of(o)->sizeDelta(), glm::vec2(1502, 752));
}

TEST_F(FitterTest, FollowerIsPulledBackInsideTheScreen) {
    engine::DeviceFacts::SetRelTimeResolution({1334, 750});
    AdjustFullScreen* target = Fitter(AdjustFullScreen::_Mode::Strech, {100, 100});
    struct Case {
        float x;
        float expected;
    };
    // Half the screen is 667 and half the follower 100, so x is held within 667 - 100 = 567 on
    // either side; 100 lies inside and stays. Vertically 40 + 25 is far below 375, so y never
    // moves.
    for (const Case& c : {Case{700, 567}, Case{-700, -567}, Case{100, 100}}) {
        SceneObject* o = SceneObject::Create("Follower", ScalerAdjust::Inst()->UIRoot()->transform());
        o->SetActive(false);
        auto* rt = o->AddComponent<engine::RectTransform>();
        rt->Set(glm::vec2(0.5f), glm::vec2(0.5f), glm::vec2(0.5f), {c.x, 40}, {200, 50});
        o->AddComponent<YarvGame::AdjustPos>()->followTarget = target;
        o->SetActive(true);
        o->GetComponent<YarvGame::AdjustPos>()->SetPos(1.0f);
        EXPECT_FLOAT_EQ(rt->anchoredPosition().x, c.expected) << c.x;
        EXPECT_FLOAT_EQ(rt->anchoredPosition().y, 40.0f);
    }
    // The followers of earlier passes still exist, and each one has entered itself in the target's
    // list.
    EXPECT_EQ(target->sonList.size(), 3u);
}

TEST_F(FitterTest, VideoFitsOnceAtItsOwnAspect) {
    // The video is measured against the screen size, so this test sets Screen where the other
    // fitter tests set DeviceFacts.
    engine::Screen::SetSize(2340, 1080);
    SceneObject* o = SceneObject::Create("Video", ScalerAdjust::Inst()->UIRoot()->transform());
    o->AddComponent<engine::RectTransform>()->SetSizeDelta({1334, 750});
    auto* video = o->AddComponent<YarvGame::AdjustVideo>();
    video->DoAlign();
    ASSERT_TRUE(video->isSet());
    // 1334/750 is narrower than 2340/1080: width := 750 / 1080 * 2340.
    const float width = 750.0f / 1080.0f * 2340.0f;
    glm::vec2 size = engine::RectTransform::Of(o)->rect().size();
    EXPECT_FLOAT_EQ(size.x, width);
    EXPECT_FLOAT_EQ(size.y, width * 750.0f / 1334.0f);
    // The size is spoiled on purpose: a second alignment that did any work would replace 10 x 10.
    engine::RectTransform::Of(o)->SetSizeDelta({10, 10});
    video->DoAlign();
    EXPECT_EQ(engine::RectTransform::Of(o)->sizeDelta(), glm::vec2(10, 10)) << "a second call sizes nothing";

    // Created without a parent, so there is no canvas scaler above it to take the size from.
    SceneObject* loose = SceneObject::Create("Loose");
    loose->AddComponent<engine::RectTransform>();
    engine::ScopedLogCapture cap;
    loose->AddComponent<YarvGame::AdjustVideo>()->DoAlign();
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "!!!!Can't find CanvasScaler!!!!"));
}

}  // namespace
