#pragma once
// Grows an effect (and the size of a projector on it) along a curve from the moment it is enabled, once
// or over and over.

#include <memory>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/maths/Curve.h"
#include "engine/render/Projector.h"

namespace YarvGame::Effects {

class ZQRFX4_ScaleCurves : public engine::Component {
public:
    engine::AnimationCurve FloatCurve = engine::AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
    // The curve's length in seconds.
    float GraphTimeMultiplier = 1.0f;
    float GraphIntensityMultiplier = 1.0f;
    bool IsLoop = false;

    bool canUpdate = false;
    float startTime = 0.0f;
    engine::Handle<engine::Transform> t;
    engine::Handle<engine::Projector> proj;
    glm::vec3 startScale{1.0f};

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ZQRFX4_ScaleCurves>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        t = remap(t);
        proj = remap(proj);
    }
};

}  // namespace YarvGame::Effects
