/*
 * Turns pointer events on hand cards into script callbacks for tapping, hovering, dragging and
 * dropping. A drag begins undecided: OnDrag hands it to the enclosing scroll list until its
 * direction falls into AngleRange, and from then on an icon follows the pointer. A drop target
 * finds the dragged card through the event data and accepts it only while that card has an icon.
 * Callbacks may destroy the card or its icon, so the tap and drag handlers keep a handle to
 * themselves and test it before they go on. OnEndDrag clears the gesture's flags for the next
 * drag.
 */
#include "actor/battle/HandCards.h"

#include <cmath>
#include <vector>

#include <glm/trigonometric.hpp>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Masks.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "scene/camera/CameraModule.h"

namespace YarvGame::Battle {

namespace {

using engine::LuaValue;
using engine::SceneObject;

// The highlight object is optional: an empty handle, or one whose object was destroyed, is
// skipped.
void Show(const engine::Handle<SceneObject>& object, bool show) {
    if (SceneObject* o = object.Get()) o->SetActive(show);
}

void CallPair(const engine::LuaFunction& fn, int32_t a, int32_t b) {
    if (fn) fn.CallLogged({LuaValue(a), LuaValue(b)});
}

}  // namespace

// ---- tap ----

void ClickHandCard::OnEnable() { Show(receivingObject, false); }

void ClickHandCard::OnPointerEnter(const engine::PointerEventData&) {
    Show(receivingObject, true);
    CallPair(OnPointerEnterFun, OnPointerEnterParam1, OnPointerEnterParam2);
}

void ClickHandCard::OnPointerExit(const engine::PointerEventData&) {
    Show(receivingObject, false);
    CallPair(OnPointerExitFun, OnPointerExitParam1, OnPointerExitParam2);
}

// Order of a tap: first the objects behind the card when eventPass is set, then the native
// OnClickFunc, which BattleUnitClickMgr uses, and the script callback last. A handler in any of
// these steps may destroy the card, so self is tested before the next one reads a member.
void ClickHandCard::OnPointerClick(const engine::PointerEventData& data) {
    engine::Handle<ClickHandCard> self(this);
    if (eventPass) {
        PassEvent(data, engine::Pointer::Kind::Submit);
        if (!self) return;
        PassEvent(data, engine::Pointer::Kind::Click);
        if (!self) return;
    }
    if (OnClickFunc) OnClickFunc(data.pointerCurrentRaycast);
    if (self) CallPair(OnPointerClickFun, OnPointerClickParam1, OnPointerClickParam2);
}

// Passes the event to the hits listed after this card and to none before it: with hits A, own, B,
// C only B and C get it. If the card is not among the hits, nothing is passed. The raycast is done
// anew for each kind, so the Click pass sees what the Submit handlers changed.
void ClickHandCard::PassEvent(const engine::PointerEventData& data, engine::Pointer::Kind kind) {
    engine::EventSystem* events = engine::EventSystem::current();
    if (!events) return;
    std::vector<engine::RaycastResult> hits;
    events->RaycastAll(data.position, hits);
    // Fetched before the loop, which then reads no member of this component, even if one of the
    // handlers destroys the card.
    const SceneObject* own = sceneObject();
    bool met = false;
    for (const engine::RaycastResult& hit : hits) {
        SceneObject* object = hit.gameObject.Get();
        // An earlier handler in this loop may have destroyed a later hit; its handle is then
        // empty.
        if (!object) continue;
        if (object == own) {
            met = true;
            continue;
        }
        if (!met) continue;
        if (kind == engine::Pointer::Kind::Submit)
            engine::Pointer::Submit(object, data);
        else
            engine::Pointer::Click(object, data);
    }
}

// ---- drag ----

std::unique_ptr<engine::Component> DragHandCard::Clone() const {
    // Copies settings and callbacks, but not the state of a running drag nor what Init stored.
    // This matters for CloneSelf, where the icon is a copy of the card made in the middle of a
    // drag: it starts with no icon and no flags of its own.
    auto copy = std::make_unique<DragHandCard>();
    copy->hasScroll = hasScroll;
    copy->AngleRange = AngleRange;
    copy->MyDragType = MyDragType;
    copy->DragSceneObject = DragSceneObject;
    copy->DestroyOnEndDrag = DestroyOnEndDrag;
    copy->is3D = is3D;
    copy->timeDelay = timeDelay;
    copy->DragParam = DragParam;
    copy->DropParam = DropParam;
    copy->DragBeginFun = DragBeginFun;
    copy->DragEndFun = DragEndFun;
    copy->OnDragStay = OnDragStay;
    return copy;
}

// Both values are optional. Without self the script callbacks get one argument less, and without
// dragParent the icon goes under the card itself.
void DragHandCard::Init(engine::LuaTable self, engine::Transform* dragParent) {
    self_ = std::move(self);
    dragParent_ = engine::Handle<engine::Transform>(dragParent);
}

// Finds the nearest ScrollRect above the card, starting at its parent. The search runs once and a
// miss is remembered too, so a card moved into a list after the first call does not find it.
// Reading the GrandRect property from a script counts as that first call.
engine::ScrollRect* DragHandCard::GrandRect() {
    if (!scrollLooked_) {
        scrollLooked_ = true;
        for (engine::Transform* t = transform()->parent(); t && !scroll_; t = t->parent())
            scroll_ = engine::Handle<engine::ScrollRect>(t->sceneObject()->GetComponent<engine::ScrollRect>());
    }
    return scroll_.Get();
}

// The angle runs from -180 to 180 degrees, with 0 along positive x, and both limits are included.
// From (100, 100) to (110, 110) it is 45, which a range of 30 to 150 allows; moving to (110, 100)
// gives 0, which it refuses. A range cannot wrap past 180, so 170 to 190 matches only 170 to 180.
bool DragHandCard::DirectionAllowed(glm::vec2 begin, glm::vec2 now, const SceneUtil::IntegerRange& range) {
    const float angle = glm::degrees(std::atan2(now.y - begin.y, now.x - begin.x));
    return float(range.min) <= angle && angle <= float(range.max);
}

// The arguments are self if Init gave one, DragParam, DropParam and, for the begin and end
// callbacks, the icon.
void DragHandCard::Call(const engine::LuaFunction& fn, bool withIcon) const {
    if (!fn) return;
    std::vector<LuaValue> args;
    if (self_) args.emplace_back(self_);
    args.emplace_back(DragParam);
    args.emplace_back(DropParam);
    if (withIcon) args.push_back(engine::LuaObject(icon_.Get()));
    fn.CallLogged(args);
}

void DragHandCard::OnBeginDrag(const engine::PointerEventData& data) {
    beginPos_ = data.position;
    // The direction is not known yet, so the list gets the start of every drag and can scroll if
    // the gesture turns out to be meant for it.
    if (hasScroll)
        if (engine::ScrollRect* scroll = GrandRect()) scroll->OnBeginDrag(data);
}

// The direction is tested only until it first fits. After that dragAllowed_ stays set until
// OnEndDrag, so the card can be moved any way without falling back to scrolling.
void DragHandCard::OnDrag(const engine::PointerEventData& data) {
    if (!dragAllowed_) {
        if (!DirectionAllowed(beginPos_, data.position, AngleRange)) {
            if (hasScroll && !scrollSuspended_)
                if (engine::ScrollRect* scroll = GrandRect()) scroll->OnDrag(data);
            return;
        }
        dragAllowed_ = true;
    }
    engine::Handle<DragHandCard> self(this);
    // The icon is made on the first allowed move. If that fails, dragging_ stays false and the
    // next move tries again.
    if (!icon_ && !StartIconDrag(data)) return;
    // DragBeginFun has just run inside StartIconDrag and may have destroyed the card or the icon.
    if (!self || !icon_) return;
    PlaceIcon(data);
    dragging_ = true;
    // Kept last, because the script may destroy the card here and no member is read afterwards.
    Call(OnDragStay, false);
}

// Chooses or creates the icon, puts it under the drag parent and tells the script. It returns
// false only when a Custom drag has no prefab; true does not promise that the card outlived
// DragBeginFun.
bool DragHandCard::StartIconDrag(const engine::PointerEventData& data) {
    SceneObject* icon = nullptr;
    switch (MyDragType) {
        case DragType::Custom:
            if (!DragSceneObject) {
                engine::Log::Error("未找到拖拽预制体");
                return false;
            }
            icon = engine::Instantiate(DragSceneObject.Get());
            break;
        case DragType::CloneSelf: icon = engine::Instantiate(sceneObject()); break;
        case DragType::Self: icon = sceneObject(); break;
    }
    icon_ = engine::Handle<SceneObject>(icon);
    engine::Transform* parent = dragParent_ ? dragParent_.Get() : transform();
    // A Self drag without a drag parent would make the card its own parent, so the card then stays
    // where it is in the hierarchy.
    if (parent != icon->transform()) icon->transform()->SetParent(parent, false);
    icon->transform()->SetAsLastSibling();
    auto* group = icon->GetComponent<engine::CanvasGroup>();
    if (!group) group = icon->AddComponent<engine::CanvasGroup>();
    // The icon lies under the pointer; if it caught raycasts, it would hide the drop target behind
    // it.
    group->blocksRaycasts = false;
    // Placed before the callback, so that DragBeginFun already finds the icon at the pointer.
    PlaceIcon(data);
    if (MyDragType == DragType::Self && hasScroll) scrollSuspended_ = true;
    Call(DragBeginFun, true);
    return true;
}

// Centred anchors and pivot make the position set below the middle of the icon, whatever layout
// its prefab had. If the pointer's ray misses the plane of the rectangle, the icon stays where it
// was.
void DragHandCard::PlaceIcon(const engine::PointerEventData& data) {
    SceneObject* icon = icon_.Get();
    auto* rect = icon ? engine::RectTransform::Of(icon) : nullptr;
    if (!rect) return;
    rect->SetAnchorMin({0.5f, 0.5f});
    rect->SetAnchorMax({0.5f, 0.5f});
    rect->SetPivot({0.5f, 0.5f});
    const engine::Camera* camera = data.pressEventCamera;
    if (is3D) camera = CameraModule::Instance()->UICamera();
    glm::vec3 world;
    if (engine::RectUtility::ScreenPointToWorldPointInRectangle(*rect, data.position, camera, world))
        icon->transform()->SetPosition(world);
}

// A drag that moved an icon ends with DragEndFun, and one that did not is closed on the scroll
// list. The icon is destroyed after the callback, so the script can still use it there.
void DragHandCard::OnEndDrag(const engine::PointerEventData& data) {
    engine::Handle<DragHandCard> self(this);
    if (dragging_) {
        Call(DragEndFun, true);
        if (!self) return;
        // The script may have destroyed the icon itself in DragEndFun, so the handle is tested
        // again.
        if (icon_ && DestroyOnEndDrag) {
            engine::Destroy(icon_.Get());
            icon_ = {};
        }
        dragging_ = false;
    } else if (hasScroll) {
        if (engine::ScrollRect* scroll = GrandRect()) scroll->OnEndDrag(data);
    }
    beginPos_ = glm::vec2(0.0f);
    scrollSuspended_ = false;
    dragAllowed_ = false;
}

// ---- drop ----

void DropHandCard::OnEnable() { Show(receivingObject, false); }

// Having a DragHandCard is not enough: while the gesture still scrolls the list there is no icon,
// and the target treats it as no card.
DragHandCard* DropHandCard::ValidCard(const engine::PointerEventData& data) {
    SceneObject* dragged = data.pointerDrag;
    DragHandCard* card = dragged ? dragged->GetComponent<DragHandCard>() : nullptr;
    return card && card->DraggingIcon() ? card : nullptr;
}

// The arguments are self if SetSelf gave one, the target's own Param, then the dragged card's
// DragParam and DropParam.
void DropHandCard::Call(const engine::LuaFunction& fn, const DragHandCard& card) const {
    if (!fn) return;
    std::vector<LuaValue> args;
    if (self_) args.emplace_back(self_);
    args.emplace_back(Param);
    args.emplace_back(card.DragParam);
    args.emplace_back(card.DropParam);
    fn.CallLogged(args);
}

void DropHandCard::OnDrop(const engine::PointerEventData& data) {
    // Hidden before the checks, so the highlight goes away even when the drop is not accepted.
    Show(receivingObject, false);
    if (!data.pointerDrag || !GetDropFun) return;
    if (DragHandCard* card = ValidCard(data)) Call(GetDropFun, *card);
}

void DropHandCard::OnPointerEnter(const engine::PointerEventData& data) {
    DragHandCard* card = ValidCard(data);
    if (!card) return;
    Show(receivingObject, true);
    Call(OnPointerEnterFun, *card);
}

void DropHandCard::OnPointerExit(const engine::PointerEventData& data) {
    // Hiding does not depend on the card, as its icon may be gone by the time the pointer leaves;
    // only the callback needs a valid one.
    Show(receivingObject, false);
    if (DragHandCard* card = ValidCard(data)) Call(OnPointerExitFun, *card);
}

}  // namespace YarvGame::Battle

// ---- what the scripts see ----

YARV_LUA_PUBLISH(ClickHandCard) {
    using C = YarvGame::Battle::ClickHandCard;
    using Data = const engine::PointerEventData&;
    // The pointer handlers are published too, so a script can run the same path as a real event,
    // provided it has event data to pass.
    engine::LuaClass<C>("ClickHandCard")
        .Base<engine::Component>()
        .Field("eventPass", &C::eventPass)
        .Field("OnPointerClickFun", &C::OnPointerClickFun)
        .Field("OnPointerClickParam1", &C::OnPointerClickParam1)
        .Field("OnPointerClickParam2", &C::OnPointerClickParam2)
        .Field("receivingObject", &C::receivingObject)
        .Field("OnPointerEnterFun", &C::OnPointerEnterFun)
        .Field("OnPointerEnterParam1", &C::OnPointerEnterParam1)
        .Field("OnPointerEnterParam2", &C::OnPointerEnterParam2)
        .Field("OnPointerExitFun", &C::OnPointerExitFun)
        .Field("OnPointerExitParam1", &C::OnPointerExitParam1)
        .Field("OnPointerExitParam2", &C::OnPointerExitParam2)
        .Method("OnEnable", &C::OnEnable)
        .Method("OnPointerEnter", [](C& c, Data d) { c.OnPointerEnter(d); })
        .Method("OnPointerExit", [](C& c, Data d) { c.OnPointerExit(d); })
        .Method("OnPointerDown", [](C& c, Data d) { c.OnPointerDown(d); })
        .Method("OnPointerUp", [](C& c, Data d) { c.OnPointerUp(d); })
        .Method("OnPointerClick", [](C& c, Data d) { c.OnPointerClick(d); });
}

YARV_LUA_PUBLISH_ENUM(DragHandCardDragType) {
    using T = YarvGame::Battle::DragHandCard::DragType;
    engine::LuaEnum<T>("DragHandCard.DragType")
        .Value("Self", T::Self)
        .Value("CloneSelf", T::CloneSelf)
        .Value("Custom", T::Custom);
}

YARV_LUA_PUBLISH(DragHandCard) {
    using C = YarvGame::Battle::DragHandCard;
    using Data = const engine::PointerEventData&;
    engine::LuaClass<C>("DragHandCard")
        .Base<engine::Component>()
        .Field("hasScroll", &C::hasScroll)
        .Property(
            "AngleRange",
            [](C& c) {
                // Builds a new list on each read, so changing an element of it leaves the card's
                // range as it was; a script has to assign the whole list.
                return std::vector<int32_t>{c.AngleRange.min, c.AngleRange.max};
            },
            [](C& c, std::vector<int32_t> v) {
                // Takes the first two numbers as min and max. A shorter list is ignored and the
                // old range stays.
                if (v.size() >= 2) c.AngleRange = {v[0], v[1]};
            })
        .Field("MyDragType", &C::MyDragType)
        .Field("DragSceneObject", &C::DragSceneObject)
        .Field("DestroyOnEndDrag", &C::DestroyOnEndDrag)
        .Field("is3D", &C::is3D)
        .Field("timeDelay", &C::timeDelay)
        .Field("DragParam", &C::DragParam)
        .Field("DropParam", &C::DropParam)
        .Field("DragBeginFun", &C::DragBeginFun)
        .Field("DragEndFun", &C::DragEndFun)
        .Field("OnDragStay", &C::OnDragStay)
        .Property("IsSelf", &C::IsSelf)
        .Property("GrandRect", &C::GrandRect)
        .Property("DraggingIcon", &C::DraggingIcon)
        .Method("Init", &C::Init)
        .Method("OnPointerDown", [](C& c, Data d) { c.OnPointerDown(d); })
        .Method("OnPointerUp", [](C& c, Data d) { c.OnPointerUp(d); })
        .Method("OnBeginDrag", [](C& c, Data d) { c.OnBeginDrag(d); })
        .Method("OnDrag", [](C& c, Data d) { c.OnDrag(d); })
        .Method("OnEndDrag", [](C& c, Data d) { c.OnEndDrag(d); });
}

YARV_LUA_PUBLISH(DropHandCard) {
    using C = YarvGame::Battle::DropHandCard;
    using Data = const engine::PointerEventData&;
    engine::LuaClass<C>("DropHandCard")
        .Base<engine::Component>()
        .Field("receivingObject", &C::receivingObject)
        .Field("GetDropFun", &C::GetDropFun)
        .Field("Param", &C::Param)
        .Field("OnPointerEnterFun", &C::OnPointerEnterFun)
        .Field("OnPointerEnterParam1", &C::OnPointerEnterParam1)
        .Field("OnPointerEnterParam2", &C::OnPointerEnterParam2)
        .Field("OnPointerExitFun", &C::OnPointerExitFun)
        .Field("OnPointerExitParam1", &C::OnPointerExitParam1)
        .Field("OnPointerExitParam2", &C::OnPointerExitParam2)
        .Method("SetSelf", &C::SetSelf)
        .Method("OnEnable", &C::OnEnable)
        .Method("OnDrop", [](C& c, Data d) { c.OnDrop(d); })
        .Method("OnPointerEnter", [](C& c, Data d) { c.OnPointerEnter(d); })
        .Method("OnPointerExit", [](C& c, Data d) { c.OnPointerExit(d); });
}
