/*
 * Checks the tracks that change lights and global render settings: how clip values blend with what
 * was there before, and what is put back afterwards. The tests choose times at which easing gives
 * weights such as 0.5, so each expected value can be worked out from the recorded and the authored
 * one. Lights belong to the scene, but RenderSettings is static and shared by the whole process,
 * which is why the fixture resets it on both sides of a test. Each track is checked during its
 * clip and again after the timeline stops, because some values return on leaving the clip and
 * others only on destruction.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/Transform.h"
#include "engine/render/CameraRig.h"
#include "engine/render/RenderSettings.h"
#include "tests/tracks/core/TrackFixture.h"
#include "tracks/core/LightTracks.h"

namespace trackstest {
namespace {

using engine::RenderSettings;
using nlohmann::json;
using V4 = glm::vec4;

::testing::AssertionResult Near(const V4& a, const V4& b) {
    // Compares each component within 1e-4, as blended colours carry rounding errors.
    if (glm::all(glm::epsilonEqual(a, b, 1e-4f))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

class LightTrackTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        RenderSettings::Reset();
    }
    // The settings are reset after the base tear-down, so values written back while the timeline
    // goes away do not leak into the next test.
    void TearDown() override {
        TrackTest::TearDown();
        RenderSettings::Reset();
    }
    // The actor component lets the object serve as the controller's owner or target. Fields not
    // set here keep the light's defaults, which several expectations below count on.
    engine::Light* LightOn(const std::string& name, V4 color, float intensity) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->AddComponent<YarvTimeline::DefaultActor>();
        auto* light = o->AddComponent<engine::Light>();
        light->color = color;
        light->intensity = intensity;
        return light;
    }
    // A V2 track on the owner's light, with one clip from 0 to 2 s (ease-in 1 s) on the target's light;
    // returns the owner's light, which the caller still has to make the owner.
    engine::Light* MakeV2() {
        // With the 1 s ease-in the clip has weight 0.5 at 0.5 and full weight from 1 on.
        engine::TimelineBuilder tb("t");
        tb.Track("YarvControlLightV2Track", "light")
            .Field("targetSelect", {{"target", 0}})
            .Clip("YarvControlLightV2Clip", 0, 2, "YarvControlLightV2Data", {{"target", {{"target", 1}}}})
            .Ease(1, 0);
        Make(tb.Duration(4));
        return LightOn("Own", {0, 0, 1, 1}, 2);
    }
    // Needs Make first. A reference dynamic_cast throws std::bad_cast when the clip holds data of
    // another type than D.
    template <class D>
    D& Data(size_t track, size_t clip) {
        const auto& t = ctrl->Asset()->GetOutputTracks()[track];
        return const_cast<D&>(dynamic_cast<const D&>(*t->clips[clip]->templateData));
    }
};

TEST_F(LightTrackTest, AuthoredValuesBlendAgainstTheRecordedLight) {
    for (bool leaveAsIs : {false, true}) {
        engine::World::Reset();
        engine::TimelineBuilder tb("t");
        tb.Track("YarvControlLightTrack", "light")
            .Field("leaveAsIs", leaveAsIs)
            .Clip("YarvControlLightClip", 0, 2, "YarvControlLightData",
                  {{"color", {1, 0, 0, 1}}, {"intensity", 4}, {"range", 20}})
            .Ease(1, 0);
        Make(tb.Duration(4));
        engine::Light* light = LightOn("Lamp", {0, 0, 1, 1}, 2);
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(light->sceneObject());
        ctrl->Play();
        // Weight 0.5: intensity is 0.5 x 4 + 0.5 x 2 = 3, and range is 0.5 x 20 + 0.5 x 10 = 15,
        // where 10 is the light's default range.
        At(0.5);
        EXPECT_TRUE(Near(light->color, {0.5f, 0, 0.5f, 1})) << leaveAsIs;
        EXPECT_FLOAT_EQ(light->intensity, 3);
        EXPECT_FLOAT_EQ(light->range, 15);
        At(1.5);
        // The clip ended at 2. Without `leaveAsIs` the recorded blue returns here already; with it
        // the clip's last red stays.
        At(3);
        const V4 after = leaveAsIs ? V4{1, 0, 0, 1} : V4{0, 0, 1, 1};
        EXPECT_TRUE(Near(light->color, after)) << "after the clip, leaveAsIs " << leaveAsIs;
        // A change made after the clip shows whether destruction writes again: the recorded blue
        // replaces this green, except with `leaveAsIs`, where green stays.
        light->color = {0, 1, 0, 1};
        ctrl->Stop();
        EXPECT_TRUE(Near(light->color, leaveAsIs ? V4{0, 1, 0, 1} : V4{0, 0, 1, 1}))
            << "destroy, leaveAsIs " << leaveAsIs;
    }
}

TEST_F(LightTrackTest, MixersThatRecordedNothingWriteNothingBack) {
    engine::Light* light = LightOn("Lamp", {0, 1, 0, 1}, 7);
    // The mixers are built by hand and destroyed without processing a frame, so they hold only
    // initial values; writing those back would wipe out the light and settings of a scene they
    // never touched.
    YarvTimeline::YarvControlLightMixer v1;
    v1.m_TrackBinding = engine::Handle<engine::Light>(light);
    v1.OnDestroy();
    EXPECT_TRUE(Near(light->color, {0, 1, 0, 1}));
    EXPECT_FLOAT_EQ(light->intensity, 7);

    YarvTimeline::YarvControlLightV2Mixer v2;
    v2.sourceLight = engine::Handle<engine::Light>(light);
    v2.OnMixerDestroy();
    EXPECT_FLOAT_EQ(light->intensity, 7);

    RenderSettings::ambientIntensity = 5;
    RenderSettings::fog = true;
    YarvTimeline::YarvLightSettingUnblendableMixer settings;
    settings.OnMixerDestroy();
    EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity, 5);
    EXPECT_TRUE(RenderSettings::fog);
}

TEST_F(LightTrackTest, V2FollowsClipLightsLiveAndRestoresTheTrackLight) {
    engine::Light* own = MakeV2();
    // Type, shadows and culling mask are given different values on the two lights, so that taking
    // them over and putting them back are both visible.
    own->type = engine::LightType::Directional;
    engine::Light* clip = LightOn("Clip", {1, 0, 0, 1}, 4);
    clip->type = engine::LightType::Point;
    clip->shadows = engine::LightShadows::Soft;
    clip->cullingMask = 6;
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(own->sceneObject());
    ctrl->targetActor = engine::Handle<engine::SceneObject>(clip->sceneObject());
    ctrl->Play();
    At(0.5);
    EXPECT_TRUE(Near(own->color, {0.5f, 0, 0.5f, 1}));
    EXPECT_FLOAT_EQ(own->intensity, 3);
    EXPECT_EQ(own->type, engine::LightType::Point) << "switched on entry, not blended";
    EXPECT_EQ(own->shadows, engine::LightShadows::Soft);
    EXPECT_EQ(own->cullingMask, 6);
    // The clip light is changed while its clip is active. At 1.5 the clip has full weight, so the
    // track light must show this green exactly; a colour copied on entry would still give red.
    clip->color = {0, 1, 0, 1};  // animated elsewhere
    At(1.5);
    EXPECT_TRUE(Near(own->color, {0, 1, 0, 1}));
    ctrl->Stop();
    EXPECT_TRUE(Near(own->color, {0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(own->intensity, 2);
    EXPECT_EQ(own->type, engine::LightType::Directional);
    EXPECT_EQ(own->shadows, engine::LightShadows::None);
    // -1 is the mask the light was created with, as MakeV2 does not set one; the same goes for the
    // shadows above.
    EXPECT_EQ(own->cullingMask, -1);
}

TEST_F(LightTrackTest, V2MissingLightsAreLoggedAndAMissingClipLightPullsTowardBlack) {
    engine::Light* own = MakeV2();
    // No target actor is set, so the clip's light cannot be found while the track's own light can.
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(own->sceneObject());
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(0.5);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "获取目标失败"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "[YarvControlLightV2]:未获取到Clip上的Light"));
    // The missing light adds nothing at weight 0.5, leaving half of each recorded value: blue 0.5,
    // alpha 0.5 and intensity 0.5 x 2 = 1.
    EXPECT_TRUE(Near(own->color, {0, 0, 0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(own->intensity, 1);
    ctrl->Stop();

    engine::World::Reset();
    MakeV2();
    // Now the track's light is the missing one, since without an owner its target cannot be
    // resolved.
    ctrl->ownerActor = {};
    // A capture of its own, opened after the first run, so this message is looked for in the
    // second run only.
    engine::ScopedLogCapture noTrackLight;
    ctrl->Play();
    At(0.5);
    ctrl->Stop();
    EXPECT_TRUE(noTrackLight->Contains(engine::LogLevel::Error, "[YarvControlLightV2]:未获取到Track上的Light"));
}

TEST_F(LightTrackTest, SceneSettingsBlendByGroupAndComeBackOnDestroy) {
    // These starting values differ from the clips' values, so a blend and a restore can each be
    // recognised at the end.
    RenderSettings::reflectionBounces = 1;
    RenderSettings::ambientIntensity = 1;
    RenderSettings::ambientSkyColor = {0, 0, 1, 1};
    RenderSettings::fogDensity = 0.2f;
    RenderSettings::fogMode = engine::FogMode::Linear;
    engine::TimelineBuilder tb("t");
    tb.Track("YarvLightSettingUnblendableTrack", "settings")
        // Skybox ambient, gone out of play once the gradient clip switches the mode.
        .Clip("YarvLightSettingUnblendableClip", 0, 2, "YarvLightSettingUnblendableData",
              {{"useSkyBoxMaterial", true}, {"bounces", 3}, {"intensityMultiplier", 8}, {"fogDensity", 1}})
        .Ease(0, 1)
        .Clip("YarvLightSettingUnblendableClip", 1, 2, "YarvLightSettingUnblendableData",
              {{"source", 1},
               {"skyColor", {1, 0, 0, 1}},
               {"intensityMultiplier", 3},
               {"bounces", 3},
               {"resolution", 1204},
               {"useFog", true},
               {"fogMode", 3},
               {"fogDensity", 1}})
        .Ease(1, 0);
    Make(tb.Duration(4));
    auto sky = engine::Material::Create("Sky", nullptr);
    // Set by code after Make, because the material is an object reference and not authored text.
    Data<YarvTimeline::YarvLightSettingUnblendableData>(0, 0).skyBoxMaterial =
        engine::Handle<engine::Material>(sky.get());
    ctrl->Play();
    At(0.5);
    EXPECT_EQ(RenderSettings::skybox.Get(), sky.get());
    // The first clip eases out from 1 to 2 while the second eases in. Bounces are rounded down per
    // clip: 0.5 x 3 gives 1 twice, so the sum is 2, where rounding the total would give 3.
    At(1.5);  // both clips at 0.5
    EXPECT_EQ(RenderSettings::ambientMode, engine::AmbientMode::Trilight);
    EXPECT_EQ(RenderSettings::reflectionBounces, 2) << "floor(1.5) + floor(1.5) + floor(0 x 1)";
    // The first clip's multiplier of 8 takes no part: it belongs to the skybox source, which the
    // gradient clip has replaced as ambient mode.
    EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity, 2) << "only the gradient clip blends: 0.5 x 3 + 0.5 x 1";
    EXPECT_TRUE(Near(RenderSettings::ambientSkyColor, {0.5f, 0, 0.5f, 1}));
    // Both clips ask for 1, so 0.5 + 0.5 leaves the recorded 0.2 no share.
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity, 1) << "fog blends over every clip";
    EXPECT_TRUE(RenderSettings::fog);
    EXPECT_EQ(RenderSettings::fogMode, engine::FogMode::ExponentialSquared);
    EXPECT_EQ(RenderSettings::defaultReflectionResolution, 1204);
    // The first clip ended at 2 and the second runs until 3, so the skybox returns while the track
    // is still at work.
    At(2.5);
    EXPECT_EQ(RenderSettings::skybox.Get(), nullptr) << "the skybox comes back when its clip is left";
    // The remaining settings return only now, on destruction.
    ctrl->Stop();
    EXPECT_EQ(RenderSettings::ambientMode, engine::AmbientMode::Skybox);
    EXPECT_EQ(RenderSettings::reflectionBounces, 1);
    EXPECT_FLOAT_EQ(RenderSettings::ambientIntensity, 1);
    EXPECT_FLOAT_EQ(RenderSettings::fogDensity, 0.2f);
    EXPECT_FALSE(RenderSettings::fog);
    EXPECT_EQ(RenderSettings::fogMode, engine::FogMode::Linear);
    // 128 was not set by this test; it is the value RenderSettings holds after a reset.
    EXPECT_EQ(RenderSettings::defaultReflectionResolution, 128);
}

TEST_F(LightTrackTest, SunCopyLivesForItsClipUnderThePlayer) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvLightSettingUnblendableTrack", "settings")
        .Clip("YarvLightSettingUnblendableClip", 0, 1, "YarvLightSettingUnblendableData",
              {{"useDirectSunSourece", true}, {"directSunSourece", "sun"}});
    Make(tb.Duration(3));
    // A layer of its own on the playing object, to see that the copy takes it over.
    object->SetLayer(9);
    engine::SceneObject* sunObject = engine::SceneObject::Create("Sun");
    engine::SceneObject* lamp = engine::SceneObject::Create("Lamp", sunObject->transform());
    lamp->AddComponent<engine::Light>();
    // The clip names its sun by the key "sun", which the director resolves to this scene object.
    director->SetReferenceValue("sun", sunObject);
    engine::Light* before = sunObject->AddComponent<engine::Light>();
    // Forces the search to go on to the child's light, so the sun found must be the copy's "Lamp".
    before->SetEnabled(false);  // an inactive light is passed over for the first active one
    engine::Light* oldSun = LightOn("OldSun", {1, 1, 1, 1}, 1);
    RenderSettings::sun = engine::Handle<engine::Light>(oldSun);
    ctrl->Play();
    At(0.5);
    engine::Light* sun = RenderSettings::sun.Get();
    ASSERT_NE(sun, nullptr);
    EXPECT_NE(sun, oldSun);
    EXPECT_EQ(sun->sceneObject()->name(), "Lamp");
    // The light sits on the child, so its parent is the root of the copy; that root is what hangs
    // under the player and carries the layer and flags.
    engine::SceneObject* copy = sun->sceneObject()->transform()->parent()->sceneObject();
    EXPECT_EQ(copy->transform()->parent(), object->transform());
    EXPECT_EQ(copy->layer(), 9);
    EXPECT_EQ(copy->hideFlags(), engine::HideFlags::DontSave);
    At(2);
    // The old sun does not return with the end of the clip at 1, only with the stop below.
    EXPECT_EQ(RenderSettings::sun.Get(), nullptr) << "the copy is gone with its clip";
    ctrl->Stop();
    EXPECT_EQ(RenderSettings::sun.Get(), oldSun);
}

}  // namespace
}  // namespace trackstest
