// The animated camera clip on the game's camera module and brain: the temporary rig, its run towards the
// target, the mirror for the side that calls for it, the lens and the hand-driven animation.

#include <gtest/gtest.h>

#include <memory>

#include "engine/anim/Animator.h"
#include "engine/playables/ClipPlayables.h"
#include "render/ui/UIFeature.h"
#include "scene/camera/helpers/AdjustCameraFov.h"
#include "tests/tracks/frame/CameraFixture.h"
#include "tracks/frame/VirtualCamAnimation.h"
#include "ui_widgets/graphics/ImageFlipper.h"

namespace frametest {
namespace {

using nlohmann::json;
using YarvTimeline::YarvVirtualCamAnimationV2Data;

// Plays one animated camera clip on the game's camera module and checks the temporary rig under
// the timeline object, the camera shown by the brain and what remains once the clip has ended.
// Play here builds the timeline without starting it: a test then names the actors with Cast, calls
// ctrl->Play and moves forward with Run. GameCamera is called before the start, so that the
// environment already has the module whose brain and real camera the clip works with.
class CameraAnimationTest : public CameraFixture {
protected:
    // One animated clip [0, 2) over a 1.5 s animation.
    void Play(json fields, bool withAnimation = true) {
        engine::TimelineBuilder tb("t");
        tb.Track("YarvVirtualCamTrack", "cams")
            .Clip("YarvVirtualCamAnimationV2Clip", 0, 2, "YarvVirtualCamAnimationV2Data", std::move(fields));
        Make(tb.Duration(3));
        // The animation is a live object that the JSON fields cannot name, so it is put into the
        // clip's authored data, and this has to be done before ctrl->Play.
        if (withAnimation)
            Template<YarvVirtualCamAnimationV2Data>(0).AnimClip = engine::Handle<engine::AnimationClip>(anim.get());
    }
    // Null while no rig stands under the timeline object, hence the ASSERT before its position is
    // read.
    engine::Transform* Node() { return object->transform()->Find("DynamicCameraRig/CameraNode"); }

    std::unique_ptr<engine::AnimationClip> anim = engine::AnimationClip::Create("CamMove", 1.5f);
};

TEST_F(CameraAnimationTest, TheNodeFollowsTheOwnersRunDuringTheLerpWindowAndStaysAtItsEnd) {
    // The window is given as shares of the clip: 0.2 and 0.6 of 2 s are 0.4 s and 1.2 s. For the
    // far target, 0.8 s is (0.8 - 0.4) / 0.8, half of the run of 4, so x is 2; 1.0 s is three
    // quarters, so x is 3. The times rise within a case because Run steps forward from the current
    // time.
    struct Case {
        const char* what;
        glm::vec3 target;
        std::vector<std::pair<double, float>> xAt;
    } cases[] = {
        // The formation's default distance is 1: a target 5 away makes a run of 4, from 0.4 s to 1.2 s.
        {"far target", {5, 0, 0}, {{0.3, 0}, {0.8, 2}, {1.0, 3}, {1.5, 4}, {1.9, 4}}},
        {"target within the default distance", {0.5, 0, 0}, {{0.3, 0}, {0.8, 0}, {1.5, 0}}},
    };
    YarvGame::CameraModule* module = GameCamera();
    for (const Case& c : cases) {
        Play({{"StartPos", 0}, {"lerpDuration", {{"min", 0.2}, {"max", 0.6}}}});
        Cast(Actor("Owner", 1), Actor("Target", 2, c.target));
        ctrl->Play();
        for (auto [t, x] : c.xAt) {
            Run(t);
            ASSERT_NE(Node(), nullptr) << c.what;
            EXPECT_NEAR(Node()->position().x, x, 1e-4) << c.what << " at " << t;
        }
        // The last time of either case is still inside the clip, so the mixer's override is in
        // place.
        EXPECT_EQ(module->Brain()->overrides().back().camB.Get(),
                  Data<YarvVirtualCamAnimationV2Data>()->virtualCamera.Get())
            << c.what << ": the brain shows the rig's camera";
        ctrl->Stop();
    }
}

TEST_F(CameraAnimationTest, TheImageIsMirroredForTheClipOnlyWhenTheOwnersSideCallsForIt) {
    using YarvGame::Rendering::UIFeature;
    // By default the image is flipped for an owner of force 2 and not for one of force 1;
    // MirrorCameraSelf brings the flip to force 1.
    struct Case {
        const char* what;
        int ownerForce;
        bool mirrorSelf;
        bool mirrored;
    } cases[] = {
        {"own side, defaults", 1, false, false},
        {"enemy side, defaults", 2, false, true},
        {"own side, mirrored for self", 1, true, true},
    };
    YarvGame::CameraModule* module = GameCamera();
    for (const Case& c : cases) {
        Play({{"MirrorCameraSelf", c.mirrorSelf}});
        Cast(Actor("Owner", c.ownerForce), Actor("Target", 3));
        ctrl->Play();
        Run(1.0);
        EXPECT_EQ(UIFeature::enableFlip, c.mirrored) << c.what;
        Run(2.5);
        // The flag is static, so a flip left on here would carry over into the next case.
        EXPECT_FALSE(UIFeature::enableFlip) << c.what;
        EXPECT_EQ(module->RealCamera()->sceneObject()->GetComponent<YarvGame::UI::ImageFlipper>(), nullptr)
            << c.what << ": the flipper the clip added goes with it";
        // Destruction may wait for the end of the frame, so a rig that is still found must at
        // least be marked for it. EndFrame then carries it out and the second search finds
        // nothing.
        engine::Transform* rig = object->transform()->Find("DynamicCameraRig");
        EXPECT_TRUE(rig == nullptr || rig->sceneObject()->IsDestroyPending()) << c.what;
        engine::World::Get().EndFrame();
        EXPECT_EQ(object->transform()->Find("DynamicCameraRig"), nullptr) << c.what;
        ctrl->Stop();
    }
}

TEST_F(CameraAnimationTest, ThePlanesLeftAtZeroAndTheFieldOfViewComeFromTheGameCamera) {
    YarvGame::CameraModule* module = GameCamera();
    // A plane of 0 in the clip is taken from the game camera, so this value has to come through,
    // while the near plane of 0.3 is kept as written.
    module->RealCamera()->farClipPlane = 777;
    Play({{"nearClipPlane", 0.3}, {"farClipPlane", 0}, {"fieldOfView", 40}});
    Cast(Actor("Owner", 1));
    ctrl->Play();
    Run(0.5);
    engine::Transform* vcamNode = object->transform()->Find("DynamicCameraRig/CameraNode/VirtualCamera");
    ASSERT_NE(vcamNode, nullptr);
    EXPECT_TRUE(HasFlag(object->transform()->Find("DynamicCameraRig")->sceneObject()->hideFlags(),
                        engine::HideFlags::DontSave));
    auto* vcam = vcamNode->sceneObject()->GetComponent<engine::VirtualCamera>();
    EXPECT_FLOAT_EQ(vcam->m_Lens.NearClipPlane, 0.3f);
    EXPECT_FLOAT_EQ(vcam->m_Lens.FarClipPlane, 777);
    // The authored 40 goes through the game's adaptive calculation, so the expected value comes
    // from the same function and not from a fixed number.
    EXPECT_FLOAT_EQ(vcam->m_Lens.FieldOfView, YarvGame::AdjustCameraFovCtrl::CalculateAdaptiveFov(40));
    EXPECT_EQ(vcam->priority, 0);
    ctrl->Stop();
}

TEST_F(CameraAnimationTest, TheAnimationShowsThePoseAtTheClipTimeWhateverTheFrameRate) {
    GameCamera();
    // Run ends with At on the exact time, so the exact comparison with 1.25 holds at both rates,
    // although the frame steps before it add up with rounding.
    for (double fps : {30.0, 60.0}) {
        Play(json::object());
        Cast(Actor("Owner", 1));
        ctrl->Play();
        Run(1.25, fps);
        auto* data = Data<YarvVirtualCamAnimationV2Data>();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->animator);
        EXPECT_DOUBLE_EQ(data->animationInput().GetTime(), 1.25) << fps;
        EXPECT_DOUBLE_EQ(data->animationMixer().GetTime(), ctrl->Time()) << fps;
        // The mixer is paused and its time set by hand, so the graph's own clock cannot push the
        // pose on.
        EXPECT_EQ(engine::AnimationMixerPlayable::Of(data->animationMixer())->playState, engine::PlayState::Paused);
        EXPECT_EQ(engine::AnimationClipPlayable::Of(data->animationInput())->clip.Get(), anim.get());
        Run(2.5, fps);
        // data belongs to the director's graph, which is still there after the leave, so it can be
        // asked about the private graph that is gone.
        EXPECT_FALSE(data->animationInput().IsValid()) << "the private graph goes at leave";
        ctrl->Stop();
    }
}

TEST_F(CameraAnimationTest, WithoutAnAnimationTheClipIsInertAndInvalid) {
    engine::CameraBrain* brain = GameCamera()->Brain();
    Play(json::object(), false);
    // Force 2 would flip the image by default, so the flag staying false below shows that the clip
    // did nothing.
    Cast(Actor("Owner", 2));
    ctrl->Play();
    Run(1.0);
    EXPECT_EQ(object->transform()->Find("DynamicCameraRig"), nullptr);
    EXPECT_FALSE(Data<YarvVirtualCamAnimationV2Data>()->IsValid());
    EXPECT_FALSE(YarvGame::Rendering::UIFeature::enableFlip);
    // The mixer still holds an override on the brain, but with no camera in it.
    ASSERT_FALSE(brain->overrides().empty());
    EXPECT_EQ(brain->overrides().back().camB.Get(), nullptr) << "the mixer leaves the choice to the brain";
    ctrl->Stop();
}

}  // namespace
}  // namespace frametest
