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
    if (options_.empty() || value < 0) return 0;
    return value >= int(options_.size()) ? int(options_.size()) - 1 : value;
}

void Dropdown::SetValue(int value) {
    const int clamped = Clamp(value);
    if (clamped == value_) return;
    value_ = clamped;
    onValueChanged.Invoke(value_);
}

std::string Dropdown::captionText() const { return options_.empty() ? std::string() : options_[size_t(value_)].text; }

}  // namespace engine
