/*
 * Checks three start-up pieces through the systems they act on: the loading screen through the
 * engine's upload settings and a Lua table, the server option through a recording sound player,
 * and the installer through the hooks it fills. Each test sets up the receiving side first, then
 * triggers the component and reads the effect from there.
 */
#include "assets/exception/AssetBundleExceptionReceiver.h"
#include "engine/io/Application.h"
#include "engine/ui/Widgets.h"
#include "host/download/DownloadManager.h"
#include "host/frame/AppFacade.h"
#include "host/frame/Base.h"
#include "host/views/SoundID.h"
#include "startup/install/InstallStartUp.h"
#include "startup/panels/LoadingComponents.h"
#include "tests/startup/PanelFixture.h"

namespace {

using YarvGame::StartUp::UI_Loading_Update;
using YarvGame::StartUp::UILoginServerOption;

// Records the ids instead of playing them, so a test can check which sounds were asked for and how
// often.
class Audio : public LuaFramework::Manager, public LuaFramework::ISoundPlayer {
public:
    void PlaySound(int id) override { played.push_back(id); }
    std::vector<int> played;
};

using LoadingTest = paneltest::PanelTest;

TEST_F(LoadingTest, TheLoadingScreenRaisesTheUploadBudgetWhileShownAndRestoresIt) {
    // The starting values 3 and 8 differ from the raised 20 and 40, so the later checks can tell a
    // real restore from settings that never changed.
    engine::Application::SetAsyncUploadTimeSlice(3);
    engine::Application::SetAsyncUploadBufferSize(8);
    // The table must be in place before the component runs, as its frames call Update and hiding
    // it calls Close. The "or 0" covers the first call, when updates is still nil.
    lua->Lua()->DoString(
        "UI_Loading = { Update = function() updates = (updates or 0) + 1 end,"
        " Close = function() closed = true end }");
    engine::SceneObject* screen = engine::SceneObject::Create("UI_Loading");
    screen->AddComponent<UI_Loading_Update>();
    EXPECT_EQ(engine::Application::asyncUploadTimeSlice(), 20);
    EXPECT_EQ(engine::Application::asyncUploadBufferSize(), 40);
    EXPECT_EQ(engine::Application::backgroundLoadingPriority(), engine::ThreadPriority::High);
    Frames(2);
    EXPECT_EQ(lua->Lua()->GetPath("updates").AsNumber(), 2.0);
    // Deactivating the object is enough to restore the budget and call Close; it need not be
    // destroyed.
    screen->SetActive(false);
    EXPECT_EQ(engine::Application::asyncUploadTimeSlice(), 3);
    EXPECT_EQ(engine::Application::asyncUploadBufferSize(), 8);
    EXPECT_EQ(engine::Application::backgroundLoadingPriority(), engine::ThreadPriority::Low);
    EXPECT_TRUE(lua->Lua()->GetPath("closed").AsBool());
}

TEST_F(LoadingTest, AServerOptionPlaysTheClickOnlyWhenSwitchedOn) {
    auto* audio = LuaFramework::AppFacade::Instance().AddManager<Audio>("AudioMgr");
    engine::SceneObject* entry = engine::SceneObject::Create("Server1");
    auto* toggle = entry->AddComponent<engine::Toggle>();
    auto* option = entry->AddComponent<UILoginServerOption>();
    // The lambda drops the new value, so the option has to read the toggle itself: switching on
    // plays 201, switching off plays nothing.
    toggle->onValueChanged.AddListener([option](bool) { option->OnServerOptionToggleClick(); });
    toggle->SetIsOn(true);
    toggle->SetIsOn(false);
    EXPECT_EQ(audio->played, std::vector<int>{201});
}

TEST_F(LoadingTest, TheInstallerGivesTheBoxToTheDownloadsAndItsSilenceToTheReceiver) {
    YarvGame::StartUp::InstallStartUp();
    YarvGame::StartUp::UI_Waiting_Panel_Manager::GetInstance()->Preload();
    // An assertion and not an expectation, because the next line calls the hook and needs it to be
    // set.
    ASSERT_TRUE(YarvGame::StartUpMessageBox::isSilent);
    EXPECT_FALSE(YarvGame::StartUpMessageBox::isSilent());
    // The hook reads the current mode at each call, so its answer turns from false to true without
    // a second install.
    YarvGame::StartUp::UI_MessageBox_Manager::SetMessageBoxSilentModel(true);
    EXPECT_TRUE(YarvGame::StartUpMessageBox::isSilent());

    int retries = 0;
    LuaFramework::DownloadManager::RetryPrompt prompt{"", "retry?", [&] { ++retries; }, {}, {}};
    // Silent mode is still on here, yet the retry prompt opens its box.
    LuaFramework::DownloadManager::ShowMessageBox(prompt);
    ASSERT_NE(BoxPanel(), nullptr);
    EXPECT_EQ(LabelText(BoxPanel()->text_content), "retry?");
    BoxPanel()->btn_ok.Get()->GetComponent<engine::Button>()->Press();
    EXPECT_EQ(retries, 1);
    EXPECT_FALSE(YarvGame::StartUp::UI_MessageBox_Manager::IsShowing());  // the prompt closes itself
}

}  // namespace
