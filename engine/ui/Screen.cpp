#include "engine/ui/Screen.h"

#include "engine/core/World.h"

namespace engine {

namespace {

struct ScreenState {
    int width = 2340;
    int height = 1080;
    float dpi = 420.0f;
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    std::optional<Rect> safeArea;
    int systemWidth = 2340;
    int systemHeight = 1080;
    bool multiTouch = true;
    glm::vec2 relTime{0.0f};
    std::optional<glm::ivec2> raw;
};

ScreenState& State() {
    static ScreenState state;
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
bool Screen::multiTouchEnabled() { return State().multiTouch; }
void Screen::SetMultiTouchEnabled(bool enabled) { State().multiTouch = enabled; }
void Screen::Reset() {
    ScreenState& s = State();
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
    if (!s.raw) s.raw = glm::ivec2(s.width, s.height);
    return *s.raw;
}
void DeviceFacts::SetRawResolution(int width, int height) { State().raw = glm::ivec2(width, height); }
void DeviceFacts::Reset() {
    State().relTime = glm::vec2(0.0f);
    State().raw.reset();
}

}  // namespace engine
