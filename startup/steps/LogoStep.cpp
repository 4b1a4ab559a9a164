/*
 * Loads the logo list, puts the built-in panel on screen and hands its controller the list and the
 * callbacks. Start leads to ShowLogoUI, and from there the step ends through the guarded end
 * callback; if the list or the panel cannot be had, Fail ends it instead.
 */
#include "startup/steps/LogoStep.h"

#include <exception>
#include <string>
#include <utility>

#include "assets/resource/BundleConfigLoader.h"
#include "assets/resource/ResourceModule.h"
#include "engine/common/Exceptions.h"
#include "engine/common/Format.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "foundation/json/JsonManager.h"
#include "startup/framework/StartUpErrorCode.h"

namespace YarvGame::StartUp {

YARV_JSON_RECORD(LogoConfig, id, logo_type, copy_right, logo_bg, time, asset)

void SubStepShowLogo::Start() {
    StartUpSubStep::Start();
    engine::Log::Info("[Login.Step1]第一步，显示logo开始" + std::string(90, '-'));
    engine::Log::Info("[Login.Step1]读取logo配置");
    std::vector<LogoConfig> configs;
    try {
        configs = BundleConfigLoader::LoadBundleConfig<std::vector<LogoConfig>>(kConfigFile);
    } catch (const std::exception& e) {
        Fail(engine::DescribeException(e));
        return;
    }
    // The result is not needed here: on false, ShowLogoUI has already gone through Fail and ended
    // the step.
    ShowLogoUI(std::move(configs));
}

bool SubStepShowLogo::ShowLogoUI(std::vector<LogoConfig> configs) {
    UI_Logo_Ctrl* ctrl = nullptr;
    try {
        auto* prefab = ResourceModule::LoadFromLocalRes<engine::SceneObject>(UI_Logo_Ctrl::kPanelPath);
        if (!prefab) throw engine::InvalidOperationException(std::string("no built-in ") + UI_Logo_Ctrl::kPanelPath);
        engine::SceneObject* panel = engine::Instantiate(prefab);
        panel_ = panel;
        ctrl = panel->GetComponent<UI_Logo_Ctrl>();
        if (!ctrl) {
            // The instance is already in the scene at this point, so it is removed before the
            // throw; otherwise a panel that nothing drives would stay on screen.
            engine::Destroy(panel);
            throw engine::InvalidOperationException(std::string(UI_Logo_Ctrl::kPanelPath) + " has no UI_Logo_Ctrl");
        }
    } catch (const std::exception& e) {
        Fail(engine::DescribeException(e));
        return false;
    }
    // The closure gets its own handle, so the end of the sequence destroys the panel it was
    // started with, whatever panel_ refers to by then.
    engine::Handle<engine::SceneObject> panel = panel_;
    auto over = Guard<>([this, panel] {
        // After the module's teardown neither the panel nor the step is touched.
        if (hasDestroy) return;
        if (engine::SceneObject* o = panel.Get()) engine::Destroy(o);
        FinishAndPause();
    });
    // A copy goes into the lambda, so reporting a logo does not reach back into this sub-step; an
    // unset callback is skipped.
    ShowOneLogoCallBack forward = showOneLogoCallBack;
    ctrl->StartLogoUI(
        std::move(configs), over,
        [forward](int32_t id) {
            if (forward) forward(id);
        },
        alignBGCallBack, customWaitCallBack);
    return true;
}

void SubStepShowLogo::Fail(const std::string& cause) {
    engine::Log::Error(engine::Format("{0},错误码：{1}", "[Login.Step1]显示logo错误，原因：" + cause,
                                      StartUpErrorCode::LOGO_LOAD_ERROR));
    // Without logos start-up goes on: a blank screen that never moves helps nobody.
    FinishAndPause();
}

}  // namespace YarvGame::StartUp
