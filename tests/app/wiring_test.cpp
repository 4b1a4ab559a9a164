// The installers of the built folders, called as the client calls them: what they fill, what they leave to
// the libraries still to come, the one reset that empties every slot again, and what the filled slots do.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/wiring/BuiltLibraries.h"
#include "app/wiring/Wiring.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/android/AndroidBridge.h"
#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/wiring/Slot.h"
#include "assets/resource/YarvPrefabPool.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "host/components/AssetHolder.h"
#include "host/install/Install.h"
#include "platform/install/Install.h"
#include "platform/sdk/SDKManager.h"
#include "scene/escape/EscapeModule.h"
#include "tests/foundation/config/FakeConfigSource.h"

namespace {

using engine::Slots;

bool Listed(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The installers as the client runs them. This program links what the client links, so the slots here are
// the client's: every one whose owner library is linked in must be filled, and every wired one names its
// owner as a library target.
TEST(WiringRoot, TheInstallersFillEverySlotWhoseOwnerIsBuiltAndOneResetEmptiesEverySlot) {
    app::InstallBuiltFolders();
    const std::vector<std::string>& built = app::BuiltLibraries();
    ASSERT_TRUE(Listed(built, "yarv_startup_install"));

    for (const std::string& name : Slots::EmptyWithBuiltOwner(built))
        ADD_FAILURE() << "slot " << name << " is still empty, though its owner is linked into the client";
    for (const auto& slot : Slots::List()) {
        if (slot.use != engine::SlotUse::Wired) continue;
        EXPECT_EQ(slot.owner.rfind("yarv_", 0), 0u) << slot.name << " names " << slot.owner << ", not a library target";
        // Every owner is built now: nothing is left for a library still to come.
        EXPECT_TRUE(slot.filled) << slot.name << " of " << slot.owner << " is empty";
    }
    EXPECT_FALSE(Listed(Slots::EmptyWired(), "GameManagerReset.uiClickEffectDestroy"));
    EXPECT_FALSE(Listed(Slots::EmptyWired(), "YarvPrefabPool.defaultParent"));

    Slots::ResetAll();
    for (const auto& slot : Slots::List()) EXPECT_FALSE(slot.filled) << slot.name;
}

// A saved template keeps its asset holder once the host is installed (before, the holder was dropped as an
// unknown type and the configuration holder never found).
TEST(WiringRoot, SavedTemplatesKeepTheirAssetHolders) {
    host::Install();
    engine::TemplateRestoreResult r =
        engine::RestoreTemplate(R"({"name": "ConfigHolder", "components": [{"type": "AssetHolder"}]})");
    ASSERT_NE(r.root, nullptr) << r.error;
    auto* holder = r.root->GetComponent<YarvGame::Components::AssetHolder>();
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->Asset.empty());
    engine::DestroyImmediate(r.root);
    Slots::ResetAll();
}

// Classes that only the scripts call are in the client although no installer refers to them.
TEST(WiringRoot, TheScriptsSeeTheEffectRegistryAndTheRenderingTool) {
    engine::LuaState lua;
    lua.PublishClasses();
    for (const char* name : {"ZQEffectManager", "YarvGame.Rendering.RenderingTool", "EffectLevelCtrl"})
        EXPECT_NE(engine::LuaClassRegistry::FindByName(name), nullptr) << name;
}

// The scripts' quit reaches the SDK, and the SDK's exit reply (403) ends the application; without the
// installer the quit did nothing and a client that asked to quit ran on.
TEST(WiringRoot, TheScriptsQuitAsksTheSdkWhoseExitReplyEndsTheRun) {
    using engine::android::Activity;
    engine::World::Reset();
    Activity::Reset();
    YarvGame::Platform::SDKManager::Reset();
    platform::Install();
    Activity::ScriptMessage("ExitGame", {"YarvSDKEventHandler", "ExitHandler", R"({"result_code":403})"});
    YarvGame::Platform::SDKManager::Instance().Init();  // makes the receiver of the Android side's messages
    const int quits = engine::android::System::quitCount();
    YarvGame::EscapeModule::Quit();
    EXPECT_EQ(Activity::CallCount("ExitGame"), 1u);
    engine::Player::RunOptions run;
    run.frames = 5;
    run.fps = 0;
    EXPECT_LT(engine::Player::Run(run), 5) << "the exit reply quits within the frames";
    EXPECT_EQ(engine::android::System::quitCount(), quits + 1);
    Slots::ResetAll();
    Activity::Reset();
    YarvGame::Platform::SDKManager::Reset();
    engine::World::Reset();
}

// A refused unspawn logs the script stack: the pool asks the scripts' service facade, which the installers
// give it.
class MainOnly : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name != "Main") return std::nullopt;
        // The scripts' own Debug class keeps what it is asked to log.
        return std::string("Debug = { LogError = function(text) logged = text end }\nfunction Main() end");
    }
};

TEST(WiringRoot, ARefusedUnspawnLogsTheScriptStack) {
    engine::World::Reset();
    app::InstallBuiltFolders();
    testsupport::ScopedConfigSource config;
    config->packageFiles["DebugCfg.json"] = "{}";
    LuaFramework::LuaLoader::SetBundleSource(std::make_shared<MainOnly>());
    engine::SceneObject::Create("GameManager");
    auto* lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
    lua->InitStart();
    ASSERT_NE(lua->Lua(), nullptr);
    {
        engine::ScopedLogCapture cap;
        YarvGame::YarvPrefabPool::UnSpwan("nothing", nullptr);
        EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "cannot unspawn: nothing"));
    }
    EXPECT_NE(lua->Lua()->GetPath("logged").AsString().find("stack traceback"), std::string::npos)
        << "the scripts' stack follows";
    LuaFramework::LuaLoader::SetBundleSource(nullptr);
    LuaFramework::AppFacade::ResetInstance();
    Slots::ResetAll();
    engine::World::Reset();
}

}  // namespace
