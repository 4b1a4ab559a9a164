// The scene tracks over a played timeline with the rendering side they drive: volume copies weighted by their
// clips under the real volume managers, tag-found lights blended with the clips' settings, the camera rig's
// fill light, and full-screen decals drawn by the decal feature the client installs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/resource/LocalResources.h"
#include "effects/level/EffectLevelCtrl.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderPipeline.h"
#include "engine/wiring/Slot.h"
#include "host/frame/GameManager.h"
#include "render/decals/ScreenSpaceDecalFeature.h"
#include "render/install/Install.h"
#include "render/tags/ConfigTag.h"
#include "render/volumes/Volumes.h"
#include "render/volumes/YarvVolumeManager.h"
#include "scene/camera/CameraModule.h"
#include "tests/tracks/MaterialFixture.h"
#include "tracks/scene/SceneTracks.h"
#include "tracks/scene/VolumeTracks.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace frametest {
namespace {

using engine::Material;
using nlohmann::json;
using YarvGame::CameraModule;
using YarvGame::Rendering::EnvironmentVolume;
using YarvGame::Rendering::LightSettingVolume;
using YarvGame::Rendering::ScreenSpaceDecalFeature;
using YarvGame::Rendering::YarvVolumeManager;
using YarvGame::Runtime::Common::ConfigTag;

// Shared base of the scene tests. The volumes, tags, decal list, camera module and render pipeline
// they touch are static and would otherwise carry over from one test to the next.
class SceneTrackTest : public MaterialTest {
protected:
    void TearDown() override {
        YarvVolumeManager<EnvironmentVolume>::Reset();
        YarvVolumeManager<LightSettingVolume>::Reset();
        YarvGame::Runtime::Common::ResetTagStatics();
        ScreenSpaceDecalFeature::settings().materials.clear();
        CameraModule::ResetInstance();
        LuaFramework::GameManager::ClearModuleProviders();
        YarvGame::LocalResources::Clear();
        engine::Slots::ResetAll();
        engine::RenderPipeline::Reset();
        engine::RenderPipelineAsset::Reset();
        // The decal drawing test raises the effect level to 2; later tests must find it at 1
        // again.
        YarvGame::EffectLevelCtrl::curEffectLevel = 1;
        MaterialTest::TearDown();
    }
    // The force id decides the side: the fill light test treats an owner of force 1 as its own
    // side and one of force 2 as an enemy.
    engine::SceneObject* Owner(int force) {
        engine::SceneObject* o = engine::SceneObject::Create("Owner");
        o->AddComponent<YarvTimeline::DefaultActor>()->SetForceId(force);
        return o;
    }
    // The actors are stored before Play, so they are in place when the tracks look for their
    // targets. A null argument leaves that actor unset.
    void Start(engine::SceneObject* owner, engine::SceneObject* target = nullptr) {
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->targetActor = engine::Handle<engine::SceneObject>(target);
        ctrl->Play();
    }
};

// ---- volumes ----

TEST_F(SceneTrackTest, AVolumeCopyKeepsOnlyItsVolumeAndFollowsTheClipWeightWhilePlaying) {
    // The source is inactive, so its own volume is not in the managed list and every entry seen
    // there is a copy. The light and the mesh renderer are there only to prove that the copy drops
    // them.
    engine::SceneObject* sky = engine::SceneObject::Create("Sky");
    sky->AddComponent<LightSettingVolume>()->_proprity = 3;
    sky->AddComponent<engine::Light>();
    sky->AddComponent<engine::MeshRenderer>();
    sky->SetActive(false);
    // Counted before playing; the copy must not raise the number of live lights, not even with a
    // light on its source.
    const size_t lights = engine::Light::Live().size();
    engine::TimelineBuilder tb("t");
    tb.Track("LightSettingParameterTrack", "v")
        .Clip("LightSettingParameterClip", 1, 2, "LightSettingParameterData", {{"targetSelect", {{"target", 1}}}})
        .Ease(0.5, 0);
    Make(tb.Duration(4));
    // There is no owner and the target is Sky, so the copy can only stem from Sky. The value 3 set
    // on the source's volume confirms it below.
    Start(nullptr, sky);
    const auto& managed = YarvVolumeManager<LightSettingVolume>::Instance().environmentVolumeList();

    At(1.0);
    EXPECT_TRUE(managed.empty()) << "no weight yet: the clip is not entered";
    // 0.1 s into the 0.5 s ease-in gives a weight of 0.2, the first evaluated time above zero, and
    // that is when the copy appears.
    At(1.1);
    ASSERT_EQ(managed.size(), 1u);
    LightSettingVolume* copy = managed[0];
    engine::SceneObject* go = copy->sceneObject();
    EXPECT_EQ(go->componentCount(), 2u) << "a transform and the volume";
    EXPECT_EQ(static_cast<int>(go->hideFlags()), 52);
    EXPECT_EQ(go->transform()->parent(), object->transform());
    EXPECT_EQ(copy->proprity(), 3);
    EXPECT_EQ(engine::Light::Live().size(), lights);
    EXPECT_FLOAT_EQ(copy->weight(), 0.2f);
    At(1.25);
    EXPECT_FLOAT_EQ(copy->weight(), 0.5f);
    // At 1.4 the ease would give 0.8, so a weight still at 0.5 shows that a paused player does not
    // update the copy.
    ctrl->Pause(true);
    At(1.4);
    EXPECT_FLOAT_EQ(copy->weight(), 0.5f) << "held while paused";
    ctrl->Pause(false);
    At(2.0);
    EXPECT_FLOAT_EQ(copy->weight(), 1.0f);
    // The handle is taken while the copy still exists. It turns false once the object is
    // destroyed, whereas the raw pointer could no longer be used to find that out.
    engine::Handle<engine::SceneObject> made(go);
    At(3.5);
    EXPECT_TRUE(managed.empty());
    EXPECT_FALSE(made);
}

// Env is active, so its own volume is in the managed list from the start and counts alongside the
// copies.
TEST_F(SceneTrackTest, TwoEnvironmentClipsMakeTwoCopiesOnThePlayersLayer) {
    engine::SceneObject* env = engine::SceneObject::Create("Env");
    env->AddComponent<EnvironmentVolume>();
    env->SetLayer(3);
    engine::TimelineBuilder tb("t");
    // The clips cover [1, 3) and [2, 4) and reach the same source in two ways: the first through
    // the reference named Env, the second through the target actor.
    tb.Track("SceneEnvironmentParameterTrack", "v")
        .Clip("SceneEnvironmentParameterClip", 1, 2, "SceneEnvironmentParameterData",
              {{"useExposedReference", true}, {"environmentVolume", "Env"}})
        .Clip("SceneEnvironmentParameterClip", 2, 2, "SceneEnvironmentParameterData",
              {{"targetSelect", {{"target", 1}}}});
    Make(tb.Duration(5));
    // The player is on layer 6 and the source on layer 3, so the loop below can tell that the
    // copies take the player's layer and not the one of the object they were copied from.
    object->SetLayer(6);
    Start(nullptr, env);
    const auto& managed = YarvVolumeManager<EnvironmentVolume>::Instance().environmentVolumeList();
    At(1.5);
    EXPECT_EQ(managed.size(), 2u) << "the scene's own and the first copy";
    At(2.5);
    ASSERT_EQ(managed.size(), 3u);
    for (EnvironmentVolume* v : managed) {
        EXPECT_EQ(v->sceneObject()->layer(), v->sceneObject() == env ? 3 : 6);
    }
    // Both clips are over at 4.5, which leaves only the scene's own volume.
    At(4.5);
    EXPECT_EQ(managed.size(), 1u);
}

// ---- tag light ----

class TagLightTest : public SceneTrackTest {
protected:
    engine::Light* Lamp(float intensity) {
        auto* go = engine::SceneObject::Create("Lamp");
        // The object stays inactive until its tag name and light values are set, so that the tag
        // is switched on with its final name and can be found under it.
        go->SetActive(false);
        auto* tag = go->AddComponent<ConfigTag>();
        tag->configTag = "Lamps";
        auto* light = go->AddComponent<engine::Light>();
        light->intensity = intensity;
        light->range = 4;
        go->SetActive(true);
        return light;
    }
};

TEST_F(TagLightTest, ClipsBlendByWeightWithTheLightsOwnValuesAndTheOwnValuesComeBack) {
    // The first clip has intensity 2 on [1, 2), the second 6 on one second from secondStart, and
    // the lamp's own value is 0.5. The expected result is the weighted sum of the clips plus the
    // own value times one minus the total weight. In the cross-fade the weights are 0.25 and 0.75,
    // giving 0.5 + 4.5 = 5 with nothing left for the own value. With both at full weight the total
    // is 2, so the own value counts -1 times: 2 + 6 - 0.5 = 7.5.
    struct Case {
        const char* name;
        std::string tag;
        double secondStart, easeOut, easeIn;
        double at;
        float intensity;
    } cases[] = {
        {"full weight", "Lamps", 5, 0, 0, 1.5, 2.0f},
        {"cross-fade", "Lamps", 1, 1, 1, 1.75, 0.25f * 2.0f + 0.75f * 6.0f},
        {"both at full weight", "Lamps", 1.5, 0, 0, 1.75, 2.0f + 6.0f - 0.5f},
        {"no clip", "Lamps", 5, 0, 0, 0.5, 0.5f},
        {"None", "None", 5, 0, 0, 1.5, 0.5f},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty world and a cleared tag registry, so the tag leads to
        // this case's lamp alone.
        engine::World::Reset();
        YarvGame::Runtime::Common::ResetTagStatics();
        engine::Light* lamp = Lamp(0.5f);
        engine::TimelineBuilder tb("t");
        tb.Track("YarvTagControlLightTrack", "l")
            .Field("tagName", c.tag)
            .Clip("YarvTagControlLightClip", 1, 1, "YarvTagControlLightData", {{"intensity", 2}})
            .Ease(0, c.easeOut)
            .Clip("YarvTagControlLightClip", c.secondStart, 1, "YarvTagControlLightData", {{"intensity", 6}})
            .Ease(c.easeIn, 0);
        Make(tb.Duration(7));
        Start(nullptr);
        At(c.at);
        EXPECT_NEAR(lamp->intensity, c.intensity, 1e-5) << c.name;
        // Time 2.9 is after the first clip's end at 2 and before a second clip that starts at 5,
        // so in those cases no clip is active.
        At(2.9);
        if (c.secondStart > 2) {
            EXPECT_FLOAT_EQ(lamp->intensity, 0.5f) << c.name << ": back at its own after the clip";
            EXPECT_FLOAT_EQ(lamp->range, 4.0f) << c.name;
        }
        // The stop must leave the lamp's own value in every case, whichever clips had been driving
        // it.
        ctrl->Stop();
        EXPECT_FLOAT_EQ(lamp->intensity, 0.5f) << c.name;
    }
}

// ---- fill light ----

TEST_F(SceneTrackTest, TheFillLightGoesOffForAnOwnSideClipAndOnAfterItAndAnEnemyLeavesItAlone) {
    // The rig has to be registered before the camera module is first asked for its light.
    tools::BuiltInCameraRig::Register();
    engine::Light* fill = CameraModule::Instance()->characterLight();
    ASSERT_NE(fill, nullptr);
    // During the clip both owners expect the light to be off; only the state after it tells the
    // own side (on) from the enemy (still off).
    struct Case {
        int force;
        bool during, after;
    } cases[] = {{1, false, true}, {2, false, false}};
    for (const Case& c : cases) {
        // The light starts off in both cases. Finding it on after the own side's clip therefore
        // means that the end switches it on, rather than bringing back the earlier state, and
        // finding it off after the enemy's clip means that it was never touched.
        fill->sceneObject()->SetActive(false);
        engine::TimelineBuilder tb("t");
        tb.Track("YarvChangeSceneObjectActiveTrack", "f")
            .Clip("YarvChangeSceneObjectActiveClip", 1, 1, "YarvChangeSceneObjectActiveData", {{"active", false}});
        Make(tb.Duration(3));
        Start(Owner(c.force));
        At(1.5);
        EXPECT_EQ(fill->sceneObject()->activeSelf(), c.during) << c.force;
        At(2.5);
        EXPECT_EQ(fill->sceneObject()->activeSelf(), c.after) << c.force;
        ctrl->Stop();
    }
}

// ---- decals ----

class DecalTrackTest : public SceneTrackTest {
protected:
    // Two clips [1, 2) and [start2, start2 + 1) of a float operation 0 -> 1 on `decal`.
    void Play(Material* decal, double start2) {
        engine::TimelineBuilder tb("t");
        // Each clip moves _Value along a line towards 1 and writes a position into _Pos, so one
        // float and one vector can be checked for being driven and put back.
        const json data = {{"materialOperations", json::array({FloatOp("_Value", 1, Line(0, 1))})},
                           {"transferOperations", json::array({{{"shaderProperty", "_Pos"}}})}};
        tb.Track("ScreenSpaceDecalTrack", "d")
            .Field("targetSelect", {{"target", 1}})
            .Clip("ScreenSpaceDecalClip", 1, 1, "ScreenSpaceDecalData", data)
            .Clip("ScreenSpaceDecalClip", start2, 1, "ScreenSpaceDecalData", data);
        Make(tb.Duration(6));
        // The material is a live object that the JSON data cannot carry, so it is put into both
        // clips' data after the timeline is built and before it starts.
        Data<YarvTimeline::ScreenSpaceDecalData>(0, 0).material = engine::Handle<Material>(decal);
        Data<YarvTimeline::ScreenSpaceDecalData>(0, 1).material = engine::Handle<Material>(decal);
        engine::SceneObject* owner = Owner(1);
        // The owner stands at (1, 2, 3) while the target is left where it was created, so these
        // numbers in _Pos can only come from the owner.
        owner->transform()->SetPosition({1, 2, 3});
        Start(owner, engine::SceneObject::Create("Target"));
    }
};

TEST_F(DecalTrackTest, TheDecalIsDrawnFullScreenWhileItsClipLastsWithItsValuesDrivenAndPutBack) {
    YarvGame::EffectLevelCtrl::curEffectLevel = 2;
    // Installs the client's rendering side, whose decal feature draws the listed materials;
    // without it no pass of that name could appear in a frame.
    render::Install();
    auto* camera = engine::SceneObject::Create("Main")->AddComponent<engine::Camera>();
    camera->sceneObject()->AddComponent<engine::CameraRenderSettings>()->rendererIndex = 0;
    // Renders one frame and counts the decal passes in it. It sees the materials listed at that
    // moment, so the timeline must be moved first.
    auto decalPasses = [] {
        engine::RenderPipeline::Render();
        int n = 0;
        for (const auto& p : engine::RenderPipeline::LastFrame().passes)
            if (*p.name == "ScreenSpaceDecalFeature") ++n;
        return n;
    };
    Material* decal = Mat("Scan", false, 0.25f);
    decal->SetVector("_Pos", {9, 9, 9, 9});
    // The second clip is put at 4, beyond every time checked here, so that it takes no part.
    Play(decal, 4);
    At(0.5);
    EXPECT_EQ(decalPasses(), 0);
    At(1.5);
    EXPECT_EQ(decalPasses(), 1);
    // Halfway through the clip the line gives 0.5, used as the blend from the material's own 0.25
    // to the target 1: 0.25 + 0.5 * 0.75 = 0.625.
    EXPECT_FLOAT_EQ(decal->GetFloat("_Value"), 0.25f + 0.5f * 0.75f);
    EXPECT_EQ(decal->GetVector("_Pos"), glm::vec4(1, 2, 3, 0));
    At(2.5);
    EXPECT_EQ(decalPasses(), 0);
    EXPECT_FLOAT_EQ(decal->GetFloat("_Value"), 0.25f);
    EXPECT_EQ(decal->GetVector("_Pos"), glm::vec4(9, 9, 9, 9));
}

// The clips cover [1, 2) and [1.5, 2.5) on the same material. The second enters while the first is
// already driving _Value, so restoring whatever it found on entry would leave a driven value
// behind instead of 0.25.
TEST_F(DecalTrackTest, TwoOverlappingClipsOnOneMaterialGiveItsOwnValuesBackAndTheFirstLeaveRemovesIt) {
    Material* decal = Mat("Scan", false, 0.25f);
    Play(decal, 1.5);
    // The stop at 1.2 matters: it lets the first clip change the material before the second one
    // enters by 1.7.
    At(1.2);
    At(1.7);
    EXPECT_EQ(ScreenSpaceDecalFeature::settings().materials.size(), 1u) << "listed once";
    // The first clip is over and the second is at 0.7 of its length. Leaving takes the material
    // off the draw list, but it does not end the value changes of the clip that remains.
    At(2.2);
    EXPECT_TRUE(ScreenSpaceDecalFeature::settings().materials.empty()) << "gone at the first leave";
    EXPECT_NE(decal->GetFloat("_Value"), 0.25f) << "the current clip still drives it";
    // Only after the last clip's end at 2.5 must the material have its own value back.
    At(2.8);
    EXPECT_FLOAT_EQ(decal->GetFloat("_Value"), 0.25f);
}

}  // namespace
}  // namespace frametest
