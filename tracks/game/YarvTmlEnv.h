#pragma once
// The timeline runtime's environment in the running game: each adapter forwards to a game service (the game
// manager and its modules, the battle facade and formation, the camera module, the audio manager), and every
// player gets a loader of its own. TMLManager installs it on its first frame.

#include <map>
#include <memory>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "host/frame/Base.h"
#include "timeline/env/Interfaces.h"

namespace engine {
class AudioClip;
}
namespace YarvGame {
class CameraModule;
namespace Audio {
class AudioManager;
}
}  // namespace YarvGame

namespace YarvTimeline {

class YarvGameRuntime : public IGameRuntime {
public:
    bool RegUpdate(FloatCallback callback) override;
    void UnRegUpdate(const FloatCallback& callback) override;
    void RegPause(BoolCallback callback) override;
    void UnRegPause(const BoolCallback& callback) override;
    void RegStop(VoidCallback callback) override;
    void UnRegStop(const VoidCallback& callback) override;
    // The engine runs at the game's own scale times this one.
    void SetTimeScale(float timeScale) override;
    void CallMethod(const std::string& functionName, const std::string& moduleName,
                    const std::vector<engine::LuaValue>& values) override;
    float GetTimeScale() const;
};

class YarvCameraModule : public ICameraModule {
public:
    // Finds the game's camera module at each use.
    YarvCameraModule() = default;
    // Always this module (none: no camera module).
    explicit YarvCameraModule(YarvGame::CameraModule* module) : fixed_(module), lookUp_(false) {}
    bool enable() const override { return enable_; }
    void SetEnable(bool enable) override { enable_ = enable; }
    float fov() const override;
    void SetFov(float fov) override;
    glm::vec3 position() const override;
    void SetPosition(const glm::vec3& position) override;
    glm::quat rotation() const override;
    void SetRotation(const glm::quat& rotation) override;
    glm::vec3 positionOfParent() const override;
    void SetPositionOfParent(const glm::vec3& position) override;
    glm::quat rotationOfParent() const override;
    void SetRotationOfParent(const glm::quat& rotation) override;
    glm::vec3 scaleOfParent() const override;
    void SetScaleOfParent(const glm::vec3& scale) override;
    engine::Camera* GetCamera() override;
    engine::VirtualCamera* GetActiveVirtualCamera() override;
    engine::CameraBrain* GetBrain() override;
    void ForceUpdate() override;
    float GetAdaptiveFov(float fov) override;
    void ShowBlackCamera(bool isShow);

private:
    engine::VirtualCamera* Active() const;
    engine::Transform* Parent() const;

    // Looked up at each use: the game manager (and the module with it) may come after the first use or go
    // before the timelines do, and a kept pointer would then stay empty or dangle.
    YarvGame::CameraModule* Camera() const;
    YarvGame::CameraModule* fixed_ = nullptr;
    bool lookUp_ = true;
    bool enable_ = true;
};

class IYarvAudioModule : public IAudioModule {
public:
    virtual engine::AudioClip* LoadAudio(const std::string& audioName) = 0;
};

class YarvAudioModule : public IYarvAudioModule {
public:
    YarvAudioModule() = default;
    int32_t Play(int32_t soundType, engine::AudioClip* clip, const glm::vec3& position, bool isLoop, float volume,
                 const std::string& groupPath, int32_t limitCount = 0, bool useTimescale = false, float startTime = 0,
                 bool releaseByAudio = false) override;
    void Stop(int32_t source) override;
    void Pause(int32_t source) override;
    void UnPause(int32_t source) override;
    void PauseBGM() override;
    void UnPauseBGM() override;
    engine::AudioClip* LoadAudio(const std::string& audioName) override;

private:
    // Looked up at each use, for the same reason as the camera module.
    static YarvGame::Audio::AudioManager* Manager();
};

class YarvFormation : public IFormation {
public:
    YarvFormation();
    glm::vec3 sceneCenter() override;
    float defaultDistance() const override;
    glm::vec3 GetFormationCenterPos(int32_t forceId) override;
    glm::vec3 GetForceForwardDir(int32_t forceId) override;
    engine::Transform* GetTransformOfFormationCenterPos(int32_t forceId) override;
    glm::vec3 GetPos(IActor* actor) override;

private:
    static inline engine::Handle<engine::SceneObject> formationModuleGo;
    static inline std::map<int32_t, engine::Handle<engine::SceneObject>> formationCenters;
};

class YarvTmlEnv : public ITimelineEnv {
public:
    IGameRuntime* GameRuntime() override;
    ICameraModule* CameraModule() override;
    IAudioModule* AudioModule() override;
    IFormation* Formation() override;
    IActor* GetActor(engine::SceneObject* object) override;
    std::shared_ptr<IResLoader> CreateResLoader() override;

private:
    std::unique_ptr<YarvGameRuntime> _game;
    std::unique_ptr<YarvCameraModule> _camera;
    std::unique_ptr<YarvAudioModule> _audio;
    std::unique_ptr<YarvFormation> _form;
};

// Registered with the application facade as "TMLManager"; on its first frame the game's environment
// replaces the stand-alone one for good.
class TMLManager : public LuaFramework::Manager {
public:
    void Start() override;
};

}  // namespace YarvTimeline
