#pragma once
// A pointer receiver on an element that lies over others (a transparent layer, a touch catcher, a
// scrolling overlay): it re-sends what it receives to the elements beneath it, so that both react.

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Pointer.h"

namespace YarvGame::UI {

class EventPass : public engine::Component,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler,
                  public engine::IPointerClickHandler,
                  public engine::IPointerUpHandler,
                  public engine::IPointerDownHandler,
                  public engine::IPointerExitHandler {
public:
    bool enableBeginDrag = false;
    bool enableDrag = false;
    // Drag ends are also passed ahead of presses and releases.
    bool enableEndDrag = false;
    // Clicks, presses, releases and pointer exits.
    bool enablePointerClick = true;

    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;
    void OnPointerClick(const engine::PointerEventData& data) override;
    void OnPointerUp(const engine::PointerEventData& data) override;
    void OnPointerDown(const engine::PointerEventData& data) override;
    void OnPointerExit(const engine::PointerEventData& data) override;

    // Logs the object's path from its root; a debugging aid.
    static void PrintPath(engine::SceneObject* obj);

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<EventPass>(*this); }

private:
    void Raycast(const engine::PointerEventData& data, std::vector<engine::RaycastResult>& into) const;
    // Sends to every object behind this one, front to back, up to and including the first one whose
    // graphic is a raycast target; `results` null means a fresh raycast at the pointer.
    void Pass(engine::Pointer::Kind kind, const engine::PointerEventData& data,
              const std::vector<engine::RaycastResult>* results);
    void PassDragEnd(const engine::PointerEventData& data);

    std::vector<engine::RaycastResult> dragRaycastResults;
    bool dragged_ = false;
    std::vector<engine::RaycastResult> fresh_;
};

// Fills the back key's pass-through slots.
void InstallEventPassSlots();

}  // namespace YarvGame::UI
