/*
 * Checks how callbacks compare and how an event adds, removes and raises them. Handlers bound to
 * the same object and method are equal, which lets a freshly made one remove an earlier
 * registration. A raise works on the list as it stood at its start, and an exception from a
 * handler ends it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/Callback.h"

namespace {

struct Counter {
    int hits = 0;
    void Hit(int n) { hits += n; }
    // Same signature as Hit, so only the method itself can make the two callbacks differ.
    void Other(int n) { hits -= n; }
};

// Shared by the whole program, hence the reset before a raise is measured.
int freeHits = 0;
void FreeHit(int n) { freeHits += n; }

using IntEvent = engine::Event<int>;
using Handler = IntEvent::Handler;

TEST(CallbackTest, CallbacksAreEqualByObjectAndOperation) {
    Counter a, b;
    EXPECT_EQ(Handler::Bind(&a, &Counter::Hit), Handler::Bind(&a, &Counter::Hit));
    EXPECT_FALSE(Handler::Bind(&a, &Counter::Hit) == Handler::Bind(&b, &Counter::Hit));
    EXPECT_FALSE(Handler::Bind(&a, &Counter::Hit) == Handler::Bind(&a, &Counter::Other));
    EXPECT_EQ(Handler(&FreeHit), Handler(&FreeHit));
    auto lambda = Handler::Of([](int) {});
    auto copy = lambda;
    EXPECT_EQ(lambda, copy);
    EXPECT_FALSE(lambda == Handler::Of([](int) {})) << "two lambdas have no shared identity";
}

TEST(CallbackTest, RemovingWithAFreshCallbackDropsTheLatestEqualRegistration) {
    Counter a;
    IntEvent e;
    e.Add(Handler::Bind(&a, &Counter::Hit));
    e.Add(Handler(&FreeHit));
    e.Add(Handler::Bind(&a, &Counter::Hit));
    EXPECT_TRUE(e.Remove(Handler::Bind(&a, &Counter::Hit)));
    freeHits = 0;
    e.Raise(2);
    // Two Hit registrations would have given 4; one was removed, so Raise(2) adds 2 once.
    EXPECT_EQ(a.hits, 2);
    EXPECT_EQ(freeHits, 2);
    EXPECT_TRUE(e.Remove(Handler::Bind(&a, &Counter::Hit)));
    EXPECT_FALSE(e.Remove(Handler::Bind(&a, &Counter::Hit)));
    EXPECT_EQ(e.count(), 1u);
}

TEST(CallbackTest, ARaiseRunsOverTheListItStartedWith) {
    IntEvent e;
    std::vector<std::string> calls;
    Handler second = Handler::Of([&](int) { calls.push_back("second"); });
    Handler first = Handler::Of([&](int) {
        calls.push_back("first");
        e.Remove(second);
        e.Add(Handler::Of([&](int) { calls.push_back("added"); }));
    });
    e.Add(first);
    e.Add(second);
    e.Raise(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    // Otherwise first would run again and register another handler.
    e.Remove(first);
    e.Raise(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"added"}));
}

TEST(CallbackTest, AThrowingHandlerEndsTheRaise) {
    IntEvent e;
    int after = 0;
    e.Add(Handler::Of([](int) { throw std::runtime_error("boom"); }));
    e.Add(Handler::Of([&](int) { ++after; }));
    EXPECT_THROW(e.Raise(1), std::runtime_error);
    EXPECT_EQ(after, 0);
}

}  // namespace
