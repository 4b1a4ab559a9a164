#include "host/lua/LuaManager.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/io/Platform.h"
#include "engine/script/LuaBeats.h"
#include "engine/script/native/LuaNativeLibs.h"
#include "host/frame/AppFacade.h"
#include "host/frame/ManagerName.h"
#include "host/frame/StartUpCommand.h"
#include "host/lua/LuaDefine.h"
#include "host/lua/Util.h"

namespace LuaFramework {

// The state goes with the manager; the looper is left to the world, which is taking objects down.
LuaManager::~LuaManager() {
    if (engine::LuaLooper* looper = loop_.Get()) looper->SetState(nullptr);
    if (lua_) lua_->Close();
}

LuaManager* LuaManager::Find() {
    static const std::string kName = ManagerName::Lua;
    // The manager found last time, kept while the facade's names stay as they were and it lives.
    thread_local uint64_t keptVersion = 0;
    thread_local engine::Handle<LuaManager> kept;
    uint64_t version = Facade::ManagersVersion();
    if (version == keptVersion) {
        if (LuaManager* m = kept.Get()) return m;
    }
    engine::Object* entry = AppFacade::Instance().GetManager<engine::Object>(kName);
    auto* manager = dynamic_cast<LuaManager*>(entry);  // nullptr when the name is bound to something else
    kept = manager;
    keptVersion = manager ? version : 0;
    return manager;
}

void LuaManager::ProvideManagerSlot() { StartUpCommand::ProvideManager<LuaManager>(ManagerName::Lua); }

void LuaManager::InitStart() {
    if (lua_) Close();

    // 1-2: the loader, then the state reading through it.
    loader_ = std::make_shared<LuaLoader>();
    lua_ = std::make_unique<engine::LuaState>();
    lua_->SetFileReader(loader_);
    loader_->SetState(lua_.get());
    lua_State* L = lua_->L();

    // 3: the native libraries, then cjson and cjson-safe into _LOADED.
    for (const char* lib : {"pb", "lpeg", "bit", "socket.core", "protobuf.c"}) engine::OpenNativeLib(L, lib);
    engine::OpenNativeLib(L, "cjson");
    engine::OpenNativeLib(L, "cjson.safe");
    // 4
    lua_->ClearStack();
    // 5: published classes (callbacks from script functions come with them) and the waits.
    lua_->PublishClasses();
    engine::LuaBeats::Install(*lua_);
    // 6-7
    lua_->AddSearchPath(Util::DataPath() + "lua");

    try {
        // 8-10
        lua_->DoString(LuaDefine::SetClientConst(), "=LuaDefine");
        lua_->DoFile("Main.lua");
        engine::LuaFunction main = lua_->GetFunction("Main");
        if (!main.IsValid()) {
            engine::Log::Error("[LuaManager] the scripts have no global function Main; the start ends here");
            return;
        }
        std::string error;
        if (!main.Call({}, &error)) throw engine::LuaException(error);
        main.Reset();
    } catch (const engine::LuaException& e) {
        engine::Log::Exception(std::string("LuaException: ") + e.what());
        return;
    }
    // A state closed by its own Main (a logout from the scripts) gets no looper.
    if (!lua_ || !lua_->IsOpen()) return;

    // 11: the looper on this object, added when missing.
    // One that a Close in this frame is about to destroy does not count.
    engine::LuaLooper* looper = nullptr;
    for (engine::LuaLooper* l : sceneObject()->GetComponents<engine::LuaLooper>()) {
        if (!l->IsDestroyPending() && !l->IsDestroyed()) {
            looper = l;
            break;
        }
    }
    if (!looper) looper = sceneObject()->AddComponent<engine::LuaLooper>();
    if (looper) looper->SetState(lua_.get());
    loop_ = looper;
}

void LuaManager::DoFile(const std::string& filename) {
    if (!lua_ || !lua_->IsOpen()) return;
    try {
        lua_->DoFile(filename);
    } catch (const engine::LuaException& e) {
        engine::Log::Exception(std::string("LuaException: ") + e.what());
    }
}

engine::LuaValue LuaManager::Require(const std::string& filename) {
    if (!lua_ || !lua_->IsOpen()) return {};
    try {
        return lua_->Require(filename);
    } catch (const engine::LuaException& e) {
        engine::Log::Exception(std::string("LuaException: ") + e.what());
        return {};
    }
}

void LuaManager::DoString(const std::string& cmd) {
    if (!lua_ || !lua_->IsOpen()) return;
    try {
        lua_->DoString(cmd, "=DoString");
    } catch (const engine::LuaException& e) {
        engine::Log::Exception(std::string("LuaException: ") + e.what());
    }
}

namespace {

// Calls the function at the path `first` (joined: first + "." + rest) with plain arguments and
// collects every result into `results` (std::vector or LuaResults); false without a state or
// function (not logged) or when it raised (logged).
template <class Results>
bool CallPath(engine::LuaState* lua, std::string_view first, std::string_view rest, bool joined,
              const std::vector<engine::LuaValue>& args, Results& results) {
    if (!lua || !lua->IsOpen()) return false;
    lua_State* L = lua->L();
    engine::LuaCallScope scope(*lua->Life());
    int base = lua_gettop(L);
    int pushed = 0;
    int type = engine::LuaState::PushPathKeepingSteps(L, first, rest, joined, &pushed);
    if (type != LUA_TFUNCTION) {
        lua_settop(L, base);
        return false;
    }
    for (const engine::LuaValue& a : args) a.Push(L);
    std::string error;
    // The tables the path stepped through stay below the function until the top is reset.
    int fnIndex = base + pushed;
    if (!engine::LuaState::PCallAt(L, fnIndex, static_cast<int>(args.size()), LUA_MULTRET, &error)) {
        lua_settop(L, base);
        engine::Log::Exception("LuaException: " + error);
        return false;
    }
    int top = lua_gettop(L);
    results.reserve(static_cast<size_t>(top - fnIndex + 1));
    for (int i = fnIndex; i <= top; ++i) {
        if constexpr (std::is_same_v<Results, engine::LuaResults>) {
            results.emplace_back_from_stack(L, i);
        } else {
            results.push_back(engine::LuaValue::FromStack(L, i));
        }
    }
    lua_settop(L, base);
    return true;
}

// The results are made in place inside the optional that is returned: no copy on the way out.
template <class Results>
std::optional<Results> CallPathOptional(engine::LuaState* lua, std::string_view first, std::string_view rest,
                                        bool joined, const std::vector<engine::LuaValue>& args) {
    std::optional<Results> out(std::in_place);
    if (!CallPath(lua, first, rest, joined, args, *out)) out.reset();
    return out;
}

}  // namespace

std::optional<std::vector<engine::LuaValue>> LuaManager::CallFunction(const std::string& funcName,
                                                                      const std::vector<engine::LuaValue>& args) {
    return CallPathOptional<std::vector<engine::LuaValue>>(lua_.get(), funcName, {}, false, args);
}

std::optional<engine::LuaResults> LuaManager::CallModuleFunction(std::string_view module, std::string_view func,
                                                                 const std::vector<engine::LuaValue>& args) {
    return CallPathOptional<engine::LuaResults>(lua_.get(), module, func, true, args);
}

void LuaManager::LuaGC() {
    if (lua_) lua_->Collect();
}

void LuaManager::AttachProfiler() {
    if (profiler_.IsValid() || !lua_ || !lua_->IsOpen()) return;
    engine::LuaValue module = Require("profiler");
    if (module.LuaType() != LUA_TTABLE) return;
    profiler_ = engine::LuaTable(module.AsRef());
    std::string error;
    if (!profiler_.GetFunction("start").Call({module}, &error) && !error.empty()) {
        engine::Log::Exception(std::string("LuaException: ") + error);
    }
}

void LuaManager::DetachProfiler() {
    if (!profiler_.IsValid()) return;
    std::string error;
    if (!profiler_.GetFunction("stop").Call({engine::LuaValue(engine::LuaRef(profiler_))}, &error) && !error.empty()) {
        engine::Log::Exception(std::string("LuaException: ") + error);
    }
    profiler_.Reset();
}

void LuaManager::Close() {
    if (engine::LuaLooper* looper = loop_.Get()) {
        looper->SetState(nullptr);
        engine::Destroy(looper);
    }
    loop_ = nullptr;
    if (lua_) {
        lua_->Close();
        lua_.reset();
    }
    loader_.reset();
}

void LuaManager::OnDestroy() { Close(); }

}  // namespace LuaFramework

// ---- what the scripts see ----

YARV_LUA_PUBLISH(LuaFramework_LuaManager) {
    using LuaFramework::LuaManager;
    engine::LuaClass<LuaManager>("LuaFramework.LuaManager")
        .Method("InitStart", &LuaManager::InitStart)
        .Method("DoFile", &LuaManager::DoFile)
        .Method("Require", &LuaManager::Require)
        .Method("DoString", &LuaManager::DoString)
        .Method("CallFunction", [](LuaManager& m, const std::string& name,
                                   std::vector<engine::LuaValue> args) { return m.CallFunction(name, args); })
        .Method("LuaGC", &LuaManager::LuaGC)
        .Method("AttachProfiler", &LuaManager::AttachProfiler)
        .Method("DetachProfiler", &LuaManager::DetachProfiler)
        .Method("Close", &LuaManager::Close)
        .Property("Lua", [](LuaManager& m) { return m.Lua(); });
}

YARV_LUA_PUBLISH(engine_LuaState) {
    engine::LuaClass<engine::LuaState>("LuaFramework.LuaState")
        .Method("DoString",
                [](engine::LuaState& s, const std::string& code) { s.DoString(code, "=LuaState.DoString"); })
        .Method("Collect", &engine::LuaState::Collect)
        .Method("AddSearchPath", &engine::LuaState::AddSearchPath);
}
