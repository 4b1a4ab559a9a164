#pragma once
// The debug panel on the "Debug" template's canvas: a render-scale slider, MSAA and overdraw-view selectors,
// four rendering toggles and a page of frame, resolution, memory, battery and light figures refreshed once a
// second, with an immediate-mode button that hides and shows the whole canvas. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "platform/diag/ProfilerLogic.h"

namespace YarvGame::Device {

class DebugSetting : public engine::Component, public engine::IGuiDrawer {
public:
    engine::Handle<engine::RichText> renderScaleText;
    engine::Handle<engine::Slider> renderScaleSlider;
    engine::Handle<engine::RichText> mainText;
    // Pages: 0 rendering, 1 memory, 2 battery.
    engine::Handle<engine::Dropdown> dropdown;
    // 0 none, 1 draw view, 2 over-light view.
    engine::Handle<engine::Dropdown> checkViewBtn;
    // 0 to 3 for 1 to 8 samples.
    engine::Handle<engine::Dropdown> MSAABtn;
    engine::Handle<engine::Toggle> toggleScene;
    engine::Handle<engine::Toggle> toggleCharacter;
    engine::Handle<engine::Toggle> toggleEffect;
    engine::Handle<engine::Toggle> toggle3DUI;
    engine::Handle<engine::SceneObject> debugPanel;
    ProfilerGUI profilerGUI;
    engine::Handle<engine::Canvas> canvas;
    std::string newText;
    std::string constText;
    float orginalDialogRTScale = 0;
    float originalRenderScale = 0;
    int32_t originalMSAAQuality = 0;
    float curTime = 0;
    bool showDebugUI = true;
    float dc = 0;
    float setPassNum = 0;
    float vertices = 0;
    bool isShowDebug = false;

    DebugSetting() = default;
    // A copy listens to nothing until it is enabled and started itself.
    DebugSetting(const DebugSetting& other);
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DebugSetting>(*this); }

    void OnClickDebugSetting();
    void OnRenderScaleSliderValueChange(float val);
    void OncheckViewChange(int32_t select);
    void OnMSAAChange(int32_t select);
    void OnToggleScene(bool flag) { ProfilerLogic::OnToggleScene(flag); }
    void OnToggleCharacter(bool flag) { ProfilerLogic::OnToggleCharacter(flag); }
    void OnToggleEffect(bool flag) { ProfilerLogic::OnToggleEffect(flag); }
    void OnToggle3DUI(bool flag) { ProfilerLogic::OnToggle3DUI(flag); }

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnGUI() override;

    // The page as it stands now (Update rebuilds it once a second).
    std::string BuildPage();

private:
    void UnsubscribeToggles();
    void UnsubscribeControls();

    std::array<uint32_t, 4> toggleListeners_{};
    uint32_t sliderListener_ = 0;
    uint32_t viewListener_ = 0;
    uint32_t msaaListener_ = 0;
};

}  // namespace YarvGame::Device
