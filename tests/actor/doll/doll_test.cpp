// Interface dolls over the resource module: models made at once or on arrival, the navigation agent and
// collider they may carry, render-texture cameras side by side, releases while a model is on its way, and
// the death of a treasure doll.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor/battle/BattleEngine.h"
#include "actor/core/ActorCtrl.h"
#include "actor/doll/DollControl.h"
#include "actor/install/Install.h"
#include "assets/pool/PoolCtrl.h"
#include "assets/resource/LoaderBridge.h"
#include "assets/resource/LocalResources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/wiring/Slot.h"
#include "foundation/config/assets/ConfigFacade.h"
#include "host/components/AssetHolder.h"
#include "tests/actor/factory/NodeNames.h"
#include "tests/assets/resource/ResourceFixture.h"

using namespace engine;
using YarvGame::LocalResources;
using YarvGame::ResourceModule;
using YarvGame::Actor::ActorCtrl;
using YarvGame::Battle::BattleEngine;
using YarvGame::Doll::DollControl;
using YarvGame::Doll::DollTypeEnum;
using YarvGame::Doll::RTCameraCtrl;

namespace {

// Puts dolls on top of the fake loader inherited from the resource fixture. Asynchronous loads
// finish when a test calls DeliverAll, and per-frame work happens when it calls Frame, so a test
// can stop and look at a doll between the two.
class DollTest : public restest::ResourceTest {
protected:
    void SetUp() override {
        // The base fixture comes first because it provides the loader that the lines below fill.
        ResourceTest::SetUp();
        LayerMask::SetLayerName(8, "Character");
        LayerMask::SetLayerName(9, "UIRT");
        LayerMask::SetLayerName(10, "ShadowCaster");
        nodes = actortest::LoadNodeNames(loader);
        // Cameras, queued release names and battle state live in statics that outlast a test, so
        // they are cleared here as well as in TearDown.
        BattleEngine::ResetStatics();
        DollControl::ResetStatics();
        RTCameraCtrl::ResetStatics();
        rawImage = std::make_unique<Material>("UI-RawImage", std::vector<uint8_t>{});
        // Must be registered before a doll is made, because a doll that wakes without this
        // material logs an error.
        LocalResources::Register("Material/UI-RawImage", rawImage.get());

        Model("hero");
        loader->AddTemplate(RTCameraCtrl::Name);
        loader->templates[RTCameraCtrl::Name]->AddComponent<Camera>();
        loader->open.insert(RTCameraCtrl::Name);
        loader->AddTemplate("BCommon_Box_Gold");
        loader->open.insert("BCommon_Box_Gold");
    }
    void TearDown() override {
        {
            // Keeps log lines written while the statics are being reset out of the test output.
            ScopedLogCapture quiet;
            DollControl::ResetStatics();
            RTCameraCtrl::ResetStatics();
            BattleEngine::ResetStatics();
        }
        // Drops the registered pointer to rawImage before the fixture frees the material.
        LocalResources::Clear();
        Slots::ResetAll();
        LayerMask::Reset();
        ResourceTest::TearDown();
    }
    // An actor template with a body node, a "Shadow" child and a legacy animation.
    void Model(const std::string& name) {
        // The tree is root, then Model with Body below it, with Shadow beside Model. The animation
        // sits on the Model node, so a search through the children of the spawned object finds it.
        loader->AddTemplate(name);
        SceneObject* root = loader->templates[name].Get();
        SceneObject* model = SceneObject::Create("Model", root->transform());
        SceneObject::Create("Body", model->transform());
        SceneObject::Create("Shadow", root->transform());
        model->AddComponent<Animation>();
        loader->open.insert(name);
        // Gives the name an entry in the preload table, whose reference count the release test
        // reads.
        ResourceModule::AddIfNotPreload(name, false);
    }
    DollControl* Async(const std::string& model, DollTypeEnum type, std::vector<DollControl*>* loaded = nullptr,
                       bool isRT = false) {
        // A size of 150 is a percentage and becomes a scale of 1.5. The list is captured by
        // pointer and filled when the load completes, so it must outlive the delivery; without a
        // list the completion does nothing.
        return DollControl::CreateDollAsync(
            model, 150, "doll_" + model, nullptr, {1, 2, 3}, {0, 90, 0}, type, false, true, false,
            [loaded](DollControl* d) {
                if (loaded) loaded->push_back(d);
            },
            isRT);
    }

    // Keeps the node name table alive while actors read it; the holder in the loader has just a
    // handle to it.
    std::unique_ptr<YarvGame::ConfigurableEnum> nodes;
    std::unique_ptr<Material> rawImage;
};

TEST_F(DollTest, SynchronousDollsMakeTheirModelAndCarryAgentAndColliderOnlyTogether) {
    SceneObject* parent = SceneObject::Create("Panel");
    // The first five values are the request and the rest the expected outcome. An empty name gives
    // no model but still an agent and a capsule, and type None gives no model even with a name.
    // The capsule needs both flags: the collider flag alone adds neither component, and the
    // navigation flag alone adds the agent without the capsule.
    struct Case {
        std::string model;
        DollTypeEnum type;
        bool addNav, addCollider, model_, agent, capsule;
    } cases[] = {
        {"", DollTypeEnum::UIShow, true, true, false, true, true},
        {"hero", DollTypeEnum::None, false, false, false, false, false},
        {"hero", DollTypeEnum::Player, false, true, true, false, false},
        {"hero", DollTypeEnum::Player, true, false, true, true, false},
        {"hero", DollTypeEnum::Player, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model + " type " + std::to_string(int(c.type)) + " nav " + std::to_string(c.addNav));
        ScopedLogCapture quiet;
        DollControl* doll =
            DollControl::CreateDoll(c.model, 100, "doll", parent->transform(), c.type, c.addNav, true, c.addCollider);
        ASSERT_NE(doll, nullptr);
        EXPECT_EQ(doll->DollObj(), doll->sceneObject());
        EXPECT_EQ(doll->transform()->parent(), parent->transform());
        EXPECT_EQ(doll->sceneObject()->layer(), LayerMask::NameToLayer("UI"));
        EXPECT_EQ(doll->ModelObj() != nullptr, c.model_);
        auto* agent = doll->sceneObject()->GetComponent<NavMeshAgent>();
        auto* capsule = doll->sceneObject()->GetComponent<CapsuleCollider>();
        EXPECT_EQ(agent != nullptr, c.agent);
        EXPECT_EQ(capsule != nullptr, c.capsule);
        // A wrong presence has already been reported above and the test goes on, so the guards
        // here and below keep it from reading through a null pointer.
        if (agent) {
            EXPECT_FLOAT_EQ(agent->radius, 0.1f);
            EXPECT_EQ(agent->obstacleAvoidanceType, ObstacleAvoidanceType::NoObstacleAvoidance);
            EXPECT_EQ(doll->NavAgent(), agent);
        }
        if (capsule) {
            EXPECT_FLOAT_EQ(capsule->radius, 0.5f);
            EXPECT_FLOAT_EQ(capsule->height, 1.7f);
            // The centre lies at half the height, 1.7 / 2 = 0.85, so the capsule stands on the
            // doll's origin instead of reaching below it.
            EXPECT_EQ(capsule->center, glm::vec3(0, 0.85f, 0));
        }
        if (SceneObject* model = doll->ModelObj()) {
            EXPECT_EQ(model->layer(), LayerMask::NameToLayer("UI")) << "shown in the interface";
            // The size of 100 passed above is a percentage, so the scale comes out as 1.
            EXPECT_EQ(model->transform()->localScale(), glm::vec3(1.0f)) << "the doll object's scale";
            EXPECT_EQ(doll->AniCtrl(), model->GetComponentInChildren<Animation>());
            EXPECT_EQ(doll->GetActorCtrl(), model->GetComponent<ActorCtrl>());
        }
    }
}

TEST_F(DollTest, AModelFollowsItsDollObjectUnlessTheScriptsMoveIt) {
    DollControl* doll = DollControl::CreateDoll("hero", 100, "doll", nullptr, DollTypeEnum::Npc, false, false, false);
    SceneObject* model = doll->ModelObj();
    ASSERT_NE(model, nullptr);
    doll->transform()->SetPosition({4, 0, 2});
    doll->SetRot({0, 45, 0});
    // No frame has run yet, so the calls above must already have brought the model along.
    EXPECT_EQ(model->transform()->position(), glm::vec3(4, 0, 2));
    Frame();
    // The doll is turned by 45 degrees, yet the model ends at x = 4 + 1 = 5 with z unchanged: the
    // offset is added along the world's axes and does not turn with the doll.
    doll->SetPosOffset({1, 0, 0});
    Frame();
    EXPECT_EQ(model->transform()->position(), glm::vec3(5, 0, 2)) << "aligned every frame";
    // The first flag hands the model over to the scripts, and from then on a frame no longer
    // aligns it with the doll object.
    doll->SetCustomCtrlModel(true, false);
    doll->SetPosOffset({1, 0, 0});
    Frame();
    EXPECT_EQ(model->transform()->position(), glm::vec3(5, 0, 2)) << "the scripts move it now";
    model->transform()->SetPosition({9, 0, 9});
    // Taking control back with the second flag set moves the doll object to the model, not the
    // model to the doll. Without that the next frame would pull the model away from where the
    // scripts left it.
    doll->SetCustomCtrlModel(false, true);
    EXPECT_EQ(doll->transform()->position(), glm::vec3(9, 0, 9)) << "the doll takes over where the model stands";

    ActorCtrl* other = doll->GetActorCtrl();
    // The doll already has an actor from its model, so a later call, here with null, does not
    // replace it.
    doll->SetActorCtrl(nullptr);
    EXPECT_EQ(doll->GetActorCtrl(), other) << "a doll keeps the actor it has";
}

TEST_F(DollTest, AnAsynchronousDollIsScaledAndGetsItsModelOnArrival) {
    std::vector<DollControl*> loaded;
    DollControl* doll = Async("hero", DollTypeEnum::Pet, &loaded);
    // Scale and position are set on the doll object at once, before the model exists, so callers
    // can place a doll that is still loading.
    EXPECT_EQ(doll->transform()->localScale(), glm::vec3(1.5f));
    EXPECT_EQ(doll->transform()->localPosition(), glm::vec3(1, 2, 3));
    // A non-zero id means that a load is under way; it returns to 0 on arrival or on release.
    EXPECT_NE(doll->PendingLoadId(), 0);
    EXPECT_EQ(doll->ModelObj(), nullptr);
    loader->DeliverAll();
    ASSERT_EQ(loaded, std::vector<DollControl*>{doll});
    EXPECT_EQ(doll->PendingLoadId(), 0);
    ASSERT_NE(doll->ModelObj(), nullptr);
    EXPECT_EQ(doll->ModelObj()->layer(), LayerMask::NameToLayer("UI"));
    // The model is brought to the doll's scale of 1.5 by the per-frame alignment, so a frame must
    // pass before the check.
    Frame();
    EXPECT_EQ(doll->ModelObj()->transform()->localScale(), glm::vec3(1.5f));

    std::vector<DollControl*> none;
    DollControl* empty = Async("", DollTypeEnum::Pet, &none);
    loader->DeliverAll();
    // A caller that waits for the completion would wait for ever with an empty name, since there
    // is no load that could end.
    EXPECT_TRUE(none.empty()) << "nothing to load: the completion never runs";
    EXPECT_EQ(empty->ModelObj(), nullptr);
}

TEST_F(DollTest, RenderTextureDollsGetCamerasSideBySideThatStartAgainOnceAllAreGone) {
    std::vector<DollControl*> loaded;
    DollControl* a = Async("hero", DollTypeEnum::UIShowRt, &loaded, true);
    DollControl* b = Async("hero", DollTypeEnum::UIShowRt, &loaded, true);
    // Cameras are looked up by the doll's instance id, and they exist as soon as the dolls are
    // created, before a model has arrived.
    SceneObject* camA = RTCameraCtrl::GetRTCamreaObj(a->GetInstanceID());
    SceneObject* camB = RTCameraCtrl::GetRTCamreaObj(b->GetInstanceID());
    ASSERT_NE(camA, nullptr);
    ASSERT_NE(camB, nullptr);
    SceneObject* root = SceneObject::Find("RTCameraRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->keptAcrossLoads());
    EXPECT_EQ(camA->transform()->parent(), root->transform());
    EXPECT_EQ(camA->name(), "RTCamera");
    // Places are 10 apart along x at a height of -200: the first camera gets x = 10 and the second
    // x = 20, so the dolls below them do not stand in the same spot.
    EXPECT_EQ(camA->transform()->localPosition(), glm::vec3(10, -200, 0));
    EXPECT_EQ(camB->transform()->localPosition(), glm::vec3(20, -200, 0));
    EXPECT_FALSE(RTCameraCtrl::GetRTCamrea(a->GetInstanceID())->allowHDR);
    EXPECT_EQ(a->transform()->parent(), camA->transform()) << "no root given: under its camera";
    EXPECT_EQ(a->sceneObject()->layer(), LayerMask::NameToLayer("UIRT"));

    SceneObject* imageObj = SceneObject::Create("Image");
    auto* image = imageObj->AddComponent<RawImage>();
    // Called before the model has arrived, so the image has to be remembered and filled in later.
    a->SetImageRT(image, false);
    EXPECT_FALSE(imageObj->activeSelf()) << "hidden until the texture is ready";
    loader->DeliverAll();
    ASSERT_EQ(loaded.size(), 2u);
    // The texture exists as soon as the model is delivered; the image that shows it is checked
    // after the following frame.
    ASSERT_NE(a->RenderTexture(), nullptr);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 2u);
    EXPECT_EQ(a->RenderTexture()->width, 500);
    EXPECT_EQ(a->RenderTexture()->depthBuffer, 16);
    EXPECT_EQ(a->RenderTexture()->format, RTCameraCtrl::rt_texture_format);
    EXPECT_EQ(a->ModelObj()->layer(), LayerMask::NameToLayer("UIRT"));
    Frame();
    EXPECT_TRUE(imageObj->activeSelf());
    EXPECT_EQ(image->texture.Get(), a->RenderTexture());
    EXPECT_EQ(image->material.Get(), rawImage.get());
    EXPECT_FLOAT_EQ(rawImage->GetFloat("_EnableMask"), 0.0f);
    Camera* cameraA = RTCameraCtrl::GetRTCamrea(a->GetInstanceID());
    EXPECT_EQ(cameraA->targetTexture.Get(), a->RenderTexture());
    // The mask holds the single bit of the UIRT layer: SetUp gives it number 9, so the value is 1
    // << 9 = 512, and the camera draws nothing from other layers.
    EXPECT_EQ(cameraA->cullingMask, 1 << LayerMask::NameToLayer("UIRT"));

    // Taken before the release so that the model's layer can still be read afterwards, when the
    // doll no longer leads to it.
    SceneObject* model = a->ModelObj();
    a->Release();
    b->Release();
    EXPECT_EQ(model->layer(), LayerMask::NameToLayer("Character")) << "back on the actors' layer";
    EXPECT_EQ(image->texture.Get(), nullptr);
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 0u) << "every temporary texture given back";
    EXPECT_EQ(RTCameraCtrl::CameraCount(), 0u);
    Frame();
    // Both cameras are gone, so the numbering of places starts over: this one gets x = 10 and not
    // x = 30.
    DollControl* c = Async("hero", DollTypeEnum::UIShowRt, nullptr, true);
    EXPECT_EQ(RTCameraCtrl::GetRTCamreaObj(c->GetInstanceID())->transform()->localPosition(), glm::vec3(10, -200, 0));
}

TEST_F(DollTest, MadeAgainARenderTextureDollKeepsOneTextureAndShowsTheNewOne) {
    DollControl* doll = Async("hero", DollTypeEnum::UIShowRt, nullptr, true);
    auto* image = SceneObject::Create("Image")->AddComponent<RawImage>();
    doll->SetImageRT(image, true);
    loader->DeliverAll();
    Frame();
    ASSERT_EQ(image->texture.Get(), doll->RenderTexture());
    Model("villain");
    std::vector<DollControl*> loaded;
    // Replaces the model of a doll that already owns a texture and is shown in an image. The
    // completion writes to a local list by reference, which is fine here because the delivery
    // happens before the test ends.
    doll->TryReCreateDoll("villain", 100, [&](DollControl* d) { loaded.push_back(d); });
    loader->DeliverAll();
    ASSERT_EQ(loaded.size(), 1u);
    // A count of 2 would mean that the texture of the first model was never given back.
    EXPECT_EQ(RenderTexturePool::ActiveCount(), 1u);
    // No frame has passed since the delivery, so the image must already point at the doll's
    // current texture and not at one returned to the pool.
    EXPECT_EQ(image->texture.Get(), doll->RenderTexture());
    EXPECT_EQ(doll->ModelName, "villain");
}

TEST_F(DollTest, ReleasedWhileLoadingTheDollStaysAndItsNameWaitsForTheResourceRelease) {
    std::vector<DollControl*> loaded;
    DollControl* doll = Async("hero", DollTypeEnum::Pet, &loaded);
    // Counted before the release, so the check does not depend on how many other callbacks are
    // waiting.
    const size_t pending = ResourceModule::PendingCallBackCount();
    doll->Release();
    EXPECT_EQ(ResourceModule::PendingCallBackCount(), pending - 1) << "the load is cancelled";
    EXPECT_EQ(doll->PendingLoadId(), 0);
    EXPECT_TRUE(doll->DeletePending());
    // The resource is not released along with the doll; its name is queued until
    // ReDoReleaseResource runs.
    EXPECT_EQ(DollControl::PendingReleaseNames(), std::vector<std::string>{"hero"});
    Frame();
    EXPECT_NE(SceneObject::Find("doll_hero"), nullptr) << "the doll object is kept";
    // The loader may still deliver after the cancel, and the completion must not run for a
    // released doll.
    loader->DeliverAll();
    EXPECT_TRUE(loaded.empty());

    // Makes sure the name has an entry whose count can be read before and after the queue is
    // worked off.
    ResourceModule::AddIfNotPreload("hero", false);
    const int before = ResourceModule::PreloadDict().at("hero").count;
    DollControl::ReDoReleaseResource();
    EXPECT_EQ(ResourceModule::PreloadDict().at("hero").count, before - 1) << "one reference per queued name";
    EXPECT_TRUE(DollControl::PendingReleaseNames().empty());

    // A doll with a model goes away whole.
    DollControl* shown =
        DollControl::CreateDoll("hero", 100, "shown", nullptr, DollTypeEnum::Player, false, false, false);
    // Contrast to the doll above: this one has its model, so releasing it destroys the doll object
    // once a frame has passed.
    Handle<SceneObject> obj(shown->sceneObject());
    shown->Release();
    Frame();
    EXPECT_FALSE(obj) << "the doll object is destroyed";
}

TEST_F(DollTest, ATreasureDollDiesWithTheGoldBoxAndKeepsItsActor) {
    DollControl* doll =
        DollControl::CreateDoll("hero", 100, "box", nullptr, DollTypeEnum::Treasure, false, false, false);
    ActorCtrl* actor = doll->GetActorCtrl();
    ASSERT_NE(actor, nullptr);
    doll->transform()->SetPosition({3, 0, 4});
    // Brings the model to the doll's new place without waiting for a frame, so that the death
    // below happens at (3, 0, 4).
    doll->UpdateModelPos();
    {
        ScopedLogCapture quiet;
        doll->Die(true);
    }
    EXPECT_TRUE(doll->IsDie());
    YarvGame::PoolCtrl* box = DollControl::LastTreasureEffect();
    ASSERT_NE(box, nullptr);
    // rfind with start position 0 returns 0 exactly when the name begins with this text, so a
    // suffix on the spawned object's name is allowed.
    EXPECT_EQ(box->sceneObject()->name().rfind("BCommon_Box_Gold", 0), 0u);
    EXPECT_EQ(box->transform()->position(), glm::vec3(3, 0, 4));
    // The box runs on its own timer and is due for release after 2 seconds, independent of the
    // doll.
    EXPECT_FLOAT_EQ(box->ReleaseTimeLeft(), 2.0f);
    // The doll lets go of its model, but the actor object remains, so the pointer taken before the
    // death can still be read.
    doll->DeleteModel();
    EXPECT_EQ(doll->ModelObj(), nullptr);
    EXPECT_TRUE(actor->sceneObject()->activeSelf()) << "a dead doll's actor stays out of its pool";
}

TEST_F(DollTest, BornOnTheNavigationMeshTheAgentWarpsToItsNearestPoint) {
    auto mesh = std::make_shared<NavMeshData>();
    // Seen from the origin the nearest of these points is x = 3. The one at 900 serves the
    // distance check at the end.
    mesh->vertices = {{100, 0, 0}, {3, 0, 0}, {900, 0, 0}};
    NavMesh::AddNavMeshData(mesh);
    auto water = std::make_shared<NavMeshData>();
    water->vertices = {{1, 0, 0}};
    // At x = 1 this point would be the nearest, but area 3 corresponds to bit 1 << 3 = 8, and 8 &
    // 1 is 0, so the search leaves it out.
    water->area = 3;  // outside area mask 1
    NavMesh::AddNavMeshData(water);
    DollControl* doll = DollControl::CreateDoll("hero", 100, "walker", nullptr, DollTypeEnum::Npc, true, false, false);
    doll->SetBornPos({0, 0, 0}, 90);
    EXPECT_EQ(doll->transform()->position(), glm::vec3(3, 0, 0));
    EXPECT_NEAR(doll->transform()->eulerAngles().y, 90.0f, 1e-3f);
    // The nearest usable point is x = 900, which is 1500 - 900 = 600 away and beyond the limit of
    // 500, so the doll stays exactly where it was put.
    doll->SetBornPos({1500, 0, 0}, 0);
    EXPECT_EQ(doll->transform()->position(), glm::vec3(1500, 0, 0)) << "no point within 500";
}

TEST_F(DollTest, AMissingRawImageMaterialIsReportedWhenADollWakes) {
    // Undoes the registration made in SetUp. The doll below has an empty model name, so no model
    // load takes part in this test.
    LocalResources::Clear();
    DollControl::ResetStatics();
    ScopedLogCapture log;
    DollControl::CreateDoll("", 100, "d", nullptr, DollTypeEnum::None, false, false, false);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "[DollControl]!!!m_MatNoAlpha Error: m_MatNoAlpha not find!!!"));
}

}  // namespace
