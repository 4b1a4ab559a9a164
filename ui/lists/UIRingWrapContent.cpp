/*
 * Places items at equal angular steps on a circle and scrolls them by turning the content object.
 * InitItem makes one record per data item, but only those in a window around the current index
 * have an instantiated object; the others are destroyed when they leave it. Dragging changes a
 * target angle, and LateUpdate eases the current angle towards it, turns the content and refreshes
 * the window. The geometry fields have to be set before InitItem, since the bounds and positions
 * are computed from them.
 */
#include "ui/lists/UIRingWrapContent.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/maths/Motion.h"
#include "engine/script/LuaClass.h"
#include "engine/time/Time.h"
#include "engine/ui/RectUtility.h"

namespace YarvGame::UI {

std::string AngleBounds::ToString() const {
    return fmt::format("AngleBounds: center[{0}],extents[{1}],min[{2}],max[{3}]", center(), m_extents, m_min, m_max);
}

// Destroys the object but keeps the record, so ShowItem can instantiate a new one when the index
// returns to the window.
void UIRingWrapContent::ItemData::ReleaseItem() {
    if (engine::SceneObject* o = ItemObj.Get()) engine::Destroy(o);
    ItemObj = {};
}

// The copied records would hold handles to the original's objects, and releasing them in the copy
// would destroy what the original shows. The copy therefore starts without records.
std::unique_ptr<engine::Component> UIRingWrapContent::Clone() const {
    auto copy = std::make_unique<UIRingWrapContent>(*this);
    copy->m_kItemList.clear();
    return copy;
}

void UIRingWrapContent::RemapReferences(const engine::ObjectRemap& remap) {
    m_Content = remap(m_Content);
    m_ItemPrefab = remap(m_ItemPrefab);
    m_Viewport = remap(m_Viewport);
}

void UIRingWrapContent::Awake() {
    // Here an empty path finds nothing. The viewport is not looked up at all; without one, drags
    // are measured in this object's own rectangle.
    auto find = [this](const std::string& path) -> engine::SceneObject* {
        engine::Transform* t = path.empty() ? nullptr : transform()->Find(path);
        return t ? t->sceneObject() : nullptr;
    };
    if (!m_Content.Get())
        m_Content = engine::Handle<engine::RectTransform>(engine::RectTransform::Of(find(m_ContentPath)));
    if (!m_ItemPrefab.Get()) m_ItemPrefab = engine::Handle<engine::SceneObject>(find(m_ItemPrefabPath));
}

// The result is local to the content, so the content's turn carries the items along. With a radius
// of 100, an item angle of 20, a gap of 10 and no start angles, index 3 lies at 90 degrees, about
// (0, 100). The contraclockwise setting negates the step and the start offset but not
// m_StartAngle, giving about (0, -100).
glm::vec3 UIRingWrapContent::getLocalPositionByIndex(int32_t i) const {
    if (m_ViewItemNum <= 0) return glm::vec3(0.0f);
    float a = m_OneItemAngle * float(i) + m_ItemOffsetAngle * float(i);
    float offset = m_StartOffsetAngle;
    if (m_Direction == Direction::contraclockwise) {
        a = -a;
        offset = -m_StartOffsetAngle;
    }
    const float theta = glm::radians(offset + a + m_StartAngle);
    return {m_Radius * std::cos(theta), m_Radius * std::sin(theta), 0.0f};
}

int32_t UIRingWrapContent::CurrentIndex() const {
    // No step (as by default): every turn is at the first item.
    const float step = Step();
    if (step <= 0.0f) return 0;
    // The sign of the turn is dropped: with a step of 30, both 95 and -95 give index 3. The check
    // below keeps a NaN or infinite quotient away from the integer cast, where it would be
    // undefined.
    const float index = std::trunc(std::fabs(m_fCurContentAngle) / step);
    return std::isfinite(index) ? int32_t(index) : 0;
}

void UIRingWrapContent::CalculateBaseValue() {
    if (m_ViewItemNum <= 0) return;
    // k items have k - 1 gaps between them: four items of 20 with gaps of 10 span 80 + 30 = 110
    // degrees.
    auto bound = [this](int32_t k) {
        return AngleBounds(m_StartAngle, m_StartAngle + m_OneItemAngle * float(k) + m_ItemOffsetAngle * float(k - 1));
    };
    m_ViewBound = bound(m_ViewItemNum);
    m_ContentBound = bound(m_iDataCount);
    boundsMade_ = true;
}

// Moves the content's range along with the current angle, then sets a new target if the list was
// turned past either end. A drag in progress suspends this, so the list can be pulled beyond its
// ends and returns after release.
void UIRingWrapContent::UpdateBounds() {
    if (!boundsMade_) return;
    if (std::fabs(m_ContentBound.m_min - m_fCurContentAngle - m_StartAngle) > 0.01f)
        m_ContentBound.SetMin(m_fCurContentAngle + m_StartAngle);
    if (m_ShowType != ShowType::Normal || m_Direction != Direction::clockwise || m_Dragging) return;
    if (m_ContentBound.m_min > m_ViewBound.m_min)
        m_fTarContentAngle = m_ViewBound.m_min - m_StartAngle;
    else if (m_ContentBound.m_max < m_ViewBound.m_max - m_EndOffsetAngle)
        m_fTarContentAngle = m_ViewBound.m_max - m_ContentBound.size() - m_StartAngle - m_EndOffsetAngle;
}

// Keeps one item before the current index as well as the visible ones: with c = 3 and four view
// items, indices 2 to 6 have objects, one more than the view number.
void UIRingWrapContent::SetUpdateItems(int32_t c) {
    if (m_kItemList.empty() || m_ViewItemNum <= 0) return;
    for (auto& item : m_kItemList) {
        if (item.Index < c - 1 || item.Index > c + m_ViewItemNum - 1)
            item.ReleaseItem();
        else
            ShowItem(item);
    }
}

void UIRingWrapContent::CallInit(engine::SceneObject* object, int32_t index) {
    if (onInitializeItem) onInitializeItem(object, index);
    if (onInitializeItemLua)
        onInitializeItemLua.CallLogged(
            {onInitializeItemLuaSelf ? engine::LuaValue(engine::LuaRef(onInitializeItemLuaSelf)) : engine::LuaValue(),
             engine::LuaObject(object), index});
}

// Creates the object on first need; later calls only move it, and repeat the callback when the
// record is dirty. The flag is cleared before the callback in both cases.
void UIRingWrapContent::ShowItem(ItemData& item) {
    engine::RectTransform* content = m_Content.Get();
    if (!content) return;
    const glm::vec3 position = getLocalPositionByIndex(item.Index);
    engine::SceneObject* object = item.ItemObj.Get();
    if (!object) {
        if (!m_ItemPrefab.Get()) return;
        object = engine::Instantiate(m_ItemPrefab.Get(), content->transform());
        if (!object) return;
        object->SetName(m_ItemPrefab->name() + std::to_string(item.Index));
        object->SetActive(true);
        object->transform()->SetLocalScale(glm::vec3(1.0f));
        object->transform()->SetLocalPosition(position);
        // Upright whatever the content's turn.
        object->transform()->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        item.ItemObj = engine::Handle<engine::SceneObject>(object);
        item.DirtyFlag = false;
        CallInit(object, item.Index);
        return;
    }
    if (item.DirtyFlag) {
        item.DirtyFlag = false;
        CallInit(object, item.Index);
    }
    object->SetActive(true);
    object->transform()->SetLocalPosition(position);
    // Set again on each pass, since a turn of the content also turns its children.
    object->transform()->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// An unchanged angle ends the call at once, so LateUpdate can call it every frame. SetDirtyCaching
// alters the remembered angle to get past this test.
void UIRingWrapContent::UpdateItemPostion() {
    if (m_fCurContentAngle == m_fPrevCurContentAngle) return;
    m_fPrevCurContentAngle = m_fCurContentAngle;
    // The content turns first, so that the items set upright below stay upright.
    if (engine::RectTransform* c = m_Content.Get())
        c->transform()->SetRotation(glm::angleAxis(glm::radians(m_fCurContentAngle), glm::vec3(0.0f, 0.0f, 1.0f)));
    SetUpdateItems(CurrentIndex());
}

// Jumps without easing: with target and current angle equal and no velocity, LateUpdate has no
// distance left to cover.
void UIRingWrapContent::SetCurrentAngle(float a) {
    m_fCurContentAngle = m_fTarContentAngle = a;
    m_fVelocity = 0.0f;
    UpdateItemPostion();
}

void UIRingWrapContent::LateUpdate() {
    if (!m_Content.Get()) return;
    // Comes first because it may replace the target that the rest of the method moves towards.
    UpdateBounds();
    // Close to the target and nearly at rest, the angle takes the exact target value, which ends
    // the small steps of the easing.
    if (std::fabs(m_fVelocity) <= 0.1f && std::fabs(m_fTarContentAngle - m_fCurContentAngle) <= 0.1f) {
        m_fCurContentAngle = m_fTarContentAngle;
        UpdateItemPostion();
        return;
    }
    float d = m_fTarContentAngle - m_fCurContentAngle;
    // Wraps the difference into the range above -180 up to 180, so the turn takes the shorter way:
    // 350 becomes -10, and -190 becomes 170.
    d = d - std::floor(d / 360.0f) * 360.0f;
    if (d > 180.0f) d -= 360.0f;
    const float dt = engine::Time::unscaledDeltaTime();
    // When no time has passed, the angle holds for this frame. SmoothDamp also updates
    // m_fVelocity, which the rest test above reads in the next frame.
    if (dt > 0.0f && m_Elasticity > 0.0f)
        m_fCurContentAngle = engine::Motion::SmoothDamp(m_fCurContentAngle, m_fCurContentAngle + d, m_fVelocity,
                                                        m_Elasticity, engine::Motion::kInfinity, dt);
    UpdateItemPostion();
}

namespace {

// The unsigned angle between v and straight up, in radians; none for a point on the origin.
std::optional<float> FromUp(glm::vec2 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    // Written as a negation so that a NaN length is refused as well.
    if (!(length > 0.0f)) return std::nullopt;
    // Rounding can push the quotient slightly beyond 1, where acos would give NaN.
    return std::acos(std::clamp(v.y / length, -1.0f, 1.0f));
}

bool LocalPoint(const engine::RectTransform* area, const engine::PointerEventData& data, glm::vec2 screen,
                glm::vec2& local) {
    return area && engine::RectUtility::ScreenPointToLocalPointInRectangle(*area, screen, data.pressEventCamera, local);
}

}  // namespace

void UIRingWrapContent::OnBeginDrag(const engine::PointerEventData& data) {
    if (data.button != engine::PointerEventData::Button::Left || !m_Content.Get()) return;
    const engine::RectTransform* area = m_Viewport.Get() ? m_Viewport.Get() : engine::RectTransform::Of(sceneObject());
    // A failed conversion leaves the start on the origin, which has no direction, so OnDrag
    // ignores the whole drag.
    if (!LocalPoint(area, data, data.position, m_PointerStartLocalCursor)) m_PointerStartLocalCursor = glm::vec2(0.0f);
    m_Dragging = true;
    // OnDrag measures from this saved angle each time, so rounding does not add up over a long
    // drag.
    m_BeginAngle = m_fCurContentAngle;
}

void UIRingWrapContent::OnDrag(const engine::PointerEventData& data) {
    if (data.button != engine::PointerEventData::Button::Left || !m_Content.Get()) return;
    const engine::RectTransform* area = m_Viewport.Get() ? m_Viewport.Get() : engine::RectTransform::Of(sceneObject());
    glm::vec2 p;
    if (!LocalPoint(area, data, data.position, p)) return;
    const auto now = FromUp(p);
    const auto start = FromUp(m_PointerStartLocalCursor);
    // A point on the content's origin has no direction.
    if (!now || !start) return;
    // Only the target moves here; LateUpdate eases the shown angle to it. The factor converts
    // radians to degrees: a drag from (0, 100) to (100, 0) goes from 0 to 90 degrees away from up
    // and adds 90.
    m_fTarContentAngle = m_BeginAngle + (*now - *start) * 57.29578f;
    if (const auto before = FromUp(p - data.delta)) m_fVelocity = (*before - *now) * 57.29578f;
    UpdateItemPostion();
}

void UIRingWrapContent::OnEndDrag(const engine::PointerEventData& data) {
    if (data.button == engine::PointerEventData::Button::Left) m_Dragging = false;
}

// Destroys all objects and starts again at angle 0. Each data item gets a record, but objects are
// made only for the first m_ViewItemNum. The content itself turns back in the next LateUpdate, if
// its last applied angle was not 0.
void UIRingWrapContent::ReCreateAll() {
    m_fCurContentAngle = m_fTarContentAngle = 0.0f;
    CalculateBaseValue();
    ClearItems();
    for (int32_t i = 0; i < m_iDataCount; ++i) m_kItemList.push_back({i, {}, true});
    SetUpdateItems(0);
}

void UIRingWrapContent::InitItem(int32_t count) {
    m_iDataCount = std::max(count, 0);
    ReCreateAll();
}

// The old count is the new item's index, so the record is added before the count goes up. The
// bounds follow before the window is refreshed at the present angle.
void UIRingWrapContent::AddItem() {
    m_kItemList.push_back({m_iDataCount, {}, true});
    ++m_iDataCount;
    CalculateBaseValue();
    SetUpdateItems(CurrentIndex());
}

// Takes a zero-based index. RemoveItem handles the records; the count, the bounds and the shown
// window are brought up to date here.
void UIRingWrapContent::DelItem(int32_t index) {
    if (index < 0 || index >= m_iDataCount) return;
    RemoveItem(index);
    --m_iDataCount;
    CalculateBaseValue();
    SetUpdateItems(CurrentIndex());
}

void UIRingWrapContent::RemoveItem(int32_t index) {
    if (index >= 0 && size_t(index) < m_kItemList.size()) {
        m_kItemList[size_t(index)].ReleaseItem();
        m_kItemList.erase(m_kItemList.begin() + index);
        // Later items move down by one, so shown objects need their callback with the new index:
        // after removing 2 from 0 to 4, the old 3 and 4 become 2 and 3 and are initialised again
        // by ShowItem.
        for (size_t i = size_t(index); i < m_kItemList.size(); ++i) m_kItemList[i].DirtyFlag = true;
    }
    for (size_t i = 0; i < m_kItemList.size(); ++i) m_kItemList[i].Index = int32_t(i);
}

void UIRingWrapContent::ClearItems() {
    for (auto& item : m_kItemList) item.ReleaseItem();
    m_kItemList.clear();
}

// n counts from 1, while the callback receives the zero-based n - 1. Items outside the window have
// no object and are skipped. An empty fn falls back to the list's own callback.
void UIRingWrapContent::UpdateItemData(int32_t n, const engine::LuaFunction& fn) {
    if (n < 1 || size_t(n - 1) >= m_kItemList.size()) return;
    engine::SceneObject* object = m_kItemList[size_t(n - 1)].ItemObj.Get();
    if (!object) return;
    const engine::LuaFunction& call = fn ? fn : onInitializeItemLua;
    call.CallLogged(
        {onInitializeItemLuaSelf ? engine::LuaValue(engine::LuaRef(onInitializeItemLuaSelf)) : engine::LuaValue(),
         engine::LuaObject(object), n - 1});
}

void UIRingWrapContent::SetViewport(engine::RectTransform* area) {
    m_Viewport = engine::Handle<engine::RectTransform>(area);
    SetDirtyCaching();
}

// Recomputes the bounds and lays the items out again although the angle has not moved, as needed
// after a change of geometry.
void UIRingWrapContent::SetDirtyCaching() {
    CalculateBaseValue();
    m_fPrevCurContentAngle = m_fCurContentAngle + 1.0f;  // applied again even when unchanged
    UpdateItemPostion();
}

}  // namespace YarvGame::UI

// Writing a geometry field only stores the number. InitItem, ReCreateAll or assigning viewport
// recomputes the bounds and positions from it.
YARV_LUA_PUBLISH(YarvGame_UI_UIRingWrapContent) {
    using YarvGame::UI::UIRingWrapContent;
    engine::LuaClass<UIRingWrapContent>("UIRingWrapContent")
        .Base<engine::Component>()
        .Method("InitItem", &UIRingWrapContent::InitItem)
        .Property("viewport", &UIRingWrapContent::viewport, &UIRingWrapContent::SetViewport)
        .Method("ReCreateAll", &UIRingWrapContent::ReCreateAll)
        .Method("AddItem", &UIRingWrapContent::AddItem)
        .Method("DelItem", &UIRingWrapContent::DelItem)
        .Method("RemoveItem", &UIRingWrapContent::RemoveItem)
        .Method("ClearItems", &UIRingWrapContent::ClearItems)
        .Method("UpdateItemData",
                [](UIRingWrapContent& r, int32_t n, std::optional<engine::LuaFunction> fn) {
                    // A script may leave out the function; the empty one passed instead selects
                    // onInitializeItemLua.
                    r.UpdateItemData(n, fn.value_or(engine::LuaFunction()));
                })
        .Method("UpdateItemPostion", &UIRingWrapContent::UpdateItemPostion)
        .Method("SetDirection", &UIRingWrapContent::SetDirection)
        .Method("SetShowType", &UIRingWrapContent::SetShowType)
        .Field("onInitializeItemLua", &UIRingWrapContent::onInitializeItemLua)
        .Field("onInitializeItemLuaSelf", &UIRingWrapContent::onInitializeItemLuaSelf)
        .Field("Radius", &UIRingWrapContent::m_Radius)
        .Field("ItemRadius", &UIRingWrapContent::m_ItemRadius)
        .Field("StartAngle", &UIRingWrapContent::m_StartAngle)
        .Field("StartOffsetAngle", &UIRingWrapContent::m_StartOffsetAngle)
        .Field("EndOffsetAngle", &UIRingWrapContent::m_EndOffsetAngle)
        .Field("OneItemAngle", &UIRingWrapContent::m_OneItemAngle)
        .Field("ItemOffsetAngle", &UIRingWrapContent::m_ItemOffsetAngle)
        .Field("ViewItemNum", &UIRingWrapContent::m_ViewItemNum);
}
