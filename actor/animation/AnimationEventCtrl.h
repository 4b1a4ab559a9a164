#pragma once
// Animation events injected at run time into the clips of an actor's override animator controller; when one
// fires on the model, the script function handed over is called with the actor's battle id.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/script/LuaState.h"

namespace YarvGame::Actor {

struct AnimEventData {
    float injectEventPosition = 1.0f;  // a share of the clip's length
    std::string clipKey;               // the base clip's name
    std::string functionName;
    int32_t intParameter = 0;
    float floatParameter = 0.0f;
    engine::Handle<engine::AnimationClip> clip;  // the override clip that received the event
};

class AnimationEventCtrl : public engine::Component, public engine::IAnimationEventReceiver {
public:
    std::vector<AnimEventData> animEventDatas;
    engine::LuaFunction animLuaFunc;
    int32_t battleId = 0;
    engine::Handle<engine::Animator> animatorCom;

    void SetAnimationCipCallBack(engine::LuaFunction function) { animLuaFunc = std::move(function); }
    void InitDefaultEvent();
    void AddEvent(const std::string& functionName, const std::string& clipKey, float position, float floatParameter,
                  int32_t intParameter);
    void InjectAnimationEvent(engine::Animator* animator, int32_t battleId, engine::LuaFunction callBack);
    // True when either is missing, or the clip already has an event of the data's function.
    static bool CheckIsRegisterEvent(const AnimEventData* data, const engine::AnimationClip* clip);
    void ClearAnimData();

    void ExcuteAnimEvent();
    void ExcudeAnimEventWhitParameter(int32_t i, float f);
    bool ReceiveAnimationEvent(const engine::AnimationEvent& event) override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AnimationEventCtrl>(*this); }
};

// A component type kept for the models that carry it; it does nothing.
class AudioCtrl : public engine::Component {
public:
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<AudioCtrl>(*this); }
};

}  // namespace YarvGame::Actor
