#pragma once
// A cached table of an enumeration's values and names (from the TypeRegistry entry of the type).

#include <any>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/shader/TypeRegistry.h"

namespace ShaderVariantCollector {

struct EnumValue {
    int index = 0;
    std::any boxed;
    std::string name;
    int64_t value = 0;
};

class EnumHelper {
public:
    class EnumValues {
    public:
        std::vector<EnumValue> _values;
        std::unordered_map<int64_t, const EnumValue*> _infoLUT;   // first entry of each value
        std::unordered_map<std::string, int64_t> _name2ValueLUT;  // made empty, not filled

        EnumValues() = default;
        EnumValues(const EnumValues&) = delete;
        EnumValues& operator=(const EnumValues&) = delete;
    };

    // nullptr for a type that is not an enumeration.
    static const EnumValues* GetCache(const Type* t);
    static std::any ToObject(const Type* enumType, int64_t value);
    static std::any ToObject(const Type* enumType, int value) {
        return ToObject(enumType, static_cast<int64_t>(value));
    }
    static void Reset();
};

}  // namespace ShaderVariantCollector
