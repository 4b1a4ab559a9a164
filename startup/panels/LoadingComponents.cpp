/*
 * Raises the asset-loading budget while the loading screen is enabled and drives that screen's
 * script table, named after the scene object. OnEnable saves the two upload settings that
 * OnDisable puts back, so the calls must come in pairs.
 */
#include "startup/panels/LoadingComponents.h"

#include "engine/core/SceneObject.h"
#include "engine/io/Application.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Widgets.h"
#include "host/lua/Util.h"
#include "startup/panels/PanelServices.h"

namespace YarvGame::StartUp {

void UI_Loading_Update::OnEnable() {
    engine::Application::SetBackgroundLoadingPriority(engine::ThreadPriority::High);
    _oldTimeSlice = engine::Application::asyncUploadTimeSlice();
    _oldBufferSize = engine::Application::asyncUploadBufferSize();
    engine::Application::SetAsyncUploadTimeSlice(20);
    engine::Application::SetAsyncUploadBufferSize(40);
}

void UI_Loading_Update::Update() { LuaFramework::Util::CallMethod(sceneObject()->name(), "Update"); }

void UI_Loading_Update::OnDisable() {
    // The script closes while the raised settings still apply; they are put back afterwards.
    LuaFramework::Util::CallMethod(sceneObject()->name(), "Close");
    engine::Application::SetAsyncUploadTimeSlice(_oldTimeSlice);
    engine::Application::SetAsyncUploadBufferSize(_oldBufferSize);
    // Unlike the upload settings, the priority is not saved in OnEnable: it ends at Low whatever
    // it was before.
    engine::Application::SetBackgroundLoadingPriority(engine::ThreadPriority::Low);
}

void UILoginServerOption::OnServerOptionToggleClick() {
    auto* toggle = sceneObject() ? sceneObject()->GetComponent<engine::Toggle>() : nullptr;
    // A toggle that was just switched off stays silent.
    if (toggle && toggle->isOn()) PanelServices::PlaySound(201);
}

YARV_LUA_PUBLISH(UILoginServerOption) {
    engine::LuaClass<UILoginServerOption>("UILoginServerOption")
        .Method("OnServerOptionToggleClick", &UILoginServerOption::OnServerOptionToggleClick);
}

}  // namespace YarvGame::StartUp
