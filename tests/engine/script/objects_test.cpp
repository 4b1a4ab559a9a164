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

// Has no state of its own; the scripts use it to reach what a component inherits, such as enabled.
struct Glow : engine::Component {
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Glow>(*this); }
};

// Naming the base lets a script use inherited members on a Test.Glow, as the test does with
// g.enabled.
YARV_LUA_PUBLISH(ObjectsTest_Glow) { engine::LuaClass<Glow>("Test.Glow").Base<engine::Component>(); }

class ScriptObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both tests create an object named "Root" and look it up by name, so objects left over
        // from an earlier test could be found instead.
        engine::World::Reset();
        // The name given here is the one scripts pass to AddComponent and GetComponent, and it
        // matches the published class name.
        engine::ComponentRegistry::Default().Register("Test.Glow", [] { return std::make_unique<Glow>(); });
        lua.PublishClasses();
    }
    void TearDown() override { engine::World::Reset(); }
    // Wraps the code in a function so that it can use locals and return, then turns the result
    // into text. Numbers, booleans and nil can thus all be compared as strings: a nil result
    // arrives as "nil".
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
    // S and R are globals because each Run is a chunk of its own and would not see locals of this
    // one.
    lua.DoString("S = engine.SceneObject; R = S.Find('Root')", "s");
    EXPECT_EQ(Run("return S.Find('Root').name"), "Root");
    EXPECT_EQ(Run("return S.Find('Root').transform:Find('Child').localPosition.y"), "2");
    // The child sits at local x = 1 under a root without rotation or scale, so moving the root to
    // x = 10 puts it at 11.
    EXPECT_EQ(Run("local t = S.Find('Root').transform; t.position = {x = 10, y = 0, z = 0}; "
                  "return t:GetChild(0).position.x"),
              "11");
    EXPECT_EQ(Run("local o = S.Find('Root'); o.tag = 'Hero'; o.layer = 5; return o.tag .. o.layer"), "Hero5");
    // Only the root is switched off; the child reports inactive because activeInHierarchy depends
    // on its ancestors.
    EXPECT_EQ(Run("local o = R; o:SetActive(false); return tostring(o.activeSelf) .. "
                  "tostring(o.transform:GetChild(0).sceneObject.activeInHierarchy)"),
              "falsefalse");
    // The flag is written through g and read through a new lookup, which shows that both refer to
    // the same component.
    EXPECT_EQ(
        Run("local o = R; local g = o:AddComponent('Test.Glow'); g.enabled = false; "
            "return tostring(o:GetComponent('Test.Glow').enabled) .. tostring(o:GetComponent('engine.Transform') ~= nil)"),
        "falsetrue");
    // An unknown component name and a child index past the end both give nil.
    EXPECT_EQ(Run("return R:GetComponent('Nope')"), "nil");
    EXPECT_EQ(Run("return R.transform:GetChild(5)"), "nil");
    EXPECT_EQ(Run("return R.transform.childCount"), "1");
}

// Placement goes both ways as the scripts' value types; plain tables are still taken.
TEST_F(ScriptObjectsTest, TransformPlacementAsVectorsAndQuaternions) {
    auto* root = engine::SceneObject::Create("Root");
    auto* child = engine::SceneObject::Create("Child", root->transform());
    child->transform()->SetLocalPosition({1, 0, 0});
    lua.DoString(R"lua(
        local t = engine.SceneObject.Find('Root').transform
        t.position = Vector3.New(1, 2, 3)
        fromVector = tostring(t.position + Vector3.up)
        t.position = {x = 4, y = 5, z = 6}
        fromTable = tostring(t.position * 2)
        t.rotation = Quaternion.Euler(0, 90, 0)
        turned = t.rotation * Vector3.forward == Vector3.right
        t.localScale = Vector3.one * 2
        childOffset = t:GetChild(0).position - t.position == Vector3.New(0, 0, -2)
        euler = t.rotation.eulerAngles == t.eulerAngles
        t.localRotation = {x = 0, y = 0, z = 0, w = 1}
        unturned = t.rotation == Quaternion.identity
    )lua",
                 "bridge");
    EXPECT_EQ(lua.GetPath("fromVector").AsString(), "(1.00, 3.00, 3.00)");
    EXPECT_EQ(lua.GetPath("fromTable").AsString(), "(8.00, 10.00, 12.00)");
    EXPECT_TRUE(lua.GetPath("turned").AsBool());
    // The child's local (1, 0, 0) is doubled by the root's scale to (2, 0, 0), and the turn of 90
    // degrees about y carries that to (0, 0, -2).
    EXPECT_TRUE(lua.GetPath("childOffset").AsBool());
    EXPECT_TRUE(lua.GetPath("euler").AsBool());
    EXPECT_TRUE(lua.GetPath("unturned").AsBool());
    EXPECT_EQ(root->transform()->position(), glm::vec3(4, 5, 6));
    EXPECT_EQ(root->transform()->localScale(), glm::vec3(2, 2, 2));
    // The script's last step undid the rotation but kept the scale, so the offset is (2, 0, 0)
    // again: 4 + 2 = 6 in x.
    EXPECT_EQ(child->transform()->position(), glm::vec3(6, 5, 6));
}

}  // namespace
