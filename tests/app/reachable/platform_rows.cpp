// The platform/ rows of the reachability check (Rows.h): the SDK receiver, the debug overlays and panels, the
// dynamic resolution and the landscape flip, the developer test scenes' components, and what the scripts call
// of the effect quality and the device tool.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/Widgets.h"
#include "platform/devscenes/AnimationClipCompressTest.h"
#include "platform/devscenes/DevComponents.h"
#include "platform/devscenes/DialogueSceneTest.h"
#include "platform/devscenes/MatcapGenerator.h"
#include "platform/devscenes/TMLPlayer.h"
#include "platform/devscenes/TestGame.h"
#include "platform/devscenes/TestIsland.h"
#include "platform/devscenes/TestLoadAllAssetBundle.h"
#include "platform/diag/DebugOverlays.h"
#include "platform/display/DynamicResolution.h"
#include "platform/display/ScreenOrientationControl.h"
#include "tests/app/reachable/Rows.h"

namespace reachable {

namespace {

using Root = engine::SceneObject;

template <class C, class M>
Field Number(const char* name, M C::*member, double expected) {
    return {name, std::to_string(expected), [member, expected](engine::Component& c, Root&) {
                EXPECT_DOUBLE_EQ(double(static_cast<C&>(c).*member), expected);
            }};
}
template <class C>
Field Flag(const char* name, bool C::*member, bool expected) {
    return {name, expected ? "true" : "false",
            [member, expected](engine::Component& c, Root&) { EXPECT_EQ(static_cast<C&>(c).*member, expected); }};
}
template <class C>
Field Text(const char* name, std::string C::*member, const std::string& expected) {
    return {name, "\"" + expected + "\"",
            [member, expected](engine::Component& c, Root&) { EXPECT_EQ(static_cast<C&>(c).*member, expected); }};
}

// A node of the row's template into a scene-object field, and a list of them.
template <class C>
Field NodeField(const char* name, engine::Handle<engine::SceneObject> C::*member, const std::string& node) {
    return {name, R"({"$node": ")" + node + R"("})", [member, node](engine::Component& c, Root& root) {
                EXPECT_EQ((static_cast<C&>(c).*member).Get(), NodeObject(root, node));
            }};
}
template <class C>
Field NodesField(const char* name, std::vector<engine::Handle<engine::SceneObject>> C::*member,
                 const std::vector<std::string>& nodes) {
    std::string json;
    for (const auto& n : nodes) json += (json.empty() ? "" : ", ") + std::string(R"({"$node": ")") + n + R"("})";
    return {name, "[" + json + "]", [member, nodes](engine::Component& c, Root& root) {
                const auto& list = static_cast<C&>(c).*member;
                ASSERT_EQ(list.size(), nodes.size());
                for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(list[i].Get(), NodeObject(root, nodes[i])) << i;
            }};
}
template <class C>
Field ButtonField(const char* name, engine::Handle<engine::Button> C::*member, const std::string& node) {
    return {name, R"({"$node": ")" + node + R"("})", [member, node](engine::Component& c, Root& root) {
                EXPECT_EQ((static_cast<C&>(c).*member).Get(), NodeObject(root, node)->GetComponent<engine::Button>());
            }};
}

const char* const kNoTextType = "the toolkit's plain text label is no template type (templates carry rich-text labels)";

ComponentRow DynamicResolutionRow() {
    using D = YarvGame::Device::DynamicResolution;
    return {
        .type = "DynamicResolution",
        .fields = {Flag<D>("EnableText", &D::EnableText, true),
                   Flag<D>("DisableResolutionChangesAndEvaluation", &D::DisableResolutionChangesAndEvaluation, true),
                   Number<D>("StartingRatioOverride", &D::StartingRatioOverride, 0.75),
                   Flag<D>("StaticResolution", &D::StaticResolution, true),
                   Flag<D>("BasedOnSceneAvg", &D::BasedOnSceneAvg, false),
                   Number<D>("InvokeRecursively", &D::InvokeRecursively, -1),
                   Number<D>("DefaultInvokeRecursively", &D::DefaultInvokeRecursively, 3),
                   Flag<D>("OnlyOnSceneChange", &D::OnlyOnSceneChange, false),
                   Number<D>("InferiorFpsLimit", &D::InferiorFpsLimit, 20),
                   Number<D>("SuperiorFpsLimit", &D::SuperiorFpsLimit, 30),
                   Flag<D>("PrintLog", &D::PrintLog, true),
                   Number<D>("RegimePeriod", &D::RegimePeriod, 4),
                   Number<D>("AvgFpsStartPeriod", &D::AvgFpsStartPeriod, 3),
                   Number<D>("fpsMeasurePeriod", &D::fpsMeasurePeriod, 0.25),
                   {"text", "", {}, kNoTextType}}};
}

ComponentRow ScreenOrientationControlRow() {
    using S = YarvGame::Device::ScreenOrientationControl;
    return {.type = "ScreenOrientationControl",
            .fields = {Number<S>("m_fLastCheckOffsetTime", &S::m_fLastCheckOffsetTime, 2),
                       Number<S>("m_fAaccelerationSensitivity", &S::m_fAaccelerationSensitivity, 0.75),
                       Flag<S>("m_iEnable", &S::m_iEnable, false),
                       {"m_fLastCheckTime", "", {}, "the real time of the last check, started on the first frame"}}};
}

// The developer test scenes' components (their scenes set the references).
ComponentRows DevSceneRows() {
    using namespace YarvGame::DevScenes;
    const char* actors = R"([{"name": "Owner"}, {"name": "Target"}, {"name": "Extra"},
                            {"name": "Tml1"}, {"name": "Tml2"}])";
    return {
        {.type = "TMLPlayer",
         .fields = {NodeField<TMLPlayer>("ownerActor", &TMLPlayer::ownerActor, "Owner"),
                    NodeField<TMLPlayer>("targetActor", &TMLPlayer::targetActor, "Target"),
                    NodesField<TMLPlayer>("actors", &TMLPlayer::actors, {"Owner", "Extra"}),
                    NodesField<TMLPlayer>("sequence", &TMLPlayer::sequence, {"Tml1", "Tml2"}),
                    Number<TMLPlayer>("playingIndex", &TMLPlayer::playingIndex, 1)},
         .children = actors},
        {.type = "DialogueSceneTest",
         .fields = {Number<DialogueSceneTest>("DialogueID", &DialogueSceneTest::DialogueID, 12),
                    Number<DialogueSceneTest>("ActorIDMin", &DialogueSceneTest::ActorIDMin, 2000),
                    Number<DialogueSceneTest>("ActorIDMax", &DialogueSceneTest::ActorIDMax, 3000),
                    Text<DialogueSceneTest>("Config_Type", &DialogueSceneTest::Config_Type, "side"),
                    Text<DialogueSceneTest>("language_Type", &DialogueSceneTest::language_Type, "en"),
                    {"testMode", "2",
                     [](auto& c, Root&) { EXPECT_EQ(As<DialogueSceneTest>(c).testMode, DialogTestMode::Debug); }},
                    Text<DialogueSceneTest>("stringToEdit", &DialogueSceneTest::stringToEdit, "7"),
                    Number<DialogueSceneTest>("curPosId", &DialogueSceneTest::curPosId, 3),
                    Text<DialogueSceneTest>("actorName", &DialogueSceneTest::actorName, "Hero"),
                    Number<DialogueSceneTest>("curActorIndex", &DialogueSceneTest::curActorIndex, 2),
                    {"actorList", "", {}, "filled from the role and unit tables by InitConfig"}}},
        {.type = "AnimationClipCompressTest",
         .fields = {{"titleText", "", {}, kNoTextType},
                    {"indexText", "", {}, kNoTextType},
                    {"memoryText", "", {}, kNoTextType},
                    ButtonField<AnimationClipCompressTest>("preButton", &AnimationClipCompressTest::preButton, "Pre"),
                    ButtonField<AnimationClipCompressTest>("nextButton", &AnimationClipCompressTest::nextButton,
                                                           "Next"),
                    ButtonField<AnimationClipCompressTest>("beforeButton", &AnimationClipCompressTest::beforeButton,
                                                           "Before"),
                    ButtonField<AnimationClipCompressTest>("afterButton", &AnimationClipCompressTest::afterButton,
                                                           "After"),
                    {"compareList",
                     R"([{"before": [{"$node": "Raw1"}, {"$node": "Raw2"}], "after": [{"$node": "Packed1"}]},
                         {"before": [], "after": [{"$node": "Packed2"}]}])",
                     [](auto& c, Root& root) {
                         const auto& list = As<AnimationClipCompressTest>(c).compareList;
                         ASSERT_EQ(list.size(), 2u);
                         ASSERT_EQ(list[0].before.size(), 2u);
                         EXPECT_EQ(list[0].before[1].Get(), NodeObject(root, "Raw2"));
                         ASSERT_EQ(list[0].after.size(), 1u);
                         EXPECT_EQ(list[0].after[0].Get(), NodeObject(root, "Packed1"));
                         EXPECT_TRUE(list[1].before.empty());
                         ASSERT_EQ(list[1].after.size(), 1u);
                         EXPECT_EQ(list[1].after[0].Get(), NodeObject(root, "Packed2"));
                     }}},
         .children = R"([{"name": "Pre", "components": [{"type": "Button"}]},
                         {"name": "Next", "components": [{"type": "Button"}]},
                         {"name": "Before", "components": [{"type": "Button"}]},
                         {"name": "After", "components": [{"type": "Button"}]},
                         {"name": "Raw1", "active": false}, {"name": "Raw2", "active": false},
                         {"name": "Packed1", "active": false}, {"name": "Packed2", "active": false}])"},
        {.type = "TestLoadAllAssetBundle",
         .fields = {Text<TestLoadAllAssetBundle>("scene_config", &TestLoadAllAssetBundle::scene_config, "Scenes.json"),
                    {"defaultScenes", R"(["Island", "Battle"])",
                     [](auto& c, Root&) {
                         EXPECT_EQ(As<TestLoadAllAssetBundle>(c).defaultScenes,
                                   (std::vector<std::string>{"Island", "Battle"}));
                     }},
                    Flag<TestLoadAllAssetBundle>("isRunInstantiate", &TestLoadAllAssetBundle::isRunInstantiate,
                                                 false)}},
        {.type = "MatcapGenerator",
         .fields = {Number<MatcapGenerator>("Size", &MatcapGenerator::Size, 256),
                    Text<MatcapGenerator>("folderPath", &MatcapGenerator::folderPath, "Matcaps/"),
                    Text<MatcapGenerator>("FileName", &MatcapGenerator::FileName, "Chrome"),
                    {"GeneratedTexture", "", {}, "the picture it makes in every late frame"}},
         .siblings = R"({"type": "Camera"})"},
        {.type = "TestSkill",
         .fields = {NodeField<TestSkill>("ShowGroup1", &TestSkill::ShowGroup1, "Group1"),
                    NodeField<TestSkill>("ShowGroup2", &TestSkill::ShowGroup2, "Group2"),
                    NodeField<TestSkill>("SelfRole", &TestSkill::SelfRole, "Hero"),
                    NodesField<TestSkill>("SelfPets", &TestSkill::SelfPets, {"Pet1", "Pet2"}),
                    NodesField<TestSkill>("SelfSummons", &TestSkill::SelfSummons, {"Summon1"}),
                    NodeField<TestSkill>("OtherRole", &TestSkill::OtherRole, "Foe"),
                    NodesField<TestSkill>("OtherPets", &TestSkill::OtherPets, {"FoePet"}),
                    NodesField<TestSkill>("OtherSummons", &TestSkill::OtherSummons, {"FoeSummon1", "FoeSummon2"}),
                    Number<TestSkill>("formationIndex", &TestSkill::formationIndex, 2),
                    Number<TestSkill>("cameraGroupIndex", &TestSkill::cameraGroupIndex, 3),
                    NodeField<TestSkill>("cameraPos", &TestSkill::cameraPos, "Eye")},
         .children = R"([{"name": "Group1"}, {"name": "Group2"}, {"name": "Hero"}, {"name": "Pet1"}, {"name": "Pet2"},
                         {"name": "Summon1"}, {"name": "Foe"}, {"name": "FoePet"}, {"name": "FoeSummon1"},
                         {"name": "FoeSummon2"}, {"name": "Eye"}])"},
        {.type = "SimulateControll"},
    };
}

}  // namespace

ComponentRows PlatformComponentRows() {
    using namespace YarvGame::Device;
    using namespace YarvGame::DevScenes;
    ComponentRows rows{
        {.type = "SDKEventController"},
        {.type = "DebugSetting"},
        {.type = "FPSOnGUI",
         .fields = {{"updateInterval", "0.5",
                     [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<FPSOnGUI>(c).updateInterval, 0.5f); }}}},
        {.type = "GMDebugShowInfo",
         .fields = {{"internalFrame", "3",
                     [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GMDebugShowInfo>(c).internalFrame, 3); }},
                    {"maxShowCount", "4", [](auto& c, Root&) { EXPECT_EQ(As<GMDebugShowInfo>(c).maxShowCount, 4); }},
                    {"width", "300", [](auto& c, Root&) { EXPECT_FLOAT_EQ(As<GMDebugShowInfo>(c).width, 300); }}}},
        {.type = "TestGame",
         .fields = {{"Scene", "1", [](auto& c, Root&) { EXPECT_EQ(int(As<TestGame>(c).Scene), 1); }}}},
        {.type = "TestIsland",
         .fields = {{"MapId", "3", [](auto& c, Root&) { EXPECT_EQ(As<TestIsland>(c).MapId, 3); }},
                    {"ShowCellPos", "true", [](auto& c, Root&) { EXPECT_TRUE(As<TestIsland>(c).ShowCellPos); }}}},
        {.type = "Clock"},
        DynamicResolutionRow(),
        ScreenOrientationControlRow(),
    };
    for (auto& row : DevSceneRows()) rows.push_back(std::move(row));
    return rows;
}

ScriptRows PlatformScriptRows() {
    return {
        {"DeviceTool", {"SetEffectLevel"}},
    };
}

}  // namespace reachable
