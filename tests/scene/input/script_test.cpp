/*
 * Runs Lua chunks against the published gesture classes and checks what they leave behind on both
 * sides. The fixture starts the input manager, publishes the classes into a Lua state and gives
 * the test's helper the name that scripts expect. Chunks store their findings in globals, which
 * Global reads back as text, while C++ looks at the input manager and the click table directly.
 * Frames driven from C++ afterwards call the handlers a chunk has set.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "scene/input/GestureControllers.h"
#include "scene/input/TouchHelpers.h"
#include "tests/scene/input/gesture_support.h"

using namespace YarvGame::Input;
using namespace gesturetest;

namespace {

// The scripts reach the input manager through LuaHelper, whose owner publishes it elsewhere; the test
// publishes the one call it needs under a name of its own.
struct TestLuaHelper {
    static InputManager* GetInputManager() { return InputManager::Find(); }
};

}  // namespace

YARV_LUA_PUBLISH(GestureTest_LuaHelper) {
    engine::LuaClass<TestLuaHelper>("GestureTestLuaHelper").Static("GetInputManager", &TestLuaHelper::GetInputManager);
}

namespace {

class ScriptTest : public Stage {
protected:
    void SetUp() override {
        Stage::SetUp();
        StartInputManager();
        lua.PublishClasses();
        // This has to follow PublishClasses: before it GestureTestLuaHelper is nil, and the
        // assignment would quietly make LuaHelper nil as well.
        lua.DoString("LuaHelper = GestureTestLuaHelper");
    }
    // Results are read as strings, which is why the chunks pass booleans through tostring first.
    std::string Global(const char* name) { return lua.GetPath(name).AsString(); }
    engine::LuaState lua;
};

TEST_F(ScriptTest, ScriptsResetAndSwitchInputsAndReadTheTap) {
    auto* tap = engine::SceneObject::Create("Hero")->AddComponent<TapController>();
    // The chunk indexes `tap` while it runs, so the global has to be set beforehand.
    lua.SetGlobal("tap", engine::LuaObject(tap));
    lua.DoString(R"(
        local im = LuaHelper.GetInputManager()
        im:ResetInput(InputType.Tap, {0.3})
        im:EnableInput(InputType.Pan, false)
        pan = tostring(im:IsInputEnable(InputType.Pan))
        im:EnableInput(InputType.Pan, true)
        tap:Init({name = "hero"})
        tap.OnTapEvent = function(self, r)
            local p = r:touchLocation()
            got = self.name .. ":" .. p.x .. "," .. p.y .. ":" .. tostring(r.isOnUI)
        end
        local ok = pcall(function() im:EnableInput(7, true) end)
        bad = tostring(ok)
    )");
    EXPECT_EQ(Global("pan"), "false");
    // 7 is refused with a Lua error; pcall catches it, so the chunk runs on and stores "false".
    EXPECT_EQ(Global("bad"), "false");
    // The text above was taken while panning was off; the chunk has switched it on again since.
    EXPECT_TRUE(InputManager::Get(InputType::Pan).m_enable);
    // The one value in the script's table, 0.3, becomes the longest time a tap may last.
    EXPECT_FLOAT_EQ(
        std::static_pointer_cast<TapRecognizer>(InputManager::Get(InputType::Tap).recognizer())->maxDurationInSeconds,
        0.3f);
    // `got` is written only by the handler, so it needs a whole tap, pressed and released at one
    // place. The name comes from the table given to Init, which is the handler's `self`.
    Frame({T(0, {10, 20}, TouchPhase::Began)});
    Frame({T(0, {10, 20}, TouchPhase::Ended)});
    EXPECT_EQ(Global("got"), "hero:10,20:false");
}

TEST_F(ScriptTest, DuplicateClickNameIsAScriptError) {
    lua.DoString(R"(
        GestureKitForLua.AddClick("map", function(o) end)
        ok, err = pcall(function() GestureKitForLua.AddClick("map", function(o) end) end)
        ok = tostring(ok)
        GestureKitForLua.RemoveClick("none")
    )");
    EXPECT_EQ(Global("ok"), "false");
    EXPECT_NE(Global("err").find("DuplicateKeyException"), std::string::npos) << Global("err");
    // The refused second add leaves the first entry in place, and so does removing a name that was
    // never added.
    EXPECT_EQ(GestureKitForLua::mTouches.size(), 1u);
}

}  // namespace
