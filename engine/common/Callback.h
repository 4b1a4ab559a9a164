#pragma once
// Callbacks with an identity, and multicast events over them.
//
// A callback made from an object and one of its member functions is equal to every other callback made
// from the same object and the same member function, so code that registers `Bind(this, &T::Step)` can
// unregister with a freshly made `Bind(this, &T::Step)`. A callback made from a plain function is equal to
// the others of that function; one made from a lambda or another functor is equal only to its own copies.
//
// An event raises its handlers over a snapshot of the list: a handler that adds or removes handlers (itself
// included) changes the list of the next raise, never the one in progress. Adding and removing replace the
// list rather than changing it, so a raise in progress keeps the list it started with.

#include <array>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

template <class Signature>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}

    template <class T>
    static Callback Bind(T* object, R (T::*operation)(A...)) {
        Callback c;
        c.object_ = object;
        c.SetOperation(operation);
        c.invoke_ = [](const Callback& self, A... args) -> R {
            R (T::*op)(A...);
            std::memcpy(&op, self.op_.data(), sizeof(op));
            return (static_cast<T*>(const_cast<void*>(self.object_))->*op)(std::forward<A>(args)...);
        };
        return c;
    }
    template <class T>
    static Callback Bind(const T* object, R (T::*operation)(A...) const) {
        Callback c;
        c.object_ = object;
        c.SetOperation(operation);
        c.invoke_ = [](const Callback& self, A... args) -> R {
            R (T::*op)(A...) const;
            std::memcpy(&op, self.op_.data(), sizeof(op));
            return (static_cast<const T*>(self.object_)->*op)(std::forward<A>(args)...);
        };
        return c;
    }
    // A plain function: its identity is the function.
    Callback(R (*function)(A...)) {
        if (!function) return;
        SetOperation(function);
        invoke_ = [](const Callback& self, A... args) -> R {
            R (*f)(A...);
            std::memcpy(&f, self.op_.data(), sizeof(f));
            return f(std::forward<A>(args)...);
        };
    }
    // Any other callable: equal only to its own copies.
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...>>>
    static Callback Of(F function) {
        Callback c;
        auto held = std::make_shared<F>(std::move(function));
        c.object_ = held.get();
        c.held_ = std::move(held);
        c.invoke_ = [](const Callback& self, A... args) -> R {
            return (*static_cast<F*>(const_cast<void*>(self.object_)))(std::forward<A>(args)...);
        };
        return c;
    }
    // A callable with an identity given by the caller (an object and a tag that stands for the operation).
    template <class F>
    static Callback WithIdentity(const void* object, const void* tag, F function) {
        Callback c = Of(std::move(function));
        c.identity_ = object;
        c.SetOperation(tag);
        return c;
    }

    R operator()(A... args) const { return invoke_(*this, std::forward<A>(args)...); }
    explicit operator bool() const { return invoke_ != nullptr; }

    // The object the callback calls, or null for a plain function.
    const void* target() const { return identity_ ? identity_ : object_; }

    bool operator==(const Callback& other) const {
        if (!invoke_ || !other.invoke_) return !invoke_ && !other.invoke_;
        return target() == other.target() && op_ == other.op_ && hasOp_ == other.hasOp_;
    }

private:
    template <class Op>
    void SetOperation(Op op) {
        static_assert(sizeof(Op) <= sizeof(op_), "operation does not fit");
        op_.fill(0);
        std::memcpy(op_.data(), &op, sizeof(Op));
        hasOp_ = true;
    }

    using Invoke = R (*)(const Callback&, A...);
    const void* object_ = nullptr;
    const void* identity_ = nullptr;
    std::array<unsigned char, 16> op_{};
    bool hasOp_ = false;
    Invoke invoke_ = nullptr;
    std::shared_ptr<void> held_;
};

template <class... A>
class Event {
public:
    using Handler = Callback<void(A...)>;
    using List = std::vector<Handler>;

    void Add(Handler handler) {
        if (!handler) return;
        auto next = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
        next->push_back(std::move(handler));
        list_ = std::move(next);
    }
    // Removes the latest registration equal to the handler; false when there is none.
    bool Remove(const Handler& handler) {
        if (!list_) return false;
        for (size_t i = list_->size(); i-- > 0;) {
            if ((*list_)[i] == handler) {
                if (list_->size() == 1) {
                    list_.reset();
                } else {
                    auto next = std::make_shared<List>(*list_);
                    next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                    list_ = std::move(next);
                }
                return true;
            }
        }
        return false;
    }
    void Clear() { list_.reset(); }
    bool empty() const { return !list_ || list_->empty(); }
    size_t count() const { return list_ ? list_->size() : 0; }
    bool Contains(const Handler& handler) const {
        if (!list_) return false;
        for (const auto& h : *list_)
            if (h == handler) return true;
        return false;
    }

    // The handlers as they are now; later changes make a new list and leave this one as it is.
    std::shared_ptr<const List> Snapshot() const { return list_; }

    // Calls every handler of the snapshot in order; an exception ends the raise and reaches the caller.
    void Raise(A... args) const {
        std::shared_ptr<const List> snapshot = list_;
        if (!snapshot) return;
        for (const auto& h : *snapshot) h(args...);
    }

private:
    std::shared_ptr<const List> list_;
};

}  // namespace engine
