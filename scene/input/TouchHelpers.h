#pragma once
// Small touch components for the scripts and for interface and scene objects: named scene taps,
// pointer enter/exit/up callbacks, and a map button that does not click after a drag.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/Widgets.h"
#include "scene/input/Recognizers.h"

namespace YarvGame::Input {

// Named tap handlers: a tap that does not begin over the interface is cast into the scene from the
// main camera, and the handler gets the object hit.
class GestureKitForLua {
public:
    static inline engine::Handle<engine::Camera> mCam;
    static inline std::map<std::string, std::shared_ptr<TapRecognizer>> mTouches;

    // A DuplicateKeyException for a name in use; nothing is added then.
    static void AddClick(const std::string& name, engine::LuaFunction fun);
    static void AddClick(const std::string& name, std::function<void(engine::SceneObject*)> fun);
    static void SetMainCamera(engine::SceneObject* object);
    static void RemoveClick(const std::string& name);

    static void ResetForTests();

private:
    static void OnTap(TapRecognizer& tap, const std::function<void(engine::SceneObject*)>& fun);
    static inline bool warnedNoCamera_ = false;
};

class TouchActionCtrl : public engine::Component,
                        public engine::IPointerEnterHandler,
                        public engine::IPointerExitHandler,
                        public engine::IPointerUpHandler {
public:
    float longPressTime = 1.0f;
    std::function<void()> OnTouchEnter;
    std::function<void()> OnTouchExit;
    std::function<void()> OnTouchUp;

    // The authored time; the script's callbacks stay with the original, the copy makes its recognizer.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<TouchActionCtrl>();
        copy->longPressTime = longPressTime;
        return copy;
    }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnPointerEnter(const engine::PointerEventData& data) override;
    void OnPointerExit(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;

    const std::shared_ptr<LongPressRecognizer>& recognizer() const { return m_recognizer; }

private:
    // Whether the press began over this object; what a valid long press should trigger is still open.
    bool PressIsOnSelf(const LongPressRecognizer& r) const;
    std::shared_ptr<LongPressRecognizer> m_recognizer;
};

// A button that does not click when the press turned into a drag.
class WorldMapButton : public engine::Button,
                       public engine::IPointerDownHandler,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler {
public:
    bool isDraged = false;

    // The toolkit button's copy, with a press of its own.
    std::unique_ptr<engine::Component> Clone() const override {
        auto copy = std::make_unique<WorldMapButton>(*this);
        copy->isDraged = false;
        return copy;
    }

    // A new press starts undragged, so a drag released elsewhere does not swallow this click.
    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override {}
    void OnPointerClick(const engine::PointerEventData& data) override;
};

}  // namespace YarvGame::Input
