/*
 * Lets timelines run with no game behind them, by serving time, cameras, sounds, formation
 * markers, actors and template instances straight from the engine. DefaultTmlEnv finds the scene's
 * TmlAssetHolder, subscribes to its frame event and builds each module on first request. A holder
 * frame then passes through DefaultTmlEnv::OnUpdate to the game runtime's subscribers and on to
 * the sound clean-up. Scene objects are kept as handles and looked up again before use, so once
 * one is destroyed the modules fall back to null, default values or no action.
 */
#include "timeline/env/DefaultEnv.h"

#include <string_view>

#include "assets/resource/LocalResources.h"
#include "engine/assets/AssetTypes.h"
#include "engine/audio/AudioSource.h"
#include "engine/common/Exceptions.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/render/VirtualCameras.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"

namespace YarvTimeline {

// ---- holder ----

void TmlAssetHolder::RemapReferences(const engine::ObjectRemap& remap) {
    // A handle added to the holder needs its own line here, or it would go on pointing at its old
    // target after a remap.
    CamBrain = remap(CamBrain);
    RealCamera = remap(RealCamera);
    FormationRoot = remap(FormationRoot);
}

void TmlAssetHolder::Update() { OnUpdate.Raise(engine::Time::deltaTime()); }

// ---- game runtime ----

void DefaultGameRuntime::SetTimeScale(float scale) { engine::Time::SetTimeScale(scale); }

void DefaultGameRuntime::CallMethod(const std::string& functionName, const std::string& moduleName,
                                    const std::vector<engine::LuaValue>&) {
    engine::Log::InfoF("[CallMethod {},{}]", functionName, moduleName);
}

// ---- camera ----

DefaultCameraModule::DefaultCameraModule(engine::CameraBrain* brain, engine::Camera* camera)
    : brain_(brain), cam_(camera), hadBrain_(brain != nullptr) {}

// hadBrain_ tells a destroyed brain from one that was never given. A module made over null is
// therefore never lost, and CameraModule() keeps it instead of rebuilding on every call.
bool DefaultCameraModule::lostBrain() const { return hadBrain_ && !brain_; }

// Asked afresh on each call, since the brain's active camera can change between two reads. The
// cast gives null both for no active camera and for one of another kind, so callers need a single
// test.
engine::VirtualCamera* DefaultCameraModule::Active() const {
    engine::CameraBrain* brain = brain_.Get();
    return brain ? dynamic_cast<engine::VirtualCamera*>(brain->ActiveVirtualCamera()) : nullptr;
}

engine::Transform* DefaultCameraModule::ActiveParent() const {
    engine::VirtualCamera* v = Active();
    return v ? v->transform()->parent() : nullptr;
}

float DefaultCameraModule::fov() const {
    engine::VirtualCamera* v = Active();
    return v ? v->m_Lens.FieldOfView : 0.0f;
}

void DefaultCameraModule::SetFov(float fov) {
    if (engine::VirtualCamera* v = Active()) v->m_Lens.FieldOfView = fov;
}

glm::vec3 DefaultCameraModule::position() const {
    engine::VirtualCamera* v = Active();
    return v ? v->transform()->position() : glm::vec3(0.0f);
}

void DefaultCameraModule::SetPosition(const glm::vec3& position) {
    if (engine::VirtualCamera* v = Active()) v->transform()->SetPosition(position);
}

// The fallback is the identity rotation: glm's constructor takes w first, so 1, 0, 0, 0 turns
// nothing.
glm::quat DefaultCameraModule::rotation() const {
    engine::VirtualCamera* v = Active();
    return v ? v->transform()->rotation() : glm::quat(1, 0, 0, 0);
}

void DefaultCameraModule::SetRotation(const glm::quat& rotation) {
    if (engine::VirtualCamera* v = Active()) v->transform()->SetRotation(rotation);
}

glm::vec3 DefaultCameraModule::positionOfParent() const {
    engine::Transform* p = ActiveParent();
    return p ? p->position() : glm::vec3(0.0f);
}

void DefaultCameraModule::SetPositionOfParent(const glm::vec3& position) {
    if (engine::Transform* p = ActiveParent()) p->SetPosition(position);
}

glm::quat DefaultCameraModule::rotationOfParent() const {
    engine::Transform* p = ActiveParent();
    return p ? p->rotation() : glm::quat(1, 0, 0, 0);
}

void DefaultCameraModule::SetRotationOfParent(const glm::quat& rotation) {
    if (engine::Transform* p = ActiveParent()) p->SetRotation(rotation);
}

// The holder's rendering camera comes first; if it was not given or has been destroyed, the Camera
// on the brain's own object stands in.
engine::Camera* DefaultCameraModule::GetCamera() {
    if (engine::Camera* c = cam_.Get()) return c;
    engine::CameraBrain* brain = brain_.Get();
    return brain ? brain->sceneObject()->GetComponent<engine::Camera>() : nullptr;
}

engine::VirtualCamera* DefaultCameraModule::GetActiveVirtualCamera() { return Active(); }

engine::CameraBrain* DefaultCameraModule::GetBrain() { return brain_.Get(); }

// ---- audio ----

int32_t DefaultAudioModule::audioAutoId_ = 0;

DefaultAudioModule::~DefaultAudioModule() {
    for (auto& [id, source] : playingSources_)
        if (engine::AudioSource* s = source.Get()) engine::DestroyImmediate(s->sceneObject());
}

// Each sound gets a scene object of its own, so ending it can destroy the whole object without
// touching other sounds. The unnamed parameters have no effect here.
int32_t DefaultAudioModule::Play(int32_t, engine::AudioClip* clip, const glm::vec3& position, bool isLoop, float volume,
                                 const std::string&, int32_t, bool, float, bool) {
    // Zero can stand for no sound because the counter is raised before use and ids start at 1.
    // Passing 0 on to Stop, Pause or UnPause finds no entry and does nothing.
    if (!clip) return 0;
    engine::SceneObject* object = engine::SceneObject::Create(clip->name());
    object->transform()->SetPosition(position);
    auto* source = object->AddComponent<engine::AudioSource>();
    source->SetClip(clip);
    source->loop = isLoop;
    source->SetVolume(volume);
    source->Play();
    const int32_t id = ++audioAutoId_;
    playingSources_[id] = engine::Handle<engine::AudioSource>(source);
    return id;
}

engine::AudioSource* DefaultAudioModule::Source(int32_t id) const {
    auto it = playingSources_.find(id);
    return it == playingSources_.end() ? nullptr : it->second.Get();
}

// The source is fetched before its entry is erased, as the handle goes with the entry. An id
// already stopped or cleaned up is ignored.
void DefaultAudioModule::Stop(int32_t id) {
    engine::AudioSource* source = Source(id);
    if (!source) return;
    playingSources_.erase(id);
    source->Stop();
    engine::DestroyImmediate(source->sceneObject());
}

void DefaultAudioModule::Pause(int32_t id) {
    if (engine::AudioSource* source = Source(id)) source->Pause();
}

// Takes effect only while the entry is still in the map: after Update() has seen the source
// paused, the id is gone.
void DefaultAudioModule::UnPause(int32_t id) {
    if (engine::AudioSource* source = Source(id)) source->UnPause();
}

// Ids are collected first and erased after the loop, because erasing inside the range-for would
// invalidate the iterator it stands on. A source destroyed elsewhere loses its entry here too.
void DefaultAudioModule::Update() {
    removeIds_.clear();
    for (auto& [id, handle] : playingSources_) {
        engine::AudioSource* source = handle.Get();
        if (source && source->isPlaying()) continue;
        removeIds_.push_back(id);
        if (source) engine::DestroyImmediate(source->sceneObject());
    }
    for (int32_t id : removeIds_) playingSources_.erase(id);
}

// ---- formation ----

DefaultFormation::DefaultFormation(engine::Transform* root) : root_(root), hadRoot_(root != nullptr) {}

namespace {

// For force 1, "role_1" and "1_front" match; "role_12" fails the exact comparison, and "12_front"
// fails because '2' rather than an underscore follows the id. The size test must come first, so
// that name[id.size()] stays inside the name.
bool BelongsTo(std::string_view name, int32_t forceId) {
    const std::string id = std::to_string(forceId);
    if (name == "role_" + id) return true;
    return name.size() > id.size() && name.substr(0, id.size()) == id && name[id.size()] == '_';
}

}  // namespace

// Averages the positions of the formation's direct children that belong to the force, or of all of
// them for -1: markers at x = 2 and x = 4 give x = 3. A null root skips the search loop and so
// ends in the same error and zero as a missing formation.
glm::vec3 DefaultFormation::GetFormationCenterPos(int32_t forceId) {
    engine::Transform* root = root_.Get();
    const std::string name = "Formation_" + std::to_string(formationIndex);
    engine::Transform* formation = nullptr;
    for (size_t i = 0; root && i < root->childCount(); ++i)
        if (root->GetChild(i)->sceneObject()->name() == name) {
            formation = root->GetChild(i);
            break;
        }
    if (!formation) {
        engine::Log::Error("不存在阵型编号：" + std::to_string(formationIndex));
        return glm::vec3(0.0f);
    }
    glm::vec3 sum(0.0f);
    int count = 0;
    for (size_t i = 0; i < formation->childCount(); ++i) {
        engine::Transform* marker = formation->GetChild(i);
        if (forceId != -1 && !BelongsTo(marker->sceneObject()->name(), forceId)) continue;
        sum += marker->position();
        ++count;
    }
    // A force without markers is centred at zero rather than at a mean over nothing.
    return count > 0 ? sum / static_cast<float>(count) : glm::vec3(0.0f);
}

// Looks for the centre marker in the cached handle, then by name among the root's children, and
// creates it last. The centre is computed and written on each call, so the marker catches up with
// moved formation markers only when this is called again.
engine::Transform* DefaultFormation::GetTransformOfFormationCenterPos(int32_t forceId) {
    const glm::vec3 center = GetFormationCenterPos(forceId);
    engine::Transform* root = root_.Get();
    if (!root) return nullptr;
    engine::SceneObject* marker = nullptr;
    if (auto it = formationCenters_.find(forceId); it != formationCenters_.end()) marker = it->second.Get();
    if (!marker) {
        const std::string name = forceId == -1 ? "FormationCenter" : "FormationCenter_" + std::to_string(forceId);
        for (size_t i = 0; root && i < root->childCount(); ++i)
            if (root->GetChild(i)->sceneObject()->name() == name) {
                marker = root->GetChild(i)->sceneObject();
                break;
            }
        if (marker)
            formationCenters_[forceId] = engine::Handle<engine::SceneObject>(marker);
        else
            marker = engine::SceneObject::Create(name, root);  // recorded when the next call finds it
    }
    marker->transform()->SetPosition(center);
    return marker->transform();
}

glm::vec3 DefaultFormation::GetPos(IActor*) {
    throw engine::NotImplementedException("the stand-alone formation has no places by formation id");
}

// ---- actor ----

DefaultActor::DefaultActor(const DefaultActor& other)
    : Component(other),
      IActor(other),
      engine::IAnimatorNotified(other),
      unitActorType(other.unitActorType),
      forceId_(other.forceId_),
      formationId_(other.formationId_) {}

bool DefaultActor::visible() const { return Component::sceneObject()->activeSelf(); }

void DefaultActor::SetVisible(bool visible) { Component::sceneObject()->SetActive(visible); }

glm::vec3 DefaultActor::TmlPos() const { return transform()->position(); }

void DefaultActor::SetTmlPos(const glm::vec3& position) { transform()->SetPosition(position); }

glm::quat DefaultActor::TmlRot() const { return transform()->rotation(); }

void DefaultActor::SetTmlRot(const glm::quat& rotation) { transform()->SetRotation(rotation); }

// Keeps the animator once found; while there is none, or after it is destroyed, each call searches
// again. The copy constructor leaves animator_ out, so a cloned actor finds its own instead of
// driving the original's.
engine::Animator* DefaultActor::Animator() {
    if (!animator_)
        animator_ =
            engine::Handle<engine::Animator>(Component::sceneObject()->GetComponentInChildren<engine::Animator>(true));
    return animator_.Get();
}

// ---- loader ----

DefaultRes::DefaultRes(std::weak_ptr<DefaultResLoader> loader, engine::SceneObject* instance)
    : loader_(std::move(loader)), instance_(instance) {}

// The raw pointer does not keep the loader alive, as the temporary shared_ptr ends here; it is
// valid only while someone else owns the loader.
IResLoader* DefaultRes::ResLoader() const { return loader_.lock().get(); }

// With the loader already gone only the flag is set, and the instance stays in the scene. On a
// repeated call Recycle finds no instance and does nothing.
void DefaultRes::Release() {
    released_ = true;
    if (auto loader = loader_.lock()) loader->Recycle(this);
}

// Must come before Generate, which looks in resDic_ only and never loads by itself. The first
// template under a name keeps it, and a name that fails to load is not recorded.
void DefaultResLoader::Preload(const std::string& name, bool) {
    if (name.empty()) return;
    engine::SceneObject* templ = YarvGame::LocalResources::Load<engine::SceneObject>(name);
    if (templ && !resDic_.count(name)) resDic_[name] = engine::Handle<engine::SceneObject>(templ);
}

void DefaultResLoader::Preload(engine::SceneObject* templ, bool) {
    if (templ && !resDic_.count(templ->name())) resDic_[templ->name()] = engine::Handle<engine::SceneObject>(templ);
}

void DefaultResLoader::SetupAniState(const std::string&, IActor*) {
    // The engine's animators have no override controllers, so no state can lack its clip here.
}

engine::SceneObject* DefaultResLoader::Find(const std::string& name) const {
    auto it = resDic_.find(name);
    return it == resDic_.end() ? nullptr : it->second.Get();
}

// weak_from_this() refers to the loader only when a shared_ptr owns it, as CreateResLoader()
// arranges; otherwise DefaultRes::Release could not reach Recycle. Null passes through, so callers
// need not test the instance.
std::shared_ptr<IRes> DefaultResLoader::Made(engine::SceneObject* instance) {
    if (!instance) return nullptr;
    instance->SetHideFlags(engine::HideFlags::DontSave);
    return std::make_shared<DefaultRes>(weak_from_this(), instance);
}

std::shared_ptr<IRes> DefaultResLoader::Generate(const std::string& name, const glm::vec3& position,
                                                 const glm::quat& rotation) {
    return Generate(name, position, rotation, nullptr);
}

std::shared_ptr<IRes> DefaultResLoader::Generate(const std::string& name, engine::Transform* parent) {
    engine::SceneObject* templ = Find(name);
    return templ ? Made(engine::Instantiate(templ, parent, false)) : nullptr;
}

// The pose is set after the instance is under its parent, so it replaces the one the template came
// with.
std::shared_ptr<IRes> DefaultResLoader::Generate(const std::string& name, const glm::vec3& position,
                                                 const glm::quat& rotation, engine::Transform* parent) {
    engine::SceneObject* templ = Find(name);
    if (!templ) return nullptr;
    engine::SceneObject* instance = engine::Instantiate(templ, parent, false);
    if (instance) {
        instance->transform()->SetPosition(position);
        instance->transform()->SetRotation(rotation);
    }
    return Made(instance);
}

void DefaultResLoader::Recycle(IRes* res) {
    if (engine::SceneObject* instance = res ? res->SceneObject() : nullptr) engine::DestroyImmediate(instance);
}

// ---- track provider ----

namespace {
engine::SceneObject* FindRoot(const char* path) {
    engine::SceneObject* found = engine::SceneObject::Find(path);
    if (!found) engine::Log::ErrorF("[DefaultTrackProvider] no UI root at \"{}\"", path);
    return found;
}
}  // namespace

engine::SceneObject* DefaultTrackProvider::UIEffectRoot() { return FindRoot(kUIEffectRootPath); }

engine::SceneObject* DefaultTrackProvider::UIRoot() { return FindRoot(kUIRootPath); }

// ---- environment ----

DefaultTmlEnv::DefaultTmlEnv() { Follow(engine::World::Get().FindObjectOfType<TmlAssetHolder>()); }

// The holder can outlive the environment, and an entry left in its event would call into a
// destroyed object. Binding the same object and method again gives Remove the callback to match.
DefaultTmlEnv::~DefaultTmlEnv() {
    if (TmlAssetHolder* h = holder_.Get()) h->OnUpdate.Remove(FloatCallback::Bind(this, &DefaultTmlEnv::OnUpdate));
}

// Reached only with no live holder kept, so there is no old subscription to remove. Following the
// same holder twice would run OnUpdate twice a frame.
void DefaultTmlEnv::Follow(TmlAssetHolder* holder) {
    if (!holder) return;
    holder_ = engine::Handle<TmlAssetHolder>(holder);
    holder->OnUpdate.Add(FloatCallback::Bind(this, &DefaultTmlEnv::OnUpdate));
}

// The constructor's search is silent when the scene has no holder yet; this one repeats it on
// demand and subscribes to what it finds.
TmlAssetHolder* DefaultTmlEnv::Holder() {
    if (TmlAssetHolder* h = holder_.Get()) return h;
    TmlAssetHolder* found = engine::World::Get().FindObjectOfType<TmlAssetHolder>();
    if (!found) {
        engine::Log::Error("[DefaultTmlEnv] 请准备好TML播放的环境配置：TmlAssetHolder");
        return nullptr;
    }
    Follow(found);
    return found;
}

// The parameter goes unused, as the time is read from the engine again. Modules that were never
// requested are still null and are skipped.
void DefaultTmlEnv::OnUpdate(float) {
    if (game_ && !game_->update.empty()) game_->update.Raise(engine::Time::deltaTime());
    if (audio_) audio_->Update();
}

IGameRuntime* DefaultTmlEnv::GameRuntime() {
    if (!game_) game_ = std::make_unique<DefaultGameRuntime>();
    return game_.get();
}

// A rebuilt module starts with enable false and a zero parent scale, and the one before it is
// freed. Callers should therefore ask again rather than keep the pointer.
ICameraModule* DefaultTmlEnv::CameraModule() {
    if (!camera_ || camera_->lostBrain()) {
        TmlAssetHolder* holder = Holder();
        // Without a holder the module has no brain: its reads are zero and its writes do nothing.
        camera_ = std::make_unique<DefaultCameraModule>(holder ? holder->CamBrain.Get() : nullptr,
                                                        holder ? holder->RealCamera.Get() : nullptr);
    }
    return camera_.get();
}

IAudioModule* DefaultTmlEnv::AudioModule() {
    if (!audio_) audio_ = std::make_unique<DefaultAudioModule>();
    return audio_.get();
}

// Rebuilt only when a root that once existed is destroyed. The centre markers cached in the old
// formation go with it and are looked up again by name.
IFormation* DefaultTmlEnv::Formation() {
    if (!form_ || form_->lostRoot()) {
        TmlAssetHolder* holder = Holder();
        form_ = std::make_unique<DefaultFormation>(holder ? holder->FormationRoot.Get() : nullptr);
    }
    return form_.get();
}

// The first component that implements IActor wins. It takes a dynamic_cast because IActor is a
// base beside Component, as in DefaultActor.
IActor* DefaultTmlEnv::GetActor(engine::SceneObject* object) {
    if (!object) return nullptr;
    for (size_t i = 0; i < object->componentCount(); ++i)
        if (auto* actor = dynamic_cast<IActor*>(object->GetComponentAt(i))) return actor;
    return nullptr;
}

std::shared_ptr<IResLoader> DefaultTmlEnv::CreateResLoader() { return std::make_shared<DefaultResLoader>(); }

}  // namespace YarvTimeline
