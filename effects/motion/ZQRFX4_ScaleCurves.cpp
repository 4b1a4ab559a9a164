/*
 * Samples a curve by elapsed time on each update and writes the result to the node's scale and the
 * projector's size. Awake captures the starting scale and OnEnable restarts the clock.
 */
#include "effects/motion/ZQRFX4_ScaleCurves.h"

#include "engine/core/SceneObject.h"
#include "engine/time/Time.h"

namespace YarvGame::Effects {

void ZQRFX4_ScaleCurves::Awake() {
    t = transform();
    // Read before the next line zeroes it, or every later scale would be zero.
    startScale = transform()->localScale();
    transform()->SetLocalScale(glm::vec3(0.0f));
    proj = sceneObject()->GetComponent<engine::Projector>();
}

void ZQRFX4_ScaleCurves::OnEnable() {
    startTime = engine::Time::time();
    canUpdate = true;
    if (engine::Transform* tr = t.Get()) tr->SetLocalScale(glm::vec3(0.0f));
}

void ZQRFX4_ScaleCurves::Update() {
    const float now = engine::Time::time();
    const float elapsed = now - startTime;
    if (canUpdate) {
        // A curve of no length stands at its end rather than dividing by zero.
        const float at = GraphTimeMultiplier > 0.0f ? elapsed / GraphTimeMultiplier : 1.0f;
        const float a = FloatCurve.Evaluate(at) * GraphIntensityMultiplier;
        if (engine::Transform* tr = t.Get()) tr->SetLocalScale(a * startScale);
        if (engine::Projector* p = proj.Get()) p->orthographicSize = a;
    }
    // Tested after drawing, so the end is still applied: length 2 at 2.1 seconds samples 1.05,
    // then stops or restarts.
    if (elapsed >= GraphTimeMultiplier) {
        if (IsLoop)
            startTime = now;
        else
            canUpdate = false;
    }
}

}  // namespace YarvGame::Effects
