// Hand cards on an overlay canvas: taps passed on to what lies beneath, drags that start only the right way
// and share the gesture with their scroll view until then, icons kept between gestures, and drops onto
// targets that light up only for a card being dragged.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor/battle/HandCards.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/ui/Masks.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Widgets.h"
#include "tests/actor/battle/HudFixture.h"

namespace hudtest {
namespace {

using engine::Pointer;
using engine::SceneObject;
using YarvGame::Battle::ClickHandCard;
using YarvGame::Battle::DragHandCard;
using YarvGame::Battle::DropHandCard;

using HandCardTest = HudTest;

// Note gives a callback that records its arguments under a label, and Calls returns everything
// recorded for that label so far, with a semicolon after each call. Expected strings therefore
// grow through a test instead of starting afresh.
TEST_F(HandCardTest, ATapReachesWhatLiesBeneathOnlyWhenTheCardPassesItOn) {
    Recorders();
    SceneObject* buttonObj = Element("Button", {100, 100});
    int clicks = 0;
    buttonObj->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
    SceneObject* cardObj = Element("Card", {100, 100});
    SceneObject* highlight = SceneObject::Create("Highlight", cardObj->transform());
    auto* card = cardObj->AddComponent<ClickHandCard>();
    card->receivingObject = engine::Handle<SceneObject>(highlight);
    card->OnPointerClickFun = Note("click");
    card->OnPointerClickParam1 = 7;
    card->OnPointerClickParam2 = 8;
    card->OnPointerEnterFun = Note("enter");
    // The second enter parameter is left unset, which is why the recorded call reads "1,0;".
    card->OnPointerEnterParam1 = 1;
    // In front of the card: never passed anything.
    SceneObject* frontObj = Element("Front", {100, 100});
    // Adding 100 instead of 1 makes a wrongly passed tap recognisable: the count would read 101,
    // not just one too many.
    frontObj->AddComponent<engine::Button>()->onClick.AddListener([&] { clicks += 100; });
    // The highlight is created active, and OnEnable is what switches it off, so the enter event
    // below has a visible change to make.
    card->OnEnable();
    EXPECT_FALSE(highlight->activeSelf());

    Pointer::Enter(cardObj, At({100, 100}));
    EXPECT_TRUE(highlight->activeSelf());
    EXPECT_EQ(Calls("enter"), "1,0;");
    Pointer::Exit(cardObj, At({100, 100}));
    EXPECT_FALSE(highlight->activeSelf());

    Pointer::Tap(cardObj, At({100, 100}));
    EXPECT_EQ(clicks, 1) << "the button beneath is clicked, the element in front is not";
    EXPECT_EQ(Calls("click"), "7,8;");
    // Switching eventPass off stops the forwarding but not the card's own callback: clicks stays
    // at 1 while a second "7,8;" is recorded.
    card->eventPass = false;
    Pointer::Tap(cardObj, At({100, 100}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Calls("click"), "7,8;7,8;");
}

// Puts a card inside the content of a sideways scroll view and gives it a separate parent, hand,
// for its dragged icon. The three callbacks record what they get, so "me,3,4" in the tests is the
// Lua table passed to Init followed by DragParam and DropParam.
class DragTest : public HudTest {
protected:
    void SetUp() override {
        // The base set-up goes first because the lines below already use the canvas, the Lua state
        // and the element helpers.
        HudTest::SetUp();
        Recorders();
        view = Element("View", {500, 250});
        view->GetComponent<engine::RectTransform>()->SetSizeDelta({1000, 500});
        SceneObject* contentObj = SceneObject::Create("Content", view->transform());
        content = contentObj->AddComponent<engine::RectTransform>();
        // The content is 3000 wide in a view of 1000, which leaves room to scroll sideways. Both
        // are 500 high, and vertical scrolling is switched off below.
        content->Set({0, 0}, {0, 0}, {0, 0}, {0, 0}, {3000, 500});
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = engine::Handle<engine::RectTransform>(content);
        scroll->viewport = engine::Handle<engine::RectTransform>(view->GetComponent<engine::RectTransform>());
        scroll->vertical = false;
        cardObj = Element("Card", {100, 100}, contentObj);
        card = cardObj->AddComponent<DragHandCard>();
        card->hasScroll = true;
        card->AngleRange = {45, 135};
        card->DragParam = 3;
        card->DropParam = 4;
        card->DragBeginFun = Note("begin");
        card->DragEndFun = Note("end");
        card->OnDragStay = Note("stay");
        // The hand hangs on the canvas, not in the scroll content, so an icon placed under it does
        // not move along when the content scrolls.
        hand = SceneObject::Create("Hand", canvas->transform());
        hand->AddComponent<engine::RectTransform>();
        card->Init(lua.GetTable("me"), hand->transform());
    }
    SceneObject* view = nullptr;
    engine::RectTransform* content = nullptr;
    engine::ScrollRect* scroll = nullptr;
    SceneObject* cardObj = nullptr;
    DragHandCard* card = nullptr;
    SceneObject* hand = nullptr;
};

TEST_F(DragTest, ASidewaysStartScrollsTheViewUntilTheGestureTurnsUpward) {
    card->MyDragType = DragHandCard::DragType::CloneSelf;
    // The start of the gesture makes no icon, because there is no direction to judge until a drag
    // event brings a second position.
    Pointer::BeginDrag(cardObj, At({100, 100}));
    EXPECT_TRUE(scroll->dragging()) << "the scroll view shares the gesture";
    const glm::vec2 before = content->anchoredPosition();
    // From (100, 100) to (60, 100) points straight left, 180 degrees, which is outside 45 to 135.
    // The movement therefore goes to the scroll view and neither an icon nor a begin call results.
    engine::PointerEventData sideways = At({60, 100});
    sideways.delta = {-40, 0};
    Pointer::Drag(cardObj, sideways);
    EXPECT_NE(content->anchoredPosition(), before) << "a sideways drag scrolls";
    EXPECT_EQ(card->DraggingIcon(), nullptr);
    EXPECT_EQ(Calls("begin"), "");

    Pointer::Drag(cardObj, At({120, 160}));  // up and to the right of the start: 71.6 degrees
    SceneObject* icon = card->DraggingIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon, cardObj) << "a copy";
    EXPECT_EQ(icon->transform()->parent(), hand->transform());
    // Being the last sibling puts the icon on top of the other children of the hand.
    EXPECT_EQ(icon->transform()->GetSiblingIndex(), int(hand->transform()->childCount()) - 1);
    EXPECT_FALSE(icon->GetComponent<engine::CanvasGroup>()->blocksRaycasts);
    EXPECT_EQ(icon->transform()->position(), glm::vec3(120, 160, 0)) << "under the pointer";
    // The begin call carries the icon as a fourth argument, recorded by its name, whereas the stay
    // call made by the same event has just the first three.
    EXPECT_EQ(Calls("begin"), "me,3,4," + icon->name() + ";");
    EXPECT_EQ(Calls("stay"), "me,3,4;");
    // Measured from the start, (0, 80) lies at about -169 degrees, well outside the range, yet the
    // icon follows: the direction is not tested again once the drag has been allowed.
    Pointer::Drag(cardObj, At({0, 80}));  // allowed for the rest of the gesture, whatever the way
    EXPECT_EQ(icon->transform()->position(), glm::vec3(0, 80, 0));

    // The icon no longer blocks the pointer: what lies beneath is hit.
    std::vector<engine::RaycastResult> hits;
    engine::EventSystem::current()->RaycastAll({0, 80}, hits);
    for (const auto& hit : hits) EXPECT_NE(hit.gameObject.Get(), icon);

    Pointer::EndDrag(cardObj, At({0, 80}));
    // The icon's name is read before Frame on purpose, since the icon is gone after that frame and
    // the pointer must not be used any more.
    EXPECT_EQ(Calls("end"), "me,3,4," + icon->name() + ";");
    Frame();
    EXPECT_EQ(card->DraggingIcon(), nullptr) << "destroyed at the end of its drag";
}

// The angle is that of the line from start to current position, counted from the right-hand
// direction with up as positive. (10, 9.9) gives about 44.7 degrees and (-10, 9.9) about 135.3, so
// both fall just outside, while exactly 45 and 135 are allowed.
TEST_F(DragTest, TheDirectionTestIncludesBothEndsOfTheRange) {
    struct Case {
        glm::vec2 to;
        bool allowed;
    } cases[] = {
        {{10, 10}, true},      // 45
        {{-10, 10}, true},     // 135
        {{0, 10}, true},       // 90
        {{10, 9.9f}, false},   // just under 45
        {{-10, 9.9f}, false},  // just over 135
        {{10, 0}, false},      // 0
        {{0, -10}, false},     // -90
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragHandCard::DirectionAllowed({0, 0}, c.to, {45, 135}), c.allowed) << c.to.x << "," << c.to.y;
}

TEST_F(DragTest, AKeptCopyIsMovedAgainByTheNextGestureWithoutANewBeginning) {
    card->MyDragType = DragHandCard::DragType::CloneSelf;
    // With this off the icon outlives its gesture, so the second drag finds one already there. It
    // moves that icon instead of cloning the card again, and for that reason makes no second begin
    // call.
    card->DestroyOnEndDrag = false;
    Pointer::BeginDrag(cardObj, At({100, 100}));
    Pointer::Drag(cardObj, At({100, 150}));
    SceneObject* icon = card->DraggingIcon();
    ASSERT_NE(icon, nullptr);
    Pointer::EndDrag(cardObj, At({100, 150}));
    // A frame is run so that a pending destruction would have taken effect before the icon is
    // checked.
    Frame();
    ASSERT_EQ(card->DraggingIcon(), icon) << "kept";

    Pointer::BeginDrag(cardObj, At({100, 100}));
    Pointer::Drag(cardObj, At({100, 200}));
    EXPECT_EQ(card->DraggingIcon(), icon);
    EXPECT_EQ(icon->transform()->position(), glm::vec3(100, 200, 0));
    EXPECT_EQ(Calls("begin"), "me,3,4," + icon->name() + ";") << "begun once";
}

// DragSceneObject is left empty here. The upward drag is allowed, but each drag event looks for
// the template anew and logs its absence, so two events give two errors and the begin callback is
// not reached.
TEST_F(DragTest, ACustomCardWithoutItsTemplateDragsNothing) {
    card->MyDragType = DragHandCard::DragType::Custom;
    engine::ScopedLogCapture log;
    Pointer::BeginDrag(cardObj, At({100, 100}));
    Pointer::Drag(cardObj, At({100, 150}));
    Pointer::Drag(cardObj, At({100, 160}));
    const auto errors = log->Texts(engine::LogLevel::Error);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "未找到拖拽预制体"), 2) << "at each drag event";
    EXPECT_EQ(card->DraggingIcon(), nullptr);
    EXPECT_EQ(Calls("begin"), "");
}

TEST_F(DragTest, ADropReachesTheTargetBeforeTheDragEndsAndOnlyACardLightsItUp) {
    SceneObject* iconTemplate = SceneObject::CreateTemplate("Icon");
    iconTemplate->AddComponent<engine::RectTransform>();
    card->MyDragType = DragHandCard::DragType::Custom;
    card->DragSceneObject = engine::Handle<SceneObject>(iconTemplate);
    SceneObject* targetObj = Element("Target", {400, 300});
    SceneObject* light = SceneObject::Create("Light", targetObj->transform());
    auto* target = targetObj->AddComponent<DropHandCard>();
    target->receivingObject = engine::Handle<SceneObject>(light);
    target->Param = 9;
    target->GetDropFun = Note("drop");
    target->OnPointerEnterFun = Note("over");
    target->OnPointerExitFun = Note("out");
    target->SetSelf(lua.GetTable("me"));
    // As with the click card, the light starts active and OnEnable puts it out, so it can be seen
    // to come on later.
    target->OnEnable();

    // A plain object dragged over the target: no light, no calls.
    SceneObject* plain = Element("Plain", {10, 10});
    engine::PointerEventData plainDrag = At({400, 300});
    // The object in pointerDrag decides whether the target reacts. This one has no DragHandCard,
    // so entering and dropping both pass without effect.
    plainDrag.pointerDrag = plain;
    Pointer::Enter(targetObj, plainDrag);
    EXPECT_FALSE(light->activeSelf());
    Pointer::EndDragOnto(plain, targetObj, At({400, 300}));
    EXPECT_EQ(Calls("drop") + Calls("over"), "");

    Pointer::BeginDrag(cardObj, At({100, 100}));
    // This upward step at 90 degrees unlocks the drag. Going straight to (400, 300) would be about
    // 33.7 degrees from the start, outside the range, and no icon would exist for the target to
    // react to.
    Pointer::Drag(cardObj, At({100, 150}));
    Pointer::Drag(cardObj, At({400, 300}));
    ASSERT_NE(card->DraggingIcon(), nullptr);
    engine::PointerEventData over = At({400, 300});
    over.pointerDrag = cardObj;
    Pointer::Enter(targetObj, over);
    EXPECT_TRUE(light->activeSelf());
    // The arguments are the target's own table and Param, followed by the DragParam and DropParam
    // of the card being dragged.
    EXPECT_EQ(Calls("over"), "me,9,3,4;");
    // The drop is delivered before the end of the drag. The order matters because ending the drag
    // gives up the icon that the target needs in order to accept the card.
    Pointer::EndDragOnto(cardObj, targetObj, At({400, 300}));
    EXPECT_EQ(Calls("drop"), "me,9,3,4;") << "the icon was still alive at the drop";
    EXPECT_FALSE(light->activeSelf());
    EXPECT_EQ(Calls("end").empty(), false) << "then the drag ended";
    Pointer::Exit(targetObj, over);
    EXPECT_EQ(Calls("out"), "") << "the card's icon is gone: no exit call";
}

}  // namespace
}  // namespace hudtest
