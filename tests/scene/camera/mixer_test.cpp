/*
 * Checks how a mixer turns the position of one trigger into weights on the children of a mixing
 * camera. Each zone unit yields a factor from its distance to the trigger, its blend distance and
 * its weight, and the mixer writes that factor to the unit's camera; global units ignore the
 * distance and can be given what the local ones leave. Most tests set up zones, move the trigger
 * and call DoUpdate directly, then read the weights back, while one steps the player to show that
 * the mixer also runs by itself each frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/maths/Curve.h"
#include "engine/physics/Physics.h"
#include "engine/render/VirtualCameras.h"
#include "scene/camera/Mixer.h"

namespace {

using YarvGame::VirtualCamMixer;
using YarvGame::VirtualCamMixerUnit;

// A mixer with its mixing camera, child cameras "Cam0".."Cam2", and zone units under it; the trigger is
// a loose object moved by the tests.
class MixerTest : public ::testing::Test {
protected:
    // Resets the world first, then builds the cameras as children of the object that holds both
    // the mixing camera and the mixer.
    void SetUp() override {
        engine::World::Reset();
        root = engine::SceneObject::Create("Mixer");
        mixing = root->AddComponent<engine::MixingCamera>();
        for (int i = 0; i < 3; ++i)
            cams[i] = engine::SceneObject::Create("Cam" + std::to_string(i), root->transform())
                          ->AddComponent<engine::VirtualCamera>();
        mixer = root->AddComponent<VirtualCamMixer>();
        // The curve ends at 0.8 instead of 1, so a factor at exactly the blend distance is 0.2 and
        // can be told apart from the 0 just beyond it.
        mixer->animationCurve = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 0.8f);
        trigger = engine::SceneObject::Create("Trigger")->transform();
        mixer->Trigger = trigger;
    }
    void TearDown() override { engine::World::Reset(); }

    // A zone: a box of side 2 around `at` showing camera `cam`.
    VirtualCamMixerUnit* Zone(glm::vec3 at, int cam, float blend, float weight, bool global = false) {
        auto* o = engine::SceneObject::Create("Zone", root->transform());
        o->transform()->SetPosition(at);
        // Side 2 puts the surfaces 1 unit from the centre, which the distances in the tests count
        // from.
        o->AddComponent<engine::BoxCollider>()->size = glm::vec3(2.0f);
        auto* u = o->AddComponent<VirtualCamMixerUnit>();
        u->virtualCamera = cams[cam];
        u->blendDistance = blend;
        u->weight = weight;
        u->isGlobal = global;
        return u;
    }
    float W(int cam) const { return mixing->GetWeight(cams[cam]); }

    engine::SceneObject* root = nullptr;
    engine::MixingCamera* mixing = nullptr;
    engine::VirtualCamera* cams[3] = {};
    VirtualCamMixer* mixer = nullptr;
    engine::Transform* trigger = nullptr;
};

// Covers the slots without a child camera too, not just the three in use.
TEST_F(MixerTest, CreationZeroesEverySlot) {
    for (int i = 0; i < engine::MixingCamera::kMaxChildren; ++i) EXPECT_EQ(mixing->GetWeight(i), 0.0f);
}

// The factor is (1 - curve(distance / blend)) times the weight limited to 0..1. At x = 2 the
// distance is 1 of 2, the curve gives 0.4 and the result is 0.6 * 0.5 = 0.3. A blend distance of 0
// makes the zone a plain switch between inside and outside.
TEST_F(MixerTest, FactorFollowsDistanceThroughTheCurve) {
    struct Case {
        const char* name;
        float x;  // trigger position; the box spans -1..1
        float blend;
        float weight;
        float expected;
    } cases[] = {
        {"inside, weight clamped", 0.0f, 2.0f, 1.5f, 1.0f},
        {"distance 1 of 2", 2.0f, 2.0f, 0.5f, 0.6f * 0.5f},
        {"distance exactly b", 3.0f, 2.0f, 0.5f, 0.2f * 0.5f},
        {"just beyond b", 3.01f, 2.0f, 1.0f, 0.0f},
        {"b 0, inside", 0.5f, 0.0f, 0.7f, 0.7f},
        {"b 0, outside", 1.5f, 0.0f, 0.7f, 0.0f},
        {"negative weight", 0.0f, 2.0f, -0.5f, 0.0f},
    };
    // One unit serves all rows, so a weight left over from the row before would show up as a wrong
    // value.
    VirtualCamMixerUnit* unit = Zone({0, 0, 0}, 0, 0.0f, 0.0f);
    for (const Case& c : cases) {
        unit->blendDistance = c.blend;
        unit->weight = c.weight;
        trigger->SetPosition({c.x, 0.0f, 0.0f});
        mixer->DoUpdate();
        EXPECT_NEAR(W(0), c.expected, 1e-5f) << c.name;
    }
}

TEST_F(MixerTest, GlobalUnitGetsWhatTheLocalOnesLeaveAndCanGoNegative) {
    Zone({0, 0, 0}, 0, 0.0f, 0.7f);
    Zone({0, 0, 0}, 1, 0.0f, 0.5f);
    Zone({100, 0, 0}, 2, 0.0f, 1.0f, /*global=*/true);
    mixer->OneMinusGlobalWeight = true;
    mixer->DoUpdate();
    EXPECT_NEAR(W(0), 0.7f, 1e-6f);
    EXPECT_NEAR(W(1), 0.5f, 1e-6f);
    // 1 - (0.7 + 0.5) = -0.2: the remainder is not limited at 0. The unit stands 100 units away,
    // which does not matter for a global one.
    EXPECT_NEAR(W(2), -0.2f, 1e-6f);

    mixer->OneMinusGlobalWeight = false;
    mixer->DoUpdate();
    EXPECT_NEAR(W(2), 1.0f, 1e-6f);
}

TEST_F(MixerTest, WithoutTriggerOnlyGlobalUnitsCountWithTheirFullWeight) {
    Zone({0, 0, 0}, 0, 5.0f, 1.0f);
    Zone({0, 0, 0}, 1, 0.0f, 0.4f, true);
    mixer->Trigger = nullptr;
    // Without a trigger the local sum is 0, so the global unit keeps 1 * 0.4 with the option on or
    // off.
    for (bool oneMinus : {false, true}) {
        mixer->OneMinusGlobalWeight = oneMinus;
        mixer->DoUpdate();
        EXPECT_EQ(W(0), 0.0f);
        EXPECT_NEAR(W(1), 0.4f, 1e-6f);
    }
}

TEST_F(MixerTest, UnitsWithoutCameraOrEnabledColliderAreSkipped) {
    VirtualCamMixerUnit* local = Zone({0, 0, 0}, 0, 1.0f, 1.0f);
    VirtualCamMixerUnit* global = Zone({0, 0, 0}, 1, 0.0f, 1.0f, true);
    // Had this unit still counted, its factor of 1 would leave nothing for the global units.
    local->virtualCamera = nullptr;
    global->virtualCamera = nullptr;
    mixer->OneMinusGlobalWeight = true;
    VirtualCamMixerUnit* other = Zone({0, 0, 0}, 2, 0.0f, 1.0f, true);
    mixer->DoUpdate();
    // The camera-less local unit added nothing to the sum, so the global one keeps all of its weight.
    EXPECT_NEAR(mixing->GetWeight(other->virtualCamera.Get()), 1.0f, 1e-6f);

    auto* zone = Zone({0, 0, 0}, 0, 1.0f, 1.0f);
    zone->sceneObject()->GetComponent<engine::BoxCollider>()->SetEnabled(false);
    mixer->DoUpdate();
    EXPECT_EQ(W(0), 0.0f);
}

TEST_F(MixerTest, TwoUnitsOnOneCameraLeaveTheLaterFactor) {
    Zone({0, 0, 0}, 0, 0.0f, 0.9f);
    Zone({0, 0, 0}, 0, 0.0f, 0.3f);
    mixer->DoUpdate();
    // The weight is assigned, not added or compared: 0.3 replaces the larger 0.9.
    EXPECT_NEAR(W(0), 0.3f, 1e-6f);
}

// Weights are cleared before each pass; without that, the camera of a zone the trigger has left
// would keep its weight of 1.
TEST_F(MixerTest, EachFrameStartsFromZeroSoALeftZoneShowsNothing) {
    Zone({0, 0, 0}, 0, 0.0f, 1.0f);
    engine::Player::Step(0.02f);
    EXPECT_EQ(W(0), 1.0f);
    trigger->SetPosition({10, 0, 0});
    engine::Player::Step(0.02f);
    EXPECT_EQ(W(0), 0.0f);
}

TEST_F(MixerTest, NearestOfSeveralCollidersCountsAndSpheresMeasureFromTheirSurface) {
    VirtualCamMixerUnit* unit = Zone({0, 0, 0}, 0, 4.0f, 1.0f);
    auto* sphere = unit->sceneObject()->AddComponent<engine::SphereCollider>();
    sphere->center = {5, 0, 0};
    sphere->radius = 1.0f;
    trigger->SetPosition({8, 0, 0});  // 7 from the box, 2 from the sphere's surface
    mixer->DoUpdate();
    // The sphere wins with 2 of 4, so the curve gives 0.8 * 0.5 = 0.4 and the factor is 0.6. The
    // box alone, at 7, would lie beyond the blend distance and give 0.
    EXPECT_NEAR(W(0), 1.0f - 0.8f * 0.5f, 1e-5f);
}

}  // namespace
