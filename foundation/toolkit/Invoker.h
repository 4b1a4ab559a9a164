#pragma once
// Calls callbacks without letting their errors escape, and tells whether a callback's target is
// still there.

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/core/Object.h"
#include "engine/log/Log.h"

namespace YarvGame::Toolkit {

// A callback and, when it is bound to an object, a probe that says whether that object still lives.
// A callback without a probe stands for a free (static) function.
template <typename... Args>
struct Action {
    std::function<void(Args...)> function;
    std::function<bool()> targetAlive;

    Action() = default;
    Action(std::nullptr_t) {}
    template <typename F>
    requires std::is_invocable_v<F&, Args...> &&(!std::is_same_v<std::decay_t<F>, Action>)Action(F f)
        : function(std::move(f)) {}

    // Bound to an object owned through shared pointers.
    template <typename T, typename F>
    static Action Bind(const std::shared_ptr<T>& target, F f) {
        Action a(std::move(f));
        std::weak_ptr<T> weak = target;
        a.targetAlive = [weak] { return !weak.expired(); };
        return a;
    }
    // Bound to a scene object, component or other world object: dead once it is destroyed.
    template <typename F>
    static Action BindObject(const engine::Object* target, F f) {
        Action a(std::move(f));
        engine::Handle<engine::Object> handle(target);
        a.targetAlive = [handle] { return handle.Get() != nullptr && !handle->IsDestroyed(); };
        return a;
    }
    // Bound to anything else: `alive` is asked each time.
    template <typename F>
    static Action BindProbe(std::function<bool()> alive, F f) {
        Action a(std::move(f));
        a.targetAlive = std::move(alive);
        return a;
    }

    explicit operator bool() const { return static_cast<bool>(function); }
};

class Invoker {
public:
    template <typename... Args, typename... Passed>
    static bool Invoke(const Action<Args...>& act, Passed&&... args) {
        if (!act.function) return false;
        try {
            act.function(std::forward<Passed>(args)...);
            return true;
        } catch (const std::exception& e) {
            engine::Log::Exception(e.what());
        } catch (...) {
            engine::Log::Exception("Invoker: a callback raised an unknown error");
        }
        if constexpr (sizeof...(Args) == 0) {
            // No stack trace is kept for native errors; the error line marks where it was caught.
            engine::Log::Error("Invoker.Invoke: the callback failed");
        }
        return false;
    }

    template <typename... Args>
    static bool CanInvoke(const Action<Args...>& del) {
        if (!del.function) return false;
        if (!del.targetAlive) return true;
        return del.targetAlive();
    }

    template <typename... Args, typename... Passed>
    static bool SafeInvoke(const Action<Args...>& act, Passed&&... args) {
        if (!CanInvoke(act)) return false;
        return Invoke(act, std::forward<Passed>(args)...);
    }
};

}  // namespace YarvGame::Toolkit
