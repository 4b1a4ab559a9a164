#pragma once
// A static, text-keyed event bus. An emit goes first to the scripts (the Lua module "Events/Event",
// its `emit`), then to the native handlers of that name: permanent ones, then one-shot ones.
// Main thread only.

#include <any>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/script/LuaState.h"

namespace YarvGame::Event {

class EventBus {
public:
    // A callback taking the event's argument. Copies of a handler are equal to it; two handlers bound
    // with Bind to the same object and member function are equal too.
    class Handler {
    public:
        Handler() = default;
        Handler(std::nullptr_t) {}
        template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const std::any&> &&
                                                    !std::is_same_v<std::decay_t<F>, Handler>>>
        Handler(F f) : fn_(std::make_shared<std::function<void(const std::any&)>>(std::move(f))) {}

        template <class T>
        static Handler Bind(T* target, void (T::*method)(const std::any&)) {
            Handler h([target, method](const std::any& arg) { (target->*method)(arg); });
            h.target_ = target;
            static_assert(sizeof(method) <= sizeof(h.method_), "member function pointer too large");
            std::memcpy(h.method_, &method, sizeof(method));
            h.bound_ = true;
            return h;
        }

        explicit operator bool() const { return fn_ != nullptr; }
        void operator()(const std::any& arg) const { (*fn_)(arg); }
        bool operator==(const Handler& other) const;

    private:
        std::shared_ptr<std::function<void(const std::any&)>> fn_;
        const void* target_ = nullptr;
        alignas(8) unsigned char method_[16] = {};
        bool bound_ = false;
    };

    static void On(const std::string& name, Handler handler, bool once = false);
    // A null handler removes the name's lists from both maps; otherwise the first equal entry of the
    // permanent list and then the first equal entry of the one-shot list.
    static void Off(const std::string& name, const Handler& handler);
    // Scripts first: an error while requiring "Events/Event" or running its emit throws
    // engine::LuaException to the caller before any native handler runs. A native handler that throws
    // is logged ("处理事件失败" + name + " " + text) and the next one runs.
    static void Emit(const std::string& name, const std::any& arg = {});

    // Inspection: whether the name has a list in the permanent (or one-shot) map, and its length.
    static bool HasList(const std::string& name, bool once);
    static size_t Count(const std::string& name, bool once);
    // Empties both maps (tests).
    static void Reset();

    // The event argument as the scripts see it: nil, booleans, numbers, strings, LuaValue, and scene
    // objects and other world objects as handles; anything else is nil.
    static engine::LuaValue ScriptValueOf(const std::any& arg);

private:
    using List = std::shared_ptr<std::vector<Handler>>;
    static std::unordered_map<std::string, List>& mAll();
    static std::unordered_map<std::string, List>& mOnces();
    static List& ListOf(std::unordered_map<std::string, List>& map, const std::string& name);
    static void Run(const std::string& name, const List& list, const std::any& arg);
};

}  // namespace YarvGame::Event
