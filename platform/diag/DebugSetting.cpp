/*
 * Runs the in-game debug panel: its controls change render scale, MSAA and the profiler's check
 * view, and a text page of device and profiler figures is rebuilt about once a second. OnEnable
 * prepares the toggles, canvas and profiler data, and OnDisable clears or restores what it can;
 * the slider and dropdown listeners instead last from Start to OnDestroy. OnClickDebugSetting
 * saves the pipeline's render scale and sample count on opening and writes them back on closing. A
 * separate immediate-mode button shows or hides the whole canvas.
 */
#include "platform/diag/DebugSetting.h"

#include <cmath>

#include "engine/common/Format.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderPipeline.h"
#include "engine/time/Time.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Screen.h"
#include "platform/device/DeviceTool.h"
#include "platform/profiler/DMProfiler.h"

namespace YarvGame::Device {

namespace {

// Counts other than 2, 4 and 8 read as "Disabled", 1 among them.
const char* MsaaName(int32_t samples) {
    switch (samples) {
        case 2: return "_2x";
        case 4: return "_4x";
        case 8: return "_8x";
        default: return "Disabled";
    }
}

const char* CameraTypeName(engine::CameraType type) {
    switch (type) {
        case engine::CameraType::Game: return "Game";
        case engine::CameraType::SceneView: return "SceneView";
        case engine::CameraType::Preview: return "Preview";
        case engine::CameraType::VR: return "VR";
        case engine::CameraType::Reflection: return "Reflection";
    }
    // Reached only by a value outside the listed types, which then shows as empty brackets on the
    // page.
    return "";
}

}  // namespace

// Copies the control references and settings but leaves out the listener ids, saved values and
// timer. The ids stand for subscriptions the original made; a copy holding them could remove
// listeners it never added. A new member that a clone should keep must be added to this list by
// hand.
DebugSetting::DebugSetting(const DebugSetting& other)
    : Component(other),
      renderScaleText(other.renderScaleText),
      renderScaleSlider(other.renderScaleSlider),
      mainText(other.mainText),
      dropdown(other.dropdown),
      checkViewBtn(other.checkViewBtn),
      MSAABtn(other.MSAABtn),
      toggleScene(other.toggleScene),
      toggleCharacter(other.toggleCharacter),
      toggleEffect(other.toggleEffect),
      toggle3DUI(other.toggle3DUI),
      debugPanel(other.debugPanel),
      profilerGUI(other.profilerGUI),
      canvas(other.canvas),
      showDebugUI(other.showDebugUI) {}

// The same click opens and closes the panel. Opening records the pipeline's values and shows them
// in the controls; closing discards whatever the controls changed in between.
void DebugSetting::OnClickDebugSetting() {
    isShowDebug = !isShowDebug;
    if (engine::SceneObject* panel = debugPanel.Get()) panel->SetActive(isShowDebug);
    engine::RenderPipelineAsset& asset = engine::RenderPipelineAsset::Current();
    if (isShowDebug) {
        // Remembered before the slider moves, as the slider's own change writes the asset.
        originalRenderScale = asset.renderScale;
        originalMSAAQuality = asset.msaaSampleCount;
        if (engine::Slider* slider = renderScaleSlider.Get()) slider->SetValue(originalRenderScale);
        // Turns a sample count into a dropdown index by its power of two: 1 gives 0, 4 gives 2 and
        // 8 gives 3. The max keeps a count of 0 or less away from the logarithm, which has no
        // finite value there.
        if (engine::Dropdown* msaa = MSAABtn.Get())
            msaa->SetValue(static_cast<int32_t>(std::log2(static_cast<double>(std::max(originalMSAAQuality, 1)))));
    } else {
        asset.renderScale = originalRenderScale;
        DMProfiler::UpdateMsaaCount(originalMSAAQuality);
    }
}

// The slider's own value wins over the argument, which counts only when the slider is gone.
void DebugSetting::OnRenderScaleSliderValueChange(float val) {
    engine::Slider* slider = renderScaleSlider.Get();
    engine::RenderPipelineAsset::Current().renderScale = slider ? slider->value() : val;
}

void DebugSetting::OncheckViewChange(int32_t select) { DMProfiler::checkViewType = select; }

// The reverse of the index worked out in OnClickDebugSetting: choice 3 gives 8 samples. The range
// checks come before the shift, so it never sees a negative or oversized count.
void DebugSetting::OnMSAAChange(int32_t select) {
    // 2 to the power of the choice; out-of-range choices end at the profiler's clamp.
    DMProfiler::UpdateMsaaCount(select <= 0 ? 1 : select >= 4 ? 16 : 1 << select);
}

void DebugSetting::OnEnable() {
    engine::Gui::AddDrawer(this);
    const std::array<engine::Toggle*, 4> toggles{toggleScene.Get(), toggleCharacter.Get(), toggleEffect.Get(),
                                                 toggle3DUI.Get()};
    const std::array<void (DebugSetting::*)(bool), 4> handlers{
        &DebugSetting::OnToggleScene, &DebugSetting::OnToggleCharacter, &DebugSetting::OnToggleEffect,
        &DebugSetting::OnToggle3DUI};
    // Drops listeners left from an earlier enable, so a toggle never calls its handler twice for
    // one change.
    UnsubscribeToggles();
    // Toggle, handler and listener id are matched by index alone. The order must stay the same in
    // both arrays here and in UnsubscribeToggles, or an id would be removed from the wrong toggle.
    for (size_t i = 0; i < toggles.size(); ++i) {
        if (!toggles[i]) continue;
        // Set before this component's listener is added, so switching the toggle on here does not
        // run its handler.
        toggles[i]->SetIsOn(true);
        toggleListeners_[i] =
            toggles[i]->onValueChanged.AddListener([this, h = handlers[i]](bool v) { (this->*h)(v); });
    }
    if (!canvas) {
        canvas = sceneObject()->GetComponent<engine::Canvas>();
        // A camera already assigned to the canvas is left alone, and so is the scale; the scale is
        // reset whenever the camera was missing, even if no object tagged GuiCamera is found.
        if (engine::Canvas* c = canvas.Get(); c && !c->worldCamera) {
            if (engine::SceneObject* gui = engine::SceneObject::FindWithTag("GuiCamera"))
                c->worldCamera = gui->GetComponent<engine::Camera>();
            transform()->SetLocalScale(glm::vec3(1.0f));
        }
    }
    // Built once per enable and reused as the head of each page.
    constText = engine::Format("设备型号：{0}", DeviceTool::DeviceModel());
    if (engine::Dropdown* view = checkViewBtn.Get()) DMProfiler::checkViewType = view->value();
    // Saved here and written back by OnDisable, so changes made to the dialog scale while this is
    // enabled do not outlast it.
    orginalDialogRTScale = DeviceTool::DialogRTScale;
    ProfilerLogic::data->Init();
    profilerGUI.Init();
}

// Clears earlier subscriptions first, so running it again still leaves one listener per control.
// The lambdas hold a bare this, which is why OnDestroy must remove them.
void DebugSetting::Start() {
    UnsubscribeControls();
    if (engine::Slider* slider = renderScaleSlider.Get())
        sliderListener_ = slider->onValueChanged.AddListener([this](float v) { OnRenderScaleSliderValueChange(v); });
    if (engine::Dropdown* view = checkViewBtn.Get())
        viewListener_ = view->onValueChanged.AddListener([this](int v) { OncheckViewChange(v); });
    if (engine::Dropdown* msaa = MSAABtn.Get())
        msaaListener_ = msaa->onValueChanged.AddListener([this](int v) { OnMSAAChange(v); });
}

void DebugSetting::OnDisable() {
    engine::Gui::RemoveDrawer(this);
    UnsubscribeToggles();
    // Keeps the flag in step with the panel hidden below, so the next click opens it again.
    isShowDebug = false;
    // The dropdown's listener is still attached here, as UnsubscribeControls runs only in Start
    // and OnDestroy.
    if (engine::Dropdown* view = checkViewBtn.Get()) view->SetValue(0);
    if (engine::SceneObject* panel = debugPanel.Get()) panel->SetActive(false);
    DeviceTool::DialogRTScale = orginalDialogRTScale;
    ProfilerLogic::Clear();
    dc = setPassNum = vertices = 0;
}

void DebugSetting::OnDestroy() {
    engine::Gui::RemoveDrawer(this);
    UnsubscribeToggles();
    UnsubscribeControls();
}

// An id of 0 means no subscription. Ids are zeroed even when the toggle is gone, so calling this
// repeatedly, as OnDisable followed by OnDestroy does, is harmless.
void DebugSetting::UnsubscribeToggles() {
    const std::array<engine::Toggle*, 4> toggles{toggleScene.Get(), toggleCharacter.Get(), toggleEffect.Get(),
                                                 toggle3DUI.Get()};
    for (size_t i = 0; i < toggles.size(); ++i) {
        if (toggles[i] && toggleListeners_[i]) toggles[i]->onValueChanged.RemoveListener(toggleListeners_[i]);
        toggleListeners_[i] = 0;
    }
}

void DebugSetting::UnsubscribeControls() {
    if (engine::Slider* slider = renderScaleSlider.Get(); slider && sliderListener_)
        slider->onValueChanged.RemoveListener(sliderListener_);
    if (engine::Dropdown* view = checkViewBtn.Get(); view && viewListener_)
        view->onValueChanged.RemoveListener(viewListener_);
    if (engine::Dropdown* msaa = MSAABtn.Get(); msaa && msaaListener_)
        msaa->onValueChanged.RemoveListener(msaaListener_);
    sliderListener_ = viewListener_ = msaaListener_ = 0;
}

void DebugSetting::Update() {
    // Unscaled time keeps the page refreshing while game time is slowed or paused.
    curTime += engine::Time::unscaledDeltaTime();
    if (curTime < 1.0f) return;
    // Any excess over the second is dropped: reaching 1.3 starts again from 0, so refreshes come
    // slightly less often than once a second.
    curTime = 0;
    if (engine::RichText* label = renderScaleText.Get()) {
        const float value = renderScaleSlider ? renderScaleSlider->value() : 0.0f;
        label->SetText(engine::Format("RenderScale:{0}", DMProfiler::Round2(value)));
    }
    newText = BuildPage();
    if (engine::RichText* page = mainText.Get()) page->SetText(newText);
    newText.clear();
}

// Starts with the device model and frame rate, then adds the section picked in the dropdown.
// Without a dropdown section 0 is used; a choice above 2 adds nothing.
std::string DebugSetting::BuildPage() {
    std::string page = constText;
    page += engine::Format("\nFPS：{0}", DMProfiler::FPS());
    switch (dropdown ? dropdown->value() : 0) {
        case 0: {
            page += engine::Format("\n当前分辨率：{0}*{1}", DeviceTool::RealWidth(), DeviceTool::RealHeight());
            page += engine::Format("\n当前RenderScale：{0}", DMProfiler::Round2(DMProfiler::RenderScale()));
            page += engine::Format("\nMSAA：{0}", MsaaName(engine::RenderPipelineAsset::Current().msaaSampleCount));
            for (const CameraProfileData& d : DMProfiler::cameraProfileDatas) {
                const char* name = CameraTypeName(d.cameraType);
                page +=
                    engine::Format("\n({0})全部/无效光照片段数：{1}/{2}", name, d.fragmentsCount, d.unUseFragmentCount);
                page += engine::Format("\n({0})全部/无效光照比率：{1}/{2}", name, d.urpLightRatio, d.unUseLightRatio);
            }
            const int32_t lights = DMProfiler::visibleLightNum;
            // The higher limit is tested first: 9 lights show large and red, 7 and 8 yellow, 6 or
            // fewer green.
            if (lights > 8)
                page += engine::Format("\n同屏光源数量：<color=red><size=50>{0}</size></color>", lights);
            else if (lights > 6)
                page += engine::Format("\n同屏光源数量：<color=yellow>{0}</color>", lights);
            else
                page += engine::Format("\n同屏光源数量：<color=green>{0}</color>", lights);
            break;
        }
        case 1: {
            // Script memory is added to both the used and the allocated total and also has its own
            // row, so adding the rows together would count it more than once.
            const float lua = DeviceTool::luaMemory;
            page += engine::Format("\n设备内存：{0}", DMProfiler::Round2(DeviceTool::DeviceMemory()));
            page += engine::Format("\n当前使用内存MB：{0}", DMProfiler::Round2(DMProfiler::TotalUsedMemory() + lua));
            page += engine::Format("\n申请的总内存MB：{0}", DMProfiler::Round2(DMProfiler::TotalAllocMemory() + lua));
            page += engine::Format("\nMono当前使用MB：{0}", DMProfiler::Round2(DMProfiler::MonoUsedMemory()));
            page += engine::Format("\nMono申请总量MB：{0}", DMProfiler::Round2(DMProfiler::MonoAllocMemory()));
            page += engine::Format("\nLua内存：{0}", DMProfiler::Round2(lua));
            page += engine::Format("\n当前内存级别：{0}", DeviceTool::curLowMemoryLevel.value_or(""));
            break;
        }
        case 2: {
            // Runs only when this section is built, so the other sections do not trigger the power
            // calculation.
            DMProfiler::CalculatePower();
            page += engine::Format("\nSOC：{0}", DeviceTool::SocName());
            page += engine::Format("\nGPU：{0}", DeviceTool::GPUName());
            page += engine::Format("\n电池总容量(毫安)：{0}", DMProfiler::Capacity());
            page += engine::Format("\n电压(伏)：{0}", DMProfiler::Voltage());
            page += engine::Format("\n实时电流(毫安)：{0}", DMProfiler::Electricity());
            page += engine::Format("\n实时功率：{0}", DMProfiler::Wattage());
            page += engine::Format("\n满电能玩(小时)：{0}", DMProfiler::RemainTime());
            break;
        }
        default: break;
    }
    return page;
}

// Drawn outside the canvas, so the button stays reachable after it has hidden the canvas. The
// caption follows the canvas's actual state, while a click flips showDebugUI and applies that;
// without a canvas only the flag changes.
void DebugSetting::OnGUI() {
    engine::Canvas* c = canvas.Get();
    const bool shown = c && c->enabled();
    // Placed from the right edge: on a 1920 wide screen it spans 1620 to 1820.
    const engine::Rect rect{engine::Screen::width() - 300.0f, 200, 200, 80};
    if (engine::Gui::Button(rect, shown ? "隐藏调试UI" : "显示调试UI", engine::Gui::ButtonStyle())) {
        showDebugUI = !showDebugUI;
        if (c) c->SetEnabled(showDebugUI);
    }
}

}  // namespace YarvGame::Device
