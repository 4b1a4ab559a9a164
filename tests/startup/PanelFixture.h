/*
 * Sets up and clears the process-wide state that start-up panels use, so that a test can open
 * panels, run frames and read what reached the screen or Lua. SetUp cleans first, installs the
 * resource loader and built-in templates, fetches the UI manager, then brings up language and Lua
 * and runs one frame. Panels get their prefabs through the fake loader, and their script events
 * end up in the Lua string that Calls returns. The scoped clock and config source are members, so
 * they are in place before SetUp and last beyond TearDown.
 */
#pragma once
// A world with the UI root, the start-up panels' templates, a blur profile, bundle strings "B<n>:{0}",
// and a Lua state whose EventManager.OnGlobalEvent and Game.CommonCSCall write their arguments into
// `calls` (the UI root's and clicks' own events left out) ("name,arg,...;"); a function argument is kept as `lastFn`.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "assets/resource/AsyncHandler.h"
#include "assets/resource/IResourceLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/io/Application.h"
#include "engine/io/Platform.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Text.h"
#include "engine/ui/Screen.h"
#include "engine/wiring/Slot.h"
#include "foundation/config/DebugConfig.h"
#include "foundation/language/LanguageModule.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "startup/panels/UI_MessageBox.h"
#include "startup/panels/UI_Waiting_Panel_Manager.h"
#include "tests/foundation/config/FakeConfigSource.h"
#include "tests/support/ManualClock.h"
#include "tools/startuppanels/StartUpPanelTemplates.h"
#include "tools/uicanvas/BuiltInCanvas.h"
#include "ui/panel/PanelManager.h"
#include "ui/root/UIManager.h"
#include "ui_widgets/graphics/BlurShot.h"

namespace paneltest {

// Serves one script, "Main", and answers nullopt for other names. The recorder counts arguments
// with select('#'), so nil values are kept: a call with 'Open', nil and a function adds
// "Open,nil,fn;". The ignore table is looked up by the first argument, the event's name.
class Scripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name != "Main") return std::nullopt;
        return std::string(R"(
function Main() end
calls = ''
ignore = { OnUIAdapterApply = true, AfterClick = true }
local function record(...)
  if ignore[(...)] then return end
  local n = select('#', ...)
  local t = {...}
  for i = 1, n do
    local v = t[i]
    if type(v) == 'function' then lastFn = v; v = 'fn' end
    calls = calls .. tostring(v) .. (i < n and ',' or '')
  end
  calls = calls .. ';'
end
EventManager = { OnGlobalEvent = record }
Game = { CommonCSCall = record }
)");
    }
};

// Bundle panels by path.
class Loader : public YarvGame::IResourceLoader {
public:
    // Calls `done` before returning, so a load finishes within the call and no test has to wait
    // for it. A path missing from `templates` yields nullptr, which lets a test play a failed
    // load.
    void LoadPrefabAsync(const std::string& name, std::function<void(engine::Object*)> done,
                         const std::string&) override {
        auto it = templates.find(name);
        done(it == templates.end() ? nullptr : it->second);
    }
    // The synchronous load and the config and Lua reads below find nothing; a prefab that a panel
    // needs has to come through LoadPrefabAsync.
    engine::SceneObject* LoadPrefabSync(const std::string&, const std::string&) override { return nullptr; }
    void ReleaseResource(const std::string&, const std::string&, bool) override {}
    void LoadVideoClipAsync(const std::string&, std::function<void(engine::Object*)> done) override { done(nullptr); }
    std::optional<std::string> LoadConfigString(const std::string&, const std::string&) override { return {}; }
    std::optional<std::vector<uint8_t>> LoadConfigBytes(const std::string&, const std::string&) override { return {}; }
    std::optional<std::vector<uint8_t>> LoadLua(const std::string&) override { return {}; }
    std::string ConfigVariantName() const override { return ""; }
    std::string LanguageVariantName() const override { return ""; }
    bool CheckAndListenLoadFinish(std::function<void()>) override { return false; }
    // Plain pointers that the loader does not own or delete. Add an entry before the code under
    // test asks for its path.
    std::map<std::string, engine::SceneObject*> templates;
};

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what an earlier test in the same process may have left, even one that does not
        // use this fixture.
        Clean();
        engine::Screen::SetSize(1600, 800);
        engine::Screen::SetSystemSize(1600, 800);
        loader = std::make_shared<Loader>();
        YarvGame::ResourceModule::SetLoader(loader);
        loader->templates[YarvGame::StartUp::UI_Waiting_Panel_Manager::kPanelPath] =
            YarvGame::StartUp::StartUpPanelTemplates::MakeNetConnectingPanel();
        YarvGame::UI::BuiltInCanvas::Register();
        YarvGame::StartUp::StartUpPanelTemplates::RegisterBuiltIn();
        YarvGame::UIManager::GetInst();
        Language();
        StartLua();
        // Gives the objects made above one frame before the test body starts.
        Frame();
    }
    void TearDown() override {
        Clean();
        // Detaches the loader last, after the world has been reset. The fixture's own pointer
        // still holds it until the test object goes.
        YarvGame::ResourceModule::SetLoader(nullptr);
    }

    // Runs at both ends of a test. State added to SetUp that outlives the test object needs its
    // reset here, or it leaks into the next test.
    static void Clean() {
        engine::World::Reset();
        engine::Slots::ResetAll();
        YarvGame::AsyncHandler::Clear();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        YarvGame::Language::LanguageModule::ResetInstance();
        YarvGame::DebugConfig::Reset();
        engine::Application::Reset();
        engine::Screen::Reset();
        engine::PlayerPrefs::Reset();
        engine::Platform::Reset();
    }

    void Language() {
        using namespace YarvGame::Language;
        // The system language and the list of allowed languages are set before Init1, and both
        // name the one language configured below.
        engine::PlatformInfo info;
        info.systemLanguage = "ChineseSimplified";
        engine::Platform::Set(info);
        source->packageFiles["allowed_language.json"] = R"({"languages":["Chinese"],"voVariants":["vo_cn"]})";
        auto group = std::make_shared<LanguageConfigGroup>();
        LanguageConfig cn{SystemLanguage::Chinese, "中文", "cn", "vo_cn", {}};
        // Forty strings, B0 to B39. Each carries its own index and a placeholder, so a label such
        // as "B7:x" tells both which string was chosen and what was filled in.
        for (int i = 0; i < 40; ++i) cn.BundleStringList.push_back("B" + std::to_string(i) + ":{0}");
        group->languageConfigs = {cn};
        LanguageModule::Instance().Init1(group);
    }

    void StartLua() {
        // The bundle source has to be set before InitStart, as it is what supplies "Main" and with
        // it the recorder that Calls reads.
        LuaFramework::LuaLoader::SetBundleSource(std::make_shared<Scripts>());
        engine::SceneObject::Create("GameManager");
        lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua->InitStart();
        // A failure here ends StartLua only, and SetUp still runs its frame; the test body is then
        // skipped.
        ASSERT_NE(lua->Lua(), nullptr);
    }
    // Returns all that was recorded since StartLua. The fixture does not empty the string between
    // steps, so a later check still sees the earlier events.
    std::string Calls() { return lua->Lua()->GetPath("calls").AsString(); }
    // Events of that name are no longer written into `calls`.
    void Ignore(const std::string& name) { lua->Lua()->DoString("ignore['" + name + "'] = true"); }

    // The local message box on screen, or nullptr.
    static YarvGame::StartUp::UI_MessageBox_Update* BoxPanel() {
        // Gives nullptr both when no panel is found under the path and when the panel lacks the
        // component.
        engine::SceneObject* p =
            LuaFramework::PanelManager::OpenPanel(YarvGame::StartUp::UI_MessageBox_Manager::kPanelPath);
        return p ? p->GetComponent<YarvGame::StartUp::UI_MessageBox_Update>() : nullptr;
    }
    static std::string LabelText(const engine::Handle<engine::SceneObject>& o) {
        // Needs a live object that carries a RichText; neither is checked.
        return o.Get()->GetComponent<engine::RichText>()->text();
    }
    static bool Active(const engine::Handle<engine::SceneObject>& o) { return o.Get()->activeSelf(); }

    // A blur profile with levels of down-sampling 1 and 2.
    void Profile() {
        // SetUp does not call this, so a test that needs the profile makes it itself.
        auto* p = engine::SceneObject::Create("Profiler")->AddComponent<YarvGame::UIWidgets::SnapShotBlurProfiler>();
        p->blurSettings = {{1, 3.3f, 2}, {2, 3.3f, 2}};
    }

    // One frame of `seconds`, real and game time alike.
    void Frame(float seconds = 1.0f / 60.0f) {
        // The clock moves before the step, so code run in this frame already reads the new time.
        // Frame(2) passes two seconds in a single step, while Frames(120) spreads them over 120
        // steps, which matters for code that acts once per frame.
        clock->Advance(seconds);
        engine::Player::Step(seconds);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    testsupport::ScopedManualClock clock;
    testsupport::ScopedConfigSource source;
    std::shared_ptr<Loader> loader;
    // Set by StartLua and borrowed from the facade; do not delete it or use it after Clean.
    LuaFramework::LuaManager* lua = nullptr;
};

}  // namespace paneltest
