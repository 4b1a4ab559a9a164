// Script calls across the native boundary, each beside the bare Lua C API doing the same work:
//   Util.CallMethod of a trivial script function  vs  lua_getglobal/getfield + lua_pcall of it
//   a script calling a published native method     vs  the same script calling the same method bound by
//                                                      hand: a bare lua_CFunction on a plain userdata
// and, for scale, the published method beside a global bare lua_CFunction that leaves the object alone.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/support/BenchReport.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"
#include "host/frame/AppFacade.h"
#include "host/lua/LuaLoader.h"
#include "host/lua/LuaManager.h"
#include "host/lua/Util.h"

namespace {

using LuaFramework::AppFacade;

class Adder {
public:
    double Add(double a, double b) const { return a + b; }
};

// The same method bound by hand: the object from its userdata and the numbers as they come, none of them
// checked (a wrong self or argument is read as whatever it holds), which is all the published path adds.
int BareAdd(lua_State* L) {
    const Adder* self = *static_cast<Adder* const*>(lua_touserdata(L, 1));
    lua_pushnumber(L, self->Add(lua_tonumber(L, 2), lua_tonumber(L, 3)));
    return 1;
}

// Less than the same work (no object, no method looked up): the floor of any call into native code.
int BareAddWithoutObject(lua_State* L) {
    lua_pushnumber(L, lua_tonumber(L, 2) + lua_tonumber(L, 3));
    return 1;
}

class Scripts : public LuaFramework::ILuaBundleSource {
public:
    std::optional<std::string> LoadLuaFile(const std::string& name) override {
        if (name != "Main") return std::nullopt;
        return std::string(R"(
            function Main() end
            Game = { Trivial = function(v) return v end }
            function CallAdd(n, o)
                local s = 0
                for i = 1, n do s = o:Add(s, 1) end
                return s
            end
            function CallAddWithoutObject(n, o)
                local s = 0
                for i = 1, n do s = BareAddWithoutObject(o, s, 1) end
                return s
            end
        )");
    }
};

// One running client state shared by the benchmarks.
struct Host {
    Host() {
        engine::World::Reset();
        AppFacade::ResetInstance();
        LuaFramework::LuaLoader::SetBundleSource(std::make_shared<Scripts>());
        engine::SceneObject::Create("GameManager");
        manager = AppFacade::Instance().AddManager<LuaFramework::LuaManager>("LuaManager");
        manager->InitStart();
        L = manager->Lua()->L();
        manager->Lua()->SetGlobal("adder", engine::LuaObject(&adder));
        *static_cast<Adder**>(lua_newuserdata(L, sizeof(Adder*))) = &adder;
        lua_createtable(L, 0, 1);  // metatable
        lua_createtable(L, 0, 1);  // its members
        lua_pushcfunction(L, BareAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "bareAdder");
        lua_pushcfunction(L, BareAddWithoutObject);
        lua_setglobal(L, "BareAddWithoutObject");
    }
    LuaFramework::LuaManager* manager = nullptr;
    lua_State* L = nullptr;
    Adder adder;
};

Host& TheHost() {
    static Host host;
    return host;
}

void BM_UtilCallMethod(benchmark::State& state) {
    Host& h = TheHost();
    std::vector<engine::LuaValue> args{engine::LuaValue(1)};
    for (auto _ : state) {
        auto r = LuaFramework::Util::CallMethod("Game", "Trivial", args);
        benchmark::DoNotOptimize(r);
    }
    (void)h;
}
BENCHMARK(BM_UtilCallMethod);

void BM_DirectPcall(benchmark::State& state) {
    lua_State* L = TheHost().L;
    for (auto _ : state) {
        int base = lua_gettop(L);
        lua_getglobal(L, "Game");
        lua_getfield(L, -1, "Trivial");
        lua_pushnumber(L, 1);
        if (lua_pcall(L, 1, LUA_MULTRET, 0) != 0) state.SkipWithError("pcall failed");
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_settop(L, base);
    }
}
BENCHMARK(BM_DirectPcall);

constexpr int kCallsPerRun = 1000;

void RunScriptLoop(benchmark::State& state, const char* object, const char* loop = "CallAdd") {
    lua_State* L = TheHost().L;
    for (auto _ : state) {
        int base = lua_gettop(L);
        lua_getglobal(L, loop);
        lua_pushnumber(L, kCallsPerRun);
        lua_getglobal(L, object);
        if (lua_pcall(L, 2, 1, 0) != 0 || lua_tonumber(L, -1) != kCallsPerRun) state.SkipWithError("loop failed");
        lua_settop(L, base);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_ScriptCallsPublishedMethod(benchmark::State& state) { RunScriptLoop(state, "adder"); }
BENCHMARK(BM_ScriptCallsPublishedMethod);

void BM_ScriptCallsBareCFunction(benchmark::State& state) { RunScriptLoop(state, "bareAdder"); }
BENCHMARK(BM_ScriptCallsBareCFunction);

void BM_ScriptCallsBareCFunctionWithoutObject(benchmark::State& state) {
    RunScriptLoop(state, "bareAdder", "CallAddWithoutObject");
}
BENCHMARK(BM_ScriptCallsBareCFunctionWithoutObject);

// Heap allocations per call, over many calls.
double AllocationsPerCall(const std::function<void()>& call) {
    constexpr int kCalls = 1000;
    call();  // first-use work (caches, interned strings) does not count
    uint64_t before = benchsupport::AllocationCount();
    for (int i = 0; i < kCalls; ++i) call();
    return static_cast<double>(benchsupport::AllocationCount() - before) / kCalls;
}

}  // namespace

YARV_LUA_PUBLISH(BenchAdder) { engine::LuaClass<Adder>("Bench.Adder").Method("Add", &Adder::Add); }

int main(int argc, char** argv) {
    benchsupport::Compare("Util.CallMethod vs lua_pcall", "BM_UtilCallMethod", "BM_DirectPcall", 1.5);
    benchsupport::Compare("published method vs bare lua_CFunction", "BM_ScriptCallsPublishedMethod",
                          "BM_ScriptCallsBareCFunction", 1.5);
    benchsupport::Compare("published method vs bare lua_CFunction without object", "BM_ScriptCallsPublishedMethod",
                          "BM_ScriptCallsBareCFunctionWithoutObject", 2.0);
    benchsupport::Measure(
        "Util.CallMethod allocations per call",
        [] {
            TheHost();
            std::vector<engine::LuaValue> args{engine::LuaValue(1)};
            return AllocationsPerCall(
                [&] { benchmark::DoNotOptimize(LuaFramework::Util::CallMethod("Game", "Trivial", args)); });
        },
        "allocations", benchsupport::AtMost(0));
    benchsupport::Measure(
        "published method allocations per call",
        [] {
            lua_State* L = TheHost().L;
            return AllocationsPerCall([L] {
                lua_getglobal(L, "CallAdd");
                lua_pushnumber(L, 1);
                lua_getglobal(L, "adder");
                lua_pcall(L, 2, 1, 0);
                lua_pop(L, 1);
            });
        },
        "allocations", benchsupport::AtMost(0));
    int rc = benchsupport::RunAndReport(argc, argv);
    // Close the state and the world before exit, so that leak checkers see a clean end.
    TheHost().manager->Close();
    engine::World::Reset();
    AppFacade::ResetInstance();
    LuaFramework::LuaLoader::SetBundleSource(nullptr);
    return rc;
}
