/*
 * Rolls a number by letting the labels' frame updates drive the wheels. SetNumber builds wheels
 * from the ones digit upwards, each linked to the next lower one, and gives them digits and
 * targets. A moving label that wraps reports to its wheel through AddDigit, and only a wheel
 * flagged _isFirst compares its count with its target. When it matches, Done stops it and passes
 * the flag to the lower wheel; when the count carries past the top wheel, AddNewSlot extends the
 * chain to the left.
 */
#include "ui_widgets/widgets/RollingDigits.h"

#include "audio/manager/AudioManager.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "host/frame/AppFacade.h"

namespace YarvGame::UI {

namespace {

// Callers keep the result in a handle and test it at each use, so the wheels also roll, silently,
// without an audio manager.
YarvGame::Audio::AudioManager* FacadeAudio() {
    return LuaFramework::AppFacade::Instance().GetManager<YarvGame::Audio::AudioManager>("AudioMgr");
}

}  // namespace

// ---- label ----

void SingleDigit::Awake() { audioMgr = FacadeAudio(); }

void SingleDigit::SetY(float y) {
    if (!trans.Get()) trans = transform();
    glm::vec3 p = trans->localPosition();
    p.y = y;
    trans->SetLocalPosition(p);
}

float SingleDigit::y() const { return transform()->localPosition().y; }

void SingleDigit::SetDigit(int32_t digit) {
    _digit = digit;
    if (!_text.Get()) _text = sceneObject()->GetComponent<engine::RichText>();
    // The lower label is given its neighbour's digit plus one, so after 9 it receives 10 and shows
    // 0. The stored _digit stays 10, which still steps correctly in Update: (10 + 2) % 10 is 2.
    if (engine::RichText* label = _text.Get()) label->SetText(std::to_string(digit > 9 ? digit - 10 : digit));
}

const std::string& SingleDigit::text() const {
    static const std::string empty;
    const engine::RichText* label = sceneObject()->GetComponent<engine::RichText>();
    return label ? label->text() : empty;
}

void SingleDigit::Update() {
    // A stopped label leaves before the sound calls, so the tick ends with the movement.
    if (_speed <= 0.0f) return;
    const float dt = ignoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    SetY(y() + _speed * dt);
    if (auto* audio = audioMgr.Get()) {
        audio->Stop(kWheelTickSound);
        audio->Play(kWheelTickSound);
    }
    if (y() > DigitSlot::digitHeight) {
        // Drops by the height of both labels and keeps the overshoot: at 73 the label goes to -67,
        // still exactly 70 below its partner.
        SetY(y() - 2.0f * DigitSlot::digitHeight);
        // The partner already shows the digit in between, hence the step of two: with 3 and 4 on
        // the wheel, the label that showed 3 comes back below as 5.
        SetDigit((_digit + 2) % 10);
        if (!digitSlot.Get())
            if (engine::Transform* parent = transform()->parent())
                digitSlot = parent->sceneObject()->GetComponent<DigitSlot>();
        // Has to come last, because AddDigit may end in Done, which sets the position, digit and
        // speed of both labels; a later SetDigit or SetY here would spoil that result.
        if (auto* wheel = static_cast<DigitSlot*>(digitSlot.Get())) wheel->AddDigit();
    }
}

// ---- wheel ----

void DigitSlot::Awake() {
    audioMgr = FacadeAudio();
    // A template that names no labels uses the first two below the wheel.
    if (digits[0].Get() || digits[1].Get()) return;
    // The order of the search decides the roles: the first label found becomes the upper one, the
    // second the lower.
    const std::vector<SingleDigit*> found = sceneObject()->GetComponentsInChildren<SingleDigit>(true);
    for (size_t i = 0; i < found.size() && i < digits.size(); ++i) digits[i] = found[i];
}

DigitSlot* DigitSlot::nextSlot() const { return static_cast<DigitSlot*>(_nextSlot.Get()); }

void DigitSlot::SetNextSlot(DigitSlot* slot) { _nextSlot = slot; }

bool DigitSlot::moving() const {
    for (const auto& d : digits)
        if (const SingleDigit* label = d.Get(); label && label->_speed > 0.0f) return true;
    return false;
}

// Places the digit at height 0 and its successor one label below, then sets the speed. All fields
// are stored first because Done reads them. The target may exceed 9 on the top wheel, where it
// holds all the remaining higher digits.
void DigitSlot::SetDigit(float timeScale, DigitSlotGroup* group, int32_t digit, bool isStatic, int32_t targetDigit) {
    _group = group;
    _isStatic = isStatic;
    timeScale_ = timeScale;
    _curDigit = digit;
    _targetDigit = targetDigit;
    SingleDigit* upper = digits[0].Get();
    SingleDigit* lower = digits[1].Get();
    if (upper) {
        upper->SetY(0.0f);
        upper->SetDigit(digit);
    }
    if (lower) {
        lower->SetY(-digitHeight);
        lower->SetDigit(digit + 1);
    }
    float rate = isStatic ? 0.0f : highSpeed * timeScale;
    if (_isFirst) {
        if (_curDigit == _targetDigit) {
            Done();
            return;
        }
        // Reads _isFirst as it was before this call. SetNumber and AddNewSlot raise the flag only
        // afterwards, through SetFirstDigit, which does not change the speed.
        rate = isStatic ? 0.0f : (nextSlot() ? speed : highSpeed) * timeScale;
    }
    for (const auto& d : digits)
        if (SingleDigit* label = d.Get()) label->SetSpeed(rate);
}

void DigitSlot::AddDigit() {
    _curDigit = _curDigit == 9 ? 0 : _curDigit + 1;
    // Lower wheels just keep count and go on spinning, even past their target, until the wheel
    // above them has finished.
    if (!_isFirst) return;
    if (_curDigit == _targetDigit) {
        Done();
    } else if (_curDigit == 0 && _targetDigit > 9) {
        // The count carries into a digit that has no wheel yet.
        const int32_t higher = _targetDigit / 10;
        // With a target of 123 this wheel keeps 3 and the new one gets 12, which it splits in the
        // same way at its own carry.
        _targetDigit %= 10;
        if (auto* group = static_cast<DigitSlotGroup*>(_group.Get())) group->AddNewSlot(this, higher);
    }
}

void DigitSlot::Done() {
    // Walked down the chain rather than recursing: each wheel that already shows its target stops too.
    DigitSlot* wheel = this;
    while (wheel) {
        if (SingleDigit* upper = wheel->digits[0].Get()) {
            upper->SetY(0.0f);
            upper->SetDigit(wheel->_targetDigit);
            upper->SetSpeed(0.0f);
        }
        if (SingleDigit* lower = wheel->digits[1].Get()) {
            lower->SetY(-digitHeight);
            lower->SetDigit(wheel->_targetDigit + 1);
            lower->SetSpeed(0.0f);
        }
        wheel->_isFirst = false;
        DigitSlot* next = wheel->nextSlot();
        if (!next) {
            // Only the ones wheel has no lower neighbour, so the closing sound waits until the
            // whole chain has stopped.
            if (auto* audio = wheel->audioMgr.Get()) audio->Play(kCountFinishedSound);
            return;
        }
        next->_isFirst = true;
        // The loop goes on only through wheels that match. A lower wheel still off its target
        // keeps rolling and, now flagged, ends the count through its own AddDigit.
        wheel = next->_curDigit == next->_targetDigit ? next : nullptr;
    }
}

// Call after SetDigit, since it compares the digits stored there and may finish the wheel at once.
void DigitSlot::SetFirstDigit(bool isFirst) {
    _isFirst = isFirst;
    if (isFirst && _curDigit == _targetDigit) Done();
}

void DigitSlot::SetSetIgnoreTimeScale() {
    for (const auto& d : digits)
        if (SingleDigit* label = d.Get()) label->SetIgnoreTimeScale(true);
}

// ---- counter ----

DigitSlot* DigitSlotGroup::MakeWheel(DigitSlot* next) {
    // Returns null if the template is gone or carries no DigitSlot; a wheel joins slot_List only
    // once it is complete.
    engine::SceneObject* templ = slot.Get();
    if (!templ) return nullptr;
    engine::SceneObject* copy = engine::Instantiate(templ, transform());
    DigitSlot* wheel = copy ? copy->GetComponent<DigitSlot>() : nullptr;
    if (!wheel) return nullptr;
    if (next) wheel->SetNextSlot(next);
    copy->SetActive(true);
    slot_List.emplace_back(wheel);
    return wheel;
}

// Example: from 57 to 123 the ones wheel starts at 7 with target 3, and the tens wheel at 5 with
// target 12. When the tens wheel passes 9 it keeps 2 as its target and asks for a new wheel with
// target 1.
void DigitSlotGroup::SetNumber(int32_t start_number, int32_t end_number, float timeScale, bool force_fill) {
    for (const auto& wheel : slot_List)
        if (DigitSlot* w = wheel.Get()) engine::Destroy(w->sceneObject());
    slot_List = {};
    slot_List.reserve(4);
    _timeScale = timeScale;
    targetNumber = tempTargetNumber = end_number;
    force_fill_str = force_fill;
    // An end number of 0 means a still display: the speeds become 0, which is how the one-argument
    // overload shows a plain number.
    const bool isStatic = end_number == 0;
    int32_t remaining = start_number;
    DigitSlot* next = nullptr;
    while (true) {
        DigitSlot* wheel = MakeWheel(next);
        if (!wheel) return;
        if (remaining >= 10) {
            wheel->_isFirst = false;
            wheel->SetDigit(timeScale, this, remaining % 10, isStatic, tempTargetNumber % 10);
            tempTargetNumber /= 10;
            remaining /= 10;
            next = wheel;
            continue;
        }
        wheel->SetDigit(timeScale, this, remaining, isStatic, tempTargetNumber);
        wheel->SetFirstDigit(true);
        // Adds a leading 0 that already matches its target, so SetFirstDigit finishes it and hands
        // the flag back to the real top wheel.
        if (force_fill_str) {
            DigitSlot* spare = MakeWheel(wheel);
            if (!spare) return;
            spare->SetDigit(timeScale, this, 0, true, 0);
            spare->SetFirstDigit(true);
        }
        return;
    }
}

void DigitSlotGroup::AddNewSlot(DigitSlot* nextSlot, int32_t target) {
    DigitSlot* wheel = nullptr;
    // The spare zero was appended last, so it sits at the back of the list. It can be used once;
    // clearing the flag makes later carries create wheels.
    if (force_fill_str && !slot_List.empty() && slot_List.back().Get()) {
        force_fill_str = false;
        wheel = slot_List.back().Get();
    } else {
        engine::SceneObject* templ = slot.Get();
        engine::SceneObject* copy = templ ? engine::Instantiate(templ, transform()) : nullptr;
        wheel = copy ? copy->GetComponent<DigitSlot>() : nullptr;
        if (!wheel) return;
        slot_List.emplace_back(wheel);
    }
    wheel->SetNextSlot(nextSlot);
    // The old top wheel gives up the flag so that it does not stop before the new wheel reaches
    // its target.
    if (nextSlot) nextSlot->_isFirst = false;
    wheel->sceneObject()->SetActive(true);
    wheel->SetDigit(_timeScale, this, 0, false, target);
    wheel->SetFirstDigit(true);
}

// Reaches only the wheels present now, so call it after SetNumber, which replaces them all.
void DigitSlotGroup::SetIgnoreTimeScale() {
    for (const auto& wheel : slot_List)
        if (DigitSlot* w = wheel.Get()) w->SetSetIgnoreTimeScale();
}

std::string DigitSlotGroup::shown() const {
    std::string out;
    // The list runs from the ones digit upwards, so it is read backwards; a spare leading zero is
    // included.
    for (auto it = slot_List.rbegin(); it != slot_List.rend(); ++it)
        if (const DigitSlot* w = it->Get())
            if (const SingleDigit* upper = w->digits[0].Get()) out += upper->text();
    return out;
}

}  // namespace YarvGame::UI

YARV_LUA_PUBLISH(YarvGame_UI_DigitSlotGroup) {
    using YarvGame::UI::DigitSlotGroup;
    // SetNumber is overloaded, so each cast picks the signature to bind.
    engine::LuaClass<DigitSlotGroup>("DigitSlotGroup")
        .Base<engine::Component>()
        .Method("SetNumber", static_cast<void (DigitSlotGroup::*)(int32_t)>(&DigitSlotGroup::SetNumber))
        .Method("SetNumber", static_cast<void (DigitSlotGroup::*)(int32_t, int32_t, float)>(&DigitSlotGroup::SetNumber))
        .Method("SetNumber",
                static_cast<void (DigitSlotGroup::*)(int32_t, int32_t, float, bool)>(&DigitSlotGroup::SetNumber))
        .Method("AddNewSlot", &DigitSlotGroup::AddNewSlot)
        .Method("SetIgnoreTimeScale", &DigitSlotGroup::SetIgnoreTimeScale)
        .Field("slot", &DigitSlotGroup::slot)
        .Field("slot_List", &DigitSlotGroup::slot_List);
}
