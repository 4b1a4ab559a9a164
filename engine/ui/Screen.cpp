/*
 * Keeps the screen and device values in one process-wide struct, which the static accessors reach
 * through State(). Setters store what they are given, and a few getters derive their answer from
 * several fields. The World reset restores the whole struct, while Screen::Reset spares the two
 * values that DeviceFacts owns and DeviceFacts::Reset clears just those.
 */
#include "engine/ui/Screen.h"

#include "engine/core/World.h"
#include "engine/script/LuaClass.h"

namespace engine {

namespace {

// Resets assign a fresh ScreenState, so these initialisers are also the reset values, and a new
// field joins the resets without further code.
struct ScreenState {
    int width = 2340;
    int height = 1080;
    float dpi = 420.0f;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    std::optional<Rect> safeArea;
    int systemWidth = 2340;
    int systemHeight = 1080;
    bool multiTouch = true;
    int sleepTimeout = SleepTimeout::SystemSetting;
    int refreshRate = 60;
    bool fullScreen = true;
    std::vector<ResolutionSwitch> switches;
    glm::vec2 relTime{0.0f};
    std::optional<Resolution> raw;
};

ScreenState& State() {
    static ScreenState state;
    // The static initialiser runs once, at the first State() call. Before that the struct has not
    // been touched, so there is nothing a World reset could miss.
    static bool registered = [] {
        World::RegisterReset("engine::Screen", [] { state = ScreenState{}; });
        return true;
    }();
    (void)registered;
    return state;
}

}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }
// Changes the render size without recording a switch, unlike SetResolution.
void Screen::SetSize(int width, int height) {
    State().width = width;
    State().height = height;
}
float Screen::dpi() { return State().dpi; }
void Screen::SetDpi(float dpi) { State().dpi = dpi; }
ScreenOrientation Screen::orientation() { return State().orientation; }
void Screen::SetOrientation(ScreenOrientation orientation) { State().orientation = orientation; }
Rect Screen::safeArea() {
    const ScreenState& s = State();
    // The fallback is computed at each call and follows the current size; an area that was set
    // stays as it is through size changes until cleared.
    return s.safeArea ? *s.safeArea : Rect{0, 0, float(s.width), float(s.height)};
}
void Screen::SetSafeArea(const Rect& area) { State().safeArea = area; }
void Screen::ClearSafeArea() { State().safeArea.reset(); }
int Screen::systemWidth() { return State().systemWidth; }
int Screen::systemHeight() { return State().systemHeight; }
void Screen::SetSystemSize(int width, int height) {
    State().systemWidth = width;
    State().systemHeight = height;
}
Resolution Screen::currentResolution() {
    const ScreenState& s = State();
    return {s.width, s.height, s.refreshRate};
}
void Screen::SetRefreshRate(int hz) { State().refreshRate = hz; }
bool Screen::fullScreen() { return State().fullScreen; }
void Screen::SetResolution(int width, int height, bool fullScreen) {
    ScreenState& s = State();
    s.width = width;
    s.height = height;
    s.fullScreen = fullScreen;
    // Recorded even when the requested mode equals the current one.
    s.switches.push_back({width, height, fullScreen});
}
// Refers to the live list: later switches appear in it and a reset empties it.
const std::vector<ResolutionSwitch>& Screen::resolutionSwitches() { return State().switches; }
bool Screen::multiTouchEnabled() { return State().multiTouch; }
void Screen::SetMultiTouchEnabled(bool enabled) { State().multiTouch = enabled; }
int Screen::sleepTimeout() { return State().sleepTimeout; }
void Screen::SetSleepTimeout(int timeout) { State().sleepTimeout = timeout; }
void Screen::Reset() {
    ScreenState& s = State();
    // Both device facts are carried across the assignment, which would otherwise wipe them.
    glm::vec2 relTime = s.relTime;
    auto raw = s.raw;
    s = ScreenState{};
    s.relTime = relTime;
    s.raw = raw;
}

glm::vec2 DeviceFacts::relTimeResolution() { return State().relTime; }
void DeviceFacts::SetRelTimeResolution(glm::vec2 size) { State().relTime = size; }
glm::ivec2 DeviceFacts::RawResolution() {
    ScreenState& s = State();
    // The first read fixes the value. Read at 2340 x 1080, it still answers 2340 x 1080 after
    // SetResolution(1170, 540, true).
    if (!s.raw) s.raw = Resolution{s.width, s.height, s.refreshRate};
    return {s.raw->width, s.raw->height};
}
void DeviceFacts::SetRawResolution(int width, int height) { State().raw = Resolution{width, height, 0}; }
// Only looks: unlike RawResolution, it does not fix the current size as the native one.
std::optional<Resolution> DeviceFacts::StoredRawResolution() { return State().raw; }
void DeviceFacts::SetRawResolution(const Resolution& raw) { State().raw = raw; }
// With the stored size gone, the next RawResolution call adopts whatever the screen size is then.
void DeviceFacts::Reset() {
    State().relTime = glm::vec2(0.0f);
    State().raw.reset();
}

YARV_LUA_PUBLISH(Rect) {
    engine::LuaClass<Rect>("Rect")
        .Constructor<>()
        .Constructor<float, float, float, float>()
        .Field("x", &Rect::x)
        .Field("y", &Rect::y)
        .Field("width", &Rect::width)
        .Field("height", &Rect::height);
}

YARV_LUA_PUBLISH(Resolution) {
    engine::LuaClass<Resolution>("Resolution")
        .Field("width", &Resolution::width)
        .Field("height", &Resolution::height)
        .Field("refreshRate", &Resolution::refreshRate);
}

}  // namespace engine
