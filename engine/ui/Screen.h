#pragma once
// The screen the interface is laid out on, the native display behind it and the device facts the UI
// reads. Nothing here is measured: tests and tools inject every value. Main thread only.

#include <optional>
#include <vector>

#include <glm/vec2.hpp>

namespace engine {

// A rectangle by its minimum corner and size, in whatever units the caller uses.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    static Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    void SetXMin(float v) {
        width += x - v;
        x = v;
    }
    void SetXMax(float v) { width = v - x; }
    glm::vec2 min() const { return {x, y}; }
    glm::vec2 max() const { return {x + width, y + height}; }
    glm::vec2 size() const { return {width, height}; }
    glm::vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
    bool operator==(const Rect&) const = default;
};

enum class ScreenOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4
};

// A screen mode: size in pixels and refresh rate in Hz (0 when unknown).
struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 0;
    bool operator==(const Resolution&) const = default;
};

// One switch of the screen mode, as the engine was asked for it.
struct ResolutionSwitch {
    int width = 0;
    int height = 0;
    bool fullScreen = true;
    bool operator==(const ResolutionSwitch&) const = default;
};

// The screen's dimming time-out in seconds, or one of these.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class Screen {
public:
    // The render size in pixels (what the interface is drawn at).
    static int width();
    static int height();
    static void SetSize(int width, int height);
    static float dpi();
    static void SetDpi(float dpi);
    static ScreenOrientation orientation();
    static void SetOrientation(ScreenOrientation orientation);
    // The platform's safe area in pixels; the whole screen until one is set.
    static Rect safeArea();
    static void SetSafeArea(const Rect& area);
    static void ClearSafeArea();
    // The native display's size, which a reduced render resolution does not change.
    static int systemWidth();
    static int systemHeight();
    static void SetSystemSize(int width, int height);
    // The mode the screen runs at: the render size with the display's refresh rate.
    static Resolution currentResolution();
    static void SetRefreshRate(int hz);
    static bool fullScreen();
    // Switches the render size (the native display keeps its size); every switch is recorded.
    static void SetResolution(int width, int height, bool fullScreen);
    static const std::vector<ResolutionSwitch>& resolutionSwitches();
    // The engine's multi-touch switch.
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
    // How long the screen stays lit without a touch (SleepTimeout); the system's setting until changed.
    static int sleepTimeout();
    static void SetSleepTimeout(int timeout);

    // Back to the reference phone: 2340 x 1080 at 420 dpi, landscape-left, no safe-area inset.
    static void Reset();
};

// What the device layer knows of the resolution the UI is drawn at.
class DeviceFacts {
public:
    // The current UI screen size in pixels.
    static glm::vec2 relTimeResolution();
    static void SetRelTimeResolution(glm::vec2 size);
    // The native display resolution later resolution levels are fitted to; the screen's current size
    // when it was never set.
    static glm::ivec2 RawResolution();
    static void SetRawResolution(int width, int height);
    // The stored native resolution with its refresh rate; empty until set or first read.
    static std::optional<Resolution> StoredRawResolution();
    static void SetRawResolution(const Resolution& raw);
    static void Reset();
};

}  // namespace engine
