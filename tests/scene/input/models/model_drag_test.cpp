/*
 * Checks picking a model by long press, dragging it over a plane, sweeping it across slots,
 * dropping it and tapping it. A press runs through whole input frames, while pans and taps are
 * handed straight to the controller's handlers and a drop is raised on its touch recognizer. The
 * controller casts rays through the scene camera, and its callbacks append strings to one list, so
 * the tests can check both the order and the number of reports. A drag needs a target first, from
 * a pick or set directly, and a drop gives it up again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/resource/LocalResources.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "host/frame/GameManager.h"
#include "scene/camera/CameraModule.h"
#include "scene/input/models/ModelDragCtrl.h"
#include "scene/services/SceneServices.h"
#include "tests/scene/input/models/ModelsFixture.h"
#include "render/install/Install.h"
#include "tools/camerarig/BuiltInCameraRig.h"

using namespace YarvGame::Input;
using engine::TouchPhase;
using gesturetest::T;

namespace {

constexpr int kModels = 9;
constexpr int kSlots = 10;
// Screen points on the 1000 x 500 stage. The camera is level, so its horizon lies at y 250: the
// crate and slot points look up and can meet a plane above the camera, while kOnNothing looks down
// and can only meet one below.
constexpr glm::vec2 kOnCrate{650, 400};
constexpr glm::vec2 kOnSlotA{300, 420};
constexpr glm::vec2 kOnSlotB{400, 420};
constexpr glm::vec2 kOnNothing{900, 60};

// The camera module's real camera (at the origin, looking along +z) as the scene camera, a crate on
// the model layer, two slots on the sweep layer, and the controller with recording callbacks.
class ModelDragTest : public modelstest::ModelsStage {
protected:
    void SetUp() override {
        ModelsStage::SetUp();
        render::Install();
        tools::BuiltInCameraRig::Register();
        LuaFramework::GameManager::ProvideModule("CameraModule", [] { return YarvGame::CameraModule::Shared(); });
        LuaFramework::AppFacade::Instance().AddManager<LuaFramework::GameManager>("GameManager");
        real = YarvGame::CameraModule::Instance()->RealCamera();
        // The camera must be in its final pose before BoxAt runs, because the boxes are placed by
        // converting screen points through it once. Moving it afterwards would leave the screen
        // constants pointing past them.
        real->transform()->SetPosition({0, 0, 0});
        real->transform()->SetRotation(glm::quat(1, 0, 0, 0));
        mainCamera->transform()->SetPosition({0, 50, 0});  // elsewhere: picks must not see through it

        crate = BoxAt("Crate", kOnCrate, nullptr, real);
        crate->SetLayer(kModels);
        slotA = BoxAt("SlotA", kOnSlotA, nullptr, real);
        slotB = BoxAt("SlotB", kOnSlotB, nullptr, real);
        slotA->SetLayer(kSlots);
        slotB->SetLayer(kSlots);

        ctrl = engine::SceneObject::Create("Drag")->AddComponent<ModelDragCtrl>();
        ctrl->PickTargetLayer = 1 << kModels;
        ctrl->SweepLayer = 1 << kSlots;
        ctrl->ClickLayer = 1 << kModels;
        ctrl->FstParam = engine::LuaValue("self");
        // Makes a callback that writes its kind, the first argument and the object's name, for
        // example "pick:self:Crate", or "none" in place of the name when it is given no transform.
        auto record = [this](const char* what) {
            return [this, what](engine::LuaValue fst, engine::Transform* t) {
                reports.push_back(std::string(what) + ":" + fst.AsString() + ":" +
                                  (t ? t->sceneObject()->name() : std::string("none")));
            };
        };
        ctrl->OnPickTarget = record("pick");
        ctrl->OnDragEnd = record("end");
        ctrl->OnSweepObject = record("sweep");
        ctrl->OnClickObject = record("click");
    }
    void TearDown() override {
        // The module providers, the camera module and the controller's state are reset through
        // static calls, since they are not members of the fixture that would go away with it. This
        // comes before the base class takes down the stage.
        LuaFramework::GameManager::ClearModuleProviders();
        YarvGame::CameraModule::ResetInstance();
        YarvGame::LocalResources::Clear();
        YarvGame::SceneServices::ResetNotes();
        ModelDragCtrl::ResetForTests();
        ModelsStage::TearDown();
    }

    // A finger resting at `at` until the long press is recognised.
    void Press(glm::vec2 at) {
        // The two resting frames add up to the 0.1 s that a long press takes; the frame that puts
        // the finger down does not count towards it.
        Frame({T(0, at, TouchPhase::Began)}, 0.05f);
        Frame({T(0, at, TouchPhase::Stationary)}, 0.05f);
        Frame({T(0, at, TouchPhase::Stationary)}, 0.05f);
    }
    void Pan(glm::vec2 at) {
        PanRecognizer pan;
        Touch(pan, at);
        ctrl->OnGesturePan(pan);
    }
    // Goes through the event the controller listens to, so a drop also depends on its subscription
    // being in place.
    void Drop() { ctrl->anyRecognizer()->onExitedEvent.Raise(*ctrl->anyRecognizer()); }
    void Tap(glm::vec2 at, engine::SceneObject* overUi = nullptr) {
        TapRecognizer tap;
        Touch(tap, at);
        tap.isOnUI = overUi != nullptr;
        tap.isOnUI_Obj = overUi;
        ctrl->OnGestureTap(tap);
    }
    glm::vec3 PlanePointUnder(glm::vec2 at, float y) const {
        const engine::Ray ray = real->ScreenPointToRay(at);
        // Solves origin.y + t * direction.y = y for t and walks that far along the ray. With the
        // camera at the origin and y = 5, t is 5 / direction.y. The point must not lie on the
        // horizon, where direction.y is 0, and must be on the plane's side of it, or t turns
        // negative.
        return ray.origin + ray.direction * ((y - ray.origin.y) / ray.direction.y);
    }

    engine::Camera* real = nullptr;
    engine::SceneObject* crate = nullptr;
    engine::SceneObject* slotA = nullptr;
    engine::SceneObject* slotB = nullptr;
    ModelDragCtrl* ctrl = nullptr;
    std::vector<std::string> reports;
};

TEST_F(ModelDragTest, ALongPressPicksAndWithoutAPlaneTheModelJumpsToZero) {
    Frame({T(0, kOnCrate, TouchPhase::Began)}, 0.05f);
    Frame({T(0, kOnCrate, TouchPhase::Stationary)}, 0.09f);
    EXPECT_TRUE(reports.empty()) << "not yet 0.1 s";
    Frame({T(0, kOnCrate, TouchPhase::Stationary)}, 0.02f);
    EXPECT_EQ(reports, std::vector<std::string>{"pick:self:Crate"});
    EXPECT_EQ(ctrl->Target.Get(), crate->transform());
    EXPECT_EQ(crate->transform()->localPosition(), glm::vec3(0.0f));
}

TEST_F(ModelDragTest, PickDragAndSweepOverThePlaneThenDropOverNothingGoesBack) {
    // Read before the press, because the pick itself already moves the crate onto the plane; this
    // is the place a drop over nothing must restore.
    const glm::vec3 home = crate->transform()->localPosition();
    ctrl->SetPlane({0, 5, 0});
    Press(kOnCrate);
    EXPECT_NEAR(glm::distance(crate->transform()->localPosition(), PlanePointUnder(kOnCrate, 5)), 0.0f, 1e-3f);

    Pan(kOnSlotA);
    Pan(kOnSlotA);  // no change: no report
    Pan(kOnSlotB);
    Pan(kOnNothing);
    EXPECT_EQ(reports,
              (std::vector<std::string>{"pick:self:Crate", "sweep:self:SlotA", "sweep:self:SlotB", "sweep:self:none"}));
    EXPECT_EQ(crate->transform()->localPosition(), glm::vec3(0.0f)) << "below the horizon the plane is not met";

    Drop();
    EXPECT_EQ(reports.back(), "end:self:none");
    EXPECT_EQ(crate->transform()->localPosition(), home);
    EXPECT_FALSE(ctrl->Target);
}

TEST_F(ModelDragTest, DropOverASweepObjectStaysAndReportsIt) {
    ctrl->SetPlane({0, 5, 0}, {0, 1, 0});
    Press(kOnCrate);
    Pan(kOnSlotA);
    Drop();
    EXPECT_EQ(reports.back(), "end:self:SlotA");
    EXPECT_NEAR(glm::distance(crate->transform()->localPosition(), PlanePointUnder(kOnSlotA, 5)), 0.0f, 1e-3f);
    // The first drop released the target, so a second one adds nothing to the three reports: pick,
    // sweep and end.
    Drop();
    EXPECT_EQ(reports.size(), 3u) << "nothing without a target";
}

TEST_F(ModelDragTest, AScriptSetTargetIsMovedWithoutAPick) {
    auto* other = engine::SceneObject::Create("Other");
    ctrl->Target = other->transform();
    // The plane lies below the camera because kOnNothing looks down. No box is under that point,
    // so the press picks nothing, yet the target already set still follows the finger.
    ctrl->SetPlane({0, -5, 0});
    Press(kOnNothing);
    EXPECT_TRUE(reports.empty());
    EXPECT_NEAR(glm::distance(other->transform()->localPosition(), PlanePointUnder(kOnNothing, -5)), 0.0f, 1e-3f);
}

TEST_F(ModelDragTest, TapsOverTheInterfaceReachTheModelsOnlyThroughTheFilteredNames) {
    auto* clickBg = engine::SceneObject::Create("ClickBG");
    clickBg->SetLayer(engine::LayerMask::NameToLayer("UI"));
    struct Case {
        const char* name;
        engine::SceneObject* overUi;
        bool reaches;
    } cases[] = {
        {"no interface", nullptr, true},
        {"\"ClickBG\" on UI", clickBg, true},
        {"another UI object", button, false},
        {"an interface object on another layer", plain, true},
    };
    for (const Case& c : cases) {
        reports.clear();
        Tap(kOnCrate, c.overUi);
        EXPECT_EQ(reports.size(), c.reaches ? 1u : 0u) << c.name;
    }
    reports.clear();
    // SlotA is on layer 10 and the click mask holds only layer 9, so the ray passes it by.
    Tap(kOnSlotA);
    EXPECT_TRUE(reports.empty()) << "not on the click layer";
}

TEST_F(ModelDragTest, ClearForgetsTheDragButKeepsClicks) {
    // Clear drops the target and the pick callback. The click callback, its layer mask and the
    // first argument stay, which the full report of the tap below proves.
    ctrl->Target = slotA->transform();
    ctrl->Clear();
    EXPECT_FALSE(ctrl->Target);
    EXPECT_FALSE(static_cast<bool>(ctrl->OnPickTarget));
    reports.clear();
    Tap(kOnCrate);
    EXPECT_EQ(reports, std::vector<std::string>{"click:self:Crate"});
}

TEST_F(ModelDragTest, DisablingLeavesTheGestures) {
    ctrl->SetEnabled(false);
    Press(kOnCrate);
    EXPECT_TRUE(reports.empty());
    ctrl->SetEnabled(true);
    // The press made while disabled must not have moved the crate, or this one would find nothing
    // under the same point.
    Press(kOnCrate);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(ModelDragTest, WithoutARealCameraTheMainCameraStandsInAndWithoutEitherNothingIsHit) {
    engine::ScopedLogCapture cap;
    EXPECT_EQ(ctrl->SceneCamera(), real);
    engine::DestroyImmediate(real->sceneObject());
    EXPECT_EQ(ctrl->SceneCamera(), mainCamera);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Error, "无法从CameraModule获取到Camera"));

    engine::DestroyImmediate(mainCamera->sceneObject());
    // The mask -1 has all bits set, so no layer is filtered out and the null result comes from the
    // lack of a camera alone.
    EXPECT_EQ(ctrl->_RayTarget(kOnCrate, -1), nullptr);
    EXPECT_TRUE(cap->Contains(engine::LogLevel::Warning, "Try to access the scene camera, but it does not exists"));
    EXPECT_EQ(ctrl->_Screen2PlanePoint(kOnCrate), glm::vec3(0.0f));
}

TEST_F(ModelDragTest, ScriptsSetTheCallbacksAndTheirFirstArgument) {
    engine::LuaState* L = lua->Lua();
    L->SetGlobal("ctrl", engine::LuaObject(ctrl));
    // The number 512 is 1 << 9, the mask of the model layer. The plane is passed as a Vector3 if
    // the state has that table, otherwise as a plain table with x, y and z. The table in FstParam
    // arrives as self, so the functions can read its name.
    L->DoString(R"(
        ctrl.FstParam = { name = "bag" }
        ctrl.OnClickObject = function(self, t) clicked = self.name .. ":" .. tostring(t ~= nil) end
        ctrl.OnDragEnd = function(self, t) ended = self.name .. ":" .. tostring(t) end
        ctrl.ClickLayer = 512
        ctrl:SetPlane(Vector3 and Vector3.New(0, -5, 0) or { x = 0, y = -5, z = 0 })
    )");
    Tap(kOnCrate);
    EXPECT_EQ(L->GetPath("clicked").AsString(), "bag:true");
    Press(kOnCrate);
    // No slot is under the crate's point, so the script gets nil as the transform.
    Drop();
    EXPECT_EQ(L->GetPath("ended").AsString(), "bag:nil");
}

}  // namespace
