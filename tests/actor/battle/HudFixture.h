#pragma once
// An overlay canvas of 1000 x 500 with an event system and a raycaster, interface elements placed on it by
// their lower-left corner, and a script state with the published classes.

#include <string>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiComponents.h"

namespace hudtest {

class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::RegisterUiComponents();
        engine::Screen::SetSize(1000, 500);
        engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        canvas = engine::SceneObject::Create("Canvas");
        canvas->AddComponent<engine::RectTransform>()->Set(glm::vec2(0), glm::vec2(0), glm::vec2(0), glm::vec2(0),
                                                           glm::vec2(1000, 500));
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::GraphicRaycaster>();
        lua.PublishClasses();
    }
    void TearDown() override { engine::World::Reset(); }
    void Frame(float dt = 1.0f / 30) { engine::Player::Step(dt); }
    // A 40 x 40 hit area centred on `at`; drawn after (above) the elements made before it.
    engine::SceneObject* Element(const std::string& name, glm::vec2 at, engine::SceneObject* parent = nullptr) {
        auto* go = engine::SceneObject::Create(name, (parent ? parent : canvas)->transform());
        auto* rect = go->AddComponent<engine::RectTransform>();
        rect->Set(glm::vec2(0), glm::vec2(0), glm::vec2(0.5f), at, glm::vec2(40, 40));
        go->AddComponent<engine::UiImage>()->raycastTarget = true;
        return go;
    }
    engine::PointerEventData At(glm::vec2 position) {
        engine::PointerEventData data;
        data.position = position;
        data.pointerCurrentRaycast.screenPosition = position;
        return data;
    }
    // The script function `name`'s calls, as the text the script kept: "a,b;c,d;".
    std::string Calls(const std::string& name) {
        auto r = lua.GetFunction("calls").Call({engine::LuaValue(name)});
        return r && !r->empty() ? (*r)[0].AsString() : "?";
    }
    // Script functions that note their arguments under their name.
    void Recorders() {
        lua.DoString(R"lua(
            log = {}
            function note(name)
                return function(...)
                    local parts = {}
                    for i = 1, select('#', ...) do
                        local v = select(i, ...)
                        local t = type(v)
                        parts[#parts + 1] = (t == "table" or t == "userdata") and tostring(v.name) or tostring(v)
                    end
                    log[name] = (log[name] or "") .. table.concat(parts, ",") .. ";"
                end
            end
            function calls(name) return log[name] or "" end
            me = { name = "me" }
        )lua");
    }
    engine::LuaFunction Note(const std::string& name) {
        auto r = lua.GetFunction("note").Call({engine::LuaValue(name)});
        return engine::LuaFunction((*r)[0].AsRef());
    }

    engine::SceneObject* canvas = nullptr;
    engine::LuaState lua;
};

}  // namespace hudtest
