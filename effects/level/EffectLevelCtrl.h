#pragma once
// The process-wide effect level (1 low, 2 middle, 3 high) that decides how much of an effect is shown.
// Effect templates carry this component: when one is enabled it shows the tiers the level allows. A template
// names its tiers either by lists of objects or, without lists, by its direct children "Low", "Middle" and
// "High"; as soon as one list holds an entry the lists decide every tier.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace YarvGame {

class EffectLevelCtrl : public engine::Component {
public:
    // Starts at the low level: a device is only trusted with more once its quality setting is applied.
    static inline int32_t curEffectLevel = 1;

    // Out-of-range levels fall back to the low one, so that a bad setting costs looks, not frame time.
    static void SetEffectLevel(int32_t level);
    static bool isLowEffectLevel() { return curEffectLevel < 2; }

    std::vector<engine::Handle<engine::SceneObject>> lowNodeList;
    std::vector<engine::Handle<engine::SceneObject>> middleNodeList;
    std::vector<engine::Handle<engine::SceneObject>> highNodeList;

    // The named children, looked up on first use and kept; none when the template has no such child.
    engine::SceneObject* LowNode();
    engine::SceneObject* MiddleNode();
    engine::SceneObject* HighNode();

    // 1: the lists decide what is switched; 0: the named children do.
    int32_t GetPriority() const;
    void SetLowNodeShow(bool isShow);
    void SetMiddleNodeShow(bool isShow);
    void SetHighNodeShow(bool isShow);
    // Low always; middle at 2 and 3; high at 3 only.
    void SetEffectShow(int32_t level);

    // A new level reaches an effect when it is next enabled: components already enabled are not revisited.
    void OnEnable() override { SetEffectShow(curEffectLevel); }
    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<EffectLevelCtrl>(*this); }
    // A copy of a template switches its own tiers, not the template's.
    void RemapReferences(const engine::ObjectRemap& remap) override;

private:
    engine::SceneObject* Child(engine::Handle<engine::SceneObject>& cache, const char* name);
    void SetTierShow(std::vector<engine::Handle<engine::SceneObject>>& list, engine::Handle<engine::SceneObject>& node,
                     const char* name, bool isShow);

    engine::Handle<engine::SceneObject> lowNode;
    engine::Handle<engine::SceneObject> middleNode;
    engine::Handle<engine::SceneObject> highNode;
};

}  // namespace YarvGame
