// The interface root's and lists' components restored from saved templates through the registry the
// interface installer fills, and the pager's members the scripts read.

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/TemplateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaState.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/ScriptSurface.h"
#include "ui/install/InstallUi.h"
#include "ui/lists/PrefabHelper.h"
#include "ui/root/AdjustFullScreen.h"

namespace {

using engine::SceneObject;

class UiTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        // Fills the registry from which a template's component type names are resolved, so it has
        // to run before any template is restored.
        YarvGame::UI::InstallUi();
    }
    void TearDown() override { engine::World::Reset(); }

    SceneObject* Copy(const std::string& json) {
        // Restores the JSON into a template and then instantiates it, so the tests look at a copy
        // and any node reference in it must point inside that copy. A failed restore reports its
        // error and gives null, which the caller has to check before going on.
        engine::TemplateRestoreResult r = engine::RestoreTemplate(json);
        EXPECT_NE(r.root, nullptr) << r.error;
        return r.root ? engine::InstantiateObject(*r.root) : nullptr;
    }
    // The path is relative to the given root; a path that leads nowhere gives null instead of
    // failing the test.
    static SceneObject* Node(SceneObject* root, const char* path) {
        engine::Transform* t = root->transform()->Find(path);
        return t ? t->sceneObject() : nullptr;
    }
};

TEST_F(UiTemplates, AFollowerMovesWithTheFullScreenBackgroundItNames) {
    // Badge names its background through a node reference and Video carries plain fields. Together
    // they check references, booleans and numbers on their way through the restore.
    SceneObject* copy = Copy(R"({"name":"Bg","components":[{"type":"RectTransform"},
          {"type":"AdjustFullScreen","fields":{"_delayExecute":true}}],
        "children":[{"name":"Badge","components":[{"type":"RectTransform","fields":{"anchoredPosition":[100,40],
            "sizeDelta":[50,50]}},
          {"type":"AdjustPos","fields":{"followTarget":{"$node":""},"adjustScale":true,
                                        "forceAdjustPosXInScreen":false,"_delayExecute":true}}]},
          {"name":"Video","components":[{"type":"RectTransform"},
            {"type":"AdjustVideo","fields":{"isDebug":true,"oriHeight":720}}]}]})");
    ASSERT_NE(copy, nullptr);
    auto* fitter = copy->GetComponent<YarvGame::AdjustFullScreen>();
    auto* follower = Node(copy, "Badge")->GetComponent<YarvGame::AdjustPos>();
    ASSERT_NE(follower, nullptr);
    // The reference was saved as a node but is read as a component: it must resolve to the fitter
    // of this very copy.
    EXPECT_EQ(follower->followTarget.Get(), fitter);
    EXPECT_TRUE(follower->adjustScale);
    EXPECT_FALSE(follower->forceAdjustPosXInScreen);
    EXPECT_TRUE(follower->_delayExecute);
    // The JSON never mentions sonList, so its one entry shows that the follower added itself to
    // the fitter it names.
    ASSERT_EQ(fitter->sonList.size(), 1u) << "the follower joined its copy's fitter";
    EXPECT_EQ(fitter->sonList[0].Get(), follower);

    // A screen twice as wide as the reference: the fitter's factor moves and scales its followers.
    follower->SetPos(2.0f);
    // The saved position (100, 40) times the factor 2 gives (200, 80). The scale also becomes 2,
    // because adjustScale is set.
    auto* rect = engine::RectTransform::Of(Node(copy, "Badge"));
    EXPECT_EQ(rect->anchoredPosition(), glm::vec2(200, 80));
    EXPECT_FLOAT_EQ(follower->transform()->localScale().x, 2.0f);

    auto* video = Node(copy, "Video")->GetComponent<YarvGame::AdjustVideo>();
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->isDebug);
    EXPECT_FLOAT_EQ(video->oriHeight, 720.0f);
}

TEST_F(UiTemplates, TheListHelperTakesItsItemTemplateAsANodeOrAsAnOlderPath) {
    // Both saved forms must lead to the same node: an object with a $node path and a bare string
    // holding the path.
    for (const char* value : {R"({"$node":"Item"})", R"("Item")"}) {
        // The value is spliced in as raw JSON, so each form brings its own braces or quotes. Item
        // is saved inactive, so the lookup must also reach a child that is switched off.
        SceneObject* copy = Copy(std::string(R"({"name":"List","components":[{"type":"PrefabHelper","fields":{
            "prefabObj":)") + value +
                                 R"(}}],"children":[{"name":"Item","active":false}]})");
        ASSERT_NE(copy, nullptr) << value;
        auto* helper = copy->GetComponent<YarvGame::UI::PrefabHelper>();
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(helper->prefabObj.Get(), Node(copy, "Item")) << value;
    }
}

TEST_F(UiTemplates, ThePagerShowsItsDragStateAndAxisToTheScripts) {
    // This checks only that the names are there; the script below checks a value behind one of
    // them.
    EXPECT_EQ(testsupport::CheckSurface(R"({{"PageScrollTool", {"mIsDrag", "IsDragDuring", "mMoveAxis"}},
                                             {"PageScrollTool.AxisType", {"Horizontal", "Vertical"}}})"),
              "");
    engine::LuaState lua;
    // The classes must be published to the new state before a script can name PageScrollTool.
    lua.PublishClasses();
    // A failing Lua assert leaves DoString as an exception, so the absence of a throw is the
    // actual check. It fixes Vertical at 1, the number scripts get when they compare an axis.
    EXPECT_NO_THROW(lua.DoString("assert(PageScrollTool.AxisType.Vertical == 1)"));
}

}  // namespace
