#pragma once
// Maps and sets that iterate in insertion order, where game behaviour depends on that order.
// Erasing keeps the order of the rest (and costs linear time).

#include <functional>
#include <string>
#include <string_view>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

namespace engine {

template <typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
using OrderedMap = tsl::ordered_map<Key, Value, Hash, Equal>;

template <typename Key, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
using OrderedSet = tsl::ordered_set<Key, Hash, Equal>;

// Lets maps keyed by std::string be searched with a std::string_view without a copy.
struct TransparentStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

template <typename Value>
using OrderedStringMap = tsl::ordered_map<std::string, Value, TransparentStringHash, std::equal_to<>>;

}  // namespace engine
