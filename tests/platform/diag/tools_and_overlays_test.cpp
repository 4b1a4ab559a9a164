// The renderer-hiding tools and the frame-rate and download overlays.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Application.h"
#include "engine/log/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Camera.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Screen.h"
#include "platform/diag/DebugOverlays.h"
#include "platform/diag/ProfilerLogic.h"
#include "tests/support/ManualClock.h"

using namespace YarvGame::Device;

namespace {

// Both tools keep their state in static members, so the fixture puts back the profiler data and
// the overlay's settings before and after each test; otherwise a distance or a download list set
// by one test would show in the next. The 1920 by 1080 screen fixes the positions that the drawing
// tests check.
class DiagToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        ProfilerLogic::data = std::make_shared<ProfilerData>();
        GMDebugShowInfo::Reset();
        engine::Screen::SetSize(1920, 1080);
    }
    void TearDown() override {
        GMDebugShowInfo::Reset();
        ProfilerLogic::data = std::make_shared<ProfilerData>();
        engine::World::Reset();
    }
    // Puts the object on the x axis, so that x is its distance from a camera left at the origin.
    engine::Renderer* RendererAt(const char* name, float x) {
        auto* object = engine::SceneObject::Create(name);
        object->transform()->SetPosition({x, 0, 0});
        return object->AddComponent<engine::Renderer>();
    }
    // Finds a label by its exact top edge, the first one drawn winning, and gives null when there
    // is none at that height. The pointer leads into the list of drawn controls, so use it before
    // the next pass.
    static const engine::Gui::Control* LabelAt(float y) {
        for (const auto& c : engine::Gui::Drawn())
            if (c.kind == engine::Gui::Kind::Label && c.rect.y == y) return &c;
        return nullptr;
    }

    testsupport::ScopedManualClock clock;
};

TEST_F(DiagToolsTest, HidingByDistanceSwitchesGatheredRenderersAgainstTheMainCamera) {
    engine::Renderer* near = RendererAt("near", 10);
    engine::Renderer* far = RendererAt("far", 30);
    // Before gathering only the distance is kept.
    ProfilerLogic::HideObjectByDistance(20);
    EXPECT_EQ(ProfilerLogic::data->curDistance, 20);
    EXPECT_TRUE(far->enabled());

    // Without a main camera every gathered renderer stays on.
    ProfilerLogic::GatherAllRenderer();
    ProfilerLogic::HideObjectByDistance(20);
    EXPECT_TRUE(near->enabled());
    EXPECT_TRUE(far->enabled());

    auto* cameraObject = engine::SceneObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<engine::Camera>();
    // Now there is a camera to measure from: 10 is within 20 and stays on, 30 is beyond it and
    // goes off.
    ProfilerLogic::HideObjectByDistance(20);
    EXPECT_TRUE(near->enabled());
    EXPECT_FALSE(far->enabled());
    // A renderer switched off is still found by the next gathering, and Clear brings it back.
    ProfilerLogic::GatherAllRenderer();
    ASSERT_EQ(ProfilerLogic::data->renderers->size(), 2u);
    // Clear has to switch the hidden renderer back on as well as drop the list, or nothing would
    // know of it any more. The list becomes unset, not merely empty.
    ProfilerLogic::Clear();
    EXPECT_TRUE(far->enabled());
    EXPECT_FALSE(ProfilerLogic::data->renderers.has_value());
    EXPECT_EQ(ProfilerLogic::data->curDistance, 0);
}

TEST_F(DiagToolsTest, CurDistanceReadsClampedToTheVisibleDistance) {
    ProfilerData& data = *ProfilerLogic::data;
    data.Init();
    // The raw value is stored and only the reading is clamped, here to 0 to 2000: 2500 reads as
    // 2000 while the field keeps 2500.
    for (auto [stored, read] : std::vector<std::pair<float, float>>{{-5, 0}, {150, 150}, {2500, 2000}}) {
        data.SetCurDistance(stored);
        EXPECT_EQ(data.CurDistance(), read) << stored;
        EXPECT_EQ(data.curDistance, stored);
    }
}

TEST_F(DiagToolsTest, HidingByNameActsOnEveryRootOfTheActiveScene) {
    auto& scenes = engine::SceneManager::Get();
    engine::Scene* scene = scenes.CreateScene("Town");
    scenes.SetActiveScene("Town");
    std::vector<engine::SceneObject*> trees;
    for (const char* root : {"A", "B", "C"}) {
        engine::SceneObject* r = scenes.CreateRoot(*scene, root);
        // C gets no children, so the search must pass over a root without the path; two log lines
        // for three roots show it.
        if (std::string(root) == "C") continue;
        auto* tree = engine::SceneObject::Create("Tree");
        auto* house = engine::SceneObject::Create("House");
        house->transform()->SetParent(r->transform());
        tree->transform()->SetParent(house->transform());
        trees.push_back(tree);
    }
    engine::ScopedLogCapture log;
    ProfilerLogic::HideObjectByName("House/Tree", 1);
    EXPECT_EQ(log->Texts(engine::LogLevel::Normal), (std::vector<std::string>{"找到场景物体", "找到场景物体"}));
    for (auto* t : trees) EXPECT_FALSE(t->activeSelf());
    // 1 hides and 0 shows. The lookup must also reach inactive objects, or the hidden trees could
    // not be brought back.
    ProfilerLogic::HideObjectByName("House/Tree", 0);
    for (auto* t : trees) EXPECT_TRUE(t->activeSelf());
}

TEST_F(DiagToolsTest, SpeedTextsAndDownloadSettings) {
    // The unit changes at exactly 1024 of the one below: 1023 still prints in bytes, and 1048576
    // is 1024 * 1024.
    EXPECT_EQ(GMDebugShowInfo::GetSpeedText(1023), "1023.00B/s");
    EXPECT_EQ(GMDebugShowInfo::GetSpeedText(1024), "1.00KB/s");
    EXPECT_EQ(GMDebugShowInfo::GetSpeedText(1048576), "1.00MB/s");

    // Splitting on # keeps an empty piece, so a##b gives three entries.
    GMDebugShowInfo::SetDownloadSetting("a##b");
    EXPECT_EQ(GMDebugShowInfo::downloadSettingInfo, (std::vector<std::string>{"a", "", "b"}));
    GMDebugShowInfo::SetDownloadSetting("");
    GMDebugShowInfo::SetDownloadSetting(std::nullopt);
    EXPECT_EQ(GMDebugShowInfo::downloadSettingInfo.size(), 3u);
}

TEST_F(DiagToolsTest, DownloadOverlayDrawsOnlyWhileSwitchedOn) {
    auto* info = engine::SceneObject::Create("Debug")->AddComponent<GMDebugShowInfo>();
    engine::Gui::RunPass();
    EXPECT_TRUE(engine::Gui::Drawn().empty());

    GMDebugShowInfo::ShowDownloadLog(true);
    GMDebugShowInfo::SetDownloadSetting("x#y");
    engine::Gui::RunPass();
    const auto& drawn = engine::Gui::Drawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].kind, engine::Gui::Kind::Box);
    EXPECT_EQ(drawn[0].text, "当前正在下载");
    EXPECT_EQ(drawn[0].rect.height, 1080);
    EXPECT_EQ(drawn[0].style.fontSize, 20);
    ASSERT_NE(LabelAt(20), nullptr);
    EXPECT_EQ(LabelAt(20)->text, "下载速度:0.00B/s");
    // No download log and no connection: the heartbeat line sits right below the speed.
    ASSERT_NE(LabelAt(80), nullptr);
    // The heartbeat's top edge is 80 plus 30 for each log line shown, so with none it is 80; the
    // settings follow in steps of 30.
    EXPECT_EQ(LabelAt(80)->text, "心跳延迟:0秒");
    EXPECT_EQ(LabelAt(110)->text, "下载显示:");
    EXPECT_EQ(LabelAt(140)->text, "x");
    EXPECT_EQ(LabelAt(170)->text, "y");
    EXPECT_EQ(info->width, 600);
}

TEST_F(DiagToolsTest, TheDownloadLogShowsTenEntriesInRedAndTheHeartbeatBelowThem) {
    auto* info = engine::SceneObject::Create("Debug")->AddComponent<GMDebugShowInfo>();
    info->SetEnabled(false);  // drawn by hand below, with figures of the test's own
    std::vector<std::string> log;
    for (int i = 0; i < 12; ++i) log.push_back("正在下载资源:f" + std::to_string(i) + ".ab,Level=1");
    struct Drawer : engine::IGuiDrawer {
        std::function<void()> draw;
        void OnGUI() override { draw(); }
    } drawer;
    // 1536 bytes a second is 1.5 * 1024, shown as 1.50KB/s, and a delay of 2500 is shown as 2
    // whole seconds.
    drawer.draw = [&] { info->DrawOverlay(log, 1536, 2500); };
    engine::Gui::AddDrawer(&drawer);
    engine::Gui::RunPass();
    // The drawer is a local object and the GUI was given its address, so it is taken off ahead of
    // the assertions, which can end the function early.
    engine::Gui::RemoveDrawer(&drawer);

    std::vector<std::string> red;
    for (const auto& c : engine::Gui::Drawn())
        if (c.color == engine::Color(1, 0, 0, 1)) red.push_back(c.text);
    EXPECT_EQ(red, std::vector<std::string>(log.begin(), log.begin() + 10));
    EXPECT_EQ(LabelAt(50)->text, log[0]);
    EXPECT_EQ(LabelAt(20)->text, "下载速度:1.50KB/s");
    // Ten lines of 30 starting at 50 end at 350, and the heartbeat comes 30 further down: 80 + 10
    // * 30 = 380.
    ASSERT_NE(LabelAt(380), nullptr);
    EXPECT_EQ(LabelAt(380)->text, "心跳延迟:2秒");
    EXPECT_EQ(LabelAt(380)->color, engine::Color(1, 1, 1, 1)) << "the tint is restored after the log";
}

TEST_F(DiagToolsTest, FrameRateIsTheMeanOfPerFrameRatesOverAnInterval) {
    auto* fps = engine::SceneObject::Create("FPS")->AddComponent<FPSOnGUI>();
    engine::Player::Step(0);
    EXPECT_EQ(fps->fps, 15);
    // Half a second at 20 frames a second, then half at 50: the mean of the rates is 35, not the 35 frames'
    // count over the second would give only by chance.
    for (int i = 0; i < 10; ++i) {
        clock->Advance(0.05);
        engine::Player::Step(0.05f);
        if (i < 9) {
            EXPECT_EQ(fps->fps, 15);
        }
    }
    for (int i = 0; i < 25; ++i) {
        clock->Advance(0.02);
        engine::Player::Step(0.02f);
    }
    // (200 + 1250) / 35 is about 41.43, since each frame counts once with its own rate; dividing
    // 35 frames by the one second would give 35.
    EXPECT_NEAR(fps->fps, (10 * 20.0f + 25 * 50.0f) / 35, 0.05);
    EXPECT_EQ(engine::Application::targetFrameRate(), 30);
    EXPECT_TRUE(fps->sceneObject()->keptAcrossLoads());

    engine::Gui::RunPass();
    ASSERT_EQ(engine::Gui::Drawn().size(), 1u);
    const auto& label = engine::Gui::Drawn()[0];
    EXPECT_EQ(label.rect.x, 910);
    EXPECT_EQ(label.rect.y, 980);
    EXPECT_EQ(label.style.fontSize, 50);
    EXPECT_EQ(label.style.fontStyle, engine::GuiFontStyle::BoldAndItalic);
    // A search pinned to position 0 tests the start of the text only, leaving out the figure that
    // follows.
    EXPECT_EQ(label.text.rfind("<color=#00ff00><size=30>FPS:", 0), 0u);
}

}  // namespace
