#pragma once
// The bending of a picker wheel's items: it computes the paddings that bring the first and last item to the
// selection line, moves and scales the visible part of each item along two curves as the wheel turns,
// darkens it through a mask, and keeps the selected item drawn above its neighbours. It plugs into the curve
// list on the same object through the list's hooks, which it fills when it is created.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Component.h"
#include "engine/maths/Curve.h"
#include "engine/routine/Routine.h"
#include "engine/script/LuaState.h"
#include "ui/lists/ScrollRectCurve.h"
#include "ui/scrollers/WarpItemData.h"

namespace YarvGame::UI {

class CurveLayout : public engine::Component {
public:
    engine::Handle<engine::SceneObject> content;
    engine::Handle<ScrollRectCurve> m_curve;
    engine::AnimationCurve posCurve;
    engine::AnimationCurve scaleCurve;
    engine::Handle<engine::SceneObject> unit;
    bool needUpdateSibling = false;
    float scaleFactor = 0.0f;
    float rangeFactor = 0.0f;
    engine::LuaFunction OnUpdateFactor;
    bool siblingInited = false;
    int32_t currentSelected = -1;
    int32_t nextSelected = -1;
    int32_t viewCount = 0;
    glm::vec4 MaskColor{0.0f};
    glm::vec3 tempDis{0.0f};
    // Authored in templates: the selection marker's path below the layout's object.
    std::string unitPath;

    int32_t CurrentSelected() const { return currentSelected; }
    void Init(int32_t viewCount, engine::SceneObject* content, std::vector<WarpItemData>* slots);
    void Release();
    void OnSlipStop(int32_t index);
    void InitSiblingIndex(bool ignoreInited);
    void OnSelectItem(int32_t idx);
    void OnShowItem(int32_t index);
    int32_t GetSiblingForRecycle(int32_t index);
    void UpdateSiblingByMove();
    // False when the instance it had to move was missing.
    bool UpdateItemSiblingBySingleMove(int32_t idx);
    int32_t GetSiblingForMiddle(int32_t index);
    void AimAtSelectedPos(int32_t i);
    void UpdateItemPos();
    // The "Item" child's displacement on y and uniform scale, and the curve factor, for an offset d from the line.
    void GetPosAndScaleByPos(float d, float& pos, float& scale, float& factor) const;
    void SetOffset();
    void DelayUpdatePos();

    void Awake() override;
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<CurveLayout>(*this); }
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    engine::Routine UpdatePos();
    WarpItemData* Slot(int32_t index) const;
    engine::Transform* InstanceOf(int32_t index) const;

    std::vector<WarpItemData>* m_kItemList = nullptr;
    engine::RoutineHandle updatePos_;
};

}  // namespace YarvGame::UI
