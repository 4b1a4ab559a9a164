/*
 * Sets the shared effect level and publishes the component to Lua. The level is static, so one
 * call sets it for every instance, and an instance reads it in OnEnable.
 */
#include "effects/level/EffectLevelCtrl.h"

#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace YarvGame {

void EffectLevelCtrl::SetEffectLevel(int32_t level) {
    // A level outside 1 to 3 is not clamped to the nearest end: 4 gives 1, not 3, and so does 0.
    if (level <= 0 || level > 3) {
        curEffectLevel = 1;
        engine::Log::Error("当前特效只划分了两档,设置级别超过范围");
    } else {
        curEffectLevel = level;
    }
    // Logs the level that was stored, so after a refused 4 this line shows 1.
    engine::Log::InfoF("[特效级别设置]curEffectLevel={}", curEffectLevel);
}

YARV_LUA_PUBLISH(EffectLevelCtrl) {
    engine::LuaClass<EffectLevelCtrl>("EffectLevelCtrl")
        .Base<engine::Component>()
        .Static("SetEffectLevel", &EffectLevelCtrl::SetEffectLevel)
        .Static("isLowEffectLevel", &EffectLevelCtrl::isLowEffectLevel)
        .StaticProperty("curEffectLevel", &EffectLevelCtrl::curEffectLevel)
        .Field("lowNodeList", &EffectLevelCtrl::lowNodeList)
        .Field("middleNodeList", &EffectLevelCtrl::middleNodeList)
        .Field("highNodeList", &EffectLevelCtrl::highNodeList)
        .Property("LowNode", &EffectLevelCtrl::LowNode)
        .Property("MiddleNode", &EffectLevelCtrl::MiddleNode)
        .Property("HighNode", &EffectLevelCtrl::HighNode)
        .Method("GetPriority", &EffectLevelCtrl::GetPriority)
        .Method("SetLowNodeShow", &EffectLevelCtrl::SetLowNodeShow)
        .Method("SetMiddleNodeShow", &EffectLevelCtrl::SetMiddleNodeShow)
        .Method("SetHighNodeShow", &EffectLevelCtrl::SetHighNodeShow)
        .Method("SetEffectShow", &EffectLevelCtrl::SetEffectShow);
}

}  // namespace YarvGame
