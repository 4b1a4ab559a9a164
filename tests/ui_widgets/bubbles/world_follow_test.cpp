// World-following interface: placing screen elements over world objects, world-space followers and
// billboards, the constant-size life bar and the hexagonal cells.

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "tests/ui_widgets/bubbles/BubbleFixture.h"
#include "ui_widgets/bubbles/WorldFollow.h"

namespace {

using engine::SceneObject;
using namespace YarvGame::UI;

class WorldFollowTest : public bubbletest::BubbleTest {};

// The expected local scale is distance^0.4 * 0.003 divided by the parent's scale. At 100 units
// that is 6.31 * 0.003 = 0.0189, and at 1000 units 15.85 * 0.003 = 0.0475. Under a half-scaled
// parent it doubles, and a zero parent scale is replaced by 0.001 so that the division stays
// finite.
TEST_F(WorldFollowTest, TheLifeBarKeepsItsSizeOnScreenWhateverItsDistanceAndParents) {
    struct Case {
        const char* what;
        float distance;
        float parentScale;
        bool mirror;
        float expect;
    };
    const float at100 = std::pow(100.0f, 0.4f) * 0.003f;
    for (const Case& c :
         {Case{"100 units", 100, 1, false, 0.01893f}, Case{"1000 units", 1000, 1, false, 0.04755f},
          Case{"under a half-scaled parent", 100, 0.5f, false, 2 * at100},
          Case{"under a zero-scaled parent", 100, 0, false, at100 / 0.001f}, Case{"mirrored", 100, 1, true, at100}}) {
        SCOPED_TRACE(c.what);
        SceneObject* parent = SceneObject::Create("Actor");
        parent->transform()->SetLocalScale(glm::vec3(c.parentScale));
        SceneObject* bar = SceneObject::Create("Bar", parent->transform());
        auto* follow = bar->AddComponent<HpBarFollow3DSceneObject>();
        follow->Mirror = c.mirror;
        parent->transform()->SetPosition({0, 0, c.distance});
        // The camera is turned but stays at the origin, so the distance is unchanged while the bar
        // must take on a rotation other than the identity.
        PlaceCamera({0, 0, 0}, glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0)));
        Frame();
        const glm::vec3 s = bar->transform()->localScale();
        // The tolerance is relative because the expected values run from about 0.019 to about 19.
        // The sign is checked separately, since mirroring negates x alone.
        EXPECT_NEAR(std::abs(s.x), c.expect, c.expect * 1e-3f);
        EXPECT_EQ(s.x < 0, c.mirror);
        EXPECT_NEAR(s.y, c.expect, c.expect * 1e-3f);
        EXPECT_GT(s.z, 0);
        const glm::quat r = bar->transform()->rotation();
        // A quaternion and its negation describe the same rotation, so the absolute value of the
        // dot product is compared with 1.
        EXPECT_NEAR(std::abs(glm::dot(r, camera->transform()->rotation())), 1.0f, 1e-4f) << "parallel to the screen";
        engine::DestroyImmediate(parent);
    }
}

TEST_F(WorldFollowTest, ScreenElementsFollowThroughTheCamerasAndDeleteOnScaledTime) {
    SceneObject* target = SceneObject::Create("Target");
    target->transform()->SetPosition({0, 0, 10});
    SceneObject* holder = SceneObject::Create("Holder");
    // The holder's depth of 7 makes local z and world z differ, so the check for a local z of 0
    // cannot pass by accident.
    holder->transform()->SetPosition({0, 0, 7});
    SceneObject* element = SceneObject::Create("Bar", holder->transform());
    auto* bar = element->AddComponent<HPBarFollow>();
    bar->FollowSceneObject = engine::Handle<SceneObject>(target);
    bar->followOffset = {0, 1, 0};
    bar->ForceUpdate();
    // No UI root here: the raw screen point is the world position, then the local z goes to 0.
    const glm::vec3 screen = camera->WorldToScreenPoint({0, 1, 10});
    EXPECT_NEAR(element->transform()->position().x, screen.x, 1e-3f);
    EXPECT_NEAR(element->transform()->position().y, screen.y, 1e-3f);
    EXPECT_EQ(element->transform()->localPosition().z, 0.0f);

    bar->Delete();
    // The handle turns false once the object is destroyed, whereas the raw pointer could not be
    // tested after that.
    engine::Handle<SceneObject> alive(element);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_TRUE(alive) << "one second is not yet 1.1";
    engine::Time::SetTimeScale(0);
    // Thirty frames are half a second of real stepping, more than enough to run out the remaining
    // 0.1 seconds if the delay ignored the time scale.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(alive) << "time scale 0 stops the delay";
    engine::Time::SetTimeScale(1);
    // With the 60 frames counted earlier this makes 67, about 1.117 seconds of scaled time and
    // just past 1.1. The margin is under two frames, so a change of the frame step would need new
    // counts.
    for (int i = 0; i < 7; ++i) Frame();
    EXPECT_FALSE(alive);

    // With the UI root, the screen point goes back into the world through the UI camera.
    BuildRoot();
    SceneObject* label = SceneObject::Create("Label");
    auto* text = label->AddComponent<UI_WorldText_Update>();
    text->target = engine::Handle<SceneObject>(target);
    text->offset = {1, 0, 0};
    Frame();
    engine::Camera* ui = engine::SceneObject::Find("UICamera")->GetComponent<engine::Camera>();
    // Here the offset is added after the conversion, in the UI camera's world, unlike the life
    // bar's offset, which is added to the target before projection.
    const glm::vec3 expected = ui->ScreenToWorldPoint(camera->WorldToScreenPoint({0, 0, 10})) + glm::vec3(1, 0, 0);
    EXPECT_NEAR(glm::distance(label->transform()->position(), expected), 0.0f, 1e-3f);
    text->target = nullptr;
    // Moved away by hand so that any further following would show as a changed position.
    label->transform()->SetPosition({5, 5, 5});
    Frame();
    EXPECT_EQ(label->transform()->position(), glm::vec3(5)) << "without its target it skips the frame";
}

TEST_F(WorldFollowTest, FollowersBillboardsAndCells) {
    SceneObject* target = SceneObject::Create("Target");
    target->transform()->SetPosition({3, 0, 4});
    auto* follow = SceneObject::Create("Follower")->AddComponent<SceneObjectFollow>();
    follow->target = engine::Handle<engine::Transform>(target->transform());
    follow->offset = {0, 2, 0};
    auto* look = SceneObject::Create("Board")->AddComponent<LookAtCamera>();
    look->transform()->SetPosition({0, 0, 10});
    look->ConstrainX = true;
    // Seen from the board, the camera lies along (0, 20, -10). With the height dropped, the
    // forward vector is (0, 0, -1); with it kept, its y is 20 / sqrt(500), about 0.89, which
    // satisfies the check above 0.5.
    PlaceCamera({0, 20, 0});
    Frame();
    EXPECT_EQ(follow->transform()->position(), glm::vec3(3, 2, 4));
    const glm::vec3 forward = look->transform()->forward();
    EXPECT_NEAR(forward.y, 0.0f, 1e-5f) << "kept upright whatever the camera's height";
    EXPECT_NEAR(forward.z, -1.0f, 1e-5f);
    look->ConstrainX = false;
    Frame();
    EXPECT_GT(look->transform()->forward().y, 0.5f);

    SceneObject* parent = SceneObject::Create("Hexagon");
    parent->transform()->SetLocalPosition({0, 112, 0});
    SceneObject* hex = SceneObject::Create("Cells", parent->transform());
    // The gap lies between two existing cells, so cell_2 is reached only if the missing one does
    // not end the loop.
    for (int i : {0, 2}) {  // cell_1 is missing: skipped
        SceneObject* cell = SceneObject::Create("cell_" + std::to_string(i), hex->transform());
        // The three components differ so that the check can show only x being replaced, from 9 to
        // -61, while y and z keep their 4 and 2.
        SceneObject::Create("item", cell->transform())->transform()->SetLocalPosition({9, 4, 2});
    }
    hex->AddComponent<HexagonCellOffset>();
    Frame();
    for (const char* path : {"cell_0/item", "cell_2/item"})
        EXPECT_EQ(hex->transform()->Find(path)->localPosition(), glm::vec3(-61, 4, 2)) << path;
}

}  // namespace
