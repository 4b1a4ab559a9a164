#pragma once
// What the timeline runtime asks of the game. Players and tracks reach every game service through these
// interfaces: the game answers with its adapters, and without a game the stand-alone ones of
// DefaultEnv.h answer.
//
// Callbacks are compared by the object and the operation they call (engine/common/Callback.h):
// unregistering with a newly made callback for the same object and operation removes the earlier one.
// Positions and rotations are in world space; times are seconds. Operations that hand out a scene object
// may hand out none.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/common/Callback.h"
#include "engine/script/LuaState.h"

namespace engine {
class Animator;
class AudioClip;
class Camera;
class CameraBrain;
class SceneObject;
class Transform;
class VirtualCamera;
}  // namespace engine

namespace YarvTimeline {

using FloatCallback = engine::Callback<void(float)>;
using BoolCallback = engine::Callback<void(bool)>;
using IntCallback = engine::Callback<void(int32_t)>;
using VoidCallback = engine::Callback<void()>;

// The actor kind reported to timelines; only DontMove means something to the runtime (movement leaves
// such actors where they are).
enum class UnitActorType : int32_t {
    None = 0,
    DontMove = 1,
    Hide = 2,
    OtherType1 = 3,
    OtherType2 = 4,
    OtherType3 = 5,
    OtherType4 = 6,
};

class IGameRuntime {
public:
    virtual ~IGameRuntime() = default;
    // Called once per frame with the frame's delta time while registered; false when nothing will call it
    // (the game has no place for timeline steps).
    virtual bool RegUpdate(FloatCallback callback) = 0;
    virtual void UnRegUpdate(const FloatCallback& callback) = 0;
    // Called with true when the game pauses every timeline, false when it resumes them.
    virtual void RegPause(BoolCallback callback) = 0;
    virtual void UnRegPause(const BoolCallback& callback) = 0;
    // Called when the game stops every timeline.
    virtual void RegStop(VoidCallback callback) = 0;
    virtual void UnRegStop(const VoidCallback& callback) = 0;
    virtual void SetTimeScale(float scale) = 0;
    // Calls the script function `functionName` of the global table `moduleName` with the values.
    virtual void CallMethod(const std::string& functionName, const std::string& moduleName,
                            const std::vector<engine::LuaValue>& values) = 0;
};

class ICameraModule {
public:
    virtual ~ICameraModule() = default;
    virtual bool enable() const = 0;
    virtual void SetEnable(bool enable) = 0;
    virtual float fov() const = 0;
    virtual void SetFov(float fov) = 0;
    virtual glm::vec3 position() const = 0;
    virtual void SetPosition(const glm::vec3& position) = 0;
    virtual glm::quat rotation() const = 0;
    virtual void SetRotation(const glm::quat& rotation) = 0;
    // The object that carries the active virtual camera.
    virtual glm::vec3 positionOfParent() const = 0;
    virtual void SetPositionOfParent(const glm::vec3& position) = 0;
    virtual glm::quat rotationOfParent() const = 0;
    virtual void SetRotationOfParent(const glm::quat& rotation) = 0;
    virtual glm::vec3 scaleOfParent() const = 0;
    virtual void SetScaleOfParent(const glm::vec3& scale) = 0;
    // The rendering camera.
    virtual engine::Camera* GetCamera() = 0;
    virtual engine::VirtualCamera* GetActiveVirtualCamera() = 0;
    virtual engine::CameraBrain* GetBrain() = 0;
    virtual void ForceUpdate() = 0;
    // The field of view adapted to the screen's aspect.
    virtual float GetAdaptiveFov(float fov) = 0;
};

class IAudioModule {
public:
    virtual ~IAudioModule() = default;
    // Starts the clip and returns its sound id (above 0), or 0 when nothing started.
    virtual int32_t Play(int32_t soundType, engine::AudioClip* clip, const glm::vec3& position, bool isLoop,
                         float volume, const std::string& groupPath, int32_t limitCount = 0, bool useTimescale = false,
                         float startTime = 0, bool releaseByAudio = false) = 0;
    virtual void Stop(int32_t source) = 0;
    virtual void Pause(int32_t source) = 0;
    virtual void UnPause(int32_t source) = 0;
    // Counted: the music resumes when every pause has been matched.
    virtual void PauseBGM() = 0;
    virtual void UnPauseBGM() = 0;
};

class IActor;

class IFormation {
public:
    virtual ~IFormation() = default;
    virtual glm::vec3 sceneCenter() = 0;
    virtual float defaultDistance() const = 0;
    // Of one force, or of the whole scene for -1.
    virtual glm::vec3 GetFormationCenterPos(int32_t forceId) = 0;
    virtual glm::vec3 GetForceForwardDir(int32_t forceId) = 0;
    virtual engine::Transform* GetTransformOfFormationCenterPos(int32_t forceId) = 0;
    virtual glm::vec3 GetPos(IActor* actor) = 0;
};

class IActor {
public:
    virtual ~IActor() = default;
    virtual int32_t forceId() const = 0;
    virtual int32_t formationId() const = 0;
    virtual engine::SceneObject* sceneObject() const = 0;
    virtual bool visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual glm::vec3 TmlPos() const = 0;
    virtual void SetTmlPos(const glm::vec3& position) = 0;
    virtual glm::quat TmlRot() const = 0;
    virtual void SetTmlRot(const glm::quat& rotation) = 0;
    virtual engine::Animator* Animator() = 0;
    virtual engine::SceneObject* GetRoot(int32_t rootType) = 0;
    // Raised in the animator's inverse-kinematics pass (with the layer) and its root-motion pass.
    virtual engine::Event<int32_t>& AnimatorIKEvent() = 0;
    virtual engine::Event<>& AnimatorMoveEvent() = 0;
    virtual UnitActorType GetUnitActorType() const = 0;
};

class IResLoader;

// One spawned instance.
class IRes {
public:
    virtual ~IRes() = default;
    virtual IResLoader* ResLoader() const = 0;
    virtual engine::SceneObject* SceneObject() const = 0;
    virtual void Release() = 0;
    virtual bool isReleased() const = 0;
};

// Object templates for one player, named by a string.
class IResLoader {
public:
    virtual ~IResLoader() = default;
    virtual void Preload(const std::string& name, bool isUI = false) = 0;
    virtual void Preload(engine::SceneObject* templ, bool isUI = false) = 0;
    virtual void SetupAniState(const std::string& aniStateName, IActor* actor) = 0;
    virtual std::shared_ptr<IRes> Generate(const std::string& name, const glm::vec3& position,
                                           const glm::quat& rotation) = 0;
    virtual std::shared_ptr<IRes> Generate(const std::string& name, engine::Transform* parent) = 0;
    virtual void Recycle(IRes* res) = 0;
    virtual void Release() = 0;
};

class ITrackProvider {
public:
    virtual ~ITrackProvider() = default;
    virtual engine::SceneObject* UIEffectRoot() = 0;
    virtual engine::SceneObject* UIRoot() = 0;
};

// Names for the authoring tools; the runtime never reads them.
class ITimelineEditorEnv {
public:
    virtual ~ITimelineEditorEnv() = default;
    virtual const std::map<std::string, int32_t>& ActorNodes() const = 0;
    virtual const std::map<std::string, int32_t>& SoundTypes() const = 0;
};

class ITimelineEnv {
public:
    virtual ~ITimelineEnv() = default;
    // The same object on every read.
    virtual IGameRuntime* GameRuntime() = 0;
    // A camera module of the current scene.
    virtual ICameraModule* CameraModule() = 0;
    virtual IAudioModule* AudioModule() = 0;
    virtual IFormation* Formation() = 0;
    virtual IActor* GetActor(engine::SceneObject* object) = 0;
    // A new loader for each player.
    virtual std::shared_ptr<IResLoader> CreateResLoader() = 0;
};

}  // namespace YarvTimeline
