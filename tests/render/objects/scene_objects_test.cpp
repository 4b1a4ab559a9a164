// Scene-object rendering components over frames: values and scales that follow the main camera, the
// named-member binding and its refusals, the ambient override, stored lightmaps and the line front end.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/CameraRig.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/TrailRenderer.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Camera.h"
#include "render/objects/CameraDistance.h"
#include "render/objects/SceneObjectComponents.h"

namespace {

using namespace ObjectOperationWithCamera;
using engine::SceneObject;
using YarvGame::Rendering::EnvLightingUpdater;
using YarvGame::Rendering::LineRendererAssist;
using YarvGame::Rendering::SerializedLightmapSetting;

// The world and the render settings are shared statics, so they are reset on both sides of a test.
// Without the reset in SetUp a main camera or an ambient colour left by an earlier test could
// change the result.
class SceneObjectsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        engine::World::Reset();
        engine::RenderSettings::Reset();
    }
    static void Frame() { engine::Player::Step(0.033f); }
    // The components under test are never handed a camera; they find it by the MainCamera tag, so
    // the tag has to be set before the first frame. The transform is returned so that a test can
    // move the camera between frames.
    static engine::Transform* MainCamera(glm::vec3 position) {
        auto* object = SceneObject::Create("Main Camera");
        object->SetTag("MainCamera");
        object->AddComponent<engine::Camera>();
        object->transform()->SetPosition(position);
        return object->transform();
    }
};

// The camera stands at (3, 4, 12) and the reference point is the origin. Three axes give 13, x and
// y alone give 5, and z alone gives (12 - 2) x 0.5 = 5. An extra distance of 20 exceeds 13, so the
// value stops at 0 instead of going negative, and no chosen axis also gives 0.
TEST_F(SceneObjectsTest, DistanceValueCountsTheChosenAxesBeyondTheExtraDistance) {
    glm::vec3 last(0.0f);
    float v = -1.0f;
    EXPECT_FALSE(DistanceValue({}, {true, true, true}, 0, 1, last, v));  // no main camera
    auto* camera = MainCamera({3, 4, 12});
    struct Case {
        CameraAxis axis;
        float extra, scale, expected;
    };
    const Case cases[] = {
        {{true, true, true}, 0, 1, 13}, {{true, true, false}, 0, 1, 5},   {{false, false, true}, 2, 0.5f, 5},
        {{true, true, true}, 20, 1, 0}, {{false, false, false}, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // The last position is moved away from the camera so that this case counts as a move. Left
        // at the value of the previous case, the call would return false and the ASSERT would stop
        // the test.
        last = glm::vec3(0.0f);
        ASSERT_TRUE(DistanceValue({}, c.axis, c.extra, c.scale, last, v));
        EXPECT_FLOAT_EQ(v, c.expected) << c.extra;
        // The full camera position is stored, including the axes that the case leaves out of the
        // distance.
        EXPECT_EQ(last, glm::vec3(3, 4, 12));
        // The camera stood still: no new value.
        EXPECT_FALSE(DistanceValue({}, c.axis, c.extra, c.scale, last, v));
    }
    // As a float, 12.00001 differs from 12, so an exact comparison would report a move. The
    // refusal shows that the comparison has a tolerance.
    camera->SetPosition({3, 4, 12.00001f});
    EXPECT_FALSE(DistanceValue({}, {true, true, true}, 0, 1, last, v));
}

// One object carries three controllers, each bound by name to a different component. Numbers are
// written as base value x distance x ScaleFactor, while a bool is written back as it was first
// read, whatever the distance.
TEST_F(SceneObjectsTest, PropertyControllerScalesFloatsAndVectorsAndWritesBoolsBack) {
    auto* camera = MainCamera({0, 0, 10});
    auto* object = SceneObject::Create("Lamp");
    auto* light = object->AddComponent<engine::Light>();
    light->intensity = 2.0f;
    auto* trail = object->AddComponent<engine::TrailRenderer>();
    trail->emitting = false;
    struct Case {
        const char* component;
        const char* property;
    };
    // The fields are filled in after AddComponent has returned, so the binding has to wait for the
    // first frame rather than happen while the component is added.
    auto add = [&](const Case& c) {
        auto* ctrl = object->AddComponent<ObjectPropertyChangeWithCameraCtrl>();
        ctrl->componentName = c.component;
        ctrl->propertyName = c.property;
        ctrl->CamAxis = {true, true, true};
        ctrl->ScaleFactor = 0.5f;
        return ctrl;
    };
    add({"Light", "intensity"});
    add({"Transform", "localScale"});
    auto* flag = add({"TrailRenderer", "emitting"});
    Frame();
    EXPECT_FLOAT_EQ(light->intensity, 10.0f);  // 2 x 10 x 0.5
    // The base scale is 1 on each axis, so 1 x 10 x 0.5 gives 5.
    EXPECT_EQ(object->transform()->localScale(), glm::vec3(5.0f));
    EXPECT_FALSE(trail->emitting);
    EXPECT_FALSE(flag->value.bValue);
    // The base values stay those read on the first frame.
    camera->SetPosition({0, 0, 4});
    Frame();
    // 2 x 4 x 0.5 = 4. Had the base been read again from the light, it would be the 10 written a
    // frame earlier and the result would be 20.
    EXPECT_FLOAT_EQ(light->intensity, 4.0f);
    EXPECT_EQ(object->transform()->localScale(), glm::vec3(2.0f));
    // The flag is changed behind the controller's back, and the camera is moved as well because a
    // camera that stands still yields no new distance value. The false read on the first frame
    // then overwrites the true.
    trail->emitting = true;
    camera->SetPosition({0, 0, 6});
    Frame();
    EXPECT_FALSE(trail->emitting);
}

// Three kinds of refusal are kept apart: an empty name, a component or property that cannot be
// found, and a property that is found but has a type the controller cannot drive, as with a
// colour.
TEST_F(SceneObjectsTest, PropertySearchRefusesWhatTheBindingDoesNotList) {
    auto* object = SceneObject::Create("Lamp");
    object->AddComponent<engine::Light>();
    auto* ctrl = object->AddComponent<ObjectPropertyChangeWithCameraCtrl>();
    struct Case {
        std::string component, property;
        ObjectPropertyChangeEnum expected;
    };
    const Case cases[] = {
        {"", "intensity", ObjectPropertyChangeEnum::EnmtyName},
        {"Light", "", ObjectPropertyChangeEnum::EnmtyName},
        {"Camera", "fieldOfView", ObjectPropertyChangeEnum::NotSearched},  // not on the object
        {"Light", "cullingMask", ObjectPropertyChangeEnum::NotSearched},   // not listed
        {"SceneObject", "name", ObjectPropertyChangeEnum::NotSearched},
        {"Light", "color", ObjectPropertyChangeEnum::NotPropertyType},
        {"Light", "enabled", ObjectPropertyChangeEnum::Searched},
        {"Light", "range", ObjectPropertyChangeEnum::Searched},
    };
    // One controller is used for the whole table, so each search has to replace the result of the
    // one before it.
    for (const Case& c : cases) {
        ctrl->componentName = c.component;
        ctrl->propertyName = c.property;
        EXPECT_EQ(ctrl->SerachProperty(), c.expected) << c.component << "." << c.property;
        EXPECT_EQ(ctrl->SearchSuccess(), c.expected == ObjectPropertyChangeEnum::Searched);
    }
    // The last case in the table succeeded, so there is a live binding here for Clear to drop.
    ctrl->Clear();
    EXPECT_FALSE(ctrl->SearchSuccess());
}

// The factor is (20 - 10) x 0.1 = 1, so the first frame leaves the scale as it was. The y axis is
// not in ScaleAxis and keeps its base of 3 throughout.
TEST_F(SceneObjectsTest, ScaleControllerScalesChosenAxesAndRecomputesAfterReEnable) {
    MainCamera({0, 0, 20});
    auto* object = SceneObject::Create("Marker");
    object->transform()->SetLocalScale({2, 3, 4});
    auto* ctrl = object->AddComponent<ObjScalesWithCameraCtrl>();
    ctrl->CamAxis = {false, false, true};
    ctrl->ScaleAxis = {true, false, true};
    ctrl->ScaleFactor = 0.1f;
    ctrl->ExtraDistance = 10.0f;
    Frame();
    EXPECT_EQ(object->transform()->localScale(), glm::vec3(2, 3, 4));  // v = (20 - 10) x 0.1
    // The camera does not move in this test, so turning the component off and on is what forces a
    // new computation. The result is (2, 3, 4) and not 9s, which shows that the base scale from
    // the first frame survives, and that y is written back too.
    object->transform()->SetLocalScale({9, 9, 9});
    ctrl->SetEnabled(false);
    ctrl->SetEnabled(true);
    Frame();
    EXPECT_EQ(object->transform()->localScale(), glm::vec3(2, 3, 4));
    // An extra distance of 50 is beyond the camera's 20, so the factor stops at 0 and the chosen
    // axes collapse while y stays at 3.
    ctrl->ExtraDistance = 50.0f;
    ctrl->SetEnabled(false);
    ctrl->SetEnabled(true);
    Frame();
    EXPECT_EQ(object->transform()->localScale(), glm::vec3(0, 3, 0));
}

TEST_F(SceneObjectsTest, AmbientOverrideHoldsWhileEnabledAndRestoresOnRequest) {
    const glm::vec4 scene = engine::RenderSettings::ambientSkyColor;
    for (bool reset : {false, true}) {
        // The first round leaves the override colour behind on purpose, so the scene colour is put
        // back before the second component takes its own copy of it.
        engine::RenderSettings::ambientSkyColor = scene;
        auto* env = SceneObject::Create("Env")->AddComponent<EnvLightingUpdater>();
        env->AmbientColor = {1, 0, 0, 1};
        env->ResetWhenDisable = reset;
        Frame();
        EXPECT_EQ(engine::RenderSettings::ambientSkyColor, glm::vec4(1, 0, 0, 1));
        // Disabling acts at once; no frame is stepped before the colour is checked.
        env->SetEnabled(false);
        EXPECT_EQ(engine::RenderSettings::ambientSkyColor, reset ? scene : glm::vec4(1, 0, 0, 1));
    }
}

// Two far maps and three near maps make three entries, the length of the longer list. The missing
// far map becomes a null colour in the last entry.
TEST_F(SceneObjectsTest, LightmapsPairFarAndNearMapsAsFarAsEachGoes) {
    std::vector<std::unique_ptr<engine::Texture2D>> maps;
    // The vector owns the textures and the handles only point at them, so it has to outlive their
    // use. When it grows, the unique_ptrs move but the textures stay where they are.
    auto map = [&](const char* name) {
        maps.push_back(std::make_unique<engine::Texture2D>(name, std::vector<uint8_t>{}));
        return engine::Handle<engine::Texture2D>(maps.back().get());
    };
    auto* setting = SceneObject::Create("Lightmaps")->AddComponent<SerializedLightmapSetting>();
    setting->lightmapFar = {map("far0"), map("far1")};
    setting->lightmapNear = {map("near0"), map("near1"), map("near2")};
    setting->mode = engine::LightmapsMode::CombinedDirectional;
    setting->LoadLightmaps();
    const auto& entries = engine::LightmapSettings::lightmaps;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].lightmapColor->name(), "far1");
    EXPECT_EQ(entries[2].lightmapColor.Get(), nullptr);
    EXPECT_EQ(entries[2].lightmapDir->name(), "near2");
    EXPECT_EQ(engine::LightmapSettings::lightmapsMode, engine::LightmapsMode::CombinedDirectional);
    EXPECT_EQ(engine::DynamicGI::environmentUpdates, 1);
    // Loading with both lists empty replaces the earlier entries with nothing instead of keeping
    // them.
    setting->lightmapFar.clear();
    setting->lightmapNear.clear();
    setting->LoadLightmaps();
    EXPECT_TRUE(engine::LightmapSettings::lightmaps.empty());
}

// The assist is added before its renderer, so its first call finds nothing and is dropped without
// an error. The later calls show that a failed lookup is tried again and not remembered.
TEST_F(SceneObjectsTest, LineAssistForwardsAndFindsItsRendererLate) {
    auto* object = SceneObject::Create("Line");
    auto* assist = object->AddComponent<LineRendererAssist>();
    assist->SetPositionCount(2);  // no renderer yet: nothing
    auto* line = object->AddComponent<engine::LineRenderer>();
    assist->SetLine({1, 0, 0, 1}, {0, 0, 1, 1}, 0.25f);
    EXPECT_EQ(line->endColor, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(line->widthMultiplier, 0.25f);
    // The count comes first because index 2 is only valid once the line has three points.
    assist->SetPositionCount(3);
    assist->SetPosition(2, {1, 2, 3});
    EXPECT_EQ(line->positionCount(), 3);
    EXPECT_EQ(line->GetPosition(2), glm::vec3(1, 2, 3));
}

// Both overloads share one name: three control points give a quadratic curve, four a cubic. At t =
// 0.5 the quadratic weights are 1/4, 1/2, 1/4, giving (1, 3, 0), and the cubic weights 1/8, 3/8,
// 3/8, 1/8 give (2, 3, 0). These fractions are exact in floats, so plain equality holds.
TEST_F(SceneObjectsTest, BezierPointsStartAtTheFirstAndEndAtTheLastControlPoint) {
    const glm::vec3 p0(0, 0, 0), p1(0, 4, 0), p2(4, 4, 0), p3(4, 0, 0);
    struct Case {
        float t;
        glm::vec3 quadratic, cubic;
    };
    for (const Case& c : {Case{0, p0, p0}, Case{0.5f, {1, 3, 0}, {2, 3, 0}}, Case{1, p2, p3}}) {
        EXPECT_EQ(LineRendererAssist::CalculateCubicBezierPoint(c.t, p0, p1, p2), c.quadratic) << c.t;
        EXPECT_EQ(LineRendererAssist::CalculateCubicBezierPoint(c.t, p0, p1, p2, p3), c.cubic) << c.t;
    }
}

// The line front end as the scripts call it: script vectors and colours in, a script vector back.
TEST_F(SceneObjectsTest, ScriptsDrawLinesAndFindBezierPoints) {
    auto* object = SceneObject::Create("Line");
    auto* line = object->AddComponent<engine::LineRenderer>();
    auto* assist = object->AddComponent<LineRendererAssist>();
    engine::LuaState lua;
    // The classes are published before the script runs, since it names Vector3, Color and
    // LineRendererAssist directly.
    lua.PublishClasses();
    lua.SetGlobal("assist", engine::LuaObject(assist));
    // The results are assigned without "local" so that GetPath can read them afterwards. The
    // comparisons run inside the script, which shows that the returned value works as a script
    // vector.
    lua.DoString(R"lua(
        assist:SetPositionCount(2)
        assist:SetPosition(1, Vector3.New(1, 2, 3))
        assist:SetLine(Color.red, Color.New(0, 0, 1, 0.5), 0.25)
        local p0, p1, p2, p3 = Vector3.zero, Vector3.New(0, 4, 0), Vector3.New(4, 4, 0), Vector3.New(4, 0, 0)
        quadratic = LineRendererAssist.CalculateCubicBezierPoint(0.5, p0, p1, p2)
        cubic = LineRendererAssist.CalculateCubicBezierPoint(0.5, p0, p1, p2, p3)
        sameQuadratic = quadratic == Vector3.New(1, 3, 0)
        sameCubic = cubic == Vector3.New(2, 3, 0)
    )lua",
                 "fixture");
    EXPECT_EQ(line->positionCount(), 2);
    EXPECT_EQ(line->GetPosition(1), glm::vec3(1, 2, 3));
    EXPECT_EQ(line->startColor, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(line->endColor, glm::vec4(0, 0, 1, 0.5f));
    EXPECT_FLOAT_EQ(line->widthMultiplier, 0.25f);
    EXPECT_TRUE(lua.GetPath("sameQuadratic").AsBool());
    EXPECT_TRUE(lua.GetPath("sameCubic").AsBool());
}

}  // namespace
