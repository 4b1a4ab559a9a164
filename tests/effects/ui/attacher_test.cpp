// The effect attachers: copies under their parents, play and stop by index, the delayed play, node
// filling and clearing, and what the scripts reach of them.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "effects/ui/UIEffAttacher.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"
#include "tests/effects/ui/EffectsFixture.h"

namespace {

using engine::ParticleSystem;
using engine::SceneObject;
using YarvGame::Effects::Node;
using YarvGame::Effects::UIEffAttacher;
using YarvGame::Effects::UIMultiEffAttacher;

// Counts its object's activations and notes the destruction of its copy by the copy's parent.
struct Witness : engine::Component {
    // Static, so it outlives a test and the fixture has to empty it. Entries stand in order of
    // destruction.
    static inline std::vector<std::string> destroyed;
    int enables = 0;
    void OnEnable() override { ++enables; }
    void OnDestroy() override {
        // Copies carry the template's name, so the parent's name is what tells them apart.
        engine::Transform* parent = transform()->parent();
        destroyed.push_back(parent ? parent->sceneObject()->name() : "");
    }
    // Copying takes `enables` along, so a copy's count need not start at zero; compare with a
    // value read beforehand.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Witness>(*this); }
};

class AttacherTest : public fxtest::EffectsTest {
protected:
    void SetUp() override {
        fxtest::EffectsTest::SetUp();
        Witness::destroyed.clear();
        templ = MakeParticleTemplate("P_FX_Star");
        templ->AddComponent<Witness>();
        panel = SceneObject::Create("Panel");
        for (const char* name : {"A", "B", "C"}) parents.push_back(SceneObject::Create(name, panel->transform()));
    }

    // `configure` runs before the component wakes.
    template <class T, class F>
    T* Attach(F&& configure) {
        // On an inactive panel the new component does not wake yet, which leaves time to fill its
        // fields; activating the panel then wakes it with them set. On an active panel its setup
        // would run on empty fields.
        panel->SetActive(false);
        T* c = panel->AddComponent<T>();
        configure(*c);
        panel->SetActive(true);
        return c;
    }
    // The node is shared, so a test can still look into it after handing it to a component.
    std::shared_ptr<Node> MakeNode(std::vector<SceneObject*> on, bool initOnAwake = true) {
        auto node = std::make_shared<Node>();
        node->_template = templ;
        for (SceneObject* p : on) node->EffectParents.emplace_back(p);
        node->InitOnAwake = initOnAwake;
        return node;
    }
    static std::string Playing(const std::vector<engine::Handle<ParticleSystem>>& slots) {
        std::string out;
        // An empty slot gives '0' just like a stopped one, so a test that has to tell them apart
        // checks the slot itself.
        for (const auto& p : slots) out += p.Get() && p->isPlaying() ? '1' : '0';
        return out;
    }

    SceneObject* templ = nullptr;
    SceneObject* panel = nullptr;
    std::vector<SceneObject*> parents;
};

TEST_F(AttacherTest, CopiesGoUnderEveryParentNamedAsTheTemplateAndPlayByIndexWithinBounds) {
    auto* a = Attach<UIEffAttacher>([&](UIEffAttacher& c) {
        c._template = templ;
        c.EffectParents = {parents[0], nullptr, parents[2]};
        c.ChangeEffTransform = true;
        c.EffectPos = glm::vec3(1.0f, 2.0f, 0.0f);
        c.EffectScale = glm::vec3(0.5f);
    });
    ASSERT_EQ(a->_sceneObjects.size(), 3u);
    SceneObject* copy = a->_sceneObjects[0].Get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "P_FX_Star");
    EXPECT_EQ(copy->transform()->parent(), parents[0]->transform());
    EXPECT_EQ(copy->transform()->localPosition(), glm::vec3(1.0f, 2.0f, 0.0f));
    EXPECT_EQ(copy->transform()->localScale(), glm::vec3(0.5f));
    EXPECT_EQ(a->_sceneObjects[1].Get(), nullptr) << "a missing parent keeps its slot empty";
    ASSERT_NE(a->_particles[2].Get(), nullptr) << "the particle system of an inactive child is found";

    // Slots keep the index of their parent despite the gap at 1, so index 2 reaches the copy under
    // parents[2].
    a->Play(2);
    EXPECT_EQ(Playing(a->_particles), "001");
    // The first index past the end and the largest one, which is also what -1 becomes as uint32_t.
    // These calls must return without effect.
    for (uint32_t out : {3u, std::numeric_limits<uint32_t>::max()}) {
        a->Play(out);
        a->Stop(out);
    }
    a->PlayAll();
    EXPECT_EQ(Playing(a->_particles), "101");
    a->Stop(0);
    EXPECT_FALSE(a->_particles[0]->isEmitting());
    a->StopAll();
    EXPECT_FALSE(a->_particles[2]->isEmitting());
}

TEST_F(AttacherTest, WithoutParentsTheOwnObjectCarriesTheCopyAndRefillLeavesEarlierCopies) {
    auto* a = Attach<UIEffAttacher>([&](UIEffAttacher& c) { c._template = templ; });
    ASSERT_EQ(a->_sceneObjects.size(), 1u);
    SceneObject* first = a->_sceneObjects[0].Get();
    EXPECT_EQ(first->transform()->parent(), panel->transform());
    // The slot points to the new copy afterwards, so the attacher no longer reaches the first one.
    a->Refill();
    EXPECT_NE(a->_sceneObjects[0].Get(), first);
    EXPECT_NE(panel->transform()->Find("P_FX_Star"), nullptr);
    EXPECT_EQ(panel->transform()->childCount(), 5u) << "three parents and two copies";

    auto* none = Attach<UIEffAttacher>([](UIEffAttacher&) {});
    EXPECT_TRUE(none->_sceneObjects.empty()) << "nothing without a template";
    // With no slots to go through, the call must simply return.
    none->PlayAll();
}

TEST_F(AttacherTest, ObjectControlRestartsTheCopyAndTheDelayedPlayWaitsHalfASecond) {
    auto* a = Attach<UIEffAttacher>([&](UIEffAttacher& c) {
        c._template = templ;
        c.EffectParents = {parents[0], parents[1]};
        c.SceneObjectCtrl = true;
    });
    auto* witness = a->_sceneObjects[0]->GetComponent<Witness>();
    // Setup may already have enabled the copy, so the restart is measured against this count.
    const int enables = witness->enables;
    a->Play(0);
    EXPECT_EQ(witness->enables, enables + 1) << "deactivated and activated again";
    // Under object control Stop switches the whole copy off, and the next Play has to switch it on
    // again.
    a->Stop(0);
    EXPECT_FALSE(a->_sceneObjects[0]->activeSelf());
    a->Play(0);
    EXPECT_TRUE(a->_sceneObjects[0]->activeSelf());

    // Without object control the particle systems themselves are played, which Playing can see.
    a->SceneObjectCtrl = false;
    a->FrcePlay();
    // Three frames make 0.375 s, short of the half second; the fourth reaches 0.5. Eighths are
    // exact in binary, so the sum meets the limit without rounding.
    for (int i = 0; i < 3; ++i) Frame(0.125f);
    EXPECT_EQ(Playing(a->_particles), "00");
    Frame(0.125f);
    EXPECT_EQ(Playing(a->_particles), "11");
}

TEST_F(AttacherTest, NodeRefillFillsOnlyParentsWithoutACopyAndBeginStopStopsAfterFilling) {
    auto node = MakeNode({parents[0], parents[1]});
    auto* m = Attach<UIMultiEffAttacher>([&](UIMultiEffAttacher& c) { c.Nodes = {node}; });
    ASSERT_EQ(node->_sceneObjects.size(), 2u);
    EXPECT_TRUE(node->_isInited);
    // Added after the node was filled, so parents[2] is the one parent still without a copy.
    node->EffectParents.emplace_back(parents[2]);
    node->_beginStop = true;
    // Played first so that the stop after filling has something to stop; otherwise "000" could
    // hold without it.
    node->PlayAll();
    node->Refill();
    EXPECT_EQ(node->_sceneObjects.size(), 3u);
    for (SceneObject* p : parents) EXPECT_EQ(p->transform()->childCount(), 1u) << p->name();
    EXPECT_EQ(Playing(node->_particles), "000");
    m->PlayAll(true, 0);
    EXPECT_EQ(Playing(node->_particles), "111");
    // The arguments are play or stop, node index and slot index: this stops slot 1 of node 0.
    m->Play(false, 0, 1);
    EXPECT_EQ(Playing(node->_particles), "101");
    // The component has one node, so indexes 5 and -1 are out of range and must be ignored.
    m->Play(true, 5, 0);
    m->PlayAll(true, -1);
}

TEST_F(AttacherTest, PlayInitialisesANodeLeftForLaterAndStopDoesNot) {
    auto node = MakeNode({parents[0]}, false);
    Attach<UIMultiEffAttacher>([&](UIMultiEffAttacher& c) { c.Nodes = {node}; });
    EXPECT_TRUE(node->_sceneObjects.empty());
    node->Stop(0);
    node->StopAll();
    EXPECT_TRUE(node->_sceneObjects.empty());
    // The node was not filled on waking, so this call first makes the copy and then plays it.
    node->Play(0);
    ASSERT_EQ(node->_sceneObjects.size(), 1u);
    EXPECT_EQ(Playing(node->_particles), "1");
}

TEST_F(AttacherTest, PlayAllByNamePlaysTheFirstNodeOfThatName) {
    // Both nodes use the same template and so share a name; their order in Nodes decides which one
    // is found.
    auto first = MakeNode({parents[0]});
    auto second = MakeNode({parents[1]});
    auto* m = Attach<UIMultiEffAttacher>([&](UIMultiEffAttacher& c) { c.Nodes = {first, second}; });
    m->PlayAllByName(true, "");
    m->PlayAllByName(true, "P_FX_Other");
    EXPECT_EQ(Playing(first->_particles) + Playing(second->_particles), "00");
    m->PlayAllByName(true, "P_FX_Star");
    EXPECT_EQ(Playing(first->_particles) + Playing(second->_particles), "10");
    // Starts the second node as well, so the stop that follows has both to act on.
    m->PlayAll(true, 1);
    m->StopAllNodesEffect();
    EXPECT_FALSE(first->_particles[0]->isEmitting());
    EXPECT_FALSE(second->_particles[0]->isEmitting());
}

TEST_F(AttacherTest, ClearDestroysTheCopiesLastFirstAndTheComponentClearsItsNodes) {
    auto node = MakeNode({parents[0], parents[1], parents[2]});
    Attach<UIMultiEffAttacher>([&](UIMultiEffAttacher& c) { c.Nodes = {node}; });
    node->Clear();
    EXPECT_TRUE(node->_sceneObjects.empty());
    EXPECT_FALSE(node->_isInited);
    // Clear empties the node's list at once, but the Witness entries are checked after a frame,
    // which gives the destruction of the copies time to run.
    Frame();
    EXPECT_EQ(Witness::destroyed, (std::vector<std::string>{"C", "B", "A"}));

    node->Init();
    Witness::destroyed.clear();
    // Init has filled the node again. Each copy must be noted once, although its parent goes down
    // with the panel too; the order is not checked here.
    engine::DestroyImmediate(panel);
    EXPECT_EQ(Witness::destroyed.size(), 3u);
}

TEST_F(AttacherTest, TheScriptsMakeNodesAndPlayThroughTheAttachers) {
    auto* a = Attach<UIEffAttacher>([&](UIEffAttacher& c) {
        c._template = templ;
        c.EffectParents = {parents[0]};
    });
    // Starts without nodes; the script supplies the one it plays.
    auto* m = Attach<UIMultiEffAttacher>([](UIMultiEffAttacher&) {});
    engine::LuaState lua;
    lua.PublishClasses();
    lua.SetGlobal("attacher", engine::LuaObject(a));
    lua.SetGlobal("multi", engine::LuaObject(m));
    lua.SetGlobal("templ", engine::LuaObject(templ));
    lua.SetGlobal("parent", engine::LuaObject(parents[1]));
    // The multi attacher is already awake and the node has InitOnAwake off, so PlayAllByName has
    // to make the copy before playing it. The script sets no name: the node takes it from its
    // template.
    lua.DoString(R"(
        attacher:Play(0)
        local node = UIMultiEffAttacher.Node.New()
        node._template = templ
        node.EffectParents = { parent }
        node.InitOnAwake = false
        multi.Nodes = { node }
        multi:PlayAllByName(true, node.Name)
        name = node.Name
        count = #multi.Nodes
    )",
                 "attacher script");
    EXPECT_EQ(Playing(a->_particles), "1");
    EXPECT_EQ(lua.GetPath("name").AsString(), "P_FX_Star");
    // Stops the test here if the node is missing, since the next line reads the first entry.
    ASSERT_EQ(m->Nodes.size(), 1u);
    EXPECT_EQ(Playing(m->Nodes[0]->_particles), "1");
}

}  // namespace
