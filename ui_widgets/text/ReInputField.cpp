/*
 * Handles keyboard editing for an input field and, separately, trims over-long text when editing
 * ends. OnUpdateSelected drains the key events, and KeyPressed turns each into a deletion, a move,
 * a clipboard action or a typed character. During a shift selection selectionEnd moves and
 * caretPosition stays; ResetPos joins them again. Both are indices into the UTF-32 text, not byte
 * offsets. UICharLimit listens to a field's onEndEdit and cuts the text there.
 */
#include "ui_widgets/text/ReInputField.h"

#include <algorithm>
#include <iterator>

#include <utf8.h>

#include "engine/android/AndroidBridge.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::UIWidgets {

namespace {

bool IsSeparator(char32_t c) {
    return std::find(ReInputField::kSeparators.begin(), ReInputField::kSeparators.end(), c) !=
           ReInputField::kSeparators.end();
}

std::string ToUtf8(const std::u32string& s) {
    std::string out;
    utf8::utf32to8(s.begin(), s.end(), std::back_inserter(out));
    return out;
}

}  // namespace

std::string ReInputField::clipboard() { return engine::android::System::Clipboard(); }
void ReInputField::SetClipboard(const std::string& text) { engine::android::System::SetClipboard(text); }

void ReInputField::OnUpdateSelected() {
    if (!isFocused() || !IsInteractable()) return;
    bool handled = false;
    // Waiting events are all taken in one call, with one label refresh at the end; Finish stops
    // the loop and leaves the rest queued.
    while (engine::KeyEvents::PopEvent(m_ProcessingEvent)) {
        handled = true;
        const engine::KeyEvent& e = m_ProcessingEvent;
        if (e.type == engine::KeyEvent::Type::KeyDown) {
            if (KeyPressed(e) == EditState::Finish) {
                DeactivateInputField();
                break;
            }
        } else if ((e.type == engine::KeyEvent::Type::ValidateCommand ||
                    e.type == engine::KeyEvent::Type::ExecuteCommand) &&
                   e.commandName == "SelectAll") {
            SelectAll();
        }
    }
    if (handled) UpdateLabel();
}

ReInputField::EditState ReInputField::KeyPressed(const engine::KeyEvent& e) {
    const bool command = engine::KeyEvents::commandIsCommandKey() ? e.command() : e.control();
    // Shift or alt rules a shortcut out, so with either held A, C, V and X go on to the character
    // handling below.
    const bool commandOnly = command && !e.shift() && !e.alt();
    using K = engine::KeyCode;
    switch (e.keyCode) {
        case K::Backspace: Backspace(); return EditState::Continue;
        case K::Delete: ForwardSpace(); return EditState::Continue;
        case K::Return:
        case K::KeypadEnter:
            // Only MultiLineNewline lets Return go on to insert a newline; the other line types
            // end editing.
            if (lineType != LineType::MultiLineNewline) return EditState::Finish;
            break;
        case K::Escape: return EditState::Finish;
        case K::A:
            if (commandOnly) {
                SelectAll();
                return EditState::Continue;
            }
            break;
        case K::C:
            if (commandOnly) {
                SetClipboard(inputType == InputType::Password ? std::string() : GetSelectedString());
                return EditState::Continue;
            }
            break;
        case K::V:
            if (commandOnly) {
                Append(clipboard());
                return EditState::Continue;
            }
            break;
        case K::X:
            if (commandOnly) {
                SetClipboard(inputType == InputType::Password ? std::string() : GetSelectedString());
                DeleteCtrl();
                return EditState::Continue;
            }
            break;
        case K::UpArrow: MoveUp(e.shift(), true); return EditState::Continue;
        case K::DownArrow: MoveDown(e.shift(), true); return EditState::Continue;
        case K::RightArrow: MoveRight(e.shift(), command); return EditState::Continue;
        case K::LeftArrow: MoveLeft(e.shift(), command); return EditState::Continue;
        case K::Home: MoveTextStart(e.shift()); return EditState::Continue;
        case K::End: MoveTextEnd(e.shift()); return EditState::Continue;
        default: break;
    }
    char32_t c = e.character;
    // A Return event may carry no character. It gets here only in a MultiLineNewline field, so it
    // then stands for a newline.
    if (c == 0 && (e.keyCode == K::Return || e.keyCode == K::KeypadEnter)) c = U'\n';
    if (!multiLine()) {
        if (c == U'\t' || c == U'\n' || c == U'\r') return EditState::Continue;
        if (c == 3) c = U'\n';
    } else if (c == U'\r' || c == 3) {
        c = U'\n';
    }
    if (c != 0 && IsValidChar(c)) Append(ToUtf8(std::u32string(1, c)));
    // While an input method is composing, events may carry no character; the label is refreshed to
    // follow the composition.
    if (c == 0 && !engine::KeyEvents::compositionString().empty()) UpdateLabel();
    return EditState::Continue;
}

// Tab and newline pass without a glyph check, since a font need not have glyphs for them. Without
// a label only 127 is refused.
bool ReInputField::IsValidChar(char32_t c) const {
    if (c == U'\t' || c == U'\n') return true;
    if (c == 127) return false;
    engine::RichText* label = textComponent.Get();
    return !label || label->HasCharacter(c);
}

// The two ends may lie in either order: caretPosition 5 and selectionEnd 2 give the three
// characters from index 2.
std::string ReInputField::GetSelectedString() const {
    if (!hasSelection()) return "";
    const std::u32string t = text32();
    const int32_t lo = std::min(caretPosition, selectionEnd);
    const int32_t hi = std::max(caretPosition, selectionEnd);
    return ToUtf8(t.substr(size_t(lo), size_t(hi - lo)));
}

void ReInputField::Backspace() {
    // The check matters because DeleteCtrl reports a change even when Delete removes nothing.
    if (hasSelection() || caretPosition > 0) DeleteCtrl();
}

void ReInputField::ForwardSpace() {
    if (hasSelection() || caretPosition < int32_t(text32().size())) DeleteCtrl();
}

void ReInputField::DeleteCtrl() {
    Delete();
    SendOnValueChanged();
    UpdateLabel();
}

// Needs a caret of at least 1, as it reads the character before it; Delete returns earlier at 0.
// Right after a closing bracket the scan runs back to the nearest opening one at any distance: in
// "a[12]" with the caret at 5 it returns 1 and sets tokenEnd to 5, so four characters go.
int32_t ReInputField::NearestEmojiLastIndex(const std::u32string& t, int32_t& tokenEnd) const {
    const int32_t caret = caretPosition;
    const auto length = int32_t(t.size());
    if (t[size_t(caret - 1)] == U']') {
        tokenEnd = caret;
        for (int32_t k = caret - 2; k >= 0; --k)
            if (t[size_t(k)] == U'[') return k;
        return -1;
    }
    // With the caret inside a token, the characters between the brackets number closeAt + openAt -
    // 1. In "[abc]" with the caret at 2 that is 2 + 2 - 1 = 3, so the token goes whole; distances
    // 2 and 3 would make 4, which is refused.
    int32_t close = -1, closeAt = 0;
    for (int32_t d = 0; d <= 2; ++d) {
        if (caret + d < length && t[size_t(caret + d)] == U']') {
            close = caret + d;
            closeAt = d;
            break;
        }
    }
    int32_t open = -1, openAt = 0;
    for (int32_t d = 1; d <= 3; ++d) {
        if (caret - d >= 0 && t[size_t(caret - d)] == U'[') {
            open = caret - d;
            openAt = d;
            break;
        }
    }
    // A token holds at most three characters between its brackets.
    if (close < 0 || open < 0 || (closeAt == 2 && openAt == 3)) return -1;
    tokenEnd = close + 1;
    return open;
}

// The new text is set without notification, so a caller other than DeleteCtrl must report the
// change itself. The caret moves first, to the start of the removed range, and so already lies
// within the shorter text when that is set.
void ReInputField::Delete() {
    std::u32string t = text32();
    if (hasSelection()) {
        const int32_t lo = std::min(caretPosition, selectionEnd);
        const int32_t hi = std::max(caretPosition, selectionEnd);
        t.erase(size_t(lo), size_t(hi - lo));
        ResetPos(lo);
        SetText32WithoutNotify(t);
        return;
    }
    if (caretPosition <= 0) return;
    int32_t end = caretPosition;
    const int32_t start = NearestEmojiLastIndex(t, end);
    if (start >= 0) {
        t.erase(size_t(start), size_t(end - start));
        ResetPos(start);
    } else {
        t.erase(size_t(caretPosition - 1), 1);
        ResetPos(caretPosition - 1);
    }
    SetText32WithoutNotify(t);
}

// Starts two places before selectionEnd to step over a separator right before it. In "ab cd", 5
// goes to 3, just after the space, and 3 goes on to 0 instead of staying.
int32_t ReInputField::FindtPrevWordBegin() const {
    if (selectionEnd < 2) return 0;
    const std::u32string t = text32();
    for (int32_t k = std::min(selectionEnd - 2, int32_t(t.size()) - 1); k >= 0; --k)
        if (IsSeparator(t[size_t(k)])) return k + 1;
    return 0;
}

// Lands just after the next separator, or at the text end: in "ab cd", 0 goes to 3 and 3 goes to
// 5.
int32_t ReInputField::FindtNextWordBegin() const {
    const std::u32string t = text32();
    const auto length = int32_t(t.size());
    if (selectionEnd + 1 >= length) return length;
    for (int32_t k = selectionEnd + 1; k < length; ++k)
        if (IsSeparator(t[size_t(k)])) return k + 1;
    return length;
}

// Without shift, a selection collapses to its left edge with no further step. Otherwise the move
// starts from selectionEnd, and with shift only that end moves, so caretPosition anchors the
// selection.
void ReInputField::MoveLeft(bool shift, bool ctrl) {
    if (hasSelection() && !shift) {
        ResetPos(std::min(caretPosition, selectionEnd));
        return;
    }
    const int32_t pos = std::max(0, ctrl ? FindtPrevWordBegin() : selectionEnd - 1);
    if (shift) {
        selectionEnd = pos;
    } else {
        ResetPos(pos);
    }
}

void ReInputField::MoveRight(bool shift, bool ctrl) {
    if (hasSelection() && !shift) {
        ResetPos(std::max(caretPosition, selectionEnd));
        return;
    }
    const auto length = int32_t(text32().size());
    const int32_t pos = std::min(length, ctrl ? FindtNextWordBegin() : selectionEnd + 1);
    if (shift) {
        selectionEnd = pos;
    } else {
        ResetPos(pos);
    }
}

// Keeps the column by x position, not by character count: it picks the first character of the line
// above whose origin is not left of the current one. With origins 0, 10, 20 and 30 above and 12
// here, that is the one at 20.
int32_t ReInputField::LineUpCharacterPosition(int32_t original, bool goToFirstChar) {
    engine::RichText* label = textComponent.Get();
    if (!label) return 0;
    const engine::RichTextInfo& info = label->textInfo();
    if (original >= info.characterCount) return 0;
    const engine::RichTextCharacterInfo& c = info.characterInfo[size_t(original)];
    if (c.lineNumber <= 0) return goToFirstChar ? 0 : original;
    const engine::RichTextLineInfo& previous = info.lineInfo[size_t(c.lineNumber - 1)];
    for (int32_t i = previous.firstCharacterIndex; i < previous.lastCharacterIndex; ++i)
        if (info.characterInfo[size_t(i)].origin >= c.origin) return i;
    // The line above ends further left, so its last character is taken, the one before this line's
    // first.
    return info.lineInfo[size_t(c.lineNumber)].firstCharacterIndex - 1;
}

int32_t ReInputField::LineDownCharacterPosition(int32_t original, bool goToLastChar) {
    const auto length = int32_t(text32().size());
    engine::RichText* label = textComponent.Get();
    if (!label) return length;
    const engine::RichTextInfo& info = label->textInfo();
    if (original >= info.characterCount) return length;
    const engine::RichTextCharacterInfo& c = info.characterInfo[size_t(original)];
    const auto lines = int32_t(info.lineInfo.size());
    // A lineInfo entry without characters counts as no line below.
    if (c.lineNumber + 1 >= lines || info.lineInfo[size_t(c.lineNumber + 1)].characterCount == 0)
        return goToLastChar ? length : original;
    const engine::RichTextLineInfo& next = info.lineInfo[size_t(c.lineNumber + 1)];
    const int32_t end =
        c.lineNumber + 2 < lines ? info.lineInfo[size_t(c.lineNumber + 2)].firstCharacterIndex : info.characterCount;
    for (int32_t i = next.firstCharacterIndex; i < end; ++i)
        if (info.characterInfo[size_t(i)].origin >= c.origin) return i;
    return end;
}

// Unlike in MoveLeft, a collapsed selection still moves on, from its left edge. A single-line
// field goes straight to 0.
void ReInputField::MoveUp(bool shift, bool goToFirstChar) {
    if (hasSelection() && !shift) ResetPos(std::min(caretPosition, selectionEnd));
    const int32_t pos = multiLine() ? LineUpCharacterPosition(selectionEnd, goToFirstChar) : 0;
    if (shift) {
        selectionEnd = pos;
    } else {
        ResetPos(pos);
    }
}

void ReInputField::MoveDown(bool shift, bool goToLastChar) {
    if (hasSelection() && !shift) ResetPos(std::max(caretPosition, selectionEnd));
    const int32_t pos = multiLine() ? LineDownCharacterPosition(selectionEnd, goToLastChar) : int32_t(text32().size());
    if (shift) {
        selectionEnd = pos;
    } else {
        ResetPos(pos);
    }
}

// ---------------------------------------------------------------- the character limit

void UICharLimit::SetCharLimit(int32_t limit) {
    CharLimit = limit;
    if (engine::RichInputField* field = _input.Get(); field && field->characterLimit < limit)
        field->characterLimit = limit;
}

void UICharLimit::Awake() {
    if (!_input) _input = engine::Handle<engine::RichInputField>(sceneObject()->GetComponent<engine::RichInputField>());
}

void UICharLimit::OnEnable() {
    engine::RichInputField* field = _input.Get();
    // _isInit keeps a second enable from adding a second listener. Disabling does not remove it,
    // so trimming goes on until OnDestroy.
    if (_isInit || !field) return;
    _submitEvent = field->onEndEdit.AddListener([this](const std::string& text) { _OnSubmit(text); });
    _isInit = true;
}

void UICharLimit::OnDestroy() {
    if (engine::RichInputField* field = _input.Get(); field && _isInit) field->onEndEdit.RemoveListener(_submitEvent);
    _isInit = false;
}

void UICharLimit::_OnSubmit(const std::string& text) {
    engine::RichInputField* field = _input.Get();
    // A limit of 0 or less turns trimming off. Length is counted in code points, not bytes: with a
    // limit of 3, "éabc" (five bytes) becomes "éab". Text that is not valid UTF-8 is left as it
    // is.
    if (CharLimit <= 0 || !field) return;
    std::u32string chars;
    try {
        utf8::utf8to32(text.begin(), text.end(), std::back_inserter(chars));
    } catch (const utf8::exception&) {
        return;
    }
    if (int32_t(chars.size()) <= CharLimit) return;
    field->SetText(ToUtf8(chars.substr(0, size_t(CharLimit))));
}

YARV_LUA_PUBLISH(ReInputField) {
    engine::LuaClass<ReInputField>("ReInputField")
        .Property(
            "text", [](ReInputField& f) { return f.text(); },
            [](ReInputField& f, const std::string& t) { f.SetText(t); })
        .Method("SendOnValueChanged", &ReInputField::SendOnValueChanged);
    engine::LuaClass<UICharLimit>("UICharLimit")
        .Method("SetCharLimit", &UICharLimit::SetCharLimit)
        .Field("CharLimit", &UICharLimit::CharLimit);
}

}  // namespace YarvGame::UIWidgets
