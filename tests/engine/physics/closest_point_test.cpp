/*
 * Checks closest points and ray hits on box and sphere colliders against distances worked out by
 * hand. Colliders and rays meet through a shared world, so each test empties it before building
 * its scene and again at the end; a box left behind would stand in the way of the next test's
 * rays. The expected distances rest on a new box being one unit wide, with faces half a unit from
 * its centre.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"

namespace {

TEST(Colliders, ClosestPointOfARotatedScaledBoxAndOfASphere) {
    engine::World::Reset();
    auto* o = engine::SceneObject::Create("Box");
    o->transform()->SetPosition({10, 0, 0});
    o->transform()->SetLocalScale({2, 2, 2});
    o->transform()->SetEulerAngles({0, 90, 0});
    auto* box = o->AddComponent<engine::BoxCollider>();  // world half extent 1
    const glm::vec3 near = box->ClosestPoint({10, 0, 5});
    EXPECT_NEAR(near.x, 10.0f, 1e-4f);
    EXPECT_NEAR(near.z, 1.0f, 1e-4f);
    EXPECT_EQ(box->ClosestPoint({10.5f, 0.5f, 0}), glm::vec3(10.5f, 0.5f, 0));  // inside: itself

    auto* s = engine::SceneObject::Create("Sphere");
    s->transform()->SetLocalScale({1, 4, 1});  // the largest axis scales the radius
    auto* sphere = s->AddComponent<engine::SphereCollider>();
    // A radius of 0.5 times the largest scale, 4, gives 2, although z itself is scaled by 1.
    EXPECT_NEAR(sphere->ClosestPoint({0, 0, 9}).z, 2.0f, 1e-5f);
    EXPECT_EQ(sphere->ClosestPoint({0, 1, 0}), glm::vec3(0, 1, 0));
    engine::World::Reset();
}

}  // namespace

namespace {

TEST(Colliders, RaycastAllMeetsEveryColliderWithinReachAndRaycastTheNearest) {
    engine::World::Reset();
    for (float z : {3.0f, 8.0f, 20.0f}) {
        auto* o = engine::SceneObject::Create("At" + std::to_string(int(z)));
        o->transform()->SetPosition({0, 0, z});
        o->AddComponent<engine::BoxCollider>();
    }
    engine::SceneObject::Create("Aside")->AddComponent<engine::SphereCollider>()->transform()->SetPosition({5, 0, 5});
    // The direction has length 2, yet distances are expected in world units: 2.5 for the first
    // box, not 1.25.
    const engine::Ray ray{{0, 0, 0}, {0, 0, 2}};
    // The near faces stand at 2.5, 7.5 and 19.5, so a reach of 10 leaves out the third box.
    const auto hits = engine::Physics::RaycastAll(ray, 10.0f);
    ASSERT_EQ(hits.size(), 2u);
    // Sorted here because the test does not count on hits coming in order of distance.
    float distances[2] = {hits[0].distance, hits[1].distance};
    std::sort(std::begin(distances), std::end(distances));
    EXPECT_NEAR(distances[0], 2.5f, 1e-4f);
    EXPECT_NEAR(distances[1], 7.5f, 1e-4f);
    engine::RaycastHit nearest;
    ASSERT_TRUE(engine::Physics::Raycast(ray, nearest, 10.0f));
    EXPECT_NEAR(nearest.distance, 2.5f, 1e-4f);
    engine::World::Reset();
}

TEST(Colliders, RaysFindBoxesThatCameIntoTheirWaySinceTheLastRay) {
    using Bring = std::function<void(engine::Transform * parent, engine::BoxCollider * box)>;
    struct Case {
        const char* what;
        // Out of the way of a ray from the origin toward +z until brought to (0, 0, 10).
        glm::vec3 parentAt;
        // Local to the parent: parent x 5 and box x 0 put the box at world x 5.
        glm::vec3 boxAt;
        Bring bring;
    };
    const Case cases[] = {
        {"moved itself",
         {0, 0, 0},
         {5, 0, 10},
         [](auto*, auto* box) {
             box->transform()->SetPosition({0, 0, 10});
         }},
        {"moved with its parent",
         {5, 0, 0},
         {0, 0, 10},
         [](auto* parent, auto*) {
             parent->SetPosition({0, 0, 0});
         }},
        {"grown",
         {0, 0, 0},
         {2, 0, 10},
         [](auto*, auto* box) {
             // Centred at x = 2 and 6 wide, the box now spans x from -1 to 5 and so covers the ray
             // at 0.
             box->size = {6, 1, 1};
         }},
        {"centre moved",
         {0, 0, 0},
         {3, 0, 10},
         [](auto*, auto* box) {
             box->center = {-3, 0, 0};
         }},
        {"given another parent",
         {5, 0, 0},
         {0, 0, 10},
         [](auto*, auto* box) {
             // False keeps the local position, so under a parent at the origin the box lands at
             // (0, 0, 10).
             box->transform()->SetParent(engine::SceneObject::Create("Other")->transform(), false);
         }},
    };
    for (const Case& c : cases) {
        engine::World::Reset();
        auto* parent = engine::SceneObject::Create("Parent");
        parent->transform()->SetPosition(c.parentAt);
        auto* o = engine::SceneObject::Create("Box", parent->transform());
        o->transform()->SetLocalPosition(c.boxAt);
        auto* box = o->AddComponent<engine::BoxCollider>();
        const engine::Ray ray{{0, 0, 0}, {0, 0, 1}};
        engine::RaycastHit hit;
        // This first ray must miss and must come before the change: a box layout remembered from
        // it would make the second ray miss too.
        ASSERT_FALSE(engine::Physics::Raycast(ray, hit)) << c.what;
        c.bring(parent->transform(), box);
        ASSERT_TRUE(engine::Physics::Raycast(ray, hit)) << c.what;
        EXPECT_NEAR(hit.distance, 9.5f, 1e-4f) << c.what;
        EXPECT_EQ(engine::Physics::RaycastAll(ray).size(), 1u) << c.what;
    }
    engine::World::Reset();
}

}  // namespace
