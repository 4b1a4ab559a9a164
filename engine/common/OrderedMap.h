#pragma once
// Maps and sets that iterate in insertion order, where game behaviour depends on that order.
// Erasing keeps the order of the rest (and costs linear time).

#include <functional>
#include <string>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

namespace engine {

template <typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
using OrderedMap = tsl::ordered_map<Key, Value, Hash, Equal>;

template <typename Key, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
using OrderedSet = tsl::ordered_set<Key, Hash, Equal>;

}  // namespace engine
