/*
 * Builds one table of boxed values per enumeration Type, keyed by the Type's address, and boxes
 * integers with its help. GetCache fills a table on the first request, under the mutex, and later
 * requests get the same one. ToObject looks the value up there and turns to the type's boxEnum
 * when no entry has it. A table pointer stays usable until Reset drops the tables.
 */
#include "foundation/shader/EnumHelper.h"

#include <memory>
#include <mutex>

#include "engine/log/Log.h"

namespace ShaderVariantCollector {

namespace {

struct Cache {
    std::mutex mutex;
    std::unordered_map<const Type*, std::unique_ptr<EnumHelper::EnumValues>> s_enumValueCache;
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

const EnumHelper::EnumValues* EnumHelper::GetCache(const Type* t) {
    if (!t || !t->IsEnum) return nullptr;
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.s_enumValueCache.find(t);
    if (it != c.s_enumValueCache.end()) return it->second.get();
    auto values = std::make_unique<EnumValues>();
    try {
        values->_values.reserve(t->enumEntries.size());
        for (size_t i = 0; i < t->enumEntries.size(); ++i) {
            const auto& e = t->enumEntries[i];
            values->_values.push_back(
                EnumValue{static_cast<int>(i), t->boxEnum ? t->boxEnum(e.value) : std::any(e.value), e.name, e.value});
        }
        // The lookup holds pointers into _values, so it is filled only after the last push_back,
        // when no element can move any more. emplace ignores a repeated key: with A = 1 and B = 1,
        // looking up 1 gives A.
        for (const auto& v : values->_values) values->_infoLUT.emplace(v.value, &v);
    } catch (const std::exception& ex) {
        // The table built so far is kept.
        engine::Log::Exception(ex.what());
    }
    // The table itself sits on the heap, so this pointer survives the move into the map and later
    // rehashes.
    auto* raw = values.get();
    c.s_enumValueCache.emplace(t, std::move(values));
    return raw;
}

std::any EnumHelper::ToObject(const Type* enumType, int64_t value) {
    try {
        if (const EnumValues* table = GetCache(enumType)) {
            auto it = table->_infoLUT.find(value);
            if (it != table->_infoLUT.end()) return it->second->boxed;
        }
        // A value the table does not name is still a value of the enumeration.
        if (enumType && enumType->IsEnum && enumType->boxEnum) return enumType->boxEnum(value);
    } catch (const std::exception& ex) {
        engine::Log::Exception(ex.what());
    }
    return {};
}

void EnumHelper::Reset() {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    c.s_enumValueCache.clear();
}

}  // namespace ShaderVariantCollector
