// The resource-update panel with its real video: prepared from the package, played, paused under a
// message box and let go with the panel.

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/resource/LocalResources.h"
#include "audio/install/Install.h"
#include "audio/video/YarvVideoCtrl.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/video/VideoPlayer.h"
#include "startup/panels/UIResUpdateCtrl.h"
#include "startup/panels/UI_MessageBox.h"
#include "tests/startup/PanelFixture.h"
#include "tests/support/TempDir.h"
#include "ui/panel/PanelManager.h"

namespace {

using YarvGame::StartUp::UI_MessageBox_Manager;
using YarvGame::StartUp::UIResUpdateCtrl;

// Drives the update panel through the whole life of its video inside the panel fixture, with a
// temporary folder as the installed package. SetUp points the platform's paths there and installs
// audio before the test creates the panel; TearDown resets the bundle paths so that a later test
// does not build addresses on a folder that is gone.
class PanelVideoTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        engine::PlatformInfo info = *engine::Platform::Info();
        info.packagePath = info.streamingAssetsPath = package.str();
        engine::Platform::Set(info);
        // Has to follow Platform::Set: the address checked below must be built on the temporary
        // folder, not on paths worked out earlier.
        YarvGame::AssetBundleModule::AssetBundleFileManager::ResetPathsForTests();
        package.Write("Android/login_bg.mp4", R"({"length": 30, "frameRate": 30})");
        audio::Install();
    }
    void TearDown() override {
        PanelTest::TearDown();
        YarvGame::AssetBundleModule::AssetBundleFileManager::ResetPathsForTests();
    }
    testsupport::TempDir package{"yarv-panel-video"};
    engine::ScopedLogCapture log;
};

TEST_F(PanelVideoTest, TheUpdatePanelPlaysItsVideoPausesItUnderABoxAndLetsItGoOnClose) {
    UIResUpdateCtrl::SetShowMode(true);
    UIResUpdateCtrl* ctrl = nullptr;
    // The lambda captures ctrl by reference and the assertion right after reads it, so the
    // creation callback has to run before CreatePanel returns.
    LuaFramework::PanelManager::CreatePanel(
        UIResUpdateCtrl::kPanelPath, [&](engine::SceneObject* panel) { ctrl = panel->GetComponent<UIResUpdateCtrl>(); },
        true);
    ASSERT_NE(ctrl, nullptr);
    auto* video = ctrl->sceneObject()->GetComponentInChildren<YarvGame::Audio::YarvVideoCtrl>();
    ASSERT_NE(video, nullptr);
    engine::VideoPlayer* player = video->GetVideoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->url(), package.str() + "/Android/login_bg.mp4");
    auto* texture = YarvGame::LocalResources::Load<engine::RenderTexture>("TimelineMovieRT");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(video->GetRawImage()->texture.Get(), texture);
    Frame();  // prepared: the panel plays
    EXPECT_TRUE(log->Contains("资源更新加载界面，播放视频OK"));
    Frame();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(texture->IsCreated());

    ctrl->SetVideoVolume(0, 0.5f);
    EXPECT_FLOAT_EQ(player->GetDirectAudioVolume(0), 0.5f);
    UI_MessageBox_Manager::GetInst()->ShowMessageBox_OK("", "box", {});
    EXPECT_FALSE(player->isPlaying());
    UI_MessageBox_Manager::GetInst()->CloseUI();
    EXPECT_TRUE(player->isPlaying());

    // Taken as a difference, because preparing the video may already have released the texture.
    // The texture comes from LocalResources and is read again after the panel is destroyed; ctrl,
    // video and player must not be used from there on.
    const int32_t releases = texture->releaseCount();
    engine::DestroyImmediate(ctrl->sceneObject());
    EXPECT_EQ(texture->releaseCount(), releases + 1);
    EXPECT_FALSE(texture->IsCreated());
}

}  // namespace
