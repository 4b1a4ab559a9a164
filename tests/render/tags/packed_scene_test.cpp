// A packed scene carrying tags and volumes, switched to and away from through the scene scheduler: the
// tags are registered while it is shown, the volumes blend into what a camera renders with, and both go
// when the scene is unloaded.

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/CameraRig.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/ShaderGlobals.h"
#include "render/install/Install.h"
#include "render/tags/ConfigTag.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "render/volumes/YarvVolumeRenderEvent.h"
#include "tests/scene/scheduler/BundleSceneFixture.h"

namespace tagtest {
namespace {

using namespace YarvGame::Rendering;
using namespace YarvGame::Runtime::Common;

// The volume managers, tag tables, pipeline and shader globals used here are process-wide statics,
// so the fixture clears them both before and after a test. Without that, a volume or tag left by
// one test would show up in the list sizes checked by the next.
class PackedSceneTest : public scenetest::BundleSceneFixture {
protected:
    // Order matters: ResetRender also resets the pipeline and its asset, so it has to run before a
    // renderer is added and the pipeline installed.
    void SetUp() override {
        SchedulerTest::SetUp();
        ResetRender();
        render::InstallVolumesAndTags();
        engine::RegisterRenderComponents();
        OpenBundles(std::filesystem::path(YARV_RENDER_FIXTURES) / "lake/Android");
        engine::RenderPipelineAsset::Current().AddRenderer("plain");
        engine::RenderPipeline::Install();
    }
    // Bundles are closed first, then the render statics go, and the scheduler comes down last, the
    // reverse of SetUp.
    void TearDown() override {
        CloseBundles();
        ResetRender();
        SchedulerTest::TearDown();
    }
    static void ResetRender() {
        YarvVolumeManager<EnvironmentVolume>::Reset();
        YarvVolumeManager<LightSettingVolume>::Reset();
        YarvVolumeRenderEvent::Reset();
        engine::RenderPipeline::Reset();
        engine::RenderPipelineAsset::Reset();
        engine::ShaderGlobals::Reset();
        engine::QualitySettings::Reset();
        ResetAccumulators();
        ResetTagStatics();
    }
};

TEST_F(PackedSceneTest, TagsAndVolumesOfAPackedSceneLiveWhileItIsLoaded) {
    auto* cameraObject = engine::SceneObject::Create("MainCamera");
    // The camera has to outlive the switch from scene 1 to scene 2, because the second Render at
    // the end still needs it.
    engine::DontDestroyOnLoad(cameraObject);
    cameraObject->AddComponent<engine::Camera>();
    cameraObject->AddComponent<engine::CameraRenderSettings>();
    scenetest::SceneSchedulerNative::SetUnloadSceneFunction(true);
    Register(1, {"lake"});
    Register(2, {"field"});

    scenetest::SceneSchedulerNative::Goto(1, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(Shown("lake"));
    EXPECT_EQ(ConfigTagMgr::GetObjectsByTag("LightHigh").size(), 1u);
    EXPECT_EQ(ConfigTagMgr::GetComponentsByTag<engine::Light>("LightHigh").size(), 1u);
    auto* boat = ConfigTagMgr::GetTagComponent("Props", 7, "ConfigTag");
    ASSERT_NE(boat, nullptr);  // inactive in the scene, registered by the scene's tag list
    EXPECT_FALSE(boat->sceneObject()->activeSelf());
    ASSERT_EQ(YarvVolumeManager<LightSettingVolume>::Instance().environmentVolumeList().size(), 1u);

    engine::RenderPipeline::Render();
    // An unset global would read as -1 and fail, so this proves that the blend wrote the value.
    EXPECT_FLOAT_EQ(engine::ShaderGlobals::GetGlobalFloat("_FogDensity").value_or(-1), 0.3f);
    EXPECT_FLOAT_EQ(engine::ShaderGlobals::GetGlobalColor("_FogTopColor")->a, 0.5f);
    EXPECT_FLOAT_EQ(engine::QualitySettings::CurrentShadowDistance(), 35.0f);
    EXPECT_EQ(engine::ShaderGlobals::GetGlobalColor("_RimColor"), glm::vec4(1, 0, 0, 1));

    scenetest::SceneSchedulerNative::Goto(2, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(Loaded("lake"));
    // The same lookups as before the switch, now expected to find nothing: one by tag, one by tag
    // and id.
    EXPECT_THAT(ConfigTagMgr::GetObjectsByTag("LightHigh"), ::testing::IsEmpty());
    EXPECT_EQ(ConfigTagMgr::GetTagComponent("Props", 7, "ConfigTag"), nullptr);
    EXPECT_TRUE(YarvVolumeManager<LightSettingVolume>::Instance().environmentVolumeList().empty());
    engine::RenderPipeline::Render();
    // With no volume left, a render must write the density back to 0. A global left alone would
    // still read 0.3, and one dropped altogether would read -1.
    EXPECT_FLOAT_EQ(engine::ShaderGlobals::GetGlobalFloat("_FogDensity").value_or(-1), 0.0f);
}

}  // namespace
}  // namespace tagtest
