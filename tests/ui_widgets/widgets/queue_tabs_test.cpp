/*
 * Drives a queue of expiring entries, an item slot and tab panels through frames and select
 * events. An entry gets its slot when it is added; when one expires, those below get new slots at
 * once and rise into them over later frames, so slot and position are checked apart. Tabs keep a
 * single selection across panels, so the order in which a test makes panels and selects tabs
 * matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "ui_widgets/widgets/ItemQueue.h"
#include "ui_widgets/widgets/Tabs.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using namespace YarvGame::UI;

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        SceneObject* o = SceneObject::Create("Queue");
        o->AddComponent<RectTransform>()->SetSizeDelta({400, 600});
        queue = o->AddComponent<UIItemQueue>();
        // Set before the first frame and before any entry, since the slots are worked out from
        // both.
        queue->OriginPos = {0, -20};
        queue->Padding = {0, 10};
        queue->OnItemDisappear = [this](SceneObject* gone) { disappeared.push_back(gone ? gone->name() : "?"); };
        Frame(0.0f);
    }
    void TearDown() override { engine::World::Reset(); }
    static void Frame(float dt) { engine::Player::Step(dt); }
    RectTransform* Entry(const char* name, float life) {
        auto* rect = SceneObject::Create(name, queue->transform())->AddComponent<RectTransform>();
        // The height of 50 and the padding of 10 make a step of 60 from slot to slot.
        queue->AddNewItem(rect, life, {200, 50});
        return rect;
    }

    UIItemQueue* queue = nullptr;
    std::vector<std::string> disappeared;
};

TEST_F(QueueTest, EntriesRiseIntoSlotsAndCloseTheGapWhenOneExpires) {
    RectTransform* a = Entry("A", 1.0f);
    RectTransform* b = Entry("B", 10.0f);
    RectTransform* c = Entry("C", 10.0f);
    EXPECT_FLOAT_EQ(a->anchoredPosition().y, -20.0f);
    EXPECT_FLOAT_EQ(b->anchoredPosition().y, -80.0f);  // the first entry's y less 60
    EXPECT_FLOAT_EQ(c->anchoredPosition().y, -140.0f);
    // Entries hang from the top edge, so y is negative and falls going down.
    EXPECT_FLOAT_EQ(a->anchorMax().y, 1.0f);
    std::vector<float> slots;
    for (const UIFlowItem& item : queue->allItems) slots.push_back(item.TargetPos.y);
    EXPECT_EQ(slots, (std::vector<float>{-20, -80, -140}));

    Frame(1.0f);  // the first one's life ends; it goes on the next frame
    EXPECT_TRUE(disappeared.empty());
    Frame(0.1f);
    ASSERT_EQ(disappeared.size(), 1u);
    EXPECT_EQ(disappeared[0], "A");
    ASSERT_EQ(queue->allItems.size(), 2u);
    // The slots have closed up already, while the entries themselves are still on their way.
    EXPECT_FLOAT_EQ(queue->allItems[0].TargetPos.y, -20.0f);
    EXPECT_FLOAT_EQ(queue->allItems[1].TargetPos.y, -80.0f);
    EXPECT_FLOAT_EQ(b->anchoredPosition().y, -70.0f);  // rose 100 a second for 0.1 s
    for (int i = 0; i < 10; ++i) Frame(0.1f);
    // A rise stops at the first frame at or past its slot: never more than one step over.
    EXPECT_GE(b->anchoredPosition().y, -20.0f);
    // One step is 100 x 0.1 = 10, and the small extra allows for rounding.
    EXPECT_LT(b->anchoredPosition().y, -20.0f + 10.0f + 1e-3f);
    EXPECT_EQ(disappeared.size(), 1u);
}

TEST_F(QueueTest, ContainerMarksAChoiceAndSwapsOnlyBetweenImages) {
    SceneObject* o = SceneObject::Create("Slot");
    SceneObject* bottom = SceneObject::Create("bg", o->transform());
    SceneObject* mark = SceneObject::Create("m");
    auto* container = o->AddComponent<UI_Item_Container>();
    container->BottomImage = bottom;
    container->TopMarkImage = mark;
    SceneObject* templ = SceneObject::CreateTemplate("Icon");
    templ->AddComponent<engine::UiImage>();
    // After this frame of no length the parts have their names and the mark is hidden.
    Frame(0.0f);
    EXPECT_EQ(bottom->name(), "Panel");
    EXPECT_EQ(mark->name(), "mark");
    EXPECT_FALSE(mark->activeSelf());
    container->setContent(templ);
    EXPECT_EQ(o->transform()->GetChild(1)->sceneObject()->name(), "content");
    container->onChoosed();
    EXPECT_TRUE(mark->activeSelf());
    container->unChoosed();
    EXPECT_FALSE(mark->activeSelf());

    auto* shown = o->transform()->GetChild(1)->sceneObject()->GetComponent<engine::UiImage>();
    engine::RectSprite sprite("s", {1, 1});
    // The sprite is on the stack: it is registered so that a handle can find it, and must be
    // unregistered before it goes out of scope.
    engine::Object::Register(sprite, engine::ObjectOrigin::RunTime);
    SceneObject* plain = SceneObject::Create("Plain");
    // This object has no image to take a sprite from, so the shown one stays as it was.
    container->changeContent(plain);
    EXPECT_EQ(shown->sprite.Get(), nullptr);
    SceneObject* picture = SceneObject::Create("Picture");
    picture->AddComponent<engine::UiImage>()->sprite = &sprite;
    // The sprite is copied into the image already shown, which is why the pointer taken earlier is
    // read again.
    container->changeContent(picture);
    EXPECT_EQ(shown->sprite.Get(), &sprite);
    container->deleteContent();
    EXPECT_EQ(o->transform()->GetChild(1)->sceneObject()->name(), "content");
    engine::Object::Unregister(sprite);
}

class TabsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override { engine::World::Reset(); }

    // A panel with two tabs and their pages; its navigator selects the first.
    std::vector<TabItem*> Panel(const char* name) {
        SceneObject* panel = SceneObject::Create(name);
        std::vector<TabItem*> tabs;
        auto* nav = SceneObject::Create("Nav", panel->transform());
        // Kept inactive until the list and the first tab are filled in, because switching it on is
        // what makes the first selection.
        nav->SetActive(false);
        auto* navigator = nav->AddComponent<TabNavigator>();
        for (int i = 0; i < 2; ++i) {
            SceneObject* t = SceneObject::Create("Tab", panel->transform());
            t->AddComponent<engine::UiImage>();
            // The place in this list becomes the tab's index.
            navigator->_Selectable.emplace_back(t->AddComponent<engine::Selectable>());
            auto* tab = t->AddComponent<TabItem>();
            tab->NormalColor = {1, 1, 1, 1};
            tab->SelectedColor = {1, 0, 0, 1};
            tab->TabPage = SceneObject::Create("Page", panel->transform());
            // Pages start hidden, so an active page shows that its tab was selected.
            tab->TabPage->SetActive(false);
            tabs.push_back(tab);
        }
        navigator->FirstSelect = tabs[0]->sceneObject();
        nav->SetActive(true);
        return tabs;
    }
    static glm::vec4 Color(TabItem* tab) { return tab->sceneObject()->GetComponent<engine::UiImage>()->color; }
};

TEST_F(TabsTest, SelectionMovesByTheSelectEventAndIsSharedAcrossPanels) {
    auto first = Panel("A");
    EXPECT_EQ(Color(first[0]), glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(first[0]->TabPage->activeSelf());
    EXPECT_EQ(first[1]->index, 1);

    engine::Pointer::Select(first[0]->sceneObject());  // already selected: nothing changes
    EXPECT_TRUE(first[0]->TabPage->activeSelf());
    engine::Pointer::Select(first[1]->sceneObject());
    EXPECT_EQ(TabNavigator::getSelectedIndex(), 1);
    EXPECT_FALSE(first[0]->TabPage->activeSelf());
    EXPECT_EQ(Color(first[0]), glm::vec4(1, 1, 1, 1));
    EXPECT_TRUE(first[1]->TabPage->activeSelf());

    auto second = Panel("B");  // the navigator made last starts on its own first tab
    EXPECT_TRUE(second[0]->TabPage->activeSelf());
    engine::Pointer::Select(first[0]->sceneObject());
    EXPECT_FALSE(second[0]->TabPage->activeSelf());  // one selection for every panel

    // The destroyed panel holds the current selection, so the next select has to cope with an old
    // tab that is gone. The pointers in first must not be used from here on.
    engine::DestroyImmediate(first[0]->sceneObject()->transform()->parent()->sceneObject());
    engine::Pointer::Select(second[1]->sceneObject());
    EXPECT_TRUE(second[1]->TabPage->activeSelf());
    EXPECT_EQ(Color(second[1]), glm::vec4(1, 0, 0, 1));
    // Index 1 is now the second tab of B, as indices count within a panel.
    EXPECT_EQ(TabNavigator::getSelectedIndex(), 1);
}

}  // namespace
