/*
 * Checks cubes that are run by one component each, the manager that switches them between
 * breathing and collapsing, and the controller that puts a picture on their faces. The manager
 * finds its cubes in a template on the first frame and files them under grid keys; a mode then
 * starts at the start cube and spreads to neighbours with time. Tests set the manager's fields
 * before that first frame, step the player at 1/30 s and read the cubes back by key. The grid,
 * shuffle and weight rules are tested without stepping frames.
 */
#include <gtest/gtest.h>

#include <memory>

#include "actor/gacha/GachaCube.h"
#include "actor/gacha/GachaMaterialController.h"
#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioEvents.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "tests/support/ManualClock.h"
#include "tests/support/ScriptSurface.h"

using engine::SceneObject;
using namespace YarvGame::Gacha;

namespace {

constexpr float kFrame = 1.0f / 30.0f;

TEST(GachaCubeRules, GridKeysStepsAndStartCube) {
    // Each coordinate is shifted by 4.5 and rounded: -3.5 gives 1 and 3.5 gives 8. Since a half
    // goes to the even number, 0 and -0.5 both end at 4, so two cubes that close would share a
    // key.
    EXPECT_EQ(CubeGridKey({-3.5f, 3.5f, 0.5f}), glm::ivec3(1, 8, 5));
    EXPECT_EQ(CubeGridKey({0.0f, -0.5f, 2.5f}), glm::ivec3(4, 4, 7));  // 4.5 rounds to even

    // Each axis that is not 0 gives one unit step towards 0, whatever its distance: 3.5 gives a
    // single -1.
    CubeSteps steps = CubeStepsToCentre({0.5f, -0.5f, 3.5f});
    EXPECT_EQ(std::vector<glm::ivec3>(steps.begin(), steps.end()),
              (std::vector<glm::ivec3>{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}));
    EXPECT_TRUE(CubeStepsToCentre({0, 0, 0}).empty());

    GachaCubeManager manager;
    struct {
        glm::vec3 original;
        glm::ivec3 start;
    } starts[] = {{{0, 2, 3}, {8, 8, 8}}, {{3.9f, 8, 8}, {3, 8, 8}}, {{8, 8, 8}, {8, 8, 8}}};
    // Fractions are cut off, not rounded, so 3.9 selects 3. In the case with a 0 the whole key
    // falls back to {8, 8, 8}, and the 2 and 3 beside it are not kept.
    for (const auto& s : starts) {
        manager.originalCube = s.original;
        EXPECT_EQ(manager.StartCube(), s.start);
    }
}

TEST(GachaCubeRules, ShuffleAndWeightedPicksDrawFromTheSeededSource) {
    engine::Random::InitState(7);
    for (int i = 0; i < 20; ++i) {
        std::vector<int> two{1, 2};
        RandomList(two);
        // A list of two comes back swapped in each round, where a plain shuffle would leave it
        // unchanged about half the time.
        EXPECT_EQ(two, (std::vector<int>{2, 1}));
        std::vector<int> one{5};
        RandomList(one);
        EXPECT_EQ(one, std::vector<int>{5});
    }
    int first = 0;
    for (int i = 0; i < 4000; ++i) {
        // An entry of weight 0 must not be picked, even though it comes first.
        EXPECT_EQ(PickByWeight({0, 5}), 1);
        if (PickByWeight({3, 1}) == 0) ++first;
    }
    // Weights 3 and 1 give the first entry 3/4 of the picks. Over 4000 draws the usual spread is
    // about 0.007, so 0.03 is a wide margin.
    EXPECT_NEAR(first / 4000.0, 0.75, 0.03);
    // An empty list yields -1, which must not be used as an index.
    EXPECT_EQ(PickByWeight({}), -1);
}

class GachaCubeTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }

    // The small margin stops rounding in the sum from adding a frame: 0.1 s gives three steps, not
    // four.
    void Frames(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += kFrame) engine::Player::Step(kFrame);
    }
    // A cube template whose layer 1 holds a line of cubes along x (y = z = 0, one step toward the centre each).
    SceneObject* LineTemplate(std::vector<float> xs) {
        SceneObject* quorin = SceneObject::CreateTemplate("Quorin");
        SceneObject* root = SceneObject::Create("Root", quorin->transform());
        SceneObject* cube = SceneObject::Create("Pre_MagicCube_03", root->transform());
        SceneObject* layer = SceneObject::Create("BOX_mofang_TEST_01", cube->transform());
        // With y and z at 0 the keys are {x + 4.5, 4, 4}, so a cube at 3.5 is found under {8, 4,
        // 4}.
        for (float x : xs) SceneObject::Create("c", layer->transform())->transform()->SetLocalPosition({x, 0, 0});
        return quorin;
    }
    // The template must be set before the first step, as that is when the cubes are collected.
    GachaCubeManager* Manager(SceneObject* quorin) {
        auto* m = SceneObject::Create("Gacha")->AddComponent<GachaCubeManager>();
        m->quorin = quorin;
        return m;
    }
    testsupport::ScopedManualClock clock;
};

TEST_F(GachaCubeTest, BreathingDurationsAndTheFlatDefaultCurve) {
    auto* cube = SceneObject::Create("c")->AddComponent<GachaCube>();
    struct {
        float given, kept;
    } durations[] = {{1.0f, 2.0f}, {0.5f, 1.0f}, {1.5f, 1.5f}};
    // Durations of 0.5 and 1 are doubled, while 1.5 is kept as given.
    for (const auto& d : durations) {
        cube->SetCubeParameter({}, {}, d.given);
        EXPECT_FLOAT_EQ(cube->animatorTime, d.kept);
    }
    // No weights: the flat curve stays, so a stop ends the breathing on the next frame.
    cube->SetCubeState(CubeState::ACTIVATED);
    Frames(0.5f);
    EXPECT_EQ(cube->transform()->localScale(), glm::vec3(1.0f));
    cube->isActivatedStop = true;
    engine::Player::Step(kFrame);
    EXPECT_EQ(cube->curState, CubeState::SWITCHOVER);

    // A curve that never returns to 1 keeps breathing despite the stop.
    auto* wavy = SceneObject::Create("w")->AddComponent<GachaCube>();
    // The curve runs from 0.5 to 0.8, so the size is at no time 1, the point at which a stop could
    // take effect.
    wavy->SetCubeParameter({engine::AnimationCurve::Linear(0, 0.5f, 1, 0.8f)}, {1}, 1.0f);
    wavy->SetCubeState(CubeState::ACTIVATED);
    Frames(0.1f);
    wavy->isActivatedStop = true;
    Frames(1.0f);
    EXPECT_EQ(wavy->curState, CubeState::ACTIVATED);
    EXPECT_LT(wavy->transform()->localScale().x, 0.81f);
}

TEST_F(GachaCubeTest, DistanceModeScalesByTheReferenceAndAZeroScaleShowsWhole) {
    SceneObject* reference = SceneObject::Create("ref");
    auto* cube = SceneObject::Create("c")->AddComponent<GachaCube>();
    // The state is set before a reference is given. That works because no frame runs until the
    // parameters are in place.
    cube->SetCubeState(CubeState::DISTANCEACTIVATED);
    struct {
        glm::vec3 at;
        float param;
        float size;
    } cases[] = {{{5, 0, 0}, 1.0f, 0.5f}, {{30, 0, 0}, 1.0f, 1.0f}, {{0, 0, 0}, 0.0f, 1.0f}, {{3, 0, 0}, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        cube->SetCubeParameter({}, {}, 1.0f, reference, c.param);
        cube->transform()->SetPosition(c.at);
        engine::Player::Step(kFrame);
        EXPECT_FLOAT_EQ(cube->transform()->localScale().x, c.size) << c.at.x << " " << c.param;
    }
}

TEST_F(GachaCubeTest, BreathingStartsAtTheStartCubeAndSpreadsAfterTheTriggerTime) {
    GachaCubeManager* m = Manager(LineTemplate({3.5f, 2.5f, 1.5f}));
    m->originalCube = {8, 4, 4};
    m->awaitTriggerTime = 1.0f;
    engine::Player::Step(kFrame);
    ASSERT_EQ(m->cubeCount(), 3u);
    EXPECT_EQ(m->CubeAt({8, 4, 4})->curState, CubeState::ACTIVATED);
    EXPECT_EQ(m->CubeAt({7, 4, 4})->curState, CubeState::NONACTIVATED);
    // This is just past the first trigger at 1 s and well short of a second one, so the breathing
    // has reached one neighbour but not the next.
    Frames(1.05f);
    EXPECT_EQ(m->CubeAt({7, 4, 4})->curState, CubeState::ACTIVATED);
    EXPECT_EQ(m->CubeAt({6, 4, 4})->curState, CubeState::NONACTIVATED);

    // Asking for the mode already running does nothing.
    m->OnClickAwait();
    EXPECT_EQ(m->curMethod, CubeMethod::AWAIT);
    // The second request arrives while the first still waits for the breathing to stop, and it
    // must not hold up the change.
    m->OnClickCollapse();
    m->OnClickCollapse();
    Frames(2.1f);  // the stop takes the breathing duration (1 becomes 2)
    EXPECT_EQ(m->curMethod, CubeMethod::COLLAPSE);
}

TEST_F(GachaCubeTest, ACollapseChainEndsCollapsedAndTheReturnComesHome) {
    GachaCubeManager* m = Manager(LineTemplate({3.5f, 2.5f, 1.5f, 0.5f}));
    // Set before the first frame, so the manager starts out collapsing without a breathing phase
    // to stop first.
    m->curMethod = CubeMethod::COLLAPSE;
    m->collapseSpeed = 5.0f;
    // Equal ends make the random delays fixed, which the timed checks below depend on.
    m->triggerTimeInterval = {0.1f, 0.1f};
    m->thirdLayerTimeInterval = {0.2f, 0.2f};
    m->originalCube = {8, 4, 4};
    engine::Player::Step(kFrame);
    m->OnClickCollapse();  // already collapsing
    Frames(3.0f);
    for (int x = 5; x <= 8; ++x) {
        GachaCube* cube = m->CubeAt({x, 4, 4});
        EXPECT_EQ(cube->curState, CubeState::COLLAPSEOVER) << x;
        EXPECT_EQ(cube->transform()->localScale(), glm::vec3(0.0f));
    }
    // The outer cube moves one unit inwards, from 3.5 to 2.5. The innermost one, at 0.5, ends at
    // 0, as a full step would carry it past the centre.
    EXPECT_EQ(m->CubeAt({8, 4, 4})->transform()->localPosition(), glm::vec3(2.5f, 0, 0));
    EXPECT_EQ(m->CubeAt({5, 4, 4})->transform()->localPosition(), glm::vec3(0.0f));

    m->OnClickAwait();
    // The sum is 0.7 s, so at 0.6 s the cubes are home at full size but still idle.
    Frames(0.6f);  // the return lands before the breathing resumes (0.2 + 5 x 0.1 s)
    for (int x = 5; x <= 8; ++x) {
        GachaCube* cube = m->CubeAt({x, 4, 4});
        EXPECT_EQ(cube->curState, CubeState::SWITCHOVER) << x;
        EXPECT_EQ(cube->transform()->localPosition(), cube->originalPosition);
        EXPECT_EQ(cube->transform()->localScale(), glm::vec3(1.0f));
    }
    // Now 0.8 s have passed. Breathing begins again at the start cube alone, and its neighbour has
    // to wait for the trigger time as it did at first.
    Frames(0.2f);
    EXPECT_EQ(m->curMethod, CubeMethod::AWAIT);
    EXPECT_EQ(m->CubeAt({8, 4, 4})->curState, CubeState::ACTIVATED);
    EXPECT_EQ(m->CubeAt({7, 4, 4})->curState, CubeState::NONACTIVATED);
}

TEST_F(GachaCubeTest, TheFacePictureGoesOnActiveFrontRenderersOfTheFirstLayerOnly) {
    auto shader = engine::Shader::Create("face", {});
    shader->AddTexture("_MainTex");
    auto plain = engine::Shader::Create("plain", {});
    auto texture = std::make_unique<engine::Texture>("pic", std::vector<uint8_t>{});

    SceneObject* holder = SceneObject::Create("holder");
    auto* controller = holder->AddComponent<GachaMaterialController>();
    SceneObject* layer1 = SceneObject::Create("BOX_mofang_TEST_01", holder->transform());
    SceneObject* layer2 = SceneObject::Create("BOX_mofang_TEST_02", holder->transform());
    // The renderers hold just handles, so this list owns the materials and has to live until the
    // last check. Every face gets its own material; with a shared one, a picture set on one face
    // would show on the others.
    std::vector<std::unique_ptr<engine::Material>> materials;
    auto face = [&](const char* name, SceneObject* parent, const engine::Shader* s) {
        auto* r = SceneObject::Create(name, parent->transform())->AddComponent<engine::MeshRenderer>();
        materials.push_back(engine::Material::Create(name, s));
        r->sharedMaterials = {engine::Handle<engine::Material>(materials.back().get())};
        return r;
    };
    engine::MeshRenderer* front = face("c_FRONT", layer1, shader.get());
    engine::MeshRenderer* back = face("c_BACK", layer1, shader.get());
    engine::MeshRenderer* hidden = face("h_FRONT", layer1, shader.get());
    // Must come before SetTexture, which skips faces that are inactive at the time of the call.
    hidden->sceneObject()->SetActive(false);
    engine::MeshRenderer* other = face("o_FRONT", layer2, shader.get());
    engine::MeshRenderer* noSlot = face("n_FRONT", layer1, plain.get());

    controller->SetTexture(texture.get());
    auto shown = [](engine::MeshRenderer* r) { return r->sharedMaterials[0]->GetTexture("_MainTex"); };
    EXPECT_EQ(shown(front), texture.get());
    EXPECT_EQ(shown(back), nullptr);
    EXPECT_EQ(shown(hidden), nullptr);
    EXPECT_EQ(shown(other), nullptr);
    // A shader without the slot is passed over, and the slot is not added to its material.
    EXPECT_FALSE(noSlot->sharedMaterials[0]->HasProperty("_MainTex"));

    // Hiding goes further than the picture does: it also covers front faces of the second layer.
    // Back faces stay as they are.
    controller->IsShowBillboardFace(false);
    EXPECT_FALSE(front->sceneObject()->activeSelf());
    EXPECT_FALSE(other->sceneObject()->activeSelf());
    EXPECT_TRUE(back->sceneObject()->activeSelf());
    controller->IsShowBillboardFace(true);
    // Showing switches on this face too, although it was inactive before the hide. The earlier
    // state of a face is not remembered.
    EXPECT_TRUE(hidden->sceneObject()->activeSelf());
}

// An empty result means that the names scripts call on the controller were found.
TEST(GachaScriptSurface, TheFaceControllerIsPublished) {
    EXPECT_EQ(testsupport::CheckSurface(R"lua({
        {"GachaMaterialController", {"ChangeSprite", "SetTexture", "IsShowBillboardFace"}},
    })lua"),
              "");
}

}  // namespace
