/*
 * Checks how configuration assets reach their users: the built-in resource config through local
 * resources, the bundle config through JSON, and the model node names through a holder template.
 * The holder tests put a template in a fake loader, hand that to ResourceModule and let
 * ConfigFacade::Load() pick the table out of the holder's asset list. Loader, slots and world are
 * process-wide, so these tests clear them at the end, the loader first because it points at
 * objects of the world.
 */
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/assets/FieldSetters.h"
#include "engine/assets/TemplateFormat.h"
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
    // The manager is a single shared instance, so the local resources are emptied before the first
    // getter; with no asset the getters give empty text instead of failing.
    auto& mgr = CustomResourceMgr::Instance();
    LoaderBridge::Install();
    LocalResources::Clear();
    EXPECT_EQ(mgr.GetLoginBgm(), "");
    EXPECT_EQ(mgr.GetCacheKey(), "");

    // Every call tries again, so an asset registered later is found.
    auto asset = std::make_unique<CustomResConfig>();
    asset->loginBgm = "bgm_login";
    // The registry gets a plain pointer and the unique_ptr stays the owner. That is why Clear()
    // comes before asset.reset() below: the other order would leave a registered pointer to a
    // destroyed object.
    LocalResources::Register(CustomResourceMgr::resPath, asset.get());
    EXPECT_EQ(mgr.GetLoginBgm(), "bgm_login");
    // Only loginBgm was assigned, so this key and the two after it are the defaults of
    // CustomResConfig.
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
    // A number in a list of names is refused with an exception, not turned into text.
    EXPECT_THROW(c.FromJson(nlohmann::json::parse(R"({"Configs":[1]})")), engine::FormatException);
}

TEST(ConfigFacade, LoadTakesModelNodeNamesFromTheHolder) {
    engine::World::Reset();
    ConfigurableEnum nodes;
    nodes.Add("Head");
    engine::SceneObject* holderObject = engine::SceneObject::Create("ConfigHolder");
    auto* holder = holderObject->AddComponent<AssetHolder>();
    // The holder refers to a table that is a local of this test, so the slots and the world are
    // reset before the function returns.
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
    // ModelNodeName() and index 0 give the same object: the node names are the first entry of the
    // holder's list, so the order of that list matters.
    EXPECT_EQ(ConfigFacade::GetAsset<ConfigurableEnum>(0), &nodes);

    engine::ScopedLogCapture cap;
    // With the template gone, a second Load() must drop the earlier table and log an error.
    // Keeping the old pointer would hide the missing holder.
    loader->templates.clear();
    ConfigFacade::Load();
    EXPECT_EQ(ConfigFacade::ModelNodeName(), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "ConfigHolder or its asset holder not found"));
    ResourceModule::SetLoader(nullptr);
    engine::Slots::ResetAll();
    engine::World::Reset();
}

// The holder as its bundle stores it: the node-name table is carried by the template itself and named by its
// asset list.
engine::ComponentRegistry HolderRegistry() {
    using namespace engine::fields;
    engine::ComponentRegistry registry;
    // Lets a template carry configuration tables such as ConfigurableEnum in its "assets"; without
    // it the restore would not know the type.
    ConfigFacade::RegisterAssetTypes(registry);
    // Asset is filled from a list of references, which is how {"$asset":"ModelNodeName"} in the
    // template becomes an entry of the holder.
    Add<AssetHolder>(registry, "AssetHolder").fields["Asset"] = OfComponent<AssetHolder>(RefList(&AssetHolder::Asset));
    return registry;
}

// Pastes the given text in as the table's "fields" object, so it must be complete JSON. The name
// ModelNodeName appears twice and has to match, since the component finds the table by it.
std::string HolderTemplate(const std::string& fields) {
    return R"({"name":"ConfigHolder","assets":[{"type":"ConfigurableEnum","name":"ModelNodeName","fields":)" + fields +
           R"(}],"components":[{"type":"AssetHolder","fields":{"Asset":[{"$asset":"ModelNodeName"}]}}]})";
}

TEST(ConfigFacade, LoadTakesTheTableTheSavedHolderCarries) {
    engine::World::Reset();
    // The raw string needs its own delimiter j because the name Head(Head_01) is followed by a
    // quote, and that pair of characters would end a plain raw string.
    auto restored = engine::RestoreTemplate(
        HolderTemplate(R"j({"EnumName":"ModelNodeName","Pairs":[{"Name":"Body","Id":0,"Option":1},
                                                          {"Name":"Head(Head_01)","Id":4}]})j"),
        HolderRegistry());
    ASSERT_NE(restored.root, nullptr) << restored.error;
    LoaderBridge::Install();
    auto loader = std::make_shared<testsupport::TemplateLoader>();
    loader->syncLoads = true;
    loader->templates["ConfigHolder"] = restored.root;
    ResourceModule::SetLoader(loader);
    {
        engine::ScopedLogCapture quiet;
        ConfigFacade::Load();
    }
    ConfigurableEnum* nodes = ConfigFacade::ModelNodeName();
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->name(), "ModelNodeName");
    EXPECT_EQ(nodes->EnumName, "ModelNodeName");
    // The index works both ways: a name gives its id, an id gives its name. Parentheses are an
    // ordinary part of a name.
    EXPECT_EQ((*nodes)["Body"], 0);
    EXPECT_EQ(nodes->Find("Body")->Option, 1);
    EXPECT_EQ((*nodes)[4], "Head(Head_01)");
    // The second record has no "Option", which then reads as 0.
    EXPECT_EQ(nodes->Find(4)->Option, 0);
    // Left out, MaxId is the highest stored id: a name added later takes the next one.
    EXPECT_EQ(nodes->MaxId, 4);
    nodes->Add("Foot");
    EXPECT_EQ((*nodes)["Foot"], 5);
    ResourceModule::SetLoader(nullptr);
    engine::Slots::ResetAll();
    engine::World::Reset();
}

TEST(ConfigFacade, ATableRecordThatDoesNotFitRefusesTheHolder) {
    // Here error is only a part of the expected message, looked up with find, so the text around
    // it may change.
    struct Case {
        const char* fields;
        const char* error;
    } refused[] = {
        {R"({"Pairs":[{"Name":"Body","Id":0.5}]})", "Pairs[0]/Id must be a whole number"},
        {R"({"Pairs":[{"Id":0}]})", "Pairs[0]: a pair needs a \"Name\" and an \"Id\""},
        {R"({"Pairs":[{"Name":"Body","Id":0,"Opt":1}]})", "a pair has no \"Opt\""},
        {R"({"Pairs":{"Name":"Body"}})", "Pairs must be a list"},
        {R"({"EnumName":"A","Count":2})", "a ConfigurableEnum has no \"Count\""},
        {R"({"MaxId":1,"Pairs":[{"Name":"Body","Id":3}]})", "MaxId 1 is below the id 3"},
    };
    for (const auto& c : refused) {
        auto restored = engine::RestoreTemplate(HolderTemplate(c.fields), HolderRegistry());
        // One bad record refuses the whole template, not just that record. The MaxId row shows
        // why: Add() hands out MaxId + 1, so starting from 1 it would give 2 and then 3, an id
        // already taken.
        EXPECT_EQ(restored.root, nullptr) << c.fields;
        EXPECT_NE(restored.error.find(c.error), std::string::npos) << restored.error;
    }
    engine::World::Reset();
}

}  // namespace
