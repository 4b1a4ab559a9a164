#pragma once
// The scroll view with hooks: after the view's own drag handling, and for pointer exits and clicks, a
// plain hook and then one that gets the pointer event; and a report once the movement after a drag has
// come to rest. Content writes below the scrollers' tolerance are dropped, so nothing moves or raises
// value-changed for them.

#include <functional>

#include "engine/ui/Pointer.h"
#include "engine/ui/ScrollRect.h"

namespace YarvGame::UI {

using OnScrollBeginDrag = std::function<void()>;
using OnScrollBeginDragWithParam = std::function<void(const engine::PointerEventData&)>;
using OnScrollEndDrag = std::function<void()>;
using OnScrollEndDragWithParam = std::function<void(const engine::PointerEventData&)>;
using OnScrollDrag = std::function<void()>;
using OnScrollDragWithParam = std::function<void(const engine::PointerEventData&)>;
using OnScrollExit = std::function<void()>;
using OnScrollExitWithParam = std::function<void(const engine::PointerEventData&)>;
using OnScrollClick = std::function<void()>;
using OnScrollClickWithParam = std::function<void(const engine::PointerEventData&)>;
using OnMoveStop = std::function<void()>;

class ReScrollRect : public engine::ScrollRect,
                     public engine::IPointerExitHandler,
                     public engine::IPointerClickHandler {
public:
    OnScrollBeginDrag onBeginDrag;
    OnScrollBeginDragWithParam onBeginDragWithParam;
    OnScrollEndDrag onEndDrag;
    OnScrollEndDragWithParam onEndDragWithParam;
    OnScrollDrag onDrag;
    OnScrollDragWithParam onDragWithParam;
    OnScrollExit OnExit;
    OnScrollExitWithParam OnExitWithParam;
    OnScrollClick OnClick;
    OnScrollClickWithParam OnClickWithParam;
    OnMoveStop onMoveStop;

    bool waitScrollEnd = false;

    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override;
    void OnPointerExit(const engine::PointerEventData& data) override;
    void OnPointerClick(const engine::PointerEventData& data) override;
    void LateUpdate() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ReScrollRect>(*this); }

protected:
    void SetContentAnchoredPosition(glm::vec2 position) override;
};

}  // namespace YarvGame::UI
