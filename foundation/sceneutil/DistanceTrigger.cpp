/*
 * Compares the distance from Target to each tracked transform on Update and calls a unit's script
 * function when its inside state flips. unitList holds the units in checking order, while
 * transformDic holds the last state under instance id and distance, so AddNow and RemoveNow change
 * both together. AddUnit and RemoveUnit go straight to these, or into queues while isChecking is
 * set, and Update drains the queues after its loop.
 */
#include "foundation/sceneutil/DistanceTrigger.h"

#include <glm/glm.hpp>

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame::SceneUtil {

void DistanceTrigger::AddUnit(engine::Transform* trackUnitTrans, float triggerDistance,
                              const engine::LuaFunction& luaCallBack, const engine::LuaTable& self) {
    DistanceUnit unit{trackUnitTrans, triggerDistance, luaCallBack, self};
    if (isChecking) {
        tempunitList.push_back(std::move(unit));
        isChangeInChecking = true;
        return;
    }
    AddNow(unit);
}

void DistanceTrigger::RemoveUnit(engine::Transform* trackUnitTrans, const engine::LuaFunction& luaCallBack,
                                 float triggerDistance) {
    // The script's self table is left empty because RemoveNow matches on transform, callback and
    // distance only.
    DistanceUnit unit{trackUnitTrans, triggerDistance, luaCallBack, {}};
    if (isChecking) {
        tempRemoveunitList.push_back(std::move(unit));
        isChangeInChecking = true;
        return;
    }
    RemoveNow(unit);
}

void DistanceTrigger::Clear() {
    Target = nullptr;
    unitList.clear();
    transformDic.clear();
}

// Distances are compared exactly, which works because the map and the unit store the same float.
// The returned pointer refers into a vector, so it is valid only until that transform's entries
// change.
bool* DistanceTrigger::StateOf(int32_t transformId, float distance) {
    auto it = transformDic.find(transformId);
    if (it == transformDic.end()) return nullptr;
    for (auto& [d, state] : it->second)
        if (d == distance) return &state;
    return nullptr;
}

void DistanceTrigger::AddNow(const DistanceUnit& unit) {
    engine::Transform* t = unit.TrackUnitTrans.Get();
    if (!t) return;  // nothing to measure
    const int32_t id = t->GetInstanceID();
    if (StateOf(id, unit.TriggerDistance)) {
        engine::Log::InfoF("Different callBack with same distance for same triggerUnit({}) is not allowed", t->name());
        return;
    }
    // A new unit starts as outside, so the first check reports it only if it is already inside.
    // With a trigger distance of 5, an object at 3 gives a call with true, moving to 4 gives none,
    // and reaching exactly 5 gives a call with false.
    transformDic[id].emplace_back(unit.TriggerDistance, false);
    unitList.push_back(unit);
}

void DistanceTrigger::RemoveNow(const DistanceUnit& unit) {
    for (auto it = unitList.begin(); it != unitList.end(); ++it) {
        if (it->TrackUnitTrans == unit.TrackUnitTrans && it->LuaCallBack == unit.LuaCallBack &&
            it->TriggerDistance == unit.TriggerDistance) {
            if (engine::Transform* t = it->TrackUnitTrans.Get()) {
                auto dic = transformDic.find(t->GetInstanceID());
                if (dic != transformDic.end()) {
                    auto& states = dic->second;
                    for (auto s = states.begin(); s != states.end(); ++s) {
                        if (s->first == it->TriggerDistance) {
                            states.erase(s);
                            break;
                        }
                    }
                    if (states.empty()) transformDic.erase(dic);
                }
            }
            // The iterator supplied the distance for the state lookup above, so the unit is erased
            // last, and the return avoids using the iterator afterwards.
            unitList.erase(it);
            return;
        }
    }
}

void DistanceTrigger::Update() {
    engine::Transform* target = Target.Get();
    if (!target) return;
    isChecking = true;
    const glm::vec3 from = target->position();
    // By index: a callback may clear the list.
    for (size_t i = 0; i < unitList.size(); ++i) {
        engine::Transform* tracked = unitList[i].TrackUnitTrans.Get();
        if (!tracked) continue;  // its object is gone: nothing to measure
        const float distance = glm::distance(from, tracked->position());
        const bool inside = distance < unitList[i].TriggerDistance;
        bool* state = StateOf(tracked->GetInstanceID(), unitList[i].TriggerDistance);
        // The new state is written before the callback runs. The callback may call Clear, which
        // empties transformDic and leaves this pointer dangling, so nothing may use it after the
        // call.
        if (!state || *state == inside) continue;
        *state = inside;
        // Copies: the callback may change the list.
        engine::LuaFunction callback = unitList[i].LuaCallBack;
        engine::LuaTable self = unitList[i].MSelf;
        std::string error;
        if (callback.IsValid() && !callback.Call({engine::LuaValue(self), engine::LuaValue(inside)}, &error) &&
            !error.empty())
            throw engine::LuaException(error);
        // Clear empties Target, and a script can also set it to null. Either way the remaining
        // units are not measured, but the queued changes below are still applied.
        if (!Target) break;  // cleared by the callback
    }
    isChecking = false;
    if (!isChangeInChecking) return;
    // Removing first lets a callback replace a unit under the same transform and distance. The
    // removal frees that key, then the addition passes the duplicate test in AddNow and starts
    // again as outside. In the reverse order the addition would be refused and the old unit then
    // removed.
    auto removals = std::move(tempRemoveunitList);
    tempRemoveunitList.clear();
    for (const auto& unit : removals) RemoveNow(unit);
    auto additions = std::move(tempunitList);
    tempunitList.clear();
    for (const auto& unit : additions) AddNow(unit);
    isChangeInChecking = false;
}

YARV_LUA_PUBLISH(DistanceTrigger) {
    engine::LuaClass<DistanceTrigger>("DistanceTrigger")
        .Property(
            "Target", [](DistanceTrigger& d) { return d.Target; },
            [](DistanceTrigger& d, engine::Transform* t) { d.Target = t; })
        .Method("AddUnit", &DistanceTrigger::AddUnit)
        .Method("RemoveUnit", &DistanceTrigger::RemoveUnit)
        .Method("Clear", &DistanceTrigger::Clear);
}

}  // namespace YarvGame::SceneUtil
