// The template fillers: a fixed number of items, each filled once per fill by the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/pool/SceneObjectPool.h"
#include "engine/log/Log.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Layout.h"
#include "actor/install/Install.h"
#include "assets/resource/ResourceModule.h"
#include "tests/assets/resource/FakeLoader.h"
#include "tests/ui/lists/ListFixture.h"
#include "ui/lists/PrefabHelper.h"

namespace {

using engine::SceneObject;
using YarvGame::UI::PrefabHelper;
using YarvGame::UI::UIPrefabHelper;

// Records the fill calls through a script function, as name:index:value entries in call order, so
// one string comparison checks which objects were filled, how often and in what order.
class PrefabHelperTest : public listtest::ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        // The classes are published before a fill can call onItem, which reads item.name from the
        // object it is handed.
        lua.PublishClasses();
        lua.DoString(R"lua(
            seen = ""
            function onItem(item, index, value) seen = seen .. item.name .. ":" .. index .. ":" .. value .. ";" end
        )lua");
    }
    // Reading also empties the record, so a check covers the calls since the previous Seen().
    // Tests that skip a read find the earlier calls in the next one.
    std::string Seen() {
        std::string s = lua.GetPath("seen").AsString();
        lua.DoString("seen = ''");
        return s;
    }
    static SceneObject* Child(SceneObject* o, size_t i) { return o->transform()->GetChild(i)->sceneObject(); }

    engine::LuaState lua;
};

TEST_F(PrefabHelperTest, UsesTheChildrenFirstThenMakesNamedInstances) {
    // Five children stand ready while the first fill asks for three, so the test covers both a
    // surplus and, with seven, a shortage.
    for (int i = 0; i < 5; ++i) SceneObject::Create("c" + std::to_string(i), content->transform());
    auto* helper = content->sceneObject()->AddComponent<PrefabHelper>();
    helper->prefabObj = engine::Handle<SceneObject>(itemTemplate);
    helper->onInitializeItemLua = lua.GetFunction("onItem");
    // The second argument is handed on to the script as its third parameter; the next fill leaves
    // it out and the script gets 0.
    helper->CheckAndCreateObjs(3, 7);
    EXPECT_EQ(Seen(), "c0:0:7;c1:1:7;c2:2:7;");
    std::vector<bool> active;
    for (size_t i = 0; i < 5; ++i) active.push_back(Child(content->sceneObject(), i)->activeSelf());
    // Surplus children are switched off and not destroyed, which is why c3 and c4 can come back in
    // the next fill.
    EXPECT_EQ(active, (std::vector<bool>{true, true, true, false, false}));

    helper->CheckAndCreateObjs(7);
    // The two objects that were missing are made from the template and named after it with their
    // index, 5 and 6. The children that were there keep their own names.
    EXPECT_EQ(Seen(), "c0:0:0;c1:1:0;c2:2:0;c3:3:0;c4:4:0;Item5:5:0;Item6:6:0;");
    ASSERT_EQ(content->transform()->childCount(), 7u);
    SceneObject* made = Child(content->sceneObject(), 6);
    EXPECT_TRUE(made->activeSelf());
    // A new instance is placed under the content with unit scale and at its origin, so a layout
    // finds it in a neutral state.
    EXPECT_EQ(made->transform()->localScale(), glm::vec3(1.0f));
    EXPECT_EQ(made->transform()->localPosition(), glm::vec3(0.0f));

    // Refresh and UpdateItem call again with the last fill's type; an index past the children is ignored.
    helper->Refresh();
    EXPECT_EQ(Seen(), "c0:0:0;c1:1:0;c2:2:0;c3:3:0;c4:4:0;Item5:5:0;Item6:6:0;");
    // There are seven children, so index 9 has no object and the script isn't called.
    helper->UpdateItem(9);
    EXPECT_EQ(Seen(), "");
}

TEST_F(PrefabHelperTest, SizesItselfToAOneColumnOrOneRowGrid) {
    struct Case {
        glm::vec2 spacing;
        glm::vec2 size;
    } cases[] = {
        {{0, 10}, {600, 190}},   // a column: (40 + 10) x 4 - 10
        {{20, 0}, {460, 400}},   // a row: (100 + 20) x 4 - 20
        {{20, 10}, {600, 400}},  // both spacings: left alone
    };
    for (const Case& c : cases) {
        SceneObject* o = SceneObject::Create("Grid", view->transform());
        // The starting size of 600 x 400 makes the untouched axis visible: a column keeps its
        // width of 600, a row its height of 400.
        o->AddComponent<engine::RectTransform>()->SetSizeDelta({600, 400});
        auto* grid = o->AddComponent<engine::GridLayoutGroup>();
        grid->cellSize = {100, 40};
        grid->spacing = c.spacing;
        auto* helper = o->AddComponent<PrefabHelper>();
        helper->prefabObj = engine::Handle<SceneObject>(itemTemplate);
        // The flag has to be set before the fill, since the fill is what works out the size. Which
        // axis changes depends on which spacing is zero.
        helper->hasGrid = true;
        helper->CheckAndCreateObjs(4);
        EXPECT_EQ(engine::RectTransform::Of(o)->sizeDelta(), c.size) << c.spacing.x << "," << c.spacing.y;
        EXPECT_EQ(helper->Grid(), grid);
    }
}

// The helper sits on the view and fills a separate content object, unlike PrefabHelper above,
// which fills the object it is on.
class UIPrefabHelperTest : public PrefabHelperTest {
protected:
    void SetUp() override {
        PrefabHelperTest::SetUp();
        helper = view->AddComponent<UIPrefabHelper>();
        helper->m_content = engine::Handle<SceneObject>(content->sceneObject());
        helper->onInitializeItemLua = lua.GetFunction("onItem");
    }
    UIPrefabHelper* helper = nullptr;
};

TEST_F(UIPrefabHelperTest, ASecondFillByNameReusesTheParkedItems) {
    // The pool is registered as "Item" beforehand, so the fill by that name has its objects at
    // once and needs no load.
    YarvGame::SceneObjectPool* pool =
        YarvGame::YarvPrefabPool::CreateSync("Item", itemTemplate, 2, 10, SceneObject::Create("Pools"));
    ASSERT_NE(pool, nullptr);
    helper->InitByPrefabName("Item", 5, 3);
    EXPECT_EQ(Seen(), "Item0:0:3;Item1:1:3;Item2:2:3;Item3:3:3;Item4:4:3;");
    std::vector<SceneObject*> first;
    for (const auto& item : helper->Items()) {
        // UsePool marks an object taken from a pool, which has to go back there and not be
        // destroyed.
        EXPECT_TRUE(item.UsePool);
        first.push_back(item.ItemGo.Get());
    }
    // The same name with a smaller count keeps the first three objects and parks the last two,
    // which stay with the helper for a later fill.
    helper->InitByPrefabName("Item", 3);
    EXPECT_EQ(Seen(), "Item0:0:0;Item1:1:0;Item2:2:0;");
    ASSERT_EQ(helper->Items().size(), 3u);
    EXPECT_EQ(helper->ReuseCount(), 2u);
    for (size_t i = 0; i < 3; ++i) {
        // The items keep both their objects and their order, so item i is still shown by the
        // object it had before.
        EXPECT_EQ(helper->Items()[i].ItemGo.Get(), first[i]);
        EXPECT_EQ(first[i]->transform()->localScale(), glm::vec3(1.0f));
    }
    // A parked item is renamed, scaled to zero and moved far down, which hides it without giving
    // it back.
    EXPECT_EQ(first[3]->name(), "Item_Reuse");
    EXPECT_EQ(first[3]->transform()->localScale(), glm::vec3(0.0f));
    EXPECT_EQ(first[4]->transform()->localPosition().y, -10000.0f);
}

TEST_F(UIPrefabHelperTest, FillsByIndexFromTheAuthoredChildrenThenInstances) {
    SceneObject* a = SceneObject::Create("a", content->transform());
    SceneObject* b = SceneObject::Create("b", content->transform());
    SceneObject* other = SceneObject::CreateTemplate("Other");
    // A handle is kept beside the raw pointer because it turns null when the object is destroyed;
    // the pointer a must not be read after the switch.
    engine::Handle<SceneObject> authored(a);
    // The third entry is an empty handle, so index 2 lies inside the vector but has no template,
    // while 9 lies outside it. Both are refused with the same message.
    helper->m_itemPrefabs = {engine::Handle<SceneObject>(itemTemplate), engine::Handle<SceneObject>(other), {}};

    {
        engine::ScopedLogCapture log;
        helper->InitByIndex(9, 2);
        helper->InitByIndex(2, 2);
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                                  "UIPrefabHelper InitByIndex Error : prefabIdx:9 or m_itemPrefabs invalid"));
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error,
                                  "UIPrefabHelper InitByIndex Error : prefabIdx:2 or m_itemPrefabs invalid"));
    }
    // The refused calls also leave the authored children alone: a is still there to become item 0
    // in the next fill.
    EXPECT_TRUE(helper->Items().empty());

    helper->InitByIndex(0, 4);
    // The authored children a and b are renamed to Item0 and Item1, and two instances are made to
    // reach four.
    EXPECT_EQ(Seen(), "Item0:0:0;Item1:1:0;Item2:2:0;Item3:3:0;");
    ASSERT_EQ(helper->Items().size(), 4u);
    EXPECT_EQ(helper->Items()[0].ItemGo.Get(), a);
    EXPECT_EQ(helper->Items()[1].ItemGo.Get(), b);
    // This object came from no pool, so the switch below destroys it and has nowhere to return it
    // to.
    EXPECT_FALSE(helper->Items()[3].UsePool);
    EXPECT_EQ(content->transform()->childCount(), 4u);

    // Another template: the old items and their parked companions go, none is reused for the new one.
    helper->InitByIndex(0, 1);
    EXPECT_EQ(helper->ReuseCount(), 3u);
    helper->InitByIndex(1, 2);
    EXPECT_EQ(helper->ReuseCount(), 0u);
    // The record wasn't read after the fill with one item, so its Item0 entry comes first here.
    EXPECT_EQ(Seen(), "Item0:0:0;Other0:0:0;Other1:1:0;");
    EXPECT_EQ(content->transform()->childCount(), 2u);
    EXPECT_EQ(authored.Get(), nullptr) << "destroyed at the switch";
}

TEST_F(UIPrefabHelperTest, ASwitchReturnsEveryParkedPoolItem) {
    YarvGame::SceneObjectPool* pool =
        YarvGame::YarvPrefabPool::CreateSync("Item", itemTemplate, 2, 10, SceneObject::Create("Pools"));
    helper->InitByPrefabName("Item", 3);
    // Going from three items to one leaves one in use and two parked, so the switch has both kinds
    // to return.
    helper->InitByPrefabName("Item", 1);
    ASSERT_EQ(helper->ReuseCount(), 2u);
    // A template whose pool is not there yet: the load is asked for, and every Item object is back in its pool.
    helper->InitByPrefabName("Later", 2);
    EXPECT_EQ(helper->ReuseCount(), 0u);
    EXPECT_TRUE(helper->Items().empty());
    // Zero covers the item that was in use as well as the two parked ones; a parked object left
    // out would still count as active.
    EXPECT_EQ(pool->GetActiveCount(), 0);
}

// A fill by name waits for its template to load; by then the helper may have switched template or gone.
TEST_F(UIPrefabHelperTest, ALateFillByNameAfterASwitchOrTheHelpersEndDoesNothing) {
    // The fake loader holds its templates back until DeliverAll(), so the test can switch template
    // or destroy the helper while a load is under way.
    auto loader = std::make_shared<restest::FakeLoader>();
    loader->AddTemplate("Late");
    loader->AddTemplate("Next");
    YarvGame::ResourceModule::SetLoader(loader);
    // Pools made on arrival hang under the client's shared prefab root.
    actor::Install();

    // Both loads are pending when the second name is asked for, and they arrive together. The
    // answer for "Late" has to notice that the helper no longer wants it.
    helper->InitByPrefabName("Late", 3);
    helper->InitByPrefabName("Next", 2);
    loader->DeliverAll();

    EXPECT_EQ(Seen(), "Next0:0:0;Next1:1:0;") << "only the template asked for last fills the list";
    ASSERT_EQ(helper->Items().size(), 2u);

    auto* other = SceneObject::Create("Other", view->transform())->AddComponent<UIPrefabHelper>();
    other->m_content = engine::Handle<SceneObject>(SceneObject::Create("OtherContent", view->transform()));
    other->onInitializeItemLua = lua.GetFunction("onItem");
    // A pool left under this name by the first delivery would let the fill run at once; clearing
    // it makes the second helper wait for a load again.
    YarvGame::YarvPrefabPool::Clear("Late");
    other->InitByPrefabName("Late", 4);
    // The helper is gone before the delivery, so the pending answer must not touch it or its
    // content.
    engine::DestroyImmediate(other->sceneObject());
    EXPECT_NO_THROW(loader->DeliverAll());
    EXPECT_EQ(Seen(), "");
    // The loader and the default parent are shared by the whole process, so they are reset here to
    // keep later tests from using this test's objects.
    YarvGame::ResourceModule::SetLoader(nullptr);
    YarvGame::YarvPrefabPool::defaultParent.Clear();
}

}  // namespace
