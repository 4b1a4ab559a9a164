#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "engine/common/ScopeGuard.h"

namespace {

// Runs `body` inside a scope holding both guards; returns which of them ran.
template <class Body>
std::pair<bool, bool> Guarded(Body body) {
    bool exited = false, failed = false;
    try {
        engine::ScopeExit exit{[&] { exited = true; }};
        engine::ScopeFail fail{[&] { failed = true; }};
        body();
    } catch (const std::runtime_error&) {
    }
    return {exited, failed};
}

TEST(ScopeGuard, ExitRunsAlwaysAndFailOnlyWhenAnExceptionLeavesTheScope) {
    EXPECT_EQ(Guarded([] {}), std::make_pair(true, false));
    EXPECT_EQ(Guarded([] { throw std::runtime_error("x"); }), std::make_pair(true, true));
}

// A scope entered while another exception is already unwinding (a destructor's clean-up) is left normally:
// its failure guard must not take the outer exception for its own.
TEST(ScopeGuard, FailIgnoresAnExceptionAlreadyInFlightWhenTheScopeBegan) {
    bool innerFailed = true;
    struct Unwinder {
        bool* result;
        ~Unwinder() {
            bool failed = false;
            {
                engine::ScopeFail fail{[&] { failed = true; }};
            }
            *result = failed;
        }
    };
    try {
        Unwinder u{&innerFailed};
        throw std::runtime_error("outer");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(innerFailed);
}

}  // namespace
