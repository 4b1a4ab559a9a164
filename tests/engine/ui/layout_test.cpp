/*
 * Checks rectangle layout, size notices, canvas scaling, hit testing, camera projection and
 * display facts against numbers worked out by hand. The fixture resets the world and the screen
 * before each test, because both hold static state that would otherwise pass from one test to the
 * next. Tests build a small tree of scene objects through Rect or SceneObject::Create, set sizes
 * or modes, and read the results back directly, without stepping frames. Where a canvas is scaled,
 * the scaler's Handle is called by hand to apply the new settings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "engine/ui/Screen.h"

namespace {

using engine::RectTransform;
using engine::SceneObject;

// Counts size notices, so a test can tell a real resize from a move or a repeated value.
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
    // Without a parent the object is created at the root, which the tests use for the outermost
    // rectangle. The pointer returned is not owned by the caller; the fixture's world reset ends
    // the tests' objects.
    static RectTransform* Rect(const std::string& name, engine::Transform* parent = nullptr) {
        return SceneObject::Create(name, parent)->AddComponent<RectTransform>();
    }
};

TEST_F(LayoutTest, RectanglesFollowTheirParentsAnchorsAndPivot) {
    RectTransform* parent = Rect("Parent");
    parent->SetSizeDelta({400, 200});
    RectTransform* child = Rect("Child", parent->transform());
    // Stretched anchors make the offsets insets from the parent's edges. The parent spans -200 to
    // 200 by -100 to 100, so the child spans -190 to 170 and -80 to 60: 360 by 140, with its
    // middle at (-10, -10).
    child->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    child->SetOffsets({10, 20}, {-30, -40});
    EXPECT_EQ(child->rect().size(), glm::vec2(360, 140));
    EXPECT_EQ(child->offsetMin(), glm::vec2(10, 20));
    EXPECT_EQ(child->offsetMax(), glm::vec2(-30, -40));
    // Its pivot sits at the middle of the inset rectangle, in the parent's space.
    EXPECT_EQ(glm::vec2(child->transform()->localPosition()), glm::vec2(-10, -10));

    RectTransform* corner = Rect("Corner", parent->transform());
    // Anchors and pivot all sit at the parent's upper right corner, (200, 100) in its space, so an
    // anchored position of (-5, -5) lands at (195, 95).
    corner->Set({1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 20});
    EXPECT_EQ(glm::vec2(corner->transform()->localPosition()), glm::vec2(195, 95));
    // Setting the local position works the other way: the anchored position is recomputed as the
    // distance from the anchor, 0 - 200 and 0 - 100.
    corner->SetLocalPosition2D({0, 0});
    EXPECT_EQ(corner->anchoredPosition(), glm::vec2(-200, -100));

    corner->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 70);
    EXPECT_EQ(corner->rect().width, 70.0f);

    glm::vec3 corners[4];
    parent->GetWorldCorners(corners);
    // Corner 0 is the lower left and corner 2 the upper right, the two that together fix the whole
    // rectangle.
    EXPECT_EQ(corners[0], glm::vec3(-200, -100, 0));
    EXPECT_EQ(corners[2], glm::vec3(200, 100, 0));
}

TEST_F(LayoutTest, SizeChangesReachReceiversAndRelayTheChildren) {
    RectTransform* parent = Rect("Parent");
    auto* probe = parent->sceneObject()->AddComponent<SizeProbe>();
    RectTransform* child = Rect("Child", parent->transform());
    // With full stretch and zero size delta the child takes exactly the parent's size, so a resize
    // of the parent must reach the child's probe too.
    child->Set({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto* childProbe = child->sceneObject()->AddComponent<SizeProbe>();

    parent->SetSizeDelta({300, 100});
    EXPECT_EQ(probe->changes, 1);
    EXPECT_EQ(childProbe->changes, 1);
    EXPECT_EQ(child->rect().size(), glm::vec2(300, 100));
    // Setting an equal size raises nothing, and neither does the move after it, so the count stays
    // at the 1 from the real resize.
    parent->SetSizeDelta({300, 100});
    parent->SetAnchoredPosition({5, 5});
    EXPECT_EQ(probe->changes, 1) << "moving is not resizing";
    // With the pivot at the lower left the parent's rectangle spans 0 to 300 by 0 to 100 in its
    // own space, and the child's centre pivot moves to the middle of that, (150, 50).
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
    // Match 0 takes the width ratio, about 1.754, and match 1 the height ratio, 1.44. Halfway
    // between their logarithms is the geometric mean, about 1.589, where a plain average would
    // give about 1.597; the tolerance of 1e-4 tells the two apart.
    for (const Case& c : {Case{0.0f, 2340.0f / 1334.0f}, Case{1.0f, 1080.0f / 750.0f},
                          Case{0.5f, std::sqrt(2340.0f / 1334.0f * 1080.0f / 750.0f)}}) {
        scaler->matchWidthOrHeight = c.match;
        scaler->Handle();
        EXPECT_NEAR(canvas->scaleFactor, c.factor, 1e-4f) << c.match;
        // The canvas is sized in scaled units, so the screen size is divided by the factor: at
        // match 0 the width comes back to the reference 1334.
        EXPECT_NEAR(rt->rect().width, 2340.0f / c.factor, 1e-2f);
        EXPECT_NEAR(rt->rect().height, 1080.0f / c.factor, 1e-2f);
    }
    // In this mode the reference resolution plays no part and one canvas unit is one pixel.
    scaler->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
    scaler->Handle();
    EXPECT_EQ(rt->rect().size(), glm::vec2(2340, 1080));
}

TEST_F(LayoutTest, RaycasterFindsTheTopMostTargetsUnderAPoint) {
    engine::Screen::SetSize(1000, 500);
    SceneObject* root = SceneObject::Create("Canvas");
    root->AddComponent<RectTransform>();
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::CanvasScaler>()->uiScaleMode = engine::CanvasScaler::ScaleMode::ConstantPixelSize;
    auto* raycaster = root->AddComponent<engine::GraphicRaycaster>();
    // Places a centred image under the canvas. Creation order matters, as a later sibling lies on
    // top and comes first in the raycast result.
    auto image = [&](const char* name, glm::vec2 pos, glm::vec2 size) {
        RectTransform* r = Rect(name, root->transform());
        r->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
        return r->sceneObject()->AddComponent<engine::UiImage>();
    };
    auto* back = image("Back", {0, 0}, {400, 400});
    auto* front = image("Front", {50, 0}, {100, 100});
    auto* ghost = image("Ghost", {0, 0}, {800, 400});
    // The ghost is last and covers both of the first two points, so it would head their lists if
    // the flag were ignored.
    ghost->raycastTarget = false;
    // Screen (550, 250) is canvas point (50, 0).
    EXPECT_EQ(raycaster->Raycast({550, 250}), (std::vector<engine::Graphic*>{front, back}));
    // This is canvas point (-200, 0), right on the left edge of Back, so the edge counts as
    // inside. Front spans x from 0 to 100 and is missed.
    EXPECT_EQ(raycaster->Raycast({300, 250}), (std::vector<engine::Graphic*>{back}));
    EXPECT_TRUE(raycaster->Raycast({10, 10}).empty());
}

TEST_F(LayoutTest, OrthographicCameraMapsScreenAndWorldBothWays) {
    engine::Screen::SetSize(1600, 900);
    SceneObject* o = SceneObject::Create("Cam");
    o->transform()->SetPosition({10, 20, -50});
    auto* cam = o->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 4.5f;
    // The half height is 4.5 and the aspect 1600 / 900, so the half width is 8; the point is the
    // upper right corner of the view. Its z is the distance from the camera, 0 - (-50) = 50.
    glm::vec3 screen = cam->WorldToScreenPoint({10 + 8, 20 + 4.5f, 0});
    EXPECT_NEAR(screen.x, 1600.0f, 1e-3f);
    EXPECT_NEAR(screen.y, 900.0f, 1e-3f);
    EXPECT_NEAR(screen.z, 50.0f, 1e-3f);
    // The screen's middle maps back to the camera's own x and y, with the ray pointing along
    // positive z.
    engine::Ray ray = cam->ScreenPointToRay({800, 450});
    EXPECT_NEAR(ray.origin.x, 10.0f, 1e-4f);
    EXPECT_NEAR(ray.origin.y, 20.0f, 1e-4f);
    EXPECT_EQ(ray.direction, glm::vec3(0, 0, 1));

    cam->orthographic = false;
    cam->fieldOfView = 90;
    screen = cam->WorldToScreenPoint({10, 20 + 50, 0});  // the top edge at 45 degrees up
    EXPECT_NEAR(screen.y, 900.0f, 1e-2f);
}

TEST_F(LayoutTest, DeviceFactsTakeTheScreenUntilSet) {
    // The fixture does not reset these facts itself, and a resolution read earlier would stay in
    // place of the one expected here.
    engine::DeviceFacts::Reset();
    engine::Screen::SetSize(1920, 1080);
    EXPECT_EQ(engine::DeviceFacts::RawResolution(), glm::ivec2(1920, 1080));
    engine::Screen::SetSize(1280, 720);
    EXPECT_EQ(engine::DeviceFacts::RawResolution(), glm::ivec2(1920, 1080)) << "the first read stays";
    // A value set explicitly replaces even one already held from the first read.
    engine::DeviceFacts::SetRawResolution(2340, 1080);
    EXPECT_EQ(engine::DeviceFacts::RawResolution(), glm::ivec2(2340, 1080));
    EXPECT_EQ(engine::Screen::safeArea(), (engine::Rect{0, 0, 1280, 720})) << "no inset until one is set";
}

TEST_F(LayoutTest, AResolutionSwitchChangesTheModeNotTheDisplayAndIsRecorded) {
    engine::Screen::SetSize(2400, 1080);
    engine::Screen::SetSystemSize(2400, 1080);
    engine::Screen::SetRefreshRate(90);
    // Two switches are made so that the record must keep both in order while the current mode
    // shows just the last. The refresh rate of 90 is carried into the new mode.
    engine::Screen::SetResolution(1600, 720, true);
    engine::Screen::SetResolution(1280, 720, false);
    EXPECT_EQ(engine::Screen::currentResolution(), (engine::Resolution{1280, 720, 90}));
    EXPECT_FALSE(engine::Screen::fullScreen());
    EXPECT_EQ(engine::Screen::systemWidth(), 2400);
    EXPECT_EQ(engine::Screen::resolutionSwitches().size(), 2u);
    EXPECT_EQ(engine::Screen::resolutionSwitches().front().width, 1600);
    // The world reset also clears the recorded switches and puts the refresh rate back to 60, so
    // neither reaches a later test.
    engine::World::Reset();
    EXPECT_TRUE(engine::Screen::resolutionSwitches().empty());
    EXPECT_EQ(engine::Screen::currentResolution().refreshRate, 60);
}

}  // namespace
