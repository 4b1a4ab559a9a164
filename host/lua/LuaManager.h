#pragma once
// The facade manager "LuaManager": owns the one Lua state of the process, starts it (native
// libraries, published classes, search path, client flags, "Main.lua", `Main`, the looper) and
// calls script functions for native code. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "engine/script/looper/LuaLooper.h"
#include "host/frame/Base.h"
#include "host/frame/Facade.h"
#include "host/frame/ScriptHost.h"
#include "host/lua/LuaLoader.h"

namespace LuaFramework {

class LuaManager : public Manager, public IScriptHost {
public:
    ~LuaManager() override;

    // The facade's "LuaManager", or nullptr. Main thread only, as the facade is.
    static LuaManager* Find();
    // Fills the start-up command's "LuaManager" slot with this class.
    static void ProvideManagerSlot();

    // Starts a new state; a running one is closed first. Script errors end the start, logged as
    // exceptions; the looper is then not attached.
    void InitStart() override;
    // Run a script file / require a module / run a chunk in the state; errors are logged, never thrown.
    void DoFile(const std::string& filename);
    engine::LuaValue Require(const std::string& filename);
    void DoString(const std::string& cmd);

    // The results of funcName(args...) (a dotted path, no self added); nullopt without a state or
    // function (not logged) or when it raised (logged as an exception).
    std::optional<std::vector<engine::LuaValue>> CallFunction(const std::string& funcName,
                                                              const std::vector<engine::LuaValue>& args) override;
    // One typed argument and result: R's default without a state; a missing function or a raise is
    // logged as an exception and gives R's default.
    template <class T1, class R>
    R CallFunction(const std::string& funcName, T1 value);

    // The same two calls for the path module + "." + func, without joining the name (what
    // Util.CallMethod calls). Up to two results are kept without an allocation.
    std::optional<engine::LuaResults> CallModuleFunction(std::string_view module, std::string_view func,
                                                         const std::vector<engine::LuaValue>& args);
    template <class T1, class R>
    R CallModuleFunction(std::string_view module, std::string_view func, T1 value);

    void LuaGC();
    void AttachProfiler();
    void DetachProfiler();
    bool HasProfiler() const { return profiler_.IsValid(); }

    // Destroys the looper, disposes the state and drops the loader.
    void Close() override;

    // The running state, nullptr when none.
    engine::LuaState* Lua() const { return lua_.get(); }
    LuaLoader* loader() const { return loader_.get(); }
    engine::LuaLooper* looper() const { return loop_.Get(); }

    void OnDestroy() override;
    std::unique_ptr<engine::Component> Clone() const override { return nullptr; }

private:
    // The facade's look-up, made when the manager kept from the last one no longer holds.
    static LuaManager* FindInFacade();

    // Calls the function at the path `first` (joined: first + "." + rest) with plain arguments and
    // collects every result into `results` (std::vector or LuaResults); false without a state or
    // function (not logged) or when it raised (logged).
    template <class Results>
    static bool CallPath(engine::LuaState* lua, std::string_view first, std::string_view rest, bool joined,
                         const std::vector<engine::LuaValue>& args, Results& results);
    [[gnu::cold]] static void LogRaised(const std::string& error);

    // The typed call of the path `first` (joined: first + "." + rest).
    template <class T1, class R>
    R CallTyped(std::string_view first, std::string_view rest, bool joined, T1 value);

    std::unique_ptr<engine::LuaState> lua_;
    engine::Handle<engine::LuaLooper> loop_;
    std::shared_ptr<LuaLoader> loader_;
    engine::LuaTable profiler_;
};

namespace detail {
// The manager the facade gave last, kept while the facade's names stay as they were (its version)
// and the object lives. Every script call from native code asks for the manager first, so the
// check is made here, in line.
struct KeptLuaManager {
    uint64_t version = 0;
    engine::Handle<LuaManager> manager;
};
inline KeptLuaManager keptLuaManager;
}  // namespace detail

inline LuaManager* LuaManager::Find() {
    const detail::KeptLuaManager& kept = detail::keptLuaManager;
    if (kept.version == Facade::ManagersVersion()) {
        if (LuaManager* m = kept.manager.Get()) return m;
    }
    return FindInFacade();
}

// Here rather than in the source file, the first forced into its caller: every script call from
// native code passes through these two, and each frame less counts against the bare Lua call.
template <class Results>
[[gnu::always_inline]] inline bool LuaManager::CallPath(engine::LuaState* lua, std::string_view first,
                                                        std::string_view rest, bool joined,
                                                        const std::vector<engine::LuaValue>& args, Results& results) {
    if (!lua || !lua->IsOpen()) return false;
    engine::LuaStateLife& life = *lua->Life();
    engine::LuaCallScope scope(life);
    std::string error;  // filled only when the function raised
    switch (engine::LuaState::CallPath(life, first, rest, joined, args, results, &error)) {
        case engine::LuaState::PathCall::Called: return true;
        case engine::LuaState::PathCall::Missing: return false;
        case engine::LuaState::PathCall::Raised: break;
    }
    LogRaised(error);
    return false;
}

// The results are made in place inside the optional that is returned: no copy on the way out.
inline std::optional<engine::LuaResults> LuaManager::CallModuleFunction(std::string_view module, std::string_view func,
                                                                        const std::vector<engine::LuaValue>& args) {
    std::optional<engine::LuaResults> out(std::in_place);
    if (!CallPath(lua_.get(), module, func, true, args, *out)) out.reset();
    return out;
}

template <class T1, class R>
R LuaManager::CallFunction(const std::string& funcName, T1 value) {
    return CallTyped<T1, R>(funcName, {}, false, std::move(value));
}

template <class T1, class R>
R LuaManager::CallModuleFunction(std::string_view module, std::string_view func, T1 value) {
    return CallTyped<T1, R>(module, func, true, std::move(value));
}

template <class T1, class R>
R LuaManager::CallTyped(std::string_view first, std::string_view rest, bool joined, T1 value) {
    if (!lua_ || !lua_->IsOpen()) return R();
    lua_State* L = lua_->L();
    engine::LuaCallScope scope(*lua_->Life());
    int base = lua_gettop(L);
    int type = joined ? engine::LuaState::PushPath(L, first, rest) : engine::LuaState::PushPath(L, first);
    if (type != LUA_TFUNCTION) {
        lua_settop(L, base);
        std::string name(first);
        if (joined) name.append(".").append(rest);
        engine::Log::Exception("LuaException: attempt to call a nil value (function '" + name + "')");
        return R();
    }
    engine::LuaPush(L, std::move(value));
    std::string error;
    if (!engine::LuaState::PCall(L, 1, 1, &error)) {
        engine::Log::Exception(error);
        lua_settop(L, base);
        return R();
    }
    R result{};
    using RB = std::remove_cvref_t<R>;
    if constexpr (!engine::LuaStack<RB>::kObject) {
        if (engine::LuaStack<RB>::Check(L, -1)) result = engine::LuaStack<RB>::Get(L, -1);
    }
    lua_settop(L, base);
    return result;
}

}  // namespace LuaFramework
