// Script calls across the native boundary, each beside the bare Lua C API doing the same work:
//   Util.CallMethod of a trivial script function  vs  lua_getglobal/getfield + lua_pcall of it
//   a script calling a published native method     vs  the same script calling a bare lua_CFunction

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

int BareAdd(lua_State* L) {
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
            function CallPublished(n, o)
                local s = 0
                for i = 1, n do s = o:Add(s, 1) end
                return s
            end
            function CallBare(n, o)
                local s = 0
                for i = 1, n do s = BareAdd(o, s, 1) end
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
        lua_pushcfunction(L, BareAdd);
        lua_setglobal(L, "BareAdd");
        manager->Lua()->SetGlobal("adder", engine::LuaObject(&adder));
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

void RunScriptLoop(benchmark::State& state, const char* fn) {
    lua_State* L = TheHost().L;
    for (auto _ : state) {
        int base = lua_gettop(L);
        lua_getglobal(L, fn);
        lua_pushnumber(L, kCallsPerRun);
        lua_getglobal(L, "adder");
        if (lua_pcall(L, 2, 1, 0) != 0 || lua_tonumber(L, -1) != kCallsPerRun) state.SkipWithError("loop failed");
        lua_settop(L, base);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}

void BM_ScriptCallsPublishedMethod(benchmark::State& state) { RunScriptLoop(state, "CallPublished"); }
BENCHMARK(BM_ScriptCallsPublishedMethod);

void BM_ScriptCallsBareCFunction(benchmark::State& state) { RunScriptLoop(state, "CallBare"); }
BENCHMARK(BM_ScriptCallsBareCFunction);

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
    benchsupport::Compare("Util.CallMethod vs lua_pcall", "BM_UtilCallMethod", "BM_DirectPcall", 2.0);
    benchsupport::Compare("published method vs bare lua_CFunction", "BM_ScriptCallsPublishedMethod",
                          "BM_ScriptCallsBareCFunction", 2.0);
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
                lua_getglobal(L, "CallPublished");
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
