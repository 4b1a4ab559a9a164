/*
 * Checks two tracks that put a UI object under the effects node while a clip runs: one finds it by
 * prefab name through the loader, the other copies a template whose handle is set on the clip. A
 * test builds the timeline, the canvas chain and the template, starts the controller and steps
 * past the clip's end to see the object come and go. Spawned reads the result from the node, and
 * HookNotes records what the instance was told. The node and the template have to be in place
 * before the clip is entered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Transform.h"
#include "tests/tracks/core/TrackFixture.h"
#include "timeline/player/TimelineMonoBase.h"
#include "tracks/core/UITracks.h"

namespace trackstest {

// Notes the timeline hooks its instance gets, in a list the template's copies share.
struct HookNotes : YarvTimeline::TimelineMonoBase {
    // Clone copies the pointer and not the list, so a test can keep the template's list and read
    // what a spawned copy wrote, even after that copy is gone.
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<HookNotes>(*this); }
    void OnTimelinePlay(bool isPlay) override { seen->push_back(isPlay ? "play" : "stop"); }
    void OnTimelinePause(bool isPause) override { seen->push_back(isPause ? "pause" : "resume"); }
    void OnTimelineRelease() override { seen->push_back("release"); }
};

namespace {

constexpr const char* kPath = "UICanvas/GUIRoot/UI_Effects_Panel/Node_EffectsParent";

class UITrackTest : public TrackTest {
protected:
    // The UI effects node under a canvas, as the game's interface root lays it out.
    engine::SceneObject* EffectsNode() {
        // Starts at null, so the first name becomes a scene root and each later one a child of the
        // one before. The names and their order must match kPath.
        engine::Transform* at = nullptr;
        for (const char* name : {"UICanvas", "GUIRoot", "UI_Effects_Panel", "Node_EffectsParent"})
            at = engine::SceneObject::Create(name, at)->transform();
        return at->sceneObject();
    }
    engine::SceneObject* Template(const std::string& name) {
        engine::SceneObject* t = engine::SceneObject::Create(name);
        // A position other than zero, so that a spawned copy at zero proves the track reset it.
        t->transform()->SetLocalPosition({3, 3, 3});
        env->loader->Preload(t);
        return t;
    }
    engine::SceneObject* Actor(int force) {
        engine::SceneObject* o = engine::SceneObject::Create("Actor");
        o->AddComponent<YarvTimeline::DefaultActor>()->SetForceId(force);
        return o;
    }
    // Looks at the first child only; null means that the node is empty.
    engine::SceneObject* Spawned(engine::SceneObject* node) {
        return node->transform()->childCount() ? node->transform()->GetChild(0)->sceneObject() : nullptr;
    }
};

// With mirroring on, force 1 keeps x at 1 while forces 2 and 0 turn it to -1. The force comes from
// the owner or, when there is none, from the first actor. An owner without an actor component, or
// no object at all, leaves the UI unmirrored, and the force in those two rows is not used.
TEST_F(UITrackTest, TheSideOfTheTimelineDecidesTheMirroring) {
    enum Who { Owner, FirstActor, NoActor, Nobody };
    struct Case {
        Who who;
        int force;
        bool mirror;
        float x;
    } cases[] = {
        {Owner, 1, true, 1},       {Owner, 2, true, -1},  {Owner, 2, false, 1},
        {FirstActor, 0, true, -1}, {NoActor, 2, true, 1}, {Nobody, 0, true, 1},
    };
    for (const Case& c : cases) {
        // Clears the last case's canvas and actors, so node and template have to be made anew
        // below.
        engine::World::Reset();
        env->loader = std::make_shared<RecLoader>();  // a loader of its own for each scene
        engine::TimelineBuilder tb("t");
        tb.Track("YarvCreateUITrack", "ui")
            .Clip("YarvCreateUIClip", 0, 1, "YarvCreateUIData",
                  {{"prefabName", "Banner"}, {"moduleName", "Battle"}, {"mirror", c.mirror}});
        Make(tb.Duration(2));
        engine::SceneObject* node = EffectsNode();
        Template("Banner");
        if (c.who == Owner) ctrl->ownerActor = engine::Handle<engine::SceneObject>(Actor(c.force));
        if (c.who == FirstActor) ctrl->actors = {engine::Handle<engine::SceneObject>(Actor(c.force))};
        if (c.who == NoActor)
            ctrl->ownerActor = engine::Handle<engine::SceneObject>(engine::SceneObject::Create("Plain"));
        ctrl->Play();
        At(0.5);
        engine::SceneObject* ui = Spawned(node);
        ASSERT_NE(ui, nullptr) << c.who;
        EXPECT_EQ(ui->transform()->localScale(), glm::vec3(c.x, 1, 1)) << c.who << " force " << c.force;
        EXPECT_EQ(ui->transform()->localPosition(), glm::vec3(0.0f));
        // The clip ends at 1 s but the timeline runs to 2 s, so the object must go on leaving the
        // clip and not only when the timeline stops.
        At(1.5);
        EXPECT_EQ(Spawned(node), nullptr) << "given back on leave";
        ctrl->Stop();
    }
}

TEST_F(UITrackTest, CreateUIWithoutTheEffectsNodeLogsThePathAndSpawnsNothing) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvCreateUITrack", "ui")
        .Clip("YarvCreateUIClip", 0, 1, "YarvCreateUIData", {{"prefabName", "Banner"}})
        .Clip("YarvCreateUIClip", 1, 1, "YarvCreateUIData", {{"prefabName", "Banner"}, {"moduleName", "M"}});
    Make(tb.Duration(3));
    Template("Banner");
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(0.5);
    At(1.5);
    ctrl->Stop();
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, kPath));
    // The first clip logs twice, for its missing module name and for the missing node; the second
    // has a module name and logs only the node. That makes 2 + 1 = 3.
    EXPECT_EQ(cap->Count(engine::LogLevel::Error), 3u) << "one missing module name, one missing node per entry";
    // This message belongs to the first clip's missing module name, since both clips do set
    // prefabName.
    EXPECT_TRUE(
        cap->Contains(engine::LogLevel::Error, "[Skill]:message:空引用报错：YarvCreateUIClip面板中Prefab字段未赋值！"));
}

TEST_F(UITrackTest, UIEffectPlaysPausesAndIsReleasedWithItsClip) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvUIEffectTrack", "fx").Clip("YarvUIEffectClip", 0, 2, "YarvUIEffectData");
    Make(tb.Duration(3));
    engine::SceneObject* node = EffectsNode();
    engine::SceneObject* templ = Template("Glow");
    auto seen = templ->AddComponent<HookNotes>()->seen;
    templ->AddComponent<engine::Animator>();
    // The template is a live object and cannot be written in the clip's JSON data, so it is put on
    // the built asset. This must come after Make and before ctrl->Play.
    const auto& track = ctrl->Asset()->GetOutputTracks().front();
    const_cast<YarvTimeline::YarvUIEffectClip&>(dynamic_cast<const YarvTimeline::YarvUIEffectClip&>(*track->clips[0]))
        .realPrefab = engine::Handle<engine::SceneObject>(templ);
    ctrl->Play();
    At(0.5);
    engine::SceneObject* ui = Spawned(node);
    ASSERT_NE(ui, nullptr);
    ctrl->Pause(true);
    // Pausing has to reach the copy's animator as well as its hooks: speed goes to 0 and back to
    // 1.
    EXPECT_EQ(ui->GetComponent<engine::Animator>()->speed, 0);
    ctrl->Pause(false);
    EXPECT_EQ(ui->GetComponent<engine::Animator>()->speed, 1);
    At(2.5);
    // The clip ends at 2 s, so the last entry comes from leaving it. The end of a clip is told as
    // a release, without a "stop" before it.
    EXPECT_EQ(*seen, (std::vector<std::string>{"play", "pause", "resume", "release"}));
    ctrl->Stop();
}

TEST_F(UITrackTest, UIEffectWithoutTemplateLogsAndAnInstanceReleasedElsewhereIsLeftAlone) {
    engine::TimelineBuilder tb("t");
    tb.Track("YarvUIEffectTrack", "fx").Clip("YarvUIEffectClip", 0, 1, "YarvUIEffectData");
    Make(tb.Duration(2));
    engine::ScopedLogCapture cap;
    ctrl->Play();
    At(0.5);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "空引用报错：YarvUIEffectClip面板中Prefab字段未赋值！"));
    ctrl->Stop();

    engine::World::Reset();
    // Builds again from the same builder, and the template is then set on the asset that the
    // controller now holds.
    Make(tb);
    engine::SceneObject* node = EffectsNode();
    engine::SceneObject* templ = Template("Glow");
    auto seen = templ->AddComponent<HookNotes>()->seen;
    const auto& track = ctrl->Asset()->GetOutputTracks().front();
    const_cast<YarvTimeline::YarvUIEffectClip&>(dynamic_cast<const YarvTimeline::YarvUIEffectClip&>(*track->clips[0]))
        .realPrefab = engine::Handle<engine::SceneObject>(templ);
    ctrl->Play();
    At(0.5);
    auto* mixer = MixerOf<YarvTimeline::YarvUIEffectMixer>();
    ASSERT_NE(mixer, nullptr);
    // Hands the instance back behind the mixer's back while the clip is still entered. When the
    // clip ends at 1 s, the mixer must cope with a resource that is already released.
    mixer->entered().front().GetBehaviourAs<YarvTimeline::YarvUIEffectData>()->res->Release();
    EXPECT_EQ(Spawned(node), nullptr);
    At(1.5);
    ctrl->Stop();
    EXPECT_EQ(*seen, (std::vector<std::string>{"play"})) << "no release notice for what the loader took back";
}

}  // namespace
}  // namespace trackstest
