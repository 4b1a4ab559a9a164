// The effects/ rows of the reachability check (Rows.h): effect templates' tiers, the interface effect
// components, the effect motion helpers, and the baked particle effects with the particle systems their pools
// are made of.

#include <gtest/gtest.h>

#include <string>

#include "effects/level/EffectLevelCtrl.h"
#include "effects/motion/EffectAlphaCtrl.h"
#include "effects/motion/EffectPlayer.h"
#include "effects/motion/ZQRFX4_ScaleCurves.h"
#include "actor/particles/ParticleSystemPlayer.h"
#include "actor/particles/ParticleSystemSerializationTester.h"
#include "effects/ui/NormalItemEffect.h"
#include "effects/ui/UIBlink.h"
#include "effects/ui/UIButtonEffect.h"
#include "effects/ui/UIClickEffect.h"
#include "effects/ui/UIEffAttacher.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/CameraRig.h"
#include "engine/ui/Widgets.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using namespace YarvGame::Effects;
using YarvGame::EffectLevelCtrl;
using Root = engine::SceneObject;

// A number field of type C that must arrive as `expected`.
// The member may be one of a base's: the row's type is named apart.
template <class C, class M>
Field Number(const char* name, M member, double expected) {
    // A pointer to an inherited member has the type of the class that declares it, which the
    // shared helper's `M C::*` cannot match; here M stands for the whole pointer type and C is
    // given by the caller. std::to_string writes a double with six decimals, so 0.25 is saved as
    // 0.250000 and 42 as 42.000000, and an expected value smaller than a millionth would be lost
    // on the way.
    return {name, std::to_string(expected), [member, expected](engine::Component& c, Root&) {
                // The cast to double lets one helper serve integer and floating members. For a
                // float member choose a value that binary holds exactly, such as 0.25 or 0.75: 0.1
                // would come back as about 0.1000000015 and differ from the double 0.1.
                EXPECT_DOUBLE_EQ(double(static_cast<C&>(c).*member), expected);
            }};
}
// The counterpart of Number for members compared as int. The value is saved without decimals, so 1
// is written as 1 and not as 1.000000.
template <class C, class M>
Field Enumerated(const char* name, M member, int expected) {
    return {name, std::to_string(expected),
            [member, expected](engine::Component& c, Root&) { EXPECT_EQ(int(static_cast<C&>(c).*member), expected); }};
}

// The three nodes a tier list names in the level rows.
const char* const kTiers = R"([{"name": "Base"}, {"name": "Sparks"}, {"name": "Smoke"}])";

// Saves a list with a single node reference and expects the same node back. For "Base" the JSON
// becomes [{"$node": "Base"}]. The path has to name a node in the row's `children`, because
// NodeObject gives null for an unknown path and an unset reference would compare equal to that.
template <class C>
Field NodeList(const char* name, std::vector<engine::Handle<engine::SceneObject>> C::*member, const char* node) {
    // The lambda keeps `node` as a bare pointer and runs long after this call returned, so callers
    // have to pass a string that lives as long as the row, as the literals below do.
    return {name, std::string(R"([{"$node": ")") + node + R"("}])", [member, node](engine::Component& c, Root& root) {
                const auto& list = static_cast<C&>(c).*member;
                // An ASSERT returns from the lambda, so a list of the wrong length ends this check
                // before the first entry is read.
                ASSERT_EQ(list.size(), 1u);
                // Compares addresses, so a different node that merely has the same name does not
                // pass.
                EXPECT_EQ(list[0].Get(), NodeObject(root, node));
            }};
}

}  // namespace

namespace {

// A baked effect: one record per particle system, naming nodes, materials and assets of the effect.
ComponentRow ParticleSystemPlayerRow() {
    using P = ParticleSystemPlayer;
    // Each name here has to match an entry in the row's `children`, `materials` or `assets`
    // further down; rename them together. "Fx/Sub" is a path, a child below "Fx", while the other
    // node names are direct children of the root. The whole array is the value of one field, so a
    // single check reads all of it.
    const char* const record = R"([{
        "node": {"$node": "Fx"}, "materials": [{"$material": "Glow"}, {"$material": "Dust"}],
        "meshes": [{"$asset": "Quad"}], "sprite": {"$asset": "Star"}, "texture2D": {"$asset": "Mask"},
        "shapeMesh": {"$asset": "Quad"}, "sprites": [{"$asset": "Star"}, {"$asset": "Star"}],
        "light": {"$node": "Lamp"}, "collisionTrans": [{"$node": "Floor"}],
        "subEmittersDatas": [{"parentNode": {"$node": "Fx/Sub"}, "particleSystemSubEmitterProperties": 31,
                              "particleSystemSubEmitterType": 2, "probability": 0.5}],
        "streams": [0, 1, 2], "startIndex": 4, "endIndex": 90, "sortingLayerName": "Default", "sortingOrder": 3,
        "applyActiveColorSpace": true, "useCustomVertexStreams": true}])";
    // Designated initializers have to follow the order in which ComponentRow declares its members:
    // fields, children, materials, assets. The last two fields have an empty check along with
    // their reason, so the driver must look at `leftOut` before it calls one. Their names use []
    // for a member of the list's elements.
    return {
        .type = "ParticleSystemPlayer",
        .fields = {{"particleData", R"("AAEC")", [](auto& c, Root&) { EXPECT_EQ(As<P>(c).particleData, "AAEC"); }},
                   {"md5", R"("fx_hit")", [](auto& c, Root&) { EXPECT_EQ(As<P>(c).md5, "fx_hit"); }},
                   {"particleSystemDatas", record,
                    [](auto& c, Root& root) {
                        // The sizes and pointers that later lines index or dereference are
                        // asserted first. A failed ASSERT ends only this check, and the EXPECT
                        // lines report and carry on.
                        const auto& list = As<P>(c).particleSystemDatas;
                        ASSERT_EQ(list.size(), 1u);
                        const ParticleSystemData& d = list[0];
                        EXPECT_EQ(d.node.Get(), Node(root, "Fx"));
                        ASSERT_EQ(d.materials.size(), 2u);
                        // Looks at the second of the two materials, which shows that the order was
                        // kept as well as the count: "Glow" comes first in the record and "Dust"
                        // second.
                        ASSERT_NE(d.materials[1].Get(), nullptr);
                        EXPECT_EQ(d.materials[1]->name(), "Dust");
                        ASSERT_EQ(d.meshes.size(), 1u);
                        ASSERT_NE(d.meshes[0].Get(), nullptr);
                        EXPECT_EQ(d.meshes[0]->name(), "Quad");
                        ASSERT_NE(d.sprite.Get(), nullptr);
                        EXPECT_EQ(d.sprite->name(), "Star");
                        ASSERT_NE(d.texture2D.Get(), nullptr);
                        EXPECT_EQ(d.texture2D->name(), "Mask");
                        // Both references name "Quad", and they have to lead to the same object,
                        // not to two copies with equal names.
                        EXPECT_EQ(d.shapeMesh.Get(), d.meshes[0].Get());
                        // Naming "Star" twice has to give two entries; repeated references are not
                        // merged.
                        EXPECT_EQ(d.sprites.size(), 2u);
                        // The JSON names only the node "Lamp", yet the member refers to the Light
                        // component on it, so the expected value is looked up by component. The
                        // lookup dereferences the node directly, which is why "Lamp" has to stay
                        // among the children and carry a Light.
                        EXPECT_EQ(d.light.Get(), NodeObject(root, "Lamp")->GetComponent<engine::Light>());
                        ASSERT_EQ(d.collisionTrans.size(), 1u);
                        // Written like the light's reference, but this one has to arrive as the
                        // node's transform, so no component lookup is needed.
                        EXPECT_EQ(d.collisionTrans[0].Get(), Node(root, "Floor"));
                        ASSERT_EQ(d.subEmittersDatas.size(), 1u);
                        const SubEmittersData& sub = d.subEmittersDatas[0];
                        // The parent is one level down, so this also covers a reference that has
                        // to walk a path instead of naming a child of the root.
                        EXPECT_EQ(sub.parentNode.Get(), Node(root, "Fx/Sub"));
                        EXPECT_EQ(sub.particleSystemSubEmitterProperties, 31);
                        EXPECT_EQ(sub.particleSystemSubEmitterType, 2);
                        EXPECT_FLOAT_EQ(sub.probability, 0.5f);
                        EXPECT_EQ(d.streams.size(), 3u);
                        // The two indices are checked as carried numbers only; nothing here uses
                        // them to cut a range out of particleData.
                        EXPECT_EQ(d.startIndex, 4);
                        EXPECT_EQ(d.endIndex, 90);
                        EXPECT_EQ(d.sortingLayerName, "Default");
                        EXPECT_EQ(d.sortingOrder, 3);
                        EXPECT_TRUE(d.applyActiveColorSpace);
                        EXPECT_TRUE(d.useCustomVertexStreams);
                    }},
                   {"isCanPlay", "false", [](auto& c, Root&) { EXPECT_FALSE(As<P>(c).isCanPlay); }},
                   {"particleSystemDatas[].triggerColliders",
                    "",
                    {},
                    "the engine's colliders are no template type; set where the effect is put together"},
                   {"particleSystemDatas[].forceFields",
                    "",
                    {},
                    "the engine has no force-field component; set where the effect is put together"}},
        .children = R"([{"name": "Fx", "children": [{"name": "Sub"}]}, {"name": "Floor"},
                        {"name": "Lamp", "components": [{"type": "Light"}]}])",
        .materials = R"([{"name": "Glow"}, {"name": "Dust"}])",
        .assets = R"([{"type": "Mesh", "name": "Quad"}, {"type": "Sprite", "name": "Star"},
                      {"type": "Texture", "name": "Mask"}])",
    };
}

// Covers a component whose references point at buttons and at plain nodes. The children hold one
// node for each saved reference, and the three buttons also need a Button component there. Both
// pool templates are saved inactive, so their references have to resolve to nodes that are
// switched off.
ComponentRow ParticleSystemSerializationTesterRow() {
    using T = ParticleSystemSerializationTester;
    // Builds a field for a button reference. For "Next" it saves {"$node": "Next"} and expects the
    // Button found on that child; the child has to exist, as its result is dereferenced without a
    // test.
    auto button = [](const char* name, engine::Handle<engine::Button> T::*member, const char* node) {
        return Field(name, std::string(R"({"$node": ")") + node + R"("})", [member, node](auto& c, Root& root) {
            EXPECT_EQ((As<T>(c).*member).Get(), NodeObject(root, node)->GetComponent<engine::Button>());
        });
    };
    // Saves exactly the same JSON form as `button`; only the member's type differs, so here the
    // restored handle has to hold the node's scene object itself.
    auto object = [](const char* name, engine::Handle<engine::SceneObject> T::*member, const char* node) {
        return Field(name, std::string(R"({"$node": ")") + node + R"("})", [member, node](auto& c, Root& root) {
            EXPECT_EQ((As<T>(c).*member).Get(), NodeObject(root, node));
        });
    };
    // Shared by both label fields; each Field takes its own copy of the text.
    const char* noText = "the toolkit's plain text label is no template type (templates carry rich-text labels)";
    // The three index fields get different numbers, 2, 1 and 5, so a value that landed in the
    // wrong member would show. They are also in order, with the current index between its minimum
    // and maximum.
    return {.type = "ParticleSystemSerializationTester",
            .fields = {{"testCaseList",
                        "",
                        {},
                        "a data asset of effect templates; a template's carried assets hold values, not templates"},
                       object("poolRoot", &T::poolRoot, "Pools"),
                       object("template01", &T::template01, "ParticleSystemTemplate01"),
                       object("template02", &T::template02, "ParticleSystemTemplate02"),
                       {"textTitle", "", {}, noText},
                       {"textNum", "", {}, noText},
                       button("buttonNext", &T::buttonNext, "Next"),
                       button("buttonPrev", &T::buttonPrev, "Prev"),
                       button("buttonGoto", &T::buttonGoto, "Goto"),
                       {"inputFieldIndex", "", {}, "the rich text input is no template type"},
                       Number<T>("currentIndex", &T::currentIndex, 2),
                       Number<T>("minIndex", &T::minIndex, 1),
                       Number<T>("maxIndex", &T::maxIndex, 5)},
            .children = R"([{"name": "Pools"}, {"name": "ParticleSystemTemplate01", "active": false},
                            {"name": "ParticleSystemTemplate02", "active": false},
                            {"name": "Next", "components": [{"type": "Button"}]},
                            {"name": "Prev", "components": [{"type": "Button"}]},
                            {"name": "Goto", "components": [{"type": "Button"}]}])"};
}

// The particle system and renderer of the pools' templates, as far as a template sets them; the rest
// arrives with each effect's baked record.
ComponentRow ParticleSystemRow() {
    using S = engine::ParticleSystem;
    // The main module is saved as one nested object and so counts as one field with one check,
    // whereas the seed settings sit directly on the component. Numbers inside the object are
    // written by hand and not through Number, so they keep the form given here.
    return {.type = "ParticleSystem",
            .fields = {{"useAutoRandomSeed", "false", [](auto& c, Root&) { EXPECT_FALSE(As<S>(c).useAutoRandomSeed); }},
                       Number<S>("randomSeed", &S::randomSeed, 42),
                       {"main",
                        R"({"duration": 2, "loop": false, "playOnAwake": false, "prewarm": true, "maxParticles": 50,
                            "simulationSpeed": 2, "startLifetimeMultiplier": 3, "startSpeedMultiplier": 4,
                            "startSizeMultiplier": 0.5, "simulationSpace": 1, "scalingMode": 0, "stopAction": 1})",
                        [](auto& c, Root&) {
                            const engine::MainModule& m = As<S>(c).main;
                            EXPECT_FLOAT_EQ(m.duration, 2);
                            // One expectation for two flags: it holds only when both came back
                            // false, and a failure does not tell which of them was true.
                            EXPECT_FALSE(m.loop || m.playOnAwake);
                            EXPECT_TRUE(m.prewarm);
                            EXPECT_EQ(m.maxParticles, 50);
                            EXPECT_FLOAT_EQ(m.simulationSpeed, 2);
                            EXPECT_FLOAT_EQ(m.startLifetimeMultiplier, 3);
                            EXPECT_FLOAT_EQ(m.startSpeedMultiplier, 4);
                            // A fraction among whole numbers: a multiplier cut down to an integer
                            // on the way would arrive as 0 and fail here.
                            EXPECT_FLOAT_EQ(m.startSizeMultiplier, 0.5f);
                            // The three settings are saved as plain numbers and compared by
                            // enumerator: simulationSpace 1 has to mean World, scalingMode 0
                            // Hierarchy and stopAction 1 Disable. Renumbering one of these enums
                            // without regard to saved templates would show up here.
                            EXPECT_EQ(m.simulationSpace, engine::SimulationSpace::World);
                            EXPECT_EQ(m.scalingMode, engine::ScalingMode::Hierarchy);
                            EXPECT_EQ(m.stopAction, engine::StopAction::Disable);
                        }}}};
}

// The row under test is the renderer; the sibling puts a ParticleSystem on the same root object,
// the way the two are paired on a pool's template. The two materials have different names, so a
// trail material mixed up with the shared list would be noticed.
ComponentRow ParticleSystemRendererRow() {
    using R = engine::ParticleSystemRenderer;
    // Two kinds of number are saved here: Enumerated writes renderMode as 1, Number writes
    // maxParticleSize as 0.250000 and sortingOrder as 6.000000, which has to come back as 6. The
    // sorting layer is read through a method, so it has no member pointer to hand to a helper and
    // gets a check of its own.
    return {.type = "ParticleSystemRenderer",
            .fields = {Enumerated<R>("renderMode", &R::renderMode, 1),
                       Enumerated<R>("sortMode", &R::sortMode, 2),
                       Number<R>("maxParticleSize", &R::maxParticleSize, 0.25),
                       Number<R>("sortingOrder", &R::sortingOrder, 6),
                       {"sortingLayerName", R"("Default")",
                        [](auto& c, Root&) { EXPECT_EQ(As<R>(c).sortingLayerName(), "Default"); }},
                       {"sharedMaterials", R"([{"$material": "Glow"}])",
                        [](auto& c, Root&) {
                            // The list is a public member holding handles: its length comes first,
                            // then whether the entry resolved at all, and only then the material's
                            // name.
                            const auto& list = As<R>(c).sharedMaterials;
                            ASSERT_EQ(list.size(), 1u);
                            ASSERT_NE(list[0].Get(), nullptr);
                            EXPECT_EQ(list[0]->name(), "Glow");
                        }},
                       {"trailMaterial", R"({"$material": "Trail"})",
                        [](auto& c, Root&) {
                            // The null test has to stand before the name is read, since an
                            // unresolved reference would otherwise be dereferenced on the next
                            // line.
                            ASSERT_NE(As<R>(c).trailMaterial.Get(), nullptr);
                            EXPECT_EQ(As<R>(c).trailMaterial->name(), "Trail");
                        }}},
            .materials = R"([{"name": "Glow"}, {"name": "Trail"}])",
            .siblings = R"({"type": "ParticleSystem"})"};
}

}  // namespace

// Collects this folder's component table: the short rows stand directly in the list, and the four
// longer ones come from the functions above and are appended. To add a component, write its row in
// either place; a row function that is missing from the loop at the end is compiled but not part
// of the table.
ComponentRows EffectsComponentRows() {
    // The three tier lists each name a different node, "Base", "Sparks" and "Smoke", so a list
    // restored into a neighbour's place fails. All three names come from kTiers and have to change
    // with it.
    ComponentRows rows{
        {.type = "EffectLevelCtrl",
         .fields = {NodeList<EffectLevelCtrl>("lowNodeList", &EffectLevelCtrl::lowNodeList, "Base"),
                    NodeList<EffectLevelCtrl>("middleNodeList", &EffectLevelCtrl::middleNodeList, "Sparks"),
                    NodeList<EffectLevelCtrl>("highNodeList", &EffectLevelCtrl::highNodeList, "Smoke")},
         .children = kTiers},
        {.type = "UIButtonEffect",
         .fields = {{"longPressEffectName", R"("FxLong")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).longPressEffectName, "FxLong"); }},
                    {"upBuleEffectName", R"("FxBlue")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).upBuleEffectName, "FxBlue"); }},
                    {"upYellowEffectName", R"("FxYellow")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).upYellowEffectName, "FxYellow"); }},
                    {"isFirstEffect", "true", [](auto& c, Root&) { EXPECT_TRUE(As<UIButtonEffect>(c).isFirstEffect); }},
                    {"isSecondEffect", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<UIButtonEffect>(c).isSecondEffect); }},
                    {"isImageInChild", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<UIButtonEffect>(c).isImageInChild); }},
                    Number<UIButtonEffect>("imageInWhichChild", &UIButtonEffect::imageInWhichChild, 1),
                    {"specialScale", "[2, 2, 2]",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).specialScale, glm::vec3(2)); }},
                    {"specialPosition", "[3, 4]",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIButtonEffect>(c).specialPosition, glm::vec2(3, 4)); }},
                    {"showPointUpEffect", "false",
                     [](auto& c, Root&) { EXPECT_FALSE(As<UIButtonEffect>(c).showPointUpEffect); }}}},
        {.type = "UIClickEffect",
         .fields = {Number<UIClickEffect>("duration", &UIClickEffect::duration, 0.75),
                    Number<UIClickEffect>("scale", &UIClickEffect::scale, 0.5),
                    {"offset", "[1, 2]",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIClickEffect>(c).offset, glm::vec2(1, 2)); }},
                    {"effectAssetName", R"("FxTap")",
                     [](auto& c, Root&) { EXPECT_EQ(As<UIClickEffect>(c).effectAssetName, "FxTap"); }}}},
        {.type = "UIEffAttacher",
         .fields =
             {{"_template", R"({"$node": "Spark"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<UIEffAttacher>(c)._template.Get(), NodeObject(root, "Spark")); }},
              {"ChangeEffTransform", "true",
               [](auto& c, Root&) { EXPECT_TRUE(As<UIEffAttacher>(c).ChangeEffTransform); }},
              {"EffectPos", "[1, 2, 3]",
               [](auto& c, Root&) { EXPECT_EQ(As<UIEffAttacher>(c).EffectPos, glm::vec3(1, 2, 3)); }},
              {"EffectScale", "[2, 2, 2]",
               [](auto& c, Root&) { EXPECT_EQ(As<UIEffAttacher>(c).EffectScale, glm::vec3(2)); }},
              {"SceneObjectCtrl", "true", [](auto& c, Root&) { EXPECT_TRUE(As<UIEffAttacher>(c).SceneObjectCtrl); }},
              {"EffectParents", R"([{"$node": "Slot"}])",
               [](auto& c, Root& root) {
                   // EffectParents is an array in the JSON even for one entry, so the length is
                   // asserted before the first parent is compared with "Slot".
                   const auto& parents = As<UIEffAttacher>(c).EffectParents;
                   ASSERT_EQ(parents.size(), 1u);
                   EXPECT_EQ(parents[0].Get(), NodeObject(root, "Slot"));
               }}},
         .children = R"([{"name": "Spark", "active": false}, {"name": "Slot"}])"},
        {.type = "UIMultiEffAttacher",
         .fields = {{"Nodes",
                     R"([{"_template": {"$node": "Spark"}, "EffectParents": [{"$node": "Slot"}], "InitOnAwake": false,
                          "_beginStop": true, "ChangeEffTransform": true, "EffectPos": [1, 0, 0],
                          "EffectScale": [3, 3, 3], "SceneObjectCtrl": true}])",
                     [](auto& c, Root& root) {
                         // Unlike the row above, the attacher's settings are nested here: each
                         // element of Nodes carries its own template, parents, flags, position and
                         // scale, and all of them are read from the first element.
                         const auto& nodes = As<UIMultiEffAttacher>(c).Nodes;
                         ASSERT_EQ(nodes.size(), 1u);
                         // The entries are held through pointers, hence the dereference. The type
                         // is spelled out in full because plain `Node` in this namespace means the
                         // lookup function from Rows.h.
                         const YarvGame::Effects::Node& n = *nodes[0];
                         EXPECT_EQ(n._template.Get(), NodeObject(root, "Spark"));
                         ASSERT_EQ(n.EffectParents.size(), 1u);
                         EXPECT_EQ(n.EffectParents[0].Get(), NodeObject(root, "Slot"));
                         EXPECT_FALSE(n.InitOnAwake);
                         EXPECT_TRUE(n._beginStop);
                         EXPECT_TRUE(n.ChangeEffTransform);
                         EXPECT_EQ(n.EffectPos, glm::vec3(1, 0, 0));
                         // With one argument glm::vec3 fills all three components, so this matches
                         // the saved [3, 3, 3].
                         EXPECT_EQ(n.EffectScale, glm::vec3(3));
                         EXPECT_TRUE(n.SceneObjectCtrl);
                     }}},
         .children = R"([{"name": "Spark", "active": false}, {"name": "Slot"}])"},
        {.type = "UIBlink",
         .fields = {Number<UIBlink>("BlinkFrequency", &UIBlink::BlinkFrequency, 4),
                    {"IsRandomFrequency", "true",
                     [](auto& c, Root&) { EXPECT_TRUE(As<UIBlink>(c).IsRandomFrequency); }},
                    Number<UIBlink>("AlphaScale", &UIBlink::AlphaScale, 0.5),
                    {"IsInfinite", "false", [](auto& c, Root&) { EXPECT_FALSE(As<UIBlink>(c).IsInfinite); }},
                    Number<UIBlink>("Duration", &UIBlink::Duration, 3),
                    {"AutoStart", "false", [](auto& c, Root&) { EXPECT_FALSE(As<UIBlink>(c).AutoStart); }}}},
        {.type = "NormalItemEffect",
         .fields = {{"_effect", "", {}, "the effect id the scripts pass when they start it"},
                    {"_luaFunc", "", {}, "the script function the scripts pass when they start it"}}},
        {.type = "EffectPlayer",
         .fields =
             {{"holdEffect", R"({"$node": "Hold"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<EffectPlayer>(c).holdEffect.Get(), NodeObject(root, "Hold")); }},
              {"moveEffect", R"({"$node": "Move"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<EffectPlayer>(c).moveEffect.Get(), NodeObject(root, "Move")); }},
              {"highlightEffect", R"({"$node": "Glow"})",
               [](auto& c, Root& root) {
                   // The hold, move and highlight effects are scene objects and are compared
                   // through NodeObject, while intervalTrans and toTrans are transforms and go
                   // through Node. The JSON looks the same for all five, so the member's type
                   // decides what the reference turns into.
                   EXPECT_EQ(As<EffectPlayer>(c).highlightEffect.Get(), NodeObject(root, "Glow"));
               }},
              {"intervalTrans", R"({"$node": "Mid"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<EffectPlayer>(c).intervalTrans.Get(), Node(root, "Mid")); }},
              {"toTrans", R"({"$node": "To"})",
               [](auto& c, Root& root) { EXPECT_EQ(As<EffectPlayer>(c).toTrans.Get(), Node(root, "To")); }},
              Number<EffectPlayer>("highlightTime", &EffectPlayer::highlightTime, 0.25)},
         .children = R"([{"name": "Hold"}, {"name": "Move"}, {"name": "Glow"}, {"name": "Mid"}, {"name": "To"}])"},
        {.type = "EffectAlphaCtrl", .fields = {Number<EffectAlphaCtrl>("m_alpha", &EffectAlphaCtrl::m_alpha, 0.5)}},
        {.type = "ZQRFX4_ScaleCurves",
         .fields = {{"FloatCurve", "[[0, 1], [2, 3]]",
                     [](auto& c, Root&) {
                         // A curve is saved as pairs of time and value, so [2, 3] is a key at time
                         // 2 with the value 3.
                         const auto& curve = As<ZQRFX4_ScaleCurves>(c).FloatCurve;
                         ASSERT_EQ(curve.keys().size(), 2u);
                         // Reading the curve exactly at its last key gives that key's value, 3,
                         // and keeps the check independent of how the curve runs between its keys.
                         EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 3.0f);
                     }},
                    Number<ZQRFX4_ScaleCurves>("GraphTimeMultiplier", &ZQRFX4_ScaleCurves::GraphTimeMultiplier, 2),
                    Number<ZQRFX4_ScaleCurves>("GraphIntensityMultiplier",
                                               &ZQRFX4_ScaleCurves::GraphIntensityMultiplier, 3),
                    {"IsLoop", "true", [](auto& c, Root&) { EXPECT_TRUE(As<ZQRFX4_ScaleCurves>(c).IsLoop); }}}},
    };
    // The braced list deduces one element type from its entries, so each row function has to keep
    // the same signature: no arguments, one ComponentRow returned. Their rows follow the ones
    // written above, in the order given here.
    for (auto* row : {&ParticleSystemPlayerRow, &ParticleSystemSerializationTesterRow, &ParticleSystemRow,
                      &ParticleSystemRendererRow})
        rows.push_back((*row)());
    return rows;
}

// Lists the members by name as plain strings, so the compiler does not notice a renamed or dropped
// binding; it comes out only when the driver walks the names at run time. The three node lists
// appear here as well as in the component row, since they have to be both restorable from a
// template and readable from a script.
ScriptRows EffectsScriptRows() {
    // The row gives only a name and its members; the two parameters for left-out reasons keep
    // their empty defaults, so nothing of this class is excused from the check.
    return {
        {"EffectLevelCtrl",
         {"SetEffectLevel", "isLowEffectLevel", "curEffectLevel", "lowNodeList", "middleNodeList", "highNodeList",
          "LowNode", "MiddleNode", "HighNode", "GetPriority", "SetLowNodeShow", "SetMiddleNodeShow", "SetHighNodeShow",
          "SetEffectShow"}},
    };
}

}  // namespace reachable
