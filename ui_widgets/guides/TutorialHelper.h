#pragma once
// The native side of the tutorial panel: it finds the control the player must use next, keeps a proxy
// rectangle over it, points the darkening layer's hole at it and hands the player's gesture on to it.
// The tutorial steps themselves are scripts that drive these members.

#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mesh.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "ui_widgets/widgets/HollowOutMask.h"

namespace YarvGame::UI {

enum class ElementSide {
    Top = 0,
    RightTop = 1,
    Right = 2,
    RightBottom = 3,
    Bottom = 4,
    LeftBottom = 5,
    Left = 6,
    LeftTop = 7
};

// Re-sends the gesture the panel's touch catcher received to the armed target, once per arming unless
// told to keep forwarding.
class EventForward : public engine::Component,
                     public engine::IPointerClickHandler,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
public:
    enum class ForwardType { Click = 0, LongClick = 1, LongPress = 2, Drag = 3 };

    engine::Handle<engine::SceneObject> Target;
    std::function<void()> SuccessAction;
    ForwardType EventType = ForwardType::Click;
    bool AlwaydForward = false;
    float PressTime = 0.35f;

    void OnPointerClick(const engine::PointerEventData& data) override;
    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;
    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<EventForward>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { Target = remap(Target); }

private:
    void Succeed();
    float _beginTime = 0.0f;
};

// A full-screen dark layer with a circular hole ("_Center", "_Radius" of its image's material) that
// closes from the whole screen down to the target; touches inside the target fall through when asked.
class TutorialCircle : public engine::Component, public engine::ICanvasRaycastFilter {
public:
    engine::Handle<engine::RectTransform> _targetRect;
    bool IsHollowEvent = false;
    // 0 or less: the hole is as large as the target needs.
    float MaxRadius = 200.0f;
    float AnimTime = 0.3f;

    void FocusTarget();
    void RefreshCenter();
    void HideCirlce();
    float radius() const { return _radius; }
    float currentRadius() const { return _curRadius; }

    void Awake() override;
    bool IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TutorialCircle>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { _targetRect = remap(_targetRect); }

private:
    static engine::Routine Close(engine::Handle<TutorialCircle> self);
    void EndClosing();
    bool TargetScaleIsZero() const;
    engine::RectTransform* CanvasRect() const;
    glm::vec2 ToCanvas(const engine::RectTransform& canvas, const glm::vec3& world) const;

    glm::vec3 _corners[4]{};
    float _radius = 0.0f;
    engine::Handle<engine::Material> _mat;
    float _curRadius = 0.0f;
    float _aniVelocity = 0.0f;
    engine::RoutineHandle closing_;
    // Whether the running animation took pass-through away (it gives it back when it ends or is replaced).
    bool heldHollow_ = false;
};

class TutorialHelper : public engine::Component {
public:
    engine::LuaFunction FindAction;
    engine::LuaFunction AnyClickAction;
    engine::LuaFunction EventAction;
    std::string m_targetPath;
    engine::Handle<engine::RectTransform> m_transProxy;
    engine::LuaFunction OnProxyUpdate;
    engine::Handle<engine::RectTransform> m_transBlock;
    engine::Handle<HollowOutMask> m_hollowMask;
    engine::Handle<EventForward> m_forward;
    engine::Handle<TutorialCircle> Circle;

    // The smallest proxy, so that a tiny control still gets a hole a finger can hit.
    static constexpr float kMinProxySize = 25.0f;

    void FindSceneObject(const std::string& path, float waitTime, float timeout, bool ignoreActive = false);
    void Wait(float seconds, engine::LuaFunction fun);
    void SetTarget(engine::RectTransform* rectTrans, bool hollowEvent);
    void FocusTarget();
    void ReleaseFollow();
    void ForwardEvent(engine::SceneObject* dst, int eventType, bool alwaysForward = false);
    void CoypBatch(const std::vector<std::string>& paths, engine::Transform* parent);
    static glm::vec3 GetBoundsOffset(const engine::Bounds& bounds, ElementSide side, float extraX, float extraY);

    bool isSearching() const { return search_.IsRunning(); }
    bool is2D() const { return m_is2D; }

    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<TutorialHelper>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    static engine::Routine Search(engine::Handle<TutorialHelper> self, std::string path, float waitTime, float timeout,
                                  bool ignoreActive);
    static engine::Routine WaitThenCall(float seconds, engine::LuaFunction fun);
    // True (after reporting) once the search has run out of time.
    bool TimeoutStep(float& timeout);
    // Where searches and waits run: the game manager outlives the panel's activity.
    engine::Component* RoutineHost();
    void MatchProxy();
    void Match2D(engine::RectTransform& panel, engine::RectTransform& proxy, const engine::RectTransform& target);
    void Match3D(engine::RectTransform& panel, engine::RectTransform& proxy, const engine::RectTransform& target);
    void Report(engine::SceneObject* found);

    engine::RoutineHandle search_;
    engine::Handle<engine::Component> searchHost_;
    bool m_is2D = false;
    glm::vec3 corners[4]{};
    engine::Handle<engine::RectTransform> m_followTarget;
    bool m_needFollow = false;
    bool hasPause = false;
    bool m_detect = false;
};

}  // namespace YarvGame::UI
