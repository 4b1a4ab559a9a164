// Depth ordering: farthest first per sorting layer, re-sorted only when the camera, an element or the
// membership changed beyond the tolerance; elements destroyed while listed are dropped unread.

#include <glm/vec3.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/ui_widgets/bubbles/BubbleFixture.h"

namespace {

using engine::LogLevel;
using engine::SceneObject;
using YarvGame::UI::BubbleOrderModule;
using YarvGame::UI::ISortElement;

class Element : public engine::Component, public ISortElement {
public:
    glm::vec3 Position() const override { return transform()->position(); }
    int Order() const override { return order; }
    void SetOrder(int v) override {
        order = v;
        ++sets;
    }
    int SortLayer() const override { return layer; }
    engine::Object* SortLife() override { return this; }

    int order = -1;
    int sets = 0;
    int layer = 0;
};

class OrderTest : public bubbletest::BubbleTest {
protected:
    void SetUp() override {
        BubbleTest::SetUp();
        module = BubbleOrderModule::Instance();
        module->OnStart();
    }
    Element* At(const glm::vec3& position, int layer = 0) {
        SceneObject* go = SceneObject::Create("e");
        go->transform()->SetPosition(position);
        auto* e = go->AddComponent<Element>();
        e->layer = layer;
        module->Register(e);
        return e;
    }
    static int Sets(std::initializer_list<Element*> list) {
        int n = 0;
        for (Element* e : list) n += e->sets;
        return n;
    }

    BubbleOrderModule* module = nullptr;
};

TEST_F(OrderTest, TheFarthestGetsZeroAndEachLayerCountsOnItsOwn) {
    Element* a = At({0, 0, 5});
    Element* b = At({0, 0, 12});
    Element* c = At({0, 0, 8});
    Element* x = At({0, 0, 3}, 7);
    Element* y = At({0, 0, 30}, 7);
    module->OnUpdate();
    EXPECT_EQ(a->order, 2);
    EXPECT_EQ(b->order, 0);
    EXPECT_EQ(c->order, 1);
    EXPECT_EQ(y->order, 0);
    EXPECT_EQ(x->order, 1);
    EXPECT_EQ(module->sortDict().size(), 2u);
    EXPECT_EQ(module->sortDict().at(0).EleCount(), 3);
    EXPECT_EQ(module->sortDict().at(0).eleList[0].element, b) << "kept in the sorted order";
    EXPECT_EQ(module->prevPosition(), glm::vec3(0)) << "the first frame with a camera counts as a movement";
}

TEST_F(OrderTest, OnlyMovementsBeyondTheToleranceSortAgain) {
    Element* a = At({0, 0, 5});
    Element* b = At({0, 0, 12});
    module->OnUpdate();
    const int sorted = Sets({a, b});
    module->OnUpdate();
    EXPECT_EQ(Sets({a, b}), sorted) << "a still frame sorts nothing";

    struct Step {
        const char* what;
        glm::vec3 camera;
        bool sorts;
    };
    // The camera's squared movement against the tolerance; the reference follows only on a sort,
    // so slow drift adds up.
    for (const Step& s :
         {Step{"0.9 units", {0.9f, 0, 0}, false}, Step{"0.9 more: 1.8 from the last", {1.8f, 0, 0}, true},
          Step{"back 1.1", {0.7f, 0, 0}, true}}) {
        SCOPED_TRACE(s.what);
        const int before = Sets({a, b});
        PlaceCamera(s.camera);
        module->OnUpdate();
        EXPECT_EQ(Sets({a, b}) > before, s.sorts);
    }
    EXPECT_EQ(module->prevPosition(), glm::vec3(0.7f, 0, 0));

    // An element: moved exactly the tolerance, nothing; farther, its layer is sorted again.
    int before = Sets({a, b});
    a->transform()->SetPosition({0, 0, 6});
    module->OnUpdate();
    EXPECT_EQ(Sets({a, b}), before);
    a->transform()->SetPosition({0, 0, 6.01f});
    module->OnUpdate();
    EXPECT_GT(Sets({a, b}), before);
    // Measured from where it was at the last sort of its group.
    before = Sets({a, b});
    a->transform()->SetPosition({0, 0, 6.6f});
    module->OnUpdate();
    a->transform()->SetPosition({0, 0, 7.2f});
    module->OnUpdate();
    EXPECT_GT(Sets({a, b}), before);

    // A registration sorts its group at the next pass.
    before = Sets({a, b});
    Element* c = At({0, 0, 100});
    module->OnUpdate();
    EXPECT_GT(Sets({a, b}), before);
    EXPECT_EQ(c->order, 0);
}

TEST_F(OrderTest, UnregisteringFindsTheGroupByTheCurrentLayer) {
    Element* a = At({0, 0, 5});
    Element* b = At({0, 0, 9});
    engine::ScopedLogCapture cap;
    a->layer = 3;
    module->UnRegister(a);
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "[BubbleOrderModule] 试图删除一个未注册的组."));
    Element* other = At({0, 0, 1}, 3);
    module->UnRegister(a);
    EXPECT_TRUE(cap->Contains(LogLevel::Warning, "[BubbleOrderModule] 未找到元素，移除失败."));
    EXPECT_EQ(module->sortDict().at(0).EleCount(), 2) << "it stays in its old group";

    // Destroyed while still listed: dropped at the next pass without being read, the rest close up.
    engine::DestroyImmediate(a->sceneObject());
    module->OnUpdate();
    EXPECT_EQ(module->sortDict().at(0).EleCount(), 1);
    EXPECT_EQ(b->order, 0);

    // The last element of a layer takes its group along; a new one takes the current tolerance.
    module->UnRegister(other);
    EXPECT_EQ(module->sortDict().count(3), 0u);
    module->Tolerance = 4;
    At({0, 0, 2}, 3);
    EXPECT_EQ(module->sortDict().at(3).tolerance, 4.0f);
    EXPECT_EQ(module->sortDict().at(0).tolerance, 1.0f);
    engine::DestroyImmediate(b->sceneObject());
    module->OnUpdate();
    EXPECT_EQ(module->sortDict().count(0), 0u) << "a group emptied by destruction goes too";
}

TEST_F(OrderTest, NoCameraNoPass) {
    Element* a = At({0, 0, 5});
    module->SetCamera(nullptr);
    module->OnUpdate();
    EXPECT_EQ(a->sets, 0);
}

}  // namespace
