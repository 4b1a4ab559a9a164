#pragma once
// A mask that darkens its whole rectangle except for a rectangular hole, which glides onto a target and
// then follows it; pointers pass through the hole only when asked to.

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mesh.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI {

class HollowOutMask : public engine::Graphic, public engine::ICanvasRaycastFilter {
public:
    bool IsHollowEvent = false;
    // The rectangle that is animated onto the target.
    engine::Handle<engine::RectTransform> m_Source;
    // Where a template names the source: a path below this object, resolved on wake when no source is set.
    std::string m_SourcePath;
    float AnimTime = 0.3f;

    void SetTarget(engine::RectTransform* target);
    engine::RectTransform* target() const { return m_Target.Get(); }
    glm::vec2 holeMin() const { return m_targetMin; }
    glm::vec2 holeMax() const { return m_targetMax; }

    void Awake() override;
    bool IsRaycastLocationValid(glm::vec2 screenPoint, const engine::Camera* eventCamera) override;
    void LateUpdate() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<HollowOutMask>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { m_Source = remap(m_Source); }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    void SetRect(const engine::RectTransform* rect);
    void ClearHole();
    static engine::Routine Approach(engine::Handle<HollowOutMask> self);

    engine::Handle<engine::RectTransform> m_Target;
    bool m_bAutoRefresh = false;
    glm::vec3 _aniPosVelocity{0.0f};
    glm::vec3 _aniSizeVelocity{0.0f};
    glm::vec2 m_targetMin{0.0f};
    glm::vec2 m_targetMax{0.0f};
    // What the target looked like when the hole last followed it.
    glm::vec3 followedPosition_{0.0f};
    glm::vec2 followedSize_{0.0f};
    glm::vec3 followedScale_{1.0f};
    engine::RoutineHandle approach_;
};

}  // namespace YarvGame::UI
