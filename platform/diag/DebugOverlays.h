#pragma once
// Developer overlays drawn in the immediate-mode pass: a frame-rate label and the download and heartbeat
// overlay the scripts switch on. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/ImmediateGui.h"

namespace YarvGame::Device {

class FPSOnGUI : public engine::Component, public engine::IGuiDrawer {
public:
    float updateInterval = 1;
    float accumulated = 0;
    float frames = 0;
    float timeRemaining = 0;
    // What shows until the first interval ends.
    float fps = 15;
    float lastSample = 0;

    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnEnable() override { engine::Gui::AddDrawer(this); }
    void OnDisable() override { engine::Gui::RemoveDrawer(this); }
    void OnDestroy() override { engine::Gui::RemoveDrawer(this); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<FPSOnGUI>(*this); }
};

class GMDebugShowInfo : public engine::Component, public engine::IGuiDrawer {
public:
    static inline bool enableDebug = false;
    float internalFrame = 5;
    int32_t maxShowCount = 10;
    float width = 600;
    static inline std::vector<std::string> downloadSettingInfo;

    static void ShowDownloadLog(bool isShow) { enableDebug = isShow; }
    // Null or empty leaves the list as it was; otherwise it becomes the parts between "#" (empty ones too).
    static void SetDownloadSetting(const std::optional<std::string>& info);
    static std::string GetSpeedText(float speed);

    // Reads the bundle updater's log and speed and the connection's heartbeat delay, and draws them.
    void OnGUI() override;
    // The overlay for these figures (inside a GUI pass).
    void DrawOverlay(const std::vector<std::string>& log, float speed, uint64_t heartBeatDelayMs);
    void OnEnable() override { engine::Gui::AddDrawer(this); }
    void OnDisable() override { engine::Gui::RemoveDrawer(this); }
    void OnDestroy() override { engine::Gui::RemoveDrawer(this); }
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<GMDebugShowInfo>(*this); }

    // Back to the defaults (tests).
    static void Reset() {
        enableDebug = false;
        downloadSettingInfo.clear();
    }
};

}  // namespace YarvGame::Device
