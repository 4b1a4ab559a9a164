#pragma once
// An icon effect the scripts play: it holds in place with a hold effect, flies along a curve to a target
// node with a move effect, flashes there with a highlight effect, then hides and goes back where it
// started. Hiding it from outside ends a play at its next step.

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/anim/Tween.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/routine/Routine.h"

namespace YarvGame::Effects {

class EffectPlayer : public engine::Component {
public:
    static constexpr size_t kPathPoints = 20;

    engine::Handle<engine::SceneObject> holdEffect;
    engine::Handle<engine::SceneObject> moveEffect;
    engine::Handle<engine::SceneObject> highlightEffect;
    // The curve's control node and its end.
    engine::Handle<engine::Transform> intervalTrans;
    engine::Handle<engine::Transform> toTrans;
    float highlightTime = 0.5f;

    // The world position when created; the path is fixed then too.
    glm::vec3 originPos{0.0f};
    std::vector<glm::vec3> points;
    bool isPlayFinish = false;
    bool isHideByOthers = false;

    void Awake() override;
    void OnDisable() override;

    // x, y and z are taken and not used: the path was fixed when the component was created.
    void PlayEffect(float x, float y, float z, float playTime, float delayTime, float highTime);
    static glm::vec3 CalculateCubicBezierPoint(float t, glm::vec3 p0, glm::vec3 p1, glm::vec3 p2);

    EffectPlayer() = default;
    // A copy starts idle, with its own path built when it is created.
    EffectPlayer(const EffectPlayer& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<EffectPlayer>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    void HideAll();
    void MoveBackUnlessAtOrigin();
    engine::Routine Hold(float playTime, float delayTime);
    void Fly(size_t segment, float segmentTime);
    void Highlight();

    engine::RoutineHandle hold_;
    std::shared_ptr<engine::ITween> flight_;
};

}  // namespace YarvGame::Effects
