/*
 * Checks closest points on colliders and the reach of raycasts, in world space after position,
 * rotation and scale have been applied. There is no fixture, so a test empties the shared World at
 * its start and end; a collider left over could be hit by the next test's ray.
 */
#include <gtest/gtest.h>

#include <algorithm>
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
    // A radius of 0.5 times the largest scale, 4, gives a world radius of 2.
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
    // The direction has length 2, but distances come out in world units: the box at z = 3 has its
    // near face at 2.5. The box at 20 starts at 19.5, past the reach of 10.
    const engine::Ray ray{{0, 0, 0}, {0, 0, 2}};
    const auto hits = engine::Physics::RaycastAll(ray, 10.0f);
    ASSERT_EQ(hits.size(), 2u);
    float distances[2] = {hits[0].distance, hits[1].distance};
    // Sorted so that the checks do not depend on the order in which hits are returned.
    std::sort(std::begin(distances), std::end(distances));
    EXPECT_NEAR(distances[0], 2.5f, 1e-4f);
    EXPECT_NEAR(distances[1], 7.5f, 1e-4f);
    engine::RaycastHit nearest;
    ASSERT_TRUE(engine::Physics::Raycast(ray, nearest, 10.0f));
    EXPECT_NEAR(nearest.distance, 2.5f, 1e-4f);
    engine::World::Reset();
}

}  // namespace
