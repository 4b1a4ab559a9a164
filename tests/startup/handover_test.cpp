// The start-up controller's hand-over to the script host: the preload registry, the three waits, the
// close-server notice and step 7; with fixture scripts standing in for the downloaded ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/ui/RichTextAssets.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/lua/LuaLoader.h"
#include "startup/framework/StartUpModule.h"
#include "startup/login/Login.h"
#include "startup/login/SubStepLoginBase.h"
#include "startup/panels/StartUpUIManager.h"
#include "startup/steps/NoticeConfig.h"
#include "tests/startup/ControllerFixture.h"
#include "ui_widgets/richtext/RichTextAssetsCollecter.h"

using namespace YarvGame::StartUp;
using controllertest::ControllerTest;

namespace {

// Main reports readiness; Game.PreloadCustom registers what `preloads` names and finishes it when told.
class HandOverScripts : public LuaFramework::ILuaBundleSource {
public:
    // Read again on each LoadLuaFile call, so it must be set before the hand-over loads Main. When
    // true, a Lua global of the same name is put ahead of the script and PreloadCustom registers
    // 'ScriptAtlas' as unfinished.
    bool holdPreload = false;
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name != "Main") return std::nullopt;
        // Both CommonCSCall and OnGlobalEvent append to the one string calls, so the tests can
        // search it for plain text: record('ShowLoginUI', true) adds "ShowLoginUI,true,;".
        // Counting with select('#', ...) keeps nil arguments, which a length test on the table
        // could drop.
        return std::string(holdPreload ? "holdPreload = true\n" : "") + std::string(R"lua(
calls = ''
local function record(...)
  local t = {...}
  for i = 1, select('#', ...) do
    local v = t[i]
    if type(v) == 'function' then v = 'fn' end
    calls = calls .. tostring(v) .. ','
  end
  calls = calls .. ';'
end
EventManager = { OnGlobalEvent = record }
Game = {
  CommonCSCall = record,
  PreloadCustom = function()
    preloadCalls = (preloadCalls or 0) + 1
    if holdPreload then StartUpController.Instance:SetPreloadState('ScriptAtlas', false) end
  end,
  -- The state closes right after: the call leaves its mark in the native log.
  Clear = function() LuaFramework.LuaHelper.OnCallLuaFunc('Game.Clear', nil) end,
}
function Main() LuaFramework.LuaHelper.GetGameManager():LuaOK() end
)lua");
    }
};

class HandOver : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        engine::RichTextRegistry::Reset();
        // The loader shares this object with the fixture, so a test can still change holdPreload
        // after SetUp has handed it over.
        scripts = std::make_shared<HandOverScripts>();
        LuaFramework::LuaLoader::SetBundleSource(scripts);
        // The four start-up templates; the rich-text one carries its collector.
        engine::SceneObject* tmp = engine::SceneObject::CreateTemplate("PreloadTMPAssets");
        font = std::make_unique<engine::RichTextFontAsset>("GameFont");
        // The collector gets a raw pointer; the font stays owned by the fixture, whose members
        // outlive TearDown.
        tmp->AddComponent<YarvGame::Runtime::Common::RichTextAssetsCollecter>()->cachedFontAssets = {font.get()};
        loader->templates["PreloadTMPAssets"] = tmp;
        for (const char* name : {"ShaderCollectionProxy", "ConfigHolder", "ShaderList"})
            loader->templates[name] = engine::SceneObject::CreateTemplate(name);
        controller = Create(true);  // no chain of its own: the test runs the hand-over
        Frame();
        controller->OnStart();
    }
    void TearDown() override {
        // The registry is shared by all tests in the process. A GameFont left in it would break
        // the test that expects GetFontByName to return null.
        engine::RichTextRegistry::Reset();
        ControllerTest::TearDown();
    }

    // Looked up afresh on each call because the state can go away: after a return to step 2 this
    // gives null. Script dereferences it, so it may be used only while the scripts are up.
    engine::LuaState* Lua() {
        return LuaFramework::AppFacade::Instance().GetManager<LuaFramework::LuaManager>("LuaManager")->Lua();
    }
    void Script(const std::string& code) { Lua()->DoString(code, "test"); }
    // Keeps the order of Events() and the bounds are inclusive, so 107000 and 107500 stay while
    // ids of the other steps drop out.
    std::vector<int> Step7Events() {
        std::vector<int> ids;
        for (int id : Events())
            if (id >= 107000 && id <= 107999) ids.push_back(id);
        return ids;
    }
    Login::Login* LoginStep() { return Login::Login::Inst; }

    // Built with the fixture, before SetUp runs, so it also captures what the controller logs
    // while it is created.
    engine::ScopedLogCapture log;
    std::shared_ptr<HandOverScripts> scripts;
    std::unique_ptr<engine::RichTextFontAsset> font;
    StartUpController* controller = nullptr;
};

TEST_F(HandOver, ReadyScriptsBringTheLoginStepInOrder) {
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    // The login panel has not reported ready yet, and until it does the controller must not be
    // unloaded.
    EXPECT_FALSE(controller->CanUnload());
    Frames(3);
    ASSERT_TRUE(LuaFramework::GameManager::initialize);
    EXPECT_EQ(Lua()->GetPath("preloadCalls").AsNumber(), 1);
    EXPECT_NE(Lua()->GetPath("calls").AsString().find("ShowLoginUI,true"), std::string::npos);
    EXPECT_EQ(LoginStep(), nullptr) << "no login step before the panel reports ready";
    // The rich-text template was installed under the controller.
    EXPECT_NE(YarvGame::Runtime::Common::RichTextAssetsCollecter::GetFontByName("GameFont"), nullptr);

    // Stands in for the real panel's report; this flag is what ends the wait, and the login step
    // is built in the frames that follow.
    Script("StartUpController.Instance:SetLoginUIInitialized(true)");
    Frames(2);
    ASSERT_NE(LoginStep(), nullptr);
    EXPECT_TRUE(controller->CanUnload());
    // Compared as a whole list, so a missing, repeated or reordered event fails, not only an
    // unexpected one.
    EXPECT_EQ(Step7Events(),
              (std::vector<int>{107000, 107010, 107020, 107050, 107060, 107070, 107080, 107090, 107100, 107500}));
    size_t shown = 0;
    for (const auto& line : log->Texts(engine::LogLevel::Normal))
        if (line.find("启动流程到登录显示，耗时:") != std::string::npos) ++shown;
    EXPECT_EQ(shown, 1u);
    ASSERT_NE(LoginStep()->CurrentSubStep(), nullptr);
    // typeid on the dereferenced pointer gives the dynamic type and must match exactly; a class
    // derived from it would fail.
    EXPECT_EQ(typeid(*LoginStep()->CurrentSubStep()), typeid(Login::SubStepInputUserNamePassword));
}

TEST_F(HandOver, AScriptPreloadHoldsTheLoginPanelUntilItIsDone) {
    scripts->holdPreload = true;
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    Frames(3);
    ASSERT_EQ(Lua()->GetPath("preloadCalls").AsNumber(), 1);
    // One long frame: passing time alone must not release the wait while ScriptAtlas is
    // unfinished.
    Frame(2.0f);
    EXPECT_EQ(Lua()->GetPath("calls").AsString().find("ShowLoginUI"), std::string::npos);
    EXPECT_FALSE(controller->CanUnload());
    Script("StartUpController.Instance:SetPreloadState('ScriptAtlas', true)");
    Frames(2);
    EXPECT_NE(Lua()->GetPath("calls").AsString().find("ShowLoginUI,true"), std::string::npos);
    // A name never registered only logs.
    Script("StartUpController.Instance:SetPreloadState('Nope', true)");
    EXPECT_TRUE(
        log->Contains(engine::LogLevel::Error,
                      "SetPreloadState preloadName:Nope,state:True error,m_customPrelodDic not contains Nope."));
}

TEST_F(HandOver, AFailedRichTextTemplateIsLoggedAndTheOverlayStillLoads) {
    // SetUp has already registered the template, so it is taken out here, before the preload that
    // would load it.
    loader->templates.erase("PreloadTMPAssets");
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    Frames(3);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "PreloadTMPAssets"));
    EXPECT_TRUE(LuaFramework::GameManager::initialize) << "the registry completed: the overlay loaded";
    EXPECT_EQ(YarvGame::Runtime::Common::RichTextAssetsCollecter::GetFontByName("GameFont"), nullptr);
}

TEST_F(HandOver, AFirstCloseServerNoticeBuildsNoLoginStepAndLeavingItReturnsToStepTwo) {
    // Must be loaded before the hand-over reaches the notice check. Its type 1 comes back as the
    // last argument in "OnShowNoticeUI,true,1".
    NoticeConfig::Load(std::string(R"([{"type":1,"show":true,"title":"维护","content":"C"}])"));
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    Frames(3);
    EXPECT_EQ(LoginStep(), nullptr);
    EXPECT_TRUE(controller->CanUnload());
    // Kept in a local so that begin and end belong to one vector.
    const std::vector<int> events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), 107090), 0) << "the stopwatch is not stopped";
    // Taken before the jump; a higher number afterwards shows that a new pass was begun.
    const int pass = controller->Pass();
    EXPECT_NE(Lua()->GetPath("calls").AsString().find("OnShowNoticeUI,true,1"), std::string::npos);
    // The scripts leave the notice by going back to step 2.
    Script("StartUpController.Instance:JumpToStep2()");
    Frames(30);
    EXPECT_GT(controller->Pass(), pass);
}

TEST_F(HandOver, ALogoutWhileWaitingForTheLoginPanelEndsTheWait) {
    controller->OnPreloadAssetsEnd();
    controller->Step6End();
    Frames(3);
    ASSERT_FALSE(controller->CanUnload());
    const int pass = controller->Pass();
    // Called while the wait for the panel is still open, which the CanUnload check above makes
    // certain.
    StartUpModule::GotoStep2(nullptr);
    Frames(30);
    EXPECT_TRUE(controller->CanUnload());
    EXPECT_EQ(LoginStep(), nullptr);
    EXPECT_GT(controller->Pass(), pass);
    // The teardown let the scripts clear themselves, then closed their state.
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "OnCallLuaFunc length:>>10"));
    // The length 10 in the line above is that of 'Game.Clear'. The native log has to prove the
    // call, because the Lua string calls is lost with the state.
    EXPECT_EQ(Lua(), nullptr);
    EXPECT_FALSE(LuaFramework::GameManager::initialize);
}

}  // namespace
