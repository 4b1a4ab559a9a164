/*
 * Drives two looping views through whole engine frames and checks where their items end up and
 * what they report. RingTest sends touches at three boxes in 3D space, and the view's two
 * callbacks write into string lists that the tests compare. SlotRingTest works on a vertical
 * column of slots and moves it by buttons, item clicks and swipes, stepping frames until isMove
 * drops. In both, the view sits on an inactive object that is activated once its children and
 * settings are in place, and an Init call must name or count the items before anything can move.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Pointer.h"
#include "tests/scene/input/gesture_support.h"
#include "ui/scrollers/EnhancedScrollView.h"
#include "ui/scrollers/EnhancedScrollView2D.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;
using engine::TouchPhase;
using gesturetest::T;
using namespace YarvGame::UI;

// A ring of three boxes in front of the main camera: "A" left, "B" nearest (the centre), "C" right, and a
// box "Back" behind the centre on the camera's axis.
class RingTest : public gesturetest::Stage {
protected:
    void SetUp() override {
        Stage::SetUp();
        engine::Screen::SetSize(1000, 500);
        engine::Screen::SetDpi(0.0f);  // 63 pixels a centimetre
        SceneObject* cam = SceneObject::Create("Camera");
        cam->SetTag("MainCamera");
        cam->AddComponent<engine::Camera>();
        shader = engine::Shader::Create("Ring", {"UniversalForward"});
        shader->AddColor("_EmissionColor").AddFloat("_Gray");
        SceneObject* o = SceneObject::Create("Ring");
        // Inactive until the items and both callbacks are in place; the last lines of the set-up
        // activate it.
        o->SetActive(false);
        ring = o->AddComponent<EnhancedScrollView>();
        Item("A", {-3, 0, 10}, {1, 0, 0, 1});
        Item("B", {0, 0, 5}, {0, 1, 0, 1});
        Item("C", {3, 0, 10}, {0, 0, 1, 1});
        // Made without a parent, so it is no item of the ring, yet its collider lies on the same
        // ray as B's.
        SceneObject::Create("Back")->AddComponent<engine::BoxCollider>()->transform()->SetPosition({0, 0, 30});
        // Each call becomes one string: "-" while the slide is still to come or "+" on arrival,
        // then the item's name and index. "-B1" is B at index 1 being left, "+A0" is A at index 0
        // having arrived.
        ring->CenterFunc = [this](SceneObject* c, bool arrived, int32_t index) {
            centres.push_back(std::string(arrived ? "+" : "-") + (c ? c->name() : "none") + std::to_string(index));
        };
        ring->ClickFunc = [this](SceneObject* c) { clicks.push_back(c->name()); };
        o->SetActive(true);
        Frame({}, 0.5f);  // past the tap cool-down that starts at time 0
    }
    void TearDown() override {
        // The fixture owns the materials and the renderers are only given their addresses, so they
        // go just before the stage is torn down.
        materials.clear();
        Stage::TearDown();
    }
    // Adds a child that InitScroll can find by name. The place and the emission colour differ from
    // item to item, so a test can tell which place an item has taken over from another.
    void Item(const char* name, glm::vec3 at, glm::vec4 emission) {
        SceneObject* item = SceneObject::Create(name, ring->transform());
        item->transform()->SetPosition(at);
        item->AddComponent<engine::BoxCollider>();
        auto material = engine::Material::Create(std::string(name) + "Mat", shader.get());
        material->SetColor("_EmissionColor", emission);
        item->AddComponent<engine::Renderer>()->sharedMaterials = {material.get()};
        materials.push_back(std::move(material));
    }
    glm::vec3 At(const char* name) { return ring->transform()->Find(name)->position(); }
    // A one-finger drag over four frames: down, half way, full distance, up. Each touch after the
    // first also passes `from`, the start of the drag, not the point before it.
    void Pan(glm::vec2 from, glm::vec2 to) {
        Frame({T(0, from, TouchPhase::Began)});
        Frame({T(0, (from + to) * 0.5f, TouchPhase::Moved, from)});
        Frame({T(0, to, TouchPhase::Moved, from)});
        Frame({T(0, to, TouchPhase::Ended, from)});
    }
    void Tap(glm::vec2 at) {
        Frame({T(0, at, TouchPhase::Began)});
        Frame({T(0, at, TouchPhase::Ended)});
    }

    // Declared before the materials because members are destroyed in reverse order: the shader
    // must outlive the materials created from it.
    std::unique_ptr<engine::Shader> shader;
    std::vector<std::unique_ptr<engine::Material>> materials;
    EnhancedScrollView* ring = nullptr;
    std::vector<std::string> centres;
    std::vector<std::string> clicks;
};

TEST_F(RingTest, InitialisingKeepsASameRingAndTheDefaultNeverReachesBeforeTheFirst) {
    ring->InitScroll({"A", "B", "C"}, 1);
    ASSERT_TRUE(ring->canSlide);
    EXPECT_EQ(ring->GetCenterObj()->name(), "B");
    const auto kept = ring->scrollViewItems;
    // Counting round three items, 5 leaves 2 after one full turn, which is the index of C.
    ring->SetDefault(5);  // five past the centre of three: the same as two
    EXPECT_EQ(ring->GetCenterObj()->name(), "C");
    // This is where B was set up. The places stay fixed and the items move through them, so
    // whichever item is the centre stands here.
    EXPECT_EQ(At("C"), glm::vec3(0, 0, 5));
    // The same names in the same order keep the item list as it was, but the requested default
    // still counts, so A replaces C at the centre.
    ring->InitScroll({"A", "B", "C"}, 0);
    EXPECT_EQ(ring->scrollViewItems, kept);
    EXPECT_EQ(ring->GetCenterObj()->name(), "A");  // the default is applied again

    // One name without a matching child is enough to make the whole ring refuse to slide.
    ring->InitScroll({"A", "Missing"}, 0);
    EXPECT_FALSE(ring->canSlide);
}

TEST_F(RingTest, APanSlidesEveryItemToItsNeighbourUnlessItStartsOverTheInterface) {
    ring->InitScroll({"A", "B", "C"}, 1);
    // Starts at (200, 100), where nothing of the interface lies. The first report comes during the
    // pan, with the old centre and `arrived` false.
    Pan({200, 100}, {600, 100});  // to the right
    EXPECT_EQ(centres, (std::vector<std::string>{"-B1"}));
    // Twenty frames of 0.02 s make 0.4 s, enough for the slide to end and the arrival to be
    // reported.
    for (int i = 0; i < 20; ++i) Frame({}, 0.02f);
    EXPECT_NEAR(At("A").z, 5.0f, 1e-4f);  // A took B's place
    // The ring closes on itself: moving right, C leaves the right end and comes back at A's old
    // place on the left.
    EXPECT_NEAR(At("C").x, -3.0f, 1e-4f);
    EXPECT_EQ(centres, (std::vector<std::string>{"-B1", "+A0"}));
    auto* emission = ring->transform()->Find("A")->sceneObject()->GetComponent<engine::Renderer>();
    // The emission belongs to the place, not to the item: A now shows the green that B was created
    // with.
    EXPECT_EQ(emission->materials().front()->GetColor("_EmissionColor"), glm::vec4(0, 1, 0, 1));

    BuildInterface();  // a button over (450..550, 200..300)
    centres.clear();
    // Starts inside the button and ends far outside it. Where the finger goes down decides, so
    // neither a departure nor an arrival is reported.
    Pan({500, 250}, {900, 250});
    for (int i = 0; i < 20; ++i) Frame({}, 0.02f);
    EXPECT_TRUE(centres.empty());
}

TEST_F(RingTest, ATapOnTheCentreClicksOncePerCoolDown) {
    ring->InitScroll({"A", "B", "C"}, 1);
    // The middle of the 1000 by 500 screen, so the ray runs along the camera's axis. B at z 5 is
    // nearer than Back at z 30 and takes the click.
    Tap({500, 250});  // the ray meets B, then Back
    EXPECT_EQ(clicks, (std::vector<std::string>{"B"}));
    Tap({500, 250});  // within 0.2 s of the last
    EXPECT_EQ(clicks.size(), 1u);
    Frame({}, 0.3f);
    Tap({500, 250});
    EXPECT_EQ(clicks.size(), 2u);
    // Lets the cool-down run out again, so that the next tap can fail only because of what it
    // hits.
    Frame({}, 0.3f);
    Tap({900, 250});  // beside the ring: the nearest hit is not the centre
    EXPECT_EQ(clicks.size(), 2u);
}

// Five slots one above the other, 100 apart from y -200 (child 0) to 200 (child 4), in a 2D ring.
class SlotRingTest : public ::testing::Test {
protected:
    void SetUp() override { engine::World::Reset(); }
    void TearDown() override {
        engine::Input::Reset();
        engine::World::Reset();
    }
    // Builds a column of `slots` children under an inactive object and activates it last, so the
    // swipe source is already set by then. Without `swipes` the view is moved by direct calls
    // alone.
    EnhancedScrollView2D* Make(int slots, ReScrollRect* swipes = nullptr) {
        SceneObject* o = SceneObject::Create("Slots");
        o->SetActive(false);
        o->AddComponent<RectTransform>()->SetSizeDelta({200, 600});
        // Child i sits at y -200 + 100 * i, so a higher child number is higher up; with six slots
        // the sixth lies at 300.
        for (int i = 0; i < slots; ++i)
            SceneObject::Create("Slot" + std::to_string(i), o->transform())
                ->AddComponent<RectTransform>()
                ->SetAnchoredPosition({0, -200.0f + 100.0f * float(i)});
        view = o->AddComponent<EnhancedScrollView2D>();
        view->scrollRect = swipes;
        o->SetActive(true);
        return view;
    }
    // Lists the visible slots in the view's own order as "object:index", which shows both which
    // object was reused and which data index it now holds.
    std::vector<std::string> Visible() const {
        std::vector<std::string> out;
        for (ScrollItem* item : view->viewItems)
            out.push_back(item->mine->name() + ":" + std::to_string(item->viewIndex));
        return out;
    }
    static void Frame(float dt = 0.01f) { engine::Player::Step(dt); }
    // Runs at least two frames, even if isMove is still false after the first, then goes on until
    // the movement ends. The limit keeps a view that never stops from hanging the test.
    void RunUntilIdle(float limit = 5.0f) {
        float t = 0.0f;
        do {
            Frame();
            t += 0.01f;
        } while ((view->isMove || t < 0.02f) && t < limit);
    }

    EnhancedScrollView2D* view = nullptr;
};

TEST_F(SlotRingTest, TheMiddleChildrenShowTheFirstIndicesAndTheEndsAreSpares) {
    Make(5)->InitItems(8);
    // Data runs from the top down: Slot3 at y 100 takes index 0, Slot2 at y 0 takes 1 and Slot1 at
    // y -100 takes 2.
    EXPECT_EQ(Visible(), (std::vector<std::string>{"Slot3:0", "Slot2:1", "Slot1:2"}));
    EXPECT_FALSE(view->transform()->GetChild(0)->sceneObject()->activeSelf());
    EXPECT_FALSE(view->transform()->GetChild(4)->sceneObject()->activeSelf());
    EXPECT_EQ(view->viewParams.size(), 3u);
    view->InitItems(8);
    EXPECT_EQ(view->viewParams.size(), 3u);  // the first layout stays, nothing piles up
}

TEST_F(SlotRingTest, StepsWrapPastTheLastIndexAndKeepTheLayout) {
    Make(5)->InitItems(8);
    // From 0 1 2, five steps lead to 5 6 7, the last place before the wrap. Each step is run to
    // its end before the next one is asked for.
    for (int step = 0; step < 5; ++step) {
        view->OnButtonClicked(EnhancedScrollView2D::ViewMoveType::Positive);
        RunUntilIdle();
    }
    ASSERT_EQ(view->viewItems.back()->viewIndex, 7);
    // 7 is the last of eight indices, so the sixth step brings in 0 behind it.
    view->OnButtonClicked(EnhancedScrollView2D::ViewMoveType::Positive);
    RunUntilIdle();
    std::vector<int32_t> indices;
    for (ScrollItem* item : view->viewItems) indices.push_back(item->viewIndex);
    EXPECT_EQ(indices, (std::vector<int32_t>{6, 7, 0}));
    // Every visible position holds the layout recorded first.
    for (size_t k = 0; k < view->viewItems.size(); ++k)
        EXPECT_EQ(RectTransform::Of(view->viewItems[k]->mine.Get())->anchoredPosition(), view->viewParams[k].anchorPos);
    view->OnButtonClicked(EnhancedScrollView2D::ViewMoveType::Negative);
    RunUntilIdle();
    EXPECT_EQ(view->viewItems.front()->viewIndex, 5);
}

TEST_F(SlotRingTest, AClickThreePlacesAwayMakesThreeQuickSteps) {
    Make(6)->InitItems(8);  // four visible: 0 1 2 3
    // OnItemClicked takes the name of the slot object, not a data index, so the name is read
    // before the slots start to move.
    const std::string third = view->viewItems[3]->mine->name();
    view->OnItemClicked(third);
    ASSERT_TRUE(view->isMove);
    // A single step takes 0.3 s; with several to make, each takes half of that.
    EXPECT_FLOAT_EQ(view->StepSeconds(), 0.15f);
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_TRUE(view->isMove);  // three steps of 0.15 s take longer than 0.4 s
    // Now 0.6 s have passed, more than the 0.45 s that three quick steps need. The index that was
    // clicked, 3, has become the first one.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(view->isMove);
    EXPECT_EQ(view->viewItems.front()->viewIndex, 3);
    // The count of places to move is back at one, which also restores the normal step time.
    EXPECT_EQ(view->mInterval, 1);
    EXPECT_FLOAT_EQ(view->StepSeconds(), 0.3f);
}

TEST_F(SlotRingTest, ASwipeMustPassTenUnits) {
    SceneObject* swipeObject = SceneObject::Create("Swipe");
    swipeObject->AddComponent<RectTransform>();
    auto* swipes = swipeObject->AddComponent<ReScrollRect>();
    Make(5, swipes)->InitItems(8);
    // The drag calls are given no positions, so the start and end heights reach the view through
    // the touches set just before each of them.
    auto swipe = [&](float fromY, float toY) {
        engine::Input::SetTouches({T(0, {50, fromY}, TouchPhase::Began)});
        engine::Pointer::BeginDrag(swipeObject);
        engine::Input::SetTouches({T(0, {50, toY}, TouchPhase::Moved)});
        engine::Pointer::EndDrag(swipeObject);
        engine::Input::SetTouches({});
    };
    // Exactly ten units is still too short; the next swipe covers eleven and starts a Positive
    // step, since it goes towards larger y.
    swipe(100, 110);
    EXPECT_FALSE(view->isMove);
    swipe(100, 111);
    EXPECT_TRUE(view->isMove);
    EXPECT_EQ(view->moveType, EnhancedScrollView2D::ViewMoveType::Positive);
}

TEST_F(SlotRingTest, AShortListStepsOverItsEmptyPositions) {
    Make(5)->InitItems(3);  // the ring has five indices: 3 and 4 hold no data
    // One click is enough: while the first position holds an index without data, the view goes on
    // stepping by itself, and waiting for idle covers the whole chain.
    view->OnButtonClicked(EnhancedScrollView2D::ViewMoveType::Negative);
    RunUntilIdle();
    // 0 1 2 -> 4 0 1 -> (4 shows nothing) 3 4 0 -> (3 shows nothing) 2 3 4, and so on to a real first index.
    EXPECT_LT(view->viewItems.front()->viewIndex, 3);
}

}  // namespace
