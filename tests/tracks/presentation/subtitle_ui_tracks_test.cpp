// The subtitle and interface tracks as the scripts see them: the instances they place under the UI effect
// root, the calls the scripts' subtitle and interface modules get, the shakes and the fade.

#include <gtest/gtest.h>

#include "engine/anim/TweenAnimation.h"
#include "engine/log/Log.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "tests/tracks/presentation/ScriptFixture.h"
#include "timeline/env/Interfaces.h"
#include "tracks/presentation/SubtitleTracks.h"
#include "tracks/presentation/UIShakeGradient.h"

namespace frametest {
namespace {

using nlohmann::json;

// Each field has its own recognisable value, so the recorded call shows where every argument came
// from: a clip with this data is expected to log OnEnter,<instance name>,7,(1 2 0),true,3.
const json kSubtitle = {{"stringId", 7},
                        {"prefab", "Sub"},
                        {"offsetPos", json::array({1, 2, 0})},
                        {"isRollPlay", true},
                        {"subtitleSpeed", 3}};

// Adds a way from the played graph back to a clip's runtime data, because the instance a clip
// places is reachable only through that data's res.
class SubtitleTest : public ScriptTest {
protected:
    YarvTimeline::YarvSubtitleData* DataAt(int input) {
        // Looks for the playable whose behaviour is the subtitle mixer and reads the data
        // behaviour on the given input; inputs follow the order in which the clips were added.
        // Without such a mixer the result is null, and the tests dereference it unchecked, so call
        // this only once the timeline has been played.
        for (engine::Playable p : director->playableGraph()->GetPlayables())
            if (p.GetBehaviourAs<YarvTimeline::YarvSubtitleMixer>())
                return p.GetInput(input).GetBehaviourAs<YarvTimeline::YarvSubtitleData>();
        return nullptr;
    }
};

// EffectRoot() is deliberately not called here, while the template is registered, so the missing
// root is the only reason for res to stay null. The clip covers [1, 3): time 2 is inside it and
// 3.5 is past its end, so both an enter and a leave would have been recorded by then.
TEST_F(SubtitleTest, WithoutAnEffectRootNothingIsPlacedAndTheScriptsHearNothing) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvSubtitleTrack", "sub").Clip("YarvSubtitleClip", 1, 2, "YarvSubtitleData", kSubtitle);
    Make(tb.Duration(4));
    Template("Sub");
    ctrl->Play();
    At(2);
    EXPECT_EQ(DataAt(0)->res, nullptr);
    At(3.5);
    EXPECT_EQ(Seen(), "");
}

TEST_F(SubtitleTest, OverlappingSubtitlesEachGetAnInstanceAndTheirOwnEnterAndLeave) {
    engine::SceneObject* root = EffectRoot();
    engine::TimelineBuilder tb("t");
    // Copies the shared data and changes only the id, so 7 and 8 are what tell the two clips'
    // calls apart.
    json second = kSubtitle;
    second["stringId"] = 8;
    tb.Track("YarvSubtitleTrack", "sub")
        .Clip("YarvSubtitleClip", 1, 2, "YarvSubtitleData", kSubtitle)
        .Clip("YarvSubtitleClip", 2, 2, "YarvSubtitleData", second);
    Make(tb.Duration(5));
    Template("Sub");
    ctrl->Play();
    // The clips cover [1, 3) and [2, 4). Time 1.5 enters the first alone and 2.5 adds the second,
    // which fixes the order of the two OnEnter calls.
    At(1.5);
    At(2.5);
    ASSERT_NE(DataAt(0)->res, nullptr);
    ASSERT_NE(DataAt(1)->res, nullptr);
    engine::SceneObject* first = DataAt(0)->res->SceneObject();
    engine::SceneObject* other = DataAt(1)->res->SceneObject();
    EXPECT_NE(first, other);
    EXPECT_EQ(first->transform()->parent(), root->transform());
    EXPECT_EQ(other->transform()->parent(), root->transform());
    // The names are copied while both instances exist, because the leave calls are checked after
    // the clips have ended.
    const std::string a = first->name(), b = other->name();
    EXPECT_EQ(Seen(), "OnEnter," + a + ",7,(1 2 0),true,3;OnEnter," + b + ",8,(1 2 0),true,3");
    At(3.5);
    At(4.5);
    // Only the leaves are expected, since reading Seen() above already consumed the enters. Time
    // 3.5 is past the first clip's end at 3, and 4.5 is past the second's at 4.
    EXPECT_EQ(Seen(), "OnLeave," + a + ",7;OnLeave," + b + ",8");
}

TEST_F(SubtitleTest, AStopMidClipLeavesItAndReleasesTheInstance) {
    EffectRoot();
    engine::TimelineBuilder tb("t");
    tb.Track("YarvSubtitleTrack", "sub").Clip("YarvSubtitleClip", 1, 2, "YarvSubtitleData", kSubtitle);
    Make(tb.Duration(4));
    Template("Sub");
    ctrl->Play();
    At(2);
    // Holding a shared pointer keeps the resource object alive past the stop, so it can still be
    // asked whether it was released.
    std::shared_ptr<YarvTimeline::IRes> res = DataAt(0)->res;
    ASSERT_NE(res, nullptr);
    engine::SceneObject* instance = res->SceneObject();
    const std::string name = instance->name();
    // Discards the OnEnter recorded so far, which leaves only what the stop causes for the next
    // check.
    Seen();
    ctrl->Stop();
    EXPECT_EQ(Seen(), "OnLeave," + name + ",7");
    EXPECT_TRUE(res->isReleased());
}

// No template named A or B is registered and the root must stay without children: the prefab names
// travel only as the [A B] argument of the group call.
TEST_F(SubtitleTest, AGroupClipCallsOnlyTheGroupFunctionsAndPlacesNothing) {
    engine::SceneObject* root = EffectRoot();
    engine::TimelineBuilder tb("t");
    tb.Track("YarvSubtitleTrack", "sub")
        .Clip("YarvSubtitleBatchClip", 1, 2, "YarvSubtitleBatchData",
              {{"ConfigId", 5}, {"Prefabs", json::array({"A", "B"})}});
    Make(tb.Duration(4));
    ctrl->Play();
    At(2);
    EXPECT_EQ(root->transform()->childCount(), 0u);
    At(3.5);
    EXPECT_EQ(Seen(), "OnGroupEnter,5,[A B];OnGroupLeave,5");
}

// ---- interface tracks ----

class UITracksTest : public ScriptTest {
protected:
    // Tweens are dropped before the base fixture cleans up, so a shake started by one test cannot
    // run on into the next.
    void TearDown() override {
        engine::TweenRunner::Reset();
        ScriptTest::TearDown();
    }
    // A rectangle node under the UI root, found by its full path.
    static engine::SceneObject* Node(engine::SceneObject* parent, const std::string& name) {
        engine::SceneObject* o = engine::SceneObject::Create(name, parent->transform());
        o->AddComponent<engine::RectTransform>();
        // The position is away from the origin on purpose: the shake's end is expected to leave
        // the node at zero, which would prove nothing for a node that started there.
        o->transform()->SetLocalPosition({3, 4, 0});
        return o;
    }
};

// The two tracks cover [1, 2) and [1, 4). The second outlasts the first, so the test can see what
// the first clip's end does to a shake on another track.
TEST_F(UITracksTest, AShakeClipShakesItsNodesAndItsEndPausesEveryDialogShake) {
    engine::SceneObject* gui = EffectRoot()->transform()->root()->Find("GUIRoot")->sceneObject();
    engine::SceneObject* nodes[] = {Node(gui, "A"), Node(gui, "B"), Node(gui, "C"), Node(gui, "Other")};
    engine::TimelineBuilder tb("t");
    // Three paths in one clip: each named node must get its own TweenAnimation.
    tb.Track("YarvDialogUIShakeTrack", "shake")
        .Clip("YarvDialogUIShakeClip", 1, 1, "YarvDialogUIShakeData",
              {{"shakeNodePaths", json::array({"UICanvas/GUIRoot/A", "UICanvas/GUIRoot/B", "UICanvas/GUIRoot/C"})}});
    tb.Track("YarvDialogUIShakeTrack", "other")
        .Clip("YarvDialogUIShakeClip", 1, 3, "YarvDialogUIShakeData",
              {{"shakeNodePaths", json::array({"UICanvas/GUIRoot/Other", "", ""})}, {"loop", true}});
    Make(tb.Duration(5));
    ctrl->Play();
    At(1.5);
    for (engine::SceneObject* node : nodes) {
        auto* anim = node->GetComponent<engine::TweenAnimation>();
        ASSERT_NE(anim, nullptr) << node->name();
        ASSERT_NE(anim->tween(), nullptr) << node->name();
        EXPECT_TRUE(anim->tween()->IsPlaying()) << node->name();
        const auto& s = anim->tween()->settings();
        EXPECT_EQ(s.id, "UIShake");
        EXPECT_EQ(s.strength, glm::vec3(10, 10, 0));
        EXPECT_EQ(s.vibrato, 20);
        EXPECT_EQ(s.randomness, 90.0f);
        EXPECT_FALSE(s.autoKill);
        // Only the clip on the second track sets loop, so its node, nodes[3], expects -1 loops
        // while the three nodes of the plain clip expect 1.
        EXPECT_EQ(s.loops, node == nodes[3] ? -1 : 1);
        EXPECT_EQ(s.ease, engine::TweenEase::InternalCustom);
    }
    // Time 2.5 is past the first clip's end at 2 but inside the second clip, and still all four
    // tweens must have stopped playing.
    At(2.5);
    for (engine::SceneObject* node : nodes) {
        EXPECT_FALSE(node->GetComponent<engine::TweenAnimation>()->tween()->IsPlaying()) << node->name();
    }
    // The first clip's nodes began at (3, 4, 0) and must now be at zero: the end of a shake does
    // not bring back the position the node had before.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nodes[i]->transform()->localPosition(), glm::vec3(0.0f));
    // The other track is still inside its clip: its shake is paused though its component stays on.
    EXPECT_TRUE(nodes[3]->GetComponent<engine::TweenAnimation>()->enabled());
}

// The clips cover [1, 3) and [3.5, 4.5), with a gap between them so that each one's calls can be
// read separately. The fade is the clip's weight written into the instance's CanvasGroup alpha.
TEST_F(UITracksTest, AGradientFadesItsInstanceInWithTheWeightAndTellsTheInterfaceManager) {
    engine::SceneObject* root = EffectRoot();
    engine::TimelineBuilder tb("t");
    tb.Track("YarvUIGradientTrack", "fade")
        .Clip("YarvUIGradientClip", 1, 2, "YarvUIGradientData", {{"prefab", "Fade"}})
        .Ease(0.5, 0)
        .Clip("YarvUIGradientClip", 3.5, 1, "YarvUIGradientData", {{"prefab", "Fade"}, {"gradientEnum", 1}});
    Make(tb.Duration(5));
    // The group is put on the template before playing, so that the instance made from it carries
    // one for the fade to drive.
    Template("Fade")->AddComponent<engine::CanvasGroup>();
    ctrl->Play();
    // Just inside the clip, 0.0001 s into a 0.5 s ease, the weight is 0.0002. That is within the
    // tolerance around zero, yet the instance must already exist.
    At(1.0001);
    ASSERT_EQ(root->transform()->childCount(), 1u);
    auto* group = root->transform()->GetChild(0)->sceneObject()->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_NEAR(group->alpha, 0.0f, 1e-3f);
    // 0.25 s into the 0.5 s ease-in gives a weight of 0.5.
    At(1.25);
    EXPECT_NEAR(group->alpha, 0.5f, 1e-4f);
    At(2);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_EQ(Seen(), "ShowUI,UI_Effects");
    // Time 3.2 lies in the gap after the first clip's end at 3, so the close belongs to that clip.
    At(3.2);
    EXPECT_EQ(Seen(), "CloseUI,UI_Effects");
    At(4);
    At(4.8);
    // The None kind closes the effects layer it never showed.
    EXPECT_EQ(Seen(), "CloseUI,UI_Effects");
}

TEST_F(UITracksTest, AGradientWithoutATemplateIsReportedAtTheFirstFrame) {
    EffectRoot();
    engine::TimelineBuilder tb("t");
    tb.Track("YarvUIGradientTrack", "fade").Clip("YarvUIGradientClip", 1, 2, "YarvUIGradientData");
    Make(tb.Duration(4));
    // The capture starts before Play, because the report is expected at 0.1, well ahead of the
    // clip's start at 1. A missing prefab is thus found without the clip ever being entered.
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(0.1);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "空引用报错：YarvUIGradientClip面板中Prefab字段未赋值！"));
    // Inside the clip there is still no ShowUI call: without a prefab the interface manager is not
    // told anything.
    At(2);
    EXPECT_EQ(Seen(), "");
}

}  // namespace
}  // namespace frametest
