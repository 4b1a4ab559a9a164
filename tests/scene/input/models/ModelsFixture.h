#pragma once
// The gesture stage with a main camera at the origin looking along +z, a running Lua state whose
// EventManager.OnGlobalEvent records the event names, and helpers that put box colliders where a
// screen point looks and hand recognizers a touch.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Camera.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "scene/input/Recognizers.h"
#include "tests/scene/input/gesture_support.h"

namespace modelstest {

class Scripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name != "Main") return std::nullopt;
        return std::string(
            "function Main() end\n"
            "events = ''\n"
            "EventManager = { OnGlobalEvent = function(name) events = events .. name .. ';' end }\n");
    }
};

class ModelsStage : public gesturetest::Stage {
protected:
    void SetUp() override {
        Stage::SetUp();
        BuildInterface();  // a 1000 x 500 screen; nothing of the interface lies above y 300
        StartInputManager();
        LuaFramework::LuaLoader::SetBundleSource(std::make_shared<Scripts>());
        lua = LuaFramework::AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        lua->InitStart();
        auto* cam = engine::SceneObject::Create("Main");
        cam->SetTag("MainCamera");
        mainCamera = cam->AddComponent<engine::Camera>();
    }
    void TearDown() override {
        LuaFramework::LuaLoader::SetBundleSource(nullptr);
        Stage::TearDown();
    }

    std::string Events() { return lua->Lua()->GetPath("events").AsString(); }
    void ClearEvents() { lua->Lua()->DoString("events = ''"); }

    // A box of side 2 on a new object, 10 units in front of `camera` under the screen point.
    engine::SceneObject* BoxAt(const char* name, glm::vec2 screen, engine::Transform* parent = nullptr,
                               engine::Camera* camera = nullptr) {
        camera = camera ? camera : mainCamera;
        auto* o = engine::SceneObject::Create(name, parent);
        o->transform()->SetPosition(camera->ScreenToWorldPoint({screen.x, screen.y, 10.0f}));
        o->AddComponent<engine::BoxCollider>()->size = glm::vec3(2.0f);
        return o;
    }

    template <class R>
    static void Touch(R& recognizer, glm::vec2 at) {
        recognizer.touchesBegan({gesturetest::T(0, at, engine::TouchPhase::Began)});
    }

    LuaFramework::LuaManager* lua = nullptr;
    engine::Camera* mainCamera = nullptr;
};

}  // namespace modelstest
