/*
 * Keeps handlers by event name in two static maps, one permanent and one for a single run, and
 * delivers an emit to scripts and then to both lists. On, Off and Emit reach a list through
 * ListOf, which makes it when missing; the lists are shared pointers, so Emit can hold one while
 * handlers change the maps. Run isolates native handlers from each other by logging what they
 * throw, whereas script errors leave Emit.
 */
#include "foundation/event/EventBus.h"

#include <cstring>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "host/lua/LuaManager.h"

namespace YarvGame::Event {

// A bound handler equals only a bound one with the same target and the same method bytes; method_
// starts zeroed, so bytes past a shorter member pointer compare equal. Unbound handlers are equal
// when they share one function object: a copy matches, but the same lambda wrapped twice does not,
// so keep the handler for Off.
bool EventBus::Handler::operator==(const Handler& other) const {
    if (bound_ || other.bound_) {
        return bound_ && other.bound_ && target_ == other.target_ &&
               std::memcmp(method_, other.method_, sizeof(method_)) == 0;
    }
    return fn_ == other.fn_;
}

std::unordered_map<std::string, EventBus::List>& EventBus::mAll() {
    static std::unordered_map<std::string, List> map;
    return map;
}

std::unordered_map<std::string, EventBus::List>& EventBus::mOnces() {
    static std::unordered_map<std::string, List> map;
    return map;
}

// Creates the list on demand. After an Emit or a non-null Off for an unknown name, HasList is
// therefore true while Count is 0.
EventBus::List& EventBus::ListOf(std::unordered_map<std::string, List>& map, const std::string& name) {
    List& list = map[name];
    if (!list) list = std::make_shared<std::vector<Handler>>();
    return list;
}

void EventBus::On(const std::string& name, Handler handler, bool once) {
    ListOf(once ? mOnces() : mAll(), name)->push_back(std::move(handler));
}

void EventBus::Off(const std::string& name, const Handler& handler) {
    if (!handler) {
        mAll().erase(name);
        mOnces().erase(name);
        return;
    }
    for (auto* map : {&mAll(), &mOnces()}) {
        auto& list = *ListOf(*map, name);
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (*it == handler) {
                list.erase(it);
                break;
            }
        }
    }
}

void EventBus::Run(const std::string& name, const List& list, const std::any& arg) {
    // The length is read again before every call: handlers added meanwhile run in this emit.
    for (size_t i = 0; i < list->size(); ++i) {
        Handler h = (*list)[i];  // a copy: the entry may be removed while it runs
        try {
            if (h) h(arg);
        } catch (const std::exception& e) {
            engine::Log::Error("处理事件失败" + name + " " + e.what());
        }
    }
}

void EventBus::Emit(const std::string& name, const std::any& arg) {
    if (LuaFramework::LuaManager* manager = LuaFramework::LuaManager::Find()) {
        if (engine::LuaState* lua = manager->Lua(); lua && lua->IsOpen()) {
            // Without a manager or an open Lua state the scripts are skipped and native handlers
            // still run. A module that is not a table is skipped too, but a table without `emit`
            // throws.
            engine::LuaValue module = lua->Require("Events/Event");  // throws to the caller
            if (module.LuaType() == LUA_TTABLE) {
                engine::LuaFunction emit = engine::LuaTable(module.AsRef()).GetFunction("emit");
                std::string error;
                if (!emit.IsValid()) throw engine::LuaException("Events/Event has no function emit");
                if (!emit.Call({engine::LuaValue(name), ScriptValueOf(arg)}, &error)) throw engine::LuaException(error);
            }
        }
    }
    // The lists are held while they run: an Off(name, nullptr) meanwhile detaches them only.
    List all = ListOf(mAll(), name);
    Run(name, all, arg);
    // Fetched only after the permanent handlers ran, so a one-shot handler that one of them adds
    // still runs in this emit.
    List onces = ListOf(mOnces(), name);
    Run(name, onces, arg);
    onces->clear();
}

bool EventBus::HasList(const std::string& name, bool once) {
    auto& map = once ? mOnces() : mAll();
    return map.find(name) != map.end();
}

size_t EventBus::Count(const std::string& name, bool once) {
    auto& map = once ? mOnces() : mAll();
    auto it = map.find(name);
    return it == map.end() ? 0 : it->second->size();
}

void EventBus::Reset() {
    mAll().clear();
    mOnces().clear();
}

// any_cast matches the exact stored type, without conversions: an unsigned int or a pointer to a
// derived object class ends as nil. Cast to one of the listed types before emitting.
engine::LuaValue EventBus::ScriptValueOf(const std::any& arg) {
    if (!arg.has_value()) return {};
    if (auto* v = std::any_cast<engine::LuaValue>(&arg)) return *v;
    if (auto* v = std::any_cast<bool>(&arg)) return engine::LuaValue(*v);
    if (auto* v = std::any_cast<int>(&arg)) return engine::LuaValue(*v);
    if (auto* v = std::any_cast<int64_t>(&arg)) return engine::LuaValue(*v);
    if (auto* v = std::any_cast<float>(&arg)) return engine::LuaValue(*v);
    if (auto* v = std::any_cast<double>(&arg)) return engine::LuaValue(*v);
    if (auto* v = std::any_cast<std::string>(&arg)) return engine::LuaValue(*v);
    if (auto* v = std::any_cast<const char*>(&arg)) return engine::LuaValue(*v);
    if (auto* v = std::any_cast<engine::SceneObject*>(&arg)) return engine::LuaObject(*v);
    if (auto* v = std::any_cast<engine::Object*>(&arg)) return engine::LuaObject(*v);
    return {};
}

}  // namespace YarvGame::Event
