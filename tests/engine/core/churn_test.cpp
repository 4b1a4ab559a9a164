// Many random operations from inside and outside hooks, checked against the hierarchy's invariants
// after every frame. Under the sanitizers this is where a dangling pointer would show.

#include <random>

#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "tests/engine/core/CoreFixture.h"

using namespace engine;

namespace {

class Churn : public coretest::WorldTest {};

std::mt19937& rng() {
    static std::mt19937 r;
    return r;
}
int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng()); }

std::vector<Handle<SceneObject>>& pool() {
    static std::vector<Handle<SceneObject>> p;
    return p;
}

SceneObject* anyObject() {
    auto& p = pool();
    for (int tries = 0; tries < 4 && !p.empty(); ++tries)
        if (SceneObject* o = p[pick(int(p.size()))].Get()) return o;
    return nullptr;
}

void randomOperation();

// Does random things from its own hooks too.
struct Chaos : Component {
    void Awake() override {
        if (pick(8) == 0) randomOperation();
    }
    void Update() override {
        if (pick(4) == 0) randomOperation();
    }
    void LateUpdate() override {
        if (pick(8) == 0) randomOperation();
    }
    void OnDisable() override {
        if (pick(10) == 0) randomOperation();
    }
    void OnDestroy() override {
        if (pick(10) == 0) randomOperation();
    }
};

Routine chaosRoutine() {
    for (int i = 0; i < 5; ++i) {
        co_await NextFrame();
        randomOperation();
    }
}

int g_depth = 0;

void randomOperation() {
    // Hooks calling randomOperation call more hooks; keep the chains short.
    if (g_depth > 3) return;
    ++g_depth;
    SceneObject* o = anyObject();
    SceneObject* other = anyObject();
    int op = pick(16);
    // Extra weight on making things, so that the population grows into the hundreds.
    if (op >= 11) op = op <= 13 ? 0 : (op == 14 ? 7 : 2);
    switch (op) {
        case 0:
        case 1: {
            SceneObject* made = SceneObject::Create("n", pick(2) && o ? o->transform() : nullptr);
            if (made) pool().emplace_back(made);
            break;
        }
        case 2:
            if (o) o->AddComponent<Chaos>();
            break;
        case 3:
            if (o) Destroy(o);
            break;
        case 4:
            if (o) DestroyImmediate(o);
            break;
        case 5:
            if (o) o->SetActive(!o->activeSelf());
            break;
        case 6:
            if (o) o->transform()->SetParent(other && pick(3) ? other->transform() : nullptr, pick(2) == 0);
            break;
        case 7:
            if (o && World::Get().objectCount() < 600)
                if (SceneObject* copy = Instantiate(o, other ? other->transform() : nullptr)) pool().emplace_back(copy);
            break;
        case 8:
            if (o)
                if (auto* c = o->GetComponent<Chaos>()) pick(2) ? Destroy(c) : DestroyImmediate(c);
            break;
        case 9:
            if (o)
                if (auto* c = o->GetComponent<Chaos>()) c->SetEnabled(!c->enabled());
            break;
        case 10:
            if (o)
                if (auto* c = o->GetComponent<Chaos>()) c->StartRoutine(chaosRoutine());
            break;
    }
    --g_depth;
}

// Counts the objects under `t` and checks parent links and active flags on the way.
size_t checkTree(Transform* t, bool parentActive) {
    SceneObject* o = t->sceneObject();
    EXPECT_FALSE(o->IsDestroyed());
    EXPECT_EQ(o->activeInHierarchy(), !o->isTemplate() && parentActive && o->activeSelf()) << o->name();
    size_t n = 1;
    for (size_t i = 0; i < t->childCount(); ++i) {
        Transform* c = t->GetChild(i);
        EXPECT_EQ(c->parent(), t);
        n += checkTree(c, o->activeInHierarchy());
    }
    return n;
}

TEST_F(Churn, RandomOperationsKeepTheHierarchyWhole) {
    ScopedLogCapture log;  // refusals are expected and logged; keep them off the console
    rng().seed(12345);
    pool().clear();
    for (int i = 0; i < 20; ++i) {
        SceneObject* o = SceneObject::Create("seed");
        o->AddComponent<Chaos>();
        pool().emplace_back(o);
    }
    for (int frame = 0; frame < 300; ++frame) {
        for (int i = 0; i < 10; ++i) randomOperation();
        Frame();
        size_t reachable = 0;
        for (Transform* root : World::Get().sceneRoots()) {
            EXPECT_EQ(root->parent(), nullptr);
            reachable += checkTree(root, true);
        }
        EXPECT_EQ(reachable, World::Get().objectCount());
        // Drop handles that read empty so the pool tracks what is alive.
        auto& p = pool();
        p.erase(std::remove_if(p.begin(), p.end(), [](auto& h) { return !h; }), p.end());
        if (HasFailure()) break;
    }
    pool().clear();
}

}  // namespace
