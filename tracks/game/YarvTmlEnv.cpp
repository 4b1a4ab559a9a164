/*
 * Connects the timeline runtime to the running game by forwarding each interface call to a game
 * service. The runtime, camera and audio adapters find their manager or module again on every
 * call, and when the lookup gives none they do nothing or return a neutral value. Pause and stop
 * callbacks and the formation queries go to static members of the battle classes instead. The
 * environment builds each adapter on first request and owns it, while resource loaders are handed
 * out new each time. Formation markers are scene objects held in static fields, so every formation
 * adapter shares them.
 */
#include "tracks/game/YarvTmlEnv.h"

#include "actor/battle/BattleEngine.h"
#include "actor/battle/BattleFormation.h"
#include "actor/core/ActorCtrl.h"
#include "audio/manager/AudioManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/VirtualCameras.h"
#include "engine/time/Time.h"
#include "host/frame/AppFacade.h"
#include "host/frame/GameManager.h"
#include "host/frame/ManagerName.h"
#include "host/lua/Util.h"
#include "scene/camera/CameraModule.h"
#include "scene/camera/helpers/AdjustCameraFov.h"
#include "tracks/game/TimelineModule.h"
#include "tracks/game/YarvResLoader.h"
#include "timeline/player/YarvTimelineCtrl.h"

namespace YarvTimeline {

namespace {

LuaFramework::GameManager* Game() {
    return LuaFramework::AppFacade::Instance().GetManager<LuaFramework::GameManager>(LuaFramework::ManagerName::Game);
}

// None without the manager or the module (a lookup by GetGameModule would throw for the missing module).
TimelineModule* Module() {
    LuaFramework::GameManager* game = Game();
    if (!game) return nullptr;
    const auto& modules = game->GameModuleList();
    auto it = modules.find("TimelineModule");
    return it == modules.end() ? nullptr : dynamic_cast<TimelineModule*>(it->second.get());
}

}  // namespace

// ---- game runtime ----

bool YarvGameRuntime::RegUpdate(FloatCallback callback) {
    // The result tells the caller whether the callback was taken. On false it was dropped, and
    // nothing retries the registration when the module appears later.
    TimelineModule* module = Module();
    if (module) module->RegisterUpdate(std::move(callback));
    return module != nullptr;
}
void YarvGameRuntime::UnRegUpdate(const FloatCallback& callback) {
    if (TimelineModule* module = Module()) module->UnRegisterUpdate(callback);
}
void YarvGameRuntime::RegPause(BoolCallback callback) {
    // The battle events are static, so unlike RegUpdate this needs no game manager and has no
    // failure to report. The callback stays registered until UnRegPause removes it.
    YarvGame::Battle::BattleEngine::OnPause.Add(std::move(callback));
}
void YarvGameRuntime::UnRegPause(const BoolCallback& callback) {
    YarvGame::Battle::BattleEngine::OnPause.Remove(callback);
}
void YarvGameRuntime::RegStop(VoidCallback callback) {
    YarvGame::Battle::BattleEngine::OnStop.Add(std::move(callback));
}
void YarvGameRuntime::UnRegStop(const VoidCallback& callback) {
    YarvGame::Battle::BattleEngine::OnStop.Remove(callback);
}

// Gives the game's own scale, without the timeline's factor. With no manager it is 1, which leaves
// a timeline's scale unchanged in SetTimeScale.
float YarvGameRuntime::GetTimeScale() const {
    LuaFramework::GameManager* game = Game();
    return game ? game->GetTimeScale() : 1.0f;
}

// Multiplies by the game's scale, not by the engine's current one, so repeated calls don't pile
// up: with a game scale of 2, setting 0.5 gives 1 however often it is called. A later change of
// the game's scale reaches the engine through here only at the next call.
void YarvGameRuntime::SetTimeScale(float timeScale) { engine::Time::SetTimeScale(GetTimeScale() * timeScale); }

void YarvGameRuntime::CallMethod(const std::string& functionName, const std::string& moduleName,
                                 const std::vector<engine::LuaValue>& values) {
    // The argument order changes here: this interface takes the function first, Util takes the
    // module first. Both are strings, so the compiler would not catch a swap.
    LuaFramework::Util::CallMethod(moduleName, functionName, values);
}

// ---- camera ----

engine::VirtualCamera* YarvCameraModule::Active() const {
    // The cast gives null when the brain's active camera is not an engine::VirtualCamera, and the
    // accessors then act as if there were no camera.
    engine::CameraBrain* brain = Camera() ? Camera()->Brain() : nullptr;
    return brain ? dynamic_cast<engine::VirtualCamera*>(brain->ActiveVirtualCamera()) : nullptr;
}

// The parent belongs to whichever virtual camera is active at the time of the call, so after a
// switch of cameras the ...OfParent accessors read and write another node.
engine::Transform* YarvCameraModule::Parent() const {
    engine::VirtualCamera* active = Active();
    return active ? active->transform()->parent() : nullptr;
}

float YarvCameraModule::fov() const {
    engine::VirtualCamera* active = Active();
    // 0 stands for no active camera and is not a usable angle; a caller that saves this value to
    // restore it later should expect it.
    return active ? active->m_Lens.FieldOfView : 0.0f;
}
void YarvCameraModule::SetFov(float fov) {
    if (engine::VirtualCamera* active = Active()) active->m_Lens.FieldOfView = fov;
}
glm::vec3 YarvCameraModule::position() const {
    engine::VirtualCamera* active = Active();
    return active ? active->transform()->position() : glm::vec3(0);
}
void YarvCameraModule::SetPosition(const glm::vec3& position) {
    if (engine::VirtualCamera* active = Active()) active->transform()->SetPosition(position);
}
glm::quat YarvCameraModule::rotation() const {
    engine::VirtualCamera* active = Active();
    // glm takes w first, so this is the identity rotation.
    return active ? active->transform()->rotation() : glm::quat(1, 0, 0, 0);
}
void YarvCameraModule::SetRotation(const glm::quat& rotation) {
    if (engine::VirtualCamera* active = Active()) active->transform()->SetRotation(rotation);
}
glm::vec3 YarvCameraModule::positionOfParent() const {
    engine::Transform* parent = Parent();
    return parent ? parent->position() : glm::vec3(0);
}
void YarvCameraModule::SetPositionOfParent(const glm::vec3& position) {
    if (engine::Transform* parent = Parent()) parent->SetPosition(position);
}
glm::quat YarvCameraModule::rotationOfParent() const {
    engine::Transform* parent = Parent();
    return parent ? parent->rotation() : glm::quat(1, 0, 0, 0);
}
void YarvCameraModule::SetRotationOfParent(const glm::quat& rotation) {
    if (engine::Transform* parent = Parent()) parent->SetRotation(rotation);
}
glm::vec3 YarvCameraModule::scaleOfParent() const {
    engine::Transform* parent = Parent();
    // The scale is local to the parent node, while position and rotation go through the
    // transform's plain accessors. The fallback is 1, because a scale of 0 would collapse whatever
    // uses it.
    return parent ? parent->localScale() : glm::vec3(1);
}
void YarvCameraModule::SetScaleOfParent(const glm::vec3& scale) {
    if (engine::Transform* parent = Parent()) parent->SetLocalScale(scale);
}
YarvGame::CameraModule* YarvCameraModule::Camera() const {
    // A module given to the constructor is final, even when it is null: no lookup replaces it.
    if (!lookUp_) return fixed_;
    LuaFramework::GameManager* game = Game();
    return game ? dynamic_cast<YarvGame::CameraModule*>(game->GetGameModule("CameraModule")) : nullptr;
}

engine::Camera* YarvCameraModule::GetCamera() { return Camera() ? Camera()->RealCamera() : nullptr; }
engine::VirtualCamera* YarvCameraModule::GetActiveVirtualCamera() { return Active(); }
engine::CameraBrain* YarvCameraModule::GetBrain() { return Camera() ? Camera()->Brain() : nullptr; }
void YarvCameraModule::ForceUpdate() {
    // Runs the module's late update at once, within the caller's step, so that changes made just
    // before it don't have to wait for the module's own turn.
    if (YarvGame::CameraModule* m = Camera()) m->OnLateUpdate();
}
float YarvCameraModule::GetAdaptiveFov(float fov) { return YarvGame::AdjustCameraFovCtrl::CalculateAdaptiveFov(fov); }
void YarvCameraModule::ShowBlackCamera(bool isShow) {
    if (YarvGame::CameraModule* m = Camera()) m->ShowBlackCamera(isShow);
}

// ---- audio ----

int32_t YarvAudioModule::Play(int32_t soundType, engine::AudioClip* clip, const glm::vec3& position, bool isLoop,
                              float volume, const std::string& groupPath, int32_t limitCount, bool useTimescale,
                              float startTime, bool releaseByAudio) {
    YarvGame::Audio::AudioManager* audioManager = Manager();
    // 0 is returned when there is no audio manager to play the clip. Otherwise the result is the
    // number that Stop, Pause and UnPause take as their source.
    if (!audioManager) return 0;
    return audioManager->PlayByTml(static_cast<YarvGame::Audio::SoundType>(soundType), clip, position, isLoop, volume,
                                   groupPath, limitCount, useTimescale, startTime, releaseByAudio);
}
void YarvAudioModule::Stop(int32_t source) {
    if (YarvGame::Audio::AudioManager* m = Manager()) m->StopByTml(source);
}
void YarvAudioModule::Pause(int32_t source) {
    if (YarvGame::Audio::AudioManager* m = Manager()) m->PauseByTml(source);
}
void YarvAudioModule::UnPause(int32_t source) {
    if (YarvGame::Audio::AudioManager* m = Manager()) m->UnPauseByTml(source);
}
void YarvAudioModule::PauseBGM() {
    if (YarvGame::Audio::AudioManager* m = Manager()) m->PauseBGM();
}
void YarvAudioModule::UnPauseBGM() {
    if (YarvGame::Audio::AudioManager* m = Manager()) m->UnPauseBGM();
}
engine::AudioClip* YarvAudioModule::LoadAudio(const std::string& audioName) {
    YarvGame::Audio::AudioManager* m = Manager();
    return m ? m->LoadLanguageAudio(audioName) : nullptr;
}

// ---- formation ----

YarvFormation::YarvFormation() {
    // The root object is static and outlives a single adapter, so a second YarvFormation reuses it
    // along with its markers.
    if (formationModuleGo) return;
    formationModuleGo = engine::Handle<engine::SceneObject>(engine::SceneObject::Create("FormationModule"));
    // Keeps the root, and the markers under it, through scene changes.
    engine::DontDestroyOnLoad(formationModuleGo.Get());
    // A new root has no children yet, so handles to markers of an earlier root must not be kept.
    formationCenters.clear();
}

glm::vec3 YarvFormation::sceneCenter() { return YarvGame::Battle::BattleFormation::SceneCenter(); }
float YarvFormation::defaultDistance() const { return YarvGame::Battle::BattleFormation::DefaultDis(); }
glm::vec3 YarvFormation::GetFormationCenterPos(int32_t forceId) {
    return YarvGame::Battle::BattleFormation::GetFormationCenterPos(forceId);
}
glm::vec3 YarvFormation::GetForceForwardDir(int32_t forceId) {
    return YarvGame::Battle::BattleFormation::GetForceForwardDir(forceId);
}

// Returns one marker per force, shared by all callers, so that tracks can attach to or follow a
// formation centre. The marker is found by its handle, then by its name under the root, and is
// created only when both fail.
engine::Transform* YarvFormation::GetTransformOfFormationCenterPos(int32_t forceId) {
    const glm::vec3 center = YarvGame::Battle::BattleFormation::GetFormationCenterPos(forceId);
    // The root may have been destroyed since the constructor ran, so it is made again here when
    // its handle is empty.
    if (!formationModuleGo) {
        formationModuleGo = engine::Handle<engine::SceneObject>(engine::SceneObject::Create("FormationModule"));
        engine::DontDestroyOnLoad(formationModuleGo.Get());
    }
    engine::Transform* module = formationModuleGo->transform();
    engine::SceneObject* marker = nullptr;
    if (auto it = formationCenters.find(forceId); it != formationCenters.end()) marker = it->second.Get();
    if (!marker) {
        // Force -1 gets the bare name, and force 2 gets "FormationCenter_2". The name is the key
        // of the search below, so both must change together.
        const std::string name = forceId == -1 ? "FormationCenter" : "FormationCenter_" + std::to_string(forceId);
        for (size_t i = 0; i < module->childCount() && !marker; ++i)
            if (module->GetChild(i)->sceneObject()->name() == name) marker = module->GetChild(i)->sceneObject();
        if (marker)
            formationCenters[forceId] = engine::Handle<engine::SceneObject>(marker);
        else
            marker = engine::SceneObject::Create(name, module);
    }
    // The position is written on every call, for found markers too, so the marker follows a centre
    // that has moved since. It does not move between calls.
    marker->transform()->SetPosition(center);
    return marker->transform();
}

// Uses the actor's force and formation slot, not its present position, so an actor that has walked
// away still gets its place in the formation.
glm::vec3 YarvFormation::GetPos(IActor* actor) {
    if (!actor) return glm::vec3(0);
    return YarvGame::Battle::BattleFormation::GetFormationPos(actor->forceId(), actor->formationId());
}

// ---- environment ----

IGameRuntime* YarvTmlEnv::GameRuntime() {
    // Built on first use and kept by the environment; the raw pointer is valid as long as the
    // environment lives. The other adapters below follow the same pattern.
    if (!_game) _game = std::make_unique<YarvGameRuntime>();
    return _game.get();
}

ICameraModule* YarvTmlEnv::CameraModule() {
    if (!_camera) _camera = std::make_unique<YarvCameraModule>();
    return _camera.get();
}

IAudioModule* YarvTmlEnv::AudioModule() {
    if (!_audio) _audio = std::make_unique<YarvAudioModule>();
    return _audio.get();
}

YarvGame::Audio::AudioManager* YarvAudioModule::Manager() {
    return LuaFramework::AppFacade::Instance().GetManager<YarvGame::Audio::AudioManager>(
        LuaFramework::ManagerName::AudioMgr);
}

IFormation* YarvTmlEnv::Formation() {
    if (!_form) _form = std::make_unique<YarvFormation>();
    return _form.get();
}

IActor* YarvTmlEnv::GetActor(engine::SceneObject* object) {
    // An object counts as a timeline actor through its ActorCtrl component, which is returned as
    // the IActor interface.
    return object ? object->GetComponent<YarvGame::Actor::ActorCtrl>() : nullptr;
}

// Each call makes a separate loader, so releasing one player's resources leaves the references
// counted by other loaders alone.
std::shared_ptr<IResLoader> YarvTmlEnv::CreateResLoader() { return std::make_shared<YarvResLoader>(); }

// Installing the environment touches no game service yet, as the adapters are built when first
// asked for, so this does not depend on the other managers having started.
void TMLManager::Start() { YarvTimelineCtrl::SetEnv(std::make_shared<YarvTmlEnv>()); }

}  // namespace YarvTimeline
