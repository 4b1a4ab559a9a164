// The ring list: items on an arc around the content's origin, turned as a whole.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Pointer.h"

#include "tests/ui/lists/ListFixture.h"
#include "ui/lists/UIRingWrapContent.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::UIRingWrapContent;

// Sets up a ring with a radius of 100, a step of 30 degrees and item 0 at 90 degrees, which is
// straight up at (0, 100). The positions and angles expected below follow from these numbers.
class RingWrapTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        ring = view->AddComponent<UIRingWrapContent>();
        ring->m_Content = engine::Handle<engine::RectTransform>(content);
        ring->m_ItemPrefab = engine::Handle<SceneObject>(itemTemplate);
        ring->m_OneItemAngle = 30;
        ring->m_StartAngle = 90;
        ring->m_Radius = 100;
        ring->onInitializeItem = [this](SceneObject*, int32_t index) { inits.push_back(index); };
    }
    // An entry in Items() can lack an object, so this lists the indices that have one at the
    // moment.
    std::vector<int> Live() const {
        std::vector<int> out;
        for (const auto& item : ring->Items())
            if (item.ItemObj.Get()) out.push_back(item.Index);
        return out;
    }

    UIRingWrapContent* ring = nullptr;
    std::vector<int> inits;
};

// In the clockwise direction the step is added to the start angle: item 1 is at 120 degrees, so x
// = 100 x cos 120 = -50. The other direction subtracts it, which gives 60 degrees and x = 50.
TEST_F(RingWrapTest, ItemsSitOnTheArcInEitherDirection) {
    struct Case {
        UIRingWrapContent::Direction direction;
        int index;
        float x, y;
    } cases[] = {
        {UIRingWrapContent::Direction::clockwise, 0, 0, 100},
        {UIRingWrapContent::Direction::clockwise, 1, -50, 86.6025f},
        {UIRingWrapContent::Direction::contraclockwise, 1, 50, 86.6025f},
    };
    for (const Case& c : cases) {
        ring->m_Direction = c.direction;
        const glm::vec3 p = ring->getLocalPositionByIndex(c.index);
        EXPECT_NEAR(p.x, c.x, 1e-3) << c.index;
        EXPECT_NEAR(p.y, c.y, 1e-3) << c.index;
    }
    // With no items in view there is no arc to place an item on, and the result is the origin.
    ring->m_ViewItemNum = 0;
    EXPECT_EQ(ring->getLocalPositionByIndex(1), glm::vec3(0.0f));
}

TEST_F(RingWrapTest, OnlyTheItemsAroundTheTurnHaveObjects) {
    ring->InitItem(10);
    // The objects reach from one item before the current index to three after it. At index 0 the
    // one before doesn't exist, which leaves four.
    EXPECT_EQ(Live(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(inits, (std::vector<int>{0, 1, 2, 3}));
    const glm::vec3 p1 = ring->Items()[1].ItemObj->transform()->localPosition();
    EXPECT_NEAR(p1.x, -50.0f, 1e-3);
    // The list advances as the angle falls: 95 / 30 is a little over 3, so the current index is 3
    // and items 2 to 6 have objects.
    ring->SetCurrentAngle(-95);
    EXPECT_EQ(ring->CurrentIndex(), 3);
    EXPECT_EQ(Live(), (std::vector<int>{2, 3, 4, 5, 6}));
    // Items stay upright while the content turns.
    const glm::quat r = ring->Items()[4].ItemObj->transform()->rotation();
    // This is the world rotation. The content has turned by -95 degrees, so the item must carry
    // the opposite turn to come out at none.
    EXPECT_NEAR(r.w, 1.0f, 1e-5);
}

TEST_F(RingWrapTest, TheBoundedModePullsBackAndTheFollowTurnsTheShortWay) {
    ring->InitItem(10);
    ring->SetTargetAngle(20);
    // Target and current angle are both set past the start, so the ring is at rest there and the
    // correction can come from the bounds alone.
    ring->SetCurrentAngle(20);
    ring->LateUpdate();
    EXPECT_FLOAT_EQ(ring->TargetAngle(), 0.0f) << "past the first item";

    ring->SetShowType(1);  // Loop: no bounds
    ring->SetCurrentAngle(10);
    ring->SetTargetAngle(350);
    Frame();
    // From 10 to 350 is 340 degrees upwards but 20 downwards, since 350 and -10 are the same
    // direction. One frame covers part of those 20 degrees.
    EXPECT_LT(ring->CurrentAngle(), 10.0f) << "towards -10, not up to 350";
    EXPECT_GT(ring->CurrentAngle(), -10.0f);
}

TEST_F(RingWrapTest, BadIndicesChangeNothingAndLaterItemsInitAfresh) {
    ring->InitItem(4);
    inits.clear();
    // Index 0 exists, but an update with an empty function calls no initialiser. The deletions use
    // 4 and -1, the nearest indices outside four items.
    ring->UpdateItemData(0, engine::LuaFunction());
    ring->DelItem(4);
    ring->DelItem(-1);
    EXPECT_EQ(ring->Items().size(), 4u);
    EXPECT_TRUE(inits.empty());

    ring->DelItem(1);
    ASSERT_EQ(ring->Items().size(), 3u);
    // The items that were 2 and 3 move down to 1 and 2. Item 0 stands before the gap and isn't
    // initialised again.
    EXPECT_EQ(inits, (std::vector<int>{1, 2})) << "the followers are shown again with their new indices";
    EXPECT_EQ(ring->Items()[2].Index, 2);

    // No step: the index stays 0.
    ring->m_OneItemAngle = 0;
    ring->SetCurrentAngle(-50);
    EXPECT_EQ(ring->CurrentIndex(), 0);
}

TEST_F(RingWrapTest, ADragAroundTheOriginTurnsTheTarget) {
    ring->InitItem(10);
    // Loop mode has no bounds; in the bounded mode a positive target would be pulled back to 0.
    ring->SetShowType(1);
    // The list's rectangle is centred on the screen origin: screen points are local points.
    const glm::vec2 centre = engine::RectTransform::Of(view)->transform()->position();
    engine::PointerEventData d;
    d.position = centre + glm::vec2(0, 100);
    engine::Pointer::BeginDrag(view, d);
    // The pointer goes from straight above the centre to its right, a quarter turn, and the delta
    // is the difference of the two positions.
    d.position = centre + glm::vec2(100, 0);
    d.delta = {100, -100};
    engine::Pointer::Drag(view, d);
    EXPECT_NEAR(ring->TargetAngle(), 90.0f, 1e-3);
    // A point on the origin has no direction: ignored.
    d.position = centre;
    // The delta still holds the last step, so a turn worked out for this point would show as a
    // changed target.
    engine::Pointer::Drag(view, d);
    EXPECT_NEAR(ring->TargetAngle(), 90.0f, 1e-3);
    engine::Pointer::EndDrag(view, d);
    // The drag moves just the target; the current angle follows over the frames and gets within
    // 0.2 degrees.
    for (int i = 0; i < 120; ++i) Frame();
    EXPECT_NEAR(ring->CurrentAngle(), 90.0f, 0.2f);
}

TEST_F(RingWrapTest, ANewViewportTakesTheDragsAndReappliesTheTurn) {
    ring->InitItem(10);
    engine::Transform* first = ring->Items()[0].ItemObj->transform();
    const glm::vec3 placed = first->localPosition();
    // The item is pushed off its place so that the check after SetViewport() shows it being placed
    // again.
    first->SetLocalPosition({5, 5, 0});
    // A viewport off to the right of the list's own rectangle.
    auto* area = SceneObject::Create("Area", view->transform())->AddComponent<engine::RectTransform>();
    area->SetSizeDelta({600, 400});
    area->SetAnchoredPosition({200, 0});
    ring->SetViewport(area);
    EXPECT_EQ(ring->viewport(), area);
    EXPECT_EQ(first->localPosition(), placed);
    ring->SetShowType(1);
    const glm::vec2 centre = area->transform()->position();
    engine::PointerEventData d;
    d.position = centre + glm::vec2(0, 100);
    // The events still go to the list's own object; the new viewport changes the centre the turn
    // is measured about.
    engine::Pointer::BeginDrag(view, d);
    d.position = centre + glm::vec2(100, 0);
    d.delta = {100, -100};
    engine::Pointer::Drag(view, d);
    // A quarter turn about the new area's centre (about the list's own it would be about 27 degrees).
    EXPECT_NEAR(ring->TargetAngle(), 90.0f, 1e-3);
}

// Moving one end shifts the whole range and keeps its width. The bounds 90 to 210 are 120 wide, so
// a minimum of 0 puts the maximum at 120, and a maximum of 60 then puts the minimum at -60.
TEST(AngleBoundsTest, KeepsItsExtentsWhenMoved) {
    YarvGame::UI::AngleBounds b(90, 210);
    EXPECT_FLOAT_EQ(b.center(), 150.0f);
    b.SetMin(0);
    EXPECT_FLOAT_EQ(b.m_max, 120.0f);
    b.SetMax(60);
    EXPECT_FLOAT_EQ(b.m_min, -60.0f);
    b.SetSize(20);
    // SetSize() takes the full width, and the extents are half of it.
    EXPECT_FLOAT_EQ(b.extents(), 10.0f);
    EXPECT_EQ(YarvGame::UI::AngleBounds(0, 2).ToString(), "AngleBounds: center[1],extents[1],min[0],max[2]");
}

}  // namespace
