/*
 * Exercises the pools, the insertion-ordered dictionary, the two-key map, the callback cell for
 * jobs and co_await on an observable, all through their public calls. Most tests build their own
 * object, but the ListPool and GenericPool checks go through static calls, so what they borrow and
 * set is not tied to a local pool. For the await test, a hand-driven subject and a coroutine that
 * starts at once work together: the coroutine subscribes, the test pushes a value, an error or a
 * completion, and the outcome is read from a log.
 */
#include <coroutine>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/common/Exceptions.h"
#include "foundation/pools/ObjectPool.h"
#include "foundation/pools/SerializableDict.h"
#include "foundation/pools/StreamAwait.h"
#include "foundation/pools/VJobAction.h"

using namespace YarvGame;
using YarvGame::Toolkit::GenericPool;
using YarvGame::Toolkit::ListPool;
using YarvGame::Toolkit::ObjectPool;

namespace {
struct Item {
    int uses = 0;
};
}  // namespace

// Five objects go out and three come back before any limit exists, so the fourth release meets a
// pool that already holds more than the new limit allows.
TEST(ObjectPoolTest, TrimsWhenGivenBackBeyondTheLimit) {
    int gets = 0, releases = 0;
    ObjectPool<Item> pool([&](Item&) { ++gets; }, [&](Item&) { ++releases; });
    std::vector<ObjectPool<Item>::Ptr> out;
    for (int i = 0; i < 5; ++i) out.push_back(pool.Get());
    for (int i = 0; i < 3; ++i) pool.Release(out[i]);
    // Set only now: with the limit in place from the start, the earlier releases could have
    // trimmed too, and the counts below would differ.
    pool.AutoTrimCount = 2;
    EXPECT_EQ(5, pool.CountAll);
    EXPECT_EQ(3, pool.CountInactive());
    EXPECT_EQ(2, pool.CountActive());
    pool.Release(out[3]);  // dropped, then min(4 - 2 + 1, 3) = 3 popped
    // 5 made, less 1 dropped and 3 popped, leaves 1: the object still borrowed in out[4].
    EXPECT_EQ(1, pool.CountAll);
    EXPECT_EQ(0, pool.CountInactive());
    EXPECT_EQ(5, gets);
    // The release callback ran for the dropped object as well, 3 + 1 = 4. The three popped ones
    // had theirs when they were given back and get no second call.
    EXPECT_EQ(4, releases);
}

TEST(ObjectPoolTest, KeepsEverythingWithoutALimitAndReuses) {
    // Both callbacks may be null.
    ObjectPool<Item> pool(nullptr, nullptr);
    auto a = pool.Get();
    auto b = pool.Get();
    Item* first = a.get();
    pool.Release(a);
    EXPECT_EQ(nullptr, a);  // Release empties the caller's variable
    pool.LooseRelease(b);
    EXPECT_NE(nullptr, b);  // LooseRelease leaves it
    EXPECT_EQ(2, pool.CountInactive());
    EXPECT_EQ(b.get(), pool.Get().get());  // last in, first out
    EXPECT_EQ(first, pool.Get().get());
    // Reuse makes nothing new, so the total stays at 2. Neither object is given back after these
    // two calls, which leaves the pool with nothing to lend for the next part.
    EXPECT_EQ(2, pool.CountAll);

    ObjectPool<Item>::Ptr held;
    {
        // The handle form lends the object through held and gives it back when the handle goes out
        // of scope, so no Release call is needed.
        auto handle = pool.Get(held);
        EXPECT_NE(nullptr, held);
        EXPECT_EQ(0, pool.CountInactive());
        auto moved = std::move(handle);  // one owner: given back once
    }
    EXPECT_EQ(1, pool.CountInactive());
}

// Comparing the raw address proves that the very same list is lent again, so the emptiness comes
// from the pool and not from a fresh list.
TEST(ListPoolTest, BorrowedListsComeBackEmpty) {
    auto list = ListPool<int>::Get();
    list->assign({1, 2, 3});
    auto* raw = list.get();
    ListPool<int>::Release(list);
    EXPECT_EQ(nullptr, list);
    auto again = ListPool<int>::Get();
    EXPECT_EQ(raw, again.get());
    EXPECT_TRUE(again->empty());

    // The limit is set and read through static calls, so it belongs to the pool of this item type
    // and not to a local object.
    GenericPool<Item>::SetAutoTrimCount(3);
    EXPECT_EQ(3, GenericPool<Item>::AutoTrimCount());
    auto item = GenericPool<Item>::Get();
    GenericPool<Item>::LooseRelease(item);
    EXPECT_EQ(item.get(), GenericPool<Item>::Get().get());
}

TEST(SerializableDictTest, KeepsInsertionOrderThroughRemoveAndSet) {
    SerializableDict<std::string, int> d(4);
    d.Add("a", 1);
    d.Add("b", 2);
    d.Add("c", 3);
    EXPECT_TRUE(d.Remove("b"));
    EXPECT_FALSE(d.Remove("b"));
    // "c" was added at position 2 and moves down to 1 when "b" goes, so a removal must also
    // correct the stored positions of later keys.
    EXPECT_EQ(1, d.PositionOf("c"));
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), d.Keys());
    d.Set("a", 10);  // replaced in place
    d.Set("z", 26);  // appended
    std::vector<std::pair<std::string, int>> seen;
    for (auto& p : d) seen.emplace_back(p.Key, p.Value);
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"a", 10}, {"c", 3}, {"z", 26}}), seen);
    EXPECT_EQ((std::vector<int>{10, 3, 26}), d.Values());
    EXPECT_EQ(26, d["z"]);
    EXPECT_THROW(d["missing"], engine::ArgumentException);
    int v = 5;
    EXPECT_FALSE(d.TryGetValue("missing", v));
    // A miss overwrites the output variable with the default value; the 5 from before does not
    // survive.
    EXPECT_EQ(0, v);
    EXPECT_TRUE(d.Contains({"c", 999}));  // only the key counts
    // The stored pair is {"c", 3}, yet the removal succeeds with 999.
    EXPECT_TRUE(d.Remove(SerializableDict<std::string, int>::ElementPair{"c", 999}));

    // Written out instead of EXPECT_THROW because the message text is checked too.
    try {
        d.Add("a", 1);
        FAIL() << "a repeated key was accepted";
    } catch (const engine::ArgumentException& e) {
        EXPECT_STREQ("An element with the same key already exists in the dictionary.", e.what());
    }
    // Adding "a" again would throw if Clear emptied the list but left the key lookup behind.
    d.Clear();
    d.Add("a", 1);
    EXPECT_EQ(1, d.Count());
}

TEST(SerializableDictTest, CopyToAndReload) {
    SerializableDict<int, int> d(0);
    d.Add(1, 10);
    d.Add(2, 20);
    std::vector<SerializableDict<int, int>::ElementPair> room(3, {-1, -1});
    // Two elements starting at index 2 would need slots 2 and 3, but the last slot is 2. Starting
    // at 1 fills slots 1 and 2 exactly.
    EXPECT_THROW(d.CopyTo(room, 2), engine::ArgumentOutOfRangeException);
    EXPECT_THROW(d.CopyTo(room, -1), engine::ArgumentOutOfRangeException);
    // The range is checked before the first write; otherwise slot 2 would already hold key 1.
    EXPECT_EQ(-1, room[2].Key);  // nothing written
    d.CopyTo(room, 1);
    EXPECT_EQ(1, room[1].Key);
    EXPECT_EQ(20, room[2].Value);

    // As loaded from an asset: only the list, with a key twice.
    SerializableDict<int, int> loaded(0);
    loaded.List() = {{1, 10}, {2, 20}, {1, 30}};
    // Rebuilds the key lookup from the list. For a repeated key the later entry wins, so key 1
    // leads to position 2 and value 30 rather than to position 0 and value 10.
    loaded.OnAfterDeserialize();
    EXPECT_EQ(2, loaded.PositionOf(1));
    EXPECT_EQ(30, loaded[1]);
    EXPECT_EQ(20, loaded[2]);
}

TEST(MultiKeyDictionaryTest, ContainsKeyDoesNotCreateInnerMaps) {
    MultiKeyDictionary<std::string, int, std::string> m;
    EXPECT_FALSE(m.ContainsKey("x", 1));
    EXPECT_EQ(0u, m.size());
    // Indexing with the outer key alone creates an empty inner map. The size becomes 1, but the
    // pair ("x", 1) is still absent, so ContainsKey has to look at both levels.
    m["x"];
    EXPECT_EQ(1u, m.size());
    EXPECT_FALSE(m.ContainsKey("x", 1));
    m["x"][1] = "one";
    EXPECT_TRUE(m.ContainsKey("x", 1));
}

TEST(VJobActionTest, CellLivesUntilDisposed) {
    int calls = 0;
    VJobAction<std::function<void()>> action([&] { ++calls; });
    ASSERT_NE(nullptr, action.Ptr());
    (*action.Ptr())();  // how job code reaches it
    // The copy refers to the same callback cell, so the call through it raises the same counter:
    // one call by pointer plus one by copy gives 2.
    auto copy = action;
    static_cast<std::function<void()>>(copy)();
    EXPECT_EQ(2, calls);
    // Puts the new callback in a new cell. The counter goes from 2 to 12, and copies made earlier
    // keep pointing at the old cell.
    action.SetCallback([&] { calls += 10; });
    action.Callback()();
    EXPECT_EQ(12, calls);
    EXPECT_THROW(copy.Callback(), engine::InvalidOperationException);  // its cell went with the set
    action.Dispose();
    // A repeated Dispose does nothing; the handle is 0 afterwards and asking for the callback
    // throws.
    action.Dispose();
    EXPECT_EQ(0u, action.Handle());
    EXPECT_THROW(action.Callback(), engine::InvalidOperationException);
}

namespace {

// Holds a single observer, so a second subscription replaces the first. The subscription keeps a
// plain pointer to its subject, which must therefore outlive it.
class Subject : public IObservable<int> {
public:
    struct Subscription : IDisposable {
        Subject* owner;
        explicit Subscription(Subject* o) : owner(o) {}
        void Dispose() override {
            owner->disposed++;
            owner->observer.reset();
        }
    };
    std::shared_ptr<IDisposable> Subscribe(std::shared_ptr<IObserver<int>> o) override {
        observer = o;
        // Delivers before Subscribe has returned, so the receiver gets its value while it still
        // has no subscription to dispose.
        if (valueOnSubscribe) o->OnNext(*valueOnSubscribe);
        return std::make_shared<Subscription>(this);
    }
    void Next(int v) {
        // The local copy keeps the observer alive during the call: OnNext may lead to Dispose,
        // which resets the member.
        if (auto o = observer) o->OnNext(v);
    }
    std::shared_ptr<IObserver<int>> observer;
    std::optional<int> valueOnSubscribe;
    int disposed = 0;
};

// A coroutine type without a handle: the body runs at once up to its first wait, and because the
// end does not suspend, the frame frees itself. A caller can neither wait for it nor cancel it.
struct Task {
    struct promise_type {
        Task get_return_object() { return {}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
};

// Both parameters are references kept across the wait, so the subject and the log must live until
// the coroutine has finished. Errors of the stream surface as exceptions at the co_await.
Task AwaitFirst(Subject& s, std::vector<std::string>& log) {
    try {
        int v = co_await s;
        log.push_back("value " + std::to_string(v));
    } catch (const std::exception& e) {
        log.push_back(std::string("error ") + e.what());
    }
}

}  // namespace

TEST(StreamAwaitTest, GivesTheFirstValueOrTheFirstError) {
    std::vector<std::string> log;
    Subject s;
    AwaitFirst(s, log);
    EXPECT_TRUE(log.empty());
    s.Next(7);
    // Ignored, since the first value ended the subscription.
    s.Next(8);
    EXPECT_EQ((std::vector<std::string>{"value 7"}), log);
    EXPECT_EQ(1, s.disposed);

    Subject early;
    early.valueOnSubscribe = 3;  // arrives before the subscription is known
    AwaitFirst(early, log);
    EXPECT_EQ("value 3", log.back());
    // Even when the value comes first, the subscription is disposed once it is known, and exactly
    // once.
    EXPECT_EQ(1, early.disposed);

    Subject failing;
    AwaitFirst(failing, log);
    failing.observer->OnError(std::make_exception_ptr(std::runtime_error("bad")));
    EXPECT_EQ("error bad", log.back());

    Subject empty;
    AwaitFirst(empty, log);
    empty.observer->OnCompleted();
    // Completion without a value has no result to return, so it becomes an exception.
    EXPECT_EQ("error the awaited stream completed without a value", log.back());
}
