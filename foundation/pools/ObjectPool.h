#pragma once
// A stack of objects kept for reuse, with optional trimming, and its two static front ends:
// ListPool for lists and GenericPool for any default-constructible type. Main thread only.
//
// Objects are shared pointers so that a caller may keep its reference after LooseRelease, as the
// pool's users expect; Release clears the caller's variable instead.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace YarvGame::Toolkit {

template <typename T>
class ObjectPool {
public:
    using Ptr = std::shared_ptr<T>;
    using Action = std::function<void(T&)>;

    // Gives its object back to the pool when disposed or destroyed. Move-only, so the object is
    // given back once.
    class PooledObject {
    public:
        PooledObject() = default;
        PooledObject(Ptr value, ObjectPool* pool) : _toReturn(std::move(value)), _pool(pool) {}
        PooledObject(PooledObject&& other) noexcept
            : _toReturn(std::move(other._toReturn)), _pool(std::exchange(other._pool, nullptr)) {}
        PooledObject& operator=(PooledObject&& other) noexcept {
            if (this != &other) {
                Dispose();
                _toReturn = std::move(other._toReturn);
                _pool = std::exchange(other._pool, nullptr);
            }
            return *this;
        }
        ~PooledObject() { Dispose(); }

        void Dispose() {
            if (_pool && _toReturn) _pool->Release(_toReturn);
            _toReturn.reset();
        }

    private:
        Ptr _toReturn;
        ObjectPool* _pool = nullptr;
    };

    ObjectPool(Action actionOnGet, Action actionOnRelease, bool collectionCheck = true)
        : _actionOnGet(std::move(actionOnGet)),
          _actionOnRelease(std::move(actionOnRelease)),
          _collectionCheck(collectionCheck) {}

    Ptr Get() {
        Ptr element;
        if (!_stack.empty()) {
            element = std::move(_stack.back());
            _stack.pop_back();
        } else {
            element = std::make_shared<T>();
            ++CountAll;
        }
        if (_actionOnGet) _actionOnGet(*element);
        return element;
    }

    PooledObject Get(Ptr& value) {
        value = Get();
        return PooledObject(value, this);
    }

    void Release(Ptr& element) {
        LooseRelease(element);
        element.reset();
    }

    // Gives the object back and leaves the caller's reference as it was. Nothing checks whether the
    // object is already in the pool.
    void LooseRelease(Ptr element) {
        if (!element) return;
        if (_actionOnRelease) _actionOnRelease(*element);
        if (AutoTrimCount > 0 && CountAll > AutoTrimCount) {
            --CountAll;  // this one is dropped
            int n = std::min<int>(CountAll - AutoTrimCount + 1, static_cast<int>(_stack.size()));
            for (int i = 0; i < n; ++i) {
                _stack.pop_back();
                --CountAll;
            }
            return;
        }
        _stack.push_back(std::move(element));
    }

    int32_t CountActive() const { return CountAll - CountInactive(); }
    int32_t CountInactive() const { return static_cast<int32_t>(_stack.size()); }
    bool CollectionCheck() const { return _collectionCheck; }

    int32_t CountAll = 0;
    int32_t AutoTrimCount = 0;

private:
    std::vector<Ptr> _stack;
    Action _actionOnGet;
    Action _actionOnRelease;
    bool _collectionCheck;
};

template <typename T>
class ListPool {
public:
    using List = std::vector<T>;
    using Ptr = std::shared_ptr<List>;

    static Ptr Get() { return pool().Get(); }
    static typename ObjectPool<List>::PooledObject Get(Ptr& list) { return pool().Get(list); }
    static void Release(Ptr& list) { pool().Release(list); }

    static ObjectPool<List>& pool() {
        static ObjectPool<List> s_Pool(
            nullptr, [](List& l) { l.clear(); }, true);
        return s_Pool;
    }
};

template <typename T>
class GenericPool {
public:
    using Ptr = std::shared_ptr<T>;

    static Ptr Get() { return pool().Get(); }
    static typename ObjectPool<T>::PooledObject Get(Ptr& value) { return pool().Get(value); }
    static void Release(Ptr& value) { pool().Release(value); }
    static void LooseRelease(Ptr value) { pool().LooseRelease(std::move(value)); }
    static int32_t AutoTrimCount() { return pool().AutoTrimCount; }
    static void SetAutoTrimCount(int32_t count) { pool().AutoTrimCount = count; }

    static ObjectPool<T>& pool() {
        static ObjectPool<T> _Pool(nullptr, nullptr, true);
        return _Pool;
    }
};

}  // namespace YarvGame::Toolkit
