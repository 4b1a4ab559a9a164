#pragma once
// Clean-up that runs when a scope ends, so a cleared flag, a released buffer or a discarded archive does
// not depend on every way out of the scope being written out.

#include <exception>
#include <utility>

namespace engine {

// Runs its function when the scope ends, however it ends. The function must not throw.
template <class F>
class ScopeExit {
public:
    explicit ScopeExit(F f) : f_(std::move(f)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { f_(); }

private:
    F f_;
};

// Runs its function only when the scope is left by an exception, which then goes on. The function must not
// throw.
template <class F>
class ScopeFail {
public:
    explicit ScopeFail(F f) : f_(std::move(f)), uncaught_(std::uncaught_exceptions()) {}
    ScopeFail(const ScopeFail&) = delete;
    ScopeFail& operator=(const ScopeFail&) = delete;
    ~ScopeFail() {
        if (std::uncaught_exceptions() > uncaught_) f_();
    }

private:
    F f_;
    int uncaught_;
};

}  // namespace engine
