#pragma once
// The first interface widgets: buttons, toggles, sliders and the rich-text input field. They hold the
// state and raise the events the game listens to; nothing is drawn.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// What every widget shares: whether it takes input.
class Selectable : public Component {
public:
    bool interactable() const { return interactable_; }
    void SetInteractable(bool value) { interactable_ = value; }
    // Enabled, on an active object, and interactable.
    bool IsInteractable() const { return interactable_ && isActiveAndEnabled(); }

private:
    bool interactable_ = true;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    // How the button shows its states on its image.
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    // The sprites of a sprite-swap transition.
    struct SpriteState {
        Handle<Sprite> highlightedSprite;
        Handle<Sprite> pressedSprite;
        Handle<Sprite> selectedSprite;
        Handle<Sprite> disabledSprite;
    };

    UiEvent<> onClick;
    // The sprite its image shows while the button takes no input.
    Handle<Sprite> disabledSprite;
    Transition transition = Transition::ColorTint;
    Handle<Sprite> highlightedSprite;
    Handle<Sprite> pressedSprite;
    Handle<Sprite> selectedSprite;

    SpriteState spriteState() const { return {highlightedSprite, pressedSprite, selectedSprite, disabledSprite}; }
    void SetSpriteState(const SpriteState& state) {
        highlightedSprite = state.highlightedSprite;
        pressedSprite = state.pressedSprite;
        selectedSprite = state.selectedSprite;
        disabledSprite = state.disabledSprite;
    }

    // A press as the pointer makes it: the click event when the button takes input.
    void Press();
    void OnPointerClick(const PointerEventData& data) override;
    // Templates restore buttons through the registry; a derived widget is copied as its own type.
    std::unique_ptr<Component> Clone() const override {
        return typeid(*this) == typeid(Button) ? std::make_unique<Button>(*this) : Component::Clone();
    }
};

class Toggle : public Selectable, public IPointerClickHandler {
public:
    UiEvent<bool> onValueChanged;
    // The graphic that shows the toggle's state changes (its background); none when not set.
    Handle<Graphic> targetGraphic;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the value changes.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value) { isOn_ = value; }
    // A click flips the value when the toggle takes input.
    void OnPointerClick(const PointerEventData& data) override;
    std::unique_ptr<Component> Clone() const override {
        return typeid(*this) == typeid(Toggle) ? std::make_unique<Toggle>(*this) : Component::Clone();
    }
    void RemapReferences(const ObjectRemap& remap) override { targetGraphic = remap(targetGraphic); }

private:
    bool isOn_ = false;
};

class Slider : public Selectable {
public:
    UiEvent<float> onValueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    // The range; a max below min is raised to min. The value is clamped again, without the event.
    void SetRange(float minValue, float maxValue);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole) { wholeNumbers_ = whole; }

    float value() const { return value_; }
    // Clamped to the range (and rounded with wholeNumbers); raises onValueChanged when it changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value) { value_ = Constrain(value); }

private:
    float Constrain(float value) const;
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    float value_ = 0.0f;
    bool wholeNumbers_ = false;
};

// The text input field of the rich-text package. Positions (caret, selection end) are character
// indices into the text; there is a selection when they differ.
class RichInputField : public Selectable {
public:
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };
    enum class InputType { Standard = 0, AutoCorrect = 1, Password = 2 };

    UiEvent<std::string> onEndEdit;
    UiEvent<std::string> onValueChanged;

    const std::string& text() const { return text_; }
    // Raises onValueChanged when the text changes. Every setter keeps the caret and the selection inside
    // the new text, so that a script or a limiter shortening it leaves no position past its end.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    // The user leaves the field: onEndEdit with the current text.
    void EndEdit();

    // The label that shows the text.
    Handle<RichText> textComponent;
    LineType lineType = LineType::SingleLine;
    InputType inputType = InputType::Standard;
    // Characters the field takes at most; 0 for no limit.
    int32_t characterLimit = 0;
    bool readOnly = false;
    bool multiLine() const { return lineType != LineType::SingleLine; }

    int32_t caretPosition = 0;
    int32_t selectionEnd = 0;
    bool hasSelection() const { return caretPosition != selectionEnd; }
    std::u32string text32() const;
    void SetText32WithoutNotify(const std::u32string& text);

    bool isFocused() const { return focused_; }
    void ActivateInputField() { focused_ = true; }
    // Ends editing: the field loses the focus and raises onEndEdit.
    void DeactivateInputField();

    // The toolkit's insertion of a typed character: replaces the selection, keeps the character limit,
    // moves the caret on and reports the change.
    void Insert(char32_t c);
    // Each character of the text inserted in turn.
    void Append(const std::string& text);
    // The label shows the text again (stars in a password field).
    void UpdateLabel();
    int32_t labelUpdates() const { return labelUpdates_; }
    void SelectAll();
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);

    // The events pending while the field has the focus: typed characters go in, Backspace removes the
    // character before the caret, Enter and Escape end editing.
    virtual void OnUpdateSelected();
    void Update() override {
        if (focused_) OnUpdateSelected();
    }

private:
    void ClampCaret();

    std::string text_;
    bool focused_ = false;
    int32_t labelUpdates_ = 0;
};

// A drop-down list of options with one selected; the rich-text kind shows its options in rich-text
// labels and behaves the same.
class Dropdown : public Selectable {
public:
    struct OptionData {
        std::string text;
        Handle<Sprite> image;
    };
    UiEvent<int> onValueChanged;

    const std::vector<OptionData>& options() const { return options_; }
    void AddOptions(const std::vector<OptionData>& options);
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    int value() const { return value_; }
    // Clamped to the options (0 without any); raises onValueChanged when it changes.
    void SetValue(int value);
    void SetValueWithoutNotify(int value) { value_ = Clamp(value); }
    // The text of the selected option as its caption shows it; empty without options.
    std::string captionText() const;

private:
    int Clamp(int value) const;
    std::vector<OptionData> options_;
    int value_ = 0;
};

class RichDropdown : public Dropdown {};

}  // namespace engine
