#pragma once
// The track fixture with the game's own camera: the built-in camera rig's module reached through the game
// adapter (its adaptive field of view, its black plane), and the UI pass's flip flag wired as the client
// wires it.

#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "assets/resource/LocalResources.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/wiring/Slot.h"
#include "host/frame/GameManager.h"
#include "render/install/Install.h"
#include "scene/camera/CameraModule.h"
#include "scene/services/SceneServices.h"
#include "tests/tracks/TracksFixture.h"
#include "tracks/game/YarvTmlEnv.h"
#include "tools/camerarig/BuiltInCameraRig.h"

namespace frametest {

class CameraFixture : public FrameTest {
protected:
    void SetUp() override {
        ResetGame();
        FrameTest::SetUp();
    }
    void TearDown() override {
        FrameTest::TearDown();
        ResetGame();
    }
    static void ResetGame() {
        engine::Slots::ResetAll();
        YarvGame::LocalResources::Clear();
        YarvGame::CameraModule::ResetInstance();
        YarvGame::CameraModule::OnChangeCameraStack.clear();
        YarvGame::SceneServices::ResetNotes();
        LuaFramework::GameManager::ClearModuleProviders();
    }
    // The game's camera module behind the environment; its brain shows the tracks' cameras.
    YarvGame::CameraModule* GameCamera() {
        render::Install();
        tools::BuiltInCameraRig::Register();
        YarvGame::CameraModule* module = YarvGame::CameraModule::Instance();
        env->module = std::make_unique<YarvTimeline::YarvCameraModule>(module);
        return module;
    }
    static engine::SceneObject* Actor(const std::string& name, int force, glm::vec3 at = glm::vec3(0.0f)) {
        engine::SceneObject* o = engine::SceneObject::Create(name);
        o->AddComponent<YarvTimeline::DefaultActor>()->SetForceId(force);
        o->transform()->SetPosition(at);
        return o;
    }
    void Cast(engine::SceneObject* owner, engine::SceneObject* target = nullptr) {
        ctrl->ownerActor = engine::Handle<engine::SceneObject>(owner);
        ctrl->targetActor = engine::Handle<engine::SceneObject>(target);
    }
    // The authored template of a clip, for the references a timeline file cannot name.
    template <class D>
    D& Template(size_t clip, size_t track = 0) {
        const auto& c = director->playableAsset()->rootTracks[track]->clips[clip];
        return const_cast<D&>(dynamic_cast<const D&>(*c->templateData));
    }
    template <class T>
    T& ClipAt(size_t clip, size_t track = 0) {
        return const_cast<T&>(dynamic_cast<const T&>(*director->playableAsset()->rootTracks[track]->clips[clip]));
    }
    // The clip data of type D in the played graph (the first, or the n-th).
    template <class D>
    D* Data(size_t n = 0) {
        engine::PlayableGraph* graph = director->playableGraph();
        if (!graph) return nullptr;
        for (engine::Playable p : graph->GetPlayables())
            if (auto* d = p.GetBehaviourAs<D>(); d && n-- == 0) return d;
        return nullptr;
    }
    // Steps the play from where it is to `until` at `fps` frames a second.
    void Run(double until, double fps = 30) {
        for (double t = ctrl->Time() + 1.0 / fps; t < until - 1e-9; t += 1.0 / fps) At(t);
        At(until);
    }
    std::vector<std::string> Errors() {
        std::vector<std::string> lines;
        for (const auto& line : log->Lines())
            if (line.level >= engine::LogLevel::Warning) lines.push_back(line.text);
        return lines;
    }
    engine::ScopedLogCapture log;
};

}  // namespace frametest
