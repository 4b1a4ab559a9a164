#pragma once
// Events of native objects as the scripts see them: `obj.Stopped:Add(f)` subscribes a Lua function,
// `obj.Stopped:Remove(f)` drops its latest subscription; assigning to the event is a script error, so a
// script cannot drop the other subscribers. Publish one with LuaClass::Event (LuaClass.h).
//
// A subscribed function is called with the event's arguments; an error it raises reaches the code that
// raised the event as a LuaException. A function is the same subscriber every time it is handed in.

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "engine/common/Callback.h"
#include "engine/script/LuaState.h"

namespace engine {

class LuaEvent {
public:
    LuaEvent() = default;

    // A view of `event`, a member of `owner`, which lives as long as its ScriptLifeToken says (LuaClass.h).
    template <class T, class... A>
    static LuaEvent Of(T& owner, Event<A...> T::*event, std::string name) {
        LuaEvent view;
        auto token = ScriptLifeToken(&owner);
        view.alive_ = [token] { return static_cast<bool>(token); };
        view.name_ = std::move(name);
        Event<A...>* target = &(owner.*event);
        view.add_ = [target](const LuaFunction& f) { target->Add(Subscriber<A...>(f)); };
        view.remove_ = [target](const LuaFunction& f) { target->Remove(Subscriber<A...>(f)); };
        view.count_ = [target] { return target->count(); };
        return view;
    }

    // A view of a static event, which lives as long as the process.
    template <class... A>
    static LuaEvent OfStatic(Event<A...>* event, std::string name) {
        LuaEvent view;
        view.alive_ = [] { return true; };
        view.name_ = std::move(name);
        view.add_ = [event](const LuaFunction& f) { event->Add(Subscriber<A...>(f)); };
        view.remove_ = [event](const LuaFunction& f) { event->Remove(Subscriber<A...>(f)); };
        view.count_ = [event] { return event->count(); };
        return view;
    }

    void Add(const LuaFunction& f);
    void Remove(const LuaFunction& f);
    size_t Count() const;

    // The native subscriber of a Lua function: equal for the same function.
    template <class... A>
    static Callback<void(A...)> Subscriber(const LuaFunction& f) {
        return Callback<void(A...)>::WithIdentity(Identity(f), &kTag, [f](A... args) {
            std::string error;
            if (!f.Call({LuaValue(args)...}, &error) && !error.empty()) throw LuaException(error);
        });
    }

    // What an assignment to the event raises.
    [[noreturn]] static void RefuseAssignment(const std::string& what);

private:
    static const void* Identity(const LuaFunction& f);
    void CheckOwner() const;
    static inline const char kTag = 0;

    std::function<bool()> alive_;
    std::string name_;
    std::function<void(const LuaFunction&)> add_;
    std::function<void(const LuaFunction&)> remove_;
    std::function<size_t()> count_;
};

}  // namespace engine
