/*
 * Works in two stages: entries are gathered in animEventDatas, from saved data, InitDefaultEvent
 * or AddEvent, and InjectAnimationEvent then turns them into events on the override clips. Entries
 * added later have no effect until the next injection. A fired event comes back through
 * ReceiveAnimationEvent, which picks one of two script calls by function name; both use the stored
 * animLuaFunc and battleId. ClearAnimData ends the cycle and empties the entries, so they must be
 * added again before another injection.
 */
#include "actor/animation/AnimationEventCtrl.h"

#include <algorithm>

namespace YarvGame::Actor {

// Starts the list afresh, so entries from AddEvent must come after this call. The position of 1
// puts the event at the very end of the clip.
void AnimationEventCtrl::InitDefaultEvent() {
    animEventDatas.clear();
    AnimEventData idle;
    idle.functionName = "ExcuteAnimEvent";
    idle.clipKey = "Idle";
    idle.injectEventPosition = 1.0f;
    animEventDatas.push_back(std::move(idle));
}

void AnimationEventCtrl::AddEvent(const std::string& functionName, const std::string& clipKey, float position,
                                  float floatParameter, int32_t intParameter) {
    AnimEventData data;
    data.functionName = functionName;
    data.clipKey = clipKey;
    data.injectEventPosition = position;
    data.floatParameter = floatParameter;
    data.intParameter = intParameter;
    animEventDatas.push_back(std::move(data));
}

bool AnimationEventCtrl::CheckIsRegisterEvent(const AnimEventData* data, const engine::AnimationClip* clip) {
    // Answering true for a missing argument makes the caller skip the entry.
    if (!data || !clip) return true;
    // Only the function name is compared, not the time or the parameters. Two entries with the
    // same function for one clip therefore give a single event, the first one.
    return std::any_of(clip->events.begin(), clip->events.end(),
                       [&](const engine::AnimationEvent& e) { return e.functionName == data->functionName; });
}

void AnimationEventCtrl::InjectAnimationEvent(engine::Animator* animator, int32_t id, engine::LuaFunction callBack) {
    // Stored before the checks below, so the function and id are renewed even when there is no
    // override controller to inject into.
    animLuaFunc = std::move(callBack);
    battleId = id;
    if (!animator) return;
    // The cast gives null for any other kind of controller, and then no clip is touched.
    const auto* controller =
        dynamic_cast<const engine::AnimatorOverrideController*>(animator->runtimeAnimatorController.Get());
    if (!controller) return;
    animatorCom = engine::Handle<engine::Animator>(animator);
    for (AnimEventData& data : animEventDatas) {
        if (data.clipKey.empty()) continue;
        engine::AnimationClip* clip = nullptr;
        // The key is the name of the base clip, but the event goes onto the clip that replaces it.
        // The first match ends the search even if its override is empty, and the entry is then
        // skipped.
        for (const auto& [base, over] : controller->overrides) {
            if (base && base->name() == data.clipKey) {
                clip = over.Get();
                break;
            }
        }
        // A clip that already carries the function is not recorded in data.clip, so ClearAnimData
        // leaves it alone through this entry.
        if (!clip || CheckIsRegisterEvent(&data, clip)) continue;
        data.clip = engine::Handle<engine::AnimationClip>(clip);
        // The share becomes a time in the clip: 0.5 of a 2 second clip fires at 1 second.
        clip->AddEvent(
            {data.injectEventPosition * clip->length, data.functionName, data.intParameter, data.floatParameter});
    }
}

void AnimationEventCtrl::ClearAnimData() {
    animLuaFunc = engine::LuaFunction();
    battleId = 0;
    // Has to run before the entries are cleared, since they hold the only record of which clips
    // received events.
    if (animatorCom)
        for (AnimEventData& data : animEventDatas)
            if (engine::AnimationClip* clip = data.clip.Get()) clip->events.clear();
    animatorCom = nullptr;
    animEventDatas.clear();
}

void AnimationEventCtrl::ExcuteAnimEvent() {
    if (animLuaFunc.IsValid()) animLuaFunc.CallLogged({engine::LuaValue(static_cast<double>(battleId))});
}

void AnimationEventCtrl::ExcudeAnimEventWhitParameter(int32_t i, float f) {
    if (animLuaFunc.IsValid())
        animLuaFunc.CallLogged({engine::LuaValue(static_cast<double>(battleId)),
                                engine::LuaValue(static_cast<double>(i)), engine::LuaValue(static_cast<double>(f))});
}

// Names must match exactly, in the spelling used here. An entry added with another function name
// is still injected, but its event is answered with false and reaches no script.
bool AnimationEventCtrl::ReceiveAnimationEvent(const engine::AnimationEvent& event) {
    if (event.functionName == "ExcuteAnimEvent") {
        ExcuteAnimEvent();
        return true;
    }
    if (event.functionName == "ExcudeAnimEventWhitParameter") {
        ExcudeAnimEventWhitParameter(event.intParameter, event.floatParameter);
        return true;
    }
    return false;
}

}  // namespace YarvGame::Actor

#include "engine/script/LuaClass.h"

namespace YarvGame::Actor {

YARV_LUA_PUBLISH(AnimationEventCtrl) {
    using E = AnimationEventCtrl;
    // animatorCom has a getter only, so scripts can read it but not assign it, while battleId can
    // be written.
    engine::LuaClass<E>("AnimationEventCtrl")
        .Field("battleId", &E::battleId)
        .Property("animatorCom", [](E& e) { return e.animatorCom; })
        .Method("SetAnimationCipCallBack", &E::SetAnimationCipCallBack)
        .Method("InitDefaultEvent", &E::InitDefaultEvent)
        .Method("AddEvent", &E::AddEvent)
        .Method("InjectAnimationEvent", &E::InjectAnimationEvent)
        .Method("ClearAnimData", &E::ClearAnimData)
        .Method("ExcuteAnimEvent", &E::ExcuteAnimEvent)
        .Method("ExcudeAnimEventWhitParameter", &E::ExcudeAnimEventWhitParameter);
}

}  // namespace YarvGame::Actor
