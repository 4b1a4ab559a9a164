/*
 * Runs the scripts of the program in a Lua state. InitStart builds the loader and the state, opens
 * the libraries, adds the search path, runs Main and then hands the state to a looper; Close
 * detaches the looper before it closes the state. In between, native callers reach the scripts
 * through the same state pointer, and a LuaException from a file, module or chunk ends as a log
 * entry. Scripts can call the manager too, so InitStart and Close may be entered while script code
 * is running.
 */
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
    // The looper was given a bare pointer to the state, so it is cleared before the state closes.
    // After a Close both tests fail and nothing is done twice.
    if (engine::LuaLooper* looper = loop_.Get()) looper->SetState(nullptr);
    if (lua_) lua_->Close();
}

LuaManager* LuaManager::FindInFacade() {
    static const std::string kName = ManagerName::Lua;
    // Read before the look-up: if the names change during it, the stored number is already out of
    // date and the next Find looks again.
    uint64_t version = Facade::ManagersVersion();
    engine::Object* entry = AppFacade::Instance().GetManager<engine::Object>(kName);
    auto* manager = dynamic_cast<LuaManager*>(entry);  // nullptr when the name is bound to something else
    detail::keptLuaManager.manager = manager;
    detail::keptLuaManager.version = manager ? version : 0;
    return manager;
}

void LuaManager::ProvideManagerSlot() { StartUpCommand::ProvideManager<LuaManager>(ManagerName::Lua); }

void LuaManager::InitStart() {
    if (lua_) Close();

    // 1-2: the loader, then the state reading through it.
    loader_ = std::make_shared<LuaLoader>();
    lua_ = std::make_unique<engine::LuaState>();
    lua_->SetFileReader(loader_);
    // Each side now knows the other: the state reads files through the loader, the loader holds a
    // bare pointer back. Both links must stand before Main.lua is read.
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
        // Call reports a raise by returning false, so it is thrown again here to share the one
        // catch below.
        if (!main.Call({}, &error)) throw engine::LuaException(error);
        main.Reset();
    } catch (const engine::LuaException& e) {
        engine::Log::Exception(std::string("LuaException: ") + e.what());
        // The state stays open after a failed start, only without a looper; DoFile, Require and
        // CallFunction still work on it.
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

// An empty value comes back both without an open state and after an error; AttachProfiler relies
// on this, as its table test then fails.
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
        // The leading = makes Lua show the rest of the chunk name as it stands in messages, not as
        // quoted source.
        lua_->DoString(cmd, "=DoString");
    } catch (const engine::LuaException& e) {
        engine::Log::Exception(std::string("LuaException: ") + e.what());
    }
}

void LuaManager::LogRaised(const std::string& error) { engine::Log::Exception("LuaException: " + error); }

std::optional<std::vector<engine::LuaValue>> LuaManager::CallFunction(const std::string& funcName,
                                                                      const std::vector<engine::LuaValue>& args) {
    // Starts as an empty list, not as nullopt, so CallPath can fill it in place and a function
    // without results still differs from a failed call.
    std::optional<std::vector<engine::LuaValue>> out(std::in_place);
    if (!CallPath(lua_.get(), funcName, {}, false, args, *out)) out.reset();
    return out;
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
    // The module is passed as the first argument, as module:start() would do. A failure that
    // leaves no text is not logged.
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
    // Let go even when stop raised, so a later AttachProfiler can begin again.
    profiler_.Reset();
}

void LuaManager::Close() {
    if (engine::LuaLooper* looper = loop_.Get()) {
        // Cleared at once because the looper may outlive this call until its destruction is
        // carried out, while the state is closed just below.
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

// The scripts get this object from the manager's Lua property. Unlike LuaManager::DoString, its
// DoString has no catch of its own, so a LuaException goes on to the binding.
YARV_LUA_PUBLISH(engine_LuaState) {
    engine::LuaClass<engine::LuaState>("LuaFramework.LuaState")
        .Method("DoString",
                [](engine::LuaState& s, const std::string& code) { s.DoString(code, "=LuaState.DoString"); })
        .Method("Collect", &engine::LuaState::Collect)
        .Method("AddSearchPath", &engine::LuaState::AddSearchPath);
}
