#pragma once
// A plain development window, drawn by the immediate-mode pass, that asks whether bundle updates are to
// be used. The module root shows it on its own object in the download mode that asks; pressing a
// button calls that button's action and closes the window.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/ImmediateGui.h"

namespace YarvGame::AssetBundleModule {

class ChangeDownloadModeGUI : public engine::Component, public engine::IGuiDrawer {
public:
    ChangeDownloadModeGUI();

    // Makes this window the bundle module's download-mode chooser (its slot for a choice with the interface).
    static void InstallChooser();

    std::optional<engine::GuiStyle> title_style, content_style, btn_style;
    engine::Rect area;
    engine::Rect lab_rect{50, 50, 400, 100};
    engine::Rect btn_ok_rect{50, 150, 100, 30};
    engine::Rect btn_cancel_rect{350, 150, 100, 30};
    std::function<void()> ok_action, cancel_action;
    bool is_show = false;
    bool can_cancel = true;
    std::string exra_tips;

    void SetAction(std::function<void()> ok, std::function<void()> cancel, bool canCancel);
    void Close();

    void OnGUI() override;
    void OnEnable() override { engine::Gui::AddDrawer(this); }
    void OnDisable() override { engine::Gui::RemoveDrawer(this); }
    void OnDestroy() override { engine::Gui::RemoveDrawer(this); }
    std::unique_ptr<engine::Component> Clone() const override { return nullptr; }

private:
    void DrawContents();
};

}  // namespace YarvGame::AssetBundleModule
