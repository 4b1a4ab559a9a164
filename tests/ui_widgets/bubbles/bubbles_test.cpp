// Bubbles: creation from templates through pools (synchronous and asynchronous), the registry of pools
// and its release, the wake and release of a bubble's components, and the depth-driven size and fade.

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Masks.h"
#include "tests/ui_widgets/bubbles/BubbleFixture.h"

namespace {

using engine::LogLevel;
using engine::SceneObject;
using YarvGame::UI::BubbleAutoSize;
using YarvGame::UI::BubbleInfo;
using YarvGame::UI::BubbleManager;

// Counts what its bubble tells it.
class Probe : public YarvGame::UI::BubbleComponentBase {
public:
    // Each callback has its own counter, so a test can tell a missing call from a repeated one and
    // from the wrong kind of call.
    int awakes = 0, updates = 0, releases = 0, refreshes = 0;
    void BubbleAwake(BubbleInfo*) override { ++awakes; }
    void BubbleUpdate(BubbleInfo*) override { ++updates; }
    void BubbleRelease(BubbleInfo*) override { ++releases; }
    void BubbleRefresh(BubbleInfo*) override { ++refreshes; }
    // Cloning copies the counters along with the component. A template's counters are still zero,
    // so a bubble spawned from it starts counting at zero.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Probe>(*this); }
};

class BubblesTest : public bubbletest::BubbleTest {
protected:
    // A bubble woken in place at a depth in front of the camera.
    BubbleAutoSize* SizedAt(float depth, bool mirror = false) {
        // The object is created active, so adding BubbleInfo wakes the bubble at once. The depth,
        // the canvas group and Mirror therefore have to be in place before that last AddComponent,
        // because the size component takes its first step during the wake.
        SceneObject* go = SceneObject::Create("Bubble");
        go->transform()->SetPosition({0, 0, depth});
        go->AddComponent<engine::CanvasGroup>();
        auto* size = go->AddComponent<BubbleAutoSize>();
        size->Mirror = mirror;
        go->AddComponent<BubbleInfo>();
        return size;
    }
};

TEST_F(BubblesTest, SizeFollowsDepthAndTheBubbleFadesWhenTooClose) {
    struct Case {
        float depth;
        float scale;
        bool fades;
    };
    // From depth 34 outwards the expected scale is depth / 34, so 68 gives 2. Between 10 and 34 it
    // runs linearly from 30/34 to 1: 22 lies halfway, which gives 1 - 0.5 * 4/34, about 0.941. At
    // 5 and 2 the scale stays at 15/34 and the bubble fades instead of shrinking further. Depth 10
    // itself still belongs to the range without fading.
    for (const Case& c :
         {Case{34, 1.0f, false}, Case{10, 30.0f / 34, false}, Case{22, 1.0f + 12 * (30.0f / 34 - 1) / 24, false},
          Case{5, 15.0f / 34, true}, Case{2, 15.0f / 34, true}, Case{68, 2.0f, false}}) {
        SCOPED_TRACE(c.depth);
        BubbleAutoSize* size = SizedAt(c.depth);
        // 0.2 s fades a bubble out completely; 0.1 s half.
        for (int i = 0; i < 6; ++i) Frame();
        EXPECT_NEAR(size->transform()->localScale().x, c.scale, 1e-4f);
        EXPECT_NEAR(size->transform()->localScale().z, c.scale, 1e-4f);
        EXPECT_FLOAT_EQ(size->fPointerDepth, c.depth);
        const float alpha = size->sceneObject()->GetComponent<engine::CanvasGroup>()->alpha;
        // Fading takes 5 alpha per second, and a frame lasts 1/60 s. One step at the wake plus six
        // frames make seven steps, so alpha is 1 - 35/60, about 0.417.
        EXPECT_NEAR(alpha, c.fades ? 1.0f - 5.0f * 7 / 60 : 1.0f, 1e-4f) << "the wake's update counts too";
        // Ten more frames bring the total to 17 steps, while 12 are enough to reach zero. The
        // exact comparison with 0 shows that alpha is clamped and does not go negative.
        for (int i = 0; i < 10; ++i) Frame();
        if (c.fades) {
            EXPECT_FLOAT_EQ(size->sceneObject()->GetComponent<engine::CanvasGroup>()->alpha, 0.0f);
        }
        engine::DestroyImmediate(size->sceneObject());
    }
    // Depth 68 gives scale 2, and mirroring negates x only, so y and z stay positive.
    BubbleAutoSize* mirrored = SizedAt(68, true);
    Frame();
    EXPECT_EQ(mirrored->transform()->localScale(), glm::vec3(-2, 2, 2));

    // The depth is along the camera's view, not the distance.
    PlaceCamera({0, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));  // looks along +x
    // With the view along +x only the 34 counts as depth. The straight distance would be about
    // 39.4, so the two measures cannot be confused here.
    mirrored->transform()->SetPosition({34, 0, 20});
    Frame();
    EXPECT_NEAR(mirrored->fPointerDepth, 34.0f, 1e-3f);
}

TEST_F(BubblesTest, BubblesFollowTheirTargetAndTurnToTheCamera) {
    // The view is tilted around two axes and has no roll, so the checks below can tell which
    // angles come from the camera and which from the bubble.
    const glm::quat view = glm::quat(glm::radians(glm::vec3(20, 40, 0)));
    PlaceCamera({0, 5, -10}, view);
    SceneObject* target = SceneObject::Create("Hero");
    target->transform()->SetPosition({1, 0, 3});
    SceneObject* go = SceneObject::Create("Bubble");
    // The object stays inactive until the target, the offset and the constraint are set.
    // Activating it then wakes a fully configured bubble, which the position check straight after
    // it relies on.
    go->SetActive(false);
    go->transform()->SetEulerAngles({0, 90, 10});
    auto* follow = go->AddComponent<YarvGame::UI::BubbleFollowTarget>();
    follow->Target = engine::Handle<engine::Transform>(target->transform());
    follow->Offset = {0, 2, 0};
    auto* rotate = go->AddComponent<YarvGame::UI::BubbleRotateToCamera>();
    rotate->ConstraintY = true;
    go->AddComponent<BubbleInfo>();
    go->SetActive(true);
    EXPECT_EQ(go->transform()->position(), glm::vec3(1, 2, 3)) << "placed when it wakes";
    EXPECT_NEAR(go->transform()->eulerAngles().y, 90, 1e-3f) << "turned only from the first frame on";
    Frame();
    // The bubble started at (0, 90, 10) and the view is (20, 40, 0). After one frame x and z come
    // from the view, while the constrained y keeps its 90.
    const glm::vec3 angles = go->transform()->eulerAngles();
    EXPECT_NEAR(angles.x, 20, 1e-3f);
    EXPECT_NEAR(angles.y, 90, 1e-3f) << "a constrained axis keeps its own angle";
    EXPECT_NEAR(angles.z, 0, 1e-3f);

    rotate->ConstraintY = false;
    target->transform()->SetPosition({4, 0, 0});
    Frame();
    EXPECT_EQ(go->transform()->position(), glm::vec3(4, 2, 0));
    // A quaternion and its negation describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(go->transform()->rotation(), view)), 1.0f, 1e-5f);

    SceneObject* facing = SceneObject::Create("Facing");
    facing->transform()->SetPosition({0, 5, 10});
    facing->AddComponent<YarvGame::UI::BubbleRotateToCameraV2>();
    facing->AddComponent<BubbleInfo>();
    // No frame runs before this check, so this component already turns the bubble at the wake. It
    // aims at the camera's position: from (0, 5, 10) to (0, 5, -10) is straight along -z, although
    // the camera's view is tilted.
    const glm::vec3 forward = facing->transform()->forward();
    EXPECT_NEAR(forward.z, -1.0f, 1e-5f) << "its forward axis points at the camera";
}

TEST_F(BubblesTest, AWrongDistanceConfigurationIsLoggedEveryFrameAndChangesNothing) {
    struct Case {
        float max, min;
        const char* error;
    };
    // The first case leaves both distances at zero, the second has a maximum below the minimum.
    // Each has its own message.
    for (const Case& c : {Case{0, 0, "\"最大缩放距离\"和\"最小缩放距离\"均未配置"},
                          Case{5, 10, "配置的\"最大缩放距离\"小于\"最小缩放距离\""}}) {
        SceneObject* go = SceneObject::Create("Bubble");
        // Depth 3 lies between the depths 2 and 5, which scale and fade a bubble under the default
        // distances. An unchanged scale and alpha therefore show that the wrong configuration
        // stops both effects.
        go->transform()->SetPosition({0, 0, 3});
        go->SetActive(false);
        go->AddComponent<engine::CanvasGroup>()->alpha = 0.5f;
        auto* size = go->AddComponent<BubbleAutoSize>();
        size->MaxZoomDis = c.max;
        size->MinZoomDis = c.min;
        go->AddComponent<BubbleInfo>();
        // The capture has to begin before the activation, because the first of the four errors is
        // logged during the wake.
        engine::ScopedLogCapture cap;
        go->SetActive(true);
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(cap->Texts(LogLevel::Error), std::vector<std::string>(4, c.error)) << "the wake and three frames";
        EXPECT_EQ(go->transform()->localScale(), glm::vec3(1));
        EXPECT_EQ(go->GetComponent<engine::CanvasGroup>()->alpha, 0.5f);
        engine::DestroyImmediate(go);
    }
}

TEST_F(BubblesTest, TheManagerMakesTheRootOnceAndKeepsItAcrossScenes) {
    BubbleManager* manager = Manager();
    ASSERT_EQ(BubbleManager::Instance(), manager);
    ASSERT_NE(manager->root(), nullptr);
    SceneObject* root = manager->root()->sceneObject();
    EXPECT_EQ(root->name(), "3DGUIRoot");
    EXPECT_TRUE(root->keptAcrossLoads());
    EXPECT_EQ(root->layer(), engine::LayerMask::NameToLayer("3DUI"));
    EXPECT_EQ(root->GetComponent<engine::Canvas>()->worldCamera.Get(), camera);
    manager->SetAllShow(false);
    EXPECT_FALSE(root->activeSelf());
    manager->SetAllShow(true);
    EXPECT_TRUE(root->activeSelf());

    // The root is built from an object in the local resources. Once they are emptied, a new
    // manager finds nothing to build from, logs the error and is left with a null root.
    YarvGame::LocalResources::Clear();
    engine::ScopedLogCapture cap;
    SceneObject* other = SceneObject::Create("Other");
    EXPECT_EQ(other->AddComponent<BubbleManager>()->root(), nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[BubbleManager]:缺少项目基础资源 3DGUIRoot"));
}

TEST_F(BubblesTest, ASynchronousBubbleIsPreparedUnderTheRootAndReleasedOnce) {
    BubbleManager* manager = Manager();
    SceneObject* prefab = SceneObject::CreateTemplate("NamePlate");
    // The template gets an odd scale and position on purpose: the checks below expect creation to
    // reset them to one and zero under the root.
    prefab->transform()->SetLocalScale(glm::vec3(3));
    prefab->transform()->SetLocalPosition({5, 5, 5});
    prefab->AddComponent<Probe>();
    BubbleInfo* info = manager->CreateBubbleInfo(prefab, "Hero_Plate");
    ASSERT_NE(info, nullptr);
    SceneObject* go = info->GetBubbleObject();
    EXPECT_TRUE(info->Alive());
    EXPECT_EQ(go->name(), "Hero_Plate");
    EXPECT_EQ(go->transform()->parent(), manager->root());
    EXPECT_EQ(go->transform()->localPosition(), glm::vec3(0));
    EXPECT_EQ(go->transform()->localScale(), glm::vec3(1));
    // The template has neither a canvas nor a raycaster, so both were added during creation.
    ASSERT_NE(go->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_TRUE(go->GetComponent<engine::Canvas>()->overrideSorting);
    EXPECT_NE(go->GetComponent<engine::GraphicRaycaster>(), nullptr);
    // Pools are registered under the template's name, not under the name given to the bubble. A
    // synchronous entry is not reference counted, so its count stays 0.
    const auto& entry = manager->poolDict().at("NamePlate");
    EXPECT_FALSE(entry.isAsync);
    EXPECT_EQ(entry.refCount, 0);

    auto* probe = go->GetComponent<Probe>();
    ASSERT_EQ(info->bubbleComponentList().size(), 1u);
    Frame();
    Frame();
    EXPECT_EQ(probe->awakes, 1) << "starting does not wake it a second time";
    // Two frames give two updates. The wake itself sends none to the components.
    EXPECT_EQ(probe->updates, 2);
    info->Refresh();
    EXPECT_EQ(probe->refreshes, 1);

    engine::ScopedLogCapture cap;
    info->Release();
    EXPECT_FALSE(info->Alive());
    EXPECT_FALSE(go->activeSelf()) << "back in its pool";
    EXPECT_EQ(probe->releases, 1);
    // Releasing a bubble that is already released must neither call its components again nor log
    // anything.
    info->Release();
    EXPECT_EQ(probe->releases, 1);
    EXPECT_EQ(cap->Lines().size(), 0u) << "a dead handle is released silently";

    // Spawned again: alive, not woken again.
    BubbleInfo* again = manager->CreateBubbleInfo(prefab);
    // The pool hands out the same object, so the old pointer refers to a live bubble again. Code
    // that keeps a BubbleInfo after its release may therefore end up holding someone else's
    // bubble.
    EXPECT_EQ(again, info);
    EXPECT_TRUE(again->Alive());
    EXPECT_EQ(probe->awakes, 1);
    Frame();
    EXPECT_EQ(probe->updates, 3);

    // Timed release through the base's timer.
    again->Release(0.5f);
    // At 1/60 s per frame, 20 frames are about 0.33 s and 32 frames about 0.53 s, which puts the
    // 0.5 s limit clearly between the two checks.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_TRUE(again->Alive());
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_FALSE(again->Alive());
    EXPECT_EQ(probe->releases, 2);
}

TEST_F(BubblesTest, AComponentStartingAfterTheWakeJoinsOnceAndIsWokenThen) {
    SceneObject* go = SceneObject::Create("Bubble");
    SceneObject* child = SceneObject::Create("Later", go->transform());
    child->SetActive(false);
    auto* late = child->AddComponent<Probe>();
    auto* info = go->AddComponent<BubbleInfo>();
    EXPECT_TRUE(info->bubbleComponentList().empty()) << "inactive children are not collected";
    child->SetActive(true);
    // A component that was inactive at the wake joins the list when it starts, which takes a frame
    // after its object is activated. Its BubbleAwake call comes at that moment.
    Frame();
    ASSERT_EQ(info->bubbleComponentList().size(), 1u);
    EXPECT_EQ(late->awakes, 1);
    // Switching the object off and on must not add the component to the list twice or wake it
    // again.
    child->SetActive(false);
    child->SetActive(true);
    Frame();
    EXPECT_EQ(info->bubbleComponentList().size(), 1u);
    EXPECT_EQ(late->awakes, 1);
    late->SetEnabled(false);
    const int updates = late->updates;
    Frame();
    EXPECT_EQ(late->updates, updates) << "a disabled component gets no update";
    // Destroying a component takes it out of the bubble's list, so no dead pointer is left there
    // for the next update.
    engine::DestroyImmediate(late);
    EXPECT_TRUE(info->bubbleComponentList().empty());
}

TEST_F(BubblesTest, AsynchronousPoolsAreCountedAndGiveOneReferenceBackPerRelease) {
    BubbleManager* manager = Manager();
    loader->AddTemplate("Bubble_Talk");
    std::vector<BubbleInfo*> made;
    const int first = manager->CreateBubbleInfoAsync("Bubble_Talk", "a", [&](BubbleInfo* b) { made.push_back(b); });
    const int second = manager->CreateBubbleInfoAsync("Bubble_Talk", "b", [&](BubbleInfo* b) { made.push_back(b); });
    EXPECT_NE(first, second);
    // References are counted per request and at once, before the loader has delivered anything.
    EXPECT_EQ(manager->poolDict().at("Bubble_Talk").refCount, 2);
    EXPECT_TRUE(manager->poolDict().at("Bubble_Talk").isAsync);
    loader->DeliverAll();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->GetBubbleObject()->name(), "a");
    EXPECT_EQ(made[1]->GetBubbleObject()->name(), "b");
    EXPECT_EQ(made[1]->transform()->parent(), manager->root());
    // The loader's own count is taken as a baseline, so that each clear can be seen to give back
    // exactly one reference there as well.
    const int refs = loader->Refs("Bubble_Talk", restest::FakeLoader::kRoot);

    manager->ClearPoolByName(true, "Bubble_Talk");
    EXPECT_EQ(manager->poolDict().at("Bubble_Talk").refCount, 1);
    EXPECT_EQ(loader->Refs("Bubble_Talk", restest::FakeLoader::kRoot), refs - 1);
    // The second clear brings the count from 1 to 0, and that removes the entry from the
    // dictionary.
    manager->ClearPoolByName(true, "Bubble_Talk");
    EXPECT_EQ(manager->poolDict().count("Bubble_Talk"), 0u);
    EXPECT_EQ(loader->Refs("Bubble_Talk", restest::FakeLoader::kRoot), refs - 2);
    manager->ClearPoolByName(true, "Bubble_Talk");  // no longer known: nothing
    EXPECT_TRUE(loader->AllZero());

    engine::ScopedLogCapture cap;
    bool called = false;
    // The loader has no such template, so the request fails within the call: the error is there
    // without any delivery, and the callback is not run.
    manager->CreateBubbleInfoAsync("Missing", "", [&](BubbleInfo*) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[BubbleManager]LoadPrefabAsyncAndCreatePool:pool == null"));
}

TEST_F(BubblesTest, ASynchronousCreationOfAnAsynchronousPoolIsLoggedAndStillServed) {
    BubbleManager* manager = Manager();
    loader->AddTemplate("Bubble_Talk");
    manager->CreateBubbleInfoAsync("Bubble_Talk");
    loader->DeliverAll();
    engine::ScopedLogCapture cap;
    // This template shares its name with the asynchronous pool, and the name is what leads the
    // synchronous call to the existing entry.
    SceneObject* prefab = SceneObject::CreateTemplate("Bubble_Talk");
    BubbleInfo* info = manager->CreateBubbleInfo(prefab, "", 1);
    EXPECT_NE(info, nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "Bubble_Talk存在异步加载的情况，请检查调用的地方"));
    EXPECT_TRUE(manager->poolDict().at("Bubble_Talk").isAsync) << "an entry never changes kind";

    // Without a pool module no pool can be made, so creation logs an error and returns null. This
    // comes last because it disables pooling for the rest of the test; SetUp installs a new module
    // for the next one.
    YarvGame::ResourceModule::poolModule = nullptr;
    EXPECT_EQ(manager->CreateBubbleInfo(SceneObject::CreateTemplate("Other")), nullptr);
    EXPECT_TRUE(cap->Contains(LogLevel::Error, "[BubbleManager]CreateBubbleInfo:kPool == null"));
}

TEST_F(BubblesTest, ClearAllTellsTheScriptsBeforeAnyPoolGoes) {
    StartLua();
    BubbleManager* manager = Manager();
    loader->AddTemplate("Bubble_Talk");
    // Two requests put the count at 2, so a single returned reference does not free the pool.
    manager->CreateBubbleInfoAsync("Bubble_Talk");
    manager->CreateBubbleInfoAsync("Bubble_Talk");
    loader->DeliverAll();
    BubbleInfo* plate = manager->CreateBubbleInfo(SceneObject::CreateTemplate("NamePlate"));
    ASSERT_NE(plate, nullptr);
    // The handler appends to a string, so a repeated event would show up in it. It also records
    // whether the pool still exists while the event runs, which is how the order is checked.
    lua->DoString(R"(
        told = ''
        EventManager = { OnGlobalEvent = function(name)
            told = told .. name .. ':' .. tostring(YarvGame.ResourceModule.CheckIsPreloadPrefab('Bubble_Talk')) .. ';'
        end }
    )");
    manager->ClearAll(true);
    EXPECT_EQ(lua->Lua()->GetPath("told").AsString(), "OnReleaseAll3DUINode:true;");
    EXPECT_TRUE(manager->poolDict().empty()) << "an entry counted twice is dropped after giving one back";
    // One of the two references is still held, so the asynchronous pool outlives its entry in the
    // manager, whereas the synchronous pool is gone.
    EXPECT_TRUE(YarvGame::ResourceModule::CheckIsPreloadPrefab("Bubble_Talk"));
    EXPECT_FALSE(YarvGame::ResourceModule::GetPoolModule()->CheckPoolExist("NamePlate"));
    EXPECT_NE(manager->root(), nullptr) << "the root stays";
}

TEST_F(BubblesTest, ScriptsCreateAndDriveBubbles) {
    StartLua();
    BubbleManager* manager = Manager();
    loader->AddTemplate("Bubble_Talk");
    SceneObject* prefab = SceneObject::CreateTemplate("NamePlate");
    prefab->AddComponent<engine::CanvasGroup>();
    prefab->AddComponent<BubbleAutoSize>();
    // The script receives the template as a global, because CreateBubbleInfo takes the object
    // itself, while the asynchronous call takes only a name.
    lua->Lua()->SetGlobal("prefab", engine::LuaObject(prefab));
    lua->DoString(R"(
        local m = BubbleManager.Instance
        local b = m:CreateBubbleInfo(prefab, 'plate', 2)
        alive = b.Alive
        b:SetScale(2)
        b:SetPosition(Vector3.New(1, 2, 3))
        b:Release()
        dead = not b.Alive
        id = m:CreateBubbleInfoAsync('Bubble_Talk', 'talk', function(info) got = info:GetBubbleObject().name end)
        m:ClearPoolByName(true, 'NamePlate')
    )");
    // The script's callback sets "got" only when the loader delivers, so this has to come before
    // the globals are read.
    loader->DeliverAll();
    engine::LuaState& state = *lua->Lua();
    EXPECT_TRUE(state.GetPath("alive").AsBool());
    EXPECT_TRUE(state.GetPath("dead").AsBool());
    EXPECT_GT(state.GetPath("id").AsNumber(), 0);
    EXPECT_EQ(state.GetPath("got").AsString(), "talk");
    EXPECT_EQ(manager->poolDict().count("NamePlate"), 0u);
}

}  // namespace
