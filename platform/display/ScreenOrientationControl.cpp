/*
 * Turns the display to the other landscape side when the device's acceleration along y is high
 * enough. GetInst creates the single component on demand, SetConfig tunes it, and Update polls the
 * sensor at intervals measured on the real-time clock, so game time scaling has no effect on it.
 */
#include "platform/display/ScreenOrientationControl.h"

#include "engine/input/Input.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"
#include "foundation/sceneutil/MyComponentCtrl.h"

namespace YarvGame::Device {

namespace {

// The instance; empty again once its object is destroyed.
engine::Handle<ScreenOrientationControl>& m_instance() {
    static engine::Handle<ScreenOrientationControl> instance;
    return instance;
}

float Now() { return static_cast<float>(engine::Time::realtimeSinceStartup()); }

}  // namespace

ScreenOrientationControl* ScreenOrientationControl::GetInst(engine::SceneObject* root) {
    // `root` matters only when a component has to be attached; while the instance lives, later
    // calls ignore it.
    if (!m_instance())
        m_instance() = SceneUtil::MyComponentCtrl::Attach<ScreenOrientationControl>(kName, false, root, true, true);
    return m_instance().Get();
}

void ScreenOrientationControl::SetConfig(bool iEnable, float fCheckOffTime, float fSensitivity) {
    m_iEnable = iEnable;
    m_fLastCheckOffsetTime = fCheckOffTime;
    m_fAaccelerationSensitivity = fSensitivity;
    m_fLastCheckTime = Now();
}

// Counting from now makes the first check wait a full interval.
void ScreenOrientationControl::Start() { m_fLastCheckTime = Now(); }

void ScreenOrientationControl::Update() {
    if (!m_iEnable) return;
    const float now = Now();
    if (!(now - m_fLastCheckTime > m_fLastCheckOffsetTime)) return;
    // Stored before the reading is judged, so a reading that causes no flip also waits out the
    // next interval.
    m_fLastCheckTime = now;
    // The threshold itself does not flip: at 0.5, a reading of 0.5 is ignored and 0.6 acts.
    if (engine::Input::acceleration().y <= m_fAaccelerationSensitivity) return;
    // Any orientation other than LandscapeLeft, portrait included, goes to LandscapeLeft.
    engine::Screen::SetOrientation(engine::Screen::orientation() == engine::ScreenOrientation::LandscapeLeft
                                       ? engine::ScreenOrientation::LandscapeRight
                                       : engine::ScreenOrientation::LandscapeLeft);
}

YARV_LUA_PUBLISH(ScreenOrientationControl) {
    using S = ScreenOrientationControl;
    engine::LuaClass<S>("ScreenOrientationControl")
        .Field("m_fLastCheckTime", &S::m_fLastCheckTime)
        .Field("m_fLastCheckOffsetTime", &S::m_fLastCheckOffsetTime)
        .Field("m_fAaccelerationSensitivity", &S::m_fAaccelerationSensitivity)
        .Field("m_iEnable", &S::m_iEnable)
        .Static("GetInst", &S::GetInst)
        .Method("SetConfig", &S::SetConfig);
}

}  // namespace YarvGame::Device
