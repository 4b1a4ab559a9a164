/*
 * Gives a Lua state its frame beats and coroutine waits, and drives them from C++. The logic lives
 * in an embedded Lua chunk that returns a table of three driver functions; Install runs the chunk
 * and stores that table in the registry, and a LuaBeats object built later fetches the functions
 * from there. Install therefore has to come before the constructor, or the object stays unbound.
 * Errors raised while a beat runs end in the log and do not reach the frame loop.
 */
#include "engine/script/LuaBeats.h"

#include "engine/log/Log.h"

namespace engine {

namespace {

// Install writes the driver table under this registry key and the constructor reads it back, so
// both must use the same one.
constexpr const char* kRegistryKey = "yarv.beats";

constexpr const char* kBeatsChunk = R"LUA(
local report = ...
local traceback, xpcall, setmetatable, type, error = debug.traceback, xpcall, setmetatable, type, error
local cocreate, coresume, corunning, coyield = coroutine.create, coroutine.resume, coroutine.running, coroutine.yield

local Beat = {}
Beat.__index = Beat

local function newBeat(name)
    return setmetatable({ name = name, list = {} }, Beat)
end

function Beat:Add(fn, obj)
    if type(fn) ~= "function" then error(self.name .. ":Add expects a function", 2) end
    local list = self.list
    list[#list + 1] = { fn = fn, obj = obj }
end

function Beat:Remove(fn, obj)
    local list = self.list
    for i = 1, #list do
        local h = list[i]
        if h.fn == fn and h.obj == obj then
            h.removed = true
            table.remove(list, i)
            return true
        end
    end
    return false
end

function Beat:Count()
    return #self.list
end

function Beat:Clear()
    for _, h in ipairs(self.list) do h.removed = true end
    self.list = {}
end

local function callHandler(h, ...)
    if h.obj ~= nil then return h.fn(h.obj, ...) end
    return h.fn(...)
end

-- Handlers added during a beat wait for the next one; handlers removed during it are not called.
function Beat:__call(...)
    local list = self.list
    local n = #list
    if n == 0 then return end
    local snapshot = {}
    for i = 1, n do snapshot[i] = list[i] end
    for i = 1, n do
        local h = snapshot[i]
        if not h.removed then
            local ok, err = xpcall(callHandler, traceback, h, ...)
            if not ok then report(self.name .. ": " .. tostring(err)) end
        end
    end
end

UpdateBeat = newBeat("UpdateBeat")
LateUpdateBeat = newBeat("LateUpdateBeat")
FixedUpdateBeat = newBeat("FixedUpdateBeat")

-- Waits: records in the order they were made; a record made in a frame starts counting the next one.
local frame = 0
local waits = {}
local byCo = {}

local function resume(co, ...)
    local ok, err = coresume(co, ...)
    if not ok then report(traceback(co, tostring(err))) end
end

local function addWait(co, time, frames)
    local rec = { co = co, time = time, frames = frames, frame = frame }
    local old = byCo[co]
    if old then old.dead = true end
    byCo[co] = rec
    waits[#waits + 1] = rec
end

function coroutine.start(fn, ...)
    local co = cocreate(fn)
    resume(co, ...)
    return co
end

function coroutine.wait(t, co)
    local running = corunning()
    co = co or running
    if not co then error("coroutine.wait outside a coroutine", 2) end
    addWait(co, tonumber(t) or 0, nil)
    if co == running then return coyield() end
end

function coroutine.step(n, co)
    local running = corunning()
    co = co or running
    if not co then error("coroutine.step outside a coroutine", 2) end
    addWait(co, nil, tonumber(n) or 1)
    if co == running then return coyield() end
end

function coroutine.stop(co)
    local rec = byCo[co]
    if rec then
        rec.dead = true
        byCo[co] = nil
    end
end

local function runWaits(dt)
    local due, keep = {}, {}
    for i = 1, #waits do
        local rec = waits[i]
        if not rec.dead then
            if rec.frame ~= frame then
                if rec.time then rec.time = rec.time - dt else rec.frames = rec.frames - 1 end
            end
            if rec.frame ~= frame and ((rec.time and rec.time <= 0) or (rec.frames and rec.frames <= 0)) then
                due[#due + 1] = rec
            else
                keep[#keep + 1] = rec
            end
        end
    end
    waits = keep
    for i = 1, #due do
        local rec = due[i]
        if not rec.dead and byCo[rec.co] == rec then
            byCo[rec.co] = nil
            resume(rec.co)
        end
    end
end

return {
    update = function(dt, udt)
        frame = frame + 1
        UpdateBeat(dt, udt)
        runWaits(dt)
    end,
    late = function() LateUpdateBeat() end,
    fixed = function(fdt) FixedUpdateBeat(fdt) end,
}
)LUA";

// Reads the message with its length, so embedded zero bytes do not cut it short. A value that is
// neither a string nor a number gives a null pointer and gets the fallback text.
int Report(lua_State* L) {
    size_t n = 0;
    const char* s = lua_tolstring(L, 1, &n);
    Log::Exception(s ? std::string_view(s, n) : std::string_view("(error without message)"));
    return 0;
}

// Calls one driver function and drops its results. A function without a state, as in an unbound
// LuaBeats, makes this do nothing. Handler and coroutine errors are already caught inside the
// chunk; what fails outside those is logged here instead of thrown. The stack top is put back in
// either case.
void CallDriver(const LuaFunction& fn, std::initializer_list<LuaValue> args) {
    lua_State* L = fn.State();
    if (!L) return;
    LuaCallScope scope(L);
    int base = lua_gettop(L);
    fn.Push(L);
    for (const LuaValue& a : args) a.Push(L);
    std::string error;
    if (!LuaState::PCall(L, static_cast<int>(args.size()), 0, &error)) Log::Exception(error);
    lua_settop(L, base);
}

}  // namespace

void LuaBeats::Install(LuaState& state) {
    if (!state.IsOpen()) return;
    lua_State* L = state.L();
    int base = lua_gettop(L);
    if (luaL_loadbuffer(L, kBeatsChunk, std::char_traits<char>::length(kBeatsChunk), "=beats") != 0) {
        // Copied before the stack is reset, because Lua may collect the string once it is off the
        // stack.
        std::string msg = lua_tostring(L, -1);
        lua_settop(L, base);
        throw LuaException(msg);
    }
    lua_pushcfunction(L, Report);
    std::string error;
    // One argument, Report, and one result, the driver table, which the next step moves into the
    // registry.
    if (!LuaState::PCall(L, 1, 1, &error)) {
        lua_settop(L, base);
        throw LuaException(error);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kRegistryKey);
    lua_settop(L, base);
}

LuaBeats::LuaBeats(const LuaState& state) {
    if (!state.IsOpen()) return;
    lua_State* L = state.L();
    lua_getfield(L, LUA_REGISTRYINDEX, kRegistryKey);
    // In a state without Install the registry gives nil here, so the three functions stay empty
    // and the object reports itself as not bound.
    if (lua_istable(L, -1)) {
        LuaTable drivers(LuaRef::At(L, -1));
        update_ = drivers.GetFunction("update");
        lateUpdate_ = drivers.GetFunction("late");
        fixedUpdate_ = drivers.GetFunction("fixed");
    }
    lua_pop(L, 1);
}

void LuaBeats::Update(float deltaTime, float unscaledDeltaTime) const {
    // The first value also counts down the coroutine waits, so timed waits follow scaled time; the
    // unscaled one only reaches the UpdateBeat handlers.
    CallDriver(update_, {deltaTime, unscaledDeltaTime});
}

void LuaBeats::LateUpdate() const { CallDriver(lateUpdate_, {}); }

void LuaBeats::FixedUpdate(float fixedDeltaTime) const { CallDriver(fixedUpdate_, {fixedDeltaTime}); }

}  // namespace engine
