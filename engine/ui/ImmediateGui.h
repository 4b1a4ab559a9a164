#pragma once
// The engine's immediate-mode GUI pass, headless: drawers registered while enabled are called in a
// pass (Gui::RunPass, once per frame where the engine would draw), and every control they draw is
// recorded with its rectangle, text and style. Input is scripted for the next pass: text typed into
// a text field, a toggle clicked, a repeat button held, each found by its place or its caption.

#include <cstdint>
#include <string>
#include <vector>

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
};

class IGuiDrawer {
public:
    virtual ~IGuiDrawer() = default;
    virtual void OnGUI() = 0;
};

class Gui {
public:
    enum class Kind : int32_t { Label, TextField, Toggle, RepeatButton };
    struct Control {
        Kind kind = Kind::Label;
        Rect rect;
        std::string text;
        GuiStyle style;
        bool value = false;  // a toggle's state, whether a button reported held
    };

    // The default skin's styles.
    static GuiStyle LabelStyle();
    static GuiStyle TextFieldStyle();
    static GuiStyle ButtonStyle();
    static GuiStyle ToggleStyle();

    static void Label(const Rect& rect, const std::string& text, const GuiStyle& style);
    // The field's text after this pass's typing.
    static std::string TextField(const Rect& rect, const std::string& text, const GuiStyle& style);
    static bool Toggle(const Rect& rect, bool value, const std::string& text, const GuiStyle& style);
    // True while held.
    static bool RepeatButton(const Rect& rect, const std::string& text, const GuiStyle& style);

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

    static void Reset();
};

}  // namespace engine
