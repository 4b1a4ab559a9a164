#pragma once
// Format arguments from script values: whole numbers print as integers, other numbers as reals,
// nil as nothing. The arguments refer to the values' texts, so the values must outlive them.
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/common/Format.h"
#include "engine/script/LuaClass.h"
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

// The most format values a script passes one by one; a table takes any number.
inline constexpr size_t kMaxSeparateParams = 10;

namespace detail {
template <size_t>
using ParamValue = engine::LuaValue;

template <class T, class... Lead, class Fn, size_t... I>
void AddSeparateParams(engine::LuaClass<T>& c, const std::string& name, const Fn& fn, std::index_sequence<I...>) {
    c.Method(name, [fn](const T& self, Lead... lead, ParamValue<I>... values) {
        const std::vector<engine::LuaValue> list{values...};
        const auto args = ToFormatArgs(list);
        return fn(self, lead..., std::span<const engine::FormatArg>(args));
    });
}
}  // namespace detail

// Publishes `name` with a params list of format values after the `Lead` arguments: one table of values,
// or the values one by one. `fn(self, lead..., args)` does the work. The overloads take 0 to
// kMaxSeparateParams separate values, tried with the fewest first, so a call picks the one of its own
// length and a missing value still fails the format.
template <class... Lead, class T, class Fn>
void MethodWithParams(engine::LuaClass<T>& c, const std::string& name, Fn fn) {
    c.Method(name, [fn](const T& self, Lead... lead, const std::vector<engine::LuaValue>& list) {
        const auto args = ToFormatArgs(list);
        return fn(self, lead..., std::span<const engine::FormatArg>(args));
    });
    [&]<size_t... N>(std::index_sequence<N...>) {
        (detail::AddSeparateParams<T, Lead...>(c, name, fn, std::make_index_sequence<N>{}), ...);
    }
    (std::make_index_sequence<kMaxSeparateParams + 1>{});
}

}  // namespace YarvGame::Language
