/*
 * Gives scheduler tests a clean world and the means to drive it frame by frame. SetUp clears
 * static state, registers the rig and the scene sources, creates the host with the scheduler and
 * steps one frame. A test then names its scenes with Register, asks the scheduler for a switch and
 * pumps with Frames or UntilIdle. Loaded, Shown and Active read the outcome from SceneManager and
 * not from the scheduler's own records.
 */
#pragma once
// A world with the camera rig, the scene scheduler and three scenes that can be loaded by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/resource/LocalResources.h"
#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/scene/SceneManager.h"
#include "engine/wiring/Slot.h"
#include "host/frame/AppConst.h"
#include "platform/device/DeviceTool.h"
#include "scene/camera/CameraModule.h"
#include "scene/scheduler/SceneSchedulerNative.h"
#include "scene/services/SceneServices.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace scenetest {

using YarvGame::CameraModule;
using YarvGame::SceneSchedulerNative;

class SchedulerTest : public ::testing::Test {
public:
    void SetUp() override {
        Reset();
        // Reset has emptied the local resources, so the rig is registered again before the camera
        // module is first asked for.
        tools::BuiltInCameraRig::Register();
        camera = CameraModule::Instance();
        for (const char* name : {"town", "forest", "castle", "shared"}) {
            // The source runs later, when the scene is loaded. Capturing `name` by value is
            // enough, as it points to a string literal.
            engine::SceneManager::Get().RegisterSource(name, [name](engine::Scene& scene) {
                auto& m = engine::SceneManager::Get();
                engine::SceneObject* root = m.CreateRoot(scene, std::string(name) + "Root");
                // The child starts inactive under an active root. Shown looks at roots only, so
                // this does not make a scene count as hidden.
                engine::SceneObject::Create("Child", root->transform())->SetActive(false);
                m.CreateRoot(scene, "GameManager");  // dropped by the loader
            });
        }
        host = engine::SceneObject::Create("GameManager");
        // The host has to outlive scene switches, or the scheduler would be destroyed by the work
        // it is doing.
        engine::DontDestroyOnLoad(host);
        scheduler = host->AddComponent<SceneSchedulerNative>();
        engine::Player::Step(0.1f);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        // The world goes first, so that objects are gone before the statics they may use are
        // reset.
        engine::World::Reset();
        engine::Slots::ResetAll();
        YarvGame::LocalResources::Clear();
        CameraModule::ResetInstance();
        SceneSchedulerNative::ResetStatics();
        YarvGame::Device::DeviceTool::Reset();
        YarvGame::Device::DeviceRating::Reset();
        YarvGame::SceneServices::ResetNotes();
        LuaFramework::AppConst::SceneBundleMode = true;
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Player::Step(0.1f);
    }
    // Steps until the switch is over (or a bound of frames, so that a fault cannot hang the test).
    static int UntilIdle(int bound = 200) {
        int n = 0;
        while ((SceneSchedulerNative::IsBusy() || SceneSchedulerNative::IsUnloading()) && n < bound) {
            engine::Player::Step(0.1f);
            ++n;
        }
        return n;
    }
    static bool Loaded(const std::string& name) {
        engine::Scene* s = engine::SceneManager::Get().GetSceneByName(name);
        // An unknown scene and one that is still loading both give false.
        return s && s->isLoaded();
    }
    static bool Shown(const std::string& name) {
        engine::Scene* s = engine::SceneManager::Get().GetSceneByName(name);
        if (!s) return false;
        for (auto* r : s->GetRootGameObjects())
            if (!r->activeSelf()) return false;
        // A scene without roots passes the loop untouched, but has nothing to show and so counts
        // as not shown.
        return !s->GetRootGameObjects().empty();
    }
    static std::string Active() {
        engine::Scene* s = engine::SceneManager::Get().activeScene();
        return s ? s->name() : "";
    }
    // The first name becomes the main scene, after the whole group has been added. `names` must
    // not be empty, as front() needs an element.
    static void Register(int alias, std::vector<std::string> names) {
        for (auto& n : names) SceneSchedulerNative::AddScene(alias, n);
        SceneSchedulerNative::SetMainScene(alias, names.front());
    }

    // The world owns the host and its scheduler, so these two pointers dangle once Reset has run.
    engine::SceneObject* host = nullptr;
    SceneSchedulerNative* scheduler = nullptr;
    CameraModule* camera = nullptr;
};

}  // namespace scenetest
