#pragma once
// A dictionary that keeps insertion order and can be stored in assets: the pair list is what is
// stored; the key index is rebuilt after loading.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "engine/common/Exceptions.h"

namespace YarvGame {

template <typename TKey, typename TValue>
class SerializableDict {
public:
    struct ElementPair {
        TKey Key{};
        TValue Value{};
    };

    SerializableDict() = default;
    explicit SerializableDict(int32_t capacity) { _keyPositions.reserve(capacity > 0 ? capacity : 0); }

    // A missing key raises engine::ArgumentException.
    const TValue& operator[](const TKey& key) const {
        auto it = _keyPositions.find(key);
        if (it == _keyPositions.end())
            throw engine::ArgumentException("The given key was not present in the dictionary.");
        return _list[it->second].Value;
    }
    void Set(const TKey& key, const TValue& value) {
        auto it = _keyPositions.find(key);
        if (it != _keyPositions.end()) {
            _list[it->second] = ElementPair{key, value};
            return;
        }
        _keyPositions.emplace(key, static_cast<int32_t>(_list.size()));
        _list.push_back(ElementPair{key, value});
    }

    std::vector<TKey> Keys() const {
        std::vector<TKey> out;
        out.reserve(_list.size());
        for (auto& p : _list) out.push_back(p.Key);
        return out;
    }
    std::vector<TValue> Values() const {
        std::vector<TValue> out;
        out.reserve(_list.size());
        for (auto& p : _list) out.push_back(p.Value);
        return out;
    }

    void Add(const TKey& key, const TValue& value) {
        if (_keyPositions.count(key)) {
            throw engine::ArgumentException("An element with the same key already exists in the dictionary.");
        }
        Set(key, value);
    }
    void Add(const ElementPair& pair) { Add(pair.Key, pair.Value); }

    bool ContainsKey(const TKey& key) const { return _keyPositions.count(key) != 0; }
    bool Contains(const ElementPair& pair) const { return ContainsKey(pair.Key); }

    bool Remove(const TKey& key) {
        auto it = _keyPositions.find(key);
        if (it == _keyPositions.end()) return false;
        int32_t position = it->second;
        _keyPositions.erase(it);
        _list.erase(_list.begin() + position);
        for (size_t i = position; i < _list.size(); ++i) _keyPositions[_list[i].Key] = static_cast<int32_t>(i);
        return true;
    }
    bool Remove(const ElementPair& pair) { return Remove(pair.Key); }

    bool TryGetValue(const TKey& key, TValue& value) const {
        auto it = _keyPositions.find(key);
        if (it == _keyPositions.end()) {
            value = TValue{};
            return false;
        }
        value = _list[it->second].Value;
        return true;
    }

    int32_t Count() const { return static_cast<int32_t>(_list.size()); }
    bool IsReadOnly() const { return false; }
    void Clear() {
        _list.clear();
        _keyPositions.clear();
    }

    // Fails with "arrayIndex" and writes nothing when the pairs do not fit from arrayIndex on.
    void CopyTo(std::span<ElementPair> array, int32_t arrayIndex) const {
        if (arrayIndex < 0 || static_cast<int64_t>(array.size()) - arrayIndex < static_cast<int64_t>(_list.size())) {
            throw engine::ArgumentOutOfRangeException("arrayIndex");
        }
        for (size_t i = 0; i < _list.size(); ++i) array[arrayIndex + i] = _list[i];
    }

    auto begin() const { return _list.begin(); }
    auto end() const { return _list.end(); }

    // Hooks of the asset storage: after loading the index is rebuilt (a repeated key: the later
    // position wins); before storing nothing is needed.
    void OnAfterDeserialize() {
        _keyPositions.clear();
        for (size_t i = 0; i < _list.size(); ++i) _keyPositions[_list[i].Key] = static_cast<int32_t>(i);
    }
    void OnBeforeSerialize() {}

    // The stored part.
    std::vector<ElementPair>& List() { return _list; }
    const std::vector<ElementPair>& List() const { return _list; }
    // Position of a key in the list, -1 when absent.
    int32_t PositionOf(const TKey& key) const {
        auto it = _keyPositions.find(key);
        return it == _keyPositions.end() ? -1 : it->second;
    }

private:
    std::vector<ElementPair> _list;
    std::unordered_map<TKey, int32_t> _keyPositions;
};

// A map of maps. The outer map's own operations all apply; operator[] makes an empty inner map.
template <typename TKey1, typename TKey2, typename TValue>
class MultiKeyDictionary : public std::unordered_map<TKey1, std::unordered_map<TKey2, TValue>> {
public:
    using std::unordered_map<TKey1, std::unordered_map<TKey2, TValue>>::unordered_map;
    using std::unordered_map<TKey1, std::unordered_map<TKey2, TValue>>::count;

    bool ContainsKey(const TKey1& key1, const TKey2& key2) const {
        auto it = this->find(key1);
        return it != this->end() && it->second.count(key2) != 0;
    }
};

}  // namespace YarvGame
