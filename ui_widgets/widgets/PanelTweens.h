#pragma once
// A panel's enter and leave animation: its children (or its own node) fly in from outside along the
// direction from the panel's centre and fly out again, or fade in and out; a callback follows after the
// animation time. A marker on a child leaves it out or gives it its own distance.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/Tween.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "ui/root/UiServices.h"

namespace YarvGame::UI {

enum class AnimTarget : int32_t { ChildAnim = 0, SelfAnim = 1 };
enum class UIAnimType : int32_t { TranslateAnim = 0, AlphaAnim = 1 };
enum class AnimState : int32_t { Enter = 0, Leave = 1 };

class UIAnimationElement : public engine::Component {
public:
    bool IgnoreAnim = false;
    float DistanceFactor = 0.5f;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIAnimationElement>(*this); }
};

class UIAnimationTween : public engine::Component, public YarvGame::IPanelTween {
public:
    static constexpr int32_t DISTANCE = 400;
    AnimTarget AnimationTarget = AnimTarget::ChildAnim;
    UIAnimType AnimationType = UIAnimType::TranslateAnim;
    float AnimTime = 0.5f;
    float DistanceFactor = 0.5f;
    bool AutoPlay = true;
    bool isInit = false;
    std::vector<std::shared_ptr<engine::ITween>> tweenList;
    std::unordered_map<int32_t, glm::vec3> originPosDic;
    AnimState animState = AnimState::Enter;

    UIAnimationTween() = default;
    UIAnimationTween(const UIAnimationTween& other);

    void Init() override;
    void SetRecord(bool refresh);
    float PlayEnterAnim(std::function<void()> callback);
    float PlayLeaveAnim(std::function<void()> callback);
    void StopAnim(bool bringToCompletion);
    void ForceStop(bool bringToComplete);
    void StopCallback();

    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<UIAnimationTween>(*this); }

private:
    void Play(std::function<void()> callback);
    void Animate(engine::Transform& node);
    void Fly(engine::Transform& node);
    void Fade(engine::Transform& node);
    bool Skipped(engine::Transform& node) const;
    template <class F>
    void ForEachNode(F&& f);

    engine::RoutineHandle callback_;
};

}  // namespace YarvGame::UI
