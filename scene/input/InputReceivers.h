#pragma once
// The four shared inputs (tap, pan, pinch, any-touch): each owns one recognizer registered with the
// gesture package and hands its events to the receivers added to it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "scene/input/Recognizers.h"

namespace YarvGame::Input {

enum class InputType : int32_t { Tap = 0, Pan = 1, Pinch = 2, AnyTouch = 3 };

class IInputReceiver {
public:
    virtual ~IInputReceiver() = default;
};
class ITapReceiver : public virtual IInputReceiver {
public:
    virtual void OnGestureTap(TapRecognizer& recognizer) = 0;
};
class IPanReceiver : public virtual IInputReceiver {
public:
    virtual void OnGesturePan(PanRecognizer& recognizer) = 0;
    virtual void OnGesturePanComplete(PanRecognizer& recognizer) = 0;
};
class IPinchReceiver : public virtual IInputReceiver {
public:
    virtual void OnPinch(PinchRecognizer& recognizer) = 0;
    virtual void OnPinchComplete(PinchRecognizer& recognizer) = 0;
};
class IAnyTouchReceiver : public virtual IInputReceiver {
public:
    virtual void OnEnteredEvent(AnyTouchRecognizer& recognizer) = 0;
    virtual void OnExitedEvent(AnyTouchRecognizer& recognizer) = 0;
};

class InputBase {
public:
    virtual ~InputBase() = default;

    bool m_enable = false;

    virtual std::shared_ptr<AbstractGestureRecognizer> recognizer() const = 0;
    virtual void AddReceiver(IInputReceiver* receiver);
    virtual void RemoveReceiver(IInputReceiver* receiver);
    virtual bool HasReceiver(IInputReceiver* receiver) const;
    virtual void ResetRecognizer(const std::vector<float>& args) = 0;

    bool Enable() const { return m_enable; }
    void SetEnable(bool enable);
    void Reset(const std::vector<float>& args = {});

protected:
    // A receiver as held: a receiver that is an engine object is held by its handle, so that a
    // destroyed one is skipped and dropped rather than called.
    struct Entry {
        IInputReceiver* receiver = nullptr;
        engine::Handle<engine::Object> handle;
        bool isObject = false;
        bool alive() const { return !isObject || static_cast<bool>(handle); }
    };

    virtual bool Accepts(IInputReceiver* receiver) const = 0;
    virtual void Subscribe(IInputReceiver* receiver) = 0;
    virtual void Unsubscribe(IInputReceiver* receiver) = 0;
    // The receiver when it is still there; a destroyed one is dropped and nullptr returned.
    IInputReceiver* Live(IInputReceiver* receiver);

    std::vector<Entry> allReceivers;
};

// Arguments past the end of the list take their defaults.
inline float ArgOr(const std::vector<float>& args, size_t i, float fallback) {
    return i < args.size() ? args[i] : fallback;
}

class TapInput : public InputBase {
public:
    static constexpr float TapMaxDuration = 0.5f;
    static constexpr float TapMaxDeltaMovement = 5.0f;
    std::shared_ptr<TapRecognizer> m_recognizer;

    std::shared_ptr<AbstractGestureRecognizer> recognizer() const override { return m_recognizer; }
    void ResetRecognizer(const std::vector<float>& args) override;

protected:
    bool Accepts(IInputReceiver* r) const override { return dynamic_cast<ITapReceiver*>(r) != nullptr; }
    void Subscribe(IInputReceiver* r) override;
    void Unsubscribe(IInputReceiver* r) override;
};

class PanInput : public InputBase {
public:
    static constexpr float PanMinDistance = 0.5f;
    std::shared_ptr<PanRecognizer> m_recognizer;

    std::shared_ptr<AbstractGestureRecognizer> recognizer() const override { return m_recognizer; }
    void ResetRecognizer(const std::vector<float>& args) override;

protected:
    bool Accepts(IInputReceiver* r) const override { return dynamic_cast<IPanReceiver*>(r) != nullptr; }
    void Subscribe(IInputReceiver* r) override;
    void Unsubscribe(IInputReceiver* r) override;
};

class PinchInput : public InputBase {
public:
    std::shared_ptr<PinchRecognizer> m_recognizer;

    std::shared_ptr<AbstractGestureRecognizer> recognizer() const override { return m_recognizer; }
    void ResetRecognizer(const std::vector<float>& args) override;

protected:
    bool Accepts(IInputReceiver* r) const override { return dynamic_cast<IPinchReceiver*>(r) != nullptr; }
    void Subscribe(IInputReceiver* r) override;
    void Unsubscribe(IInputReceiver* r) override;
};

class AnyTouchInput : public InputBase {
public:
    static constexpr float X = 0.0f;
    static constexpr float Y = 0.0f;
    // The screen's size when the input was made; not followed later.
    float Width = 0.0f;
    float Height = 0.0f;
    std::shared_ptr<AnyTouchRecognizer> m_recognizer;

    AnyTouchInput();
    std::shared_ptr<AbstractGestureRecognizer> recognizer() const override { return m_recognizer; }
    void ResetRecognizer(const std::vector<float>& args) override;

protected:
    bool Accepts(IInputReceiver* r) const override { return dynamic_cast<IAnyTouchReceiver*>(r) != nullptr; }
    void Subscribe(IInputReceiver* r) override;
    void Unsubscribe(IInputReceiver* r) override;
};

}  // namespace YarvGame::Input
