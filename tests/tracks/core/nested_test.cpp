/*
 * Runs a player's timeline by hand to check how a nested clip spawns, links, drives and gives back
 * a child player, and how event clips send values to listeners. In the nested tests the template
 * is made first, then the parent player, whose loader is handed the template before Play. At then
 * moves the clock, and the child is looked up among the player object's children. The event test
 * needs no child: it collects what its listener receives and compares order and count.
 */
#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "tests/tracks/core/TrackFixture.h"
#include "tracks/core/NestedTimelineTrack.h"

namespace trackstest {
namespace {

class NestedTest : public TrackTest {
protected:
    // A child template carrying a player and, when asked, a director of a 5 s timeline.
    engine::SceneObject* ChildTemplate(bool withDirector) {
        // The clip in Parent asks for its prototype by this name and Child searches by it, so the
        // three must stay the same.
        engine::SceneObject* templ = engine::SceneObject::CreateTemplate("ChildTml");
        if (withDirector) {
            engine::TimelineBuilder child("child");
            child.Duration(5).Track("YarvTimeScaleV2Track", "s");
            auto* d = templ->AddComponent<engine::PlayableDirector>();
            d->SetPlayableAsset(child.Build(Types()));
            // The child must not start by itself: the tests expect its time to come from the
            // parent's clip.
            d->playOnAwake = false;
        }
        templ->AddComponent<YarvTimeline::YarvTimelineCtrl>();
        return templ;
    }
    // Builds the 10 s parent timeline with one nested clip of 4 s from 2 s, so the clip is active
    // over [2, 6). The inherit flag decides whether the child receives the parent's actors.
    YarvTimeline::YarvTimelineCtrl* Parent(bool inherit) {
        engine::TimelineBuilder b("parent");
        b.Duration(10)
            .Track("YarvNestedTimelineTrack", "nested")
            .Clip("YarvNestedTimelineClip", 2, 4, "YarvNestedTimelineData", nlohmann::json::object(),
                  {{"timelinePrototype", "ChildTml"}, {"inheritFromParent", inherit}});
        return Make(b);
    }
    // Compares only the start of the name, because a spawned copy carries a suffix after its
    // template's name. Returns null when no child is there, which the tests use to show that
    // nothing has spawned.
    static engine::SceneObject* Child(engine::SceneObject* parent) {
        engine::Transform* t = parent->transform();
        for (size_t i = 0; i < t->childCount(); ++i)
            if (t->GetChild(i)->sceneObject()->name().rfind("ChildTml", 0) == 0) return t->GetChild(i)->sceneObject();
        return nullptr;
    }
};

TEST_F(NestedTest, AJumpIntoTheClipSpawnsTheChildAtTheClipsLocalTimeAndLeavingGivesItBack) {
    engine::SceneObject* templ = ChildTemplate(true);
    Parent(true);
    engine::SceneObject* owner = engine::SceneObject::Create("Owner");
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
    ctrl->resLoader()->Preload(templ);
    ctrl->Play();
    EXPECT_EQ(Child(object), nullptr);
    At(3.5);  // straight into the middle of [2, 6)
    engine::SceneObject* child = Child(object);
    ASSERT_NE(child, nullptr);
    auto* childDirector = child->GetComponent<engine::PlayableDirector>();
    // The parent stands at 3.5 s and the clip starts at 2 s, so the child is at 3.5 - 2 = 1.5 s.
    // At 5 s below it is at 3 s.
    EXPECT_DOUBLE_EQ(childDirector->time(), 1.5) << "set on the frame of the entry";
    EXPECT_EQ(childDirector->timeUpdateMode, engine::DirectorUpdateMode::Manual);
    auto* childCtrl = child->GetComponent<YarvTimeline::YarvTimelineCtrl>();
    EXPECT_EQ(childCtrl->parent.Get(), ctrl);
    EXPECT_EQ(childCtrl->ownerActor.Get(), owner);
    At(5.0);
    EXPECT_DOUBLE_EQ(childDirector->time(), 3.0);
    // A raw pointer could not be tested once its object is gone; the handle turns false instead.
    engine::Handle<engine::SceneObject> kept(child);
    At(7.0);
    EXPECT_FALSE(kept) << "the child went back to its loader";
}

TEST_F(NestedTest, WithoutInheritingTheChildKeepsItsOwnActors) {
    engine::SceneObject* templ = ChildTemplate(true);
    Parent(false);
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(engine::SceneObject::Create("ParentOwner"));
    // Both actors are set on the parent, so finding both empty on the child shows that neither was
    // passed down.
    ctrl->targetActor = ctrl->ownerActor;
    ctrl->resLoader()->Preload(templ);
    ctrl->Play();
    At(2.5);
    engine::SceneObject* child = Child(object);
    ASSERT_NE(child, nullptr);
    auto* childCtrl = child->GetComponent<YarvTimeline::YarvTimelineCtrl>();
    EXPECT_FALSE(childCtrl->ownerActor);
    EXPECT_FALSE(childCtrl->targetActor);
    EXPECT_EQ(childCtrl->parent.Get(), ctrl) << "the parent link is made either way";
}

TEST_F(NestedTest, APooledChildOutlivingItsParentReadsNoParent) {
    env->loader->pooled = true;
    engine::SceneObject* templ = ChildTemplate(true);
    // First pass: the clip ends and the pool takes the child back. Second pass: the child is
    // detached in mid-clip and outlives the parent. Both must end with no parent, and with the
    // child as its own root.
    for (bool givenBack : {true, false}) {
        Parent(true);
        ctrl->resLoader()->Preload(templ);
        ctrl->Play();
        At(2.5);
        engine::SceneObject* child = Child(object);
        ASSERT_NE(child, nullptr);
        engine::Handle<YarvTimeline::YarvTimelineCtrl> childCtrl(child->GetComponent<YarvTimeline::YarvTimelineCtrl>());
        ASSERT_EQ(childCtrl->parent.Get(), ctrl);
        if (givenBack) {
            At(7.0);
            ASSERT_TRUE(childCtrl) << "kept by the pool";
            EXPECT_FALSE(childCtrl->parent) << "given back, it belongs to no player";
            EXPECT_EQ(childCtrl->GetRoot(), childCtrl.Get());
        } else {
            child->transform()->SetParent(nullptr);  // a pool taking it while the parent goes
        }
        // The child is no longer under this object in either pass, so it survives, and only its
        // link to the parent can go stale.
        engine::DestroyImmediate(object);
        ASSERT_TRUE(childCtrl);
        EXPECT_FALSE(childCtrl->parent) << "a destroyed parent reads as none";
        EXPECT_EQ(childCtrl->GetRoot(), childCtrl.Get());
        // The surviving child is removed by hand, so that the next pass does not begin with it.
        engine::DestroyImmediate(child);
    }
}

TEST_F(NestedTest, AChildWithoutDirectorIsWarnedAboutEveryFrameAndNeverDriven) {
    engine::SceneObject* templ = ChildTemplate(false);
    Parent(true);
    ctrl->resLoader()->Preload(templ);
    ctrl->Play();
    engine::ScopedLogCapture cap;
    At(2.5);
    At(3.0);
    size_t warnings = 0;
    // The text looked for says that the resource is invalid or was deleted. The jump to 2.5 s logs
    // it twice, for the entry and for the frame, and 3.0 s logs it once more, which makes 3.
    for (const std::string& line : cap->Texts(engine::LogLevel::Warning))
        if (line.find("资源不合法或者被删除") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 3u) << "on entry and on each of the two frames";
}

class TrackEventTest : public TrackTest {};

TEST_F(TrackEventTest, EnteredClipsSendEveryFrameInEntryOrderAndNothingWhilePaused) {
    engine::TimelineBuilder b("t");
    auto track = b.Track("YarvTrackEventTrack", "events");
    // The first clip covers [0, 4) and the second [1, 5), so only the first is active at 0 s and
    // both are at 2 s.
    track.Clip("YarvTrackEventClip", 0, 4, "YarvTrackEventData", {{"type", "AnimatorSpeed"}, {"Speed", 0.5}});
    track.Clip("YarvTrackEventClip", 1, 4, "YarvTrackEventData", {{"type", "AnimatorSpeed"}, {"Speed", 2.0}});
    Make(b);
    std::vector<float> got;
    auto listen = YarvTimeline::FloatCallback::Of([&](float v) { got.push_back(v); });
    // The listener is registered in the callback given to Play; registered after Play returned, it
    // would miss the value sent on the first frame.
    ctrl->Play([&] { ctrl->RegisterTrackEvent("AnimatorSpeed", listen); });
    EXPECT_EQ(got, (std::vector<float>{0.5f})) << "sent on the clip's first frame";
    got.clear();
    At(2.0);
    EXPECT_EQ(got, (std::vector<float>{0.5f, 2.0f})) << "the later-entered clip's value comes last";
    got.clear();
    ctrl->Pause(true);
    At(2.5);
    EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace trackstest
