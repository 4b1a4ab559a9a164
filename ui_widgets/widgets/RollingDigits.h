#pragma once
// A slot-machine counter: one wheel per digit, rolling from a start number to an end number, each wheel
// stopping on its digit from the most significant down, with new wheels appearing on the left as the count
// carries over. A tick sounds while labels move and a closing sound when the last wheel stops.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "audio/manager/AudioManager.h"
#include "engine/ui/Text.h"

namespace YarvGame::UI {

class DigitSlot;
class DigitSlotGroup;

inline constexpr int32_t kWheelTickSound = 303;
inline constexpr int32_t kCountFinishedSound = 304;

// One digit label of a wheel: it moves upwards at the wheel's speed and wraps around.
class SingleDigit : public engine::Component {
public:
    engine::Handle<engine::RichText> _text;
    int32_t _digit = 0;
    float _speed = 0.0f;
    engine::Handle<engine::Transform> trans;
    bool ignoreTimeScale = false;
    // The wheel on its parent (a DigitSlot).
    engine::Handle<engine::Component> digitSlot;
    engine::Handle<YarvGame::Audio::AudioManager> audioMgr;

    void Awake() override;
    void Update() override;
    void SetY(float y);
    float y() const;
    void SetDigit(int32_t digit);
    void SetSpeed(float speed) { _speed = speed; }
    void SetIgnoreTimeScale(bool flag) { ignoreTimeScale = flag; }
    // What the label shows.
    const std::string& text() const;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<SingleDigit>(*this); }
};

class DigitSlot : public engine::Component {
public:
    static constexpr float digitHeight = 70.0f;
    static constexpr float highSpeed = 800.0f;
    static constexpr float speed = 400.0f;

    // The counter that made it (a DigitSlotGroup).
    engine::Handle<engine::Component> _group;
    // The upper and the lower label.
    std::array<engine::Handle<SingleDigit>, 2> digits{};
    bool _isFirst = false;
    int32_t _curDigit = 0;
    int32_t _targetDigit = 0;
    bool _isStatic = true;
    engine::Handle<YarvGame::Audio::AudioManager> audioMgr;
    // The wheel of the next lower digit (a DigitSlot); none for the ones wheel.
    engine::Handle<engine::Component> _nextSlot;
    DigitSlot* nextSlot() const;

    void Awake() override;
    void SetDigit(float timeScale, DigitSlotGroup* group, int32_t digit, bool isStatic, int32_t targetDigit);
    void AddDigit();
    void Done();
    void SetNextSlot(DigitSlot* slot);
    void SetFirstDigit(bool isFirst);
    void SetSetIgnoreTimeScale();
    bool moving() const;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DigitSlot>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override {
        for (auto& d : digits) d = remap(d);
    }

private:
    float timeScale_ = 1.0f;
};

class DigitSlotGroup : public engine::Component {
public:
    // The wheel template; it carries a DigitSlot.
    engine::Handle<engine::SceneObject> slot;
    // Least significant first.
    std::vector<engine::Handle<DigitSlot>> slot_List;
    int32_t targetNumber = 0;
    int32_t tempTargetNumber = 0;
    float _timeScale = 1.0f;
    bool force_fill_str = false;

    DigitSlotGroup() { slot_List.reserve(4); }
    void SetNumber(int32_t start_number) { SetNumber(start_number, 0, 1.0f, false); }
    void SetNumber(int32_t start_number, int32_t end_number, float timeScale) {
        SetNumber(start_number, end_number, timeScale, false);
    }
    void SetNumber(int32_t start_number, int32_t end_number, float timeScale, bool force_fill);
    void AddNewSlot(DigitSlot* nextSlot, int32_t targetNumber);
    void SetIgnoreTimeScale();
    // The wheels' digits from the most significant, as shown.
    std::string shown() const;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DigitSlotGroup>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { slot = remap(slot); }

private:
    DigitSlot* MakeWheel(DigitSlot* next);
};

}  // namespace YarvGame::UI
