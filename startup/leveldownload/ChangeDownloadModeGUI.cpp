/*
 * Asks the user whether to use bundle updates, in a small window that lives on a host scene
 * object. InstallChooser fills the bundle manager's chooser slot; a call through that slot adds
 * the component and passes both actions to SetAction, which makes the window visible. OnGUI then
 * draws it until a button runs its action and Close destroys the host object.
 */
#include "startup/leveldownload/ChangeDownloadModeGUI.h"

#include "assets/bundle/AssetBundleManager.h"

#include "engine/core/World.h"
#include "engine/ui/Screen.h"

namespace YarvGame::AssetBundleModule {

void ChangeDownloadModeGUI::InstallChooser() {
    AssetBundleManager::ShowDownloadModeChooser.Fill(
        [](engine::SceneObject& host, std::function<void()> onOk, std::function<void()> onCancel, bool canCancel) {
            auto* chooser = host.AddComponent<ChangeDownloadModeGUI>();
            if (chooser) chooser->SetAction(std::move(onOk), std::move(onCancel), canCancel);
        });
}

ChangeDownloadModeGUI::ChangeDownloadModeGUI() {
    // Centres the 500 by 200 window: a 1280 by 720 screen gives x 640 - 250 = 390 and y 360 - 100
    // = 260.
    area = {float(engine::Screen::width() / 2 - 250), float(engine::Screen::height() / 2 - 100), 500, 200};
}

void ChangeDownloadModeGUI::SetAction(std::function<void()> ok, std::function<void()> cancel, bool canCancel) {
    is_show = true;
    ok_action = std::move(ok);
    cancel_action = std::move(cancel);
    can_cancel = canCancel;
    if (!canCancel) {
        // Without a cancel button, OK moves to the middle: 200 plus half its width of 100 is 250,
        // half the window's 500.
        btn_ok_rect = {200, 150, 100, 30};
        exra_tips = "（资源信息不完整，必须要更新！！！）";
    }
}

void ChangeDownloadModeGUI::Close() {
    is_show = false;
    // Takes the whole scene object with it, so the host must carry nothing that has to outlive the
    // window.
    engine::Destroy(sceneObject());
}

void ChangeDownloadModeGUI::OnGUI() {
    if (!is_show) return;
    // The three styles are set together at the first draw, so testing one covers the dereferences
    // here and in DrawContents.
    if (!title_style) {
        auto sized = [](engine::GuiStyle style, int32_t size) {
            style.fontSize = size;
            return style;
        };
        title_style = sized(engine::Gui::WindowStyle(), 26);
        content_style = sized(engine::Gui::LabelStyle(), 24);
        btn_style = sized(engine::Gui::ButtonStyle(), 22);
    }
    // Keeping the returned rectangle is what lets a drag last into the next frame.
    area = engine::Gui::Window(
        0, area, [this](int) { DrawContents(); }, "下载模式选择", *title_style);
}

void ChangeDownloadModeGUI::DrawContents() {
    engine::Gui::Label(lab_rect, "是否需要启用ab包更新模式" + exra_tips, *content_style);
    if (engine::Gui::Button(btn_ok_rect, "确定", *btn_style)) {
        if (ok_action) ok_action();
        Close();
    }
    if (can_cancel && engine::Gui::Button(btn_cancel_rect, "取消", *btn_style)) {
        if (cancel_action) cancel_action();
        Close();
    }
    engine::Gui::DragWindow();
}

}  // namespace YarvGame::AssetBundleModule
