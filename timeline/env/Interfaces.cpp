/*
 * Publishes the timeline interfaces and the actor-type enum to Lua under names that start with
 * "YarvTimeline.". The bindings call through the interface types, so a script sees the same
 * members whichever implementation stands behind them. The properties of ITimelineEnv lead on to
 * the runtime, camera, audio and formation objects bound in the other blocks. A member that a
 * block does not list cannot be reached through that block.
 */
#include "timeline/env/Interfaces.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaEvent.h"

namespace YarvTimeline {

// The strings are what scripts write, so renaming one breaks them even if the C++ enumerator
// stays. A new enumerator needs its own line here.
YARV_LUA_PUBLISH_ENUM(UnitActorType) {
    engine::LuaEnum<UnitActorType>("YarvTimeline.UnitActorType")
        .Value("None", UnitActorType::None)
        .Value("DontMove", UnitActorType::DontMove)
        .Value("Hide", UnitActorType::Hide)
        .Value("OtherType1", UnitActorType::OtherType1)
        .Value("OtherType2", UnitActorType::OtherType2)
        .Value("OtherType3", UnitActorType::OtherType3)
        .Value("OtherType4", UnitActorType::OtherType4);
}

// The subscriber's type has to fit the callback: a float for updates, a bool for pause, nothing
// for stop. DefaultGameRuntime accepts pause and stop registrations but ignores them.
YARV_LUA_PUBLISH(IGameRuntime) {
    using R = IGameRuntime;
    using engine::LuaEvent;
    using engine::LuaFunction;
    // A script function registers as the same callback every time, so it unregisters as it registered.
    engine::LuaClass<R>("YarvTimeline.IGameRuntime")
        .Method("RegUpdate", [](R& r, const LuaFunction& f) { r.RegUpdate(LuaEvent::Subscriber<float>(f)); })
        .Method("UnRegUpdate", [](R& r, const LuaFunction& f) { r.UnRegUpdate(LuaEvent::Subscriber<float>(f)); })
        .Method("RegPause", [](R& r, const LuaFunction& f) { r.RegPause(LuaEvent::Subscriber<bool>(f)); })
        .Method("UnRegPause", [](R& r, const LuaFunction& f) { r.UnRegPause(LuaEvent::Subscriber<bool>(f)); })
        .Method("RegStop", [](R& r, const LuaFunction& f) { r.RegStop(LuaEvent::Subscriber<>(f)); })
        .Method("UnRegStop", [](R& r, const LuaFunction& f) { r.UnRegStop(LuaEvent::Subscriber<>(f)); })
        .Method("SetTimeScale", &R::SetTimeScale)
        .Method("CallMethod", &R::CallMethod);
}

// The getters return vectors and quaternions by value, so changing a component of what was read
// leaves the camera alone until the whole value is assigned back.
YARV_LUA_PUBLISH(ICameraModule) {
    using C = ICameraModule;
    engine::LuaClass<C>("YarvTimeline.ICameraModule")
        .Property("enable", &C::enable, &C::SetEnable)
        .Property("fov", &C::fov, &C::SetFov)
        .Property("position", &C::position, [](C& c, glm::vec3 p) { c.SetPosition(p); })
        .Property("rotation", &C::rotation, [](C& c, glm::quat q) { c.SetRotation(q); })
        .Property("positionOfParent", &C::positionOfParent, [](C& c, glm::vec3 p) { c.SetPositionOfParent(p); })
        .Property("rotationOfParent", &C::rotationOfParent, [](C& c, glm::quat q) { c.SetRotationOfParent(q); })
        .Property("scaleOfParent", &C::scaleOfParent, [](C& c, glm::vec3 s) { c.SetScaleOfParent(s); })
        .Method("ForceUpdate", &C::ForceUpdate)
        .Method("GetAdaptiveFov", &C::GetAdaptiveFov);
}

// Both properties have no setter. With DefaultFormation, sceneCenter walks the markers on every
// read, so a script that needs it repeatedly should keep the value.
YARV_LUA_PUBLISH(IFormation) {
    using F = IFormation;
    engine::LuaClass<F>("YarvTimeline.IFormation")
        .Property("sceneCenter", &F::sceneCenter)
        .Property("defaultDistance", &F::defaultDistance)
        .Method("GetFormationCenterPos", &F::GetFormationCenterPos)
        .Method("GetForceForwardDir", &F::GetForceForwardDir)
        .Method("GetTransformOfFormationCenterPos", &F::GetTransformOfFormationCenterPos);
}

// Play is not bound here, so through this table a script can act on a sound's id but not start a
// sound.
YARV_LUA_PUBLISH(IAudioModule) {
    using A = IAudioModule;
    engine::LuaClass<A>("YarvTimeline.IAudioModule")
        .Method("Stop", &A::Stop)
        .Method("Pause", &A::Pause)
        .Method("UnPause", &A::UnPause)
        .Method("PauseBGM", &A::PauseBGM)
        .Method("UnPauseBGM", &A::UnPauseBGM);
}

YARV_LUA_PUBLISH(ITrackProvider) {
    using P = ITrackProvider;
    engine::LuaClass<P>("YarvTimeline.ITrackProvider")
        .Property("UIEffectRoot", &P::UIEffectRoot)
        .Property("UIRoot", &P::UIRoot);
}

YARV_LUA_PUBLISH(ITimelineEditorEnv) {
    using E = ITimelineEditorEnv;
    engine::LuaClass<E>("YarvTimeline.ITimelineEditorEnv")
        .Property("ActorNodes", [](E& e) { return e.ActorNodes(); })
        .Property("SoundTypes", [](E& e) { return e.SoundTypes(); });
}

// With DefaultRes, SceneObject turns null once the instance is destroyed, and isReleased is then
// true even if Release was never called.
YARV_LUA_PUBLISH(IRes) {
    using R = IRes;
    engine::LuaClass<R>("YarvTimeline.IRes")
        .Property("SceneObject", &R::SceneObject)
        .Property("isReleased", &R::isReleased)
        .Method("Release", &R::Release);
}

// Preload and Generate are overloaded, so lambdas pick the version by name. They also lose the C++
// default arguments, which is why isUI is optional: Preload("x") arrives without a value and
// passes false.
YARV_LUA_PUBLISH(IResLoader) {
    using L = IResLoader;
    engine::LuaClass<L>("YarvTimeline.IResLoader")
        .Method("Preload",
                [](L& l, const std::string& name, std::optional<bool> isUI) { l.Preload(name, isUI.value_or(false)); })
        .Method("Generate", [](L& l, const std::string& name, glm::vec3 position,
                               glm::quat rotation) { return l.Generate(name, position, rotation); })
        .Method("Release", &L::Release);
}

// Reading a property can build the module, as DefaultTmlEnv does on first use, and may later
// return a different object. Scripts should read it again instead of storing the result.
YARV_LUA_PUBLISH(ITimelineEnv) {
    using E = ITimelineEnv;
    engine::LuaClass<E>("YarvTimeline.ITimelineEnv")
        .Property("GameRuntime", &E::GameRuntime)
        .Property("CameraModule", &E::CameraModule)
        .Property("AudioModule", &E::AudioModule)
        .Property("Formation", &E::Formation);
}

}  // namespace YarvTimeline
