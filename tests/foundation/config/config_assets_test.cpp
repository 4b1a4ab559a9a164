#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "foundation/config/CustomResConfig.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "foundation/config/assets/ZQAssetBundleConfig.h"

using YarvGame::Components::AssetHolder;

using namespace YarvGame;

namespace {

TEST(CustomResourceMgr, GettersWithAndWithoutTheAsset) {
    auto& mgr = CustomResourceMgr::Instance();
    int loads = 0;
    CustomResourceMgr::loadBuiltIn.Fill([&](const std::string& name) -> engine::Object* {
        EXPECT_EQ(name, "CustomResConfig");
        ++loads;
        return nullptr;
    });
    EXPECT_EQ(mgr.GetLoginBgm(), "");
    EXPECT_EQ(mgr.GetCacheKey(), "");
    EXPECT_EQ(loads, 2);  // every call tries again

    auto asset = std::make_unique<CustomResConfig>();
    asset->loginBgm = "bgm_login";
    CustomResourceMgr::loadBuiltIn.Fill([&](const std::string&) -> engine::Object* {
        ++loads;
        return asset.get();
    });
    EXPECT_EQ(mgr.GetLoginBgm(), "bgm_login");
    EXPECT_EQ(mgr.GetCacheKey(), "LocalGameSettingSaveKey");
    EXPECT_EQ(mgr.GetBGMKey(), "AudioVolumeGroup1");
    EXPECT_EQ(mgr.GetAudioGlobalKey(), "AudioGlobal");
    EXPECT_EQ(loads, 3);  // kept after the first load

    asset.reset();  // the kept asset is gone: load again, and nothing is there
    CustomResourceMgr::loadBuiltIn.Clear();
    EXPECT_EQ(mgr.GetLoginBgm(), "");
    EXPECT_EQ(mgr.GetCustomResConfig(), nullptr);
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
    ConfigFacade::loadPrefabSync.Fill(
        [&](const std::string& name) { return name == "ConfigHolder" ? holderObject : nullptr; });
    ConfigFacade::Load();
    EXPECT_EQ(ConfigFacade::ModelNodeName(), &nodes);
    EXPECT_EQ(ConfigFacade::GetAsset<ConfigurableEnum>(0), &nodes);

    engine::ScopedLogCapture cap;
    ConfigFacade::loadPrefabSync.Clear();
    ConfigFacade::Load();
    EXPECT_EQ(ConfigFacade::ModelNodeName(), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "ConfigHolder"));
    engine::World::Reset();
}

}  // namespace
