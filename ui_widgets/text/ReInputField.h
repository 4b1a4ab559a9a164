#pragma once
// Input fields for chat and naming panels. ReInputField replaces the toolkit field's handling of
// hardware-keyboard events: deleting next to or inside an emoji token ("[" code "]") removes the whole
// token, and word jumps stop at its own separators. UICharLimit trims a field's text when editing ends.

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/input/KeyEvents.h"
#include "engine/ui/Widgets.h"

namespace YarvGame::UIWidgets {

class ReInputField : public engine::RichInputField {
public:
    enum class EditState { Continue = 0, Finish = 1 };
    static constexpr std::array<char32_t, 3> kSeparators = {U' ', U'.', U','};

    void OnUpdateSelected() override;
    EditState KeyPressed(const engine::KeyEvent& e);

    void Backspace();
    void ForwardSpace();
    // Removes the selection, or the character or emoji token before the caret.
    void Delete();
    // Delete, report the change, refresh the label.
    void DeleteCtrl();
    void MoveLeft(bool shift, bool ctrl);
    void MoveRight(bool shift, bool ctrl);
    void MoveUp(bool shift, bool goToFirstChar);
    void MoveDown(bool shift, bool goToLastChar);
    int32_t FindtPrevWordBegin() const;
    int32_t FindtNextWordBegin() const;
    bool IsValidChar(char32_t c) const;
    std::string GetSelectedString() const;
    void SendOnValueChanged() { onValueChanged.Invoke(text()); }
    static std::string clipboard();
    static void SetClipboard(const std::string& text);

private:
    // The start of the token that a deletion at the caret removes whole; -1 when it removes one character.
    int32_t NearestEmojiLastIndex(const std::u32string& t, int32_t& tokenEnd) const;
    // The caret and the selection end at `pos`.
    void ResetPos(int32_t pos) { caretPosition = selectionEnd = pos; }
    int32_t LineUpCharacterPosition(int32_t original, bool goToFirstChar);
    int32_t LineDownCharacterPosition(int32_t original, bool goToLastChar);

    engine::KeyEvent m_ProcessingEvent;
};

class UICharLimit : public engine::Component {
public:
    int32_t CharLimit = 0;
    engine::Handle<engine::RichInputField> _input;

    // Stores the limit and raises the field's own limit to it (never lowers it).
    void SetCharLimit(int32_t limit);
    void Awake() override;
    void OnEnable() override;
    // The field may outlive the limiter: its listener goes with the limiter.
    void OnDestroy() override;
    void _OnSubmit(const std::string& text);

private:
    bool _isInit = false;
    uint32_t _submitEvent = 0;
};

}  // namespace YarvGame::UIWidgets
