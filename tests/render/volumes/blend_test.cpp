/*
 * Registers volumes with known weights and priorities, runs the managers' Blend and compares the
 * static accumulators it fills with sums worked out by hand. Blend goes from the highest priority
 * down and copies a volume's use and override flags into its blocks. GetVolumeParameter picks a
 * block by those copied flags, so the tests call it after Blend. Managers and accumulators are
 * reached through static access, so a volume still registered from one test would count in the
 * next. The later tests cover list order, weights, colours and the list of blocks a volume keeps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/render/volumes/VolumeFixture.h"

namespace volumetest {
namespace {

using ::testing::FloatNear;

// The distances and weights in the table are all positive, so a blend cannot produce -7; finding
// it afterwards means the accumulator was left alone. The cases that do blend also show that the
// old value does not leak into the sum.
constexpr float kBefore = -7.0f;  // what the accumulator held before the blend

// A member may be called override because the word is special only after a member function's
// declarator.
struct Vol {
    float distance;
    float weight;
    bool use = true;
    bool override = true;
};

struct BlendCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<Vol> topFirst;  // from the top (highest priority) down
    float blended;              // kBefore when no blend ran
    int picked;                 // index in topFirst of the block GetVolumeParameter gives, -1 none
};

class BlendTable : public VolumeFixture, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTable, BlendsAndPicksFromTheTopDown) {
    const BlendCase& c = GetParam();
    std::vector<LightSettingVolume*> made;
    for (size_t i = 0; i < c.topFirst.size(); ++i) {
        const Vol& v = c.topFirst[i];
        // Priority falls with the index: the first entry gets 100, the second 99. Pushing in the
        // same order keeps made[i] paired with topFirst[i], which the picked index relies on.
        made.push_back(ShadowVolume(v.distance, v.weight, int32_t(100 - i), 0, v.use, v.override));
    }
    EnvironmentShadowParam::tempShadowDistance = kBefore;
    LightManager::Instance().Blend(1);
    EXPECT_THAT(EnvironmentShadowParam::tempShadowDistance, FloatNear(c.blended, 1e-4f));
    auto* picked = LightManager::Instance().GetVolumeParameter<EnvironmentShadowParam>(nullptr, 1);
    EXPECT_EQ(picked, c.picked < 0 ? nullptr : &made[size_t(c.picked)]->shadowParameter);
}

// Two half weights give 55, not 60: the top takes 0.5, and the next one's share is the 0.5 left
// times its weight squared, 0.5 * 0.25 = 0.125. An overriding block that is off still ends the
// walk at full weight, so nothing is written or picked, yet at half weight it takes no share and
// the lower volume gives its whole 40. A block that does not override is passed over even at full
// weight.
INSTANTIATE_TEST_SUITE_P(
    Volumes, BlendTable,
    ::testing::Values(BlendCase{"TopHalfNextFull", {{100, 0.5f}, {40, 1.0f}}, 100 * 0.5f + 40 * 0.5f, 0},
                      BlendCase{"TopHalfNextHalf", {{100, 0.5f}, {40, 0.5f}}, 100 * 0.5f + 40 * 0.125f, 0},
                      BlendCase{"TopFullAloneDecides", {{100, 1.0f}, {40, 1.0f}}, 100, 0},
                      BlendCase{"TopOverridingOffAtFull", {{100, 1.0f, false}, {40, 1.0f}}, kBefore, -1},
                      BlendCase{"TopOverridingOffAtHalfPassesOn", {{100, 0.5f, false}, {40, 1.0f}}, 40, 1},
                      BlendCase{"TopNotOverriding", {{100, 1.0f, true, false}, {40, 1.0f}}, 40, 1},
                      BlendCase{"NothingEnabled", {{100, 1.0f, false}, {40, 1.0f, false}}, kBefore, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VolumeFixture, AVolumeEnabledTwiceIsBlendedTwice) {
    LightSettingVolume* v = ShadowVolume(100, 1.0f);
    LightManager::Instance().Register(v);  // no check for duplicates
    // Both entries are the same volume, so this one call changes the weight of both. The first
    // then gives 50 and the second 100 * 0.5 * 0.25 = 12.5.
    v->set_weight(0.5f);
    ASSERT_EQ(LightManager::Instance().environmentVolumeList().size(), 2u);
    LightManager::Instance().Blend(1);
    EXPECT_FLOAT_EQ(EnvironmentShadowParam::tempShadowDistance, 50.0f + 100.0f * 0.5f * 0.25f);
}

TEST_F(VolumeFixture, MasksSelectVolumesAndTheSceneViewSeesAll) {
    ShadowVolume(40, 1.0f, 1, 0);
    LightSettingVolume* other = ShadowVolume(100, 1.0f, 5, 3);  // top, but on layer 3
    LightManager::Instance().Blend(1 << 0);
    EXPECT_FLOAT_EQ(EnvironmentShadowParam::tempShadowDistance, 40.0f);
    LightManager::Instance().Blend(1 << 3);
    EXPECT_FLOAT_EQ(EnvironmentShadowParam::tempShadowDistance, 100.0f);

    engine::SceneObject* go = engine::SceneObject::Create("scene view");
    auto* sceneView = go->AddComponent<engine::Camera>();
    sceneView->cameraType = engine::CameraType::SceneView;
    // A scene view camera is not held to the mask, so even mask 0 finds the top volume on layer 3.
    // With no camera the same mask matches nothing.
    EXPECT_EQ(LightManager::Instance().GetVolumeParameter<EnvironmentShadowParam>(sceneView, 0),
              &other->shadowParameter);
    EXPECT_EQ(LightManager::Instance().GetVolumeParameter<EnvironmentShadowParam>(nullptr, 0), nullptr);
}

TEST_F(VolumeFixture, FlagsCountAtTheNextBlendWeightsAtOnce) {
    LightSettingVolume* v = ShadowVolume(100, 1.0f);
    LightManager::Instance().Blend(1);
    v->useShadow = false;
    // Still the flags the last blend copied in.
    EXPECT_EQ(LightManager::Instance().GetVolumeParameter<EnvironmentShadowParam>(nullptr, 1), &v->shadowParameter);
    // set_weight writes through to the block, so the new weight shows without a blend, unlike the
    // flag above.
    v->set_weight(0.25f);
    EXPECT_FLOAT_EQ(v->shadowParameter.weight, 0.25f);
    LightManager::Instance().Blend(1);
    EXPECT_EQ(LightManager::Instance().GetVolumeParameter<EnvironmentShadowParam>(nullptr, 1), nullptr);
}

TEST_F(VolumeFixture, EnablingListsAtWeightOneAndDisablingUnlists) {
    LightSettingVolume* v = ShadowVolume(100, 0.3f);
    v->SetEnabled(false);
    EXPECT_TRUE(LightManager::Instance().environmentVolumeList().empty());
    // Enabling sets the weight back to 1 on the volume and its block, so the 0.3 is lost. Whoever
    // wants another weight has to set it after enabling.
    v->SetEnabled(true);
    EXPECT_FLOAT_EQ(v->weight(), 1.0f);
    EXPECT_FLOAT_EQ(v->shadowParameter.weight, 1.0f);
    EXPECT_EQ(LightManager::Instance().GetTopVolume(), v);
}

// The list runs from the lowest priority to the highest, so the top volume is its last element.
// Raising c from 0 to 9 moves it from the front to the end.
TEST_F(VolumeFixture, PriorityKeepsTheListSortedAndEqualPrioritiesInOrder) {
    LightSettingVolume* a = ShadowVolume(1, 1.0f);
    LightSettingVolume* b = ShadowVolume(2, 1.0f);
    LightSettingVolume* c = ShadowVolume(3, 1.0f);
    EXPECT_EQ(LightManager::Instance().environmentVolumeList(), (std::vector<LightSettingVolume*>{a, b, c}));
    c->set_proprity(0);
    a->set_proprity(1);  // re-sorting leaves equal priorities as they were
    EXPECT_EQ(LightManager::Instance().environmentVolumeList(), (std::vector<LightSettingVolume*>{c, a, b}));
    c->set_proprity(9);
    EXPECT_EQ(LightManager::Instance().GetTopVolume(), c);
    EXPECT_EQ(LightManager::Instance().environmentVolumeList(), (std::vector<LightSettingVolume*>{a, b, c}));
}

TEST_F(VolumeFixture, CharacterColoursBlendInLinearSpaceByName) {
    auto* go = engine::SceneObject::Create("env");
    auto* top = go->AddComponent<EnvironmentVolume>();
    top->useCharacterColor = true;
    top->characterColorParameter.colorSettings = {{"_RimColor", {0.5f, 0.5f, 0.5f, 0.8f}}, {"", {1, 1, 1, 1}}};
    top->set_proprity(5);
    top->set_weight(0.5f);
    auto* low = engine::SceneObject::Create("env2")->AddComponent<EnvironmentVolume>();
    low->useCharacterColor = true;
    low->characterColorParameter.colorSettings = {{"_RimColor", {1.0f, 0.0f, 0.0f, 1.0f}},
                                                  {"_CharacterAmbientColor", {1.0f, 1.0f, 1.0f, 1.0f}}};
    EnvManager::Instance().Blend(1);
    auto& table = EnvironmentCharacterColorParam::tempValueDict();
    const glm::vec4* rim = table.Find("_RimColor");
    ASSERT_NE(rim, nullptr);
    // Colour channels go from gamma to linear before weighting, alpha does not. Gamma 0.5 becomes
    // 0.2140 and half of that 0.1070, so red ends near 0.6070, while alpha is 0.8 * 0.5 + 1.0 *
    // 0.5 = 0.9.
    const float half = GammaToLinear(0.5f) * 0.5f;
    EXPECT_NEAR(GammaToLinear(0.5f), 0.2140f, 1e-4f);
    EXPECT_NEAR(rim->r, half + 1.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(rim->g, half, 1e-5f);
    EXPECT_NEAR(rim->a, 0.8f * 0.5f + 0.5f, 1e-5f);
    const glm::vec4* ambient = table.Find("_CharacterAmbientColor");
    ASSERT_NE(ambient, nullptr);
    // The top volume does not name this colour, yet the lower one still gets just the 0.5 left
    // over; the sum is not scaled back up to full weight.
    EXPECT_NEAR(ambient->r, 0.5f, 1e-5f);
    EXPECT_EQ(table.size(), 2u);  // empty names take no entry
}

// A lone volume at half weight yields half its values, with nothing filling the rest. Bounces come
// to 3 * 0.5 = 1.5, of which the integer keeps 1, and the sky colour's alpha is halved too.
TEST_F(VolumeFixture, LightingBlendsValuesAndTruncatesBounces) {
    auto* v = engine::SceneObject::Create("light")->AddComponent<LightSettingVolume>();
    v->openLight = true;
    v->lightingParameter.lightParam.bounces = 3;
    v->lightingParameter.lightParam.intensityMultiplier = 2.0f;
    v->lightingParameter.lightParam.skyColor = {1.0f, 0.5f, 0.25f, 1.0f};
    v->set_weight(0.5f);
    LightManager::Instance().Blend(1);
    const LightSetting& t = EnviromentLightingParameter::tempLightParam;
    EXPECT_EQ(t.bounces, 1);
    EXPECT_FLOAT_EQ(t.intensityMultiplier, 1.0f);
    EXPECT_EQ(t.skyColor, glm::vec4(0.5f, 0.25f, 0.125f, 0.5f));
}

TEST_F(VolumeFixture, BlocksAreListedInFieldOrderOnceEach) {
    auto* v = engine::SceneObject::Create("light")->AddComponent<LightSettingVolume>();
    // Fills the list before the call that is checked; if a second call appended again, the size
    // would be 10.
    v->GetParameterList();
    const auto& list = v->GetParameterList();
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0], &v->fogParameter);
    EXPECT_EQ(list[4], &v->ssprParam);
    EXPECT_EQ(v->GetParameter<EnvironmentSSPRParam>(), &v->ssprParam);
    // A copy lists its own blocks.
    auto copy = v->Clone();
    // The list was already filled when the volume was cloned, so carrying its pointers over would
    // leave the copy pointing at v's blocks.
    auto* c = static_cast<LightSettingVolume*>(copy.get());
    EXPECT_EQ(c->GetParameterList()[0], &c->fogParameter);
}

}  // namespace
}  // namespace volumetest
