// The character material tracks over a played timeline on actors with their material operations: appends and
// replacements undone by id, the control track's choice of materials, its helpers' curves and dither, the
// special-effect switch, and the distortion pass's user count.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actor/core/ActorCtrl.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "render/distortion/DistortionPassFeature.h"
#include "tests/tracks/MaterialFixture.h"
#include "tracks/material/CharacterMaterialTracks.h"

namespace frametest {
namespace {

using engine::Material;
using nlohmann::json;
using YarvGame::Actor::ActorCtrl;
using YarvGame::Actor::CharacterSpecialEffectType;
using YarvGame::Rendering::DistortionPassFeature;

// One float operation. The curve gives the blend factor and not the value: the result runs from
// the material's own value to the target, so a material at 0 with target 5 and factor 0.5 shows
// 2.5.
json PropEntry(const std::string& name, float target, json curve) {
    return {{"ValueType", 0}, {"PropName", name}, {"FloatValue", target}, {"Curve", curve}};
}

// Adds the effect property to the character shader and makes actors with two renderers of
// different kinds, so a test can tell a track that drives skinned meshes from one that drives all.
// The weapon starts at 8 and the body at 0, which makes a wrong restore visible.
class CharacterTrackTest : public MaterialTest {
protected:
    void SetUp() override {
        MaterialTest::SetUp();
        charShader->AddFloat("_SpecialEffect");
        // The user count is static and a failed test may leave it above zero, so it is set back on
        // both sides.
        DistortionPassFeature::count = 0;
    }
    void TearDown() override {
        DistortionPassFeature::count = 0;
        MaterialTest::TearDown();
    }
    // An actor: Model/Body (skinned, "Skin") and Model/Weapon (mesh, "Steel" at _Value 8).
    ActorCtrl* Actor(const std::string& name, engine::Transform* parent = nullptr) {
        engine::SceneObject* root = engine::SceneObject::Create(name, parent);
        engine::SceneObject* model = engine::SceneObject::Create("Model", root->transform());
        auto* body =
            engine::SceneObject::Create("Body", model->transform())->AddComponent<engine::SkinnedMeshRenderer>();
        body->sharedMaterials = {engine::Handle<Material>(Mat("Skin"))};
        auto* weapon = engine::SceneObject::Create("Weapon", model->transform())->AddComponent<engine::MeshRenderer>();
        weapon->sharedMaterials = {engine::Handle<Material>(Mat("Steel", false, 8))};
        // The actor component is added last, when the renderers it works on already exist below
        // it.
        return root->AddComponent<ActorCtrl>();
    }
    static engine::Renderer* Body(ActorCtrl* a) {
        return a->transform()->Find("Model/Body")->sceneObject()->GetComponent<engine::Renderer>();
    }
    static engine::Renderer* Weapon(ActorCtrl* a) {
        return a->transform()->Find("Model/Weapon")->sceneObject()->GetComponent<engine::Renderer>();
    }
    // Reads the material the renderer shows now, which may be a copy made for it and not the one
    // given in Actor. A slot that does not exist throws instead of reading another one.
    static float Value(engine::Renderer* r, size_t slot = 0) { return r->sharedMaterials.at(slot)->GetFloat("_Value"); }
    // The owner is set before Play, because the tracks look up their target from it when they
    // start.
    void Start(ActorCtrl* owner) {
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner->sceneObject());
        ctrl->Play();
    }
};

TEST_F(CharacterTrackTest, AppendsWithDistortionCountTheMixerOnceAndFreeTheirCopiesBackToBackOrOverlapping) {
    struct Case {
        const char* name;
        double secondStart;
        std::vector<std::pair<double, int>> counts;  // time -> distortion users
    } cases[] = {
        {"back to back", 2, {{1.5, 1}, {2.5, 1}, {3.5, 0}}},
        {"overlapping", 1.5, {{1.2, 1}, {1.7, 1}, {2.2, 1}, {2.7, 0}}},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty world, so the operations of the case before cannot add to
        // the counts. Earlier actor pointers are dead from here on.
        engine::World::Reset();
        ActorCtrl* hero = Actor("Hero");
        engine::TimelineBuilder tb("t");
        const json data = {{"IncludeDistortion", true},
                           {"OnlySkinned", false},
                           {"Operations", json::array({PropEntry("_Value", 5, Flat(1))})}};
        tb.Track("CharMatAppendTrack", "a")
            .Clip("CharMatAppendClip", 1, 1, "CharMatAppendData", data)
            .Clip("CharMatAppendClip", c.secondStart, 1, "CharMatAppendData", data);
        Make(tb.Duration(4));
        Material* glow = Mat("Glow");
        // The material is an object reference that the JSON data does not carry, so it is set on
        // the built clips, after Make and before the timeline starts.
        Data<YarvTimeline::CharMatAppendData>(0, 0).AppendMaterial = engine::Handle<Material>(glow);
        Data<YarvTimeline::CharMatAppendData>(0, 1).AppendMaterial = engine::Handle<Material>(glow);
        Start(hero);
        for (const auto& [time, users] : c.counts) {
            At(time);
            EXPECT_EQ(DistortionPassFeature::count, users) << c.name << " at " << time;
        }
        // Still before the end at 4 s, so the copies have to be gone because their clips were left
        // and not because the timeline stopped.
        At(3.9);
        EXPECT_EQ(DistortionPassFeature::count, 0) << c.name;
        EXPECT_EQ(Body(hero)->sharedMaterials.size(), 1u) << c.name << ": every appended copy is gone";
        EXPECT_EQ(hero->MatCtrl()->LiveOperationCount(), 0u) << c.name;
    }
}

// The clip runs from 1 to 2, so at 1.5 the rising curve gives 0.5. The appended copy goes from 0
// toward 5 and shows 2.5, while the weapon's own material in slot 0 keeps its 8.
TEST_F(CharacterTrackTest, AnAppendDrivesItsOwnCopiesOnly) {
    ActorCtrl* hero = Actor("Hero");
    engine::TimelineBuilder tb("t");
    tb.Track("CharMatAppendTrack", "a")
        .Clip("CharMatAppendClip", 1, 1, "CharMatAppendData",
              {{"OnlySkinned", false}, {"Operations", json::array({PropEntry("_Value", 5, Line(0, 1))})}});
    Make(tb.Duration(3));
    Data<YarvTimeline::CharMatAppendData>(0, 0).AppendMaterial = engine::Handle<Material>(Mat("Glow"));
    Start(hero);
    At(1.5);
    ASSERT_EQ(Weapon(hero)->sharedMaterials.size(), 2u);
    EXPECT_FLOAT_EQ(Value(Weapon(hero), 1), 2.5f);
    EXPECT_FLOAT_EQ(Value(Weapon(hero), 0), 8.0f);
    At(2.5);
    EXPECT_EQ(Weapon(hero)->sharedMaterials.size(), 1u);
}

// A control clip [1, 2) of the given data on a track with the given fields.
class ControlTrackTest : public CharacterTrackTest {
protected:
    // Builds, makes and plays in one call. Without an owner the timeline is played with none set,
    // for the test of that error.
    void Play(ActorCtrl* owner, json trackFields, json data) {
        engine::TimelineBuilder tb("t");
        auto track = tb.Track("CharMatCtrlTrack", "c");
        for (auto& [k, v] : trackFields.items()) track.Field(k, v);
        track.Clip("CharMatCtrlClip", 1, 1, "CharMatCtrlData", data);
        Make(tb.Duration(3));
        if (owner)
            Start(owner);
        else
            ctrl->Play();
    }
};

// By default the control track drives the materials the renderer had at first and passes over
// appended ones. A list of names narrows this to the materials listed.
TEST_F(ControlTrackTest, RawOnlyLeavesAnAppendedMaterialAndABlackListOfOneNamePicksThatMaterial) {
    ActorCtrl* hero = Actor("Hero");
    // Appended directly through the actor and not by a track, so this copy is in place before the
    // timeline starts and stays after the clip ends.
    const int32_t append = hero->MatCtrl()->AppendMaterial(Mat("Glow"), "", false, false, -1);
    ASSERT_GT(append, 0);
    Play(hero, {{"OnlySkinnedMeshRenderer", false}}, {{"Operations", json::array({PropEntry("_Value", 3, Flat(1))})}});
    At(1.5);
    EXPECT_FLOAT_EQ(Value(Body(hero), 0), 3.0f);
    EXPECT_FLOAT_EQ(Value(Weapon(hero), 0), 3.0f);
    EXPECT_FLOAT_EQ(Value(Weapon(hero), 1), 0.0f) << "the appended copy keeps its value";
    At(2.5);
    EXPECT_FLOAT_EQ(Value(Weapon(hero), 0), 8.0f);

    // The second half needs an actor without the appended material, so it begins again with a new
    // world.
    engine::World::Reset();
    hero = Actor("Hero");
    // The actor's renderers show their per-renderer copies, named as copies are.
    Play(hero, {{"OnlySkinnedMeshRenderer", false}, {"UseMatNames", json::array({"Steel (Instance)"})}},
         {{"Operations", json::array({PropEntry("_Value", 3, Flat(1))})}});
    At(1.5);
    EXPECT_FLOAT_EQ(Value(Weapon(hero)), 3.0f);
    EXPECT_FLOAT_EQ(Value(Body(hero)), 0.0f);
}

// With NameAsWhiteList set, the listed names are the ones left out: the weapon's "Steel
// (Instance)" keeps its 8 and the body, which is not listed, is driven to 3. Without the flag the
// same list would pick the weapon.
TEST_F(ControlTrackTest, AWhiteListLeavesTheNamesListed) {
    ActorCtrl* hero = Actor("Hero");
    Play(hero,
         {{"OnlySkinnedMeshRenderer", false},
          {"NameAsWhiteList", true},
          {"UseMatNames", json::array({"Steel (Instance)"})}},
         {{"Operations", json::array({PropEntry("_Value", 3, Flat(1))})}});
    At(1.5);
    EXPECT_FLOAT_EQ(Value(Weapon(hero)), 8.0f);
    EXPECT_FLOAT_EQ(Value(Body(hero)), 3.0f);
}

// CtrlApplyType 3 makes the clip act on the owner and on the actors below it. The inactive one
// counts because the clip sets IncludeInactive.
TEST_F(ControlTrackTest, AllActorMakesOneHelperPerActorAndUndoesEveryOne) {
    // The lead carries the other two below its own model, the last one inactive.
    ActorCtrl* lead = Actor("Lead");
    std::vector<ActorCtrl*> members = {lead, Actor("B", lead->transform()), Actor("C", lead->transform())};
    members[2]->sceneObject()->SetActive(false);
    Play(lead, {{"CtrlApplyType", 3}, {"OnlySkinnedMeshRenderer", false}},
         {{"IncludeInactive", true}, {"Operations", json::array({PropEntry("_Value", 3, Flat(1))})}});
    At(1.5);
    auto* mixer = MixerOf<YarvTimeline::CharMatCtrlMixer>();
    ASSERT_NE(mixer, nullptr);
    // One helper for each actor. Every helper has to undo its own operations, so after the clip
    // each actor is checked for its old value and for operations left over.
    EXPECT_EQ(mixer->_helpers.size(), 3u);
    for (ActorCtrl* a : members) EXPECT_FLOAT_EQ(Value(Weapon(a)), 3.0f) << a->name();
    At(2.5);
    for (ActorCtrl* a : members) {
        EXPECT_FLOAT_EQ(Value(Weapon(a)), 8.0f) << a->name();
        EXPECT_EQ(a->MatCtrl()->LiveOperationCount(), 0u) << a->name();
    }
}

// Both float entries address "_Value", and the later one replaces the earlier. From 0 toward 2 by
// 0.25 gives 0.5; the first entry's factor would give 1, and its target 2.5 or 5, so each mix-up
// would show another number.
TEST_F(ControlTrackTest, TwoEntriesOfOneNameDriveTheLaterOperationAndKeywordCurvesAreIgnored) {
    ActorCtrl* hero = Actor("Hero");
    // The curve is a constant 0, which would hold a blended value at its start. A keyword is
    // either on or off, so the expected result is on for as long as the clip is active.
    json keyword = {{"ValueType", 4}, {"PropName", "_GLOW"}, {"BoolValue", true}, {"Curve", Flat(0)}};
    Play(hero, {{"OnlySkinnedMeshRenderer", false}},
         {{"Operations",
           json::array({PropEntry("_Value", 10, Flat(0.5f)), PropEntry("_Value", 2, Flat(0.25f)), keyword})}});
    At(1.5);
    // The later operation blends from the body's 0 toward 2, the later entry's factor written last.
    EXPECT_FLOAT_EQ(Value(Body(hero)), 0.5f);
    EXPECT_TRUE(Body(hero)->sharedMaterials[0]->IsKeywordEnabled("_GLOW"));
    At(2.5);
    EXPECT_FLOAT_EQ(Value(Body(hero)), 0.0f);
    EXPECT_FALSE(Body(hero)->sharedMaterials[0]->IsKeywordEnabled("_GLOW"));
    EXPECT_EQ(hero->MatCtrl()->LiveOperationCount(), 0u) << "the replaced operation was cancelled too";
}

// Without a begin value the dither blends from the opacity the actor had, 0.8, to the clip's 0.
// Halfway that is 0.8 + (0 - 0.8) * 0.5 = 0.4, and leaving the clip has to bring back 0.8, not
// full opacity.
TEST_F(ControlTrackTest, DitherWithoutABeginValueStartsFromTheOpacityWhenTheTrackBecameActive) {
    ActorCtrl* hero = Actor("Hero");
    // Set before the timeline plays, since this is the value that the blend starts from and
    // returns to.
    hero->SetDitherOpacity(0.8f);
    Play(hero, {},
         {{"DitherValue", {{"SetValue", true}, {"FloatValue", 0}, {"Curve", Flat(0.5f)}}},
          {"ChangeSpecialEffect", true},
          {"SpecialEffectType", 4}});
    At(1.5);
    EXPECT_FLOAT_EQ(hero->DitherOpacity(), 0.4f);
    EXPECT_EQ(hero->SpecialEffect(), CharacterSpecialEffectType::Dissolve);
    At(2.5);
    EXPECT_FLOAT_EQ(hero->DitherOpacity(), 0.8f);
    EXPECT_EQ(hero->SpecialEffect(), CharacterSpecialEffectType::None);
}

// A character track on something that is not an actor must say so and go on without touching any
// material. The capture is opened before playing, so the error is caught whether it comes at the
// start or when the clip is entered.
TEST_F(ControlTrackTest, ATargetWithoutAnActorIsReported) {
    engine::ScopedLogCapture logs;
    Play(nullptr, {}, {{"Operations", json::array({PropEntry("_Value", 3, Flat(1))})}});
    At(1.5);
    EXPECT_TRUE(logs->Contains(engine::LogLevel::Error, "TML【Skill】不是Actor类型，使用了角色专属轨道！"));
}

// One clip from 1 to 2 that sets effect 4, on the node that the path leads to from the owner.
class SpecialEffectTrackTest : public CharacterTrackTest {
protected:
    void Play(ActorCtrl* owner, const std::string& path) {
        engine::TimelineBuilder tb("t");
        tb.Track("CharacterSpecialEffectCtrlTrack", "s")
            .Field("replacePath", path)
            .Field("onlySkinnedMeshRenderer", false)
            .Clip("CharacterSpecialEffectCtrlClip", 1, 1, "CharacterSpecialEffectCtrlData",
                  {{"characterEffectOperation", {{"isChange", true}, {"specialEffectProperty", 4}}}});
        Make(tb.Duration(3));
        Start(owner);
    }
    // Reads the effect from the first material of one renderer. The actor keeps its own effect
    // value apart from this, and the tests compare the two to see which of them was switched.
    static float Effect(engine::Renderer* r) { return r->sharedMaterials[0]->GetFloat("_SpecialEffect"); }
};

// With a path that resolves, the effect goes to that node's materials alone: the weapon shows 4,
// the body stays at 0 and the actor's own effect remains None. After the clip the node is back at
// 0.
TEST_F(SpecialEffectTrackTest, ANodeClipSwitchesTheNodeAndItsLeaveRestoresTheNodeThenTheActor) {
    ActorCtrl* hero = Actor("Hero");
    Play(hero, "Model/Weapon");
    At(1.5);
    EXPECT_FLOAT_EQ(Effect(Weapon(hero)), 4.0f);
    EXPECT_FLOAT_EQ(Effect(Body(hero)), 0.0f);
    EXPECT_EQ(hero->SpecialEffect(), CharacterSpecialEffectType::None);
    At(2.5);
    EXPECT_FLOAT_EQ(Effect(Weapon(hero)), 0.0f);
    EXPECT_EQ(hero->SpecialEffect(), CharacterSpecialEffectType::None);
}

// A path that leads nowhere does not cancel the clip; it falls back to the actor as a whole.
TEST_F(SpecialEffectTrackTest, AMissingPathIsReportedAndTheWholeActorTakesTheEffect) {
    engine::ScopedLogCapture logs;
    ActorCtrl* hero = Actor("Hero");
    Play(hero, "Model/Nope");
    // Checked before the time is moved into the clip, so the path has to be looked up when the
    // timeline starts, not when its clip is entered.
    EXPECT_TRUE(logs->Contains(engine::LogLevel::Error,
                               "CharacterSpecialEffectCtrlTrack路径查找失败： 根节点Hero  查找路径Model/Nope"));
    At(1.5);
    EXPECT_EQ(hero->SpecialEffect(), CharacterSpecialEffectType::Dissolve);
    At(2.5);
    EXPECT_EQ(hero->SpecialEffect(), CharacterSpecialEffectType::None);
}

}  // namespace
}  // namespace frametest
