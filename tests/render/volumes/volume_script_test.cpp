/*
 * Drives volumes, their parameter blocks and the tag registry from Lua chunks and checks the
 * effect on the C++ side. A test publishes the classes, sets a volume as a Lua global, runs a
 * chunk that leaves its results in globals, and reads those back with GetPath. Changes made by a
 * script reach the accumulators only through a later Blend. The last test needs no volume and
 * checks that the listed classes expose the listed members.
 */
#include <gtest/gtest.h>

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "render/tags/ConfigTag.h"
#include "tests/render/volumes/VolumeFixture.h"
#include "tests/support/ScriptSurface.h"

namespace volumetest {
namespace {

using YarvGame::Runtime::Common::ConfigTag;

// Extends the volume fixture with a reset of the tag statics before and after a test, since
// objects tagged in one test would otherwise be found by tag in another.
class VolumeScriptTest : public VolumeFixture {
protected:
    void SetUp() override {
        VolumeFixture::SetUp();
        YarvGame::Runtime::Common::ResetTagStatics();
    }
    void TearDown() override {
        VolumeFixture::TearDown();
        YarvGame::Runtime::Common::ResetTagStatics();
    }
};

TEST_F(VolumeScriptTest, ScriptsDriveVolumesAndReadTaggedObjects) {
    LightSettingVolume* volume = ShadowVolume(60, 1.0f);
    // Starts switched off, so the blend further down yields a value only if the script's useShadow
    // = true reached the volume.
    volume->useShadow = false;
    auto* lamp = engine::SceneObject::Create("lamp");
    auto* tag = lamp->AddComponent<ConfigTag>();
    tag->configTag = "Lamps";
    tag->UnRegisterConfigTag();  // registered under "default" on waking; again under its real tag
    tag->RegisterConfigTag();

    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("volume", engine::LuaObject(volume));
    // The assignments go through the volume's own setters: weight also lands in the shadow block,
    // as it does from C++. The block is a handle to the volume's block and not a copy, so setting
    // shadowDistance on it changes what Blend reads. Results are left as globals because a chunk's
    // locals end with it.
    lua.DoString(R"lua(
        volume.weight = 0.25
        volume.useShadow = true
        volume.proprity = 7
        local block = volume.shadowParameter
        block.shadowDistance = 20
        local objects = YarvGame.Runtime.Common.ConfigTagMgr.GetObjectsByTag("Lamps", true)
        found = #objects
        missing = #YarvGame.Runtime.Common.ConfigTagMgr.GetObjectsByTag("Nothing", false)
        ids = YarvGame.Runtime.Common.ConfigTagMgr.GetConfigIdListByTag("Lamps")
        firstId = next(ids)
        lightTag = YarvGame.Runtime.Common.LightSettingMgr.GetLightTag(2)
        params = #volume:GetParameterList()
    )lua",
                 "fixture");
    EXPECT_FLOAT_EQ(volume->weight(), 0.25f);
    EXPECT_FLOAT_EQ(volume->shadowParameter.weight, 0.25f);
    EXPECT_EQ(volume->proprity(), 7);
    LightManager::Instance().Blend(1);
    // The volume is alone in the blend, so its 20 counts by its weight of 0.25 and gives 5.
    EXPECT_FLOAT_EQ(EnvironmentShadowParam::tempShadowDistance, 20.0f * 0.25f);
    EXPECT_EQ(lua.GetPath("found").AsNumber(), 1);
    // The length operator raises an error on nil, so an unknown tag has to come back as an empty
    // list for this to be 0.
    EXPECT_EQ(lua.GetPath("missing").AsNumber(), 0);
    // The ids are the keys of the returned table, and next gives the first one. This key belongs
    // to the lamp's second registration; the first was made under "default".
    EXPECT_EQ(lua.GetPath("firstId").AsNumber(), 1000002);
    EXPECT_EQ(lua.GetPath("lightTag").AsString(), "LightMiddle");
    EXPECT_EQ(lua.GetPath("params").AsNumber(), 5);
}

// A block's colours reach the scripts as colours and come back from colours and plain tables.
TEST_F(VolumeScriptTest, ColoursGoBothWaysAsScriptColours) {
    LightSettingVolume* volume = ShadowVolume(60, 1.0f);
    volume->fogParameter.fogParam.fogTopColor = glm::vec4(1.0f, 0.5f, 0.0f, 1.0f);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("volume", engine::LuaObject(volume));
    // Multiplying a colour scales its alpha as well, so the top colour ends at alpha 0.5. The
    // chunk assigns fog back to the block before reading it again, so the test holds whether fog
    // is a copy or a reference.
    lua.DoString(R"lua(
        local block = volume.fogParameter
        local fog = block.fogParam
        top = tostring(fog.fogTopColor)
        fog.fogTopColor = fog.fogTopColor * 0.5
        fog.fogBottomColor = {r = 0, g = 1, b = 0, a = 1}
        block.fogParam = fog
        bottom = tostring(block.fogParam.fogBottomColor + Color.blue)
    )lua",
                 "colours");
    EXPECT_EQ(lua.GetPath("top").AsString(), "RGBA(1.000, 0.500, 0.000, 1.000)");
    // Adding Color.blue to green sums all four channels without clamping, which is why alpha reads
    // 2.000.
    EXPECT_EQ(lua.GetPath("bottom").AsString(), "RGBA(0.000, 1.000, 1.000, 2.000)");
    EXPECT_EQ(volume->fogParameter.fogParam.fogTopColor, glm::vec4(0.5f, 0.25f, 0.0f, 0.5f));
    EXPECT_EQ(volume->fogParameter.fogParam.fogBottomColor, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

TEST_F(VolumeScriptTest, ABlockHandleDiesWithItsVolume) {
    LightSettingVolume* volume = ShadowVolume(60, 1.0f);
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("volume", engine::LuaObject(volume));
    // The handle is kept in a global because a local would be gone before the second chunk runs.
    lua.DoString("block = volume.fogParameter", "keep");
    // The volume goes together with its object, so the C++ pointer is not used after this. The
    // script's handle has to notice the loss by itself.
    engine::DestroyImmediate(volume->sceneObject());
    lua.DoString("gone = IsNull(block)", "check");
    EXPECT_TRUE(lua.GetPath("gone").AsBool());
}

// The lists are written by hand, so a new script-facing member is checked only once it is added
// here. Spellings such as proprity and Enviroment are the published names that scripts use, so
// changing one means changing the class and its scripts too. Of the parameter blocks, only the fog
// one lists weight, enable and overrideState.
TEST(VolumeScriptSurface, EveryScriptFacingMemberIsPublished) {
    EXPECT_EQ(testsupport::CheckSurface(R"lua({
        {"YarvGame.Rendering.EnvironmentVolume", {"weight", "proprity", "enabled", "GetParameterList",
            "useCharacterColor", "overrideCharacterColor", "characterColorParameter", "useSSAO", "overrideSSAO",
            "SSAOParameter", "useCustomShadow", "overrideCustomShadow", "selfCharSelfShadowParam"}},
        {"YarvGame.Rendering.LightSettingVolume", {"weight", "proprity", "enabled", "GetParameterList", "openFog",
            "openLight", "fogParameter", "lightingParameter", "useVolumetricLighting", "volumetricLightingParameter",
            "useShadow", "shadowParameter", "useSSPR", "ssprParam", "overrideFog", "overrideLight",
            "overrideVolumetricLight", "overrideShadow", "overrideSSPR"}},
        {"YarvGame.Rendering.EnviromentFogParameter", {"weight", "enable", "overrideState", "fogParam"}},
        {"YarvGame.Rendering.FogSetting", {"useFog", "fogDensity", "fogTopColor", "fogStart"}},
        {"YarvGame.Rendering.EnviromentLightingParameter", {"lightParam"}},
        {"YarvGame.Rendering.LightSetting", {"source", "bounces", "cubemap", "resolution"}},
        {"YarvGame.Rendering.EnvironmentShadowParam", {"shadowDistance"}},
        {"YarvGame.Rendering.EnvironmentSSPRParam", {"ShouldRenderSSPR", "Iteration"}},
        {"YarvGame.Rendering.EnvironmentVolumetricLightingParam", {"pixelSamples", "ditherTexture"}},
        {"YarvGame.Rendering.EnvironmentSSAOParam", {"level", "SampleCount"}},
        {"YarvGame.Rendering.EnvironmentCustomShadowParam", {"light", "renderOffset"}},
        {"YarvGame.Rendering.EnvironmentCharacterColorParam", {"colorSettings"}},
        {"YarvGame.Runtime.Common.ConfigTagMgr", {"AddIdConfig", "RemoveIdConfig", "GetObjectsByTag",
            "GetConfigIdListByTag", "GetTagComponent", "Clear", "AddSceneConfigTagToDict",
            "RemoveSceneConfigTagToDict"}},
        {"YarvGame.Runtime.Common.LightSettingMgr", {"GetLightTag", "SetShowLightLevel", "IsLightSettingTag"}},
    })lua"),
              "");
}

}  // namespace
}  // namespace volumetest
