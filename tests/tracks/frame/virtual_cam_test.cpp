/*
 * Checks how the virtual camera track drives a camera brain through one held override: which clips
 * it blends, with what weight, and when it lets go. The tests build timelines from short clip
 * descriptions, step the controller to chosen times and read the calls the brain recorded, as
 * text. A noting clip kind writes its enter and leave hooks to a shared list, which shows their
 * order against the release. Further tests cover lowered priorities, the forced detail level, and
 * the messages for a missing brain, camera or target.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/render/LODGroup.h"
#include "engine/script/LuaState.h"
#include "tests/tracks/TracksFixture.h"

namespace frametest {
namespace {

using nlohmann::json;

struct ClipSpec {
    std::string cam;
    double start, duration, easeIn = 0, easeOut = 0;
};

// Shared by all noting data and outlives a single play, so a test that reads it has to clear it
// first.
std::vector<std::string> hooks;

// A clip kind of the track that notes its data's hooks and whether the override was still held at leave.
struct NotingData : YarvTimeline::YarvVirtualCamDataBase {
    std::string name;
    void OnEnterClip(engine::Playable) override { hooks.push_back("enter " + name); }
    void OnLeaveClip(engine::Playable) override {
        // Whether an override exists is sampled at the very moment of the leave, so the order of
        // leave and release can be read from the text afterwards.
        hooks.push_back("leave " + name + (Brain && !Brain->overrides().empty() ? " held" : " free"));
    }
};
struct NotingClip : YarvTimeline::YarvVirtualCamClipBase {
    // The camera is a reference that has to be resolved through the graph. The exposed name
    // doubles as the label in the hook list, which keeps the entries apart.
    engine::Playable CreatePlayable(engine::PlayableGraph& graph, engine::SceneObject*) const override {
        engine::Playable p = graph.CreatePlayable(std::make_unique<NotingData>(), 0);
        auto* data = p.GetBehaviourAs<NotingData>();
        InitializeData(*data);
        data->VirtualCamera = engine::Handle<engine::VirtualCamera>(VirtualCamera.Resolve(graph));
        data->name = VirtualCamera.exposedName;
        return p;
    }
};

class VirtualCamTest : public FrameTest {
protected:
    // The timeline lasts 10 seconds however short its clips are, so a test can step to a time at
    // which no clip is active while the timeline still runs.
    engine::TimelineBuilder Timeline(const std::vector<ClipSpec>& clips, json track = json::object()) {
        engine::TimelineBuilder tb("t");
        auto t = tb.Track("YarvVirtualCamTrack", "cams");
        for (auto& [k, v] : track.items()) t.Field(k, v);
        for (const ClipSpec& c : clips)
            t.Clip("YarvVirtualCamClip", c.start, c.duration, "", json::object(),
                   {{"VirtualCamera", c.cam}, {"isOverride", false}})
                .Ease(c.easeIn, c.easeOut);
        tb.Duration(10);
        return tb;
    }
    static std::string Name(const engine::Handle<engine::VirtualCameraBase>& cam) {
        return cam ? cam->sceneObject()->name() : "none";
    }
    static std::string Describe(const engine::CameraBrain::Override& o) {
        return Name(o.camA) + "->" + Name(o.camB) + "@" + std::to_string(o.weightB).substr(0, 4);
    }
};

TEST_F(VirtualCamTest, TheOverrideBlendsTheFirstTwoActiveClipsTowardTheIncomingOne) {
    struct Case {
        const char* what;
        std::vector<ClipSpec> clips;
        double at;
        std::string expected;
    } cases[] = {
        {"one clip at 0.3 in its second half goes out", {{"C1", 0, 1, 0, 1}}, 0.7, "C1->none@0.70"},
        {"one clip in its first half comes in", {{"C1", 0, 1, 0, 1}}, 0.4, "none->C1@0.60"},
        {"equal times and durations: the later input comes in", {{"C1", 0, 2}, {"C2", 0, 2}}, 0.5, "C1->C2@1.00"},
        {"three active: the first two blend", {{"C1", 0, 2}, {"C2", 0, 2}, {"C3", 0, 2}}, 0.5, "C1->C2@1.00"},
        {"B started later: B comes in", {{"C1", 0, 2}, {"C2", 1, 1, 1, 0}}, 1.5, "C1->C2@0.50"},
        {"B started earlier: A comes in", {{"C1", 1, 2}, {"C2", 0, 3, 0, 2}}, 2.0, "C2->C1@0.50"},
        {"no clip: the brain chooses", {{"C1", 0, 1}}, 5.0, "none->none@1.00"},
    };
    for (const Case& c : cases) {
        engine::World::Reset();
        engine::CameraBrain* brain = Brain();
        for (const char* n : {"C1", "C2", "C3"}) Cam(n);
        Make(Timeline(c.clips));
        ctrl->Play();
        At(c.at);
        ASSERT_FALSE(brain->overrideCalls().empty()) << c.what;
        EXPECT_EQ(Describe(brain->overrideCalls().back()), c.expected) << c.what;
        EXPECT_EQ(brain->overrides().size(), 1u) << c.what << ": one override is held, whatever the frames";
        ctrl->Stop();
        EXPECT_TRUE(brain->overrides().empty()) << c.what << ": stopping releases the override";
    }
}

// Two frames must reuse one override id, as a new id per frame would pile up overrides in the
// brain. C1 wins at priority 5 against 50 only because the override is held; after the stop the
// brain goes back to priorities and picks C2.
TEST_F(VirtualCamTest, TheHeldOverrideIsReusedAndDecidesTheBrainsCameraUntilReleased) {
    engine::CameraBrain* brain = Brain();
    engine::VirtualCamera* c1 = Cam("C1", 5);
    engine::VirtualCamera* c2 = Cam("C2", 50);
    Make(Timeline({{"C1", 0, 2}}));
    ctrl->Play();
    At(0.5);
    At(1.0);
    ASSERT_GE(brain->overrideCalls().size(), 2u);
    for (const auto& call : brain->overrideCalls()) EXPECT_EQ(call.id, brain->overrideCalls()[0].id);
    brain->LateUpdate();
    EXPECT_EQ(brain->ActiveVirtualCamera(), c1) << "the override beats the higher priority";
    EXPECT_EQ(c1->priority, 0) << "priorities are lowered at the first frame";
    EXPECT_EQ(c2->priority, 50) << "a camera of no clip keeps its own";
    ctrl->Stop();
    brain->LateUpdate();
    EXPECT_EQ(brain->ActiveVirtualCamera(), c2);
}

TEST_F(VirtualCamTest, StoppingMidClipLeavesTheClipsThenReleasesTheOverride) {
    // The noting clip has to be registered as a type before Make, so that the builder's
    // "NotingCamClip" and its VirtualCamera field are known. The setter returns false for anything
    // but a string.
    Types()
        .AddClip<NotingClip>("NotingCamClip")
        .Field("VirtualCamera", [](engine::ClipAsset& c, const engine::FieldValue& v) {
            auto* text = std::get_if<std::string>(&v);
            if (text) static_cast<NotingClip&>(c).VirtualCamera.exposedName = *text;
            return text != nullptr;
        });
    hooks.clear();
    engine::CameraBrain* brain = Brain();
    Cam("C1");
    Cam("C2");
    engine::TimelineBuilder tb("t");
    tb.Track("YarvVirtualCamTrack", "cams")
        .Clip("NotingCamClip", 0, 2, "", json::object(), {{"VirtualCamera", "C1"}})
        .Clip("NotingCamClip", 1, 2, "", json::object(), {{"VirtualCamera", "C2"}});
    Make(tb.Duration(4));
    ctrl->Play();
    // 1.5 lies in the overlap of [0, 2) and [1, 3), so the stop has to leave both clips. They
    // leave in the reverse of the order they entered, and both still find the override held.
    At(1.5);
    ctrl->Stop();
    EXPECT_EQ(hooks, (std::vector<std::string>{"enter C1", "enter C2", "leave C2 held", "leave C1 held"}));
    EXPECT_TRUE(brain->overrides().empty());
}

TEST_F(VirtualCamTest, AScriptMayKeepTheAuthoredPriorities) {
    Brain();
    engine::VirtualCamera* c1 = Cam("C1", 7);
    // The switch belongs to the class, not to one data object, so the script can set it before the
    // play and the track's first frame already follows it. C1 then keeps its 7 instead of dropping
    // to 0.
    engine::LuaState lua;
    lua.PublishClasses();
    lua.DoString(R"(
        before = YarvVirtualCamDataBase.AssumeVirtualCameraLowPriority
        YarvVirtualCamDataBase.AssumeVirtualCameraLowPriority = false
        local d = YarvVirtualCamDataBase.New()
        valid = d.IsValid
        d.Start = 1.5
        start = d.Start
    )");
    EXPECT_TRUE(lua.GetPath("before").AsBool());
    EXPECT_FALSE(lua.GetPath("valid").AsBool());
    EXPECT_EQ(lua.GetPath("start").AsNumber(), 1.5);
    Make(Timeline({{"C1", 0, 2}}));
    ctrl->Play();
    At(0.5);
    EXPECT_EQ(c1->priority, 7);
}

TEST_F(VirtualCamTest, WithoutABrainEachFrameLogsAndNothingIsForced) {
    engine::SceneObject* model = engine::SceneObject::Create("Model");
    auto* lod = model->AddComponent<engine::LODGroup>();
    Cam("C1");
    Make(Timeline({{"C1", 0, 2}}));
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(model);
    ctrl->Play();
    // The capture opens after Play, so only the two frames stepped below are counted.
    engine::ScopedLogCapture cap;
    At(0.5);
    At(1.0);
    int brainless = 0;
    for (const std::string& t : cap->Texts(engine::LogLevel::Error)) brainless += t.find("CameraBrain为空") != t.npos;
    EXPECT_EQ(brainless, 2);
    // -1 stands for a group with no forced level: without a brain the track leaves the owner's
    // model alone.
    EXPECT_EQ(lod->forcedLevel(), -1);
}

// The group sits on a child of the owner, so the track has to search below the target. The level
// is read after the stop, which shows that stopping does not undo it.
TEST_F(VirtualCamTest, LevelZeroIsForcedOnAnActiveTargetOnlyAndKept) {
    for (bool active : {true, false}) {
        engine::World::Reset();
        Brain();
        Cam("C1");
        engine::SceneObject* model = engine::SceneObject::Create("Model");
        engine::SceneObject* body = engine::SceneObject::Create("Body", model->transform());
        auto* lod = body->AddComponent<engine::LODGroup>();
        model->SetActive(active);
        Make(Timeline({{"C1", 0, 1}}));
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(model);
        ctrl->Play();
        At(0.5);
        ctrl->Stop();
        EXPECT_EQ(lod->forcedLevel(), active ? 0 : -1) << active;
    }
}

// The clips cover three outcomes: a camera with a Follow node but no LookAt target, a selection by
// an index that no actor fills, and a name that no camera bears. The messages for the later two
// clips are expected right after Play, although those clips start only at 1 and 2.
TEST_F(VirtualCamTest, ThePlainClipPointsItsCameraAtTheSelectedNodesOrSaysWhatIsMissing) {
    Brain();
    engine::VirtualCamera* cam = Cam("C1");
    engine::SceneObject* owner = engine::SceneObject::Create("Owner");
    engine::SceneObject* head = engine::SceneObject::Create("Head", owner->transform());
    engine::TimelineBuilder tb("t");
    tb.Track("YarvVirtualCamTrack", "cams")
        .Clip("YarvVirtualCamClip", 0, 1, "", json::object(),
              {{"VirtualCamera", "C1"},
               {"follow", {{"target", 0}}},
               {"followNodeName", "Head"},
               {"lookAt", {{"target", 1}}}})
        .Clip("YarvVirtualCamClip", 1, 1, "", json::object(),
              {{"UseTargetSelect", true}, {"TargetSelect", {{"target", 2}, {"index", 4}}}})
        .Clip("YarvVirtualCamClip", 2, 1, "", json::object(), {{"VirtualCamera", "Nowhere"}});
    Make(tb.Duration(3), "Skill");
    ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
    // Opened before Play, because the messages checked below are logged during that call.
    engine::ScopedLogCapture cap;
    ctrl->Play();
    // Follow is the Head node below the owner and not the owner itself, which is what
    // followNodeName adds to the selected target.
    EXPECT_EQ(cam->Follow(), head->transform());
    EXPECT_EQ(cam->LookAt(), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "[Skill]:LookAt 目标无法找到，请检查timeline"));
    EXPECT_FALSE(cap->Contains(engine::LogLevel::Warning, "Follow 目标无法找到"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "未找到target"));
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "VirtualCamera为空"));
}

}  // namespace
}  // namespace frametest
