/*
 * Draws two immediate-mode overlays: a frame-rate label averaged over an interval, and a panel
 * with download speed, download log, heartbeat delay and a list set by the scripts. FPSOnGUI
 * samples real time in Update and keeps the last finished mean for OnGUI to draw. GMDebugShowInfo
 * gathers its figures in OnGUI and hands them to DrawOverlay, which does the layout; its on switch
 * and settings list are static, so all instances share them.
 */
#include "platform/diag/DebugOverlays.h"

#include <algorithm>

#include "assets/download/AssetBundleUpdater.h"
#include "engine/common/Format.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Application.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/Screen.h"
#include "net/packet/Net.h"

namespace YarvGame::Device {

void FPSOnGUI::Start() {
    engine::DontDestroyOnLoad(sceneObject());
    timeRemaining = updateInterval;
    lastSample = static_cast<float>(engine::Time::realtimeSinceStartup());
}

void FPSOnGUI::Update() {
    // Set again on each update, so while this component runs it overrides a target frame rate
    // chosen elsewhere.
    engine::Application::SetTargetFrameRate(30);
    const float now = static_cast<float>(engine::Time::realtimeSinceStartup());
    const float dt = now - lastSample;
    // A frame that took no measurable time has no rate; counting it would put an infinity into the mean.
    if (dt <= 0) return;
    lastSample = now;
    frames += 1;
    timeRemaining -= dt;
    // Sums the rate of each frame, so fps is a mean of rates and not frames divided by time:
    // frames of 0.25 s and 0.75 s give (4 + 1.33) / 2 = 2.67, although two frames passed in one
    // second.
    accumulated += 1.0f / dt;
    if (timeRemaining <= 0) {
        fps = accumulated / frames;
        accumulated = 0;
        frames = 0;
        // The overshoot of the finished interval is dropped, not carried into the next one.
        timeRemaining = updateInterval;
    }
}

void FPSOnGUI::OnGUI() {
    // A local copy, so the large font and border set here do not reach other labels.
    engine::GuiStyle style = engine::Gui::LabelStyle();
    style.border = {10, 10, 10, 10};
    style.fontSize = 50;
    style.fontStyle = engine::GuiFontStyle::BoldAndItalic;
    const engine::Rect rect{engine::Screen::width() / 2.0f - 50, engine::Screen::height() - 100.0f, 200, 200};
    engine::Gui::Label(rect, "<color=#00ff00><size=30>FPS:" + engine::Format("{0:F2}", fps) + "</size></color>", style);
}

void GMDebugShowInfo::SetDownloadSetting(const std::optional<std::string>& info) {
    if (!info || info->empty()) return;
    downloadSettingInfo.clear();
    size_t start = 0;
    while (true) {
        const size_t hash = info->find('#', start);
        downloadSettingInfo.push_back(
            info->substr(start, hash == std::string::npos ? std::string::npos : hash - start));
        // Checked after the push so that the tail behind the last "#" is kept: "a##b" gives "a",
        // "" and "b", and "a#" gives "a" and "".
        if (hash == std::string::npos) break;
        start = hash + 1;
    }
}

// Takes bytes per second and changes unit at exactly 1024 and 1048576: 1023 stays in B/s, 1024
// becomes 1 KB/s, and 1572864 becomes 1.5 MB/s.
std::string GMDebugShowInfo::GetSpeedText(float speed) {
    if (speed < 1024) return engine::Format("{0:F}B/s", speed);
    if (speed < 1048576) return engine::Format("{0:F}KB/s", speed / 1024);
    return engine::Format("{0:F}MB/s", speed / 1024 / 1024);
}

void GMDebugShowInfo::OnGUI() {
    if (!enableDebug) return;
    std::vector<std::string> log;
    float speed = 0;
    // Without an updater the panel is still drawn, with an empty log and speed 0; a missing
    // connection likewise shows a delay of 0.
    if (auto* updater = AssetBundleModule::AssetBundleUpdater::Get()) {
        log = updater->GetDownloadFileLog();
        speed = updater->GetDownloadSpeed();
    }
    const Network::Net* net = Network::Net::InstanceIfExists();
    DrawOverlay(log, speed, net ? net->GetHeartBeatDelay() : 0);
}

void GMDebugShowInfo::DrawOverlay(const std::vector<std::string>& log, float speed, uint64_t heartBeatDelayMs) {
    engine::GuiSkin& skin = engine::Gui::skin();
    skin.label.fontSize = 20;
    skin.box.fontSize = 20;
    const engine::GuiStyle label = engine::Gui::LabelStyle();
    engine::Gui::Box({0, 0, width, static_cast<float>(engine::Screen::height())}, "当前正在下载",
                     engine::Gui::BoxStyle());
    engine::Gui::Label({0, 20, width, 30}, "下载速度:" + GetSpeedText(speed), label);
    int32_t shown = 0;
    if (!log.empty()) {
        // The GUI colour is shared by whatever draws next, so the red for the log rows is put back
        // after the loop.
        const engine::Color before = engine::Gui::color();
        engine::Gui::SetColor({1, 0, 0, 1});
        for (const std::string& entry : log) {
            if (shown >= maxShowCount) break;
            engine::Gui::Label({0, 50.0f + 30.0f * shown, width, 30}, entry, label);
            ++shown;
        }
        engine::Gui::SetColor(before);
    }
    // Rows are 30 high and the log starts at 50. Three entries sit at 50, 80 and 110, and this
    // line lands at 170, one empty row below them; with no entries it is at 80.
    float y = 80.0f + 30.0f * shown;
    // Integer division drops the part second, so 2999 ms shows as 2.
    engine::Gui::Label({0, y, width, 30}, "心跳延迟:" + std::to_string(heartBeatDelayMs / 1000) + "秒", label);
    if (!downloadSettingInfo.empty()) {
        y += 30;
        engine::Gui::Label({0, y, width, 30}, "下载显示:", label);
        for (const std::string& entry : downloadSettingInfo) {
            y += 30;
            engine::Gui::Label({0, y, width, 30}, entry, label);
        }
    }
}

YARV_LUA_PUBLISH(GMDebugShowInfo) {
    engine::LuaClass<GMDebugShowInfo>("GMDebugShowInfo")
        .StaticProperty(
            "enableDebug", [] { return GMDebugShowInfo::enableDebug; },
            [](bool v) { GMDebugShowInfo::enableDebug = v; })
        .Field("internalFrame", &GMDebugShowInfo::internalFrame)
        .Field("maxShowCount", &GMDebugShowInfo::maxShowCount)
        .Static("ShowDownloadLog", &GMDebugShowInfo::ShowDownloadLog)
        .Static("SetDownloadSetting", &GMDebugShowInfo::SetDownloadSetting)
        .Static("GetSpeedText", &GMDebugShowInfo::GetSpeedText);
}

}  // namespace YarvGame::Device
