/*
 * Takes timelines through the whole path from source files to a playing director, and checks the
 * JSON reader on its own. The fixture packs a source folder into a temporary directory, loads the
 * resulting bundle and creates its assets; Spawn then restores a prefab and instantiates it. A
 * playing PackedMixer records which clip data it met and for which bound object. The reader tests
 * skip the bundle: they feed JSON text to ReadTimeline with a small registry and compare the error
 * text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/timeline/PlayableDirector.h"
#include "engine/timeline/TimelineFormat.h"
#include "tests/support/TempDir.h"
#include "tools/packer/Packer.h"

namespace {

struct PackedData : engine::CopyableBehaviour<PackedData> {
    int power = 0;
    // Pairs of a clip's power and the bound object's name, appended by the mixer. Static because
    // the graph plays copies of the data that a test does not hold; SetUp empties it.
    static inline std::vector<std::pair<int, std::string>> processed;
    // Does nothing on purpose: the recording is left to the mixer, which can see the weights.
    void ProcessFrame(engine::Playable p, const engine::FrameData&, engine::Object*) override {}
};

// Records just the inputs with a weight above zero, so clips outside the current time leave no
// entry. Clips on this track must carry PackedData, as the behaviour is used without a null check.
struct PackedMixer : engine::PlayableBehaviour {
    void ProcessFrame(engine::Playable p, const engine::FrameData&, engine::Object* bound) override {
        for (int i = 0; i < p.GetInputCount(); ++i)
            if (p.GetInputWeight(i) > 0)
                PackedData::processed.emplace_back(p.GetInput(i).GetBehaviourAs<PackedData>()->power,
                                                   bound ? bound->name() : "");
    }
};

struct PackedTrack : engine::TrackAsset {
    engine::Playable CreateTrackMixer(engine::PlayableGraph& g, engine::SceneObject*, int n) const override {
        return g.CreatePlayable(std::make_unique<PackedMixer>(), n);
    }
};
struct PackedClip : engine::ClipAsset {};
struct PackedMarker : engine::Marker {};
struct PackedReceiver : engine::Component {
    PackedReceiver() = default;
    PackedReceiver(const PackedReceiver&) = default;
    // The copy constructor is all a clone needs, as the component has no members.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<PackedReceiver>(*this); }
};

class PackedTimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        PackedData::processed.clear();
        // CreateAsset takes no registry as an argument, so the types go into the default one, and
        // they do so before any asset is created.
        auto& types = engine::TimelineTypeRegistry::Default();
        types.AddTrack<PackedTrack>("PackedTrack");
        types.AddClip<PackedClip>("PackedClip");
        types.AddBehaviour<PackedData>("PackedData").Field("power", &PackedData::power);
        types.AddMarker<PackedMarker>("PackedMarker");
        // Prefabs are restored from the fixture's own registry, so each component type used in
        // them has to be added here, the director included.
        engine::PlayableDirector::RegisterComponent(components);
        components.Register("PackedReceiver", [] { return std::make_unique<PackedReceiver>(); });

        tools::PackOptions o;
        o.source = YARV_TIMELINE_FIXTURES "/skills";
        o.out = out.str();
        o.layout = "server";
        // Packing may give several bundles; the one whose name starts with "skills" is wanted, and
        // its file lies in the Android folder of the output.
        for (const auto& p : tools::Pack(o))
            if (p.name.find("skills") == 0) bundlePath = (std::filesystem::path(out.str()) / "Android" / p.fileName);
        auto bundle = engine::AssetBundle::LoadFromFile(bundlePath.string());
        ASSERT_NE(bundle, nullptr);
        // What the bundle loader does with each entry it is asked for.
        for (const auto& entry : bundle->entries())
            assets.push_back(
                engine::CreateAsset(engine::KindFromName(entry.kind), entry.name, *bundle->ReadAssetBytes(entry.name)));
    }
    void TearDown() override {
        // As a member, assets would otherwise live until the fixture is destroyed, which is after
        // the world has been reset.
        assets.clear();
        engine::World::Reset();
    }
    // Restores the prefab of that name and returns an instantiated copy, or null if there is none.
    // The kind is compared as well as the name, so an asset of another kind with the same name is
    // passed over.
    engine::SceneObject* Spawn(const std::string& prefabName) {
        for (const auto& a : assets)
            if (a->name() == prefabName && a->kind() == engine::AssetKind::Prefab) {
                auto restored = engine::RestoreTemplate(a->text(), components);
                // An ASSERT cannot stand here, because it returns without a value and this
                // function returns a pointer.
                EXPECT_NE(restored.root, nullptr) << restored.error;
                return engine::Instantiate(restored.root);
            }
        return nullptr;
    }

    testsupport::TempDir out;
    std::filesystem::path bundlePath;
    engine::ComponentRegistry components;
    // Held for the whole test, since the director looks for its timeline by name among the loaded
    // assets.
    std::vector<std::unique_ptr<engine::Asset>> assets;
};

TEST_F(PackedTimelineTest, ATemplatePlaysItsTimelineFromTheSameBundle) {
    ASSERT_NE(engine::TimelineAssetFile::FindLoaded("skill_timeline"), nullptr);
    engine::SceneObject* skill = Spawn("skill");
    ASSERT_NE(skill, nullptr);
    auto* director = skill->GetComponent<engine::PlayableDirector>();
    ASSERT_NE(director, nullptr);
    ASSERT_NE(director->playableAsset(), nullptr) << "the timeline is found by name once instantiated";
    EXPECT_EQ(director->timeUpdateMode, engine::DirectorUpdateMode::Manual);
    director->Play();
    director->SetTime(0.25);
    director->Evaluate();
    // Exactly one entry: Play alone processes nothing, and the single Evaluate at 0.25 finds one
    // clip with weight.
    ASSERT_EQ(PackedData::processed.size(), 1u);
    EXPECT_EQ(PackedData::processed[0].first, 3);
    EXPECT_EQ(PackedData::processed[0].second, "Actor") << "the binding is the copy's own child";
    EXPECT_EQ(engine::Handle<engine::Object>(director->playableGraph()->GetOutput(0).GetTarget()),
              engine::Handle<engine::Object>(skill->transform()->Find("Actor")->sceneObject()));
}

TEST_F(PackedTimelineTest, ATimelineNamingAnUnknownTrackTypeIsRefusedByName) {
    // Starts after SetUp has created the assets, so the error expected below must be logged when
    // the timeline is put to use and not when its asset is created.
    engine::ScopedLogCapture cap;
    engine::SceneObject* broken = Spawn("broken");
    // The prefab itself still loads; only its timeline is refused.
    ASSERT_NE(broken, nullptr);
    auto* director = broken->GetComponent<engine::PlayableDirector>();
    EXPECT_EQ(director->playableAsset(), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "unknown track type \"NoSuchTrack\""));
    // Playing without an asset still builds a graph, but one without outputs.
    director->Play();
    EXPECT_EQ(director->playableGraph()->GetOutputCount(), 0) << "a refused timeline plays nothing";
}

TEST(TimelineReaderTest, RefusesMalformedAssetsNamingThePlace) {
    // A registry of its own with just "T" and "C", so that "D" and "M" in the cases are unknown
    // names.
    engine::TimelineTypeRegistry types;
    types.AddTrack<PackedTrack>("T");
    types.AddClip<PackedClip>("C");
    struct Case {
        const char* json;
        const char* error;
    };
    // Each text has one mistake and is paired with a part of the expected message. For the
    // negative start that part is the path "tracks[0]/clips[0]", which shows that the reader names
    // the place.
    for (const Case& c : {
             Case{"[", "not valid JSON"},
             Case{R"({"tracks": [{"type": "Nope"}]})", "unknown track type \"Nope\""},
             Case{R"({"tracks": [{"type": "T", "clips": [{"type": "Nope"}]}]})", "unknown clip type \"Nope\""},
             Case{R"({"tracks": [{"type": "T", "clips": [{"type": "C", "template": {"type": "D"}}]}]})",
                  "unknown behaviour type \"D\""},
             Case{R"({"markers": [{"type": "M"}]})", "unknown marker type \"M\""},
             Case{R"({"tracks": [{"type": "T", "clips": [{"type": "C", "start": -1}]}]})", "tracks[0]/clips[0]"},
             Case{R"({"frameRate": 0})", "frameRate"},
             Case{R"({"tracks": [{"type": "T", "children": [{"type": "T"}]}]})", "only a group track"},
             Case{R"({"tracks": {"type": "T"}})", "\"tracks\" must be an array"},
             Case{R"({"tracks": [{"type": "T", "clips": [{"type": "C", "fields": {"x": null}}]}]})", "x"},
         }) {
        auto r = engine::ReadTimeline(c.json, types);
        EXPECT_EQ(r.timeline, nullptr) << c.json;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.json << " -> " << r.error;
    }
    std::string deep = R"({"type": "T"})";
    // Wraps one valid track in 20 nested groups. The type names are fine, so it is the depth that
    // gets the text refused.
    for (int i = 0; i < 20; ++i) deep = R"({"type": "GroupTrack", "children": [)" + deep + "]}";
    EXPECT_EQ(engine::ReadTimeline(R"({"tracks": [)" + deep + "]}", types).timeline, nullptr);
}

// A small download must not become a timeline that stalls every frame or never ends: counts and times past
// their bounds are refused with the reader's line; at the bounds it reads.
TEST(TimelineReaderTest, RefusesCountsAndTimesPastTheirBounds) {
    engine::TimelineTypeRegistry types;
    types.AddTrack<PackedTrack>("T");
    types.AddClip<PackedClip>("C");
    types.AddMarker<engine::Marker>("M");
    // Joins n copies with commas between them and none at the end, since JSON allows no trailing
    // comma.
    auto repeat = [](const std::string& item, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + item;
        return out;
    };
    const std::string clip = R"({"type": "C", "duration": 1})";
    // Makes the text of a single track with n clips.
    auto clips = [&](size_t n) { return R"({"type": "T", "clips": [)" + repeat(clip, n) + "]}"; };
    struct Case {
        std::string json;
        const char* error;  // null: the timeline reads
    };
    // Most cases lie just past a bound. A start of 80000 and a duration of 8000 are each allowed,
    // but their sum of 88000 is over 86400. Clips are counted across tracks: 8192 + 8193 = 16385
    // is one too many, while 8192 + 8192 = 16384 in the accepted case is exactly the limit.
    const Case cases[] = {
        {R"({"duration": 1e308})", "\"duration\" is beyond 86400 s"},
        {R"({"tracks": [{"type": "T", "clips": [{"type": "C", "start": 1e300}]}]})", "\"start\" is beyond"},
        {R"({"tracks": [{"type": "T", "clips": [{"type": "C", "start": 80000, "duration": 8000}]}]})",
         "clips[0]: the clip ends beyond 86400 s"},
        {R"({"markers": [{"type": "M", "time": 1e300}]})", "markers[0]: \"time\" is beyond"},
        {R"({"tracks": [)" + clips(8192) + "," + clips(8193) + "]}", "more than 16384 clips"},
        {R"({"tracks": [)" + repeat(R"({"type": "T"})", 2049) + "]}", "more than 2048 tracks"},
        {R"({"markers": [)" + repeat(R"({"type": "M"})", 16385) + "]}", "more than 16384 markers"},
        {R"({"duration": 86400, "tracks": [)" + clips(8192) + "," + clips(8192) + "]}", nullptr},
        {R"({"tracks": [)" + repeat(R"({"type": "T"})", 2048) + "]}", nullptr},
    };
    for (const Case& c : cases) {
        auto r = engine::ReadTimeline(c.json, types);
        // Some of these texts run to hundreds of kilobytes, so a failure prints only the first 80
        // characters.
        const std::string head = c.json.substr(0, 80);
        if (!c.error) {
            EXPECT_NE(r.timeline, nullptr) << head << " -> " << r.error;
            continue;
        }
        EXPECT_EQ(r.timeline, nullptr) << head;
        // rfind with position 0 can match only at the very start, so this checks the prefix of the
        // message.
        EXPECT_EQ(r.error.rfind("bad timeline: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << head << " -> " << r.error;
    }
}

}  // namespace
