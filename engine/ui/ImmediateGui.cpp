/*
 * Runs GUI passes over one shared state held behind S(). RunPass calls the registered drawers in
 * order, their control calls append records to a list in progress, and that list becomes the one
 * Drawn returns after the last drawer. Scripted input waits in the same state: controls look it up
 * as they are drawn, and the end of the pass discards it whether or not anything matched.
 */
#include "engine/ui/ImmediateGui.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "engine/core/World.h"

namespace engine {

namespace {

struct GuiState {
    std::vector<IGuiDrawer*> drawers;
    std::vector<Gui::Control> drawn;
    // Filled during a pass while drawn still holds the previous one, so a drawer that reads Drawn
    // sees a complete record.
    std::vector<Gui::Control> drawing;
    std::map<int, std::string> typed;
    std::set<int> clicked;
    std::set<std::string> held;
    std::set<std::string> clickedButtons;
    std::map<int, std::pair<float, float>> drags;
    // The window whose contents are being drawn, and whether they asked to be draggable.
    int window = -1;
    bool draggable = false;
    // Calls counted since the pass began; they give text fields and toggles the index that Type
    // and ClickToggle refer to.
    int textFields = 0;
    int toggles = 0;
    GuiSkin skin = DefaultSkin();
    Color color{1, 1, 1, 1};

    static GuiSkin DefaultSkin() {
        GuiSkin k;
        k.label.wordWrap = true;
        return k;
    }
};

// Built on first use, so code that runs during static initialisation in another source can already
// reach it.
GuiState& S() {
    static GuiState state;
    return state;
}

const bool registered = [] {
    World::RegisterReset("engine.Gui", [] { Gui::Reset(); });
    return true;
}();

}  // namespace

GuiSkin& Gui::skin() { return S().skin; }
// The style getters return copies; a lasting change has to go through the reference from skin().
GuiStyle Gui::LabelStyle() { return S().skin.label; }
GuiStyle Gui::TextFieldStyle() { return S().skin.textField; }
GuiStyle Gui::ButtonStyle() { return S().skin.button; }
GuiStyle Gui::ToggleStyle() { return S().skin.toggle; }
GuiStyle Gui::WindowStyle() { return S().skin.window; }
GuiStyle Gui::BoxStyle() { return S().skin.box; }
Color Gui::color() { return S().color; }
void Gui::SetColor(const Color& tint) { S().color = tint; }

namespace {
// Takes the window and tint from the state at the moment of the call, so a later SetColor leaves
// earlier records as they were.
void Record(Gui::Kind kind, const Rect& rect, const std::string& text, const GuiStyle& style, bool value) {
    S().drawing.push_back({kind, rect, text, style, value, S().window, S().color});
}
}  // namespace

void Gui::Label(const Rect& rect, const std::string& text, const GuiStyle& style) {
    Record(Kind::Label, rect, text, style, false);
}

void Gui::Box(const Rect& rect, const std::string& text, const GuiStyle& style) {
    Record(Kind::Box, rect, text, style, false);
}

std::string Gui::TextField(const Rect& rect, const std::string& text, const GuiStyle& style) {
    auto& s = S();
    std::string out = text;
    // The counter advances even when nothing was typed, so indices stay tied to drawing order:
    // after Type(1, "ab") the first field keeps its own text and the second returns "ab".
    if (auto it = s.typed.find(s.textFields++); it != s.typed.end()) out = it->second;
    Record(Kind::TextField, rect, out, style, false);
    return out;
}

bool Gui::Toggle(const Rect& rect, bool value, const std::string& text, const GuiStyle& style) {
    auto& s = S();
    const bool out = s.clicked.count(s.toggles++) ? !value : value;
    Record(Kind::Toggle, rect, text, style, out);
    return out;
}

bool Gui::RepeatButton(const Rect& rect, const std::string& text, const GuiStyle& style) {
    // The caption is the only key, so repeat buttons that share a text all report held together.
    const bool held = S().held.count(text) > 0;
    Record(Kind::RepeatButton, rect, text, style, held);
    return held;
}

bool Gui::Button(const Rect& rect, const std::string& text, const GuiStyle& style) {
    const bool clicked = S().clickedButtons.count(text) > 0;
    Record(Kind::Button, rect, text, style, clicked);
    return clicked;
}

Rect Gui::Window(int id, const Rect& rect, const WindowFunction& draw, const std::string& title,
                 const GuiStyle& style) {
    auto& s = S();
    Record(Kind::Window, rect, title, style, false);
    // An index rather than a reference, because controls drawn by the contents can reallocate the
    // vector.
    const size_t at = s.drawing.size() - 1;
    // Saved and put back afterwards, so that controls drawn after a nested window belong to the
    // outer one again and its own draggable request survives.
    const int outer = s.window;
    const bool outerDraggable = s.draggable;
    s.window = id;
    s.draggable = false;
    if (draw) draw(id);
    Rect out = rect;
    // Tested after the contents ran, since only they can call DragWindow. A window at x 10 dragged
    // by 5 returns and records x 15; the caller must pass that rectangle in next time to keep the
    // move.
    if (auto it = s.drags.find(id); it != s.drags.end() && s.draggable) {
        out.x += it->second.first;
        out.y += it->second.second;
        s.drawing[at].rect = out;
    }
    s.window = outer;
    s.draggable = outerDraggable;
    return out;
}

void Gui::DragWindow() { S().draggable = S().window >= 0; }

void Gui::AddDrawer(IGuiDrawer* drawer) {
    auto& d = S().drawers;
    if (std::find(d.begin(), d.end(), drawer) == d.end()) d.push_back(drawer);
}

void Gui::RemoveDrawer(IGuiDrawer* drawer) {
    auto& d = S().drawers;
    d.erase(std::remove(d.begin(), d.end(), drawer), d.end());
}

void Gui::RunPass() {
    auto& s = S();
    s.drawing.clear();
    s.textFields = 0;
    s.toggles = 0;
    // OnGUI may add or remove drawers, which would invalidate iteration over the live list. The
    // lookup in the live list skips a drawer removed earlier in the pass without touching it, and
    // one added now first runs in the next pass.
    const auto drawers = s.drawers;
    for (IGuiDrawer* d : drawers)
        if (std::find(s.drawers.begin(), s.drawers.end(), d) != s.drawers.end()) d->OnGUI();
    s.drawn = std::move(s.drawing);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly.
    s.drawing.clear();
    s.typed.clear();
    s.clicked.clear();
    s.held.clear();
    s.clickedButtons.clear();
    s.drags.clear();
}

const std::vector<Gui::Control>& Gui::Drawn() { return S().drawn; }

void Gui::Type(int index, std::string text) { S().typed[index] = std::move(text); }
void Gui::ClickToggle(int index) { S().clicked.insert(index); }
void Gui::Hold(std::string caption) { S().held.insert(std::move(caption)); }
void Gui::Click(std::string caption) { S().clickedButtons.insert(std::move(caption)); }
// A second drag of the same window before the pass replaces the first; the offsets don't add up.
void Gui::Drag(int id, float dx, float dy) { S().drags[id] = {dx, dy}; }

// Drops the registered drawers along with input, records, skin and tint, so drawers must be added
// again.
void Gui::Reset() { S() = GuiState{}; }

}  // namespace engine
