#include <gtest/gtest.h>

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
    EXPECT_NEAR(sphere->ClosestPoint({0, 0, 9}).z, 2.0f, 1e-5f);
    EXPECT_EQ(sphere->ClosestPoint({0, 1, 0}), glm::vec3(0, 1, 0));
    engine::World::Reset();
}

}  // namespace
