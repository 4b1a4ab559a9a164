// The download manager's retry prompt is the start-up's message box, as the installers wire it: OK asks
// the server again, Cancel and the close button deliver nothing.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Widgets.h"
#include "host/download/DownloadManager.h"
#include "startup/install/InstallStartUp.h"
#include "startup/panels/UI_MessageBox.h"
#include "tests/startup/PanelFixture.h"
#include "tests/support/nginx/NginxServer.h"

namespace {

using LuaFramework::DownloadManager;
using YarvGame::StartUp::UI_MessageBox_Manager;

// Joins a loopback server, a download manager and the callback's record of what was delivered, so
// a test can follow one request from failure through the prompt to its answer.
class DownloadPromptTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        YarvGame::StartUp::InstallStartUp();
        // GameManager has to exist by this point, because the result of Find is dereferenced at
        // once.
        manager = engine::SceneObject::Find("GameManager")->AddComponent<DownloadManager>();
    }
    // Frames until `done` holds (bounded); the loopback server answers in real time.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        // Each pass advances game time by 0.02 s but real time by at least 1 ms, so the default
        // bound gives the server 20 s or more to answer.
        for (int i = 0; i < maxFrames; ++i) {
            Frame(0.02f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool BoxShown() { return BoxPanel() != nullptr && UI_MessageBox_Manager::IsShowing(); }
    static void Press(const engine::Handle<engine::SceneObject>& button) {
        button.Get()->GetComponent<engine::Button>()->Press();
    }

    testsupport::NginxServer server;
    DownloadManager* manager = nullptr;
    int calls = 0;
    std::optional<std::string> last;
    // A separate count is kept because the text may be nullopt: calls tells "never called" from
    // "called without a text". The lambda captures the fixture, which must outlive the request.
    DownloadManager::TextCallback Callback() {
        return [this](std::optional<std::string> text) {
            ++calls;
            last = std::move(text);
        };
    }
};

TEST_F(DownloadPromptTest, OkAsksAgainCancelAndCloseDeliverNothing) {
    // late.txt is not on the server yet, so the first request fails and raises the prompt.
    manager->HttpDownload(server.BaseUrl(), "late.txt", Callback(), "网络异常，是否重试？");
    ASSERT_TRUE(RunUntil([&] { return BoxShown(); }));
    EXPECT_EQ(LabelText(BoxPanel()->text_content), "网络异常，是否重试？");
    // The file must be there before OK is pressed, since the press sends the request again.
    server.WriteFile("late.txt", "now here");
    Press(BoxPanel()->btn_ok);
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
    EXPECT_EQ(last, "now here");
    EXPECT_FALSE(UI_MessageBox_Manager::IsShowing()) << "the prompt closes itself";

    for (const char* button : {"cancel", "close"}) {
        SCOPED_TRACE(button);
        calls = 0;
        const int id =
            manager->HttpDownloadReplayFile(server.BaseUrl(), "never.bin", Callback(), "retry?", false, false);
        ASSERT_TRUE(RunUntil([&] { return BoxShown(); }));
        Press(std::string(button) == "cancel" ? BoxPanel()->btn_cancel : BoxPanel()->btn_close);
        // There is no event to wait for when nothing should arrive, so 30 frames, 0.6 s of game
        // time, give a wrong delivery its chance.
        for (int i = 0; i < 30; ++i) Frame(0.02f);
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(UI_MessageBox_Manager::IsShowing());
        manager->CloseCallBack(id);
        EXPECT_EQ(manager->PendingCallbacks(), 0u) << "the answer already forgot the id";
    }
}

}  // namespace
