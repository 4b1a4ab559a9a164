// The scene/ rows of the reachability check (Rows.h).

#include <gtest/gtest.h>

#include "engine/render/VirtualCameras.h"
#include "scene/camera/Mixer.h"
#include "scene/input/models/PetControllers.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using Root = engine::SceneObject;

ComponentRow PetRotateRow() {
    using YarvGame::Input::PetRotateController;
    auto f = [](const char* name, const char* json, float expected, float PetRotateController::*field) {
        return Field{name, json, [expected, field](auto& c, Root&) {
                         EXPECT_FLOAT_EQ(As<PetRotateController>(c).*field, expected);
                     }};
    };
    return {
        .type = "PetRotateController",
        .fields =
            {
                {"rotateSceneObject", R"({"$node": "Model"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<PetRotateController>(c).rotateSceneObject.Get(), NodeObject(root, "Model"));
                 }},
                {"verticalRoot", R"({"$node": "Pivot/Pitch"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<PetRotateController>(c).verticalRoot.Get(), Node(root, "Pivot/Pitch"));
                 }},
                {"RTTextureObj", R"({"$node": "Picture"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<PetRotateController>(c).RTTextureObj.Get(), NodeObject(root, "Picture"));
                 }},
                {"CanUICamera", "true", [](auto& c, Root&) { EXPECT_TRUE(As<PetRotateController>(c).CanUICamera); }},
                {"Though3DUI", "true", [](auto& c, Root&) { EXPECT_TRUE(As<PetRotateController>(c).Though3DUI); }},
                f("modelRotateSpeed", "5", 5.0f, &PetRotateController::modelRotateSpeed),
                f("cameraRotateSpeed", "3", 3.0f, &PetRotateController::cameraRotateSpeed),
                f("maxUpAngle", "30", 30.0f, &PetRotateController::maxUpAngle),
                f("maxDownAngle", "15", 15.0f, &PetRotateController::maxDownAngle),
                f("maxPitchAngle", "90", 90.0f, &PetRotateController::maxPitchAngle),
                f("minPitchAngle", "-90", -90.0f, &PetRotateController::minPitchAngle),
                f("canRotate", "0.5", 0.5f, &PetRotateController::canRotate),
                f("moveDamp", "0.1", 0.1f, &PetRotateController::moveDamp),
                {"rotateMulti", "", nullptr, "set by the zoom controller while two fingers are down"},
            },
        .children = R"([{"name": "Model"}, {"name": "Pivot", "children": [{"name": "Pitch"}]}, {"name": "Picture"}])",
    };
}

std::vector<ComponentRow> MixerRows() {
    using YarvGame::VirtualCamMixer;
    using YarvGame::VirtualCamMixerUnit;
    ComponentRow mixer{
        .type = "VirtualCamMixer",
        .fields =
            {
                {"Trigger", R"({"$node": "Player"})",
                 [](auto& c, Root& root) { EXPECT_EQ(As<VirtualCamMixer>(c).Trigger.Get(), Node(root, "Player")); }},
                {"animationCurve", "[[0, 1], [1, 0]]",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<VirtualCamMixer>(c).animationCurve.Evaluate(1.0f), 0.0f); }},
                {"OneMinusGlobalWeight", "true",
                 [](auto& c, Root&) { EXPECT_TRUE(As<VirtualCamMixer>(c).OneMinusGlobalWeight); }},
                {"mixingCamera", "", nullptr, "the mixing camera on the mixer's own object, found when it wakes"},
            },
        .children = R"([{"name": "Player"}])",
    };
    ComponentRow unit{
        .type = "VirtualCamMixerUnit",
        .fields =
            {
                {"virtualCamera", R"({"$node": "Cam"})",
                 [](auto& c, Root& root) {
                     EXPECT_EQ(As<VirtualCamMixerUnit>(c).virtualCamera.Get(),
                               NodeObject(root, "Cam")->GetComponent<engine::VirtualCamera>());
                 }},
                {"isGlobal", "false", [](auto& c, Root&) { EXPECT_FALSE(As<VirtualCamMixerUnit>(c).isGlobal); }},
                {"blendDistance", "2",
                 [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<VirtualCamMixerUnit>(c).blendDistance, 2.0f); }},
                {"weight", "0.5", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<VirtualCamMixerUnit>(c).weight, 0.5f); }},
            },
        .children = R"([{"name": "Cam", "components": [{"type": "VirtualCamera"}]}])",
    };
    return {mixer, unit};
}

}  // namespace

ComponentRows SceneComponentRows() {
    ComponentRows rows{PetRotateRow()};
    for (auto& row : MixerRows()) rows.push_back(row);
    return rows;
}

ScriptRows SceneScriptRows() { return {}; }

}  // namespace reachable
