#pragma once
// The developer tools that switch renderers off to see what they cost: by distance from the main camera
// and by path under the active scene's roots, with the shared state the debug panel and the scripts read.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/ProfilerRecorder.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ImmediateGui.h"

namespace YarvGame::Device {

class ProfilerData {
public:
    float lastDistance = 0;
    float cameraVisiableDistance = 0;
    float curDistance = 0;
    bool sceneRendering = true;
    bool characterRendering = true;
    bool effectRendering = true;
    bool uiRendering3D = true;
    bool recoding = false;
    // The gathered renderers; none until gathered. Handles, as scene changes destroy renderers under them.
    std::optional<std::vector<engine::Handle<engine::Renderer>>> renderers;
    // Not started here: whoever wants the figures starts them (engine::ProfilerRecorder::StartNew).
    engine::ProfilerRecorder drawCallsRecorder;
    engine::ProfilerRecorder setPassCallsRecorder;
    engine::ProfilerRecorder verticesRecorder;

    // Clamped to 0 ... cameraVisiableDistance on reading.
    float CurDistance() const;
    void SetCurDistance(float value) { curDistance = value; }

    void Init();
    void Clear();
};

class ProfilerLogic {
public:
    // One for the process; the scripts may replace it.
    static inline std::shared_ptr<ProfilerData> data = std::make_shared<ProfilerData>();

    static void GatherAllRenderer();
    static void HideObjectByDistance(float distance);
    static void HideObjectByName(const std::string& name, int32_t hideFlag);
    static void Clear();
    static void OnToggleScene(bool flag);
    static void OnToggleCharacter(bool flag);
    static void OnToggleEffect(bool flag);
    static void OnToggle3DUI(bool flag);
};

// The panel's immediate-mode layout helper: a position and the styles it builds from the skin.
class ProfilerGUI {
public:
    float posY = 0;
    float posX = 0;
    engine::GuiStyle boxStyle;
    engine::GuiStyle textFieldStyle;
    engine::GuiStyle horizontalSliderStyle;
    engine::GuiStyle horizontalSliderThumbStyle;
    engine::GuiStyle labelStyle;

    void Init() {}
    engine::Rect GetRect(float width, float height) const { return {posX, posY, width, height}; }
    // Back to (0, 0) with the styles taken from the current skin.
    void OnGUI();
};

}  // namespace YarvGame::Device
