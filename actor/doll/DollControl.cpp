/*
 * Shows character models in the interface, either directly or through a camera that draws into a
 * texture on a raw image. A DollControl owns a place in the scene, and the model is an actor from
 * ActorSpawn that UpdateModelPos keeps on that place. For the UIShowRt type, RTCameraCtrl keeps
 * one camera per doll, keyed by the doll's instance id, and Update connects camera, render texture
 * and image each frame. Loads may finish late, so Release, OnDestroy and the load callbacks agree
 * through loadId_, alive_ and isDelete_ on who gives the model back. The end of the file publishes
 * both classes to Lua.
 */
#include "actor/doll/DollControl.h"

#include <algorithm>
#include <cmath>

#include <glm/trigonometric.hpp>

#include "actor/battle/BattleEngine.h"
#include "actor/core/ActorCtrl.h"
#include "actor/factory/ActorFactory.h"
#include "assets/pool/PoolCtrl.h"
#include "assets/resource/LocalResources.h"
#include "assets/resource/ResourceModule.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/layers/LayerMask.h"
#include "engine/log/Log.h"
#include "engine/physics/Physics.h"
#include "engine/render/SystemInfo.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaMath.h"
#include "host/lua/Util.h"

namespace YarvGame::Doll {

namespace {

using engine::SceneObject;

// State shared by all the cameras: the common parent, the table by instance id, and a counter that
// spaces cameras apart. The counter grows with each attempt to add a camera and returns to 0 once
// DeleteRTCameraObj leaves the table empty.
struct RtCameras {
    engine::Handle<SceneObject> root;
    std::map<int32_t, RTCameraInfo> table;
    int32_t counter = 0;
};
// A function-local static is built on first use, so it is ready whichever static initializer asks
// first.
RtCameras& cameras() {
    static RtCameras c;
    return c;
}

// State shared by all dolls. releaseNames holds the models whose resource reference is dropped
// later, by ReDoReleaseResource.
struct DollShared {
    engine::Handle<PoolCtrl> lastTreasureEffect;
    std::vector<std::string> releaseNames;
    // Looked up once for every doll; a missing one is looked up again by the next doll that wakes.
    engine::Handle<engine::Material> rawImageMaterial;
};
DollShared& shared() {
    static DollShared s;
    return s;
}

constexpr const char* kRawImageMaterial = "Material/UI-RawImage";

// Looks a camera up and drops its entry if the object was destroyed elsewhere, so callers see null
// and can make a new one. The pointer stays valid until that entry is erased, since map nodes do
// not move.
RTCameraInfo* Find(int32_t id) {
    auto& table = cameras().table;
    auto it = table.find(id);
    if (it == table.end()) return nullptr;
    if (!it->second.RTCameraObj) {
        table.erase(it);
        return nullptr;
    }
    return &it->second;
}

// A layer name the project does not define gives a negative number, and the object then keeps its
// layers.
void SetSubtreeLayer(SceneObject* object, const char* layerName) {
    const int layer = engine::LayerMask::NameToLayer(layerName);
    if (object && layer >= 0) LuaFramework::Util::SetLayer(object, layer);
}

}  // namespace

engine::RenderTextureFormat RTCameraCtrl::rt_texture_format = RTCameraCtrl::GetSupportRenderTextureFormat();

// Half-float colour is preferred, and ARGB32 is the fallback where the device cannot render to it.
engine::RenderTextureFormat RTCameraCtrl::GetSupportRenderTextureFormat() {
    return engine::SystemInfo::SupportsRenderTextureFormat(engine::RenderTextureFormat::ARGBHalf)
               ? engine::RenderTextureFormat::ARGBHalf
               : engine::RenderTextureFormat::ARGB32;
}

// Does nothing if the id already has a living camera, so the getters can call it every time. The
// second argument is ignored.
void RTCameraCtrl::AddRTCamrea(int32_t instID, bool) {
    if (Find(instID)) return;
    RtCameras& c = cameras();
    const int32_t slot = ++c.counter;
    // The parent is made on demand and survives scene changes, so the cameras under it do too.
    if (!c.root) {
        SceneObject* root = SceneObject::Create("RTCameraRoot");
        engine::DontDestroyOnLoad(root);
        c.root = engine::Handle<SceneObject>(root);
    }
    SceneObject* templ = ResourceModule::LoadPrefabSync(Name);
    if (!templ) return;
    SceneObject* object = engine::Instantiate(templ, c.root->transform());
    object->SetName(Name);
    // Each camera gets its own spot below the scene so that it does not see the other dolls. With
    // OneOffset 10 the first stands at x 10 and the second at x 20, both at y -200.
    object->transform()->SetLocalPosition(glm::vec3(float(slot * OneOffset), -200.0f, 0.0f));
    engine::Camera* camera = object->GetComponentInChildren<engine::Camera>(true);
    if (camera) camera->allowHDR = false;
    // The entry is stored even if the prefab has no camera. GetRTCamreaObj then still works, while
    // GetRTCamrea logs an error and returns null.
    c.table[instID] = RTCameraInfo{instID, engine::Handle<SceneObject>(object), engine::Handle<engine::Camera>(camera)};
}

// Creates the camera object if needed, so null comes back only when the prefab could not be
// loaded.
SceneObject* RTCameraCtrl::GetRTCamreaObj(int32_t instID) {
    AddRTCamrea(instID);
    if (RTCameraInfo* info = Find(instID)) return info->RTCameraObj.Get();
    engine::Log::Error("GetRTCamreaObj Error:" + std::to_string(instID));
    return nullptr;
}

engine::Camera* RTCameraCtrl::GetRTCamrea(int32_t instID) {
    AddRTCamrea(instID);
    RTCameraInfo* info = Find(instID);
    if (info && info->RTCamera) return info->RTCamera.Get();
    engine::Log::Error("GetRTCamrea Error:" + std::to_string(instID));
    return nullptr;
}

// Also switches the camera on. It creates a missing camera first, through GetRTCamrea.
void RTCameraCtrl::SetRTCameraTexture(int32_t instID, engine::RenderTexture* texture, int32_t cullingMask) {
    engine::Camera* camera = GetRTCamrea(instID);
    if (!camera) return;
    camera->SetEnabled(true);
    camera->targetTexture = engine::Handle<engine::RenderTexture>(texture);
    camera->cullingMask = cullingMask;
}

// The entry stays in the table, so the same object can be activated again later. An unknown id is
// ignored.
void RTCameraCtrl::HideRTCameraObj(int32_t instID) {
    if (RTCameraInfo* info = Find(instID)) info->RTCameraObj->SetActive(false);
}

void RTCameraCtrl::DeleteRTCameraObj(int32_t instID) {
    RtCameras& c = cameras();
    auto it = c.table.find(instID);
    if (it != c.table.end()) {
        if (SceneObject* object = it->second.RTCameraObj.Get()) engine::Destroy(object);
        c.table.erase(it);
    }
    // Entries whose objects died some other way are swept out here as well. Otherwise they would
    // keep the table from becoming empty and the counter from starting over.
    std::erase_if(c.table, [](const auto& entry) { return !entry.second.RTCameraObj; });
    if (c.table.empty()) c.counter = 0;
}

size_t RTCameraCtrl::CameraCount() { return cameras().table.size(); }

// Puts the camera table and the adjustable values back to a fixed start, and asks the device for
// its texture format again.
void RTCameraCtrl::ResetStatics() {
    cameras() = RtCameras{};
    OneOffset = 10;
    antiAliasing = 1;
    texture_depth = 16;
    rt_texture_format = GetSupportRenderTextureFormat();
}

// ---- dolls ----

void DollControl::Store(SceneObject* dollObj, const std::string& modelName, DollTypeEnum type, int32_t scale,
                        bool uiShow) {
    // Must run before a model is requested: CreateModel and LoadModelAsync read the name, type and
    // scale from these fields.
    dollObj_ = engine::Handle<SceneObject>(dollObj);
    ModelName = modelName;
    DollType = type;
    ModelScale = scale;
    IsUIShow = uiShow;
}

// Builds the doll and its model in one blocking call. The model is spawned without regard to the
// doll's place, so UpdateModelPos has to follow CreateModel. If no model comes back, the doll is
// still returned, with an empty modelObj_.
DollControl* DollControl::CreateDoll(const std::string& modelName, int32_t modelScale, const std::string& dollNodeName,
                                     engine::Transform* root, DollTypeEnum dollType, bool addNav, bool uiShow,
                                     bool addCollider) {
    SceneObject* object = SceneObject::Create(dollNodeName, root);
    object->transform()->SetLocalPosition(glm::vec3(0.0f));
    DollControl* doll = object->GetComponent<DollControl>();
    if (!doll) doll = object->AddComponent<DollControl>();
    doll->Store(object, modelName, dollType, modelScale, uiShow);
    doll->CreateModel();
    doll->UpdateModelPos();
    const int ui = engine::LayerMask::NameToLayer("UI");
    if (ui >= 0) object->SetLayer(ui);
    // The doll's own object goes on the UI layer in any case, but the model and its children only
    // for uiShow.
    if (uiShow && doll->modelObj_) SetSubtreeLayer(doll->modelObj_.Get(), "UI");
    doll->AddNavAndCollider(addNav, addCollider);
    return doll;
}

// Returns the doll at once, and the model arrives later through the callback. onLoaded is not
// called if the model name is empty or the type is None, because no load is started then.
DollControl* DollControl::CreateDollAsync(const std::string& modelName, int32_t modelScale,
                                          const std::string& dollNodeName, engine::Transform* root, glm::vec3 pos,
                                          glm::vec3 rot, DollTypeEnum dollType, bool addNav, bool uiShow,
                                          bool addCollider, OnLoaded onLoaded, bool isRTMode, int32_t rtWidth,
                                          int32_t rtHeight) {
    SceneObject* object = SceneObject::Create(dollNodeName);
    DollControl* doll = object->AddComponent<DollControl>();
    if (isRTMode) {
        // The camera is keyed by the doll's instance id, so the component has to exist first.
        // Without a given root the doll hangs under its camera and moves with it.
        SceneObject* cameraObj = RTCameraCtrl::GetRTCamreaObj(doll->GetInstanceID());
        if (!root && cameraObj) root = cameraObj->transform();
        doll->rtWidth_ = rtWidth;
        doll->rtHeight_ = rtHeight;
    }
    engine::Transform* t = object->transform();
    if (root) t->SetParent(root, false);
    t->SetLocalPosition(pos);
    t->SetLocalEulerAngles(rot);
    // The scale is a percentage: 150 gives 1.5.
    t->SetLocalScale(glm::vec3(float(modelScale) / 100.0f));
    doll->Store(object, modelName, dollType, modelScale, uiShow);
    // The callback holds a handle, not the raw pointer, so a doll destroyed in the meantime is
    // noticed. The load may also finish inside this call, which is why the transform and the
    // stored fields are set before it.
    engine::Handle<DollControl> self(doll);
    doll->LoadModelAsync(false, [self, uiShow, onLoaded = std::move(onLoaded)] {
        DollControl* d = self.Get();
        if (!d) return;
        // Release was called while there was no actor yet. It runs again now that the load has
        // delivered one, and onLoaded is skipped because the doll is no longer wanted.
        if (d->isDelete_) {
            d->isDelete_ = false;
            d->Release();
            return;
        }
        if (d->modelObj_) {
            if (d->DollType == DollTypeEnum::UIShowRt) {
                // SetLayerID moves the model to the layer and also sets cullingMask_, which Update
                // hands to the camera. Without it the camera would not be told to draw the model's
                // layer.
                d->SetLayerID("UIRT");
                d->MakeRenderTexture(true);
                if (SceneObject* cameraObj = RTCameraCtrl::GetRTCamreaObj(d->GetInstanceID()))
                    cameraObj->SetActive(true);
            } else if (uiShow) {
                d->SetLayerID("UI");
            }
        }
        if (onLoaded) onLoaded(d);
    });
    // A UIShowRt doll goes on the UIRT layer whatever uiShow says. Other types change layer only
    // when uiShow is set.
    const int layer = engine::LayerMask::NameToLayer(dollType == DollTypeEnum::UIShowRt ? "UIRT" : "UI");
    if (layer >= 0 && (dollType == DollTypeEnum::UIShowRt || uiShow)) object->SetLayer(layer);
    doll->AddNavAndCollider(addNav, addCollider);
    return doll;
}

// Gives an existing doll another model. The object, its place, its type and its camera stay, so
// references that scripts hold to the doll remain good.
void DollControl::TryReCreateDoll(const std::string& modelName, int32_t modelScale, OnLoaded onLoaded) {
    ModelName = modelName;
    ModelScale = modelScale;
    if (modelObj_) DeleteModel();
    engine::Handle<DollControl> self(this);
    LoadModelAsync(false, [self, onLoaded = std::move(onLoaded)] {
        DollControl* d = self.Get();
        if (!d) return;
        if (d->isDelete_) {
            d->isDelete_ = false;
            d->Release();
            return;
        }
        if (d->modelObj_ && d->DollType == DollTypeEnum::UIShowRt) {
            d->SetLayerID("UIRT");
            d->MakeRenderTexture(false);
            if (SceneObject* cameraObj = RTCameraCtrl::GetRTCamreaObj(d->GetInstanceID())) cameraObj->SetActive(true);
        }
        if (onLoaded) onLoaded(d);
    });
}

void DollControl::MakeRenderTexture(bool fullDescriptor) {
    // A doll made again keeps one texture: the earlier one goes back to the pool and the raw image shows the
    // new one, instead of holding a texture nothing draws into.
    engine::RawImage* image = m_imageRT.Get();
    // Must be read before the old texture is given back, because GiveBackRenderTexture clears the
    // image.
    const bool shown = image && renderTexture_ && image->texture.Get() == renderTexture_;
    GiveBackRenderTexture();
    // The first path spells out the texture: no sRGB conversion, no mipmaps, one sample. The other
    // leaves those settings to the pool. Size, depth and colour format come from the same values
    // in both.
    if (fullDescriptor) {
        engine::RenderTextureDescriptor d;
        d.width = rtWidth_;
        d.height = rtHeight_;
        d.colorFormat = engine::GraphicsFormatOf(RTCameraCtrl::rt_texture_format);
        d.depthBufferBits = RTCameraCtrl::texture_depth;
        d.sRGB = false;
        d.useMipMap = false;
        d.msaaSamples = 1;
        renderTexture_ = engine::RenderTexturePool::GetTemporary(d);
    } else {
        renderTexture_ = engine::RenderTexturePool::GetTemporary(rtWidth_, rtHeight_, RTCameraCtrl::texture_depth,
                                                                 RTCameraCtrl::rt_texture_format);
    }
    // A sample count below 1 is raised to 1, so a setting of 0 also means no antialiasing.
    renderTexture_->antiAliasing = std::max(1, RTCameraCtrl::antiAliasing);
    // An image that was not showing the old texture is left alone here. Update fills it once it
    // finds it without a texture.
    if (shown) image->texture = engine::Handle<engine::Texture>(renderTexture_);
}

void DollControl::GiveBackRenderTexture() {
    if (!renderTexture_) return;
    engine::RawImage* image = m_imageRT.Get();
    // The image must stop showing the texture before the pool can hand it to someone else. An
    // image that shows a different texture keeps it.
    if (image && image->texture.Get() == renderTexture_) image->texture = {};
    engine::RenderTexturePool::ReleaseTemporary(renderTexture_);
    renderTexture_ = nullptr;
}

void DollControl::CreateModel() {
    if (ModelName.empty() || DollType == DollTypeEnum::None) return;
    Actor::ActorCtrl* actor =
        Actor::ActorSpawn::LoadPrefabSyncAndCreateActorCtrl(1, 1, 0, 0, 0, 1, 0, ModelName, ModelScale, "Character");
    TakeActor(actor);
}

// Sets the three handles together so that they describe the same actor. A null actor, from a
// failed load, leaves all three empty.
void DollControl::TakeActor(Actor::ActorCtrl* actor) {
    actor_ = engine::Handle<Actor::ActorCtrl>(actor);
    modelObj_ = engine::Handle<SceneObject>(actor ? actor->sceneObject() : nullptr);
    aniCtrl_ = engine::Handle<engine::Animation>(
        actor ? actor->sceneObject()->GetComponentInChildren<engine::Animation>(true) : nullptr);
}

void DollControl::LoadModelAsync(bool align, std::function<void()> completion) {
    if (ModelName.empty() || DollType == DollTypeEnum::None) return;
    const glm::vec3 position = transform()->position();
    // The spawn call takes the facing as sine and cosine: a yaw of 90 degrees is passed as 1 and
    // 0.
    const float yaw = glm::radians(transform()->localEulerAngles().y);
    // The lambda captures the raw `this`, so it needs a sign that the doll still exists. OnDestroy
    // resets alive_, and the weak pointer then reads as expired.
    std::weak_ptr<bool> alive = alive_;
    // Tells whether the load finished inside the call below. It is shared, because the lambda can
    // outlive this function.
    auto done = std::make_shared<bool>(false);
    const int32_t id = Actor::ActorSpawn::LoadPrefabAsyncAndCreateActorCtrl(
        1, 1, position.x, position.y, position.z, std::sin(yaw), std::cos(yaw), ModelName, ModelScale,
        [this, alive, done, align, completion = std::move(completion)](Actor::ActorCtrl* actor) {
            *done = true;
            if (alive.expired()) {
                // The doll went away without cancelling: the model goes straight back.
                if (actor) actor->Release();
                return;
            }
            TakeActor(actor);
            if (align) UpdateModelPos();
            // Cleared before the completion runs, since the completion may call Release, which
            // would otherwise cancel a load that has already ended.
            loadId_ = 0;
            completion();
        },
        "Character");
    // If the callback has already run, storing the id now would leave the doll believing a load is
    // still pending.
    if (!*done) loadId_ = id;
}

// The collider depends on the agent: without addNav, addCollider has no effect. Components already
// on the object are reused and given these settings.
void DollControl::AddNavAndCollider(bool addNav, bool addCollider) {
    if (!addNav) return;
    SceneObject* object = sceneObject();
    auto* agent = object->GetComponent<engine::NavMeshAgent>();
    if (!agent) agent = object->AddComponent<engine::NavMeshAgent>();
    agent->radius = 0.1f;
    agent->obstacleAvoidanceType = engine::ObstacleAvoidanceType::NoObstacleAvoidance;
    navAgent_ = engine::Handle<engine::NavMeshAgent>(agent);
    if (!addCollider) return;
    auto* capsule = object->GetComponent<engine::CapsuleCollider>();
    if (!capsule) capsule = object->AddComponent<engine::CapsuleCollider>();
    capsule->radius = 0.5f;
    capsule->height = 1.7f;
    // The centre lies at half the height, 0.85 of 1.7, so the capsule stands on the doll's origin.
    capsule->center = glm::vec3(0.0f, 0.85f, 0.0f);
}

// Fills an empty slot only; an actor already held is never replaced. The model and animation
// handles are not touched.
void DollControl::SetActorCtrl(Actor::ActorCtrl* actor) {
    if (!actor_) actor_ = engine::Handle<Actor::ActorCtrl>(actor);
}

// Falls back to the model object when no actor is held, and keeps what it finds. With neither
// actor nor model it returns null without logging.
Actor::ActorCtrl* DollControl::GetActorCtrl() {
    if (!actor_ && modelObj_) {
        actor_ = engine::Handle<Actor::ActorCtrl>(modelObj_->GetComponent<Actor::ActorCtrl>());
        if (!actor_) {
            engine::Log::Error("[DollControl]Can't find Component ActorCtrl");
            return nullptr;
        }
    }
    return actor_.Get();
}

void DollControl::SetLayerID(int32_t layerId) {
    layerId_ = layerId;
    // The mask has a single bit, so layer 5 gives 32. Numbers outside 0 to 31 give an empty mask,
    // with which the camera draws nothing.
    cullingMask_ =
        layerId >= 0 && layerId < 32 ? engine::LayerMask::GetMask({engine::LayerMask::LayerToName(layerId)}) : 0;
    if (modelObj_ && layerId >= 0) LuaFramework::Util::SetLayer(modelObj_.Get(), layerId);
}

void DollControl::SetLayerID(const std::string& layerName) { SetLayerID(engine::LayerMask::NameToLayer(layerName)); }

// Affects the next texture made. One already in use keeps its size.
void DollControl::SetRTWidthAndHeight(int32_t width, int32_t height) {
    rtWidth_ = width;
    rtHeight_ = height;
}

// The image is hidden until Update has a texture for it, so that no blank rectangle shows. Passing
// null changes just the mask flag and keeps the earlier image.
void DollControl::SetImageRT(engine::RawImage* rawImage, bool needMask) {
    needMask_ = needMask;
    if (!rawImage) return;
    m_imageRT = engine::Handle<engine::RawImage>(rawImage);
    rawImage->sceneObject()->SetActive(false);
}

SceneObject* DollControl::TextureRTObj() const { return m_imageRT ? m_imageRT->sceneObject() : nullptr; }

// Copies the world position but the local rotation and scale. It does nothing while the model is
// under custom control, so callers need not check that themselves.
void DollControl::UpdateModelPos() {
    SceneObject* model = modelObj_.Get();
    if (IsCustomCtrlModel || !model) return;
    engine::Transform* m = model->transform();
    const engine::Transform* d = transform();
    m->SetLocalPosition(glm::vec3(0.0f));
    m->SetPosition(d->position());
    m->SetLocalRotation(d->localRotation());
    m->SetLocalScale(d->localScale());
}

// Moves the doll alone, in world space. The model follows at the next UpdateModelPos.
void DollControl::SetPosOffset(glm::vec3 offset) { transform()->SetPosition(transform()->position() + offset); }

void DollControl::SetPosRotScale(glm::vec3 position, glm::quat rotation, glm::vec3 scale) {
    transform()->SetPosition(position);
    transform()->SetLocalRotation(rotation);
    transform()->SetLocalScale(scale);
    UpdateModelPos();
    // The agent keeps a position of its own, so a jump must be reported with Warp or it would pull
    // the doll back.
    if (navAgent_) navAgent_->Warp(position);
}

void DollControl::SetRot(glm::vec3 euler) {
    transform()->SetLocalEulerAngles(euler);
    UpdateModelPos();
}

void DollControl::SetPosRot(glm::vec3 position, glm::quat rotation, bool disableNavAgent) {
    // Switched off before the move, so the agent cannot interfere with a position that may lie off
    // the navigation mesh.
    if (navAgent_ && disableNavAgent) navAgent_->SetEnabled(false);
    transform()->SetPosition(position);
    transform()->SetLocalRotation(rotation);
    UpdateModelPos();
    // Here the agent is switched on again even if an earlier call had disabled it, and then moved
    // along.
    if (navAgent_ && !disableNavAgent) {
        navAgent_->SetEnabled(true);
        navAgent_->Warp(position);
    }
}

void DollControl::SetModelActive(bool active) {
    if (modelObj_) modelObj_->SetActive(active);
}

void DollControl::SetBornPos(glm::vec3 position, float yaw) {
    transform()->SetPosition(position);
    transform()->SetEulerAngles(glm::vec3(0.0f, yaw, 0.0f));
    engine::NavMeshHit hit;
    // Looks for the nearest walkable point within 500 units. If there is none, the agent is not
    // warped and the doll stays at the given position.
    if (navAgent_ && engine::NavMesh::SamplePosition(position, hit, 500.0f, 1)) navAgent_->Warp(hit.position);
}

void DollControl::SetCustomCtrlModel(bool isCustom, bool setDollPos) {
    IsCustomCtrlModel = isCustom;
    if (!setDollPos || !modelObj_) return;
    engine::Transform* m = modelObj_->transform();
    // Leaving custom control moves the doll to where the model ended up, so the next
    // UpdateModelPos does not snap the model back. Taking control starts the model from the doll
    // instead.
    if (!isCustom) {
        transform()->SetPosition(m->position());
        transform()->SetRotation(m->rotation());
        if (navAgent_) navAgent_->Warp(m->position());
    } else {
        m->SetPosition(transform()->position());
        m->SetRotation(transform()->rotation());
    }
}

// Without an actor nothing happens, and the doll does not count as dead. The isDie_ flag matters
// later, when DeleteModel decides about the actor.
void DollControl::Die(bool isTreasure) {
    Actor::ActorCtrl* actor = actor_.Get();
    if (!actor) return;
    actor->PlayAnim("DIE");
    if (isTreasure) {
        const glm::vec3 p = actor->transform()->position();
        // One slot serves all dolls, so it refers to the most recent treasure effect.
        shared().lastTreasureEffect =
            engine::Handle<PoolCtrl>(Battle::BattleEngine::PlayEffectOnPosition("BCommon_Box_Gold", p.x, p.y, p.z, 2));
    }
    isDie_ = true;
}

// Does nothing without an actor, so a repeated call does not drop the resource reference twice.
void DollControl::DeleteModel() {
    Actor::ActorCtrl* actor = actor_.Get();
    if (!actor) return;
    modelObj_ = {};
    // A dead doll's actor stays where its death left it, out of the pool.
    if (!isDie_) actor->Release();
    ResourceModule::ReleaseResource(ModelName, false);
    actor_ = {};
    aniCtrl_ = {};
}

// Ends the doll's use of its model, in a fixed order: cancel a pending load, restore the model,
// take down the camera and texture, then give back the actor. It can run twice, as destroying the
// object leads to OnDestroy. By then the name is empty and the type is None, so the second run has
// nothing left to free.
void DollControl::Release() {
    if (loadId_ != 0) {
        ResourceModule::CloseCallBack(loadId_);
        loadId_ = 0;
    }
    if (SceneObject* model = modelObj_.Get()) {
        const int shadowCaster = engine::LayerMask::NameToLayer("ShadowCaster");
        // The actor is reused after its release, so changes made for the interface are undone
        // first: the Shadow child is shown again and the whole model returns to the Character
        // layer.
        if (IsUIShow || (shadowCaster >= 0 && model->layer() == shadowCaster) || DollType == DollTypeEnum::UIShowRt) {
            engine::Transform* shadow = nullptr;
            for (size_t i = 0; i < model->transform()->childCount() && !shadow; ++i)
                if (model->transform()->GetChild(i)->sceneObject()->name() == "Shadow")
                    shadow = model->transform()->GetChild(i);
            if (shadow && !shadow->sceneObject()->activeSelf()) shadow->sceneObject()->SetActive(true);
            SetSubtreeLayer(model, "Character");
        }
        // The search includes inactive children, because a switched-off collider is exactly what
        // it looks for.
        if (auto* box = model->GetComponentInChildren<engine::BoxCollider>(true);
            box && !box->sceneObject()->activeSelf())
            box->sceneObject()->SetActive(true);
    }
    if (DollType == DollTypeEnum::UIShowRt) {
        if (engine::Camera* camera = RTCameraCtrl::GetRTCamrea(GetInstanceID())) {
            // The camera lets go of the texture before GiveBackRenderTexture returns it to the
            // pool, so it cannot draw into a texture that someone else now uses.
            camera->targetTexture = {};
            RTCameraCtrl::DeleteRTCameraObj(GetInstanceID());
        }
        GiveBackRenderTexture();
        if (m_imageRT) m_imageRT->texture = {};
    }
    if (actor_) {
        DeleteModel();
        ModelName.clear();
        DollType = DollTypeEnum::None;
        // When OnDestroy started this release, the object is already going away and must not be
        // destroyed again.
        if (SceneObject* object = dollObj_.Get(); object && !releasing_) engine::Destroy(object);
    } else {
        // Nothing was preloaded for a doll without a model name: there is no reference to drop.
        if (!ModelName.empty()) shared().releaseNames.push_back(ModelName);
        // Read by the load callbacks, which call Release again if a model still arrives.
        isDelete_ = true;
    }
}

// The list is swapped out first, so a name queued while these are being released goes into a fresh
// list and not the one being walked.
void DollControl::ReDoReleaseResource() {
    std::vector<std::string> names;
    names.swap(shared().releaseNames);
    for (const std::string& name : names) ResourceModule::ReleaseResource(name, false);
}

const std::vector<std::string>& DollControl::PendingReleaseNames() { return shared().releaseNames; }

PoolCtrl* DollControl::LastTreasureEffect() { return shared().lastTreasureEffect.Get(); }

void DollControl::ResetStatics() { shared() = DollShared{}; }

// Copies the same seven fields that RegisterDollComponents publishes. The actor, texture, pending
// load and flags start empty, so two dolls never share them. A new authored field has to be added
// in both places.
std::unique_ptr<engine::Component> DollControl::Clone() const {
    auto copy = std::make_unique<DollControl>();
    copy->ModelName = ModelName;
    copy->DollType = DollType;
    copy->IsUpdate = IsUpdate;
    copy->ModelScale = ModelScale;
    copy->HPOffsetY = HPOffsetY;
    copy->IsUIShow = IsUIShow;
    copy->IsCustomCtrlModel = IsCustomCtrlModel;
    return copy;
}

void DollControl::Awake() {
    DollShared& s = shared();
    if (!s.rawImageMaterial)
        s.rawImageMaterial =
            engine::Handle<engine::Material>(LocalResources::Load<engine::Material>(kRawImageMaterial));
    if (!s.rawImageMaterial) engine::Log::Error("[DollControl]!!!m_MatNoAlpha Error: m_MatNoAlpha not find!!!");
}

void DollControl::Update() {
    if (IsUpdate) UpdateModelPos();
    engine::RawImage* image = m_imageRT.Get();
    if (!image || !renderTexture_) return;
    // True when an image first meets a texture, and again after GiveBackRenderTexture cleared it.
    // The image is shown only now, when it has something to display.
    if (!image->texture) {
        image->sceneObject()->SetActive(true);
        image->texture = engine::Handle<engine::Texture>(renderTexture_);
        if (engine::Material* material = shared().rawImageMaterial.Get()) {
            image->material = engine::Handle<engine::Material>(material);
            // The mask flag is written at this moment only, so a later change shows the next time
            // the image is given a texture.
            material->SetFloat("_EnableMask", needMask_ ? 1.0f : 0.0f);
        }
    }
    // Repeated every frame, so a new texture or layer reaches the camera without further calls,
    // and a camera that was destroyed is made again.
    RTCameraCtrl::SetRTCameraTexture(GetInstanceID(), renderTexture_, cullingMask_);
}

void DollControl::OnDestroy() {
    // Must come first: from here on a load that finishes late hands its model back and does not
    // touch this doll.
    alive_.reset();
    // A doll that is disabled when destroyed skips Release.
    if (!enabled()) return;
    releasing_ = true;
    Release();
}

}  // namespace YarvGame::Doll

// ---- what the scripts see ----

YARV_LUA_PUBLISH_ENUM(DollTypeEnum) {
    using E = YarvGame::Doll::DollTypeEnum;
    engine::LuaEnum<E>("DollTypeEnum")
        .Value("None", E::None)
        .Value("Player", E::Player)
        .Value("Pet", E::Pet)
        .Value("Monster", E::Monster)
        .Value("Treasure", E::Treasure)
        .Value("ExploreArea", E::ExploreArea)
        .Value("OtherPlayer", E::OtherPlayer)
        .Value("OtherTarget", E::OtherTarget)
        .Value("UIShow", E::UIShow)
        .Value("UIShowRt", E::UIShowRt)
        .Value("Npc", E::Npc);
}

YARV_LUA_PUBLISH(DollControl) {
    using YarvGame::Doll::DollControl;
    using YarvGame::Doll::DollTypeEnum;
    using D = DollControl;
    using Loaded = std::function<void(D*)>;
    // The script's OnDestroy is bound to Release, not to the C++ OnDestroy. A script call
    // therefore leaves releasing_ unset, and Release destroys the doll's object itself once it
    // holds an actor.
    engine::LuaClass<D>("DollControl")
        .Base<engine::Component>()
        .Static("CreateDoll", &D::CreateDoll)
        .Static("CreateDollAsync",
                [](const std::string& modelName, int32_t modelScale, const std::string& dollNodeName,
                   engine::Transform* root, glm::vec3 pos, glm::vec3 rot, DollTypeEnum dollType, bool addNav,
                   bool uiShow, bool addCollider, Loaded onLoaded, std::optional<bool> isRTMode,
                   std::optional<int32_t> rtWidth, std::optional<int32_t> rtHeight) {
                    // Scripts may leave out the last three arguments: the doll then uses no render
                    // texture mode, and the size defaults to 500 by 500.
                    return D::CreateDollAsync(modelName, modelScale, dollNodeName, root, pos, rot, dollType, addNav,
                                              uiShow, addCollider, std::move(onLoaded), isRTMode.value_or(false),
                                              rtWidth.value_or(500), rtHeight.value_or(500));
                })
        .Method("TryReCreateDoll", &D::TryReCreateDoll)
        .Method("SetActorCtrl", &D::SetActorCtrl)
        .Method("SetLayerID", [](D& d, int32_t id) { d.SetLayerID(id); })
        .Method("SetLayerID", [](D& d, const std::string& name) { d.SetLayerID(name); })
        .Method("SetRTWidthAndHeight", &D::SetRTWidthAndHeight)
        .Method("SetImageRT", &D::SetImageRT)
        .Method("SetPosOffset", &D::SetPosOffset)
        .Method("SetPosRotScale", &D::SetPosRotScale)
        .Method("SetRot", &D::SetRot)
        .Method("SetPosRot", &D::SetPosRot)
        .Method("SetModelActive", &D::SetModelActive)
        .Method("SetBornPos", &D::SetBornPos)
        .Method("SetCustomCtrlModel", &D::SetCustomCtrlModel)
        .Method("Die", &D::Die)
        .Method("DeleteModel", &D::DeleteModel)
        .Method("Release", &D::Release)
        .Method("OnDestroy", [](D& d) { d.Release(); })
        .Method("UpdateModelPos", &D::UpdateModelPos)
        .Static("ReDoReleaseResource", &D::ReDoReleaseResource)
        .Field("ModelName", &D::ModelName)
        .Field("DollType", &D::DollType)
        .Field("IsUpdate", &D::IsUpdate)
        .Field("ModelScale", &D::ModelScale)
        .Field("HPOffsetY", &D::HPOffsetY)
        .Field("IsUIShow", &D::IsUIShow)
        .Field("m_imageRT", &D::m_imageRT)
        .Field("IsCustomCtrlModel", &D::IsCustomCtrlModel)
        .Property("ActorCtrl", [](D& d) { return d.GetActorCtrl(); })
        .Property("AniCtrl", &D::AniCtrl)
        .Property("ModelObj", &D::ModelObj)
        .Property("DollObj", &D::DollObj)
        .Property("IsDie", &D::IsDie)
        .Property("NavAgent", &D::NavAgent)
        .Property("TextureRTObj", &D::TextureRTObj);
}

YARV_LUA_PUBLISH(RTCameraCtrl) {
    using R = YarvGame::Doll::RTCameraCtrl;
    // isAddEffect may be omitted. It is accepted for the scripts' sake, but AddRTCamrea does not
    // use it.
    engine::LuaClass<R>("RTCameraCtrl")
        .Static("AddRTCamrea",
                [](int32_t id, std::optional<bool> isAddEffect) { R::AddRTCamrea(id, isAddEffect.value_or(true)); })
        .Static("GetRTCamreaObj", &R::GetRTCamreaObj)
        .Static("GetRTCamrea", &R::GetRTCamrea)
        .Static("SetRTCameraTexture", &R::SetRTCameraTexture)
        .Static("HideRTCameraObj", &R::HideRTCameraObj)
        .Static("DeleteRTCameraObj", &R::DeleteRTCameraObj)
        .Static("GetSupportRenderTextureFormat", &R::GetSupportRenderTextureFormat)
        .StaticProperty("OneOffset", &R::OneOffset)
        .StaticProperty("antiAliasing", &R::antiAliasing)
        .StaticProperty("texture_depth", &R::texture_depth)
        .StaticProperty("rt_texture_format", &R::rt_texture_format)
        .StaticProperty("Name", [] { return std::string(R::Name); });
}
