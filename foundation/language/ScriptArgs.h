#pragma once
// Format arguments from script values: whole numbers print as integers, other numbers as reals,
// nil as nothing. The arguments refer to the values' texts, so the values must outlive them.
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/common/Format.h"
#include "engine/script/LuaState.h"

namespace YarvGame::Language {

inline std::vector<engine::FormatArg> ToFormatArgs(const std::vector<engine::LuaValue>& values) {
    std::vector<engine::FormatArg> args;
    args.reserve(values.size());
    for (const engine::LuaValue& v : values) {
        switch (v.kind()) {
            case engine::LuaValue::Kind::Boolean: args.emplace_back(v.AsBool()); break;
            case engine::LuaValue::Kind::Number: {
                const double d = v.AsNumber();
                if (std::floor(d) == d && std::fabs(d) < 9.0e15) {
                    args.emplace_back(static_cast<int64_t>(d));
                } else {
                    args.emplace_back(d);
                }
                break;
            }
            case engine::LuaValue::Kind::String: args.emplace_back(v.AsString()); break;
            default: args.emplace_back(nullptr); break;
        }
    }
    return args;
}

}  // namespace YarvGame::Language
