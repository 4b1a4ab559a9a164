#pragma once
// The authored fields a script-bound view writes into its script table.

#include <string>

#include "engine/core/Object.h"

namespace LuaFramework {

enum class LuaFieldType {
    SceneObject = 0,
    String = 1,
    Number = 2,
    Boolean = 3,
    LuaTable = 7,
    Component = 8,
    Asset = 9
};

struct LuaFieldPair {
    std::string K;                     // key in the script table
    engine::Handle<engine::Object> V;  // scene object, component or asset
    std::string V1;
    float V2 = 0.0f;
    LuaFieldType T = LuaFieldType::SceneObject;

    void ClearValues() {
        V = nullptr;
        V1.clear();
        V2 = 0.0f;
    }
};

}  // namespace LuaFramework
