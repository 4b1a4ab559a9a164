#pragma once
// The engine's immediate-mode GUI pass, headless: drawers registered while enabled are called in a
// pass (Gui::RunPass, once per frame where the engine would draw), and every control they draw is
// recorded with its rectangle, text and style. Input is scripted for the next pass: text typed into
// a text field, a toggle clicked, a repeat button held, each found by its place or its caption.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/common/Color.h"
#include "engine/ui/Screen.h"

namespace engine {

enum class GuiFontStyle : int32_t { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
enum class GuiTextClipping : int32_t { Overflow = 0, Clip = 1 };

struct GuiRectOffset {
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

struct GuiStyle {
    int32_t fontSize = 0;  // 0: the skin's font size
    GuiFontStyle fontStyle = GuiFontStyle::Normal;
    bool wordWrap = false;
    GuiTextClipping clipping = GuiTextClipping::Clip;
    GuiRectOffset margin{4, 4, 4, 4};
    GuiRectOffset border;
    // 0: sized by the rectangle it is drawn in.
    float fixedWidth = 0;
    float fixedHeight = 0;
    // The colour of its text in the normal state.
    Color textColor{1, 1, 1, 1};
};

// The styles controls take unless given their own; code may change them for the passes after.
struct GuiSkin {
    GuiStyle label;
    GuiStyle textField;
    GuiStyle button;
    GuiStyle toggle;
    GuiStyle window;
    GuiStyle box;
    GuiStyle horizontalSlider;
    GuiStyle horizontalSliderThumb;
};

class IGuiDrawer {
public:
    virtual ~IGuiDrawer() = default;
    virtual void OnGUI() = 0;
};

class Gui {
public:
    enum class Kind : int32_t { Label, TextField, Toggle, RepeatButton, Button, Window, Box };
    struct Control {
        Kind kind = Kind::Label;
        // In screen pixels; inside a window, relative to the window.
        Rect rect;
        std::string text;
        GuiStyle style;
        bool value = false;       // a toggle's state, whether a button reported held or clicked
        int32_t window = -1;      // the id of the window it was drawn in, -1 outside any
        Color color{1, 1, 1, 1};  // the tint in force when it was drawn
    };
    // Draws a window's contents; called with the window's id.
    using WindowFunction = std::function<void(int id)>;

    // The current skin (Reset restores the default one) and its styles.
    static GuiSkin& skin();
    static GuiStyle LabelStyle();
    static GuiStyle TextFieldStyle();
    static GuiStyle ButtonStyle();
    static GuiStyle ToggleStyle();
    static GuiStyle WindowStyle();
    static GuiStyle BoxStyle();

    // The tint controls are drawn with from now on (white: none); it stays set across passes.
    static Color color();
    static void SetColor(const Color& tint);

    static void Label(const Rect& rect, const std::string& text, const GuiStyle& style);
    static void Box(const Rect& rect, const std::string& text, const GuiStyle& style);
    // The field's text after this pass's typing.
    static std::string TextField(const Rect& rect, const std::string& text, const GuiStyle& style);
    static bool Toggle(const Rect& rect, bool value, const std::string& text, const GuiStyle& style);
    // True while held.
    static bool RepeatButton(const Rect& rect, const std::string& text, const GuiStyle& style);
    // True in the pass it was clicked in.
    static bool Button(const Rect& rect, const std::string& text, const GuiStyle& style);
    // A window: its contents are drawn by `draw` with rectangles relative to it. The result is its
    // rectangle after this pass's dragging, which only moves a window whose contents called DragWindow.
    static Rect Window(int id, const Rect& rect, const WindowFunction& draw, const std::string& title,
                       const GuiStyle& style);
    // Inside a window's contents: the window can be dragged.
    static void DragWindow();

    static void AddDrawer(IGuiDrawer* drawer);
    static void RemoveDrawer(IGuiDrawer* drawer);
    // Calls every drawer; what they draw replaces the last pass's record. Scripted input is used up.
    static void RunPass();
    static const std::vector<Control>& Drawn();

    // For the next pass: the text field drawn `index`-th (from 0) gets `text`; the toggle drawn
    // `index`-th is clicked; the repeat button captioned `caption` is held.
    static void Type(int index, std::string text);
    static void ClickToggle(int index);
    static void Hold(std::string caption);
    // For the next pass: the button captioned `caption` is clicked; the window `id` is dragged by (dx, dy).
    static void Click(std::string caption);
    static void Drag(int id, float dx, float dy);

    static void Reset();
};

}  // namespace engine
