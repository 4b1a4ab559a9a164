#include "engine/ui/Widgets.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Button::Press() {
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
    maxValue_ = std::max(minValue, maxValue);
    value_ = Constrain(value_);
}

float Slider::Constrain(float value) const {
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
    onValueChanged.Invoke(text_);
}

void RichInputField::EndEdit() { onEndEdit.Invoke(text_); }

}  // namespace engine
