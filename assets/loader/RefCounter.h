#pragma once
// Counts per referrer key. A key leaves the map when its count reaches 0.

#include <cstdint>
#include <stdexcept>
#include <string>

#include <tsl/ordered_map.h>

namespace YarvGame::AssetBundleModule {

class CounterException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RefCounter {
public:
    // True when the key was new (count 1).
    bool Add(const std::string& key);
    // True when the count reached 0 and the key left; throws CounterException for a key that is not there.
    bool Remove(const std::string& key);
    int32_t GetCount(const std::string& key) const;
    bool Contains(const std::string& key) const { return counts_.count(key) != 0; }
    int32_t KeyCount() const { return static_cast<int32_t>(counts_.size()); }
    void Clear() { counts_.clear(); }
    auto begin() const { return counts_.begin(); }
    auto end() const { return counts_.end(); }

private:
    tsl::ordered_map<std::string, int32_t> counts_;
};

}  // namespace YarvGame::AssetBundleModule
