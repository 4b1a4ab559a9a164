// The actor/ rows of the reachability check (Rows.h): what actor, interface and battle templates carry, and
// what the scripts call on actors, dolls, the gacha cube and the battle presentation.

#include <gtest/gtest.h>

#include "actor/animation/AnimationEventCtrl.h"
#include "actor/animation/lookat/FastIKLook.h"
#include "actor/animation/lookat/LookAtIK.h"
#include "actor/battle/BattleHud.h"
#include "actor/battle/HandCards.h"
#include "actor/core/ActorCtrl.h"
#include "actor/doll/DollControl.h"
#include "actor/factory/ActorRenderAssets.h"
#include "actor/factory/DistanceLOD.h"
#include "actor/gacha/GachaCube.h"
#include "actor/gacha/GachaCubeJob.h"
#include "actor/gacha/QuorinMovement.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using namespace YarvGame::Actor;
using YarvGame::Battle::BattleCountDown;
using YarvGame::Battle::BattleJumpWordMgr;
using YarvGame::Battle::BattleTextPoolCtrl;
using YarvGame::Battle::BattleUnitClickMgr;
using YarvGame::Battle::ClickHandCard;
using YarvGame::Battle::DragHandCard;
using YarvGame::Battle::DropHandCard;
using YarvGame::Battle::JumpWordConfig;
using Root = engine::SceneObject;

// A field entry pairs a name and JSON text with a check that reads the loaded value back from the
// component. The "$node" and "$asset" references in that text resolve against `.children` and
// `.assets` at the end of the row, so renaming "Bone" or "Noise" there means changing the field
// text and the check as well. Fields with an `m_` name are read through the actor's accessors, for
// example `m_rimWidth` through `RimWidth()`.
ComponentRow ActorCtrlRow() {
    return {
        .type = "ActorCtrl",
        .fields =
            {
                {"unitActorType", "2",
                 [](auto& c, Root&) { EXPECT_EQ(As<ActorCtrl>(c).unitActorType, YarvTimeline::UnitActorType::Hide); }},
                {"VisibleByRender", "true", [](auto& c, Root&) { EXPECT_TRUE(As<ActorCtrl>(c).VisibleByRender); }},
                {"residentSpecialEffectList",
                 R"([{"node": {"$node": "Model/Bone"}, "effect": {"$node": "Aura"}, "type": 1, "fadeTime": 0.25,
                      "offsetPosition": [0, 1, 0], "scale": [2, 2, 2], "rotation": [0, 90, 0]}])",
                 [](auto& c, Root& root) {
                     // The list holds pointers to its effects, hence the dereference of `list[0]`
                     // below before the fields are compared.
                     const auto& list = As<ActorCtrl>(c).residentSpecialEffectList;
                     // An ASSERT leaves the lambda at once on failure, so `list[0]` is never read
                     // from an empty list. An EXPECT would record the failure and carry on into
                     // the bad index.
                     ASSERT_EQ(list.size(), 1u);
                     const SpecialEffect& e = *list[0];
                     // `node` is a transform reference and is compared with `Node`, while `effect`
                     // is a scene object and is compared with `NodeObject`. Both are saved the
                     // same way, as "$node", so the type of the field decides what the reference
                     // turns into.
                     EXPECT_EQ(e.node.Get(), Node(root, "Model/Bone"));
                     // "Aura" is declared inactive in `.children`, so the reference has to resolve
                     // to a node that is switched off.
                     EXPECT_EQ(e.effect.Get(), NodeObject(root, "Aura"));
                     // Enums are saved as plain numbers: the 1 in the JSON has to arrive as
                     // `Special1`. Renumbering the enum would change what saved templates mean.
                     EXPECT_EQ(e.type, SpecialEffectType::Special1);
                     EXPECT_FLOAT_EQ(e.fadeTime, 0.25f);
                     EXPECT_EQ(e.offsetPosition, glm::vec3(0, 1, 0));
                     // `glm::vec3(2)` fills all three components, which matches the saved [2, 2,
                     // 2].
                     EXPECT_EQ(e.scale, glm::vec3(2));
                     EXPECT_EQ(e.rotation, glm::vec3(0, 90, 0));
                 }},
                {"EffectPropList",
                 R"([{"DataType": 0, "Name": "_Glow", "FloatValue": 0.5},
                     {"DataType": 1, "Name": "_Tint", "VectorValue": [1, 0, 0, 1]},
                     {"DataType": 2, "Name": "_Noise", "TextureValue": {"$asset": "Noise"}}])",
                 [](auto& c, Root&) {
                     // The three entries cover one value kind each: DataType 0 carries a float, 1
                     // a vector and 2 a texture. The JSON uses a different key for each kind, and
                     // the value is read back through the accessor of the same name.
                     const auto& props = As<ActorCtrl>(c).EffectPropList;
                     // Guards the fixed indexes 0 to 2 used below.
                     ASSERT_EQ(props.size(), 3u);
                     EXPECT_EQ(props[0].Name, "_Glow");
                     EXPECT_FLOAT_EQ(props[0].FloatValue(), 0.5f);
                     EXPECT_EQ(props[1].DataType, PropType::VECTOR);
                     EXPECT_EQ(props[1].VectorValue(), glm::vec4(1, 0, 0, 1));
                     // The texture is dereferenced for its name on the next line, so a reference
                     // that did not resolve has to stop the check here.
                     ASSERT_NE(props[2].TextureValue(), nullptr);
                     // The name comes from the "Noise" entry in the row's `.assets`. Comparing
                     // names avoids needing a pointer to the asset that was built for the row.
                     EXPECT_EQ(props[2].TextureValue()->name(), "Noise");
                 }},
                {"m_specialEffect", "4",
                 [](auto& c, Root&) {
                     // The field is saved as `m_specialEffect` but read through the accessor
                     // `SpecialEffect()`. The saved 4 has to come out as `Dissolve`.
                     EXPECT_EQ(As<ActorCtrl>(c).SpecialEffect(), CharacterSpecialEffectType::Dissolve);
                 }},
                {"allowSkipTAA", "true", [](auto& c, Root&) { EXPECT_TRUE(As<ActorCtrl>(c).allowSkipTAA); }},
                {"characterBoundRadius", "3.5",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<ActorCtrl>(c).characterBoundRadius, 3.5f); }},
                {"useCustomShadowBoundCenter", "true",
                 [](auto& c, Root&) { EXPECT_TRUE(As<ActorCtrl>(c).useCustomShadowBoundCenter); }},
                {"customCharacterBoundCenter", R"({"$node": "Center"})",
                 [](auto& c, Root& root) {
                     // "Center" sits directly under the root, beside "Model", so its path is a
                     // single name, unlike "Model/Bone" above.
                     EXPECT_EQ(As<ActorCtrl>(c).customCharacterBoundCenter.Get(), Node(root, "Center"));
                 }},
                {"showBoundingSphereGizmo", "true",
                 [](auto& c, Root&) { EXPECT_TRUE(As<ActorCtrl>(c).IsShowBoundsSphere()); }},
                {"useCustomShadow", "false", [](auto& c, Root&) { EXPECT_FALSE(As<ActorCtrl>(c).useCustomShadow); }},
                {"m_specialEffectPercent", "0.5",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<ActorCtrl>(c).SpecialEffectPercent(), 0.5f); }},
                {"m_ditherOpacity", "0.25",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<ActorCtrl>(c).DitherOpacity(), 0.25f); }},
                {"m_rimWidth", "0.3", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<ActorCtrl>(c).RimWidth(), 0.3f); }},
                {"m_rimSmoothness", "0.6",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<ActorCtrl>(c).RimSmoothness(), 0.6f); }},
                {"m_rimColor", "[1, 0.5, 0, 1]",
                 [](auto& c, Root&) { EXPECT_EQ(As<ActorCtrl>(c).RimColor(), glm::vec4(1, 0.5f, 0, 1)); }},
                {"m_rimIntensity", "2", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<ActorCtrl>(c).RimIntensity(), 2.0f); }},
                {"m_rimBlend", "0.4", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<ActorCtrl>(c).RimBlend(), 0.4f); }},
            },
        .children = R"([{"name": "Model", "children": [{"name": "Bone"}]}, {"name": "Center"},
                        {"name": "Aura", "active": false}])",
        .assets = R"([{"type": "Texture2D", "name": "Noise"}])",
    };
}

// This row needs two kinds of supporting data: meshes come from `.assets` through "$asset", and
// materials come from `.materials` through "$material". The second entry has a mesh and no
// materials, so that the empty case is covered too.
ComponentRow RenderAssetsRow() {
    return {
        .type = "ActorRenderAssets",
        .fields = {{"Assets",
                    R"([{"NodePath": "Body/Skin", "Mesh": {"$asset": "BodyLod1"},
                         "Materials": [{"$material": "Skin"}, {"$material": "Hair"}]},
                        {"NodePath": "Weapon", "Mesh": {"$asset": "WeaponLod1"}, "Materials": []}])",
                    [](auto& c, Root&) {
                        // `Assets` is a list of plain structs, read with a dot, in contrast to the
                        // pointers held by the actor's effect list.
                        const auto& assets = As<ActorRenderAssets>(c).Assets;
                        ASSERT_EQ(assets.size(), 2u);
                        // `NodePath` stays text. The row declares no "Body/Skin" child, and the
                        // value is compared as a string instead of being resolved to a node.
                        EXPECT_EQ(assets[0].NodePath, "Body/Skin");
                        // The mesh handle is checked before `->name()` follows it on the next
                        // line.
                        ASSERT_NE(assets[0].Mesh.Get(), nullptr);
                        EXPECT_EQ(assets[0].Mesh->name(), "BodyLod1");
                        // Index 1 is read next, so the count has to be confirmed first.
                        ASSERT_EQ(assets[0].Materials.size(), 2u);
                        // Reading the second material also pins the order: the saved list is Skin,
                        // then Hair, so index 1 must be Hair.
                        EXPECT_EQ(assets[0].Materials[1]->name(), "Hair");
                        EXPECT_EQ(assets[1].Mesh->name(), "WeaponLod1");
                        // An empty "Materials" array has to load as an empty list, with nothing
                        // carried over from the entry before it.
                        EXPECT_TRUE(assets[1].Materials.empty());
                    }}},
        .materials = R"([{"name": "Skin"}, {"name": "Hair"}])",
        .assets = R"([{"type": "Mesh", "name": "BodyLod1"}, {"type": "Mesh", "name": "WeaponLod1"}])",
    };
}

// The dither component refers to an actor, so `.siblings` puts an `ActorCtrl` on the same object
// for the reference to find. `originDiterValue` has a null check and a reason in its place,
// because it is filled at run time and not from the template.
ComponentRow DitherRow() {
    return {
        .type = "AutoDitherByCameraDistance",
        .fields =
            {
                {"actor", R"({"$node": ""})",
                 [](auto& c, Root& root) {
                     // The reference is saved as a node but the field holds a component, so the
                     // expected value is the `ActorCtrl` found on the root. Dropping the
                     // `.siblings` entry would leave this check without an actor to find.
                     EXPECT_EQ(As<AutoDitherByCameraDistance>(c).actor.Get(), root.GetComponent<ActorCtrl>());
                 }},
                {"autoDitherMultiplier", "0.8",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<AutoDitherByCameraDistance>(c).autoDitherMultiplier, 0.8f); }},
                {"autoDitherRangeMin", "1.5",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<AutoDitherByCameraDistance>(c).autoDitherRangeMin, 1.5f); }},
                {"autoDitherRangeMax", "6",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<AutoDitherByCameraDistance>(c).autoDitherRangeMax, 6.0f); }},
                {"originDiterValue", "", nullptr, "taken from the actor's opacity when the component is enabled"},
            },
        .siblings = R"({"type": "ActorCtrl"})",
    };
}

// The level list is plain data, while the camera is a reference and needs the "Cam" child with a
// `Camera` component on it.
ComponentRow LodRow() {
    return {
        .type = "DynamicLODCtrl",
        .fields =
            {
                {"_prefabs",
                 R"([{"LodLevel": 1, "CameraDistance": 12, "PrefabName": "Hero_LOD1"},
                     {"LodLevel": 2, "CameraDistance": 30, "PrefabName": "Hero_LOD2"}])",
                 [](auto& c, Root&) {
                     const auto& levels = As<DynamicLODCtrl>(c)._prefabs;
                     // Both levels are indexed below, so the count is settled first.
                     ASSERT_EQ(levels.size(), 2u);
                     // The checks mix the two entries on purpose of coverage: level and prefab
                     // name come from the second, camera distance from the first. Swapped entries
                     // would fail, since the levels are 1 and 2 and the distances 12 and 30.
                     EXPECT_EQ(levels[1].LodLevel, 2);
                     EXPECT_FLOAT_EQ(levels[0].CameraDistance, 12.0f);
                     // The prefab is kept as a name, not as an asset reference, so the row needs
                     // no `.assets` entry for it.
                     EXPECT_EQ(levels[1].PrefabName, "Hero_LOD2");
                 }},
                {"RTCamaera", R"({"$node": "Cam"})",
                 [](auto& c, Root& root) {
                     // The expected value takes two steps, from the node to its scene object and
                     // from there to its `Camera`, because the field holds the component and the
                     // JSON names only the node.
                     EXPECT_EQ(As<DynamicLODCtrl>(c).RTCamaera.Get(),
                               NodeObject(root, "Cam")->GetComponent<engine::Camera>());
                 }},
            },
        .children = R"([{"name": "Cam", "components": [{"type": "Camera"}]}])",
    };
}

// One event is saved with a value for each kind of argument: an int, a float and a clip. The two
// remaining fields have no JSON value and no check, since they are given at run time by
// `InjectAnimationEvent`, which `ActorScriptRows` lists for this class.
ComponentRow AnimationEventRow() {
    return {
        .type = "AnimationEventCtrl",
        .fields = {{"animEventDatas",
                    R"([{"injectEventPosition": 0.5, "clipKey": "Hero_Atk_01", "functionName": "ExcuteAnimEvent",
                         "intParameter": 3, "floatParameter": 1.5, "clip": {"$asset": "AtkOverride"}}])",
                    [](auto& c, Root&) {
                        const auto& data = As<AnimationEventCtrl>(c).animEventDatas;
                        // Everything below reads `data[0]`, so an event that did not load has to
                        // end the check here.
                        ASSERT_EQ(data.size(), 1u);
                        EXPECT_FLOAT_EQ(data[0].injectEventPosition, 0.5f);
                        // `clipKey` is text and separate from the `clip` reference. The two are
                        // saved with different names, "Hero_Atk_01" and "AtkOverride", so a loader
                        // that filled one from the other would be noticed.
                        EXPECT_EQ(data[0].clipKey, "Hero_Atk_01");
                        // The spelling "ExcuteAnimEvent" is data and has to match the JSON letter
                        // for letter.
                        EXPECT_EQ(data[0].functionName, "ExcuteAnimEvent");
                        EXPECT_EQ(data[0].intParameter, 3);
                        EXPECT_FLOAT_EQ(data[0].floatParameter, 1.5f);
                        // The clip is an asset handle and its name is read on the next line, so it
                        // must have resolved to the `AnimationClip` declared in `.assets`.
                        ASSERT_NE(data[0].clip.Get(), nullptr);
                        EXPECT_EQ(data[0].clip->name(), "AtkOverride");
                    }},
                   {"animLuaFunc", "", nullptr, "a script function, given by InjectAnimationEvent"},
                   {"battleId", "", nullptr, "given by InjectAnimationEvent"}},
        .assets = R"([{"type": "AnimationClip", "name": "AtkOverride"}])",
    };
}

// Builds a field entry for one float weight. The member pointer selects which weight the check
// reads, so a single lambda serves them all. `json` and `expected` state the same number twice, as
// "0.3" and 0.3f, and have to be changed together.
Field LookAtWeights(const char* name, const char* json, float expected, float LookAtPosition_IKAnim::*field) {
    // `expected` and `field` are captured by value because the check runs after this function has
    // returned. References to its parameters would dangle by then.
    return {name, json,
            [expected, field](auto& c, Root&) { EXPECT_FLOAT_EQ(As<LookAtPosition_IKAnim>(c).*field, expected); }};
}

// Both look-at components use this list, and the checks cast to `LookAtPosition_IKAnim` in either
// case. They therefore depend on `LookAtTransform_IKAnim` being usable as that type. A field that
// exists only on the second component must not be added here; `ActorComponentRows` appends
// `followTarget` to that row by itself.
std::vector<Field> LookAtFields() {
    return {
        LookAtWeights("bodyWeight", "0.3", 0.3f, &LookAtPosition_IKAnim::bodyWeight),
        LookAtWeights("headWeight", "0.7", 0.7f, &LookAtPosition_IKAnim::headWeight),
        {"lookPosition", "[1, 2, 3]",
         [](auto& c, Root&) { EXPECT_EQ(As<LookAtPosition_IKAnim>(c).lookPosition, glm::vec3(1, 2, 3)); }},
        {"_actor", "", nullptr, "the scripts set `actor`, which moves the IK subscription to it"},
    };
}

// Most of these fields are floats or transform references, so two local helpers build the entries.
// `RotateAngleLimit` is a two-component vector that fits neither helper and is written out in
// full.
ComponentRow FastIKRow() {
    using YarvGame::Runtime::FastIKLook;
    // The same idea as `LookAtWeights`, tied to `FastIKLook`: the text, the expected number and
    // the member pointer travel together into one entry.
    auto f = [](const char* name, const char* json, float expected, float FastIKLook::*field) {
        // The copies made by the capture keep the number and the member pointer valid once the
        // helper has returned.
        return Field{name, json,
                     [expected, field](auto& c, Root&) { EXPECT_FLOAT_EQ(As<FastIKLook>(c).*field, expected); }};
    };
    // One path serves two purposes: it goes into the saved reference and into the lookup of the
    // expected transform. The two sides cannot drift apart when a node is renamed, but the path
    // must still exist in `.children`.
    auto node = [](const char* name, const char* path, engine::Handle<engine::Transform> FastIKLook::*field) {
        // The JSON is assembled around the path: "Spine/Head" becomes {"$node": "Spine/Head"}.
        // `path` is captured as a bare pointer, which stays valid because the callers pass string
        // literals. A pointer into a temporary string would be dead by the time the check runs.
        return Field{name, std::string(R"({"$node": ")") + path + "\"}", [path, field](auto& c, Root& root) {
                         // The parentheses are required. `.Get()` binds tighter than `.*`, so
                         // without them the compiler would try to call `Get` on the member pointer
                         // itself.
                         EXPECT_EQ((As<FastIKLook>(c).*field).Get(), Node(root, path));
                     }};
    };
    // "Head" is nested under "Spine" to match the path "Spine/Head", while "Target" sits beside
    // it. The numbers differ from field to field, for example 35 for `lookSpeed` and 45 for
    // `lookBackSpeed`, so two members mixed up in the binding would show.
    return {
        .type = "FastIKLook",
        .fields = {node("BaseTransform", "Spine", &FastIKLook::BaseTransform),
                   node("RotTransform", "Spine/Head", &FastIKLook::RotTransform),
                   node("RealTarget", "Target", &FastIKLook::RealTarget),
                   f("lookSpeed", "35", 35.0f, &FastIKLook::lookSpeed),
                   f("lookBackSpeed", "45", 45.0f, &FastIKLook::lookBackSpeed),
                   f("targetMaxMoveSpeed", "4", 4.0f, &FastIKLook::targetMaxMoveSpeed),
                   f("slowSmoothPara", "0.2", 0.2f, &FastIKLook::slowSmoothPara),
                   {"RotateAngleLimit", "[20, 40]",
                    [](auto& c, Root&) { EXPECT_EQ(As<FastIKLook>(c).RotateAngleLimit, glm::vec2(20, 40)); }},
                   f("weight", "0.6", 0.6f, &FastIKLook::weight)},
        .children = R"([{"name": "Spine", "children": [{"name": "Head"}]}, {"name": "Target"}])",
    };
}

// Returns several rows at once because the gacha components belong together. Each row is
// independent, with its own children where it needs them.
std::vector<ComponentRow> GachaRows() {
    using namespace YarvGame::Gacha;
    // Besides plain numbers, this row covers nested lists: a curve is a list of keys, and
    // `awaitAnimatorCurveList` is a list of curves. `collapseAnimatorList` is the exception,
    // listed with a reason and no check.
    ComponentRow manager{
        .type = "GachaCubeManager",
        .fields =
            {
                {"childCubeNum", "4", [](auto& c, Root&) { EXPECT_EQ(As<GachaCubeManager>(c).childCubeNum, 4); }},
                {"childLayerNum", "2", [](auto& c, Root&) { EXPECT_EQ(As<GachaCubeManager>(c).childLayerNum, 2); }},
                {"curMethod", "2",
                 [](auto& c, Root&) { EXPECT_EQ(As<GachaCubeManager>(c).curMethod, CubeMethod::COLLAPSE); }},
                {"quorin", R"({"$node": "Quorin"})",
                 [](auto& c, Root& root) {
                     // "Quorin" is saved inactive, so the reference must resolve without the node
                     // being switched on.
                     EXPECT_EQ(As<GachaCubeManager>(c).quorin.Get(), NodeObject(root, "Quorin"));
                 }},
                {"originalCube", "[4, 4, 4]",
                 [](auto& c, Root&) { EXPECT_EQ(As<GachaCubeManager>(c).originalCube, glm::vec3(4)); }},
                {"awaitTriggerTime", "0.5",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCubeManager>(c).awaitTriggerTime, 0.5f); }},
                {"awaitAnimatorTime", "2",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCubeManager>(c).awaitAnimatorTime, 2.0f); }},
                {"awaitAnimatorFloatTime", "0.3",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCubeManager>(c).awaitAnimatorFloatTime, 0.3f); }},
                {"awaitAnimatorCurveList", "[[[0, 1], [0.5, 1.2], [1, 1]], [[0, 1, 0, 0], [1, 0.5, -1, 0]]]",
                 [](auto& c, Root&) {
                     // The two curves use different key forms. The first gives two numbers per
                     // key, time and value; the second gives four, which adds tangents.
                     const auto& curves = As<GachaCubeManager>(c).awaitAnimatorCurveList;
                     ASSERT_EQ(curves.size(), 2u);
                     // The sample time 0.5 falls exactly on the middle key [0.5, 1.2], so the
                     // answer is that key's value and does not depend on how the curve
                     // interpolates.
                     EXPECT_FLOAT_EQ(curves[0].Evaluate(0.5f), 1.2f);
                     // The key count is confirmed before `keys()[1]` is read. It also shows that a
                     // four-number key is taken as one key and not as two short ones.
                     ASSERT_EQ(curves[1].keys().size(), 2u);
                     // The third number of a key is its incoming tangent: the second key is [1,
                     // 0.5, -1, 0], so -1 is expected.
                     EXPECT_FLOAT_EQ(curves[1].keys()[1].inTangent, -1.0f);
                 }},
                {"awaitAnimatorWeight", "[3, 1]",
                 [](auto& c, Root&) {
                     // The extra parentheses around the vector are for the preprocessor. It does
                     // not treat braces as grouping, so the comma in {3, 1} would otherwise split
                     // the macro argument in two.
                     EXPECT_EQ(As<GachaCubeManager>(c).awaitAnimatorWeight, (std::vector<int32_t>{3, 1}));
                 }},
                {"awaitfirstLayerTime", "0.1",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCubeManager>(c).awaitfirstLayerTime, 0.1f); }},
                {"awaitsecondLayerTime", "0.2",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCubeManager>(c).awaitsecondLayerTime, 0.2f); }},
                {"awaitthirdLayerTime", "0.3",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCubeManager>(c).awaitthirdLayerTime, 0.3f); }},
                {"distanceReference", R"({"$node": "Ref"})",
                 [](auto& c, Root& root) {
                     // "Ref" only has to exist as an empty node, since the field holds the scene
                     // object and no component on it.
                     EXPECT_EQ(As<GachaCubeManager>(c).distanceReference.Get(), NodeObject(root, "Ref"));
                 }},
                {"distanceParam", "1.5",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCubeManager>(c).distanceParam, 1.5f); }},
                {"collapseSpeed", "6",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCubeManager>(c).collapseSpeed, 6.0f); }},
                {"firstLayerTimeInterval", "[0.1, 0.4]",
                 [](auto& c, Root&) {
                     // Vectors are compared exactly, without the tolerance that EXPECT_FLOAT_EQ
                     // gives single floats. The loader therefore has to produce the same float for
                     // 0.1 as the literal 0.1f does.
                     EXPECT_EQ(As<GachaCubeManager>(c).firstLayerTimeInterval, glm::vec2(0.1f, 0.4f));
                 }},
                {"secondLayerTimeInterval", "[0.2, 0.5]",
                 [](auto& c, Root&) {
                     EXPECT_EQ(As<GachaCubeManager>(c).secondLayerTimeInterval, glm::vec2(0.2f, 0.5f));
                 }},
                {"thirdLayerTimeInterval", "[0.3, 0.6]",
                 [](auto& c, Root&) {
                     // The three layers have different intervals, [0.1, 0.4], [0.2, 0.5] and [0.3,
                     // 0.6], so a layer bound to its neighbour's field would fail.
                     EXPECT_EQ(As<GachaCubeManager>(c).thirdLayerTimeInterval, glm::vec2(0.3f, 0.6f));
                 }},
                {"triggerTimeInterval", "[0.05, 0.1]",
                 [](auto& c, Root&) {
                     EXPECT_EQ(As<GachaCubeManager>(c).triggerTimeInterval, glm::vec2(0.05f, 0.1f));
                 }},
                {"collapseAnimatorList", "[[1, 2, 1]]", nullptr,
                 "a list of three numbers reads as a vector; authored but not consulted, so a nested list is the "
                 "only way the row could save it"},
                {"collapseAnimatorWeight", "[5, 1]",
                 [](auto& c, Root&) {
                     // Parenthesised for the same reason as `awaitAnimatorWeight`: the comma
                     // inside the braces would split the macro argument.
                     EXPECT_EQ(As<GachaCubeManager>(c).collapseAnimatorWeight, (std::vector<int32_t>{5, 1}));
                 }},
            },
        .children = R"([{"name": "Quorin", "active": false}, {"name": "Ref"}])",
    };
    // The job's state list is the deepest structure here: a state holds a rotation setting, which
    // holds an axis setting, which holds a list of layer settings. The first saved state fills
    // that whole chain. The second saves a single number, to show what a state has when nearly
    // everything is left out.
    ComponentRow job{
        .type = "GachaCubeJob",
        .fields =
            {
                {"gachaCubeJobStateList",
                 R"([{"childLayerNum": 2, "awaitAnimatorCurve": [[0, 1], [1, 2]], "awaitAnimatorTime": 1.5,
                      "originalCube": [3, 3, 3], "isCollapse": true, "collapseSpeed": 2,
                      "firstLayerTimeInterval": [0.1, 0.2], "recoverCollapseOverTime": 0.75,
                      "rotateSetting": {"m_enableRotate": true, "m_awaitRotate": 0.5,
                                        "m_axisYSetting": {"m_axisDelay": 0.25, "m_singleLayerSettings": [
                                            {"m_layer": 3, "m_delayTime": 0.1, "m_loop": 2, "m_pauseAngle": 90,
                                             "m_pauseTime": 0.2, "m_Speed": 180, "m_counterClockwise": true}]}}},
                     {"awaitToCorrectionTiming": 2}])",
                 [](auto& c, Root&) {
                     const auto& states = As<GachaCubeJob>(c).gachaCubeJobStateList;
                     // Both entries are used below, including `states[1]` at the end, so the count
                     // must be exact before any indexing.
                     ASSERT_EQ(states.size(), 2u);
                     // States are held by pointer, so the reference avoids repeating the
                     // dereference and makes no copy.
                     const GachaCubeJobState& s = *states[0];
                     EXPECT_EQ(s.childLayerNum, 2);
                     // Sampled at time 1, the last key of [[0, 1], [1, 2]], which gives that key's
                     // value of 2 without interpolation.
                     EXPECT_FLOAT_EQ(s.awaitAnimatorCurve.Evaluate(1.0f), 2.0f);
                     EXPECT_FLOAT_EQ(s.awaitAnimatorTime, 1.5f);
                     EXPECT_EQ(s.originalCube, glm::vec3(3));
                     EXPECT_TRUE(s.isCollapse);
                     EXPECT_EQ(s.firstLayerTimeInterval, glm::vec2(0.1f, 0.2f));
                     EXPECT_FLOAT_EQ(s.recoverCollapseOverTime, 0.75f);
                     // The rotation setting is a pointer as well, and the lines after this follow
                     // it repeatedly.
                     ASSERT_NE(s.rotateSetting, nullptr);
                     EXPECT_TRUE(s.rotateSetting->m_enableRotate);
                     // The axis setting is stored inside the rotation setting by value, so this
                     // one pointer check covers the rest of the chain.
                     EXPECT_FLOAT_EQ(s.rotateSetting->m_axisYSetting.m_axisDelay, 0.25f);
                     // Confirms the innermost list before its first element is bound to a
                     // reference on the next line.
                     ASSERT_EQ(s.rotateSetting->m_axisYSetting.m_singleLayerSettings.size(), 1u);
                     // A reference is enough here because the component owns the list and outlives
                     // the check.
                     const auto& slice = s.rotateSetting->m_axisYSetting.m_singleLayerSettings[0];
                     EXPECT_EQ(slice.m_layer, 3);
                     EXPECT_EQ(slice.m_loop, 2);
                     // The key is spelled "m_Speed" with a capital, unlike its neighbours, and the
                     // JSON has to use that spelling.
                     EXPECT_FLOAT_EQ(slice.m_Speed, 180.0f);
                     EXPECT_TRUE(slice.m_counterClockwise);
                     // Every set has its own rotation setting, saved or not.
                     ASSERT_NE(states[1]->rotateSetting, nullptr);
                     // The second state saves no "rotateSetting", so this is the default: rotation
                     // is off unless the template turns it on. It also shows that the first
                     // state's `true` is not shared with the second.
                     EXPECT_FALSE(states[1]->rotateSetting->m_enableRotate);
                     // The one value the second state does save, which shows that the entry was
                     // read and not just filled with defaults.
                     EXPECT_FLOAT_EQ(states[1]->awaitToCorrectionTiming, 2.0f);
                 }},
                {"lerp_time", "0.5", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCubeJob>(c).lerp_time, 0.5f); }},
            },
    };
    // This row needs no children or assets, since its fields are numbers, flags, vectors and one
    // curve. Fields with similar names get different values, such as 5 and 6 for the old-style and
    // `new` restoration ranges and 7 and 8 for `lerpSpeed` and `newLerpSpeed`, so a mix-up between
    // them fails.
    ComponentRow quorin{
        .type = "QuorinMovement",
        .fields =
            {
                {"rotateSpeed", "30",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).rotateSpeed, 30.0f); }},
                {"perRadian", "0.05", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).perRadian, 0.05f); }},
                {"radius", "0.6", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).radius, 0.6f); }},
                {"rearmostPosition", "[0, 1, 2]",
                 [](auto& c, Root&) { EXPECT_EQ(As<QuorinMovement>(c).rearmostPosition, glm::vec3(0, 1, 2)); }},
                {"rearmostRotations", "[[0, 90, 0], [0, 180, 0]]",
                 [](auto& c, Root&) {
                     // The outer list is a list of vectors: each inner group of three numbers
                     // becomes one `glm::vec3`.
                     const auto& r = As<QuorinMovement>(c).rearmostRotations;
                     // Index 1 is read next. A count of 2 also shows that the six numbers were
                     // grouped by three.
                     ASSERT_EQ(r.size(), 2u);
                     EXPECT_EQ(r[1], glm::vec3(0, 180, 0));
                 }},
                {"isOver", "true", [](auto& c, Root&) { EXPECT_TRUE(As<QuorinMovement>(c).isOver); }},
                {"smoothOverSpeed", "0.4",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).smoothOverSpeed, 0.4f); }},
                {"speedAnimationCurve", "[[0, 100], [2, 0]]",
                 [](auto& c, Root&) {
                     // Time 2 is the last key of [[0, 100], [2, 0]], so the result is exactly that
                     // key's 0 and the shape of the curve between the keys plays no part.
                     EXPECT_FLOAT_EQ(As<QuorinMovement>(c).speedAnimationCurve.Evaluate(2.0f), 0.0f);
                 }},
                {"rotateOverAngleRange", "2",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).rotateOverAngleRange, 2.0f); }},
                {"rotateRestorationSpeedUp", "3",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).rotateRestorationSpeedUp, 3.0f); }},
                {"rotateRestorationSpeedDown", "4",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).rotateRestorationSpeedDown, 4.0f); }},
                {"rotateRestorationAngleRange", "5",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).rotateRestorationAngleRange, 5.0f); }},
                {"newRotateRestorationAngleRange", "6",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).newRotateRestorationAngleRange, 6.0f); }},
                {"lerpSpeed", "7", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).lerpSpeed, 7.0f); }},
                {"newLerpSpeed", "8",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).newLerpSpeed, 8.0f); }},
                {"minimumSpeed", "25",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).minimumSpeed, 25.0f); }},
                {"constantSpeed", "12",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).constantSpeed, 12.0f); }},
                {"isToSlowDown", "true", [](auto& c, Root&) { EXPECT_TRUE(As<QuorinMovement>(c).isToSlowDown); }},
                {"tMLPause", "3", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).tMLPause, 3.0f); }},
                {"quorinCriticalTime", "5",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<QuorinMovement>(c).quorinCriticalTime, 5.0f); }},
            },
    };
    // `curveList` has three levels of brackets: the list, the curve and the key. Its size of 1
    // therefore means one curve with two keys; losing a level would give a different count.
    ComponentRow cube{
        .type = "GachaCube",
        .fields =
            {
                {"curveList", "[[[0, 0], [1, 1]]]",
                 [](auto& c, Root&) { EXPECT_EQ(As<GachaCube>(c).curveList.size(), 1u); }},
                {"weight", "[2]",
                 [](auto& c, Root&) { EXPECT_EQ(As<GachaCube>(c).weight, (std::vector<int32_t>{2})); }},
                {"animatorTime", "3", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GachaCube>(c).animatorTime, 3.0f); }},
                {"isLoop", "false", [](auto& c, Root&) { EXPECT_FALSE(As<GachaCube>(c).isLoop); }},
                {"layerNum", "2", [](auto& c, Root&) { EXPECT_EQ(As<GachaCube>(c).layerNum, 2); }},
            },
    };
    // `GachaMaterialController` is built in place with a type name alone, as it has no field
    // entries to check. `ActorScriptRows` lists what the scripts call on it.
    return {manager, cube, job, quorin, {.type = "GachaMaterialController"}};
}

// `ModelName` shows how a string is saved: the quotes inside the raw literal are part of the JSON,
// so the component receives Hero_001 without them. `ModelScale` and `HPOffsetY` are compared as
// whole numbers, and the `DollType` of 9 has to arrive as `UIShowRt`. `m_imageRT` has no saved
// value because the scripts supply it through `SetImageRT`.
ComponentRow DollRow() {
    using YarvGame::Doll::DollControl;
    using YarvGame::Doll::DollTypeEnum;
    return {
        .type = "DollControl",
        .fields =
            {
                {"ModelName", R"("Hero_001")",
                 [](auto& c, Root&) { EXPECT_EQ(As<DollControl>(c).ModelName, "Hero_001"); }},
                {"DollType", "9",
                 [](auto& c, Root&) { EXPECT_EQ(As<DollControl>(c).DollType, DollTypeEnum::UIShowRt); }},
                {"IsUpdate", "false", [](auto& c, Root&) { EXPECT_FALSE(As<DollControl>(c).IsUpdate); }},
                {"ModelScale", "150", [](auto& c, Root&) { EXPECT_EQ(As<DollControl>(c).ModelScale, 150); }},
                {"HPOffsetY", "80", [](auto& c, Root&) { EXPECT_EQ(As<DollControl>(c).HPOffsetY, 80); }},
                {"IsUIShow", "true", [](auto& c, Root&) { EXPECT_TRUE(As<DollControl>(c).IsUIShow); }},
                {"IsCustomCtrlModel", "true",
                 [](auto& c, Root&) { EXPECT_TRUE(As<DollControl>(c).IsCustomCtrlModel); }},
                {"m_imageRT", "", nullptr, "the scripts give it with its mask flag (SetImageRT)"},
            },
    };
}

// Gathers the rows for the battle display. They are kept as separate locals so that each carries
// only the child nodes its own references need.
std::vector<ComponentRow> HudRows() {
    // The word prefabs live under "Words" and the pool under "Pool", so the row can tell a prefab
    // reference from the parent reference in `jumpRoot`.
    ComponentRow words{
        .type = "BattleJumpWordMgr",
        .fields =
            {
                {"jumpPrefabs", R"([{"$node": "Words/Damage"}, {"$node": "Words/Heal"}])",
                 [](auto& c, Root& root) {
                     const auto& prefabs = As<BattleJumpWordMgr>(c).jumpPrefabs;
                     // The second prefab is read next, so both references must have been kept.
                     ASSERT_EQ(prefabs.size(), 2u);
                     // "Words" is inactive, so the path has to resolve through a parent that is
                     // switched off. Taking index 1 also checks the order, Damage and then Heal.
                     EXPECT_EQ(prefabs[1].Get(), NodeObject(root, "Words/Heal"));
                 }},
                {"initPrefabCnt", "5", [](auto& c, Root&) { EXPECT_EQ(As<BattleJumpWordMgr>(c).initPrefabCnt, 5); }},
                {"jumpRoot", R"({"$node": "Pool"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<BattleJumpWordMgr>(c).jumpRoot.Get(), NodeObject(root, "Pool"));
                 }},
            },
        .children = R"([{"name": "Words", "active": false, "children": [{"name": "Damage"}, {"name": "Heal"}]},
                        {"name": "Pool"}])",
    };
    // Texts and images are both saved as lists of nodes but load differently: `textObjs` keeps the
    // scene objects, while `images` keeps a component from each node. That is why "Num" and "Crit"
    // can be bare nodes and "Icon" cannot.
    ComponentRow word{
        .type = "JumpWordConfig",
        .fields =
            {
                {"textObjs", R"([{"$node": "Num"}, {"$node": "Crit"}])",
                 [](auto& c, Root& root) {
                     const auto& texts = As<JumpWordConfig>(c).textObjs;
                     ASSERT_EQ(texts.size(), 2u);
                     EXPECT_EQ(texts[0].Get(), NodeObject(root, "Num"));
                 }},
                {"images", R"([{"$node": "Icon"}])",
                 [](auto& c, Root& root) {
                     const auto& images = As<JumpWordConfig>(c).images;
                     ASSERT_EQ(images.size(), 1u);
                     // The component is called "Image" in the template JSON and `engine::UiImage`
                     // in the code. Without that component on "Icon" there would be no image for
                     // the reference to find.
                     EXPECT_EQ(images[0].Get(), NodeObject(root, "Icon")->GetComponent<engine::UiImage>());
                 }},
                {"ItemHeight", "64", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<JumpWordConfig>(c).ItemHeight, 64.0f); }},
                {"ExtraId", "7", [](auto& c, Root&) { EXPECT_EQ(As<JumpWordConfig>(c).ExtraId, 7); }},
                {"FollowPos", "[1, 2, 3]",
                 [](auto& c, Root&) { EXPECT_EQ(As<JumpWordConfig>(c).FollowPos, glm::vec3(1, 2, 3)); }},
                {"FollowOffset", "[0, 150, 0]",
                 [](auto& c, Root&) { EXPECT_EQ(As<JumpWordConfig>(c).FollowOffset, glm::vec3(0, 150, 0)); }},
                {"QueueOffset", "[0, 20, 0]",
                 [](auto& c, Root&) { EXPECT_EQ(As<JumpWordConfig>(c).QueueOffset, glm::vec3(0, 20, 0)); }},
                {"IsForceHide", "true", [](auto& c, Root&) { EXPECT_TRUE(As<JumpWordConfig>(c).IsForceHide); }},
                {"JumpAnimate", "", nullptr,
                 "the word's animator: the engine registers no Animator component type for templates yet"},
            },
        .children = R"([{"name": "Num"}, {"name": "Crit"}, {"name": "Icon", "components": [{"type": "Image"}]}])",
    };
    // `AutoRelease` is checked with `false` and `DelayReleaseTime` with 2.5, next to a single node
    // reference for the label.
    ComponentRow text{
        .type = "BattleTextPoolCtrl",
        .fields =
            {
                {"textGo", R"({"$node": "Label"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<BattleTextPoolCtrl>(c).textGo.Get(), NodeObject(root, "Label"));
                 }},
                {"DelayReleaseTime", "2.5",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<BattleTextPoolCtrl>(c).DelayReleaseTime, 2.5f); }},
                {"AutoRelease", "false", [](auto& c, Root&) { EXPECT_FALSE(As<BattleTextPoolCtrl>(c).AutoRelease); }},
            },
        .children = R"([{"name": "Label"}])",
    };
    // `OnClickUnit` is a script function and cannot be written as JSON, so it has a reason and no
    // check. The scripts reach it by the same name in `ActorScriptRows`.
    ComponentRow click{
        .type = "BattleUnitClickMgr",
        .fields = {{"ClickEnable", "true", [](auto& c, Root&) { EXPECT_TRUE(As<BattleUnitClickMgr>(c).ClickEnable); }},
                   {"OnClickUnit", "", nullptr, "a script function the scripts set"}},
    };
    // The two counters are whole numbers with different values, 12 and 30, so swapping them would
    // fail.
    ComponentRow count{
        .type = "BattleCountDown",
        .fields = {{"m_currentTime", "12", [](auto& c, Root&) { EXPECT_EQ(As<BattleCountDown>(c).m_currentTime, 12); }},
                   {"m_countNumber", "30",
                    [](auto& c, Root&) { EXPECT_EQ(As<BattleCountDown>(c).m_countNumber, 30); }}},
    };
    return {words, word, text, click, count};
}

// The hand card components have many integer parameters with near-identical names, so a helper
// builds those entries and the rest are written out.
std::vector<ComponentRow> HandCardRows() {
    // The first argument is only a tag: its value is never read, and `decltype(type)` recovers the
    // class from it. A caller passes `ClickHandCard{}`, so the class has to be default
    // constructible. The last parameter's type is built from the first, which is why the tag comes
    // first in the list.
    auto param = [](auto type, const char* name, const char* json, int expected, int32_t decltype(type)::*field) {
        // Only the number and the member pointer are captured, by value, because the check
        // outlives the call. `type` needs no capture, since `decltype` names it without evaluating
        // it.
        return Field{name, json,
                     [expected, field](auto& c, Root&) { EXPECT_EQ(As<decltype(type)>(c).*field, expected); }};
    };
    // One reason shared by the three rows below. The pointer refers to a string literal, so it
    // stays valid after this function returns.
    const char* functions = "script functions the scripts set";
    // The parameters take the values 1 to 6 in order. With names that differ by one word or digit,
    // distinct numbers are what reveals a parameter bound to the wrong member.
    ComponentRow clickCard{
        .type = "ClickHandCard",
        .fields =
            {
                {"eventPass", "false", [](auto& c, Root&) { EXPECT_FALSE(As<ClickHandCard>(c).eventPass); }},
                param(ClickHandCard{}, "OnPointerClickParam1", "1", 1, &ClickHandCard::OnPointerClickParam1),
                param(ClickHandCard{}, "OnPointerClickParam2", "2", 2, &ClickHandCard::OnPointerClickParam2),
                {"receivingObject", R"({"$node": "Glow"})",
                 [](auto& c, Root& root) {
                     // The receiving object is inactive in `.children`, and the reference must
                     // still find it.
                     EXPECT_EQ(As<ClickHandCard>(c).receivingObject.Get(), NodeObject(root, "Glow"));
                 }},
                param(ClickHandCard{}, "OnPointerEnterParam1", "3", 3, &ClickHandCard::OnPointerEnterParam1),
                param(ClickHandCard{}, "OnPointerEnterParam2", "4", 4, &ClickHandCard::OnPointerEnterParam2),
                param(ClickHandCard{}, "OnPointerExitParam1", "5", 5, &ClickHandCard::OnPointerExitParam1),
                param(ClickHandCard{}, "OnPointerExitParam2", "6", 6, &ClickHandCard::OnPointerExitParam2),
                {"OnPointerClickFun", "", nullptr, functions},
            },
        .children = R"([{"name": "Glow", "active": false}])",
    };
    // `AngleRange` is saved as an object with "min" and "max" keys, where other ranges in these
    // rows are two-number arrays. `MyDragType` 2 has to load as `Custom`.
    ComponentRow dragCard{
        .type = "DragHandCard",
        .fields =
            {
                {"hasScroll", "true", [](auto& c, Root&) { EXPECT_TRUE(As<DragHandCard>(c).hasScroll); }},
                {"AngleRange", R"({"min": 30, "max": 150})",
                 [](auto& c, Root&) {
                     // The bounds are read by name, so swapped ends fail: 30 belongs to `min` and
                     // 150 to `max`.
                     EXPECT_EQ(As<DragHandCard>(c).AngleRange.min, 30);
                     EXPECT_EQ(As<DragHandCard>(c).AngleRange.max, 150);
                 }},
                {"MyDragType", "2",
                 [](auto& c, Root&) { EXPECT_EQ(As<DragHandCard>(c).MyDragType, DragHandCard::DragType::Custom); }},
                {"DragSceneObject", R"({"$node": "Icon"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<DragHandCard>(c).DragSceneObject.Get(), NodeObject(root, "Icon"));
                 }},
                {"DestroyOnEndDrag", "false",
                 [](auto& c, Root&) { EXPECT_FALSE(As<DragHandCard>(c).DestroyOnEndDrag); }},
                {"is3D", "true", [](auto& c, Root&) { EXPECT_TRUE(As<DragHandCard>(c).is3D); }},
                {"timeDelay", "0.25", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<DragHandCard>(c).timeDelay, 0.25f); }},
                {"DragParam", "8", [](auto& c, Root&) { EXPECT_EQ(As<DragHandCard>(c).DragParam, 8); }},
                {"DropParam", "9", [](auto& c, Root&) { EXPECT_EQ(As<DragHandCard>(c).DropParam, 9); }},
                {"DragBeginFun", "", nullptr, functions},
            },
        .children = R"([{"name": "Icon", "active": false}])",
    };
    // Uses the same helper with values 11 to 15, again distinct so that enter and exit parameters
    // cannot stand in for each other.
    ComponentRow dropCard{
        .type = "DropHandCard",
        .fields =
            {
                {"receivingObject", R"({"$node": "Glow"})",
                 [](auto& c, Root& root) {
                     // This row declares its own "Glow" child. The click card's node of the same
                     // name belongs to another row and is not shared.
                     EXPECT_EQ(As<DropHandCard>(c).receivingObject.Get(), NodeObject(root, "Glow"));
                 }},
                param(DropHandCard{}, "Param", "11", 11, &DropHandCard::Param),
                param(DropHandCard{}, "OnPointerEnterParam1", "12", 12, &DropHandCard::OnPointerEnterParam1),
                param(DropHandCard{}, "OnPointerEnterParam2", "13", 13, &DropHandCard::OnPointerEnterParam2),
                param(DropHandCard{}, "OnPointerExitParam1", "14", 14, &DropHandCard::OnPointerExitParam1),
                param(DropHandCard{}, "OnPointerExitParam2", "15", 15, &DropHandCard::OnPointerExitParam2),
                {"GetDropFun", "", nullptr, functions},
            },
        .children = R"([{"name": "Glow", "active": false}])",
    };
    return {clickCard, dragCard, dropCard};
}

}  // namespace

// Collects the rows built above into one list and adds those too small to need a function of their
// own. A new component function has to be called from here, or its row is never part of the
// result.
ComponentRows ActorComponentRows() {
    // Entries such as `AudioCtrl` give only a type and no fields. Those of `AgentLinkMover` have
    // no saved value, because both are handed over by a script call.
    ComponentRows rows{ActorCtrlRow(),
                       RenderAssetsRow(),
                       DitherRow(),
                       LodRow(),
                       AnimationEventRow(),
                       {.type = "AgentLinkMover",
                        .fields = {{"lua_move_func", "", nullptr, "a script function, given by SetLuaMoveFuncData"},
                                   {"mSelf", "", nullptr, "a script table, given by SetLuaMoveFuncData"}}},
                       {.type = "AudioCtrl"},
                       {.type = "LookAtPosition_IKAnim", .fields = LookAtFields()},
                       FastIKRow()};
    // Starts from the fields shared with `LookAtPosition_IKAnim` and declares the "Eye" node that
    // the extra field below refers to.
    ComponentRow follow{.type = "LookAtTransform_IKAnim", .fields = LookAtFields(), .children = R"([{"name": "Eye"}])"};
    // Added to this row's own copy of the list, since `LookAtFields` returns a new vector per
    // call. The row for `LookAtPosition_IKAnim` is not affected.
    follow.fields.push_back({"followTarget", R"({"$node": "Eye"})", [](auto& c, Root& root) {
                                 // Casts to `LookAtTransform_IKAnim`, unlike the shared checks,
                                 // because `followTarget` is read from that class.
                                 EXPECT_EQ(As<LookAtTransform_IKAnim>(c).followTarget.Get(), Node(root, "Eye"));
                             }});
    // `push_back` copies the row, so this has to follow the addition of `followTarget`. A field
    // added to `follow` afterwards would not reach the list.
    rows.push_back(follow);
    // Loops over pointers to the functions that return several rows. The braces deduce one element
    // type, so a function added here needs the same signature: no parameters and a
    // `std::vector<ComponentRow>` result.
    for (auto* group : {&GachaRows, &HudRows, &HandCardRows})
        for (auto& row : (*group)()) rows.push_back(row);
    // `DollRow` returns a single row instead of a vector, so it cannot join the loop above.
    rows.push_back(DollRow());
    // `.leftOut` records why a class has no component fields to check. The scripts still use this
    // one, so it has a row in `ActorScriptRows`.
    rows.push_back({.type = "RTCameraCtrl", .leftOut = "a static owner of the dolls' cameras, not a component"});
    // Also static and left out here, yet still called by the scripts: its script row uses the full
    // name "YarvGame.Runtime.SpringBoneCollecter".
    rows.push_back({.type = "SpringBoneCollecter",
                    .leftOut = "a static list of the spring-bone package's components, not a component"});
    return rows;
}

// A row names a class as the scripts know it and then the members they use. That name may differ
// from the component type: "FastIKLook" above is "YarvGame.Runtime.FastIKLook" here. Members are
// plain strings, so the compiler does not compare them with the C++ classes, and odd spellings
// such as "IsDiplay" and "DestorySpecialEffect" are part of the names and must be kept.
ScriptRows ActorScriptRows() {
    // The `ActorCtrl` row also ends with a list of member names paired with reasons, which
    // explains why the scripts do not get them directly. A member moved from that list to the
    // names above needs its reason removed. Saved fields appear under their accessor names here,
    // for example "RimWidth" for `m_rimWidth`. `BattleEngine` and `BattleFormation` have empty
    // member lists, so they contribute only their class names.
    return {
        {"ActorCtrl",
         {"Initialize",
          "Release",
          "GetRoot",
          "GetNodePosition",
          "Show",
          "IsDiplay",
          "RecordChildVisible",
          "RemoveChildVisibleState",
          "ResetChildrenCache",
          "SetActorLayer",
          "SetActorType",
          "PlayAnim",
          "StopAnim",
          "PauseAnime",
          "Pause",
          "SetCullingMode",
          "Sample",
          "IsPlayingAnim",
          "IsPlayingAnyAnim",
          "GetAniClipName",
          "AniStateMapping",
          "GetAnimEvent",
          "InjectAnimationEvent",
          "SpecialEffect",
          "SetSpecialEffectTrans",
          "SpecialEffectPercent",
          "DitherOpacity",
          "RimWidth",
          "RimSmoothness",
          "RimColor",
          "RimIntensity",
          "RimBlend",
          "GetMaterialValue",
          "ResetEffect",
          "GetCharacterBoundCenter",
          "GetCharacterBoundRadius",
          "IsShowBoundsSphere",
          "CreateSpecialEffect",
          "DestorySpecialEffect",
          "DestoryAllSpecialEffect",
          "SetSpecialEffectVisible",
          "ShowErodeEffect",
          "SetDynamicLODUsedCamera",
          "LoadLODAsset",
          "NodeNames",
          "Animator",
          "forceId",
          "formationId",
          "visible",
          "unitActorType",
          "VisibleByRender",
          "OnActorRelease",
          "DefaultSpecialEffectType",
          "allowSkipTAA",
          "useCustomShadow",
          "useCustomShadowBoundCenter",
          "customCharacterBoundCenter",
          "characterBoundRadius",
          "showBoundingSphereGizmo"},
         "",
         {{"m_kAnimMgr",
           "owned by the actor; a handle the scripts kept would outlive a destroyed actor, and the "
           "actor's own PlayAnim, StopAnim, Sample and pauses reach it"},
          {"m_specialEffectMgr",
           "owned by the actor; the actor's CreateSpecialEffect, DestorySpecialEffect, "
           "DestoryAllSpecialEffect and SetSpecialEffectVisible forward to it"},
          {"residentSpecialEffectList",
           "authored on the template; the scripts create and remove its effects by "
           "type through the actor"}}},
        {"ActorFactory", {"GetId", "Preload", "PreloadSync", "Get", "Release", "Unload", "Clear"}},
        {"AgentLinkMover", {"SetLuaMoveFuncData", "SetMovingEnd", "is_moving"}},
        {"LookAtPosition_IKAnim", {"actor", "bodyWeight", "headWeight", "lookPosition"}},
        {"LookAtTransform_IKAnim", {"actor", "bodyWeight", "headWeight", "lookPosition", "followTarget"}},
        {"YarvGame.Runtime.FastIKLook",
         {"BaseTransform", "RotTransform", "RealTarget", "lookSpeed", "lookBackSpeed", "targetMaxMoveSpeed",
          "slowSmoothPara", "RotateAngleLimit", "weight", "SetBaseTransform", "SetRotTransform", "SetLookTarget",
          "EnableLook", "Release"}},
        {"YarvGame.Runtime.SpringBoneCollecter",
         {"SetGlobalSpringBoneState", "CollectSpringBone", "RemoveSpringBone", "SetTargetSpringBoneState", "Dispose"}},
        {"AnimationCtrl",
         {"SetAnimNames", "SetAnimName", "CallAnim", "CallAnimWithTime", "PlaySpeIdle", "PlayGetHeroAnim",
          "GetAnimLength", "GetRemainLength", "Stop", "SetAnimSpeed", "Sample", "Pause", "IsPlayingAnim", "IsPlaying"}},
        {"UnitAnimatorMgr", {"CurrentStateNameHash"}},
        {"AnimationEventCtrl", {"InjectAnimationEvent"}},
        {"AutoDitherByCameraDistance",
         {"actor", "autoDitherMultiplier", "autoDitherRangeMin", "autoDitherRangeMax", "originDiterValue"}},
        {"GachaMaterialController", {"ChangeSprite", "SetTexture", "IsShowBillboardFace"}},
        {"GachaCubeJob", {"ChangeCubeState", "DelayToInvoke", "gachaCubeJobStateList", "curGachaCubeJobState"}},
        {"GachaCubeJobState", {"New", "isCollapse", "awaitAnimatorTime", "collapseSpeed", "rotateSetting"}},
        {"QuorinMovement", {"isOver", "isToSlowDown", "rotateSpeed", "tMLPause", "quorinCriticalTime"}},
        {"DollControl",
         {"CreateDoll",
          "CreateDollAsync",
          "TryReCreateDoll",
          "SetActorCtrl",
          "SetLayerID",
          "SetRTWidthAndHeight",
          "SetImageRT",
          "SetPosOffset",
          "SetPosRotScale",
          "SetRot",
          "SetPosRot",
          "SetModelActive",
          "SetBornPos",
          "SetCustomCtrlModel",
          "Die",
          "DeleteModel",
          "Release",
          "ReDoReleaseResource",
          "ModelName",
          "DollType",
          "IsUpdate",
          "ModelScale",
          "HPOffsetY",
          "IsUIShow",
          "IsCustomCtrlModel",
          "ActorCtrl",
          "AniCtrl",
          "ModelObj",
          "DollObj",
          "IsDie",
          "NavAgent",
          "TextureRTObj",
          "m_imageRT"}},
        {"RTCameraCtrl", {"OneOffset", "antiAliasing", "texture_depth", "rt_texture_format"}},
        {"BattleJumpWordMgr", {"GetJumpWord", "ClearPool"}},
        {"JumpWordConfig",
         {"Show", "ForceHide", "SetPause", "SetFollowState", "SetText", "SetImage", "SetColor", "SetShadowColor",
          "SetReleaseFunc", "JumpAnimate", "ItemHeight", "ExtraId", "FollowPos", "FollowOffset", "QueueOffset",
          "IsForceHide"}},
        {"BattleUnitClickMgr", {"RegisterBattleUnit", "UnRegisterUnit", "Clear", "OnClickUnit", "ClickEnable"}},
        {"BattleCountDown", {"SetStartTime", "GetCurrentTime", "m_currentTime", "m_countNumber"}},
        {"ClickHandCard", {"eventPass", "OnPointerClickFun", "OnPointerEnterFun", "OnPointerExitFun"}},
        {"DragHandCard", {"Init", "DragParam", "DropParam", "DragBeginFun", "DragEndFun", "OnDragStay"}},
        {"DropHandCard", {"GetDropFun", "Param"}},
        {"BattleEngine", {}},
        {"BattleFormation", {}},
    };
}

}  // namespace reachable
