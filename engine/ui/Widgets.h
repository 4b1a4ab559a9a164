#pragma once
// The first interface widgets: buttons, toggles, sliders and the rich-text input field. They hold the
// state and raise the events the game listens to; nothing is drawn.

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Pointer.h"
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
    UiEvent<> onClick;
    // The sprite its image shows while the button takes no input.
    Handle<Sprite> disabledSprite;

    // A press as the pointer makes it: the click event when the button takes input.
    void Press();
    void OnPointerClick(const PointerEventData& data) override;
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

// The text input field of the rich-text package.
class RichInputField : public Selectable {
public:
    UiEvent<std::string> onEndEdit;
    UiEvent<std::string> onValueChanged;

    const std::string& text() const { return text_; }
    // Raises onValueChanged when the text changes.
    void SetText(std::string text);
    // The user leaves the field: onEndEdit with the current text.
    void EndEdit();

private:
    std::string text_;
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
