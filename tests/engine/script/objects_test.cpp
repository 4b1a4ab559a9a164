// The engine's objects as the scripts hold them.
#include <gtest/gtest.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "engine/script/objects/ObjectClasses.h"

namespace {

struct Glow : engine::Component {
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Glow>(*this); }
};

YARV_LUA_PUBLISH(ObjectsTest_Glow) { engine::LuaClass<Glow>("Test.Glow").Base<engine::Component>(); }

class ScriptObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::ComponentRegistry::Default().Register("Test.Glow", [] { return std::make_unique<Glow>(); });
        lua.PublishClasses();
    }
    void TearDown() override { engine::World::Reset(); }
    std::string Run(const std::string& code) {
        lua.DoString("r = tostring((function() " + code + " end)())", "case");
        return lua.GetPath("r").AsString();
    }
    engine::LuaState lua;
};

TEST_F(ScriptObjectsTest, SceneObjectsTransformsAndComponentsFromTheScripts) {
    auto* root = engine::SceneObject::Create("Root");
    auto* child = engine::SceneObject::Create("Child", root->transform());
    child->transform()->SetLocalPosition({1, 2, 3});
    lua.DoString("S = engine.SceneObject; R = S.Find('Root')", "s");
    EXPECT_EQ(Run("return S.Find('Root').name"), "Root");
    EXPECT_EQ(Run("return S.Find('Root').transform:Find('Child').localPosition.y"), "2");
    EXPECT_EQ(Run("local t = S.Find('Root').transform; t.position = {x = 10, y = 0, z = 0}; "
                  "return t:GetChild(0).position.x"),
              "11");
    EXPECT_EQ(Run("local o = S.Find('Root'); o.tag = 'Hero'; o.layer = 5; return o.tag .. o.layer"), "Hero5");
    EXPECT_EQ(Run("local o = R; o:SetActive(false); return tostring(o.activeSelf) .. "
                  "tostring(o.transform:GetChild(0).sceneObject.activeInHierarchy)"),
              "falsefalse");
    EXPECT_EQ(
        Run("local o = R; local g = o:AddComponent('Test.Glow'); g.enabled = false; "
            "return tostring(o:GetComponent('Test.Glow').enabled) .. tostring(o:GetComponent('engine.Transform') ~= nil)"),
        "falsetrue");
    EXPECT_EQ(Run("return R:GetComponent('Nope')"), "nil");
    EXPECT_EQ(Run("return R.transform:GetChild(5)"), "nil");
    EXPECT_EQ(Run("return R.transform.childCount"), "1");
}

}  // namespace
