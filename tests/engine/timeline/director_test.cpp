/*
 * Plays timelines built in code and checks what a PlayableDirector does with them: the order of
 * hooks, time, muting, clip weights, bindings, notifications and the copying of clip data. A
 * TimelineBuilder describes tracks and clips by type name, Build resolves the names through the
 * registry from Types(), and Play turns the asset into a graph of playables. The mixers and clip
 * behaviours append each hook to the shared list calls, which tests compare with the expected
 * sequence. The director is in Manual mode, so its time and frames move only when a test asks for
 * it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "tests/support/ManualClock.h"

namespace {

// One list at file scope, since the behaviours that write to it are created inside the graph, out
// of the tests' reach. SetUp empties it, and tests clear it again to look at a later phase only.
std::vector<std::string> calls;

// Logs every hook under its name.
class Recorder : public engine::PlayableBehaviour {
public:
    explicit Recorder(std::string name) : name_(std::move(name)) {}
    void OnPlayableCreate(engine::Playable) override { calls.push_back("create " + name_); }
    void OnGraphStart(engine::Playable) override { calls.push_back("start " + name_); }
    void OnGraphStop(engine::Playable) override { calls.push_back("stop " + name_); }
    void OnBehaviourPlay(engine::Playable, const engine::FrameData&) override { calls.push_back("play " + name_); }
    void PrepareFrame(engine::Playable, const engine::FrameData&) override { calls.push_back("prepare " + name_); }
    // The bound object's name is added only when there is one: "process mixer A" without a
    // binding, "process mixer Acting Actor" with it.
    void ProcessFrame(engine::Playable, const engine::FrameData&, engine::Object* bound) override {
        calls.push_back("process " + name_ + (bound ? " " + bound->name() : ""));
    }
    void OnPlayableDestroy(engine::Playable) override { calls.push_back("destroy " + name_); }

protected:
    // Protected, so that a subclass can be cloned but a Recorder cannot be copied on its own by
    // outside code. The copy keeps name_ and logs under the same name.
    Recorder(const Recorder&) = default;
    std::string name_;
};

// Data attached to a clip. It has one member that a copy duplicates and one that a copy shares,
// which the last test tells apart.
class TestData : public Recorder {
public:
    TestData() : Recorder("data") {}
    TestData(const TestData&) = default;
    // Uses the copy constructor, so value becomes independent while list still points to the same
    // vector.
    std::unique_ptr<engine::PlayableBehaviour> Clone() const override { return std::make_unique<TestData>(*this); }
    int value = 0;
    std::shared_ptr<std::vector<int>> list = std::make_shared<std::vector<int>>();
};

class TestTrack : public engine::TrackAsset {
public:
    // Gives the mixer the track's name, so that the log shows which tracks were built. The mixer
    // gets the number of inputs it is asked for.
    engine::Playable CreateTrackMixer(engine::PlayableGraph& graph, engine::SceneObject*, int inputs) const override {
        return graph.CreatePlayable(std::make_unique<Recorder>("mixer " + name), inputs);
    }
};

class TestClip : public engine::ClipAsset {};
class TestMarker : public engine::Marker {
public:
    std::string label;
};

class Receiver : public engine::Component, public engine::INotificationReceiver {
public:
    std::vector<std::string> got;
    void OnNotify(engine::Playable, const engine::INotification& n, engine::Object*) override {
        // The cast is unchecked, so only a TestMarker may be sent to an object that carries a
        // Receiver.
        got.push_back(static_cast<const TestMarker&>(n).label);
    }
};

// Built on the first call and then shared by all tests of this program run. The names added here
// are the ones the builder calls must use.
engine::TimelineTypeRegistry& Types() {
    static engine::TimelineTypeRegistry registry = [] {
        engine::TimelineTypeRegistry r;
        r.AddTrack<TestTrack>("TestTrack");
        r.AddClip<TestClip>("TestClip");
        // Field ties a key to a member: {"value", 7} in a clip's data ends up in TestData::value.
        r.AddBehaviour<TestData>("TestData").Field("value", &TestData::value);
        r.AddMarker<TestMarker>("TestMarker").Field("label", &TestMarker::label);
        return r;
    }();
    return registry;
}

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        // Emptied after the reset, so that hooks logged while an old world is torn down do not end
        // up in the new test's list.
        calls.clear();
        object = engine::SceneObject::Create("Skill");
        director = object->AddComponent<engine::PlayableDirector>();
        // Playing must start with the test's own Play call, or the log would already hold entries.
        director->playOnAwake = false;
        director->timeUpdateMode = engine::DirectorUpdateMode::Manual;
    }
    void TearDown() override { engine::World::Reset(); }

    testsupport::ScopedManualClock clock;
    // The world owns both objects, so nothing here deletes them, and neither pointer may be used
    // after the reset in TearDown.
    engine::SceneObject* object = nullptr;
    engine::PlayableDirector* director = nullptr;
};

TEST_F(DirectorTest, HooksRunInTheirOrderThroughAPlay) {
    engine::TimelineBuilder b("t");
    b.Track("TestTrack", "A").Clip("TestClip", 0, 1, "TestData");
    director->SetPlayableAsset(b.Build(Types()));
    int played = 0, stopped = 0;
    director->played.Add(engine::Event<engine::PlayableDirector*>::Handler::Of([&](auto*) { ++played; }));
    director->stopped.Add(engine::Event<engine::PlayableDirector*>::Handler::Of([&](auto*) { ++stopped; }));

    director->Play();
    EXPECT_EQ(played, 1) << "played is raised within Play";
    director->Evaluate();
    director->Pause();
    EXPECT_EQ(director->state(), engine::PlayState::Paused);
    director->Resume();
    EXPECT_EQ(director->state(), engine::PlayState::Playing);
    director->Stop();
    EXPECT_EQ(stopped, 1);
    // The whole log is compared, so an extra or missing hook fails too. Creating, starting and
    // playing go from the mixer to its clip data, whereas preparing and processing go from the
    // data up, so that a mixer finds its inputs ready. Resume starts the graph again without a
    // second "play", and Stop runs the stop hooks before the playables are destroyed.
    EXPECT_EQ(calls, (std::vector<std::string>{"create mixer A", "create data",    // Play builds the graph
                                               "start mixer A", "start data",      // and starts it
                                               "play mixer A", "play data",        //
                                               "prepare data", "prepare mixer A",  // Evaluate: data first
                                               "process data", "process mixer A",  //
                                               "stop mixer A", "stop data",        // Pause
                                               "start mixer A", "start data",      // Resume
                                               "stop mixer A", "stop data",        // Stop
                                               "destroy mixer A", "destroy data"}));
    // The graph does not outlive Stop; a later Play has to build a new one.
    EXPECT_EQ(director->playableGraph(), nullptr);
}

TEST_F(DirectorTest, AManualDirectorIsEvaluatedByNothingButItsCaller) {
    engine::TimelineBuilder b("t");
    b.Track("TestTrack", "A").Clip("TestClip", 0, 10, "TestData");
    director->SetPlayableAsset(b.Build(Types()));
    director->Play();
    // Drops what Play logged, so that any entry found after the steps must come from them.
    calls.clear();
    // These steps add up to 1.6 s, well inside the 10 s clip, so a director that did follow them
    // would show it in both its time and the log.
    for (int i = 0; i < 100; ++i) engine::Player::Step(0.016f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(director->time(), 0.0);

    // The mode is switched in the middle of a play. The time then reads 0.5 and not 2.1, so the
    // 1.6 s stepped before are not caught up.
    director->timeUpdateMode = engine::DirectorUpdateMode::GameTime;
    engine::Player::Step(0.5f);
    EXPECT_NEAR(director->time(), 0.5, 1e-6) << "a director on game time moves with the frame clock";
    EXPECT_FALSE(calls.empty());
}

TEST_F(DirectorTest, StopAndResumeOnlyActOnAPlayedGraph) {
    engine::TimelineBuilder b("t");
    b.Track("TestTrack", "A").Clip("TestClip", 0, 1, "TestData");
    director->SetPlayableAsset(b.Build(Types()));
    int stopped = 0;
    director->stopped.Add(engine::Event<engine::PlayableDirector*>::Handler::Of([&](auto*) { ++stopped; }));
    director->Resume();
    director->Stop();
    EXPECT_TRUE(calls.empty()) << "resuming or stopping a director never played does nothing";
    EXPECT_EQ(stopped, 0);

    director->Play();
    director->Pause();
    calls.clear();
    // Pause has already run the stop hooks, so stopping a paused director only destroys the graph
    // and the log holds no second "stop".
    director->Stop();
    EXPECT_EQ(stopped, 0) << "stopped is raised only when the director was playing";
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy mixer A", "destroy data"}));
}

TEST_F(DirectorTest, MutedTracksAndTracksOfMutedGroupsBuildNoMixer) {
    engine::TimelineBuilder b("t");
    // These clips name no behaviour type, so only the mixers write to the log.
    b.Track("TestTrack", "Plain").Clip("TestClip", 0, 1);
    b.Track("TestTrack", "Muted").Muted().Clip("TestClip", 0, 1);
    // Only the group is muted, not the track inside it; that track must still be left out.
    auto group = b.Track("GroupTrack", "Group");
    group.Muted();
    group.Track("TestTrack", "InMutedGroup").Clip("TestClip", 0, 1);
    b.Track("GroupTrack", "Open").Track("TestTrack", "InOpenGroup");
    director->SetPlayableAsset(b.Build(Types()));
    // Counts Plain, Muted, InMutedGroup and InOpenGroup. Groups are not output tracks, while
    // muting changes what gets built and not this count.
    EXPECT_EQ(director->playableAsset()->outputTrackCount(), 4);
    director->Play();
    // InOpenGroup has no clips and still gets a mixer, so an empty track is not skipped.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"create mixer Plain", "create mixer InOpenGroup", "start mixer Plain",
                                        "start mixer InOpenGroup", "play mixer Plain", "play mixer InOpenGroup"}));
    ASSERT_EQ(director->playableGraph()->GetOutputCount(), 2);
    EXPECT_EQ(director->playableGraph()->GetOutput(1).name(), "InOpenGroup");
}

TEST_F(DirectorTest, ClipWeightsFollowTheDirectorTime) {
    engine::TimelineBuilder b("t");
    // The arguments are start and duration: the second clip runs from 1 to 2 and begins exactly
    // where the first ends.
    b.Track("TestTrack", "Cuts").Clip("TestClip", 0, 1).Clip("TestClip", 1, 1);
    b.Track("TestTrack", "Eased").Clip("TestClip", 0, 2).Ease(0.5, 1.0);
    director->SetPlayableAsset(b.Build(Types()));
    director->Play();
    // An output's source playable is not the track's mixer itself; the mixer is the input 0 of
    // that source. The clips are in turn the mixer's inputs, in the order they were added.
    engine::Playable cuts = director->playableGraph()->GetOutput(0).GetSourcePlayable().GetInput(0);
    engine::Playable eased = director->playableGraph()->GetOutput(1).GetSourcePlayable().GetInput(0);
    struct Case {
        double time;
        float first, second, eased;
    };
    // A clip covers its start but not its end: at 1.0 the first cut is off and the second on, and
    // at 2.0 all are off. The eased clip rises over 0.5 s and falls over the last 1 s, so 0.25
    // gives 0.25 / 0.5 = 0.5 and 1.5 gives (2 - 1.5) / 1 = 0.5. The step back from 1.5 to 0.25
    // shows that weights depend on the time alone.
    for (const Case& c :
         {Case{0.5, 1, 0, 1}, Case{1.0, 0, 1, 1}, Case{1.5, 0, 1, 0.5f}, Case{0.25, 1, 0, 0.5f}, Case{2.0, 0, 0, 0}}) {
        director->SetTime(c.time);
        director->Evaluate();
        EXPECT_FLOAT_EQ(cuts.GetInputWeight(0), c.first) << c.time;
        EXPECT_FLOAT_EQ(cuts.GetInputWeight(1), c.second) << c.time;
        EXPECT_FLOAT_EQ(eased.GetInputWeight(0), c.eased) << c.time;
    }
    director->SetTime(1.25);
    director->Evaluate();
    EXPECT_DOUBLE_EQ(cuts.GetInput(1).GetTime(), 0.25) << "a clip's time runs from its start";
}

TEST_F(DirectorTest, OutputsAreBoundAndCarryTheirTracksNotifications) {
    auto* actor = engine::SceneObject::Create("Actor");
    auto* onActor = actor->AddComponent<Receiver>();
    auto* onDirector = object->AddComponent<Receiver>();
    engine::TimelineBuilder b("t");
    // This marker belongs to the timeline itself, the next one to a track; they end up on
    // different outputs.
    b.Marker("TestMarker", 0.5, {{"label", "own"}});
    b.Track("TestTrack", "Acting").Marker("TestMarker", 1.0, {{"label", "acting"}});
    b.Track("TestTrack", "Quiet");
    director->SetPlayableAsset(b.Build(Types()));
    // The binding is keyed by the track and set before Play, so that it is there when the graph is
    // built.
    director->SetGenericBinding(director->playableAsset()->GetOutputTracks()[0], actor);
    director->Play();
    calls.clear();
    director->Evaluate();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "process mixer Acting Actor"), calls.end())
        << "a mixer is processed with its track's bound object";

    engine::PlayableGraph& graph = *director->playableGraph();
    // One output for each of the two tracks, then a last one for the timeline's own markers.
    ASSERT_EQ(graph.GetOutputCount(), 3);
    // Counts the inputs of an output's source that deliver markers, told apart from mixers by
    // their behaviour type.
    auto notifications = [&](int output) {
        int n = 0;
        engine::Playable source = graph.GetOutput(output).GetSourcePlayable();
        for (int i = 0; i < source.GetInputCount(); ++i)
            n += source.GetInput(i).GetPlayableType() == typeid(engine::TimeNotificationBehaviour) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(notifications(0), 1);
    EXPECT_EQ(notifications(1), 0) << "a track without markers has no notification playable";
    EXPECT_EQ(notifications(2), 1);
    EXPECT_EQ(graph.GetOutput(2).GetTarget(), object) << "the timeline's own markers notify the director's object";

    const auto& own = static_cast<const TestMarker&>(*director->playableAsset()->markers[0]);
    // Pushed by hand, so the test checks where a notification goes and not when it fires. This
    // output has no mixer, so its notification playable is input 0.
    graph.GetOutput(2).PushNotification(graph.GetOutput(2).GetSourcePlayable().GetInput(0), own);
    EXPECT_EQ(onDirector->got, (std::vector<std::string>{"own"}));
    EXPECT_TRUE(onActor->got.empty());
}

TEST_F(DirectorTest, ClipDataCopiesValuesAndSharesListsWithItsTemplate) {
    engine::TimelineBuilder b("t");
    b.Track("TestTrack", "A").Clip("TestClip", 0, 1, "TestData", {{"value", 7}}).Clip("TestClip", 1, 1, "TestData");
    director->SetPlayableAsset(b.Build(Types()));
    const auto& clip = *director->playableAsset()->GetOutputTracks()[0]->clips[0];
    const auto& templ = static_cast<const TestData&>(*clip.templateData);
    director->Play();
    engine::Playable mixer = director->playableGraph()->GetOutput(0).GetSourcePlayable().GetInput(0);
    auto* data = mixer.GetInput(0).GetBehaviourAs<TestData>();
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, &templ);
    EXPECT_EQ(data->value, 7);
    // Changes the playing copy and then looks at the template. Since the list is shared, what a
    // play adds to it stays in the asset and is seen by later copies.
    data->value = 9;
    data->list->push_back(1);
    EXPECT_EQ(templ.value, 7) << "values are copied";
    EXPECT_EQ(templ.list->size(), 1u) << "lists are shared";
    // The second clip was given no data, so it keeps the default 0: clips do not share a template.
    EXPECT_EQ(mixer.GetInput(1).GetBehaviourAs<TestData>()->value, 0);
}

}  // namespace
