// The debug panel: what opening, hiding and disabling it restore, the page it shows, and its button.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/android/AndroidBridge.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Screen.h"
#include "platform/device/DeviceTool.h"
#include "platform/diag/DebugSetting.h"
#include "platform/profiler/DMProfiler.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::Device;

namespace {

// Builds a debug panel with stand-alone widgets under an inactive root, then checks what it copies
// between those widgets and the render pipeline asset, DeviceTool, DMProfiler and ProfilerLogic. A
// test sets the shared figures first, calls Open to activate the root and run a zero-length frame,
// and from then on widget changes reach the panel. Frame moves the manual clock and the player
// together, which makes the timed page text repeatable. The figures live in statics that outlast a
// test, so ResetAll runs on both sides of it.
class DebugPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        engine::Screen::SetSize(1920, 1080);
        auto& asset = engine::RenderPipelineAsset::Current();
        asset.renderScale = 0.8f;
        asset.msaaSampleCount = 4;

        root = engine::SceneObject::Create("Debug");
        // Kept inactive while the fields below are filled in, so the panel is first enabled by
        // Open, with its widgets in place and with whatever values the test has set by then.
        root->SetActive(false);
        canvas = root->AddComponent<engine::Canvas>();
        panel = root->AddComponent<DebugSetting>();
        panel->canvas = canvas;
        auto child = [&](const char* name) {
            auto* o = engine::SceneObject::Create(name);
            o->transform()->SetParent(root->transform());
            return o;
        };
        slider = child("Slider")->AddComponent<engine::Slider>();
        // The low end matters beyond clamping: a slider that was not loaded from the asset shows
        // 0.1, which the page test expects in the label.
        slider->SetRange(0.1f, 1.0f);
        panel->renderScaleSlider = slider;
        panel->renderScaleText = child("ScaleText")->AddComponent<engine::RichText>();
        panel->mainText = child("MainText")->AddComponent<engine::RichText>();
        page = child("Page")->AddComponent<engine::Dropdown>();
        page->AddOptions(std::vector<std::string>{"rendering", "memory", "battery"});
        panel->dropdown = page;
        view = child("View")->AddComponent<engine::Dropdown>();
        view->AddOptions(std::vector<std::string>{"none", "draw", "over-light"});
        panel->checkViewBtn = view;
        msaa = child("MSAA")->AddComponent<engine::Dropdown>();
        // The panel works with the position in this list, not the number shown: position 2 stands
        // for 4 samples and position 3 for 8.
        msaa->AddOptions(std::vector<std::string>{"1", "2", "4", "8"});
        panel->MSAABtn = msaa;
        for (auto* t : {&panel->toggleScene, &panel->toggleCharacter, &panel->toggleEffect, &panel->toggle3DUI})
            *t = child("Toggle")->AddComponent<engine::Toggle>();
        body = child("Body");
        // Starts hidden, so the first OnClickDebugSetting shows the body and the second hides it.
        body->SetActive(false);
        panel->debugPanel = body;
    }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        engine::World::Reset();
        engine::RenderPipelineAsset::Reset();
        engine::android::JavaClass::Reset();
        engine::Platform::Reset();
        DMProfiler::Reset();
        DeviceTool::Reset();
        // A new object instead of a cleared one, so flags and distances are back at their defaults
        // whatever the last test did to them.
        ProfilerLogic::data = std::make_shared<ProfilerData>();
    }
    void Open() {
        root->SetActive(true);
        engine::Player::Step(0);  // its first frame subscribes the slider and the selectors
    }
    void Frame(float dt) {
        // The clock goes first, so code that reads the time during the step already sees the later
        // value.
        clock->Advance(dt);
        engine::Player::Step(dt);
    }
    std::string Page() { return panel->mainText->text(); }

    testsupport::ScopedManualClock clock;
    engine::SceneObject* root = nullptr;
    engine::SceneObject* body = nullptr;
    engine::Canvas* canvas = nullptr;
    DebugSetting* panel = nullptr;
    engine::Slider* slider = nullptr;
    engine::Dropdown* page = nullptr;
    engine::Dropdown* view = nullptr;
    engine::Dropdown* msaa = nullptr;
};

// The same click handler both shows and hides. Edits made in between go straight to the asset, so
// the final checks prove that the values seen on showing were remembered and written back.
TEST_F(DebugPanelTest, ShowingTakesTheAssetsSettingsAndHidingPutsThemBack) {
    Open();
    panel->OnClickDebugSetting();
    EXPECT_TRUE(body->activeSelf());
    EXPECT_EQ(msaa->value(), 2);
    EXPECT_FLOAT_EQ(slider->value(), 0.8f);

    slider->SetValue(0.5f);
    msaa->SetValue(3);
    auto& asset = engine::RenderPipelineAsset::Current();
    EXPECT_FLOAT_EQ(asset.renderScale, 0.5f);
    EXPECT_EQ(asset.msaaSampleCount, 8);
    // Set while the panel is shown; the position in the view list is passed on unchanged as
    // checkViewType.
    view->SetValue(2);
    EXPECT_EQ(DMProfiler::checkViewType, 2);

    panel->OnClickDebugSetting();
    EXPECT_FALSE(body->activeSelf());
    EXPECT_FLOAT_EQ(asset.renderScale, 0.8f);
    EXPECT_EQ(asset.msaaSampleCount, 4);
}

// Disables the root while the body is still showing, without the second click that would normally
// hide it, so the clean-up has to come from disabling alone.
TEST_F(DebugPanelTest, DisablingRestoresTheDialogScaleTheViewAndTheRenderers) {
    DeviceTool::DialogRTScale = 0.75f;
    Open();
    view->SetValue(1);
    // Changed after Open on purpose: getting 0.75 back shows that the scale is remembered on
    // enabling, not read when the panel is disabled.
    DeviceTool::DialogRTScale = 0.5f;
    // Any non-zero distance would do; it makes the reset to 0 visible.
    ProfilerLogic::data->curDistance = 300;
    panel->OnClickDebugSetting();
    root->SetActive(false);
    EXPECT_EQ(DeviceTool::DialogRTScale, 0.75f);
    EXPECT_EQ(view->value(), 0);
    EXPECT_EQ(DMProfiler::checkViewType, 0);
    EXPECT_FALSE(panel->isShowDebug);
    EXPECT_FALSE(body->activeSelf());
    EXPECT_EQ(ProfilerLogic::data->curDistance, 0);
    // The toggles no longer flip the shared flags.
    panel->toggleScene->SetIsOn(false);
    EXPECT_TRUE(ProfilerLogic::data->sceneRendering);
}

TEST_F(DebugPanelTest, ThePagesAreRebuiltOnceASecondFromTheFigures) {
    DMProfiler::m_fCurFPS = 30;
    // The two ratios are stored in the opposite order to the page: 0.5 belongs to the unused
    // lights and 1.0 to all lights, which the page prints as 1/0.5.
    DMProfiler::cameraProfileDatas[0] = {engine::CameraType::Game, 2073600, 1000, 0.5f, 1.0f};
    DMProfiler::visibleLightNum = 6;
    auto& scenes = engine::SceneManager::Get();
    // Sizes go in as bytes and come out in MB. The Lua figure of 12.5 is added to both totals,
    // giving 524.5 and 1036.5, but not to the managed heap's 64 and 128.
    scenes.allocatedMemory = 512ull << 20;
    scenes.reservedMemory = 1024ull << 20;
    scenes.managedHeapUsed = 64ull << 20;
    scenes.managedHeapSize = 128ull << 20;
    DeviceTool::luaMemory = 12.5f;
    DeviceTool::curLowMemoryLevel = "2";
    engine::android::JavaClass::ScriptStaticText("android.os.Build", "HARDWARE", "kirin990");
    engine::PlatformInfo info = *engine::Platform::Info();
    info.graphicsDeviceName = "Mali-G76";
    engine::Platform::Set(info);
    // The battery page derives its figures from these: 3000 at 75 percent makes a full capacity of
    // 4000, 3850 becomes 3.85 volts, 3.85 times -350 is -1347.5, and 4000 / -350 is -11.43 hours.
    // The sign of the current is carried through to both results.
    engine::android::SystemService::ScriptIntProperty("batterymanager", Power::kChargeCounter, 3000);
    engine::android::SystemService::ScriptIntProperty("batterymanager", Power::kCapacityPercent, 75);
    engine::android::SystemService::ScriptIntProperty("batterymanager", Power::kCurrentNow, -350);
    engine::android::StickyBroadcasts::Script({"android.intent.action.BATTERY_CHANGED", {{"voltage", 3850}}});

    Open();
    // Half a second is too early for the first rebuild, so the text is still empty; the next half
    // completes the second.
    Frame(0.5f);
    EXPECT_EQ(Page(), "");
    Frame(0.5f);
    const std::string head = "设备型号：Yarv Reference Phone\nFPS：30";
    EXPECT_EQ(Page(), head +
                          "\n当前分辨率：1920*1080\n当前RenderScale：0.8\nMSAA：_4x"
                          "\n(Game)全部/无效光照片段数：2073600/1000\n(Game)全部/无效光照比率：1/0.5"
                          "\n同屏光源数量：<color=green>6</color>");
    // The body was not opened here, so the slider never took the asset's scale: the label shows
    // the slider's 0.1 while the page shows the asset's 0.8.
    EXPECT_EQ(panel->renderScaleText->text(), "RenderScale:0.1");

    page->SetValue(1);
    // A whole second follows the page change, so the check comes after the next timed rebuild.
    Frame(1.0f);
    EXPECT_EQ(Page(), head +
                          "\n设备内存：4096\n当前使用内存MB：524.5\n申请的总内存MB：1036.5\nMono当前使用MB：64"
                          "\nMono申请总量MB：128\nLua内存：12.5\n当前内存级别：2");
    page->SetValue(2);
    Frame(1.0f);
    EXPECT_EQ(Page(), head +
                          "\nSOC：kirin990\nGPU：Mali-G76\n电池总容量(毫安)：4000\n电压(伏)：3.85\n实时电流(毫安)：-350"
                          "\n实时功率：-1347.5\n满电能玩(小时)：-11.43");

    page->SetValue(0);
    // The counts sit on both sides of each colour change: green up to 6, yellow for 7 and 8, red
    // and enlarged at 9.
    const std::vector<std::pair<int, std::string>> lights{{6, "<color=green>6</color>"},
                                                          {7, "<color=yellow>7</color>"},
                                                          {8, "<color=yellow>8</color>"},
                                                          {9, "<color=red><size=50>9</size></color>"}};
    for (const auto& [count, shown] : lights) {
        DMProfiler::visibleLightNum = count;
        Frame(1.0f);
        EXPECT_TRUE(Page().ends_with("\n同屏光源数量：" + shown)) << Page();
    }
}

TEST_F(DebugPanelTest, TheButtonHidesAndShowsTheCanvas) {
    Open();
    engine::Gui::RunPass();
    ASSERT_EQ(engine::Gui::Drawn().size(), 1u);
    // Used only until the next pass; the later checks call Drawn() again because each pass draws
    // the button anew.
    const auto& button = engine::Gui::Drawn()[0];
    EXPECT_EQ(button.kind, engine::Gui::Kind::Button);
    EXPECT_EQ(button.rect.x, 1620);
    EXPECT_EQ(button.rect.y, 200);
    EXPECT_EQ(button.text, "隐藏调试UI");
    // The click is answered during the next pass. The label is read after one further pass, when
    // the button has been drawn from the new canvas state.
    engine::Gui::Click("隐藏调试UI");
    engine::Gui::RunPass();
    EXPECT_FALSE(canvas->enabled());
    engine::Gui::RunPass();
    EXPECT_EQ(engine::Gui::Drawn()[0].text, "显示调试UI");
    engine::Gui::Click("显示调试UI");
    engine::Gui::RunPass();
    EXPECT_TRUE(canvas->enabled());
}

}  // namespace
