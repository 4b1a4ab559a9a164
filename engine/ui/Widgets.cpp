/*
 * Carries out the state changes of the widgets and decides when listeners hear of them. The
 * notifying setters do nothing when the value stays the same, and otherwise store the new value
 * before raising the event, so a listener that reads the widget sees the new state. The input
 * field stores UTF-8 but edits a UTF-32 copy, so that caret and selection count code points and
 * not bytes. Pending key events pass through OnUpdateSelected, which edits the text, reports each
 * edit and finally refreshes the label.
 */
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <iterator>

#include <utf8.h>

#include "engine/input/KeyEvents.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Button::Press() {
    // Checked here and not in the click handler, so that a press made from code obeys the same
    // condition.
    if (!IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(const PointerEventData& data) {
    if (data.button != PointerEventData::Button::Left) return;
    Press();
}

void Toggle::SetIsOn(bool value) {
    if (isOn_ == value) return;
    isOn_ = value;
    onValueChanged.Invoke(isOn_);
}

void Toggle::OnPointerClick(const PointerEventData& data) {
    if (data.button != PointerEventData::Button::Left || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

void Slider::SetRange(float minValue, float maxValue) {
    minValue_ = minValue;
    // Both bounds must be settled before Constrain runs, as std::clamp needs min not above max.
    // With a value of 0.5, SetRange(2, 1) gives the range 2..2 and the value 2.
    maxValue_ = std::max(minValue, maxValue);
    value_ = Constrain(value_);
}

float Slider::Constrain(float value) const {
    // NaN yields the current value, so SetValue sees no change and raises nothing. Otherwise, in a
    // range of 0..10 with whole numbers, 3.6 becomes 4 and 12 becomes 10.
    if (std::isnan(value)) return value_;
    float v = std::clamp(value, minValue_, maxValue_);
    if (wholeNumbers_) v = std::round(v);
    return v;
}

void Slider::SetValue(float value) {
    float v = Constrain(value);
    if (v == value_) return;
    value_ = v;
    onValueChanged.Invoke(value_);
}

void RichInputField::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    ClampCaret();
    onValueChanged.Invoke(text_);
}

void RichInputField::EndEdit() { onEndEdit.Invoke(text_); }

void RichInputField::SetTextWithoutNotify(std::string text) {
    text_ = std::move(text);
    ClampCaret();
}

void RichInputField::ClampCaret() {
    // A position equal to the length is valid and lies after the last character: in "abc" a caret
    // at 5 moves to 3.
    const auto length = int32_t(text32().size());
    caretPosition = std::clamp(caretPosition, 0, length);
    selectionEnd = std::clamp(selectionEnd, 0, length);
}

std::u32string RichInputField::text32() const {
    std::u32string out;
    try {
        utf8::utf8to32(text_.begin(), text_.end(), std::back_inserter(out));
    } catch (const utf8::exception&) {
        // Malformed UTF-8 is taken byte by byte, so positions then count bytes. The assignment
        // also discards whatever was decoded before the exception.
        out.assign(text_.begin(), text_.end());
    }
    return out;
}

void RichInputField::SetText32WithoutNotify(const std::u32string& text) {
    std::string out;
    // The new text is built aside, so an invalid code point, which makes the conversion throw,
    // leaves text_ as it was.
    utf8::utf32to8(text.begin(), text.end(), std::back_inserter(out));
    text_ = std::move(out);
    ClampCaret();
}

void RichInputField::DeactivateInputField() {
    if (!focused_) return;
    // The focus is dropped before the event, so a listener that calls this method again returns at
    // once and onEndEdit is not raised twice.
    focused_ = false;
    EndEdit();
}

void RichInputField::Insert(char32_t c) {
    if (readOnly) return;
    std::u32string t = text32();
    const int32_t lo = std::min(caretPosition, selectionEnd);
    const int32_t hi = std::max(caretPosition, selectionEnd);
    // The selected characters count as already gone. With a limit of 5 and a full field, a
    // selection of 2 leaves 3 and the character is accepted; without a selection it is refused.
    if (characterLimit > 0 && int32_t(t.size()) - (hi - lo) >= characterLimit) return;
    t.erase(size_t(lo), size_t(hi - lo));
    t.insert(t.begin() + lo, c);
    caretPosition = selectionEnd = lo + 1;
    SetText32WithoutNotify(t);
    // Listeners run before the label is refreshed, so a listener that shortens the text has its
    // result shown.
    onValueChanged.Invoke(text_);
    UpdateLabel();
}

void RichInputField::Append(const std::string& text) {
    std::u32string chars;
    try {
        // The whole text is decoded before the first insertion, so malformed input adds nothing at
        // all.
        utf8::utf8to32(text.begin(), text.end(), std::back_inserter(chars));
    } catch (const utf8::exception&) {
        return;
    }
    for (char32_t c : chars) Insert(c);
}

void RichInputField::UpdateLabel() {
    ++labelUpdates_;
    RichText* label = textComponent.Get();
    if (!label) return;
    // One star stands for one code point, so a letter of two bytes shows a single star.
    label->SetText(inputType == InputType::Password ? std::string(text32().size(), '*') : text_);
}

void RichInputField::SelectAll() {
    caretPosition = int32_t(text32().size());
    selectionEnd = 0;
}

void RichInputField::MoveTextStart(bool shift) {
    // With shift the caret stays behind as the other end of the selection; without it both ends
    // meet at 0 and nothing is selected.
    selectionEnd = 0;
    if (!shift) caretPosition = 0;
}

void RichInputField::MoveTextEnd(bool shift) {
    selectionEnd = int32_t(text32().size());
    if (!shift) caretPosition = selectionEnd;
}

void RichInputField::OnUpdateSelected() {
    KeyEvent e;
    bool handled = false;
    while (KeyEvents::PopEvent(e)) {
        handled = true;
        if (e.type != KeyEvent::Type::KeyDown) continue;
        if (e.keyCode == KeyCode::Return || e.keyCode == KeyCode::KeypadEnter || e.keyCode == KeyCode::Escape) {
            // Events queued after the key that ends editing are not taken out by this loop.
            DeactivateInputField();
            break;
        }
        if (e.keyCode == KeyCode::Backspace) {
            std::u32string t = text32();
            const int32_t lo = std::min(caretPosition, selectionEnd);
            const int32_t hi = std::max(caretPosition, selectionEnd);
            if (hi > lo) {
                t.erase(size_t(lo), size_t(hi - lo));
            } else if (lo > 0) {
                t.erase(size_t(lo - 1), 1);
                --caretPosition;
            }
            // The caret ends at the start of what was removed. A selection of 2..5 leaves it at 2;
            // without a selection a caret at 3 was already moved to 2, and min keeps that.
            caretPosition = selectionEnd = std::min(caretPosition, lo);
            SetText32WithoutNotify(t);
            onValueChanged.Invoke(text_);
            continue;
        }
        if (e.character >= 0x20 && e.character != 0x7F) Insert(e.character);
    }
    if (handled) UpdateLabel();
}

void Dropdown::AddOptions(const std::vector<OptionData>& options) {
    options_.insert(options_.end(), options.begin(), options.end());
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) options_.push_back({text, {}});
}

void Dropdown::ClearOptions() {
    options_.clear();
    value_ = 0;
}

int Dropdown::Clamp(int value) const {
    // The empty list is handled first, as the last index would otherwise be -1. With three options
    // 7 becomes 2.
    if (options_.empty() || value < 0) return 0;
    return value >= int(options_.size()) ? int(options_.size()) - 1 : value;
}

void Dropdown::SetValue(int value) {
    const int clamped = Clamp(value);
    if (clamped == value_) return;
    value_ = clamped;
    onValueChanged.Invoke(value_);
}

// The index is in range because value_ is written only as 0 or through Clamp, and the list only
// grows or is cleared together with it.
std::string Dropdown::captionText() const { return options_.empty() ? std::string() : options_[size_t(value_)].text; }

}  // namespace engine
