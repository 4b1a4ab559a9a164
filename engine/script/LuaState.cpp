#include "engine/script/LuaState.h"

#include <array>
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

// The rest of a step whose raw look-up missed (t, nil on top): asks t's metamethods in protected mode,
// so that a raising __index (a strict-globals guard, say) reads as nil instead of escaping into native
// code. Leaves t, v. Kept apart so that the common step, a raw hit, stays small.
[[gnu::noinline]] int IndexMiss(lua_State* L, const char* key, size_t n) {
    if (!lua_getmetatable(L, -2)) return LUA_TNIL;
    lua_pop(L, 2);  // t
    lua_pushcfunction(L, GetField);
    lua_pushvalue(L, -2);  // t, f, t
    lua_pushlstring(L, key, n);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    return lua_type(L, -1);  // t, v
}

// Pushes the key as a Lua string: the one kept at the registry reference `ref`, else made from the bytes.
inline void PushKey(lua_State* L, const char* key, size_t n, int ref) {
    if (ref != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    } else {
        lua_pushlstring(L, key, n);
    }
}

// Pushes t[key] above the table t on top; gives the type of what it pushed. A raw hit is taken as is;
// a miss goes through IndexMiss. `ref`: the key's kept string, or LUA_NOREF.
inline int IndexTop(lua_State* L, const char* key, size_t n, int ref = LUA_NOREF) {
    PushKey(L, key, n, ref);
    lua_rawget(L, -2);  // t, v
    int type = lua_type(L, -1);
    if (type == LUA_TNIL) type = IndexMiss(L, key, n);
    return type;
}

// Pushes globals[key], counting in `pushed` what it left: one value on a raw hit, which needs no
// table on the stack, and the globals table below the value when the metamethods were asked.
inline int IndexGlobals(lua_State* L, const char* key, size_t n, int& pushed, int ref = LUA_NOREF) {
    PushKey(L, key, n, ref);
    lua_rawget(L, LUA_GLOBALSINDEX);
    int type = lua_type(L, -1);
    ++pushed;
    if (type == LUA_TNIL) {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
        lua_insert(L, -2);  // globals, nil
        type = IndexMiss(L, key, n);
        ++pushed;
    }
    return type;
}

// Whether a name holds a dot, looked at eight bytes (or two overlapping halves) at a time: the names
// of a call from native code are short and mostly plain, and a scan byte by byte (or memchr) took a
// good part of the whole call's time.
inline bool HasDot(const char* p, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    constexpr uint64_t kDots = 0x2eull * kOnes;
    // Some byte of w is '.' exactly when w ^ kDots has a zero byte.
    auto dotIn = [](uint64_t w) {
        uint64_t x = w ^ kDots;
        return ((x - kOnes) & ~x & kHighs) != 0;
    };
    uint64_t w = 0;
    if (n >= 8) {
        for (size_t i = 0; i + 8 <= n; i += 8) {
            std::memcpy(&w, p + i, 8);
            if (dotIn(w)) return true;
        }
        std::memcpy(&w, p + n - 8, 8);
        return dotIn(w);
    }
    if (n >= 4) {
        uint32_t low = 0, high = 0;
        std::memcpy(&low, p, 4);
        std::memcpy(&high, p + n - 4, 4);
        return dotIn(low | (uint64_t{high} << 32));
    }
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '.') return true;
    }
    return false;
}

// The walk of one plain name, or two (joined), neither holding a dot; a name's key is pushed from
// its kept string where it has one (a reference other than LUA_NOREF).
[[gnu::always_inline]] inline int WalkPlain(lua_State* L, std::string_view first, int firstRef, std::string_view rest,
                                            int restRef, bool joined, int* pushed) {
    int count = 0;
    int type = IndexGlobals(L, first.data(), first.size(), count, firstRef);
    if (joined) {
        ++count;
        if (type != LUA_TTABLE) {
            lua_pushnil(L);
            type = LUA_TNIL;
        } else {
            type = IndexTop(L, rest.data(), rest.size(), restRef);
        }
    }
    *pushed = count;
    return type;
}

// The one walk of a dotted path, each value stepped through left on the stack: nothing is moved on
// the stack (a caller that calls resets the top anyway), and the common path of a plain name or two
// takes no loop. PushPath keeps only the last value.
[[gnu::always_inline]] inline int WalkKeepingSteps(lua_State* L, std::string_view first, std::string_view rest,
                                                   bool joined, int* pushed) {
    if (!HasDot(first.data(), first.size()) && !(joined && HasDot(rest.data(), rest.size()))) {
        return WalkPlain(L, first, LUA_NOREF, rest, LUA_NOREF, joined, pushed);
    }
    int count = 0;
    int type = LUA_TNONE;
    const char* seg = first.data();
    const char* end = seg + first.size();
    while (true) {
        const char* dot = seg;
        while (dot != end && *dot != '.') ++dot;
        size_t n = static_cast<size_t>(dot - seg);
        if (type == LUA_TTABLE) {
            type = IndexTop(L, seg, n);
            ++count;
        } else if (type == LUA_TNONE) {
            type = IndexGlobals(L, seg, n, count);
        } else {
            lua_pushnil(L);
            *pushed = count + 1;
            return LUA_TNIL;
        }
        if (dot != end) {
            seg = dot + 1;
        } else if (joined) {
            joined = false;
            seg = rest.data();
            end = seg + rest.size();
        } else {
            *pushed = count;
            return type;
        }
    }
}

// Leaves only the value a walk ended on, in the slot of the first value it pushed.
int KeepLastStep(lua_State* L, int type, int pushed) {
    if (pushed > 1) {
        lua_replace(L, -pushed);
        lua_pop(L, pushed - 2);
    }
    return type;
}

}  // namespace

// The plain names of calls from native code, each with a registry reference to its Lua string: a
// repeated call pushes the string kept instead of hashing and interning the name again. A name is
// kept for the life of the state and nothing is ever dropped, so a reference handed out stays good
// while the walk runs metamethods that keep names of their own. Once the slots near a name's own are
// taken it is pushed from its bytes, as an uncached name is.
class LuaCallNames {
public:
    // The walk of CallPath: from the kept strings when both names have one, else through WalkMissed.
    [[gnu::always_inline]] int Walk(lua_State* L, std::string_view first, std::string_view rest, bool joined,
                                    int* pushed) {
        const int firstRef = Find(first);
        const int restRef = joined ? Find(rest) : LUA_NOREF;
        if (firstRef == LUA_NOREF || (joined && restRef == LUA_NOREF))
            return WalkMissed(L, first, rest, joined, pushed);
        return WalkPlain(L, first, firstRef, rest, restRef, joined, pushed);
    }

private:
    static constexpr size_t kSlots = 256;
    static constexpr size_t kProbes = 8;
    // Names up to this long are whole in their words; longer ones are also compared byte by byte.
    static constexpr size_t kInWords = 16;

    // The first and last eight bytes of a name (for a shorter one, all of its bytes) and its length.
    struct Words {
        uint64_t head = 0;
        uint64_t tail = 0;
        size_t size = 0;
        bool operator==(const Words&) const = default;
    };
    struct Entry {
        Words words;
        int ref = LUA_NOREF;
    };

    static Words WordsOf(std::string_view name) {
        const char* p = name.data();
        const size_t n = name.size();
        Words w;
        w.size = n;
        if (n >= 8) {
            std::memcpy(&w.head, p, 8);
            std::memcpy(&w.tail, p + n - 8, 8);
        } else if (n >= 4) {
            uint32_t low = 0, high = 0;
            std::memcpy(&low, p, 4);
            std::memcpy(&high, p + n - 4, 4);
            w.head = low | (uint64_t{high} << 32);
        } else {
            for (size_t i = 0; i < n; ++i) w.head |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
        }
        return w;
    }

    static size_t SlotOf(const Words& w) {
        const uint64_t h = (w.head ^ (w.tail * 0x9e3779b97f4a7c15ull) ^ w.size) * 0xff51afd7ed558ccdull;
        return static_cast<size_t>(h >> 56) & (kSlots - 1);
    }

    // The reference kept for the name, or LUA_NOREF. Slots fill in probe order and are never emptied,
    // so the first empty one ends the search.
    int Find(std::string_view name) const {
        const Words w = WordsOf(name);
        size_t i = SlotOf(w);
        for (size_t probe = 0; probe < kProbes; ++probe, i = (i + 1) & (kSlots - 1)) {
            const Entry& e = entries_[i];
            if (e.ref == LUA_NOREF) return LUA_NOREF;
            if (e.words == w && (w.size <= kInWords || longNames_[i] == name)) return e.ref;
        }
        return LUA_NOREF;
    }

    // The first empty slot of the name's probes, or kSlots when they are all taken.
    size_t FreeSlot(const Words& w) const {
        size_t i = SlotOf(w);
        for (size_t probe = 0; probe < kProbes; ++probe, i = (i + 1) & (kSlots - 1)) {
            if (entries_[i].ref == LUA_NOREF) return i;
        }
        return kSlots;
    }

    // Keeps a plain name as a string of L's state; its reference, or LUA_NOREF when there is no room.
    int Keep(lua_State* L, std::string_view name) {
        const Words w = WordsOf(name);
        if (FreeSlot(w) == kSlots) return LUA_NOREF;
        lua_pushlstring(L, name.data(), name.size());
        const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        // Looked for again: making the string may have run finalizers that kept names meanwhile.
        const size_t slot = FreeSlot(w);
        if (slot == kSlots) {
            luaL_unref(L, LUA_REGISTRYINDEX, ref);
            return LUA_NOREF;
        }
        if (w.size > kInWords) {
            if (longNames_.empty()) longNames_.resize(kSlots);
            longNames_[slot] = std::string(name);
        }
        entries_[slot] = Entry{w, ref};
        return ref;
    }

    // A name without a kept string: a dotted path takes the general walk; plain names are kept now.
    [[gnu::noinline]] int WalkMissed(lua_State* L, std::string_view first, std::string_view rest, bool joined,
                                     int* pushed) {
        if (HasDot(first.data(), first.size()) || (joined && HasDot(rest.data(), rest.size()))) {
            return WalkKeepingSteps(L, first, rest, joined, pushed);
        }
        int firstRef = Find(first);
        if (firstRef == LUA_NOREF) firstRef = Keep(L, first);
        int restRef = LUA_NOREF;
        if (joined) {
            restRef = Find(rest);
            if (restRef == LUA_NOREF) restRef = Keep(L, rest);
        }
        return WalkPlain(L, first, firstRef, rest, restRef, joined, pushed);
    }

    std::array<Entry, kSlots> entries_{};
    std::vector<std::string> longNames_;  // by slot, for names longer than kInWords
};

LuaStateLife::LuaStateLife() = default;
LuaStateLife::~LuaStateLife() = default;

int LuaState::PushPathKeepingSteps(lua_State* L, std::string_view first, std::string_view rest, bool joined,
                                   int* pushed) {
    return WalkKeepingSteps(L, first, rest, joined, pushed);
}

int LuaState::PushPath(lua_State* L, std::string_view dotted) {
    int pushed = 0;
    const int type = WalkKeepingSteps(L, dotted, {}, false, &pushed);
    return KeepLastStep(L, type, pushed);
}

int LuaState::PushPath(lua_State* L, std::string_view first, std::string_view rest) {
    int pushed = 0;
    const int type = WalkKeepingSteps(L, first, rest, true, &pushed);
    return KeepLastStep(L, type, pushed);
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
    lua_pop(L, 2);  // the value and the table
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

void LuaValue::PushOther(lua_State* L) const {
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
    life_->callNames = std::make_unique<LuaCallNames>();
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

namespace {

// The handler is made once per state: pushing a C function allocates a closure every time.
[[gnu::noinline]] int PCallWithHandlerFromRegistry(lua_State* L, int fnIndex, int nargs, int nresults) {
    lua_pushlightuserdata(L, &kTracebackKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, TracebackHandler);
    }
    lua_insert(L, fnIndex);
    int rc = lua_pcall(L, nargs, nresults, fnIndex);
    lua_remove(L, fnIndex);
    return rc;
}

// lua_pcall with the traceback handler; leaves the message (with traceback) on top on failure.
inline int PCallWithHandler(lua_State* L, int fnIndex, int nargs, int nresults) {
    // The main thread keeps the handler in its bottom slot, which is found there unless the call is
    // made from inside a C function the scripts called (its slot 1 is its first argument).
    if (fnIndex > 1 && lua_tocfunction(L, 1) == TracebackHandler) return lua_pcall(L, nargs, nresults, 1);
    return PCallWithHandlerFromRegistry(L, fnIndex, nargs, nresults);
}

[[gnu::cold, gnu::noinline]] void TakeError(lua_State* L, std::string* error) {
    if (error) {
        const char* msg = lua_tostring(L, -1);
        *error = msg ? msg : "(error without message)";
    }
    lua_pop(L, 1);
}

}  // namespace

bool LuaState::PCallAt(lua_State* L, int fnIndex, int nargs, int nresults, std::string* error) {
    if (PCallWithHandler(L, fnIndex, nargs, nresults) == 0) return true;
    TakeError(L, error);
    return false;
}

template <class Results>
LuaState::PathCall LuaState::CallPath(LuaStateLife& life, std::string_view first, std::string_view rest, bool joined,
                                      const std::vector<LuaValue>& args, Results& results, std::string* error) {
    // The walk, the call and the results in one frame: what native code pays on each script call.
    lua_State* L = life.L;
    int base = lua_gettop(L);
    int pushed = 0;
    if (life.callNames->Walk(L, first, rest, joined, &pushed) != LUA_TFUNCTION) {
        lua_settop(L, base);
        return PathCall::Missing;
    }
    for (const LuaValue& a : args) a.Push(L);
    // The tables the path stepped through stay below the function until the top is reset.
    int fnIndex = base + pushed;
    if (PCallWithHandler(L, fnIndex, static_cast<int>(args.size()), LUA_MULTRET) != 0) {
        TakeError(L, error);
        lua_settop(L, base);
        return PathCall::Raised;
    }
    int top = lua_gettop(L);
    results.reserve(static_cast<size_t>(top - fnIndex + 1));
    for (int i = fnIndex; i <= top; ++i) {
        if constexpr (std::is_same_v<Results, LuaResults>) {
            results.emplace_back_from_stack(L, i);
        } else {
            results.push_back(LuaValue::FromStack(L, i));
        }
    }
    lua_settop(L, base);
    return PathCall::Called;
}

template LuaState::PathCall LuaState::CallPath<LuaResults>(LuaStateLife&, std::string_view, std::string_view, bool,
                                                           const std::vector<LuaValue>&, LuaResults&, std::string*);
template LuaState::PathCall LuaState::CallPath<std::vector<LuaValue>>(LuaStateLife&, std::string_view, std::string_view,
                                                                      bool, const std::vector<LuaValue>&,
                                                                      std::vector<LuaValue>&, std::string*);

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
