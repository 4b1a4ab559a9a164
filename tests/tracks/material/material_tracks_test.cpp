// The material tracks over a played timeline: what the renderers show during and after each clip, the values
// the value engine writes and puts back, and the instances the mixers make and free.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "tests/tracks/MaterialFixture.h"
#include "timeline/markers/ScriptMarker.h"
#include "tracks/material/MaterialTracks.h"

namespace frametest {
namespace {

using engine::Material;
using nlohmann::json;
using YarvTimeline::YarvAppendMaterialData;

// Shared set-up for tests that play material tracks on a hero. A test makes the materials and the
// hero, describes the timeline, calls Make, fills in the references its JSON leaves out, and then
// calls Start and steps with At. The hero has to exist before Start, which hands it to the player.
class AppendTrackTest : public MaterialTest {
protected:
    // "Hero" with a skinned "Body" showing [a, b]; the player's owner.
    engine::SkinnedMeshRenderer* Hero(Material* a, Material* b) {
        hero = engine::SceneObject::Create("Hero");
        auto* body =
            engine::SceneObject::Create("Body", hero->transform())->AddComponent<engine::SkinnedMeshRenderer>();
        body->sharedMaterials = {engine::Handle<Material>(a), engine::Handle<Material>(b)};
        return body;
    }
    void Start() {
        // The tracks here that select no other target work on the owner, so it is set before Play.
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(hero);
        ctrl->Play();
    }
    engine::SceneObject* hero = nullptr;
};

TEST_F(AppendTrackTest, AnAppendAtTheHeadShowsOneInstanceDuringTheClipAndFreesItAfter) {
    Material* a = Mat("A");
    Material* b = Mat("B");
    Material* glow = Mat("Glow");
    engine::SkinnedMeshRenderer* body = Hero(a, b);
    // A renderer that carries the marker is left alone.
    auto* kept = engine::SceneObject::Create("Kept", hero->transform());
    kept->AddComponent<YarvTimeline::MatExcept>();
    auto* keptRenderer = kept->AddComponent<engine::SkinnedMeshRenderer>();
    keptRenderer->sharedMaterials = {engine::Handle<Material>(a)};

    engine::TimelineBuilder tb("t");
    // A clip's two numbers are its start and its length, so this one covers 1 to 2. The operation
    // drives _Value to 4 with a constant factor of 1, so the full 4 shows throughout the clip.
    tb.Track("YarvAppendMaterialTrack", "m")
        .Field("addAtTheHead", true)
        .Clip("YarvAppendMaterialClip", 1, 1, "YarvAppendMaterialData",
              {{"materialOperations", json::array({FloatOp("_Value", 4, Flat(1))})}});
    Make(tb.Duration(3));
    // Data(0, 0) is the first clip of the first track. Its material is set after Make, which
    // creates the data, and before Start, so that it is there when the clip is entered.
    Data<YarvAppendMaterialData>(0, 0).material = engine::Handle<Material>(glow);
    // The baseline is taken before anything plays; the count must come back to it once the clip's
    // instance is freed.
    const size_t copies = Material::CopyCount();
    Start();

    At(1.5);
    std::vector<Material*> shown = Shown(body);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0]->name(), "Glow (Instance)");
    // The instance takes the first slot and the renderer's own materials move back by one. The
    // pointers are compared, so a and b must be the same objects, not copies.
    EXPECT_EQ(std::vector<Material*>(shown.begin() + 1, shown.end()), (std::vector<Material*>{a, b}));
    EXPECT_FLOAT_EQ(shown[0]->GetFloat("_Value"), 4.0f);
    EXPECT_FLOAT_EQ(a->GetFloat("_Value"), 4.0f) << "the recorded materials are driven too";
    EXPECT_EQ(Shown(keptRenderer), std::vector<Material*>{a});
    EXPECT_FLOAT_EQ(glow->GetFloat("_Value"), 0.0f) << "the clip's own material is never written";

    At(2.5);
    EXPECT_EQ(Shown(body), (std::vector<Material*>{a, b}));
    EXPECT_FLOAT_EQ(a->GetFloat("_Value"), 0.0f);
    EXPECT_EQ(Material::CopyCount(), copies);
}

TEST_F(AppendTrackTest, OverlappingAppendsLeaveNoInstanceAliveAndEachIsFreedOnce) {
    Material* a = Mat("A");
    Material* b = Mat("B");
    Material* glow = Mat("Glow");
    engine::SkinnedMeshRenderer* body = Hero(a, b);
    engine::TimelineBuilder tb("t");
    // The clips cover 1 to 3 and 2 to 4: 2.5 is in both, 3.5 only in the second and 4.5 in
    // neither.
    tb.Track("YarvAppendMaterialTrack", "m")
        .Clip("YarvAppendMaterialClip", 1, 2, "YarvAppendMaterialData",
              {{"materialOperations", json::array({FloatOp("_Value", 2, Flat(1))})}})
        .Clip("YarvAppendMaterialClip", 2, 2, "YarvAppendMaterialData",
              {{"materialOperations", json::array({FloatOp("_Value", 2, Flat(1))})}});
    Make(tb.Duration(5));
    Data<YarvAppendMaterialData>(0, 0).material = engine::Handle<Material>(glow);
    Data<YarvAppendMaterialData>(0, 1).material = engine::Handle<Material>(glow);
    const size_t copies = Material::CopyCount();
    Start();

    At(1.5);
    At(2.5);
    // The four are a, b, the first clip's instance and the second clip's.
    EXPECT_EQ(Shown(body).size(), 4u) << "the later entry appends to the array that holds the earlier instance";
    EXPECT_EQ(Material::CopyCount(), copies + 2);
    At(3.5);
    // The second clip is still running at 3.5, but its instance went with the first leave. Its own
    // leave must then find nothing left to free, or the count would drop below the baseline.
    EXPECT_EQ(Shown(body), (std::vector<Material*>{a, b})) << "the first leave puts the recorded arrays back";
    EXPECT_EQ(Material::CopyCount(), copies) << "and frees both entries' instances";
    At(4.5);
    EXPECT_EQ(Shown(body), (std::vector<Material*>{a, b}));
    EXPECT_EQ(Material::CopyCount(), copies);
    // The clips share one record: the later entry recorded what the earlier clip had written.
    EXPECT_FLOAT_EQ(a->GetFloat("_Value"), 2.0f);
}

TEST_F(AppendTrackTest, FloatsAreWrittenRoundedInStepsAndTheLeaveWritesTheRecordUnrounded) {
    Material* a = Mat("A", false, 0.123456f);
    Material* b = Mat("B", true);
    Hero(a, b);
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAppendMaterialTrack", "m")
        .Field("onlySkinMeshRenderer", false)
        .Clip("YarvAppendMaterialClip", 1, 1, "YarvAppendMaterialData",
              {{"materialOperations",
                json::array({FloatOp("_Value", 1.0f / 3.0f, Line(0, 1)), FloatOp("_Tint", 0, Line(0, 1))})}});
    Make(tb.Duration(3));
    Start();

    At(1.25);
    // The curve rises from 0 to 1 over the clip, so at 1.25 the factor is 0.25. The value has gone
    // a quarter of the way from 0.123456 to 1/3, about 0.175925, and is written rounded to four
    // places as 0.1759.
    const float v = 0.123456f + 0.25f * (1.0f / 3.0f - 0.123456f);
    EXPECT_FLOAT_EQ(a->GetFloat("_Value"), static_cast<float>(std::nearbyint(v * 10000.0) / 10000.0));
    const float written = a->GetFloat("_Value");
    At(1.2505);  // moves the value by less than 0.002: not written
    // The value moves by only about 0.0001. Rounding alone would now give 0.1760, so an unchanged
    // value shows that the small step was skipped.
    EXPECT_EQ(a->GetFloat("_Value"), written);
    At(1.9);
    // By now the value is about 0.3123, far more than 0.002 from the last one written.
    EXPECT_NE(a->GetFloat("_Value"), written);

    auto* mixer = MixerOf<YarvTimeline::YarvAppendMaterialMixer>();
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->materialValueCtrl.RecordOf(b)->Floats.count("_Value"), 1u);
    EXPECT_EQ(mixer->materialValueCtrl.RecordOf(b)->Colors.count("_Tint"), 0u) << "B has no _Tint: not recorded";
    At(2.5);
    // Compared exactly: the record holds the value from before the clip, while a write rounded to
    // four places would have left 0.1235.
    EXPECT_EQ(a->GetFloat("_Value"), 0.123456f);
}

// A frame writes each material's operations in their order: of two operations on one property the later
// shows, on a material the renderer shows twice as on one it shows once, and the leave puts the entry value back.
TEST_F(AppendTrackTest, OfTwoOperationsOnOnePropertyTheLaterShowsOnEveryMaterial) {
    Material* a = Mat("A", false, 0.5f);
    Material* b = Mat("B", false, 0.25f);
    engine::SkinnedMeshRenderer* body = Hero(a, b);
    // a now fills the first and the third slot, so writing slot by slot must not let the earlier
    // operation's 8 show through.
    body->sharedMaterials.push_back(engine::Handle<Material>(a));
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAppendMaterialTrack", "m")
        .Field("onlySkinMeshRenderer", false)
        .Clip("YarvAppendMaterialClip", 1, 1, "YarvAppendMaterialData",
              {{"materialOperations", json::array({FloatOp("_Value", 8, Flat(1)), FloatOp("_Tint", 0, Flat(1)),
                                                   FloatOp("_Value", 2, Flat(1))})}});
    Make(tb.Duration(3));
    Start();
    // Both targets stay the same from one frame to the next, so the second round checks that a
    // later frame does not bring the 8 back.
    for (double t : {1.25, 1.5}) {
        At(t);
        EXPECT_EQ(a->GetFloat("_Value"), 2.0f) << t;
        EXPECT_EQ(b->GetFloat("_Value"), 2.0f) << t;
    }
    At(2.5);
    EXPECT_EQ(a->GetFloat("_Value"), 0.5f);
    EXPECT_EQ(b->GetFloat("_Value"), 0.25f);
}

TEST_F(AppendTrackTest, TheCurveFactorClampsForFloatsAndRoundsHalvesToEvenForTextures) {
    // For the float the factor is clamped to 1: 1.7 gives 8, and 0.6 gives 0.6 * 8 = 4.8. The
    // texture switches only if the factor rounds to 1, as 0.6 and 1.0 do. 1.5 and 1.7 round to 2,
    // and 0.5 rounds to the even 0, so those keep the material's own texture.
    struct Case {
        float factor;
        float value;
        bool target;
    } cases[] = {{1.7f, 8, false}, {0.5f, 4, false}, {1.5f, 8, false}, {1.0f, 8, true}, {0.6f, 4.8f, true}};
    for (const Case& c : cases) {
        // Each round starts over. The World goes first, so the old renderers are gone before the
        // materials they point to.
        engine::World::Reset();
        materials.clear();
        Material* a = Mat("A");
        engine::Texture2D own("Own", {});
        engine::Texture2D target("Target", {});
        a->SetTexture("_MainTex", engine::Handle<engine::Texture>(&own));
        Hero(a, Mat("B"));
        json tex = {{"opType", 0}, {"shaderProperty", "_MainTex"}, {"valueType", 3}, {"factorCurve", Flat(c.factor)}};
        engine::TimelineBuilder tb("t");
        tb.Track("YarvAppendMaterialTrack", "m")
            .Clip("YarvAppendMaterialClip", 1, 1, "YarvAppendMaterialData",
                  {{"materialOperations", json::array({FloatOp("_Value", 8, Flat(c.factor)), tex})}});
        Make(tb.Duration(3));
        // Index 1 is the texture operation, the second in the JSON list. Its target texture is set
        // here, between Make and Start, like the clips' materials elsewhere.
        Data<YarvAppendMaterialData>(0, 0).materialOperations[1].textureValue =
            engine::Handle<engine::Texture>(&target);
        Start();
        At(1.5);
        EXPECT_NEAR(a->GetFloat("_Value"), c.value, 1e-4) << c.factor;
        EXPECT_EQ(a->GetTexture("_MainTex"), c.target ? &target : &own) << c.factor;
        // The clip runs until 2, so this stops it midway: the texture has to be put back by Stop
        // too, not just when time passes the clip's end.
        ctrl->Stop();
        EXPECT_EQ(a->GetTexture("_MainTex"), &own) << c.factor;
    }
}

TEST_F(AppendTrackTest, AFilteredOutShaderKeepsItsValueWhileKeywordsStillSwitchAndComeBack) {
    Material* a = Mat("A");
    Material* plain = Mat("P", true, 3);
    Hero(a, plain);
    engine::TimelineBuilder tb("t");
    tb.Track("YarvAppendMaterialTrack", "m")
        .Field("useMultiMats", true)
        .Field("shaderNames", json::array({"Char"}))
        .Clip("YarvAppendMaterialClip", 1, 1, "YarvAppendMaterialData",
              {{"materialOperations", json::array({FloatOp("_Value", 9, Flat(1)), KeywordOp("_GLOW", true)})}});
    Make(tb.Duration(3));
    Start();
    At(1.5);
    EXPECT_FLOAT_EQ(a->GetFloat("_Value"), 9.0f);
    // P's shader is not among the listed names, so the float operation skips it and its 3 stays.
    // The keyword operation below does not look at that list.
    EXPECT_FLOAT_EQ(plain->GetFloat("_Value"), 3.0f);
    EXPECT_TRUE(a->IsKeywordEnabled("_GLOW"));
    EXPECT_TRUE(plain->IsKeywordEnabled("_GLOW"));
    At(2.5);
    // The keyword was off on both materials before the clip, so the leave switches it off on both,
    // including the one whose float was skipped.
    EXPECT_FALSE(a->IsKeywordEnabled("_GLOW"));
    EXPECT_FALSE(plain->IsKeywordEnabled("_GLOW"));
    EXPECT_FLOAT_EQ(a->GetFloat("_Value"), 0.0f);
}

TEST_F(AppendTrackTest, TheTransferWritesSelfsPositionOnceAtEntry) {
    Material* a = Mat("A");
    Hero(a, Mat("B"));
    auto* mover = engine::SceneObject::Create("Mover");
    mover->transform()->SetPosition({1, 2, 3});
    engine::TimelineBuilder tb("t");
    tb.Track("AppendMaterialAndTransferTrack", "m")
        .Field("selfSelect", {{"target", 1}})
        .Clip("AppendMaterialAndTransferClip", 1, 1, "AppendMaterialAndTransferData",
              {{"transferOperations", json::array({{{"shaderProperty", "_Pos"}}})}});
    Make(tb.Duration(3));
    // A target of 1 selects the player's targetActor, so the position is read from Mover while the
    // material written is still the owner's.
    ctrl->targetActor = engine::Handle<engine::SceneObject>(mover);
    Start();
    At(1.2);
    // The position fills x, y and z, and w is 0.
    EXPECT_EQ(a->GetVector("_Pos"), glm::vec4(1, 2, 3, 0));
    mover->transform()->SetPosition({7, 7, 7});
    At(1.6);
    EXPECT_EQ(a->GetVector("_Pos"), glm::vec4(1, 2, 3, 0));
    At(2.5);
    EXPECT_EQ(a->GetVector("_Pos"), glm::vec4(1, 2, 3, 0)) << "not put back";
}

// Adds a hero with three materials and a Play that builds, fills and starts a timeline of
// replacing clips. ThreeMaterials has to be called first, because Play ends in Start, which hands
// hero to the player.
class ReplaceTrackTest : public AppendTrackTest {
protected:
    engine::Renderer* ThreeMaterials() {
        hero = engine::SceneObject::Create("Hero");
        auto* r = engine::SceneObject::Create("Body", hero->transform())->AddComponent<engine::SkinnedMeshRenderer>();
        r->sharedMaterials = {engine::Handle<Material>(Mat("A")), engine::Handle<Material>(Mat("B")),
                              engine::Handle<Material>(Mat("C"))};
        return r;
    }
    // Clips [1, 2) and [3, 4); each gets the listed replacing materials.
    void Play(const std::vector<std::vector<Material*>>& replaces, bool leaveAsIs = false) {
        engine::TimelineBuilder tb("t");
        auto track = tb.Track("YarvReplaceMat2Track", "r");
        track.Field("leaveAsIs", leaveAsIs);
        for (size_t i = 0; i < replaces.size(); ++i)
            track.Clip("YarvReplaceMat2Clip", 1 + 2.0 * i, 1, "YarvReplaceMat2Data", json::object());
        Make(tb.Duration(5));
        // Data(0, i) is clip i of the one track. An empty inner list leaves that clip with nothing
        // to replace with, the case the latch test relies on.
        for (size_t i = 0; i < replaces.size(); ++i)
            for (Material* m : replaces[i]) Data<YarvTimeline::YarvReplaceMat2Data>(0, i).Replace.emplace_back(m);
        Start();
    }
};

TEST_F(ReplaceTrackTest, TwoReplacingMaterialsShowDuringTheClipAndTheThreeRecordedOnesAfter) {
    engine::Renderer* r = ThreeMaterials();
    const std::vector<Material*> own = Shown(r);
    // Counted before Play, so the three per-renderer copies made by the recording are not in it;
    // they are the 3 added in the last check.
    const size_t copies = Material::CopyCount();
    Play({{Mat("X"), Mat("Y")}});
    // Recording reads the renderer's own materials, so the arrays put back are its per-renderer copies.
    At(0.5);
    const std::vector<Material*> recorded = Shown(r);
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0]->name(), own[0]->name() + " (Instance)");
    At(1.5);
    // The replacing list brings its own length: two materials show where there were three.
    ASSERT_EQ(Shown(r).size(), 2u);
    EXPECT_EQ(Shown(r)[0]->name(), "X (Instance)");
    At(2.5);
    // Pointers are compared, so the very copies recorded before the clip must return, not new ones
    // with the same names.
    EXPECT_EQ(Shown(r), recorded);
    EXPECT_EQ(Material::CopyCount(), copies + 3) << "the replacing instances are freed; the renderer's copies stay";
}

TEST_F(ReplaceTrackTest, AFirstClipWithoutReplacementsLatchesAndLeaveAsIsKeeps) {
    engine::Renderer* r = ThreeMaterials();
    Play({{}, {Mat("X")}});
    At(0.5);
    const std::vector<Material*> recorded = Shown(r);
    At(1.5);
    // The second clip, which does have X, is active here. The empty first clip has already turned
    // replacing off for the rest of this play.
    At(3.5);
    EXPECT_EQ(Shown(r), recorded) << "never replaced once a clip had no replacement";

    engine::World::Reset();
    // The reset ended the old hero, so a new one is needed before the second Play.
    r = ThreeMaterials();
    Play({{Mat("X")}}, true);
    At(1.5);
    At(2.5);
    // The clip ended at 2, but leaveAsIs skips putting the recorded array back, so X's instance is
    // still the only material.
    ASSERT_EQ(Shown(r).size(), 1u);
    EXPECT_EQ(Shown(r)[0]->name(), "X (Instance)");
}

TEST_F(ReplaceTrackTest, NoTargetIsReportedOnceAndNothingIsTouched) {
    engine::ScopedLogCapture logs;
    engine::TimelineBuilder tb("t");
    tb.Track("YarvReplaceMat2Track", "r")
        .Field("targetSelect", {{"target", 1}})
        .Clip("YarvReplaceMat2Clip", 1, 1, "YarvReplaceMat2Data", json::object());
    Make(tb.Duration(3));
    // Play is called directly, without Start: no owner or targetActor is set here, so the track's
    // target of 1 finds nothing.
    ctrl->Play();
    At(1.5);
    At(2.5);
    // Two evaluations, one inside the clip and one after it, still give a single error.
    EXPECT_EQ(logs->Count(engine::LogLevel::Error), 1u);
    EXPECT_TRUE(logs->Contains(engine::LogLevel::Error, "[YarvReplaceMat2]:目标为空"));
}

TEST_F(AppendTrackTest, SceneEffectsWorkOnPerRendererCopiesAndLeaveAsIsKeepsThem) {
    for (bool leaveAsIs : {false, true}) {
        engine::World::Reset();
        materials.clear();
        Material* shared = Mat("Shared", false, 1);
        // The same material fills both of Body's slots and is also on Other, so writing to it
        // directly would show on both objects.
        engine::SkinnedMeshRenderer* body = Hero(shared, shared);
        auto* other = engine::SceneObject::Create("Other")->AddComponent<engine::MeshRenderer>();
        other->sharedMaterials = {engine::Handle<Material>(shared)};
        engine::TimelineBuilder tb("t");
        tb.Track("SceneSpecialEffectCtrlTrack", "s")
            .Field("leaveAsIs", leaveAsIs)
            .Clip("SceneSpecialEffectCtrlClip", 1, 1, "YarvReplaceMat2Data",
                  {{"materialOperations", json::array({FloatOp("_Value", 5, Flat(1))})}});
        Make(tb.Duration(3));
        Start();
        At(1.5);
        // The slot must no longer hold the shared material but a copy, which is why the shared one
        // can keep its 1 below.
        ASSERT_NE(body->sharedMaterials[0].Get(), shared);
        EXPECT_FLOAT_EQ(body->sharedMaterials[0]->GetFloat("_Value"), 5.0f) << leaveAsIs;
        EXPECT_FLOAT_EQ(shared->GetFloat("_Value"), 1.0f) << "an object sharing the material is not touched";
        At(2.5);
        // The value before the clip was 1. The leave puts it back, unless leaveAsIs lets the 5
        // stay.
        EXPECT_FLOAT_EQ(body->sharedMaterials[0]->GetFloat("_Value"), leaveAsIs ? 5.0f : 1.0f) << leaveAsIs;
    }

    // Capturing starts after the loop, so the error looked for below can only come from the play
    // without a target.
    engine::ScopedLogCapture logs;
    engine::TimelineBuilder tb("t");
    tb.Track("SceneSpecialEffectCtrlTrack", "s")
        .Field("targetSelect", {{"target", 1}})
        .Clip("SceneSpecialEffectCtrlClip", 1, 1, "YarvReplaceMat2Data", json::object());
    Make(tb.Duration(3));
    ctrl->Play();
    At(1.5);
    EXPECT_TRUE(logs->Contains(engine::LogLevel::Error, "[SceneSpecialEffectCtrl]: 目标为空"));
}

}  // namespace
}  // namespace frametest
