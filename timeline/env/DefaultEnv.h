#pragma once
// The stand-alone environment: what the timeline runtime uses when no game is there (authoring previews,
// test scenes). It needs one TmlAssetHolder in the loaded scene, which names the camera brain, the
// rendering camera and the formation markers' root, and steps the environment every frame.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/VirtualCameras.h"
#include "engine/ui/Camera.h"
#include "timeline/env/Interfaces.h"

namespace engine {
class AudioSource;
}

namespace YarvTimeline {

class TmlAssetHolder : public engine::Component {
public:
    TmlAssetHolder() = default;
    TmlAssetHolder(const TmlAssetHolder&) = default;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TmlAssetHolder>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

    engine::Handle<engine::CameraBrain> CamBrain;
    engine::Handle<engine::Camera> RealCamera;
    engine::Handle<engine::Transform> FormationRoot;
    // Raised every frame with the frame's scaled delta time.
    engine::Event<float> OnUpdate;

    void Update() override;
};

class DefaultGameRuntime : public IGameRuntime {
public:
    engine::Event<float> update;

    bool RegUpdate(FloatCallback callback) override {
        update.Add(std::move(callback));
        return true;
    }
    void UnRegUpdate(const FloatCallback& callback) override { update.Remove(callback); }
    void RegPause(BoolCallback) override {}
    void UnRegPause(const BoolCallback&) override {}
    void RegStop(VoidCallback) override {}
    void UnRegStop(const VoidCallback&) override {}
    void SetTimeScale(float scale) override;
    // Only logs "[CallMethod function,table]".
    void CallMethod(const std::string& functionName, const std::string& moduleName,
                    const std::vector<engine::LuaValue>& values) override;
};

// Works on the brain's active virtual camera (when it is a plain virtual camera); without one the reads
// are zero and the writes do nothing.
class DefaultCameraModule : public ICameraModule {
public:
    DefaultCameraModule(engine::CameraBrain* brain, engine::Camera* camera);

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
    // A stored value; no transform is touched.
    glm::vec3 scaleOfParent() const override { return scaleOfParent_; }
    void SetScaleOfParent(const glm::vec3& scale) override { scaleOfParent_ = scale; }
    engine::Camera* GetCamera() override;
    engine::VirtualCamera* GetActiveVirtualCamera() override;
    engine::CameraBrain* GetBrain() override;
    void ForceUpdate() override {}
    float GetAdaptiveFov(float fov) override { return fov; }

    // Made over a brain that has since been destroyed.
    bool lostBrain() const;

private:
    engine::VirtualCamera* Active() const;
    engine::Transform* ActiveParent() const;

    engine::Handle<engine::CameraBrain> brain_;
    engine::Handle<engine::Camera> cam_;
    bool hadBrain_ = false;
    bool enable_ = false;
    glm::vec3 scaleOfParent_{0.0f};
};

// Plays clips on sources of their own; a sound that is no longer playing (finished or paused) is cleaned up
// on the next frame of the environment.
class DefaultAudioModule : public IAudioModule {
public:
    ~DefaultAudioModule() override;
    int32_t Play(int32_t soundType, engine::AudioClip* clip, const glm::vec3& position, bool isLoop, float volume,
                 const std::string& groupPath, int32_t limitCount = 0, bool useTimescale = false, float startTime = 0,
                 bool releaseByAudio = false) override;
    void Stop(int32_t source) override;
    void Pause(int32_t source) override;
    void UnPause(int32_t source) override;
    void PauseBGM() override {}
    void UnPauseBGM() override {}

    // The clean-up pass.
    void Update();
    size_t playingCount() const { return playingSources_.size(); }
    engine::AudioSource* Source(int32_t id) const;

private:
    std::map<int32_t, engine::Handle<engine::AudioSource>> playingSources_;
    std::vector<int32_t> removeIds_;
    static int32_t audioAutoId_;  // shared by every module, so ids never repeat
};

// Positions from marker objects under "Formation_1" below the formation root: a marker named "role_<force>"
// or "<force>_..." belongs to that force.
class DefaultFormation : public IFormation {
public:
    explicit DefaultFormation(engine::Transform* root);

    glm::vec3 sceneCenter() override { return GetFormationCenterPos(-1); }
    float defaultDistance() const override { return 1.0f; }
    glm::vec3 GetFormationCenterPos(int32_t forceId) override;
    glm::vec3 GetForceForwardDir(int32_t) override { return {1.0f, 0.0f, 0.0f}; }
    engine::Transform* GetTransformOfFormationCenterPos(int32_t forceId) override;
    // Not supported stand-alone: raises NotImplementedException.
    glm::vec3 GetPos(IActor* actor) override;

    engine::Transform* root() const { return root_.Get(); }
    bool lostRoot() const { return hadRoot_ && !root_; }

    const int32_t formationIndex = 1;

private:
    engine::Handle<engine::Transform> root_;
    bool hadRoot_ = false;
    std::map<int32_t, engine::Handle<engine::SceneObject>> formationCenters_;
};

class DefaultActor : public engine::Component, public IActor, public engine::IAnimatorNotified {
public:
    DefaultActor() = default;
    DefaultActor(const DefaultActor& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DefaultActor>(*this); }

    UnitActorType unitActorType = UnitActorType::None;

    int32_t forceId() const override { return forceId_; }
    void SetForceId(int32_t id) { forceId_ = id; }
    int32_t formationId() const override { return formationId_; }
    void SetFormationId(int32_t id) { formationId_ = id; }
    engine::SceneObject* sceneObject() const override { return Component::sceneObject(); }
    bool visible() const override;
    void SetVisible(bool visible) override;
    glm::vec3 TmlPos() const override;
    void SetTmlPos(const glm::vec3& position) override;
    glm::quat TmlRot() const override;
    void SetTmlRot(const glm::quat& rotation) override;
    engine::Animator* Animator() override;
    // The actor's own object, whatever the node.
    engine::SceneObject* GetRoot(int32_t) override { return sceneObject(); }
    engine::Event<int32_t>& AnimatorIKEvent() override { return ik_; }
    engine::Event<>& AnimatorMoveEvent() override { return move_; }
    UnitActorType GetUnitActorType() const override { return unitActorType; }

    void OnAnimatorIK(int layerIndex) override { ik_.Raise(layerIndex); }
    void OnAnimatorMove() override { move_.Raise(); }

private:
    int32_t forceId_ = 0;
    int32_t formationId_ = 0;
    engine::Handle<engine::Animator> animator_;
    engine::Event<int32_t> ik_;
    engine::Event<> move_;
};

class DefaultResLoader;

class DefaultRes : public IRes {
public:
    DefaultRes(std::weak_ptr<DefaultResLoader> loader, engine::SceneObject* instance);
    IResLoader* ResLoader() const override;
    engine::SceneObject* SceneObject() const override { return instance_.Get(); }
    // Marks it released and hands it to its loader, which destroys the instance.
    void Release() override;
    bool isReleased() const override { return released_ || !instance_; }

private:
    std::weak_ptr<DefaultResLoader> loader_;
    engine::Handle<engine::SceneObject> instance_;
    bool released_ = false;
};

// Templates from the built-in resources (or handed in), instantiated on demand and marked never to be saved.
class DefaultResLoader : public IResLoader, public std::enable_shared_from_this<DefaultResLoader> {
public:
    void Preload(const std::string& name, bool isUI = false) override;
    void Preload(engine::SceneObject* templ, bool isUI = false) override;
    void SetupAniState(const std::string& aniStateName, IActor* actor) override;
    std::shared_ptr<IRes> Generate(const std::string& name, const glm::vec3& position,
                                   const glm::quat& rotation) override;
    std::shared_ptr<IRes> Generate(const std::string& name, engine::Transform* parent) override;
    std::shared_ptr<IRes> Generate(const std::string& name, const glm::vec3& position, const glm::quat& rotation,
                                   engine::Transform* parent);
    void Recycle(IRes* res) override;
    void Release() override {}

    engine::SceneObject* Find(const std::string& name) const;

private:
    std::shared_ptr<IRes> Made(engine::SceneObject* instance);
    std::map<std::string, engine::Handle<engine::SceneObject>, std::less<>> resDic_;
};

// The UI roots under the built-in canvas, found by path on every read.
class DefaultTrackProvider : public ITrackProvider {
public:
    static constexpr const char* kUIEffectRootPath = "UICanvas/GUIRoot/UI_Effects_Panel/Node_EffectsParent";
    static constexpr const char* kUIRootPath = "UICanvas/GUIRoot";
    engine::SceneObject* UIEffectRoot() override;
    engine::SceneObject* UIRoot() override;
};

class DefaultTmlEnv : public ITimelineEnv {
public:
    // Looks for the scene's holder and follows its frames.
    DefaultTmlEnv();
    ~DefaultTmlEnv() override;

    IGameRuntime* GameRuntime() override;
    ICameraModule* CameraModule() override;
    IAudioModule* AudioModule() override;
    IFormation* Formation() override;
    IActor* GetActor(engine::SceneObject* object) override;
    std::shared_ptr<IResLoader> CreateResLoader() override;

    // The holder of the loaded scene, looked for again once the kept one is gone; null (with an error)
    // when there is none.
    TmlAssetHolder* Holder();
    // Every frame of the holder: the runtime's update, then the sound clean-up.
    virtual void OnUpdate(float dt);

private:
    void Follow(TmlAssetHolder* holder);
    engine::Handle<TmlAssetHolder> holder_;
    std::unique_ptr<DefaultGameRuntime> game_;
    std::unique_ptr<DefaultCameraModule> camera_;
    std::unique_ptr<DefaultAudioModule> audio_;
    std::unique_ptr<DefaultFormation> form_;
};

}  // namespace YarvTimeline
