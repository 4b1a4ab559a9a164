// Step 1: the splash sequence on the logo panel, its timing, its elements, and what it does when the
// configuration or the panel is missing.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/resource/LocalResources.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/video/VideoPlayer.h"
#include "startup/steps/LogoStep.h"
#include "tests/support/ManualClock.h"
#include "tests/support/images/ImageBytes.h"
#include "tests/support/TempDir.h"
#include "tools/startuppanels/StartUpPanelTemplates.h"

using namespace YarvGame::StartUp;

namespace {

// Plays the splash sequence frame by frame without a real display. SetUp points the platform at a
// temporary package directory and registers the logo canvas, Start writes the configuration there
// and starts the step, and Run advances the player while sampling the curtain. The callbacks bound
// in Start fill shown and ends, which the tests compare with the sampled frames. Some tests call
// SetUp again for each case, and it does not reset shown or ends.
class LogoStep : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        YarvGame::LocalResources::Clear();
        engine::PlatformInfo info;
        info.streamingAssetsPath = package.str();
        info.packagePath = package.str();
        engine::Platform::Set(info);
        engine::Screen::SetSize(2400, 1080);
        YarvGame::LocalResources::Register(UI_Logo_Ctrl::kPanelPath, StartUpPanelTemplates::MakeLogoCanvas());
        // A static flag that outlives the test which destroys the step. Left set, it would keep
        // later sequences from ending their step.
        SubStepShowLogo::hasDestroy = false;
    }
    void TearDown() override {
        engine::World::Reset();
        YarvGame::LocalResources::Clear();
        engine::Screen::Reset();
        engine::Platform::Reset();
    }

    // Step 1 with the configuration given (none: no file), its custom wait, its end counted.
    void Start(
        const char* config, CustomWaitCallBack wait = [] { return true; }) {
        // With a null config nothing is written, but a file from an earlier Start in the same test
        // stays, so a case that needs it absent must remove it first.
        if (config) package.Write(SubStepShowLogo::kConfigFile, config);
        step = std::make_shared<StepShowLogo>();
        logo = std::make_shared<SubStepShowLogo>();
        logo->customWaitCallBack = std::move(wait);
        logo->showOneLogoCallBack = [this](int32_t id) { shown.push_back(id); };
        step->BindSubSteps({logo});
        // May already have fired when Start returns, as it does for an empty list or a failure.
        step->stepEndCallBack = [this] { ++ends; };
        step->Start();
    }
    // Null once the panel is gone, or if it was never made.
    UI_Logo_Ctrl* Ctrl() const {
        engine::SceneObject* panel = logo->Panel();
        return panel ? panel->GetComponent<UI_Logo_Ctrl>() : nullptr;
    }
    // Requires a live panel, as Ctrl is not checked here. An alpha of 0 means the curtain is fully
    // open.
    float Alpha() const { return Ctrl()->m_fadeImage.Get()->color.a; }

    // Per frame at 60 fps until the step ends: the entry shown and the curtain's alpha.
    struct Frame {
        int entry;
        float alpha;
    };
    // Samples before it steps, so the first frame is the state Start left behind and the frame
    // that ends the step is not recorded. The size of the result is therefore the number of steps
    // taken. Entry 0 means that nothing has been shown yet, and maxFrames stops a sequence that
    // never ends.
    std::vector<Frame> Run(int maxFrames) {
        std::vector<Frame> frames;
        for (int i = 0; i < maxFrames && ends == 0; ++i) {
            frames.push_back({shown.empty() ? 0 : shown.back(), Alpha()});
            engine::Player::Step(1.0f / 60);
        }
        return frames;
    }
    // Frames in which `entry` is held clear (the curtain fully open).
    static int ClearFrames(const std::vector<Frame>& frames, int entry) {
        return int(std::count_if(frames.begin(), frames.end(),
                                 [entry](const Frame& f) { return f.entry == entry && f.alpha <= 0.0f; }));
    }
    static int Frames(const std::vector<Frame>& frames, int entry) {
        return int(std::count_if(frames.begin(), frames.end(), [entry](const Frame& f) { return f.entry == entry; }));
    }

    testsupport::TempDir package{"yarv-logo-package"};
    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture capture;
    std::shared_ptr<StepShowLogo> step;
    std::shared_ptr<SubStepShowLogo> logo;
    std::vector<int32_t> shown;
    int ends = 0;
};

TEST_F(LogoStep, EntriesFadeInHoldTheirTimeAndFadeOut) {
    Start(R"([{"id":11,"time":2,"logo_type":1},{"id":12,"time":0,"logo_type":4}])");
    ASSERT_NE(Ctrl(), nullptr);
    auto frames = Run(1000);
    ASSERT_EQ(ends, 1);
    EXPECT_EQ(shown, (std::vector<int32_t>{11, 12}));
    // 0.5 s in, 2 s held, 0.5 s out; the second entry is not held at all.
    EXPECT_NEAR(Frames(frames, 11), 30 + 120 + 30, 6);
    // 2 s at 60 fps is 120 frames. The margin absorbs rounding at the edges of the fades.
    EXPECT_NEAR(ClearFrames(frames, 11), 120, 3);
    // No hold, so only the two fades of 30 frames each remain.
    EXPECT_NEAR(Frames(frames, 12), 60, 6);
    EXPECT_LE(ClearFrames(frames, 12), 2);
    EXPECT_EQ(logo->state, SubStepState::End);
    EXPECT_TRUE(logo->IsPause());
    // The panel is removed by the frame after the end, so one more step is needed before checking.
    engine::Player::Step(1.0f / 60);
    EXPECT_EQ(logo->Panel(), nullptr);
}

TEST_F(LogoStep, AtSixtyFramesASecondAnEntryTakesItsFadesAndHoldToTheFrame) {
    struct Case {
        const char* config;
        // The last fade counts 29 because Run stops before sampling the closed curtain. An entry
        // of 0.5 s thus gives 30 + 30 + 29 = 89 frames, one of 1 s gives 119 and one of 0 s gives
        // 59.
        int frames;  // until the step ends
        int clear;   // of them held with the curtain open
    };
    // 30 frames fading in, the hold, 30 fading out; each part begins on the frame the one before ends, and
    // the step ends on the frame the curtain is closed again.
    for (const Case& c :
         {Case{R"([{"id":1,"time":0.5}])", 30 + 30 + 29, 30}, Case{R"([{"id":1,"time":1}])", 30 + 60 + 29, 60},
          Case{R"([{"id":1,"time":0}])", 30 + 29, 0}}) {
        SCOPED_TRACE(c.config);
        SetUp();
        // SetUp leaves these two alone. A leftover ends of 1 would make Run return at once with no
        // frames.
        ends = 0;
        shown.clear();
        Start(c.config);
        auto frames = Run(1000);
        ASSERT_EQ(ends, 1);
        EXPECT_EQ(int(frames.size()), c.frames);
        EXPECT_EQ(ClearFrames(frames, 1), c.clear);
    }
}

TEST_F(LogoStep, ACustomWaitLongerThanTheEntryHoldsItUntilTheWaitEnds) {
    int asked = 0;
    // Answers false 180 times and true from the 181st call on. Asked once a frame, that is 3 s
    // against the entry's 2 s. The two waits overlap, so the longer one decides: 180 clear frames,
    // not 120 + 180.
    Start(R"([{"id":1,"time":2}])", [&asked] { return ++asked > 180; });
    auto frames = Run(1000);
    ASSERT_EQ(ends, 1);
    EXPECT_NEAR(ClearFrames(frames, 1), 180, 3);
    EXPECT_NEAR(Frames(frames, 1), 30 + 180 + 30, 6);
}

TEST_F(LogoStep, AnEmptyListEndsTheStepWithinItsStart) {
    Start("[]");
    // Checked before any frame is stepped, so the end must have come from within Start.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(shown.empty());
    engine::Player::Step(1.0f / 60);
    EXPECT_EQ(logo->Panel(), nullptr);
    // An empty list is a valid configuration, unlike a missing or malformed one.
    EXPECT_EQ(capture->Count(engine::LogLevel::Error), 0u);
}

TEST_F(LogoStep, AMissingConfigurationOrPanelIsLoggedAndStartUpGoesOn) {
    struct Case {
        const char* what;
        const char* config;
        bool panel;
    };
    // The last case uses a valid empty list, so the missing panel is the only possible cause of
    // its error.
    for (const Case& c : {Case{"no logo_config.json", nullptr, true}, Case{"not JSON", "[{", true},
                          Case{"no panel template", "[]", false}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The package directory is shared by the cases. Removing a file that does not exist is not
        // an error here.
        std::filesystem::remove(package / SubStepShowLogo::kConfigFile);
        // Has to follow SetUp, which registers the panel template again.
        if (!c.panel) YarvGame::LocalResources::Clear();
        // Every case expects the same two messages, so those of the case before must not count.
        capture->Clear();
        ends = 0;
        Start(c.config);
        // The failure still raises the end within Start, which lets start-up carry on without a
        // logo.
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "[Login.Step1]显示logo错误，原因："));
        EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, ",错误码：10101"));
        EXPECT_EQ(logo->Panel(), nullptr);
    }
}

TEST_F(LogoStep, ElementsAreSwitchedOnByTypeAndStayOnForTheEntriesAfter) {
    struct Case {
        LogoType type;
        // What a fresh panel shows for the type. The field texts covers the title, the
        // announcement and the anti-addiction notice, which switch together, while text and image
        // stand for whole layouts. Only FullImage leaves the text layout, and Video plays on top
        // of it.
        bool logo, texts, copyRight, text, image, video;
    };
    const std::vector<Case> cases = {
        {LogoType::ALL, true, true, true, true, false, false},
        {LogoType::YarvLogoAndHealthAnnouncement, true, true, false, true, false, false},
        {LogoType::HealthAnnouncementAndCopyRight, false, true, true, true, false, false},
        {LogoType::YarvLogoOnly, true, false, false, true, false, false},
        {LogoType::HealthAnnouncementOnly, false, true, false, true, false, false},
        {LogoType::None, false, false, false, true, false, false},
        {LogoType::FullImage, false, false, false, false, true, false},
        {LogoType::Video, false, false, false, true, false, true},
    };
    auto* prefab = YarvGame::LocalResources::Load<engine::SceneObject>(UI_Logo_Ctrl::kPanelPath);
    auto on = [](const auto& handle) { return handle.Get()->sceneObject()->activeSelf(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // A new instance for each type, because elements switched on by one entry are not switched
        // off by the next.
        auto* ctrl = engine::Instantiate(prefab)->GetComponent<UI_Logo_Ctrl>();
        LogoConfig config;
        config.logo_type = c.type;
        config.asset = "intro";
        // The elements are already switched when co_show returns, so no frame has to be stepped.
        // The empty callback leaves the background to the panel's own fit.
        ctrl->co_show(config, {});
        EXPECT_EQ(on(ctrl->m_imageLogo), c.logo);
        EXPECT_EQ(on(ctrl->m_textTitle), c.texts);
        EXPECT_EQ(on(ctrl->m_textAnnouncement), c.texts);
        EXPECT_EQ(on(ctrl->m_textAntiAddiction), c.texts);
        EXPECT_EQ(on(ctrl->m_textCopyRight), c.copyRight);
        EXPECT_EQ(ctrl->nodeText.Get()->activeSelf(), c.text);
        EXPECT_EQ(ctrl->nodeImage.Get()->activeSelf(), c.image);
        EXPECT_EQ(ctrl->nodeVideo.Get()->activeSelf(), c.video);
        // The background is the one of the layout shown.
        EXPECT_EQ(ctrl->m_imageBG.Get()->transform()->parent()->sceneObject(),
                  c.image ? ctrl->nodeImage.Get() : ctrl->nodeText.Get());
    }

    // One panel through several entries: what was switched on stays on.
    auto* ctrl = engine::Instantiate(prefab)->GetComponent<UI_Logo_Ctrl>();
    LogoConfig only;
    only.logo_type = LogoType::YarvLogoOnly;
    ctrl->co_show(only, {});
    only.logo_type = LogoType::HealthAnnouncementOnly;
    only.copy_right = "© 2026";
    ctrl->co_show(only, {});
    // On a fresh panel HealthAnnouncementOnly leaves the logo off. It is on here only because the
    // first entry switched it on.
    EXPECT_TRUE(on(ctrl->m_imageLogo));
    EXPECT_TRUE(on(ctrl->m_textAnnouncement));
    EXPECT_FALSE(on(ctrl->m_textCopyRight));
    EXPECT_EQ(ctrl->m_textCopyRight.Get()->text(), "© 2026");
}

TEST_F(LogoStep, AVideoEntryPlaysItsClipFromTheBuiltInResources) {
    // Created and registered by hand, so the test owns the clip and must unregister and delete it
    // once the sequence has finished with it.
    auto* clip = new engine::VideoClip("intro", {});
    engine::Object::Register(*clip, engine::ObjectOrigin::Asset);
    YarvGame::LocalResources::Register("intro", clip);
    Start(R"([{"id":5,"logo_type":7,"asset":"intro","time":0}])");
    // Looked up before Run, while the entry is on screen and the panel still exists.
    auto* player = Ctrl()->nodeVideo.Get()->GetComponentInChildren<engine::VideoPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->clip.Get(), clip);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(Ctrl()->nodeText.Get()->activeSelf());
    Run(1000);
    EXPECT_EQ(ends, 1);
    engine::Object::Unregister(*clip);
    delete clip;
}

TEST_F(LogoStep, TheBackgroundComesFromThePackageAndABrokenOneOnlyLosesItsImage) {
    // The bytes are copied by iterator range, since PNG data contains zeros that would cut short a
    // string built from a plain pointer.
    const std::vector<uint8_t> png = testsupport::EncodePng(8, 4);
    package.Write("bg.png", std::string(png.begin(), png.end()));
    package.Write("broken.png", "\x89PNG\r\n\x1a\nnot really");
    Start(R"([{"id":1,"logo_type":6,"logo_bg":"bg.png","time":0},{"id":2,"logo_bg":"broken.png","time":0}])");
    // Examined before any frame runs, while the first entry is still the one shown.
    engine::UiImage* bg = Ctrl()->m_imageBG.Get();
    auto* sprite = dynamic_cast<engine::TextureSprite*>(bg->sprite.Get());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->name(), "bg.png");
    // The sprite spans the whole 8 by 4 texture.
    EXPECT_EQ(sprite->rect, glm::vec4(0.0f, 0.0f, 8.0f, 4.0f));
    EXPECT_EQ(sprite->pivot, glm::vec2(0.0f));
    EXPECT_EQ(bg->color, glm::vec4(1.0f));
    Run(1000);
    // The second entry is still shown and the step still ends: a background that cannot be decoded
    // costs an error with code 10102, not the entry.
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, "broken.png"));
    EXPECT_TRUE(capture->Contains(engine::LogLevel::Error, ",错误码：10102"));
}

TEST_F(LogoStep, TheBackgroundFillsTheScreenKeepingItsAspect) {
    auto* ctrl = engine::Instantiate(YarvGame::LocalResources::Load<engine::SceneObject>(UI_Logo_Ctrl::kPanelPath))
                     ->GetComponent<UI_Logo_Ctrl>();
    auto* rect = engine::RectTransform::Of(ctrl->m_imageBG.Get()->sceneObject());
    struct Case {
        int w, h;
        glm::vec2 size;
    };
    // The larger of the two axis ratios scales the 1920 by 1080 image. At 2400 by 1080 that is
    // max(1.25, 1), giving 2400 by 1350 with the height overflowing. At 1440 by 1080 it is
    // max(0.75, 1), so the size stays and the width overflows.
    for (const Case& c : {Case{2400, 1080, {2400.0f, 1350.0f}}, Case{1440, 1080, {1920.0f, 1080.0f}},
                          Case{1920, 1080, {1920.0f, 1080.0f}}}) {
        SCOPED_TRACE(c.w);
        engine::Screen::SetSize(c.w, c.h);
        // AlignBG changes the size it works from, so each case starts again from the image's own
        // size.
        rect->SetSizeDelta({1920.0f, 1080.0f});
        ctrl->AlignBG(rect);
        EXPECT_FLOAT_EQ(rect->rect().width, c.size.x);
        EXPECT_FLOAT_EQ(rect->rect().height, c.size.y);
    }

    // The owner's fit replaces it.
    engine::Transform* fitted = nullptr;
    AlignBGCallBack fit = [&fitted](engine::Transform* t, engine::SceneObject*) { fitted = t; };
    LogoConfig config;
    // With a callback given, co_show hands it the background's transform.
    ctrl->co_show(config, fit);
    EXPECT_EQ(fitted, ctrl->m_imageBG.Get()->transform());
}

TEST_F(LogoStep, AfterTheModuleIsDestroyedTheSequenceEndsWithoutTouchingTheStep) {
    Start(R"([{"id":1,"time":0}])");
    // Sets the static hasDestroy while the sequence is still in its first fade.
    step->OnDestroy();
    EXPECT_TRUE(SubStepShowLogo::hasDestroy);
    // Far more than the 59 frames this entry needs, so ends staying at 0 cannot come from stopping
    // too early.
    Run(200);
    EXPECT_EQ(ends, 0);
    // The panel is left in place as well, so the end of the sequence neither raises the callback
    // nor cleans up.
    EXPECT_NE(logo->Panel(), nullptr);
}

}  // namespace
