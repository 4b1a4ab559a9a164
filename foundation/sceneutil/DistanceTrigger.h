#pragma once
// Tells a script function when a tracked object comes within, or leaves, a distance of a target.
// The pair of tracked transform and distance is a unit's key; changes asked for while the check runs
// wait until it ends (removals first).

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/script/LuaState.h"

namespace YarvGame::SceneUtil {

struct DistanceUnit {
    engine::Handle<engine::Transform> TrackUnitTrans;
    float TriggerDistance = 0.0f;
    engine::LuaFunction LuaCallBack;
    engine::LuaTable MSelf;
};

class DistanceTrigger : public engine::Component {
public:
    engine::Handle<engine::Transform> Target;

    // Target and units are the scripts' and hold their functions and tables: a copy starts empty.
    std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<DistanceTrigger>(); }

    void AddUnit(engine::Transform* trackUnitTrans, float triggerDistance, const engine::LuaFunction& luaCallBack,
                 const engine::LuaTable& self);
    void RemoveUnit(engine::Transform* trackUnitTrans, const engine::LuaFunction& luaCallBack, float triggerDistance);
    void Clear();

    // One check: callbacks for every unit whose inside state changed. A callback's script error is
    // thrown (engine::LuaException) and ends the check at that unit; queued changes then wait for
    // the next complete check.
    void Update() override;
    void OnDestroy() override { Clear(); }

    const std::vector<DistanceUnit>& units() const { return unitList; }
    bool isCheckingNow() const { return isChecking; }

private:
    void AddNow(const DistanceUnit& unit);
    void RemoveNow(const DistanceUnit& unit);
    // The stored state of (transform, distance), nullptr when there is none.
    bool* StateOf(int32_t transformId, float distance);

    std::vector<DistanceUnit> unitList;
    // Tracked transform (by instance id) to its distances and their last reported state.
    std::map<int32_t, std::vector<std::pair<float, bool>>> transformDic;
    bool isChecking = false;
    bool isChangeInChecking = false;
    std::vector<DistanceUnit> tempunitList;
    std::vector<DistanceUnit> tempRemoveunitList;
};

}  // namespace YarvGame::SceneUtil
