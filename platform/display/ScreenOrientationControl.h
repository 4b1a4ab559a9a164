#pragma once
// Flips the screen between the two landscape orientations when the accelerometer shows the device turned
// over: at most once per check interval of real time, when the reading's y exceeds the sensitivity. One
// instance, kept across scene loads. Main thread only.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame::Device {

class ScreenOrientationControl : public engine::Component {
public:
    static constexpr const char* kName = "ScreenOrientationControl";

    // Real time of the last check, seconds between checks, the acceleration that flips.
    float m_fLastCheckTime = 0;
    float m_fLastCheckOffsetTime = 1;
    float m_fAaccelerationSensitivity = 0.5f;
    bool m_iEnable = true;

    // The instance: on first call put on `root`, or on a new object of the control's name.
    static ScreenOrientationControl* GetInst(engine::SceneObject* root = nullptr);
    // Stores the settings and starts the check interval afresh.
    void SetConfig(bool iEnable, float fCheckOffTime, float fSensitivity);

    void Start() override;
    void Update() override;
    std::unique_ptr<engine::Component> Clone() const override {
        return std::make_unique<ScreenOrientationControl>(*this);
    }
};

}  // namespace YarvGame::Device
