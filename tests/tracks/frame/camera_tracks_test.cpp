// The camera shake track on a brain's live and blending cameras, and the two plane tracks on the game
// camera's black plane: tints, fades and the hidden transition root.

#include <gtest/gtest.h>

#include <memory>

#include "tests/tracks/frame/CameraFixture.h"
#include "tracks/frame/CameraPlanes.h"
#include "tracks/frame/CameraShake.h"

namespace frametest {
namespace {

using nlohmann::json;
using YarvTimeline::YarvCameraShakeData;

class CameraShakeTest : public CameraFixture {
protected:
    // Clips last 2 seconds each and may overlap. The noise profile is set on each clip's template
    // between Make and Play, so the play picks it up. Profiles alternate by clip index, which lets
    // a test tell from a stage's profile which of two clips added it.
    void Play(const std::vector<std::pair<double, json>>& clips) {
        engine::TimelineBuilder tb("t");
        auto track = tb.Track("YarvCameraShakeTrack", "shake");
        for (const auto& [start, fields] : clips)
            track.Clip("YarvCameraShakeClip", start, 2, "YarvCameraShakeData", fields);
        Make(tb.Duration(5));
        for (size_t i = 0; i < clips.size(); ++i) Template<YarvCameraShakeData>(i).noiseProfile = profiles[i % 2];
        ctrl->Play();
    }
    // Reads the noise components straight off the camera's scene object, so an empty list means an
    // unshaken camera and two overlapping clips show up as two entries.
    static std::vector<engine::MultiChannelNoise*> Stages(engine::VirtualCamera* cam) {
        return cam->sceneObject()->GetComponents<engine::MultiChannelNoise>();
    }

    std::shared_ptr<const engine::NoiseSettings> profiles[2] = {
        std::make_shared<engine::NoiseSettings>(engine::NoiseSettings{"Handheld", {}, {}}),
        std::make_shared<engine::NoiseSettings>(engine::NoiseSettings{"Rumble", {}, {}})};
};

// The clip is entered at 0.1, while the brain blends from A to B, and the blend flag is dropped
// before the gains are read. Both cameras must still carry their stage by then: the end of a blend
// does not take the shake off a camera the clip already holds.
TEST_F(CameraShakeTest, AClipEnteredDuringABlendShakesBothEndsWithGainsFromItsCurves) {
    struct Case {
        const char* what;
        json fields;
        double at;
        // A gain is the clip's value times its curve, read at time over duration. In the second
        // case the curve rises in a straight line from 0 to 2, so at 1.0 of 2 seconds it gives 1,
        // and 3 times 1 is 3. The frequency keeps its default curve, so 0.5 stays 0.5.
        float amplitude, frequency;
    } cases[] = {
        {"default curves and factors", json::object(), 1.5, 1, 1},
        {"curves over the clip's normalised time",
         {{"amplitudeValue", 3},
          {"amplitudeCurve", json::array({{{"time", 0}, {"value", 0}, {"inTangent", 2}, {"outTangent", 2}},
                                          {{"time", 1}, {"value", 2}, {"inTangent", 2}, {"outTangent", 2}}})},
          {"frequencyValue", 0.5}},
         1.0,
         3,
         0.5},
    };
    for (const Case& c : cases) {
        // A fresh world for each case keeps the previous case's cameras and stages out of the
        // counts.
        engine::World::Reset();
        engine::CameraBrain* brain = Brain();
        engine::VirtualCamera* a = Cam("A");
        engine::VirtualCamera* b = Cam("B");
        brain->isBlending = true;
        brain->ActiveBlend = {engine::Handle<engine::VirtualCameraBase>(a),
                              engine::Handle<engine::VirtualCameraBase>(b)};
        Play({{0, c.fields}});
        At(0.1);
        brain->isBlending = false;
        At(c.at);
        for (engine::VirtualCamera* cam : {a, b}) {
            auto stages = Stages(cam);
            ASSERT_EQ(stages.size(), 1u) << c.what << " on " << cam->name();
            EXPECT_EQ(stages[0]->m_NoiseProfile, profiles[0]) << c.what;
            EXPECT_NEAR(stages[0]->m_AmplitudeGain, c.amplitude, 1e-4) << c.what;
            EXPECT_NEAR(stages[0]->m_FrequencyGain, c.frequency, 1e-4) << c.what;
        }
        // The clip ends at 2 but the timeline runs on to 5, so this checks the clip's own leave
        // and not a stop.
        At(2.5);
        EXPECT_TRUE(Stages(a).empty() && Stages(b).empty()) << c.what << ": the leave takes the stages away";
        ctrl->Stop();
    }
}

// The second camera has its stage right after the brain's LateUpdate, before the timeline is
// advanced again. The stage therefore comes from the handler the mixer registers with the brain,
// not from the next timeline frame.
TEST_F(CameraShakeTest, ACameraThatGoesLiveDuringTheClipShakesToo) {
    engine::CameraBrain* brain = Brain();
    engine::VirtualCamera* first = Cam("First", 10);
    brain->LateUpdate();
    Play({{0, json::object()}});
    At(0.5);
    EXPECT_EQ(Stages(first).size(), 1u);
    // Priority 20 beats 10, so the next LateUpdate switches the brain to this camera.
    engine::VirtualCamera* second = Cam("Second", 20);
    brain->LateUpdate();
    ASSERT_EQ(brain->ActiveVirtualCamera(), second);
    EXPECT_EQ(Stages(second).size(), 1u);
    At(1.0);
    EXPECT_FLOAT_EQ(Stages(second)[0]->m_AmplitudeGain, 1);
    // The stop comes at 1.0, halfway through the clip. It has to clear the camera that was live at
    // entry as well as the one that joined later.
    ctrl->Stop();
    EXPECT_TRUE(Stages(first).empty() && Stages(second).empty()) << "a stop leaves the clip";
    EXPECT_EQ(brain->activatedHandlers(), 0u) << "the mixer stops listening when it goes";
}

// The clips cover [0, 2) and [1, 3), so 1.5 lies in the overlap, while 2.2 and 2.8 lie in the
// second clip alone. A leave removes every stage from the camera, not only the one of the clip
// that ends, and later frames of the remaining clip do not add one again.
TEST_F(CameraShakeTest, LeavingEitherOfTwoOverlappingClipsEndsAllShaking) {
    engine::CameraBrain* brain = Brain();
    engine::VirtualCamera* cam = Cam("Live");
    brain->LateUpdate();
    Play({{0, {{"amplitudeValue", 1}}}, {1, {{"amplitudeValue", 4}}}});
    At(1.5);
    auto stages = Stages(cam);
    ASSERT_EQ(stages.size(), 2u);
    // The clip entered last owns the shake: every stage takes its gains, each keeping its own profile.
    for (auto* stage : stages) EXPECT_FLOAT_EQ(stage->m_AmplitudeGain, 4);
    EXPECT_EQ(stages[0]->m_NoiseProfile, profiles[0]);
    EXPECT_EQ(stages[1]->m_NoiseProfile, profiles[1]);
    At(2.2);
    EXPECT_TRUE(Stages(cam).empty());
    At(2.8);
    EXPECT_TRUE(Stages(cam).empty()) << "the second clip still runs, unshaken";
    ctrl->Stop();
}

// The expected 3 is one message at set-up plus one for each of the two entries, the clips starting
// at 0 and 3.
TEST_F(CameraShakeTest, WithoutABrainTheTrackSaysSoAtSetUpAndAtEachEntry) {
    Play({{0, json::object()}, {3, json::object()}});
    At(0.5);
    At(3.5);
    const auto errors = Errors();
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [](const std::string& e) { return e.find("[YarvCameraShake]") != std::string::npos; }),
              3);
    ctrl->Stop();
}

// ---- plane tracks ----

class CameraPlaneTest : public CameraFixture {
protected:
    // Screen_Black is the object the tracks switch on and off, and its child Plane001 holds the
    // renderer they tint. Both are found by name and used at once, so a renamed node would crash
    // here before any test body runs.
    void SetUp() override {
        CameraFixture::SetUp();
        module = GameCamera();
        black = module->RealCamera()->transform()->Find("Screen_Black")->sceneObject();
        plane = black->transform()->Find("Plane001")->sceneObject()->GetComponent<engine::MeshRenderer>();
    }
    // The tint lives in the renderer's property block, so the block is fetched again on each call
    // to see the latest write.
    float Alpha() const {
        engine::MaterialPropertyBlock block;
        plane->GetPropertyBlock(block);
        return block.GetColor("_TintColor").a;
    }
    // The clip covers [0, 2) of a 3 second timeline, which leaves a second to look at the state
    // after the leave.
    void PlayHide(json fields) {
        engine::TimelineBuilder tb("t");
        tb.Track("YarvHideSceneTrack", "hide").Clip("YarvHideSceneClip", 0, 2, "YarvHideSceneData", std::move(fields));
        Make(tb.Duration(3));
        ctrl->Play();
    }

    YarvGame::CameraModule* module = nullptr;
    engine::SceneObject* black = nullptr;
    engine::MeshRenderer* plane = nullptr;
};

TEST_F(CameraPlaneTest, AHideSceneFadesToBlackSwitchesTheRootAtFullBlackAndFadesBack) {
    engine::SceneObject* transition = engine::SceneObject::Create("Scene_Transition");
    PlayHide({{"FadeTime", 0.5}});
    // A FadeTime of 0.5 is split into 0.25 up to black and 0.25 back. At entry the plane is at 0.5
    // at 0.125, full at 0.25 and clear at 0.5. The closing fade starts at 2 - 0.5 = 1.5, so 1.625
    // gives 0.5 and 1.75 is full again. The root changes state at the two full points, where the
    // black covers the switch.
    struct Step {
        double at;
        float alpha;
        bool hidden;
    } steps[] = {{0.125, 0.5f, false}, {0.25, 1, true},     {0.375, 0.5f, true}, {0.5, 0, true},
                 {1.0, 0, true},       {1.625, 0.5f, true}, {1.75, 1, false},    {1.875, 0.5f, false}};
    for (const Step& s : steps) {
        Run(s.at, 120);
        EXPECT_TRUE(black->activeSelf()) << s.at;
        EXPECT_NEAR(Alpha(), s.alpha, 1e-3) << s.at;
        EXPECT_EQ(!transition->activeSelf(), s.hidden) << s.at;
    }
    Run(2.5, 120);
    EXPECT_FALSE(black->activeSelf());
    EXPECT_TRUE(transition->activeSelf());
    ctrl->Stop();
}

// With IsFadeOpen off, the FadeTime has no effect. At 1.9 a fading clip would already show the
// root again, having switched at 1.75, but here it stays hidden until the clip is left.
TEST_F(CameraPlaneTest, AHideSceneWithoutFadeCutsAtEntryAndLeaveWithNoPlane) {
    engine::SceneObject* transition = engine::SceneObject::Create("Scene_Transition");
    PlayHide({{"IsFadeOpen", false}, {"FadeTime", 0.5}});
    At(0.1);
    EXPECT_FALSE(transition->activeSelf());
    EXPECT_FALSE(black->activeSelf());
    At(1.9);
    EXPECT_FALSE(transition->activeSelf());
    At(2.5);
    EXPECT_TRUE(transition->activeSelf());
    ctrl->Stop();
}

TEST_F(CameraPlaneTest, WithoutATransitionRootTheHideSceneSaysSoAndStillFades) {
    PlayHide({{"FadeTime", 0.5}});
    Run(0.3, 120);
    // 0.3 is 0.05 into the falling half of 0.25, a fifth of the way, which leaves an opacity of
    // 0.8.
    EXPECT_NEAR(Alpha(), 0.8f, 1e-3);
    const auto errors = Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "未在当前场景的一级子物体找到Scene_Transition节点"),
              errors.end());
    ctrl->Stop();
}

// Two separate plays share this test. The first gives a 0.4 second clip a 0.5 second fade, and the
// second runs the fade plane track where no fitting camera module can be found.
TEST_F(CameraPlaneTest, AFadeLongerThanItsClipAndACameraModuleOfAnotherKindAreNamed) {
    engine::SceneObject::Create("Scene_Transition");
    engine::TimelineBuilder tb("t");
    tb.Track("YarvHideSceneTrack", "hide").Clip("YarvHideSceneClip", 0, 0.4, "YarvHideSceneData", {{"FadeTime", 0.5}});
    Make(tb.Duration(1));
    ctrl->Play();
    At(0.1);
    At(0.6);
    ctrl->Stop();
    auto errors = Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "[YarvHideScene]Skill渐变时间大于Clip时长，检查设置"),
              errors.end());

    // Dropping the first play's messages keeps the exact count below to the second play.
    log->Clear();
    Brain();
    engine::TimelineBuilder fade("t");
    fade.Track("YarvFadeCameraPlaneTrack", "fade").Clip("YarvFadeCameraPlaneClip", 0, 1, "YarvFadeCameraPlaneData");
    Make(fade.Duration(2));
    ctrl->Play();
    At(0.5);
    At(1.5);
    ctrl->Stop();
    errors = Errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "YarvTimelineCtrl can't find CameraModule."), 2)
        << "at the show and at the hide";
    EXPECT_FALSE(black->activeSelf());
}

// The clips cover [0, 2) and [1, 3). Both colours have an alpha of 0, so the opacity read back
// comes from the curve or TargetValue and not from the colour. At 0.5 the first clip is a quarter
// through, and its rising curve gives 0.25.
TEST_F(CameraPlaneTest, AFadePlaneTintsWithEachClipsOwnValueAndWritesOnlyChanges) {
    engine::TimelineBuilder tb("t");
    const json rising = json::array({{{"time", 0}, {"value", 0}, {"inTangent", 1}, {"outTangent", 1}},
                                     {{"time", 1}, {"value", 1}, {"inTangent", 1}, {"outTangent", 1}}});
    tb.Track("YarvFadeCameraPlaneTrack", "fade")
        .Clip("YarvFadeCameraPlaneClip", 0, 2, "YarvFadeCameraPlaneData", {{"color", {1, 0, 0, 0}}, {"curve", rising}})
        .Clip("YarvFadeCameraPlaneClip", 1, 2, "YarvFadeCameraPlaneData",
              {{"color", {0, 0, 1, 0}}, {"TargetValue", 0.5}});
    Make(tb.Duration(4));
    ctrl->Play();
    At(0.5);
    EXPECT_TRUE(black->activeSelf());
    EXPECT_NEAR(Alpha(), 0.25f, 1e-4);
    // Both clips run: the one without a curve holds its own target, and being last its tint stands.
    At(1.5);
    engine::MaterialPropertyBlock block;
    plane->GetPropertyBlock(block);
    EXPECT_NEAR(block.GetColor("_TintColor").a, 0.5f, 1e-4);
    EXPECT_EQ(block.GetColor("_TintColor").b, 1.0f);
    At(2.5);
    EXPECT_NEAR(Alpha(), 0.5f, 1e-4);
    // The first clip has ended and the second holds a constant 0.5, so further frames must leave
    // the write counter alone.
    const int sets = plane->propertyBlockSets();
    At(2.6);
    At(2.7);
    EXPECT_EQ(plane->propertyBlockSets(), sets) << "the same opacity writes nothing";

    ctrl->Pause(true);
    EXPECT_FALSE(black->activeSelf()) << "a pause hides the plane";
    ctrl->Pause(false);
    EXPECT_TRUE(black->activeSelf());
    At(3.5);
    EXPECT_FALSE(black->activeSelf());
    // At 3.5 both clips are over. A resume may bring the plane back only while a clip is running,
    // as it did at 2.7.
    ctrl->Pause(true);
    ctrl->Pause(false);
    EXPECT_FALSE(black->activeSelf()) << "a resume between clips shows nothing";
    ctrl->Stop();
}

}  // namespace
}  // namespace frametest
