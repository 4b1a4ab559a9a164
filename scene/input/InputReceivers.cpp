/*
 * Connects the tap, pan, pinch and any-touch recognizers to the receivers of their events. Reset
 * builds a recognizer, registers it with the gesture package and hooks the stored receivers onto
 * it; an event then goes through a handler made for one receiver, which asks Live for that
 * receiver before calling it. The receiver list and the enable flag belong to the input, not to
 * the recognizer, so both outlast a Reset. A receiver added before the first Reset is only stored,
 * and is hooked up once a recognizer exists.
 */
#include "scene/input/InputReceivers.h"

#include <algorithm>

#include "engine/ui/Screen.h"
#include "scene/input/GesturePackage.h"

namespace YarvGame::Input {

// The flag is kept even while there is no recognizer; Reset copies it to the one it builds.
void InputBase::SetEnable(bool enable) {
    if (enable == m_enable) return;
    m_enable = enable;
    if (auto r = recognizer()) r->enabled = enable;
}

void InputBase::Reset(const std::vector<float>& args) {
    auto& package = GesturePackage::Instance();
    // The old recognizer has to leave the package first: after ResetRecognizer, recognizer()
    // returns the new one and the old can no longer be reached from here.
    if (auto old = recognizer()) package.RemoveGestureRecognizer(old);
    ResetRecognizer(args);
    auto fresh = recognizer();
    fresh->enabled = m_enable;
    package.AddGestureRecognizer(fresh);
    std::erase_if(allReceivers, [](const Entry& e) { return !e.alive(); });
    // The new recognizer has no handlers yet, so the remaining receivers are hooked up again in
    // the order they were added.
    for (const Entry& e : allReceivers) Subscribe(e.receiver);
}

void InputBase::AddReceiver(IInputReceiver* receiver) {
    // Null, a receiver without this input's interface and one already held are ignored, so adding
    // twice does not deliver an event twice.
    if (!receiver || !Accepts(receiver) || HasReceiver(receiver)) return;
    Entry e;
    e.receiver = receiver;
    // A receiver that is not an engine object has no handle and counts as alive until removed, so
    // its owner must call RemoveReceiver before destroying it.
    if (auto* object = dynamic_cast<engine::Object*>(receiver)) {
        e.isObject = true;
        e.handle = engine::Handle<engine::Object>(object);
    }
    allReceivers.push_back(e);
    Subscribe(receiver);
}

void InputBase::RemoveReceiver(IInputReceiver* receiver) {
    if (!receiver || !Accepts(receiver)) return;
    auto it = std::find_if(allReceivers.begin(), allReceivers.end(),
                           [&](const Entry& e) { return e.receiver == receiver && e.alive(); });
    if (it == allReceivers.end()) return;
    allReceivers.erase(it);
    Unsubscribe(receiver);
}

bool InputBase::HasReceiver(IInputReceiver* receiver) const {
    if (!receiver || !Accepts(receiver)) return false;
    return std::any_of(allReceivers.begin(), allReceivers.end(),
                       [&](const Entry& e) { return e.receiver == receiver && e.alive(); });
}

IInputReceiver* InputBase::Live(IInputReceiver* receiver) {
    // Compares addresses only, so the search does not touch a destroyed receiver.
    auto it =
        std::find_if(allReceivers.begin(), allReceivers.end(), [&](const Entry& e) { return e.receiver == receiver; });
    if (it == allReceivers.end()) return nullptr;
    if (it->alive()) return receiver;
    // Its address may be reused by a new object: forget it without touching it.
    allReceivers.erase(it);
    // Live is called from a handler, so this removes handlers while one of the events is being
    // raised.
    Unsubscribe(receiver);
    return nullptr;
}

// Each input hooks one handler per receiver, keyed by the receiver, that checks it is still alive.
#define YARV_INPUT_HANDLER(Iface, Method)                                                \
    [this, receiver](auto& recognizer) {                                                 \
        if (auto* live = Live(receiver)) dynamic_cast<Iface*>(live)->Method(recognizer); \
    }

void TapInput::ResetRecognizer(const std::vector<float>& args) {
    // {0.3} gives 0.3 seconds and the default 5 cm.
    m_recognizer = std::make_shared<TapRecognizer>(ArgOr(args, 0, TapMaxDuration), ArgOr(args, 1, TapMaxDeltaMovement));
}
void TapInput::Subscribe(IInputReceiver* receiver) {
    if (!m_recognizer) return;
    m_recognizer->gestureRecognizedEvent.Add(receiver, YARV_INPUT_HANDLER(ITapReceiver, OnGestureTap));
}
void TapInput::Unsubscribe(IInputReceiver* receiver) {
    if (!m_recognizer) return;
    m_recognizer->gestureRecognizedEvent.Remove(receiver);
}

void PanInput::ResetRecognizer(const std::vector<float>& args) {
    m_recognizer = std::make_shared<PanRecognizer>(ArgOr(args, 0, PanMinDistance));
}
void PanInput::Subscribe(IInputReceiver* receiver) {
    if (!m_recognizer) return;
    m_recognizer->gestureRecognizedEvent.Add(receiver, YARV_INPUT_HANDLER(IPanReceiver, OnGesturePan));
    m_recognizer->gestureCompleteEvent.Add(receiver, YARV_INPUT_HANDLER(IPanReceiver, OnGesturePanComplete));
}
void PanInput::Unsubscribe(IInputReceiver* receiver) {
    if (!m_recognizer) return;
    m_recognizer->gestureRecognizedEvent.Remove(receiver);
    m_recognizer->gestureCompleteEvent.Remove(receiver);
}

void PinchInput::ResetRecognizer(const std::vector<float>& args) {
    m_recognizer = std::make_shared<PinchRecognizer>();
    // Without an argument the recognizer keeps its own threshold of 0, so the first move with two
    // fingers apart already counts as a pinch.
    if (!args.empty()) m_recognizer->minimumScaleDistanceToRecognize = args[0];
}
void PinchInput::Subscribe(IInputReceiver* receiver) {
    if (!m_recognizer) return;
    m_recognizer->gestureRecognizedEvent.Add(receiver, YARV_INPUT_HANDLER(IPinchReceiver, OnPinch));
    m_recognizer->gestureCompleteEvent.Add(receiver, YARV_INPUT_HANDLER(IPinchReceiver, OnPinchComplete));
}
void PinchInput::Unsubscribe(IInputReceiver* receiver) {
    if (!m_recognizer) return;
    m_recognizer->gestureRecognizedEvent.Remove(receiver);
    m_recognizer->gestureCompleteEvent.Remove(receiver);
}

AnyTouchInput::AnyTouchInput()
    : Width(static_cast<float>(engine::Screen::width())), Height(static_cast<float>(engine::Screen::height())) {}

void AnyTouchInput::ResetRecognizer(const std::vector<float>& args) {
    // {100, 50} moves the frame's corner but keeps the default width and height.
    m_recognizer = std::make_shared<AnyTouchRecognizer>(
        engine::Rect{ArgOr(args, 0, X), ArgOr(args, 1, Y), ArgOr(args, 2, Width), ArgOr(args, 3, Height)});
}
void AnyTouchInput::Subscribe(IInputReceiver* receiver) {
    if (!m_recognizer) return;
    m_recognizer->onEnteredEvent.Add(receiver, YARV_INPUT_HANDLER(IAnyTouchReceiver, OnEnteredEvent));
    m_recognizer->onExitedEvent.Add(receiver, YARV_INPUT_HANDLER(IAnyTouchReceiver, OnExitedEvent));
}
void AnyTouchInput::Unsubscribe(IInputReceiver* receiver) {
    if (!m_recognizer) return;
    m_recognizer->onEnteredEvent.Remove(receiver);
    m_recognizer->onExitedEvent.Remove(receiver);
}

#undef YARV_INPUT_HANDLER

}  // namespace YarvGame::Input
