#pragma once
// The battle hand: cards tapped with a hover highlight (passing the tap on to what lies beneath), dragged by
// themselves, as a copy or as a custom icon once the drag turns the right way (sharing the gesture with an
// enclosing scroll view until then), and dropped onto targets that light up while a card is over them.
// Main thread only: the interface's event system drives them.

#include <cstdint>
#include <functional>
#include <memory>

#include <glm/vec2.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/sceneutil/SceneComponents.h"

namespace YarvGame::Battle {

class ClickHandCard : public engine::Component,
                      public engine::IPointerEnterHandler,
                      public engine::IPointerExitHandler,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler,
                      public engine::IPointerClickHandler {
public:
    bool eventPass = true;
    engine::LuaFunction OnPointerClickFun;
    int32_t OnPointerClickParam1 = 0;
    int32_t OnPointerClickParam2 = 0;
    engine::Handle<engine::SceneObject> receivingObject;
    engine::LuaFunction OnPointerEnterFun;
    int32_t OnPointerEnterParam1 = 0;
    int32_t OnPointerEnterParam2 = 0;
    engine::LuaFunction OnPointerExitFun;
    int32_t OnPointerExitParam1 = 0;
    int32_t OnPointerExitParam2 = 0;
    std::function<void(const engine::PointerRaycast&)> OnClickFunc;

    void OnEnable() override;
    void OnPointerEnter(const engine::PointerEventData& data) override;
    void OnPointerExit(const engine::PointerEventData& data) override;
    void OnPointerDown(const engine::PointerEventData&) override {}
    void OnPointerUp(const engine::PointerEventData&) override {}
    void OnPointerClick(const engine::PointerEventData& data) override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<ClickHandCard>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { receivingObject = remap(receivingObject); }

private:
    void PassEvent(const engine::PointerEventData& data, engine::Pointer::Kind kind);
};

class DragHandCard : public engine::Component,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler {
public:
    enum class DragType : int32_t { Self = 0, CloneSelf = 1, Custom = 2 };

    bool hasScroll = false;
    SceneUtil::IntegerRange AngleRange{0, 0};
    DragType MyDragType = DragType::Self;
    engine::Handle<engine::SceneObject> DragSceneObject;
    bool DestroyOnEndDrag = true;
    bool is3D = false;
    float timeDelay = 0.5f;
    int32_t DragParam = 0;
    int32_t DropParam = 0;
    engine::LuaFunction DragBeginFun;
    engine::LuaFunction DragEndFun;
    engine::LuaFunction OnDragStay;

    void Init(engine::LuaTable self, engine::Transform* dragParent);
    bool IsSelf() const { return MyDragType == DragType::Self; }
    // The first scroll view among the card's ancestors, looked up once.
    engine::ScrollRect* GrandRect();
    engine::SceneObject* DraggingIcon() const { return icon_.Get(); }
    bool IsDragging() const { return dragging_; }
    const engine::LuaTable& Self() const { return self_; }

    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;
    void OnPointerDown(const engine::PointerEventData&) override {}
    void OnPointerUp(const engine::PointerEventData&) override {}

    // Angle of the pointer from the gesture's start, in degrees (-180 to 180, 0 right, 90 up), tested
    // against AngleRange with both ends included.
    static bool DirectionAllowed(glm::vec2 begin, glm::vec2 now, const SceneUtil::IntegerRange& range);

    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override { DragSceneObject = remap(DragSceneObject); }

private:
    bool StartIconDrag(const engine::PointerEventData& data);
    void PlaceIcon(const engine::PointerEventData& data);
    void Call(const engine::LuaFunction& fn, bool withIcon) const;

    glm::vec2 beginPos_{0.0f};
    bool dragAllowed_ = false;
    bool dragging_ = false;
    bool scrollSuspended_ = false;
    bool scrollLooked_ = false;
    engine::Handle<engine::Transform> dragParent_;
    engine::Handle<engine::ScrollRect> scroll_;
    engine::Handle<engine::SceneObject> icon_;
    engine::LuaTable self_;
};

class DropHandCard : public engine::Component,
                     public engine::IDropHandler,
                     public engine::IPointerEnterHandler,
                     public engine::IPointerExitHandler {
public:
    engine::Handle<engine::SceneObject> receivingObject;
    engine::LuaFunction GetDropFun;
    int32_t Param = 0;
    engine::LuaFunction OnPointerEnterFun;
    int32_t OnPointerEnterParam1 = 0;
    int32_t OnPointerEnterParam2 = 0;
    engine::LuaFunction OnPointerExitFun;
    int32_t OnPointerExitParam1 = 0;
    int32_t OnPointerExitParam2 = 0;

    void SetSelf(engine::LuaTable self) { self_ = std::move(self); }

    void OnEnable() override;
    void OnDrop(const engine::PointerEventData& data) override;
    void OnPointerEnter(const engine::PointerEventData& data) override;
    void OnPointerExit(const engine::PointerEventData& data) override;

    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DropHandCard>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override { receivingObject = remap(receivingObject); }

private:
    // The dragged card while it has a live icon; none otherwise.
    static DragHandCard* ValidCard(const engine::PointerEventData& data);
    void Call(const engine::LuaFunction& fn, const DragHandCard& card) const;

    engine::LuaTable self_;
};

}  // namespace YarvGame::Battle
