/*
 * Sets up one video controller together with what it works against: temporary package and data
 * folders, a fake table loader, a registered render texture and a Lua manager. SetUp puts the
 * process-wide pieces in place first and builds the video object last, switching it on once its
 * references are filled. A test then writes video files and subtitle rows, drives the controller
 * through video and moves time on with Frame. TearDown clears the shared registrations again so
 * that they don't reach the next test.
 */
#pragma once
// A video object as the templates carry it (player, raw image, subtitle label, controller), configuration
// tables served by name, the shared render texture among the built-in resources, and a Lua state whose
// GL_Subtitle.GetTxt names the text id it is given.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/bundle/AssetBundleFileManager.h"
#include "assets/resource/LocalResources.h"
#include "assets/resource/ResourceModule.h"
#include "audio/video/YarvVideoCtrl.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/log/Log.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "tests/assets/resource/FakeLoader.h"
#include "tests/support/ManualClock.h"
#include "tests/support/TempDir.h"

namespace videotest {

using YarvGame::Audio::YarvVideoCtrl;

class Scripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        // One script holds both the Main function and the subtitle table, so any other name is
        // answered as not found. GetTxt(7) gives "text 7".
        if (name == "Main")
            return std::string("function Main() end GL_Subtitle = { GetTxt = function(id) return 'text ' .. id end }");
        return std::nullopt;
    }
};

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::PlatformInfo info;
        // Package and streaming assets share one folder, while persistent data gets its own, so
        // files written by PackageVideo stay apart from saved data.
        info.packagePath = info.streamingAssetsPath = package.str();
        info.persistentDataPath = data.str();
        engine::Platform::Set(info);
        YarvGame::AssetBundleModule::AssetBundleFileManager::ResetPathsForTests();
        auto owned = std::make_shared<restest::FakeLoader>();
        // The raw pointer is for filling in tables; the loader itself is held by shared ownership,
        // which TearDown ends with SetLoader(nullptr).
        tables = owned.get();
        YarvGame::ResourceModule::SetLoader(owned);
        // The fixture owns the texture and registers a plain pointer to it, so
        // LocalResources::Clear has to run before the fixture is destroyed.
        movieTexture = std::make_unique<engine::RenderTexture>("TimelineMovieRT", std::vector<uint8_t>{});
        YarvGame::LocalResources::Register("TimelineMovieRT", movieTexture.get());

        // The script source goes in before InitStart so that Main can be found when Lua starts.
        LuaFramework::LuaLoader::SetBundleSource(std::make_shared<Scripts>());
        engine::SceneObject::Create("GameManager");
        lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua->InitStart();

        engine::SceneObject* root = engine::SceneObject::Create("VideoPlayerPrefab");
        // The object stays inactive while it is put together, so that the controller doesn't
        // become active before its player, image and label are set.
        root->SetActive(false);
        player = root->AddComponent<engine::VideoPlayer>();
        player->playOnAwake = false;
        image = root->AddComponent<engine::RawImage>();
        // The label sits on a child object, so it can be hidden without switching off the player
        // or the controller.
        label = engine::SceneObject::Create("SubTitle", root->transform())->AddComponent<engine::RichText>();
        video = root->AddComponent<YarvVideoCtrl>();
        video->videoPlayer = player;
        video->videoRawImage = image;
        video->subTitle = label;
        root->SetActive(true);
    }
    void TearDown() override {
        // The controller's static state is cleared while its objects still exist, and the world
        // goes before the loader and texture those objects may use.
        YarvVideoCtrl::Clear();
        engine::World::Reset();
        engine::Slots::ResetAll();
        LuaFramework::AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        YarvGame::ResourceModule::SetLoader(nullptr);
        YarvGame::LocalResources::Clear();
        YarvGame::AssetBundleModule::AssetBundleFileManager::ResetPathsForTests();
        engine::Platform::Reset();
    }
    void Frame(float dt = 0.1f) { engine::Player::Step(dt); }
    // A video file of the package's streaming assets.
    void PackageVideo(const std::string& name, double length = 2.0) {
        package.Write("Android/" + name, R"({"length":)" + std::to_string(length) + R"(,"frameRate":30})");
    }
    // The subtitle table "vo/SubContent" with these rows after the title row.
    void Subtitles(const std::string& rows, const std::string& name = "SubContent") {
        // Non-empty rows must begin with a comma because they follow the title row. Calling again
        // with the same name replaces the whole table.
        tables->configs["vo/" + name + ".json"] = R"([["id","sub_start","sub_end","content"])" + rows + "]";
    }
    // Reads the label object's own flag, so an inactive parent doesn't change the answer.
    bool Shown() const { return label->sceneObject()->activeSelf(); }

    testsupport::ScopedManualClock clock;
    engine::ScopedLogCapture log;
    testsupport::TempDir package{"yarv-video-package"};
    testsupport::TempDir data{"yarv-video-data"};
    restest::FakeLoader* tables = nullptr;
    std::unique_ptr<engine::RenderTexture> movieTexture;
    LuaFramework::LuaManager* lua = nullptr;
    engine::VideoPlayer* player = nullptr;
    engine::RawImage* image = nullptr;
    engine::RichText* label = nullptr;
    YarvVideoCtrl* video = nullptr;
};

}  // namespace videotest
