// The actor factory over the resource module: preloads shared by id, completion once and in order, gets that
// refuse ids not ready, render assets swapped in and out, and references dropped exactly at zero.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor/core/ActorCtrl.h"
#include "actor/factory/ActorFactory.h"
#include "actor/factory/ActorRenderAssets.h"
#include "actor/factory/DistanceLOD.h"
#include "engine/render/LODGroup.h"
#include "engine/ui/Camera.h"
#include "actor/install/Install.h"
#include "assets/resource/LoaderBridge.h"
#include "engine/anim/Animator.h"
#include "engine/assets/TemplateFormat.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/render/CameraRig.h"
#include "engine/wiring/Slot.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "host/components/AssetHolder.h"
#include "tests/actor/factory/NodeNames.h"
#include "tests/assets/resource/ResourceFixture.h"

using namespace engine;
using YarvGame::ResourceModule;
using YarvGame::Actor::ActorCtrl;
using YarvGame::Actor::ActorFactory;
using YarvGame::Actor::ActorRenderAssets;

namespace {

// Provides a template with a skinned Body node, a level-of-detail template whose render assets fit
// that node, and an animator controller. Nothing is loaded until a test delivers it, so the
// factory can be watched between request and arrival.
class FactoryTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        LayerMask::SetLayerName(8, "Character");
        nodes = actortest::LoadNodeNames(loader);

        loader->AddTemplate("a");
        SceneObject* model = SceneObject::Create("Model", loader->templates["a"]->transform());
        SceneObject* body = SceneObject::Create("Body", model->transform());
        // The renderer starts without mesh or materials, so whatever it carries after a spawn came
        // from the level-of-detail assets.
        body->AddComponent<SkinnedMeshRenderer>();
        loader->AddTemplate("a_LOD2");
        lodMesh = std::make_unique<Mesh>("lod_mesh", std::vector<uint8_t>{});
        lodMat = std::make_unique<Material>("lod_mat", std::vector<uint8_t>{});
        auto* assets = loader->templates["a_LOD2"]->AddComponent<ActorRenderAssets>();
        assets->Assets.push_back({"Body", Handle<Mesh>(lodMesh.get()), {Handle<Material>(lodMat.get())}});
        // Names a node the actor does not have: the spawn must report it and still apply the entry
        // before it.
        assets->Assets.push_back({"Missing", {}, {}});
        ctrl = std::make_unique<AnimatorController>("c", std::vector<uint8_t>{});
        // The controller comes from a named bundle, so the unload test can check that its
        // reference count returns to zero.
        loader->assets["c"] = {"ctrl.ab", ctrl.get()};
    }
    void TearDown() override {
        {
            // Clear logs an error for entries a test left loaded, which is normal here and is kept
            // out of the output.
            ScopedLogCapture quiet;
            ActorFactory::Clear();
        }
        Slots::ResetAll();
        LayerMask::Reset();
        ResourceTest::TearDown();
    }
    int32_t PreloadAll(std::vector<std::string>* order = nullptr, const char* tag = "x") {
        // Level 2 is turned into the template name a_LOD2. The callback keeps the list by pointer,
        // so the list must outlive the delivery.
        return ActorFactory::Preload("a", std::string("c"), 2, [order, tag] {
            if (order) order->push_back(tag);
        });
    }
    // Templates and plain assets arrive through separate queues; a preload that also wants a
    // controller completes after both.
    void DeliverEverything() {
        loader->DeliverAll();
        loader->DeliverAssets();
    }

    std::unique_ptr<YarvGame::ConfigurableEnum> nodes;
    std::unique_ptr<Mesh> lodMesh;
    std::unique_ptr<Material> lodMat;
    std::unique_ptr<AnimatorController> ctrl;
};

TEST_F(FactoryTest, PreloadsShareAnIdAndCompleteOnceInOrder) {
    std::vector<std::string> order;
    const int32_t first = PreloadAll(&order, "first");
    const int32_t second = PreloadAll(&order, "second");
    EXPECT_NE(first, 0);
    EXPECT_EQ(first, second);
    // The level-of-detail name is part of what makes an id, so the same actor and controller with
    // a_LOD1 get a different one.
    EXPECT_NE(first, ActorFactory::GetId("a", std::string("c"), std::string("a_LOD1")));
    ASSERT_NE(ActorFactory::Loading(first), nullptr);
    // The second request joins the record of the first and raises its count, which is why the
    // loader below sees no extra loads.
    EXPECT_EQ(ActorFactory::Loading(first)->RefCnt, 2);
    EXPECT_EQ(ActorFactory::Loading(first)->LodName, std::optional<std::string>("a_LOD2"));
    EXPECT_EQ(loader->asyncLoads, 2);  // the template and the level's LOD template, once each
    EXPECT_EQ(loader->assetLoads, 1);
    DeliverEverything();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    ASSERT_NE(ActorFactory::Loaded(first), nullptr);
    EXPECT_EQ(ActorFactory::Loaded(first)->PrefabId, 0);

    // Complete now: a further preload calls back within the call.
    bool now = false;
    // Asks for the level by its name instead of its number and reaches the same record: the count
    // goes from 2 to 3.
    ActorFactory::Preload("a", std::string("c"), std::string("a_LOD2"), [&] { now = true; });
    EXPECT_TRUE(now);
    EXPECT_EQ(ActorFactory::Loaded(first)->RefCnt, 3);
}

TEST_F(FactoryTest, UnloadDropsEverythingOnlyAtZero) {
    const int32_t id = PreloadAll();
    // Two preloads make a count of 2, so the first Unload leaves the record in place and the
    // second removes it.
    PreloadAll();
    loader->DeliverAll();  // the controller is still on its way
    ActorFactory::Unload(id);
    EXPECT_NE(ActorFactory::Loading(id), nullptr);
    ActorFactory::Unload(id);
    EXPECT_EQ(ActorFactory::Loading(id), nullptr);
    // Dropping the last reference also cancels the callback of the controller that has not
    // arrived.
    EXPECT_EQ(ResourceModule::PendingCallBackCount(), 0u);
    // The controller's load arrives after its cancel: its bundle reference is given back.
    loader->DeliverAssets();
    EXPECT_EQ(loader->Refs("ctrl.ab", restest::FakeLoader::kRoot), 0);
}

TEST_F(FactoryTest, GetRefusesIdsThatAreNotReady) {
    // A non-zero id means that the request is registered, not that it can be used: the resources
    // are not ready, so Get still refuses it.
    const int32_t id = ActorFactory::PreloadSync("a", std::string("c"), std::string("l"));
    EXPECT_NE(id, 0);
    ScopedLogCapture log;
    EXPECT_EQ(ActorFactory::Get(id, 1, 2, 0, 0, 0, 0, 1), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "所需资源还没有预加载未完成：a，c，l"));
    // An id that was never handed out fails with a different message from one whose resources are
    // not ready, so the two mistakes can be told apart in the log.
    EXPECT_EQ(ActorFactory::Get(7777, 1, 2, 0, 0, 0, 0, 1), nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "所需资源没有预加载过，检查逻辑：7777"));
}

TEST_F(FactoryTest, GetSpawnsWithRenderAssetsAndReleaseTakesThemOff) {
    const int32_t id = PreloadAll();
    DeliverEverything();
    ActorCtrl* actor = nullptr;
    {
        ScopedLogCapture log;
        // The entry for the Missing node logs an error, and the actor is returned all the same.
        actor = ActorFactory::Get(id, 1, 2, 1, 2, 3, 1, 0);
        ASSERT_NE(actor, nullptr);
        EXPECT_TRUE(log->Contains(LogLevel::Error, "找不到子节点：Missing"));
    }
    // Without the last argument the size defaults to full scale; the test after this one passes
    // 150 and gets 1.5.
    EXPECT_EQ(actor->transform()->localScale(), glm::vec3(1.0f));
    EXPECT_EQ(actor->sceneObject()->layer(), LayerMask::NameToLayer("Character"));
    auto* skin = actor->transform()->Find("Model/Body")->sceneObject()->GetComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(skin->sharedMesh.Get(), lodMesh.get());
    ASSERT_EQ(skin->sharedMaterials.size(), 1u);
    EXPECT_EQ(skin->sharedMaterials[0].Get(), lodMat.get());

    // A second list on the same renderer is refused; the mesh is swapped all the same.
    auto* lod = loader->templates["a_LOD2"]->GetComponent<ActorRenderAssets>();
    {
        ScopedLogCapture log;
        // The spawn has already put a material list on Body, so this second call meets an occupied
        // renderer.
        lod->Replace(actor->ModelNode(), actor);
        EXPECT_TRUE(log->Contains(LogLevel::Error, "Body已经有材质列表了，不能重复设置"));
    }

    // Release must undo the swap before the actor is used again. The template's renderer has
    // neither mesh nor materials, so both are empty afterwards.
    ActorFactory::Release(actor);
    EXPECT_EQ(skin->sharedMesh.Get(), nullptr);
    EXPECT_TRUE(skin->sharedMaterials.empty());
    EXPECT_EQ(ActorFactory::LiveCount(), 0u);
}

TEST_F(FactoryTest, ClearForgetsEverythingAndLaterReleasesAreRefused) {
    // Without a controller or level of detail the template is the one thing to wait for, so
    // DeliverAll alone completes the preload.
    const int32_t id = ActorFactory::Preload("a", std::nullopt, std::nullopt, [] {});
    loader->DeliverAll();
    ActorCtrl* actor = ActorFactory::Get(id, 1, 2, 0, 0, 0, 0, 1, 150);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->transform()->localScale(), glm::vec3(1.5f));
    ScopedLogCapture log;
    // The id is never unloaded, so Clear reports it; the blank names in the message stand for the
    // two parts that were not requested. The record is dropped in spite of the error.
    ActorFactory::Clear();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[资源卸载异常]PrefabName=a,LodName=,AniCtrlName=,检查对应的卸载"));
    EXPECT_TRUE(log->Contains(LogLevel::Normal, "[ActorFactory.Clear]清理结束"));
    EXPECT_EQ(ActorFactory::Loaded(id), nullptr);
    // The actor was spawned before Clear and the factory no longer knows it, so the release is
    // refused with an error that names the object.
    ActorFactory::Release(actor);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[ActorFactory] 释放ActorCtrl[" + actor->sceneObject()->name() +
                                                   "]出错，该对象没有被ActorFactory管理！"));
}

// A template's own controller, with what the template authored, is the one the spawn initialises; a template
// without one gets a fresh one and a warning naming it.
TEST_F(FactoryTest, GetKeepsTheTemplatesOwnActorCtrlAndWarnsOnlyWhenThereIsNone) {
    actor::Install();
    // Restores a template that carries its own controller with values set, so the checks can tell
    // that controller from one added by the spawn.
    TemplateRestoreResult hero = RestoreTemplate(R"({"name": "hero", "children": [{"name": "Model"}],
        "components": [{"type": "ActorCtrl", "fields": {"unitActorType": 1, "m_rimWidth": 0.3,
                                                        "characterBoundRadius": 4}}]})");
    ASSERT_NE(hero.root, nullptr) << hero.error;
    loader->templates["hero"] = hero.root;
    const int32_t withCtrl = ActorFactory::Preload("hero", std::nullopt, std::nullopt, [] {});
    const int32_t without = ActorFactory::Preload("a", std::nullopt, std::nullopt, [] {});
    loader->DeliverAll();

    ScopedLogCapture log;
    ActorCtrl* actor = ActorFactory::Get(withCtrl, 1, 2, 0, 0, 0, 0, 1);
    ASSERT_NE(actor, nullptr);
    // A controller added on top of the template's own would make this 3.
    EXPECT_EQ(actor->sceneObject()->componentCount(), 2u) << "the transform and the template's controller";
    EXPECT_EQ(actor->unitActorType, YarvTimeline::UnitActorType::DontMove);
    EXPECT_FLOAT_EQ(actor->RimWidth(), 0.3f);
    EXPECT_FLOAT_EQ(actor->characterBoundRadius, 4.0f);
    EXPECT_EQ(log->Count(LogLevel::Warning), 0u);

    ActorCtrl* plain = ActorFactory::Get(without, 1, 2, 0, 0, 0, 0, 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "template a carries no ActorCtrl"));
    // The log covers both spawns, so a count of 1 shows that the warning came from the plain
    // template alone.
    EXPECT_EQ(log->Count(LogLevel::Warning), 1u);
    ActorFactory::Release(actor);
    ActorFactory::Release(plain);
}

// A level-of-detail template without render assets, or one that does not load at all, ends the preload with
// an error naming it; the actors then come without level-of-detail assets instead of never.
TEST_F(FactoryTest, ALodTemplateWithoutRenderAssetsEndsThePreloadWithAnError) {
    loader->AddTemplate("a_LOD7");
    // The first template exists but has no render assets, the second was never added to the
    // loader; both failures must end the same way.
    for (const char* lod : {"a_LOD7", "a_LOD9"}) {
        SCOPED_TRACE(lod);
        ScopedLogCapture log;
        bool finished = false;
        const int32_t id = ActorFactory::Preload("a", std::nullopt, std::string(lod), [&] { finished = true; });
        loader->DeliverAll();
        // A preload that waited for a usable level template would never call back, and whoever
        // waits for the actor would hang.
        EXPECT_TRUE(finished);
        EXPECT_TRUE(log->Contains(LogLevel::Error, std::string("[ActorFactory] LOD template ") + lod + " of a"));
        ActorCtrl* actor = ActorFactory::Get(id, 1, 2, 0, 0, 0, 0, 1);
        ASSERT_NE(actor, nullptr);
        ActorFactory::Release(actor);
    }
    // The synchronous registration reports it the same way and completes.
    loader->AddTemplate("a_LOD8");
    ScopedLogCapture log;
    // Nothing is delivered in between: the call itself has to report the error and leave the id
    // loaded.
    const int32_t id = ActorFactory::PreloadSync("a", std::nullopt, std::string("a_LOD8"));
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[ActorFactory] LOD template a_LOD8 of a"));
    EXPECT_NE(ActorFactory::Loaded(id), nullptr);
}

}  // namespace

// ---- distance dither and level of detail ----

namespace {

using YarvGame::Actor::AutoDitherByCameraDistance;
using YarvGame::Actor::DynamicLODCtrl;
using YarvGame::Actor::ResState;

TEST(AutoDither, OpacityByDistance) {
    struct Case {
        float distance, min, max, expected;
    };
    // Opacity grows linearly from min to max and is clamped: distance 4 in [3, 5] gives (4 - 3) /
    // (5 - 3) = 0.5, 2 gives 0 and 6 gives 1. When max is not above min, as in [4, 4] and [6, 5],
    // the result is 1 at the tested distances, which also avoids dividing by zero.
    const std::vector<Case> cases = {{2, 3, 5, 0}, {4, 3, 5, 0.5f}, {6, 3, 5, 1},
                                     {3, 4, 4, 1}, {9, 4, 4, 1},    {4, 6, 5, 1}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AutoDitherByCameraDistance::OpacityAt(c.distance, c.min, c.max, 1), c.expected)
            << c.distance << " in [" << c.min << ", " << c.max << "]";
}

TEST_F(FactoryTest, DitherDisableRestoresTheOpacityOfItsEnable) {
    SceneObject* unit = SceneObject::Create("unit");
    auto* actor = unit->AddComponent<ActorCtrl>();
    actor->SetDitherOpacity(0.8f);
    // Adding the component enables it, and that is when it records the opacity to return to, so
    // 0.8 has to be set before this line.
    auto* dither = unit->AddComponent<AutoDitherByCameraDistance>();
    EXPECT_FLOAT_EQ(dither->originDiterValue, 0.8f);
    actor->SetDitherOpacity(0.1f);  // as many frames of dithering leave it
    // Disabling writes back the recorded 0.8; without it the unit would stay almost invisible at
    // the last dithered value.
    dither->SetEnabled(false);
    EXPECT_FLOAT_EQ(actor->DitherOpacity(), 0.8f);
}

// Builds a level-of-detail group with three child levels and a controller that loads a level's
// template by camera distance. The tests move the camera, run frames and deliver the loads
// themselves.
class LodTest : public FactoryTest {
protected:
    void SetUp() override {
        FactoryTest::SetUp();
        model = SceneObject::Create("Model");
        for (int i = 0; i < 3; ++i) {
            SceneObject* level = SceneObject::Create("Lod_" + std::to_string(i), model->transform());
            renderers.push_back(SceneObject::Create("r", level->transform())->AddComponent<MeshRenderer>());
        }
        group = model->AddComponent<LODGroup>();
        // Four heights for three children, the last repeating 0; the repeat is dropped when the
        // group is filled, which leaves levels 0 to 2.
        group->SetLODs({LOD(0.5f), LOD(0.2f), LOD(0.0f), LOD(0.0f)});
        for (const char* name : {"t10", "t20", "t40"}) loader->AddTemplate(name);
        lod = model->AddComponent<DynamicLODCtrl>();
        lod->SetLODInfo(0, 10, "t10");
        lod->SetLODInfo(1, 20, "t20");
        // Level 5 has a template but lies outside the group on purpose, for the test that expects
        // it to be refused.
        lod->SetLODInfo(5, 40, "t40");
        camera = SceneObject::Create("rt")->AddComponent<Camera>();
        lod->SetLODUsedCamera(camera);
    }
    // The model stands at the origin, so z is the distance between camera and model.
    void CameraAt(float z) { camera->transform()->SetPosition({0, 0, z}); }

    SceneObject* model = nullptr;
    std::vector<MeshRenderer*> renderers;
    LODGroup* group = nullptr;
    DynamicLODCtrl* lod = nullptr;
    Camera* camera = nullptr;
};

TEST_F(LodTest, TheDistanceLoadsItsLevelOnceAndFillsTheGroup) {
    // 15 is past level 0's limit of 10 and within level 1's limit of 20, so level 1 is the one to
    // load.
    CameraAt(15);
    Frame();
    // The second frame sees the same distance while the load is still under way and must not start
    // another.
    Frame();
    EXPECT_EQ(lod->StateOf(1), ResState::Loading);
    EXPECT_EQ(lod->StateOf(0), ResState::None);
    EXPECT_EQ(loader->asyncLoads, 1);
    // SetUp has already set the levels once, so the check looks for an increase of exactly one.
    const int32_t setsBefore = group->setCount();
    loader->DeliverAll();
    EXPECT_EQ(lod->StateOf(1), ResState::Loaded);
    EXPECT_EQ(group->setCount(), setsBefore + 1);
    EXPECT_EQ(group->recalculations(), 1);
    ASSERT_EQ(group->lodCount(), 3);  // the repeated trailing height adds no level
    ASSERT_EQ(group->GetLODs()[1].renderers.size(), 1u);
    // The level was filled with the renderer found under the child named Lod_1.
    EXPECT_EQ(group->GetLODs()[1].renderers[0].Get(), renderers[1]);

    CameraAt(50);  // beyond every distance: nothing more
    Frame();
    EXPECT_EQ(loader->asyncLoads, 1);

    lod->SetEnabled(false);
    // Disabling keeps what was loaded as cached instead of dropping it, so the same distance later
    // needs no second load.
    EXPECT_EQ(lod->StateOf(1), ResState::Cached);
    lod->SetEnabled(true);
    lod->SetLODUsedCamera(camera);
    CameraAt(15);
    Frame();
    EXPECT_EQ(loader->asyncLoads, 1);
}

TEST_F(LodTest, ALevelBeyondTheGroupIsRefused) {
    ScopedLogCapture log;
    // Asks for the level directly, without a distance. Its template does load, but index 5 has no
    // place in a group that ends at 2.
    lod->LoadAssets(5);
    loader->DeliverAll();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[DynamicLODCtrl] 配置的LOD等级[5]，超过有效范围[0, 2]"));
    // The one call comes from SetUp: a refused level must leave the group as it was.
    EXPECT_EQ(group->setCount(), 1);
}

}  // namespace
