#pragma once
// A list laid out on a circular arc around its content's origin, turned as a whole. Only the items near
// the current turn have objects, made from the template when they come into range and destroyed when they
// leave it (no pooling). The turn follows its target with a critically damped spring; in the bounded mode
// the target springs back when turned past the first or last item.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/script/LuaState.h"
#include "engine/ui/Pointer.h"
#include "engine/ui/RectTransform.h"

namespace YarvGame::UI {

// An angle range in degrees.
class AngleBounds {
public:
    float m_min = 0.0f;
    float m_max = 0.0f;
    float m_extents = 0.0f;

    AngleBounds() = default;
    AngleBounds(float min, float max) { SetMinMax(min, max); }
    float center() const { return m_min + m_extents; }
    float extents() const { return m_extents; }
    void SetExtents(float e) { m_extents = e; }
    float size() const { return 2.0f * m_extents; }
    void SetSize(float s) { m_extents = s / 2.0f; }
    void SetMax(float max) {
        m_max = max;
        m_min = max - 2.0f * m_extents;
    }
    void SetMin(float min) {
        m_min = min;
        m_max = min + 2.0f * m_extents;
    }
    void SetMinMax(float min, float max) {
        m_min = min;
        m_max = max;
        m_extents = (max - min) / 2.0f;
    }
    std::string ToString() const;
};

class UIRingWrapContent : public engine::Component,
                          public engine::IBeginDragHandler,
                          public engine::IDragHandler,
                          public engine::IEndDragHandler {
public:
    enum class Direction : int32_t { clockwise = 0, contraclockwise = 1 };
    enum class ShowType : int32_t { Normal = 0, Loop = 1 };
    using OnInitializeItem = std::function<void(engine::SceneObject* item, int32_t index)>;

    struct ItemData {
        int32_t Index = 0;
        engine::Handle<engine::SceneObject> ItemObj;
        bool DirtyFlag = true;
        void ReleaseItem();
    };

    engine::Handle<engine::RectTransform> m_Content;
    engine::Handle<engine::SceneObject> m_ItemPrefab;
    // The drag area; none: the list's own rectangle.
    engine::Handle<engine::RectTransform> m_Viewport;
    float m_Radius = 10.0f;
    float m_ItemRadius = 10.0f;
    float m_StartAngle = 0.0f;
    float m_StartOffsetAngle = 0.0f;
    float m_EndOffsetAngle = 0.0f;
    float m_OneItemAngle = 0.0f;
    float m_ItemOffsetAngle = 0.0f;
    int32_t m_ViewItemNum = 4;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    Direction m_Direction = Direction::clockwise;
    ShowType m_ShowType = ShowType::Normal;

    // Authored in templates: paths below the list's object, looked up when it wakes.
    std::string m_ContentPath;
    std::string m_ItemPrefabPath;

    engine::LuaFunction onInitializeItemLua;
    engine::LuaTable onInitializeItemLuaSelf;
    OnInitializeItem onInitializeItem;

    // ---- what the scripts call ----
    void InitItem(int32_t count);
    void ReCreateAll();
    void AddItem();
    void DelItem(int32_t index);
    void RemoveItem(int32_t index);
    void ClearItems();
    void UpdateItemData(int32_t number, const engine::LuaFunction& fn);
    void UpdateItemPostion();
    void SetDirection(int32_t d) { m_Direction = Direction(d == 1 ? 1 : 0); }
    void SetShowType(int32_t t) { m_ShowType = ShowType(t == 1 ? 1 : 0); }
    void setDataCount(int32_t n) { m_iDataCount = n; }
    void SetDirtyCaching();
    // A new drag area takes effect at once: the bounds are worked out again and the turn applied.
    engine::RectTransform* viewport() const { return m_Viewport.Get(); }
    void SetViewport(engine::RectTransform* area);

    // ---- read access ----
    glm::vec3 getLocalPositionByIndex(int32_t index) const;
    int32_t CurrentIndex() const;
    const std::vector<ItemData>& Items() const { return m_kItemList; }
    float CurrentAngle() const { return m_fCurContentAngle; }
    float TargetAngle() const { return m_fTarContentAngle; }
    void SetTargetAngle(float a) { m_fTarContentAngle = a; }
    // Sets the turn at once (as a finished follow would) and applies it.
    void SetCurrentAngle(float a);
    const AngleBounds& ContentBound() const { return m_ContentBound; }
    const AngleBounds& ViewBound() const { return m_ViewBound; }

    void OnBeginDrag(const engine::PointerEventData& data) override;
    void OnDrag(const engine::PointerEventData& data) override;
    void OnEndDrag(const engine::PointerEventData& data) override;
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override { ClearItems(); }
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    float Step() const { return m_OneItemAngle + m_ItemOffsetAngle; }
    void CalculateBaseValue();
    void UpdateBounds();
    void SetUpdateItems(int32_t current);
    void ShowItem(ItemData& item);
    void CallInit(engine::SceneObject* object, int32_t index);

    int32_t m_iDataCount = 0;
    std::vector<ItemData> m_kItemList;
    float m_fCurContentAngle = 0.0f;
    float m_fPrevCurContentAngle = 0.0f;
    float m_fTarContentAngle = 0.0f;
    float m_fVelocity = 0.0f;
    bool m_Dragging = false;
    float m_BeginAngle = 0.0f;
    glm::vec2 m_PointerStartLocalCursor{0.0f};
    AngleBounds m_ViewBound;
    AngleBounds m_ContentBound;
    bool boundsMade_ = false;
};

}  // namespace YarvGame::UI
