/*
 * Checks UI rectangle layout, canvas scaling, graphic raycasts, camera projection and the
 * simulated screen against numbers worked out by hand. A test sets the screen size first, builds
 * objects through the fixture's helpers, changes one setting and reads the derived positions,
 * sizes or hits. The world and the screen are reached through static calls, so their state is
 * shared between tests and the fixture resets it before each one. Canvas settings reach the
 * rectangle through the scaler's Handle, which the scaling test calls after changing them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "engine/ui/Screen.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;

// Counts size notifications. It sits on the same object as the rectangle it watches, so the count
// tells how often that rectangle reported a change.
class SizeProbe : public engine::Component, public engine::IRectSizeReceiver {
public:
    void OnRectTransformDimensionsChange() override { ++changes; }
    int changes = 0;
};

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Screen::Reset();
    }
    void TearDown() override { engine::World::Reset(); }
    static RectTransform* Rect(const std::string& name, engine::Transform* parent = nullptr) {
        return SceneObject::Create(name, parent)->AddComponent<RectTransform>();
    }
    // A 1000 x 500 screen with an overlay canvas and its raycaster: screen (500, 250) is the canvas origin.
    // The scaler is switched to constant pixel size after it first placed the canvas, at 1000 / 800.
    static SceneObject* PixelCanvas() {
        // The screen size has to be set before the scaler is added, because the scaler places the
        // canvas from it at that moment.
        engine::Screen::SetSize(1000, 500);
        SceneObject* root = SceneObject::Create("Canvas");
        root->AddComponent<RectTransform>();
        root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::CanvasScaler>()->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
        root->AddComponent<engine::GraphicRaycaster>();
        return root;
    }
};

TEST_F(LayoutTest, RectanglesFollowTheirParentsAnchorsAndPivot) {
    RectTransform* parent = Rect("Parent");
    parent->SetSizeDelta({400, 200});
    RectTransform* child = Rect("Child", parent->transform());
    // The arguments are minimum anchor, maximum anchor, pivot, anchored position and size delta.
    // Anchors from 0 to 1 stretch the child over the whole parent.
    child->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Offsets are measured from the anchored corners: the width is 400 - 10 - 30 = 360 and the
    // height 200 - 20 - 40 = 140. In the parent's space x runs from -190 to 170 and y from -80 to
    // 60, which puts the middle at (-10, -10).
    child->SetOffsets({10, 20}, {-30, -40});
    EXPECT_EQ(child->rect().size(), glm::vec2(360, 140));
    EXPECT_EQ(child->offsetMin(), glm::vec2(10, 20));
    EXPECT_EQ(child->offsetMax(), glm::vec2(-30, -40));
    // Its pivot sits at the middle of the inset rectangle, in the parent's space.
    EXPECT_EQ(glm::vec2(child->transform()->localPosition()), glm::vec2(-10, -10));

    RectTransform* corner = Rect("Corner", parent->transform());
    // Both anchors sit on the parent's top right corner, (200, 100) from its centre, and the
    // anchored position (-5, -5) is added to that, giving (195, 95).
    corner->Set({1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 20});
    EXPECT_EQ(glm::vec2(corner->transform()->localPosition()), glm::vec2(195, 95));
    // The reverse way: the anchored position is the local position less the anchor point, (0, 0) -
    // (200, 100).
    corner->SetLocalPosition2D({0, 0});
    EXPECT_EQ(corner->anchoredPosition(), glm::vec2(-200, -100));

    corner->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 70);
    EXPECT_EQ(corner->rect().width, 70.0f);

    glm::vec3 corners[4];
    parent->GetWorldCorners(corners);
    EXPECT_EQ(corners[0], glm::vec3(-200, -100, 0));
    EXPECT_EQ(corners[2], glm::vec3(200, 100, 0));
}

TEST_F(LayoutTest, SizeChangesReachReceiversAndRelayTheChildren) {
    RectTransform* parent = Rect("Parent");
    auto* probe = parent->sceneObject()->AddComponent<SizeProbe>();
    RectTransform* child = Rect("Child", parent->transform());
    child->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Stretched with a zero size delta, the child always has the parent's size, so resizing the
    // parent must notify both probes.
    auto* childProbe = child->sceneObject()->AddComponent<SizeProbe>();

    parent->SetSizeDelta({300, 100});
    EXPECT_EQ(probe->changes, 1);
    EXPECT_EQ(childProbe->changes, 1);
    EXPECT_EQ(child->rect().size(), glm::vec2(300, 100));
    // Setting the size it already has must not notify either, so the count stays at 1 through both
    // calls.
    parent->SetSizeDelta({300, 100});
    parent->SetAnchoredPosition({5, 5});
    EXPECT_EQ(probe->changes, 1) << "moving is not resizing";
    // With the pivot at its lower left corner the parent's rectangle runs from (0, 0) to (300,
    // 100) in its own space, and the child's centre anchor moves to (150, 50).
    parent->SetPivot({0, 0});
    EXPECT_EQ(glm::vec2(child->transform()->localPosition()), glm::vec2(150, 50)) << "children follow the pivot";
}

TEST_F(LayoutTest, ScalerBlendsTheLogRatiosByTheMatch) {
    engine::Screen::SetSize(2340, 1080);
    SceneObject* o = SceneObject::Create("Canvas");
    auto* rt = o->AddComponent<RectTransform>();
    auto* canvas = o->AddComponent<engine::Canvas>();
    auto* scaler = o->AddComponent<engine::CanvasScaler>();
    scaler->referenceResolution = {1334, 750};
    struct Case {
        float match;
        float factor;
    };
    // At a match of 0 the width ratio decides (about 1.754), at 1 the height ratio (1.44).
    // Halfway, averaging logarithms gives the geometric mean, about 1.5893; a plain average would
    // give about 1.5971, which the tolerance tells apart.
    for (const Case& c : {Case{0.0f, 2340.0f / 1334.0f}, Case{1.0f, 1080.0f / 750.0f},
                          Case{0.5f, std::sqrt(2340.0f / 1334.0f * 1080.0f / 750.0f)}}) {
        scaler->matchWidthOrHeight = c.match;
        scaler->Handle();
        EXPECT_NEAR(canvas->scaleFactor, c.factor, 1e-4f) << c.match;
        EXPECT_NEAR(rt->rect().width, 2340.0f / c.factor, 1e-2f);
        EXPECT_NEAR(rt->rect().height, 1080.0f / c.factor, 1e-2f);
    }
    // In this mode the reference resolution no longer matters and one canvas unit is one pixel.
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
    scaler->Handle();
    EXPECT_EQ(rt->rect().size(), glm::vec2(2340, 1080));
}

TEST_F(LayoutTest, RaycasterFindsTheTopMostTargetsUnderAPoint) {
    SceneObject* root = PixelCanvas();
    auto* raycaster = root->GetComponent<engine::GraphicRaycaster>();
    auto image = [&](const char* name, glm::vec2 pos, glm::vec2 size) {
        RectTransform* r = Rect(name, root->transform());
        r->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        return r->sceneObject()->AddComponent<engine::UiImage>();
    };
    auto* back = image("Back", {0, 0}, {400, 400});
    auto* front = image("Front", {50, 0}, {100, 100});
    auto* ghost = image("Ghost", {0, 0}, {800, 400});
    // Ghost is created last and covers the other two, so it would lead the hits if it were still a
    // target.
    ghost->raycastTarget = false;
    // Screen (550, 250) is canvas point (50, 0).
    EXPECT_EQ(raycaster->Raycast({550, 250}), (std::vector<engine::Graphic*>{front, back}));
    // This point is left of Front, whose x range starts at 0, but still inside Back.
    EXPECT_EQ(raycaster->Raycast({300, 250}), (std::vector<engine::Graphic*>{back}));
    EXPECT_TRUE(raycaster->Raycast({10, 10}).empty());
}

TEST_F(LayoutTest, RaycasterLetsGroupsThatDoNotBlockPassAndFollowsMovedParents) {
    SceneObject* root = PixelCanvas();
    auto* raycaster = root->GetComponent<engine::GraphicRaycaster>();
    root->GetComponent<engine::CanvasScaler>()->Handle();  // one screen pixel per canvas unit
    auto place = [&](const char* name, engine::Transform* parent, glm::vec2 pos, glm::vec2 size) {
        RectTransform* r = Rect(name, parent);
        r->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        return r;
    };
    auto image = [&](const char* name, engine::Transform* parent, glm::vec2 pos, glm::vec2 size) {
        return place(name, parent, pos, size)->sceneObject()->AddComponent<engine::UiImage>();
    };
    // Puts a group on the object that lets raycasts through, and returns it so that the caller can
    // switch the group itself off.
    auto passing = [](RectTransform* r) {
        auto* group = r->sceneObject()->AddComponent<engine::CanvasGroup>();
        group->blocksRaycasts = false;
        return group;
    };
    // Drawn in this order, so that the parents alternate from one graphic to the next.
    auto* panel = image("Panel", root->transform(), {0, 0}, {500, 400});
    auto* inPanel = image("InPanel", panel->transform(), {100, 0}, {100, 100});
    auto* loose = image("Loose", root->transform(), {-300, 0}, {100, 100});
    // Three uses of such a group follow: on a parent it hides the child from raycasts, disabled it
    // has no effect, and on the graphic's own object it hides that graphic.
    RectTransform* pass = place("Pass", root->transform(), {0, 0}, {100, 100});
    passing(pass);
    image("Passed", pass->transform(), {0, 0}, {800, 400});
    RectTransform* off = place("Off", root->transform(), {0, 0}, {100, 100});
    passing(off)->SetEnabled(false);
    auto* kept = image("Kept", off->transform(), {100, 0}, {50, 50});
    auto* selfPass = image("SelfPass", root->transform(), {0, 0}, {800, 400});
    passing(RectTransform::Of(selfPass->sceneObject()));
    RectTransform* mover = place("Mover", root->transform(), {0, 0}, {100, 100});
    auto* moved = image("Moved", mover->transform(), {100, 0}, {100, 100});
    using Hits = std::vector<engine::Graphic*>;

    // Screen (600, 250) is canvas point (100, 0).
    EXPECT_EQ(raycaster->Raycast({600, 250}), (Hits{moved, kept, inPanel, panel}));
    // Moved now spans x from -350 to -250, the same stretch as Loose, and leaves the point at 100.
    // The same raycaster must see this without being told.
    mover->SetAnchoredPosition({-400, 0});
    EXPECT_EQ(raycaster->Raycast({600, 250}), (Hits{kept, inPanel, panel}));
    EXPECT_EQ(raycaster->Raycast({200, 250}), (Hits{moved, loose}));
    // A scaled parent takes its children along.
    EXPECT_EQ(raycaster->Raycast({700, 250}), (Hits{panel}));
    // Doubling the scale moves InPanel's centre from 100 to 200 and its span from 50..150 to
    // 100..300, so canvas point (200, 0) now falls inside it.
    panel->transform()->SetLocalScale({2, 2, 1});
    EXPECT_EQ(raycaster->Raycast({700, 250}), (Hits{inPanel, panel}));
}

TEST_F(LayoutTest, OrthographicCameraMapsScreenAndWorldBothWays) {
    engine::Screen::SetSize(1600, 900);
    SceneObject* o = SceneObject::Create("Cam");
    o->transform()->SetPosition({10, 20, -50});
    auto* cam = o->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 4.5f;
    // The orthographic size is half the view height, so half the width is 4.5 * 1600 / 900 = 8 and
    // this point is the top right corner of the screen. The z result is the distance in front of
    // the camera, 0 - (-50) = 50.
    glm::vec3 screen = cam->WorldToScreenPoint({10 + 8, 20 + 4.5f, 0});
    EXPECT_NEAR(screen.x, 1600.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 900.0f, 1e-3f);
    EXPECT_NEAR(screen.z, 50.0f, 1e-3f);
    engine::Ray ray = cam->ScreenPointToRay({800, 450});
    EXPECT_NEAR(ray.origin.x, 10.0f, 1e-4f);
    EXPECT_NEAR(ray.origin.y, 20.0f, 1e-4f);
    EXPECT_EQ(ray.direction, glm::vec3(0, 0, 1));

    cam->orthographic = false;
    // The angle is the full vertical one: half of it is 45 degrees, so at distance 50 the view
    // reaches 50 units up.
    cam->fieldOfView = 90;
    screen = cam->WorldToScreenPoint({10, 20 + 50, 0});  // the top edge at 45 degrees up
    EXPECT_NEAR(screen.y, 900.0f, 1e-2f);
}

TEST_F(LayoutTest, DeviceFactsTakeTheScreenUntilSet) {
    // The raw resolution is kept from its first read, so the test begins by clearing it; the first
    // expectation below is the read that fixes 1920 x 1080.
    engine::DeviceFacts::Reset();
    engine::Screen::SetSize(1920, 1080);
    EXPECT_EQ(engine::DeviceFacts::RawResolution(), glm::ivec2(1920, 1080));
    engine::Screen::SetSize(1280, 720);
    EXPECT_EQ(engine::DeviceFacts::RawResolution(), glm::ivec2(1920, 1080)) << "the first read stays";
    // An explicit value replaces the kept one, while the safe area goes on following the current
    // screen size.
    engine::DeviceFacts::SetRawResolution(2340, 1080);
    EXPECT_EQ(engine::DeviceFacts::RawResolution(), glm::ivec2(2340, 1080));
    EXPECT_EQ(engine::Screen::safeArea(), (engine::Rect{0, 0, 1280, 720})) << "no inset until one is set";
}

TEST_F(LayoutTest, AResolutionSwitchChangesTheModeNotTheDisplayAndIsRecorded) {
    engine::Screen::SetSize(2400, 1080);
    engine::Screen::SetSystemSize(2400, 1080);
    engine::Screen::SetRefreshRate(90);
    // Two switches are made so that the record's order shows: the first one stays at the front,
    // and the current resolution comes from the last, with the refresh rate set above.
    engine::Screen::SetResolution(1600, 720, true);
    engine::Screen::SetResolution(1280, 720, false);
    EXPECT_EQ(engine::Screen::currentResolution(), (engine::Resolution{1280, 720, 90}));
    EXPECT_FALSE(engine::Screen::fullScreen());
    EXPECT_EQ(engine::Screen::systemWidth(), 2400);
    EXPECT_EQ(engine::Screen::resolutionSwitches().size(), 2u);
    EXPECT_EQ(engine::Screen::resolutionSwitches().front().width, 1600);
    // Resetting the world also resets the screen: the recorded switches go and the refresh rate
    // returns to 60.
    engine::World::Reset();
    EXPECT_TRUE(engine::Screen::resolutionSwitches().empty());
    EXPECT_EQ(engine::Screen::currentResolution().refreshRate, 60);
}

}  // namespace
