#pragma once
// The animated camera offset of a map scene: configurations placed in the scene ease the offset of
// the component on the map root to their values while they are enabled and back to zero when they
// are disabled; the map camera adds the offset to its target.

#include <string>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/maths/Curve.h"

namespace YarvGame {

class MapCameraOffsetConfig;

class MapCameraOffsetComponent : public engine::Component {
public:
    glm::vec3 _offset{0.0f};
    bool OffsetOver = false;
    float timer = 0.0f;
    float prevOffset = 0.0f;
    float begin = 0.0f;
    float end = 0.0f;
    float prevOffset_y = 0.0f;
    float begin_y = 0.0f;
    float end_y = 0.0f;

    // The configuration whose values and timing are in use.
    MapCameraOffsetConfig* OffsetConfig() const;
    const glm::vec3& Offset() const { return _offset; }
    // Stopped, without a configuration, or at the end of its time.
    bool Complete() const;
    void RegisterConfig(MapCameraOffsetConfig* config);
    void Enter();
    void Leave();
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<MapCameraOffsetComponent>(*this);
    }
    void RemapReferences(const engine::ObjectRemap& remap) override { offsetConfig_ = remap(offsetConfig_); }

private:
    // Held as a component: the configuration type is declared below.
    engine::Handle<engine::Component> offsetConfig_;
};

class MapCameraOffsetConfig : public engine::Component {
public:
    bool Spot = true;
    float SpotTime = 0.5f;
    float offset = 50.0f;
    float offset_y = 0.0f;
    engine::AnimationCurve AnimCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    float time = 0.5f;
    std::string path = "WorldMap_Root";
    engine::Handle<MapCameraOffsetComponent> comp;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<MapCameraOffsetConfig>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { comp = remap(comp); }
};

}  // namespace YarvGame
