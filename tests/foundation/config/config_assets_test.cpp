#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "assets/resource/LoaderBridge.h"
#include "assets/resource/LocalResources.h"
#include "assets/resource/ResourceModule.h"
#include "foundation/config/CustomResConfig.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "foundation/config/assets/ZQAssetBundleConfig.h"
#include "tests/support/TemplateLoader.h"

using YarvGame::Components::AssetHolder;

using namespace YarvGame;

namespace {

// The built-in asset comes through the resource module's local resources, as the installed loader finds it.
TEST(CustomResourceMgr, GettersWithAndWithoutTheAsset) {
    auto& mgr = CustomResourceMgr::Instance();
    LoaderBridge::Install();
    LocalResources::Clear();
    EXPECT_EQ(mgr.GetLoginBgm(), "");
    EXPECT_EQ(mgr.GetCacheKey(), "");

    // Every call tries again, so an asset registered later is found.
    auto asset = std::make_unique<CustomResConfig>();
    asset->loginBgm = "bgm_login";
    LocalResources::Register(CustomResourceMgr::resPath, asset.get());
    EXPECT_EQ(mgr.GetLoginBgm(), "bgm_login");
    EXPECT_EQ(mgr.GetCacheKey(), "LocalGameSettingSaveKey");
    EXPECT_EQ(mgr.GetBGMKey(), "AudioVolumeGroup1");
    EXPECT_EQ(mgr.GetAudioGlobalKey(), "AudioGlobal");

    // The kept asset is gone: load again, and nothing is there.
    LocalResources::Clear();
    asset.reset();
    EXPECT_EQ(mgr.GetLoginBgm(), "");
    EXPECT_EQ(mgr.GetCustomResConfig(), nullptr);
    engine::Slots::ResetAll();
}

TEST(ZQAssetBundleConfig, PreloadListsBesideTheBaseFields) {
    ZQAssetBundleConfig c;
    c.FromJson(nlohmann::json::parse(R"({"XORKey":5,"Configs":["cfg_a"],"Shaders":["sh"],"Others":[]})"));
    EXPECT_EQ(c.XORKey, 5);
    EXPECT_EQ(c.Configs, std::vector<std::string>{"cfg_a"});
    EXPECT_EQ(c.Shaders, std::vector<std::string>{"sh"});
    EXPECT_TRUE(c.Others.empty());
    nlohmann::json out;
    c.ToJson(out);
    EXPECT_EQ(out["Configs"], nlohmann::json::array({"cfg_a"}));
    EXPECT_THROW(c.FromJson(nlohmann::json::parse(R"({"Configs":[1]})")), engine::FormatException);
}

TEST(ConfigFacade, LoadTakesModelNodeNamesFromTheHolder) {
    engine::World::Reset();
    ConfigurableEnum nodes;
    nodes.Add("Head");
    engine::SceneObject* holderObject = engine::SceneObject::Create("ConfigHolder");
    auto* holder = holderObject->AddComponent<AssetHolder>();
    holder->Asset.push_back(engine::Handle<engine::Object>(&nodes));
    LoaderBridge::Install();
    // The module's loader holds the template in memory, as if its bundle were open.
    auto loader = std::make_shared<testsupport::TemplateLoader>();
    loader->syncLoads = true;
    loader->templates["ConfigHolder"] = holderObject;
    ResourceModule::SetLoader(loader);
    {
        engine::ScopedLogCapture quiet;  // the holder is not preloaded here; the module says so
        ConfigFacade::Load();
    }
    EXPECT_EQ(ConfigFacade::ModelNodeName(), &nodes);
    EXPECT_EQ(ConfigFacade::GetAsset<ConfigurableEnum>(0), &nodes);

    engine::ScopedLogCapture cap;
    loader->templates.clear();
    ConfigFacade::Load();
    EXPECT_EQ(ConfigFacade::ModelNodeName(), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "ConfigHolder or its asset holder not found"));
    ResourceModule::SetLoader(nullptr);
    engine::Slots::ResetAll();
    engine::World::Reset();
}

}  // namespace
