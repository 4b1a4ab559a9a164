// The scripts' level downloads behind the resource-update panel, against the test web server, and the
// download-mode chooser's window.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "startup/leveldownload/ChangeDownloadModeGUI.h"
#include "startup/leveldownload/UIDownloadResManager.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Screen.h"
#include "tests/assets/download/DownloadTestEnv.h"
#include "tests/support/ManualClock.h"
#include "tests/support/nginx/NginxServer.h"
#include "tools/startuppanels/StartUpPanelTemplates.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/panel/PanelManager.h"
#include "ui/root/UIManager.h"

namespace {

using engine::LogLevel;
using YarvGame::AssetBundleModule::DownloadStepCacheManager;
using YarvGame::AssetBundleModule::UIDownloadResManager;

// What the panel shows of the downloaded size, read from a script: -1 without a panel.
struct PanelProbe {
    // The value -1 matches no real byte total, so a comparison with the expected size also fails
    // when the panel has already closed.
    static double DownloadedSize() {
        auto* ctrl = UIDownloadResManager::uiResUpdateCtrl();
        return ctrl ? double(ctrl->hasDownSize) : -1.0;
    }
};

}  // namespace

// Only the probe's static function is exposed to scripts. SetUp calls PublishClasses before any
// test script uses the name given here.
YARV_LUA_PUBLISH(LevelDownloadTest_PanelProbe) {
    engine::LuaClass<PanelProbe>("LevelDownloadPanelProbe").Static("DownloadedSize", &PanelProbe::DownloadedSize);
}

namespace {

// The download manager is driven through static functions, so what one test leaves in it would
// reach the next. The fixture therefore resets it both before and after each test.
class LevelDownloadTest : public dltest::DownloadEnv {
protected:
    void SetUp() override {
        DownloadEnv::SetUp();
        engine::Screen::SetSize(1280, 720);
        YarvGame::UI::BuiltInCanvas::Register();
        YarvGame::StartUp::StartUpPanelTemplates::RegisterBuiltIn();
        UIDownloadResManager::Reset();
        lua.PublishClasses();
        // The ids are kept in call order, so a test can check how often the end function ran and
        // with which group. Sort order 77 differs from the 60 an opened panel shows in the range
        // test, which makes the change recognisable.
        lua.DoString(R"(
            ended = {}
            function onEnd(id)
                ended[#ended + 1] = id
                -- Acts only on an open panel: shows the panel was still there when the end function ran.
                UIDownloadResManager.SetSortLayer('Default', 77)
            end
        )");
    }
    // The manager is reset while the lua member still exists, because gtest destroys the fixture
    // only after TearDown. The base class is torn down last, mirroring SetUp.
    void TearDown() override {
        UIDownloadResManager::Reset();
        LuaFramework::PanelManager::Clear();
        YarvGame::UIManager::Reset();
        engine::Screen::Reset();
        DownloadEnv::TearDown();
    }
    engine::LuaFunction End() { return lua.GetFunction("onEnd"); }
    // Lua arrays start at 1, so Ended(1) is the first call. The element is copied to the global
    // `picked` because it is then read back by that name.
    int Ended(int index) {
        lua.DoString("picked = ended[" + std::to_string(index) + "]");
        return int(lua.GetPath("picked").AsNumber());
    }
    size_t EndCount() {
        lua.DoString("count = #ended");
        return size_t(lua.GetPath("count").AsNumber());
    }
    // maxFrames bounds the wait, so a download that never finishes fails the test instead of
    // hanging it.
    bool RunUntil(const std::function<bool()>& done, int maxFrames) { return RunUpdaterUntil(clock_, done, maxFrames); }

    // Declared before lua, so it is constructed first and destroyed after the script state.
    testsupport::ScopedManualClock clock_;
    engine::LuaState lua;
};

TEST_F(LevelDownloadTest, ALevelWithNothingToDownloadEndsAtOnceAndClosesThePanelAfterTheEndFunction) {
    YarvGame::AssetBundleModule::DownloadErrorEntityManager::Instance().Clear();
    // No updater frame runs between this call and the count below, so the end function has to be
    // called within the call itself.
    UIDownloadResManager::OpenResUpdateByLua(3, true, End());
    ASSERT_EQ(EndCount(), 1u);
    EXPECT_EQ(Ended(1), 4) << "the updater's group id: the level + 1";
    // The stored level is the requested 3, while the end function received the group id 4. The two
    // numbers must not be mixed up.
    EXPECT_EQ(DownloadStepCacheManager::GetCacheDownloadLevel(), 3);
    EXPECT_EQ(UIDownloadResManager::uiResUpdateCtrl(), nullptr) << "closed";
    EXPECT_FALSE(UIDownloadResManager::isStartDownload());
    EXPECT_EQ(UIDownloadResManager::curDownloadLevel(), 0);
    // The panel's canvas was set by the end function, so the panel was open then; it goes at the end of
    // the frame.
    engine::SceneObject* panel = engine::SceneObject::Find("UI_ResUpdate_Panel(Clone)");
    // The object may carry the plain template name instead of the one with the clone suffix, so
    // both are tried.
    if (!panel) panel = engine::SceneObject::Find("UI_ResUpdate_Panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_EQ(panel->GetComponent<engine::Canvas>()->sortingOrder, 77);
    // The panel manager has already dropped the panel although its scene object was just found.
    // Closing takes effect in the bookkeeping first, and the object follows.
    EXPECT_EQ(LuaFramework::PanelManager::OpenPanelCount(), 0u);

    // A lower level later never lowers the stored one.
    UIDownloadResManager::OpenResUpdateByLua(1, true, End());
    // With 3 stored and 1 requested, the larger value stays. The end function still runs for the
    // lower level, which brings the count to 2.
    EXPECT_EQ(DownloadStepCacheManager::GetCacheDownloadLevel(), 3);
    EXPECT_EQ(EndCount(), 2u);
}

TEST_F(LevelDownloadTest, ARangeWithNothingLeavesThePanelOpenAndLateCallbacksChangeNothing) {
    engine::ScopedLogCapture cap;
    UIDownloadResManager::OpenResUpdateByLua(2, 5, false, End(), false);
    EXPECT_TRUE(cap->Contains(LogLevel::Normal, "[资源更新模块]没有L2-L5的任何资源下载"));
    // Unlike the single-level call with nothing to download, this range call neither runs the end
    // function nor closes the panel.
    EXPECT_EQ(EndCount(), 0u);
    auto* ctrl = UIDownloadResManager::uiResUpdateCtrl();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->GetState(), YarvGame::StartUp::UIResUpdateStateEnum::ResUpdating);
    EXPECT_EQ(ctrl->sceneObject()->GetComponent<engine::Canvas>()->sortingOrder, 60);
    // For a range the current level is its upper bound, 5 for L2-L5.
    EXPECT_EQ(UIDownloadResManager::curDownloadLevel(), 5);

    UIDownloadResManager::CloseResUpdateUI();
    EXPECT_EQ(UIDownloadResManager::uiResUpdateCtrl(), nullptr);
    // Callbacks of a download that was closed meanwhile: still "started", the end runs once; after that,
    // nothing.
    UIDownloadResManager::AssetsUpdateEndCallBack(9);
    EXPECT_EQ(EndCount(), 0u) << "the end function was released with the panel";
    EXPECT_FALSE(UIDownloadResManager::isStartDownload());
    // The download no longer counts as started, so late progress and a second end have to pass
    // without a panel and without a script call.
    UIDownloadResManager::AssetsUpdateCallBack(9, 0.5f, 100, 10, 20);
    UIDownloadResManager::AssetsUpdateEndCallBack(9);
    EXPECT_EQ(EndCount(), 0u);
    // Had closing kept the range's level, the late end would have stored 5 here.
    EXPECT_EQ(DownloadStepCacheManager::GetCacheDownloadLevel(), 0) << "stored at the close's level: 0";
}

TEST_F(LevelDownloadTest, ALevelDownloadsFromTheServerWithItsProgressOnThePanel) {
    testsupport::NginxServer server;
    int64_t total = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "lvl/b" + std::to_string(i) + ".ab";
        // The seeds 7, 8 and 9 and the sizes 20000, 20001 and 20002 make the files distinct, for a
        // total of 60003 bytes. All three records carry level 2, the level the script asks for.
        AddRecord(name, 2, 20000 + i, server.WriteRandomFile("Android/" + name, 20000 + i, uint32_t(i + 7)));
        total += 20000 + i;
    }
    SetDownloadPath({server.BaseUrl()});
    // The end function runs in the frame the last bundle lands in, before the panel closes: what the panel
    // shows then was fed by that frame's progress, however quickly the server answered.
    lua.DoString(R"(
        function onEndWithSize(id)
            shownAtEnd = LevelDownloadPanelProbe.DownloadedSize()
            onEnd(id)
        end
        UIDownloadResManager.OpenResUpdateByLua(2, true, onEndWithSize)
    )");
    // The panel is still open after the script returns, so this download runs over later frames,
    // unlike the level with nothing to fetch.
    ASSERT_NE(UIDownloadResManager::uiResUpdateCtrl(), nullptr);
    ASSERT_TRUE(RunUntil([&] { return EndCount() > 0; }, 3000));
    EXPECT_EQ(int64_t(lua.GetPath("shownAtEnd").AsNumber()), total) << "the panel was fed the downloaded size";
    EXPECT_EQ(Ended(1), 3);
    EXPECT_EQ(DownloadStepCacheManager::GetCacheDownloadLevel(), 2);
    EXPECT_EQ(UIDownloadResManager::uiResUpdateCtrl(), nullptr);
    // Reaching the end function is not enough: each record must also have stopped asking for its
    // download.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Record("lvl/b" + std::to_string(i) + ".ab").NeedDownload());
}

class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Screen::SetSize(1280, 720);
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Screen::Reset();
    }
    // The result points into the list of drawn controls, so use it before the next pass and look
    // it up again afterwards.
    const engine::Gui::Control* Find(engine::Gui::Kind kind, const std::string& text) {
        for (const auto& c : engine::Gui::Drawn())
            if (c.kind == kind && c.text == text) return &c;
        return nullptr;
    }
};

TEST_F(ChooserTest, WithoutCancellingOneCentredOkAndTheTipAndTheWindowStaysWhereItWasDragged) {
    engine::SceneObject* host = engine::SceneObject::Create("ChangeDownloadModeGUI");
    auto* gui = host->AddComponent<YarvGame::AssetBundleModule::ChangeDownloadModeGUI>();
    // (390, 260) is the corner of a 500 by 200 window centred on the screen: (1280 - 500) / 2 =
    // 390 and (720 - 200) / 2 = 260.
    EXPECT_EQ(gui->area.x, 390);
    EXPECT_EQ(gui->area.y, 260);
    int oks = 0;
    gui->SetAction([&] { ++oks; }, nullptr, false);
    engine::Gui::RunPass();
    const auto* window = Find(engine::Gui::Kind::Window, "下载模式选择");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->style.fontSize, 26);
    const auto* ok = Find(engine::Gui::Kind::Button, "确定");
    ASSERT_NE(ok, nullptr);
    // Button positions count from the window's corner: 200 + 100 / 2 = 250, the middle of a
    // 500-wide window.
    EXPECT_EQ(ok->rect.x, 200);
    EXPECT_EQ(ok->rect.y, 150);
    EXPECT_EQ(ok->rect.width, 100);
    EXPECT_EQ(ok->rect.height, 30);
    EXPECT_EQ(ok->style.fontSize, 22);
    EXPECT_EQ(Find(engine::Gui::Kind::Button, "取消"), nullptr);
    EXPECT_NE(Find(engine::Gui::Kind::Label, "是否需要启用ab包更新模式（资源信息不完整，必须要更新！！！）"), nullptr);

    // The drag gives 390 - 40 = 350 and 260 + 15 = 275. The second pass shows that it is applied
    // once, as a repeat would give 310 and 290.
    engine::Gui::Drag(0, -40, 15);
    engine::Gui::RunPass();
    engine::Gui::RunPass();
    EXPECT_EQ(gui->area.x, 350);
    EXPECT_EQ(gui->area.y, 275);
    EXPECT_EQ(Find(engine::Gui::Kind::Window, "下载模式选择")->rect.x, 350);

    // The handle is taken while the object lives, because a raw pointer could not tell later that
    // the object has gone.
    engine::Handle<engine::SceneObject> alive(host);
    engine::Gui::Click("确定");
    engine::Gui::RunPass();
    EXPECT_EQ(oks, 1);
    // The component can still be read here, since its object goes only with the player step below.
    // After that step gui must not be used.
    EXPECT_FALSE(gui->is_show);
    engine::Player::Step(0.02f);
    EXPECT_FALSE(alive) << "closed: its object goes";
    engine::Gui::RunPass();
    EXPECT_TRUE(engine::Gui::Drawn().empty());
}

TEST_F(ChooserTest, WithCancellingBothButtonsAndCancelCallsItsAction) {
    auto* gui = engine::SceneObject::Create("ChangeDownloadModeGUI")
                    ->AddComponent<YarvGame::AssetBundleModule::ChangeDownloadModeGUI>();
    int oks = 0, cancels = 0;
    gui->SetAction([&] { ++oks; }, [&] { ++cancels; }, true);
    engine::Gui::RunPass();
    // With 100-wide buttons, 50 and 350 lie evenly about the window's middle: their centres are
    // 100 and 400, and the mean is 250.
    EXPECT_EQ(Find(engine::Gui::Kind::Button, "确定")->rect.x, 50);
    EXPECT_EQ(Find(engine::Gui::Kind::Button, "取消")->rect.x, 350);
    EXPECT_NE(Find(engine::Gui::Kind::Label, "是否需要启用ab包更新模式"), nullptr);
    engine::Gui::Click("取消");
    engine::Gui::RunPass();
    // Separate counters show that the click reached the cancel action and did not run the other
    // one as well.
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(oks, 0);
}

}  // namespace
