/*
 * Counts references per key, with Add and Remove reporting only the first and the last one.
 */
#include "assets/loader/RefCounter.h"

namespace YarvGame::AssetBundleModule {

bool RefCounter::Add(const std::string& key) {
    auto it = counts_.find(key);
    if (it == counts_.end()) {
        counts_.emplace(key, 1);
        return true;
    }
    // The map's iterators expose the value as const, so changes go through value().
    ++it.value();
    return false;
}

bool RefCounter::Remove(const std::string& key) {
    auto it = counts_.find(key);
    if (it == counts_.end()) throw CounterException("Counter中不包含Key=" + key + ",无法减计数");
    // 2 becomes 1 and stays; 1 becomes 0 and is erased.
    if (--it.value() > 0) return false;
    counts_.erase(it);
    return true;
}

int32_t RefCounter::GetCount(const std::string& key) const {
    auto it = counts_.find(key);
    return it == counts_.end() ? 0 : it->second;
}

}  // namespace YarvGame::AssetBundleModule
