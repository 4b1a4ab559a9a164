#include "engine/script/LuaState.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/common/Exceptions.h"
#include "engine/log/Log.h"
#include "engine/script/LuaClass.h"

namespace engine {

namespace {

// Registry key under which a state keeps a pointer to its LuaState.
char kStateKey;
// Registry key of the traceback message handler.
char kTracebackKey;

// The last main thread From() resolved on this thread; cleared when that state closes.
thread_local lua_State* gCachedL = nullptr;
thread_local LuaState* gCachedState = nullptr;

int TracebackHandler(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
            msg = lua_tostring(L, -1);
        } else {
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
    }
    luaL_traceback(L, L, msg, 1);
    return 1;
}

}  // namespace

namespace {

int GetField(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

// Pushes t[key] for the table t on top, which it then pops unless `keep`; gives the type of what it
// pushed. A raw hit is taken as is; a miss on a table with a metatable asks its metamethods in
// protected mode (a raising __index, such as a strict-globals guard, reads as nil instead of
// escaping into native code).
int IndexTop(lua_State* L, const char* key, size_t n, bool keep = false) {
    lua_pushlstring(L, key, n);
    lua_rawget(L, -2);  // t, v
    int type = lua_type(L, -1);
    if (type == LUA_TNIL && lua_getmetatable(L, -2)) {
        lua_pop(L, 2);  // t
        lua_pushcfunction(L, GetField);
        lua_pushvalue(L, -2);  // t, f, t
        lua_pushlstring(L, key, n);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
        type = lua_type(L, -1);  // t, v
    }
    if (!keep) lua_replace(L, -2);
    return type;
}

// Walks the names of a dotted path. `type` is that of the value on top of the stack, which the
// walk steps from, or LUA_TNONE when the walk starts at the globals (nothing pushed yet). Each step
// replaces the value on top, or with `kept` leaves it below and counts what it pushed there.
// Gives the type of the value left on top; a step from a value that is not a table leaves nil.
int WalkPath(lua_State* L, std::string_view dotted, int type, int* kept = nullptr) {
    const bool keep = kept != nullptr;
    const char* seg = dotted.data();
    const char* end = seg + dotted.size();
    while (true) {
        const char* dot = seg;
        while (dot < end && *dot != '.') ++dot;
        size_t n = static_cast<size_t>(dot - seg);
        if (type == LUA_TNONE) {
            // The first name is a global; a raw hit there needs no table on the stack.
            lua_pushlstring(L, seg, n);
            lua_rawget(L, LUA_GLOBALSINDEX);
            type = lua_type(L, -1);
            if (type == LUA_TNIL) {
                lua_pop(L, 1);
                lua_pushvalue(L, LUA_GLOBALSINDEX);
                type = IndexTop(L, seg, n, keep);
                if (keep) ++*kept;
            }
        } else if (type != LUA_TTABLE) {
            if (!keep) lua_pop(L, 1);
            lua_pushnil(L);
            if (keep) ++*kept;
            return LUA_TNIL;
        } else {
            type = IndexTop(L, seg, n, keep);
        }
        if (keep) ++*kept;
        if (dot == end) return type;
        seg = dot + 1;
    }
}

}  // namespace

int LuaState::PushPath(lua_State* L, std::string_view dotted) { return WalkPath(L, dotted, LUA_TNONE); }

int LuaState::PushPath(lua_State* L, std::string_view first, std::string_view rest) {
    // The names of first + "." + rest are those of first followed by those of rest.
    return WalkPath(L, rest, WalkPath(L, first, LUA_TNONE));
}

int LuaState::PushPathKeepingSteps(lua_State* L, std::string_view first, std::string_view rest, bool joined,
                                   int* pushed) {
    *pushed = 0;
    int type = WalkPath(L, first, LUA_TNONE, pushed);
    return joined ? WalkPath(L, rest, type, pushed) : type;
}

namespace {

// A small call-count profiler the host can attach: start(self), stop(self), report(self) -> counts.
constexpr const char* kProfilerChunk = R"LUA(
local M = { counts = {} }
function M.start(self)
    self.counts = {}
    local counts, getinfo = self.counts, debug.getinfo
    debug.sethook(function()
        local info = getinfo(2, "Sn")
        if info then
            local key = (info.short_src or "?") .. ":" .. (info.name or tostring(info.linedefined))
            counts[key] = (counts[key] or 0) + 1
        end
    end, "c")
end
function M.stop(self) debug.sethook() end
function M.report(self) return self.counts end
return M
)LUA";

int OpenProfiler(lua_State* L) {
    if (luaL_loadbuffer(L, kProfilerChunk, std::char_traits<char>::length(kProfilerChunk), "=profiler") != 0) {
        return lua_error(L);
    }
    lua_call(L, 0, 1);
    return 1;
}

int IsNullFn(lua_State* L) {
    lua_pushboolean(L, LuaIsNull(L, 1));
    return 1;
}

}  // namespace

std::string NormalizeModuleName(std::string_view name) {
    std::string n(name);
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".lua") == 0) n.resize(n.size() - 4);
    for (char& c : n) {
        if (c == '.' || c == '\\') c = '/';
    }
    return n;
}

// ---- LuaRef ----

LuaRef LuaRef::At(lua_State* L, int index) {
    LuaRef r;
    LuaState* s = LuaState::From(L);
    if (!s || lua_isnoneornil(L, index)) return r;
    lua_pushvalue(L, index);
    r.life_ = s->Life();
    r.ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    return r;
}

LuaRef LuaRef::Pop(lua_State* L) {
    LuaRef r = At(L, -1);
    lua_pop(L, 1);
    return r;
}

LuaRef::LuaRef(const LuaRef& other) { *this = other; }

LuaRef& LuaRef::operator=(const LuaRef& other) {
    if (this == &other) return *this;
    Reset();
    if (other.IsValid()) {
        lua_State* L = other.life_->L;
        lua_rawgeti(L, LUA_REGISTRYINDEX, other.ref_);
        life_ = other.life_;
        ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    return *this;
}

LuaRef::LuaRef(LuaRef&& other) noexcept : life_(std::move(other.life_)), ref_(other.ref_) { other.ref_ = LUA_NOREF; }

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this == &other) return *this;
    Reset();
    life_ = std::move(other.life_);
    ref_ = other.ref_;
    other.ref_ = LUA_NOREF;
    return *this;
}

void LuaRef::Reset() {
    if (life_ && life_->L && ref_ != LUA_NOREF && ref_ != LUA_REFNIL) {
        luaL_unref(life_->L, LUA_REGISTRYINDEX, ref_);
    }
    life_.reset();
    ref_ = LUA_NOREF;
}

bool LuaRef::IsValid() const { return life_ && life_->L && ref_ != LUA_NOREF && ref_ != LUA_REFNIL; }

lua_State* LuaRef::State() const { return life_ ? life_->L : nullptr; }

lua_State* LuaRef::StateForCall() const {
    if (!life_) return nullptr;
    // The thread first: the state's fields belong to its own thread.
    if (life_->thread != std::this_thread::get_id()) {
        Log::Error("a script function was called from a thread other than the script thread; the call is skipped");
        return nullptr;
    }
    return life_->L;
}

int LuaRef::Type() const {
    if (!IsValid()) return LUA_TNIL;
    lua_rawgeti(life_->L, LUA_REGISTRYINDEX, ref_);
    int t = lua_type(life_->L, -1);
    lua_pop(life_->L, 1);
    return t;
}

void LuaRef::Push(lua_State* L) const {
    if (IsValid()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
    } else {
        lua_pushnil(L);
    }
}

bool LuaRef::Push() const {
    if (!IsValid()) return false;
    lua_rawgeti(life_->L, LUA_REGISTRYINDEX, ref_);
    return true;
}

bool LuaRef::operator==(const LuaRef& other) const {
    bool a = IsValid(), b = other.IsValid();
    if (!a || !b) return a == b;
    if (life_->L != other.life_->L) return false;
    lua_State* L = life_->L;
    Push(L);
    other.Push(L);
    bool eq = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return eq;
}

// ---- LuaFunction / LuaTable ----

LuaFunction::LuaFunction(LuaRef ref) : LuaRef(std::move(ref)) {}

std::optional<std::vector<LuaValue>> LuaFunction::Call(const std::vector<LuaValue>& args, std::string* error) const {
    if (!IsValid()) return std::nullopt;
    lua_State* L = StateForCall();
    if (!L) return std::nullopt;
    LuaCallScope scope(L);
    int base = lua_gettop(L);
    Push(L);
    for (const LuaValue& a : args) a.Push(L);
    if (!LuaState::PCall(L, static_cast<int>(args.size()), LUA_MULTRET, error)) {
        lua_settop(L, base);
        return std::nullopt;
    }
    std::vector<LuaValue> results;
    int top = lua_gettop(L);
    results.reserve(static_cast<size_t>(top - base));
    for (int i = base + 1; i <= top; ++i) results.push_back(LuaValue::FromStack(L, i));
    lua_settop(L, base);
    return results;
}

std::optional<std::vector<LuaValue>> LuaFunction::CallLogged(const std::vector<LuaValue>& args) const {
    std::string error;
    auto r = Call(args, &error);
    if (!r && !error.empty()) Log::Exception(error);
    return r;
}

LuaTable::LuaTable(LuaRef ref) : LuaRef(std::move(ref)) {}

LuaValue LuaTable::Get(std::string_view key) const {
    if (!IsValid()) return {};
    lua_State* L = life_->L;
    Push(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return {};
    }
    IndexTop(L, key.data(), key.size());
    LuaValue v = LuaValue::FromStack(L, -1);
    lua_pop(L, 1);
    return v;
}

void LuaTable::Set(std::string_view key, const LuaValue& value) const {
    if (!IsValid()) return;
    lua_State* L = life_->L;
    Push(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // Raw: a raising __newindex would otherwise escape into native code.
    lua_pushlstring(L, key.data(), key.size());
    value.Push(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

LuaFunction LuaTable::GetFunction(std::string_view key) const {
    LuaValue v = Get(key);
    if (v.LuaType() != LUA_TFUNCTION) return {};
    return LuaFunction(v.AsRef());
}

// ---- LuaValue ----

LuaValue::LuaValue(LuaRef ref) {
    if (ref.IsValid()) {
        kind_ = Kind::Ref;
        ref_ = std::move(ref);
    }
}

LuaValue LuaValue::FromPusher(std::function<void(lua_State*)> push) {
    LuaValue v;
    v.kind_ = Kind::Pusher;
    v.pusher_ = std::move(push);
    return v;
}

LuaValue LuaValue::FromStack(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: return {};
        case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER: return LuaValue(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            return LuaValue(std::string(s, n));
        }
        default: return LuaValue(LuaRef::At(L, index));
    }
}

bool LuaValue::IsNil() const {
    if (kind_ == Kind::Ref) return !ref_.IsValid();
    return kind_ == Kind::Nil;
}

bool LuaValue::AsBool() const {
    switch (kind_) {
        case Kind::Nil: return false;
        case Kind::Boolean: return number_ != 0;
        case Kind::Ref: return ref_.IsValid();
        default: return true;
    }
}

int LuaValue::LuaType() const {
    switch (kind_) {
        case Kind::Nil: return LUA_TNIL;
        case Kind::Boolean: return LUA_TBOOLEAN;
        case Kind::Number: return LUA_TNUMBER;
        case Kind::String: return LUA_TSTRING;
        case Kind::Ref: return ref_.Type();
        case Kind::Pusher: return LUA_TUSERDATA;
    }
    return LUA_TNIL;
}

void LuaValue::Push(lua_State* L) const {
    switch (kind_) {
        case Kind::Nil: lua_pushnil(L); break;
        case Kind::Boolean: lua_pushboolean(L, number_ != 0); break;
        case Kind::Number: lua_pushnumber(L, number_); break;
        case Kind::String: lua_pushlstring(L, string_.data(), string_.size()); break;
        case Kind::Ref: ref_.Push(L); break;
        case Kind::Pusher:
            if (pusher_) {
                pusher_(L);
            } else {
                lua_pushnil(L);
            }
            break;
    }
}

// ---- LuaResults ----

LuaResults::LuaResults(std::initializer_list<LuaValue> values) {
    reserve(values.size());
    for (const LuaValue& v : values) emplace_back(v);
}

LuaResults::LuaResults(const std::vector<LuaValue>& values) {
    reserve(values.size());
    for (const LuaValue& v : values) emplace_back(v);
}

LuaResults::LuaResults(const LuaResults& other) {
    reserve(other.size_);
    for (const LuaValue& v : other) emplace_back(v);
}

LuaResults::LuaResults(LuaResults&& other) noexcept { TakeFrom(other); }

void LuaResults::TakeFrom(LuaResults& other) noexcept {
    if (!other.IsInline()) {
        data_ = other.data_;
        size_ = other.size_;
        capacity_ = other.capacity_;
        other.data_ = other.Inline();
        other.size_ = 0;
        other.capacity_ = kInline;
        return;
    }
    for (LuaValue& v : other) emplace_back(std::move(v));
    other.clear();
}

LuaResults& LuaResults::operator=(const LuaResults& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.size_);
    for (const LuaValue& v : other) emplace_back(v);
    return *this;
}

LuaResults& LuaResults::operator=(LuaResults&& other) noexcept {
    if (this == &other) return *this;
    Release();
    TakeFrom(other);
    return *this;
}

LuaValue& LuaResults::at(size_t i) {
    if (i >= size_) throw ArgumentOutOfRangeException("LuaResults::at");
    return data_[i];
}

const LuaValue& LuaResults::at(size_t i) const {
    if (i >= size_) throw ArgumentOutOfRangeException("LuaResults::at");
    return data_[i];
}

void LuaResults::clear() {
    for (size_t i = size_; i > 0; --i) data_[i - 1].~LuaValue();
    size_ = 0;
}

void LuaResults::pop_back() {
    if (size_ == 0) return;
    data_[--size_].~LuaValue();
}

void LuaResults::Release() {
    clear();
    if (!IsInline()) ::operator delete(data_);
    data_ = Inline();
    capacity_ = kInline;
}

void LuaResults::Grow(size_t n) {
    if (n < kInline) n = kInline;
    auto* fresh = static_cast<LuaValue*>(::operator new(n * sizeof(LuaValue)));
    for (size_t i = 0; i < size_; ++i) {
        new (fresh + i) LuaValue(std::move(data_[i]));
        data_[i].~LuaValue();
    }
    if (!IsInline()) ::operator delete(data_);
    data_ = fresh;
    capacity_ = n;
}

std::vector<LuaValue> LuaResults::ToVector() && {
    std::vector<LuaValue> out;
    out.reserve(size_);
    for (LuaValue& v : *this) out.push_back(std::move(v));
    clear();
    return out;
}

// ---- LuaState ----

LuaState::LuaState() : life_(std::make_shared<LuaStateLife>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw LuaException("cannot create a Lua state: out of memory");
    life_->L = L;
    life_->owner = this;
    life_->thread = std::this_thread::get_id();
    luaL_openlibs(L);

    lua_pushlightuserdata(L, &kStateKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, &kTracebackKey);
    lua_pushcfunction(L, TracebackHandler);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushcfunction(L, IsNullFn);
    lua_setglobal(L, "IsNull");

    // require finds package.preload and our reader, nothing else: no native modules from the file
    // system (package.cpath) and no scripts that bypass the client's reading rule (package.path).
    lua_getglobal(L, "package");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "path");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_getfield(L, -1, "loaders");
    for (int i = static_cast<int>(lua_objlen(L, -1)); i >= 2; --i) {
        lua_pushnil(L);
        lua_rawseti(L, -2, i);
    }
    lua_pushcfunction(L, RequireLoader);
    lua_rawseti(L, -2, 2);
    lua_pop(L, 1);
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, OpenProfiler);
    lua_setfield(L, -2, "profiler");
    lua_pop(L, 2);

    LuaClassRegistry::OpenState(L);
    ClearStack();
}

void LuaState::ClearStack() {
    lua_State* L = life_->L;
    if (!L) return;
    lua_settop(L, 0);
    lua_pushlightuserdata(L, &kTracebackKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

LuaState::~LuaState() { Close(); }

void LuaState::Close() {
    lua_State* L = life_->L;
    if (!L) return;
    // References read as empty from here on, also those released by finalizers during lua_close.
    life_->L = nullptr;
    life_->owner = nullptr;
    if (gCachedL == L) {
        gCachedL = nullptr;
        gCachedState = nullptr;
    }
    lua_pushlightuserdata(L, &kStateKey);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    if (life_->activeCalls > 0) {
        life_->closeWhenIdle = L;
        life_->keepUntilClosed = life_;
        return;
    }
    lua_close(L);
}

LuaCallScope::LuaCallScope(lua_State* L) {
    if (LuaState* s = LuaState::From(L)) {
        life_ = s->Life().get();
        ++life_->activeCalls;
    }
}

void LuaCallScope::CloseDeferred(LuaStateLife* life) {
    lua_State* L = life->closeWhenIdle;
    life->closeWhenIdle = nullptr;
    std::shared_ptr<LuaStateLife> last = std::move(life->keepUntilClosed);
    lua_close(L);
}

LuaState* LuaState::From(lua_State* L) {
    if (!L) return nullptr;
    if (L == gCachedL) return gCachedState;
    lua_pushlightuserdata(L, &kStateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* s = static_cast<LuaState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // Remember the last main thread asked about (coroutines are looked up each time).
    if (s && s->L() == L) {
        gCachedL = L;
        gCachedState = s;
    }
    return s;
}

void LuaState::PublishClasses() {
    if (IsOpen()) LuaClassRegistry::PublishAll(L());
}

void LuaState::SetFileReader(std::shared_ptr<ILuaFileReader> reader) { reader_ = std::move(reader); }

void LuaState::AddSearchPath(std::string folder) {
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    for (const auto& p : searchPaths_) {
        if (p == folder) return;
    }
    searchPaths_.push_back(std::move(folder));
}

std::optional<std::string> LuaState::ReadFromSearchPath(std::string_view name) const {
    std::string module = NormalizeModuleName(name);
    // Names climbing out of the script folders are not scripts.
    if (module.empty() || module.front() == '/' || module.find("..") != std::string::npos) return std::nullopt;
    for (const auto& folder : searchPaths_) {
        std::ifstream in(folder + "/" + module + ".lua", std::ios::binary);
        if (!in) continue;
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    return std::nullopt;
}

std::optional<std::string> LuaState::ReadScript(std::string_view name) const {
    if (reader_) return reader_->ReadFile(NormalizeModuleName(name));
    return ReadFromSearchPath(name);
}

bool LuaState::PCall(lua_State* L, int nargs, int nresults, std::string* error) {
    return PCallAt(L, lua_gettop(L) - nargs, nargs, nresults, error);
}

bool LuaState::PCallAt(lua_State* L, int fnIndex, int nargs, int nresults, std::string* error) {
    int rc;
    if (fnIndex > 1 && lua_tocfunction(L, 1) == TracebackHandler) {
        // The main thread keeps the handler in its bottom slot.
        rc = lua_pcall(L, nargs, nresults, 1);
    } else {
        // The handler is made once per state: pushing a C function allocates a closure every time.
        lua_pushlightuserdata(L, &kTracebackKey);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            lua_pushcfunction(L, TracebackHandler);
        }
        lua_insert(L, fnIndex);
        rc = lua_pcall(L, nargs, nresults, fnIndex);
        lua_remove(L, fnIndex);
    }
    if (rc != 0) {
        if (error) {
            const char* msg = lua_tostring(L, -1);
            *error = msg ? msg : "(error without message)";
        }
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool LuaState::PCall(int nargs, int nresults, std::string* error) { return PCall(L(), nargs, nresults, error); }

void LuaState::DoString(std::string_view code, std::string_view chunkName) {
    if (!IsOpen()) throw LuaException("the Lua state is closed");
    lua_State* L = this->L();
    LuaCallScope scope(L);
    int base = lua_gettop(L);
    std::string name(chunkName);
    if (luaL_loadbuffer(L, code.data(), code.size(), name.c_str()) != 0) {
        std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "syntax error";
        lua_settop(L, base);
        throw LuaException(msg);
    }
    std::string error;
    if (!PCall(L, 0, 0, &error)) {
        lua_settop(L, base);
        throw LuaException(error);
    }
    lua_settop(L, base);
}

std::vector<LuaValue> LuaState::DoFile(std::string_view name) {
    if (!IsOpen()) throw LuaException("the Lua state is closed");
    std::string module = NormalizeModuleName(name);
    std::optional<std::string> bytes = ReadScript(module);
    if (!bytes) throw LuaException("cannot open " + std::string(name));
    lua_State* L = this->L();
    LuaCallScope scope(L);
    int base = lua_gettop(L);
    std::string chunk = "@" + module + ".lua";
    if (luaL_loadbuffer(L, bytes->data(), bytes->size(), chunk.c_str()) != 0) {
        std::string msg = lua_tostring(L, -1) ? lua_tostring(L, -1) : "syntax error";
        lua_settop(L, base);
        throw LuaException(msg);
    }
    std::string error;
    if (!PCall(L, 0, LUA_MULTRET, &error)) {
        lua_settop(L, base);
        throw LuaException(error);
    }
    std::vector<LuaValue> results;
    for (int i = base + 1; i <= lua_gettop(L); ++i) results.push_back(LuaValue::FromStack(L, i));
    lua_settop(L, base);
    return results;
}

LuaValue LuaState::Require(std::string_view name) {
    if (!IsOpen()) throw LuaException("the Lua state is closed");
    lua_State* L = this->L();
    LuaCallScope scope(L);
    int base = lua_gettop(L);
    lua_getglobal(L, "require");
    lua_pushlstring(L, name.data(), name.size());
    std::string error;
    if (!PCall(L, 1, 1, &error)) {
        lua_settop(L, base);
        throw LuaException(error);
    }
    LuaValue v = LuaValue::FromStack(L, -1);
    lua_settop(L, base);
    return v;
}

int LuaState::RequireLoader(lua_State* L) {
    // Every C++ object lives in this block; a failure is raised after it, with only Lua values left.
    bool fail = false;
    {
        LuaState* self = From(L);
        size_t n = 0;
        const char* raw = luaL_checklstring(L, 1, &n);
        std::string name(raw, n);
        std::optional<std::string> bytes;
        try {
            if (self) bytes = self->ReadScript(name);
        } catch (const std::exception& e) {
            lua_pushstring(L, e.what());
            fail = true;
        }
        if (!fail) {
            if (!bytes) {
                lua_pushfstring(L, "\n\tno script '%s' in the client's scripts", name.c_str());
                return 1;
            }
            std::string chunk;
            chunk += '@';
            chunk += NormalizeModuleName(name);
            chunk += ".lua";
            // A syntax error is the loader's failure.
            fail = luaL_loadbuffer(L, bytes->data(), bytes->size(), chunk.c_str()) != 0;
        }
    }
    if (fail) return lua_error(L);
    return 1;
}

LuaValue LuaState::GetPath(std::string_view dotted) const {
    if (!IsOpen()) return {};
    lua_State* L = this->L();
    PushPath(L, dotted);
    LuaValue v = LuaValue::FromStack(L, -1);
    lua_pop(L, 1);
    return v;
}

LuaFunction LuaState::GetFunction(std::string_view dotted) const {
    LuaValue v = GetPath(dotted);
    if (v.kind() != LuaValue::Kind::Ref || v.AsRef().Type() != LUA_TFUNCTION) return {};
    return LuaFunction(v.AsRef());
}

LuaTable LuaState::GetTable(std::string_view dotted) const {
    LuaValue v = GetPath(dotted);
    if (v.kind() != LuaValue::Kind::Ref || v.AsRef().Type() != LUA_TTABLE) return {};
    return LuaTable(v.AsRef());
}

void LuaState::SetGlobal(std::string_view name, const LuaValue& value) {
    if (!IsOpen()) return;
    lua_State* L = this->L();
    lua_pushlstring(L, name.data(), name.size());
    value.Push(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

void LuaState::Collect() {
    if (IsOpen()) lua_gc(L(), LUA_GCCOLLECT, 0);
}

size_t LuaState::MemoryBytes() const {
    if (!IsOpen()) return 0;
    return static_cast<size_t>(lua_gc(L(), LUA_GCCOUNT, 0)) * 1024u + static_cast<size_t>(lua_gc(L(), LUA_GCCOUNTB, 0));
}

}  // namespace engine
