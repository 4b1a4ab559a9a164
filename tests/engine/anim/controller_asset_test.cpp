/*
 * Checks how an animator controller written as a JSON record turns into the layers, states, clips,
 * parameters and behaviours of an Animator. The record comes in as bundle bytes through
 * CreateAsset, inside a template through RestoreTemplate, or straight through
 * ReadAnimatorController; setting it as the runtimeAnimatorController gives the animator its
 * layers. NotingBehaviour writes state changes into one shared list, which the fixture empties
 * before each test. Small slips in a record are skipped with a warning, while a malformed record
 * costs the whole controller, or the whole template that carries it.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/StateBehaviours.h"
#include "engine/assets/AnimatorControllerFormat.h"
#include "engine/assets/AssetTypes.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace {

using namespace engine;

// A behaviour with authored fields that notes the states it is told about.
struct NotingBehaviour : StateMachineBehaviour {
    std::string label;
    // The initial value stays when the record gives none or one of the wrong type; the test with
    // "heavy" sees this 0.
    int weight = 0;
    // Filled in by the registered factory. While it is null the behaviour stays silent.
    std::vector<std::string>* notes = nullptr;
    void OnStateEnter(Animator&, const AnimatorStateInfo& info, int layer) override {
        Note("enter " + info.name + "@" + std::to_string(layer));
    }
    void OnStateExit(Animator&, const AnimatorStateInfo& info, int) override { Note("exit " + info.name); }
    // Label and weight frame each note, as in "tml:enter Skill01@1:3", so a matching note also
    // proves that both authored fields were read before the state was entered.
    void Note(const std::string& what) {
        if (notes) notes->push_back(label + ":" + what + ":" + std::to_string(weight));
    }
};

std::vector<std::string>& Notes() {
    // A static list lives as long as the test program, so notes from one test would reach the next
    // if SetUp did not clear them.
    static std::vector<std::string> notes;
    return notes;
}

void RegisterNotingBehaviour() {
    // The type goes into the default registry under the name that the records use in their "type"
    // key.
    auto& type = behaviours::Add<NotingBehaviour>(StateBehaviourRegistry::Default(), "NotingBehaviour");
    // Ties a key of the record's "fields" to a member. A key without such an entry is skipped with
    // a warning, as "colour" shows further down.
    type.fields["label"] = behaviours::Member(&NotingBehaviour::label);
    type.fields["weight"] = behaviours::Member(&NotingBehaviour::weight);
    // Every behaviour made notes into the one list the test reads.
    type.factory = [] {
        auto b = std::make_shared<NotingBehaviour>();
        // A record cannot carry a pointer, so the list is handed over here, when the behaviour is
        // made.
        b->notes = &Notes();
        return b;
    };
}

// What a unit's controller looks like: a base layer driven by an int parameter and an action layer whose
// skill state carries a behaviour.
constexpr const char* kUnitController = R"({
  "clips": [ { "name": "idle", "length": 2.0, "frameRate": 30 },
             { "name": "die", "length": 0.5,
               "events": [ { "time": 0.25, "functionName": "Hit", "intParameter": 7 } ] },
             { "name": "skill", "length": 1.5 } ],
  "parameters": [ { "name": "Default", "type": "Int" }, { "name": "Fast", "type": "Bool" } ],
  "layers": [
    { "name": "Base Layer",
      "states": [ { "name": "Idle", "clip": "idle" }, { "name": "Die", "clip": "die", "loop": false } ],
      "transitions": [ { "parameter": "Default", "value": 1, "state": "Die" } ] },
    { "name": "Action", "ikPass": true,
      "states": [ { "name": "Empty" },
                  { "name": "Skill01", "clip": "skill", "loop": false,
                    "behaviours": [ { "type": "NotingBehaviour", "fields": { "label": "tml", "weight": 3 } } ] } ] } ]
})";

// Bundle content is raw bytes: the text is copied without a closing zero, and the reader has to go
// by the size.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class ControllerAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        RegisterNotingBehaviour();
        Notes().clear();
    }
    void TearDown() override { World::Reset(); }
    ScopedLogCapture log;
};

TEST_F(ControllerAssetTest, BundleControllerGivesItsAnimatorsLayersStatesClipsTransitionsAndBehaviours) {
    auto asset = CreateAsset(AssetKind::AnimatorController, "UnitCtrl", Bytes(kUnitController));
    // CreateAsset returns a general asset, and the cast shows that the kind led to a real
    // controller.
    auto* controller = dynamic_cast<AnimatorController*>(asset.get());
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->animationClips.size(), 3u);
    // Clips keep the order of the record, so index 1 is "die" with its 0.5 s and its one event.
    EXPECT_FLOAT_EQ(controller->animationClips[1]->length, 0.5f);
    ASSERT_EQ(controller->animationClips[1]->events.size(), 1u);
    EXPECT_EQ(controller->animationClips[1]->events[0].intParameter, 7);

    SceneObject* unit = SceneObject::Create("Unit");
    auto* animator = unit->AddComponent<Animator>();
    animator->runtimeAnimatorController = Handle<AnimatorController>(controller);

    // The layers are there straight after the assignment, with no step in between.
    ASSERT_EQ(animator->layerCount(), 2);
    AnimatorStateInfo base = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_EQ(base.name, "Idle");
    EXPECT_FLOAT_EQ(base.length, 2.0f);  // the clip's length, not the state's default
    EXPECT_TRUE(base.loop);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "Empty");

    // The controller's int transition moves the layer at the next step.
    animator->SetInteger("Default", 1);
    // A step of no length is enough to carry out the transition; time does not have to pass.
    animator->Step(0.0f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Die");
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).loop);
    animator->SetBool("Fast", true);
    EXPECT_TRUE(animator->GetBool("Fast"));

    // No layer is named, so the state is found on layer 1. Playing Empty there then leaves it,
    // which gives the exit note.
    animator->Play("Skill01");
    animator->Play("Empty", 1);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"tml:enter Skill01@1:3", "tml:exit Skill01:3"}));
    // No warning means that the reader knew each key and type used in the sample record.
    EXPECT_EQ(log->Count(LogLevel::Warning), 0u);
}

TEST_F(ControllerAssetTest, TemplatedAnimatorPlaysItsCarriedControllerInEveryCopy) {
    // A registry of its own, holding just the Animator, which is the one component type the
    // template names.
    ComponentRegistry registry;
    Animator::RegisterComponent(registry);
    // The controller record is embedded as an asset of the template, and the component refers to
    // it by name through "$asset". The same text thus serves the bundle and the template tests.
    const std::string tmpl = std::string(R"({
      "name": "Hero",
      "assets": [ { "type": "AnimatorController", "name": "HeroCtrl", "fields": )") +
                             kUnitController + R"( } ],
      "children": [ { "name": "Model", "components": [ { "type": "Animator", "fields": {
          "runtimeAnimatorController": { "$asset": "HeroCtrl" }, "speed": 1.5, "cullingMode": 2, "updateMode": 2 } } ] } ]
    })";
    TemplateRestoreResult restored = RestoreTemplate(tmpl, registry);
    ASSERT_NE(restored.root, nullptr) << restored.error;

    // The restored root stays the pattern; the test works on copies of it, and the "Model" child
    // has to be looked up in each copy.
    SceneObject* copy = Instantiate(restored.root);
    auto* animator = copy->transform()->Find("Model")->sceneObject()->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(animator->runtimeAnimatorController.Get(), nullptr);
    EXPECT_EQ(animator->runtimeAnimatorController->name(), "HeroCtrl");
    EXPECT_FLOAT_EQ(animator->speed, 1.5f);
    // The template writes both modes as the number 2, which means a different enum value for each
    // field.
    EXPECT_EQ(animator->cullingMode, AnimatorCullingMode::CullCompletely);
    EXPECT_EQ(animator->updateMode, AnimatorUpdateMode::UnscaledTime);

    animator->Play("Skill01", 1);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).name, "Skill01");
    // 1.5 s is the length of the clip "skill" in the carried record, so the copy found its clips
    // as well as its states.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(1).length, 1.5f);
    EXPECT_EQ(Notes(), (std::vector<std::string>{"tml:enter Skill01@1:3"}));

    // A second copy starts from the controller's first states, not from where the first copy is.
    SceneObject* other = Instantiate(restored.root);
    auto* second = other->transform()->Find("Model")->sceneObject()->GetComponent<Animator>();
    EXPECT_EQ(second->GetCurrentAnimatorStateInfo(1).name, "Empty");
    EXPECT_EQ(log->Count(LogLevel::Warning), 0u);
}

TEST_F(ControllerAssetTest, OverrideOfTheSameBaseKeepsTheStatesAndAnotherControllerReplacesThem) {
    auto base = ReadAnimatorController(
        "Base", std::get<FieldRecord>(ReadFieldValue(nlohmann::json::parse(kUnitController), "/")));
    SceneObject* unit = SceneObject::Create("Unit");
    auto* animator = unit->AddComponent<Animator>();
    animator->runtimeAnimatorController = Handle<AnimatorController>(base.get());
    // Moves layer 0 off its first state. Were the states rebuilt by the next assignment, the layer
    // would be back in Idle and the check below would fail.
    animator->Play("Die", 0);

    auto over = std::make_unique<AnimatorOverrideController>("Over", std::vector<uint8_t>{});
    over->runtimeAnimatorController = Handle<AnimatorController>(base.get());
    auto skinned = AnimationClip::Create("die_skin", 0.8f);
    // The pair replaces "die", clip 1 of the base, by a clip of 0.8 s.
    over->overrides.emplace_back(base->animationClips[1], Handle<AnimationClip>(skinned.get()));
    animator->runtimeAnimatorController = Handle<AnimatorController>(over.get());
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Die");
    // The running state takes the new clip's 0.8 s in place of the 0.5 s from the base.
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.8f);

    auto other = CreateAsset(AssetKind::AnimatorController, "Other",
                             Bytes(R"({"layers": [ { "name": "Only", "states": [ { "name": "Stand" } ] } ]})"));
    // This controller rests on a different base with states of its own, so the two old layers and
    // the old parameters go, and the one layer starts in Stand.
    animator->runtimeAnimatorController = Handle<AnimatorController>(dynamic_cast<AnimatorController*>(other.get()));
    EXPECT_EQ(animator->layerCount(), 1);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Stand");
    EXPECT_FALSE(animator->HasParameter("Default"));
}

TEST_F(ControllerAssetTest, ControllerWithoutStatesLeavesHandBuiltLayers) {
    // Made without content, this controller describes no layers at all.
    auto clipsOnly = std::make_unique<AnimatorController>("ClipsOnly", std::vector<uint8_t>{});
    SceneObject* unit = SceneObject::Create("Unit");
    auto* animator = unit->AddComponent<Animator>();
    animator->AddLayer("Base");
    animator->AddState(0, {"Idle", "idle", 1.0f, true});
    // Having nothing to put in their place, the assignment must not clear the layers built by
    // hand; code that adds its own states depends on this.
    animator->runtimeAnimatorController = Handle<AnimatorController>(clipsOnly.get());
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Idle");
}

TEST_F(ControllerAssetTest, UnknownBehaviourTypesFieldsAndKeysAreSkippedWithAWarningNamingThem) {
    // Four slips in one record: a misspelt key on the state, an unknown behaviour type, an unknown
    // field and a text where an int belongs. None of them costs the controller its state.
    auto asset = CreateAsset(AssetKind::AnimatorController, "Sloppy", Bytes(R"({
      "layers": [ { "name": "Base", "states": [ { "name": "Idle", "behavior": 1,
        "behaviours": [ { "type": "NoSuchBehaviour" },
                        { "type": "NotingBehaviour", "fields": { "label": "a", "colour": 1, "weight": "heavy" } } ] } ] } ]
    })"));
    SceneObject* unit = SceneObject::Create("Unit");
    auto* animator = unit->AddComponent<Animator>();
    animator->runtimeAnimatorController = Handle<AnimatorController>(dynamic_cast<AnimatorController*>(asset.get()));
    // Idle has been the current state since the assignment, and that start left no enter note, so
    // the list begins with the exit.
    animator->Play("Idle");
    // The known behaviour is still made, with the fields it takes (replaying the state leaves it first).
    EXPECT_EQ(Notes(), (std::vector<std::string>{"a:exit Idle:0", "a:enter Idle@0:0"}));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "has no key \"behavior\""));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "unknown state behaviour type \"NoSuchBehaviour\""));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "has no field \"colour\""));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "field \"weight\" of state behaviour \"NotingBehaviour\""));
}

TEST_F(ControllerAssetTest, MalformedRecordsAreRefusedSayingWhy) {
    struct Case {
        const char* record;
        // A fragment of the message, which has to turn up both in the bundle's warning and in the
        // template's error.
        const char* why;
    };
    // Each row breaks one rule: a missing name, a duplicate, a reference to something not defined,
    // a length out of range, or a value of the wrong type. A new rule in the reader can be covered
    // by one more row.
    const Case cases[] = {
        {R"({"layers": [ { "states": [] } ]})", "needs a \"name\""},
        {R"({"layers": [ { "name": "L", "states": [ { "name": "A" }, { "name": "A" } ] } ]})", "a second state \"A\""},
        {R"({"layers": [ { "name": "L", "states": [ { "name": "A", "clip": "nope" } ] } ]})", "no clip \"nope\""},
        {R"({"clips": [ { "name": "c", "length": -1 } ]})", "\"length\" must lie in"},
        {R"({"clips": [ { "name": "c" }, { "name": "c" } ]})", "a second clip \"c\""},
        {R"({"parameters": [ { "name": "p", "type": "Enum" } ]})", "unknown parameter type \"Enum\""},
        {R"({"layers": [ { "name": "L", "states": [ { "name": "A" } ],
             "transitions": [ { "parameter": "p", "value": 1, "state": "B" } ] } ]})",
         "no state \"B\""},
        {R"({"layers": [ { "name": "L", "states": [ { "name": "A" } ],
             "transitions": [ { "parameter": "p", "value": 1, "state": "A" } ] } ]})",
         "no int parameter \"p\""},
        {R"({"layers": { "name": "L" }})", "\"layers\" must be a list"},
        {R"({"layers": [ { "name": "L", "states": [ { "name": "A", "loop": 1 } ] } ]})", "\"loop\" must be a bool"},
    };
    ComponentRegistry registry;
    Animator::RegisterComponent(registry);
    for (const Case& c : cases) {
        // Prints the record with a failed check, as the rows share the same lines of code.
        SCOPED_TRACE(c.record);
        // Without this a warning left by an earlier row could satisfy the check for this one.
        log->Clear();
        // From a bundle: a controller without states and a warning saying why.
        auto asset = CreateAsset(AssetKind::AnimatorController, "Bad", Bytes(c.record));
        // The asset itself still exists after a failed read; a null layout marks it as a
        // controller without states.
        EXPECT_EQ(dynamic_cast<AnimatorController*>(asset.get())->layout, nullptr);
        // Nothing is kept from the part that was read before the error: with two clips named "c"
        // the first was fine, yet it is dropped too.
        EXPECT_TRUE(dynamic_cast<AnimatorController*>(asset.get())->animationClips.empty());
        EXPECT_TRUE(log->Contains(LogLevel::Warning, c.why));
        // From a template: the template is refused.
        TemplateRestoreResult r = RestoreTemplate(
            std::string(R"({"name": "T", "assets": [ { "type": "AnimatorController", "name": "Bad", "fields": )") +
                c.record + "} ] }",
            registry);
        // A template is stricter than a bundle: one bad asset leaves no root, and the reason goes
        // into the result instead of a warning.
        EXPECT_EQ(r.root, nullptr);
        EXPECT_NE(r.error.find(c.why), std::string::npos) << r.error;
    }
    log->Clear();
    // Text that is not JSON fails before there is a record to check, so the message names the
    // asset rather than a rule.
    CreateAsset(AssetKind::AnimatorController, "NotJson", Bytes("{ nope"));
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "animator controller 'NotJson' has no readable content"));
}

}  // namespace
