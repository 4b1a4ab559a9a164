#pragma once
// One Lua state and the values native code keeps from it.
//
// A `LuaRef` (and `LuaFunction`, `LuaTable`) holds a registry reference into its state. When the state
// closes, every reference into it becomes empty: pushing it pushes nil, calling it does nothing. Native
// components may therefore keep references past a logout without dangling.
//
// Main thread only: the state and its references are never touched from another thread.

#include <cstdint>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <new>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "engine/common/Exceptions.h"

namespace engine {

// A script error: the Lua message, followed by the traceback where one was taken.
class LuaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LuaState;
class LuaCallNames;

// Shared between a state and every reference into it; `L` is cleared when the state closes.
struct LuaStateLife {
    LuaStateLife();
    ~LuaStateLife();
    lua_State* L = nullptr;
    LuaState* owner = nullptr;
    // Calls from native code into the state that have not returned yet. A close asked for meanwhile
    // (a script that ends its own state) empties the references at once and closes the Lua state
    // when the outermost call returns.
    int activeCalls = 0;
    lua_State* closeWhenIdle = nullptr;
    // Keeps this record alive while a deferred close waits for the outermost call.
    std::shared_ptr<LuaStateLife> keepUntilClosed;
    // The thread that made the state: the only one that may run it.
    std::thread::id thread;
    // The plain names of calls from native code (LuaState::CallPath), each with a registry reference
    // to its Lua string. Kept here rather than in the LuaState, which a script may destroy during a call.
    std::unique_ptr<LuaCallNames> callNames;
};

// Marks a call from native code into a state for its lifetime (see LuaStateLife). Every entry point
// that runs Lua code holds one; nothing may touch the lua_State after the scope ends.
class LuaCallScope {
public:
    explicit LuaCallScope(lua_State* L);
    // For callers that hold the state's record already (no look-up of the state).
    explicit LuaCallScope(LuaStateLife& life) : life_(&life) { ++life.activeCalls; }
    ~LuaCallScope() {
        if (life_ && --life_->activeCalls == 0 && life_->closeWhenIdle) CloseDeferred(life_);
    }
    LuaCallScope(const LuaCallScope&) = delete;
    LuaCallScope& operator=(const LuaCallScope&) = delete;

private:
    static void CloseDeferred(LuaStateLife* life);
    LuaStateLife* life_ = nullptr;
};

class LuaRef {
public:
    LuaRef() = default;
    // Keeps the value at `index` of L's stack (the stack is unchanged). nil gives an empty reference.
    static LuaRef At(lua_State* L, int index);
    // Keeps the value on top of the stack and pops it.
    static LuaRef Pop(lua_State* L);

    LuaRef(const LuaRef& other);
    LuaRef& operator=(const LuaRef& other);
    LuaRef(LuaRef&& other) noexcept;
    LuaRef& operator=(LuaRef&& other) noexcept;
    ~LuaRef() {
        if (life_) Reset();
    }

    // True while the state is open and a non-nil value is held.
    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    // The Lua type of the value (LUA_TNIL when empty).
    int Type() const;
    // The main thread of the state, or nullptr once it closed.
    lua_State* State() const;
    // The state, or nullptr once it closed or when asked from a thread other than the state's own
    // (where running it would race the main thread): what callbacks check before calling in.
    lua_State* StateForCall() const;
    // Pushes the value onto L (nil when empty). L must belong to the same state.
    void Push(lua_State* L) const;
    // Pushes onto the state's own main thread; false (nothing pushed) when the state is gone.
    bool Push() const;
    void Reset();

    // Same value (raw equality); two empty references are equal.
    bool operator==(const LuaRef& other) const;

protected:
    std::shared_ptr<LuaStateLife> life_;
    int ref_ = LUA_NOREF;
};

class LuaValue;

// A reference to a Lua function.
class LuaFunction : public LuaRef {
public:
    LuaFunction() = default;
    explicit LuaFunction(LuaRef ref);

    // Calls with the arguments. Returns every result, or nullopt when the reference is empty or the
    // call raised; the error (message and traceback) goes to `error` when given, else nowhere.
    std::optional<std::vector<LuaValue>> Call(const std::vector<LuaValue>& args, std::string* error = nullptr) const;
    // As Call, but a raised error is logged as an exception.
    std::optional<std::vector<LuaValue>> CallLogged(const std::vector<LuaValue>& args) const;
};

// A reference to a Lua table.
class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    explicit LuaTable(LuaRef ref);
    LuaValue Get(std::string_view key) const;
    void Set(std::string_view key, const LuaValue& value) const;
    LuaFunction GetFunction(std::string_view key) const;
};

// A value crossing between native code and the scripts: nil, boolean, number, string, or a
// reference (table, function, userdata, thread). Native objects are carried by a push function.
class LuaValue {
public:
    enum class Kind { Nil, Boolean, Number, String, Ref, Pusher };

    LuaValue() = default;
    LuaValue(std::nullptr_t) {}
    LuaValue(bool b) : kind_(Kind::Boolean), number_(b ? 1 : 0) {}
    template <class N, std::enable_if_t<std::is_arithmetic_v<N> && !std::is_same_v<N, bool>, int> = 0>
    LuaValue(N n) : kind_(Kind::Number), number_(static_cast<double>(n)) {}
    LuaValue(const char* s) : kind_(s ? Kind::String : Kind::Nil), string_(s ? s : "") {}
    LuaValue(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
    LuaValue(std::string_view s) : kind_(Kind::String), string_(s) {}
    LuaValue(LuaRef ref);
    // Pointers would otherwise turn into booleans; objects go through Object().
    template <class T>
    LuaValue(T*) = delete;

    // A native object, pushed as its handle (see LuaClass.h) when the value reaches the scripts.
    static LuaValue FromPusher(std::function<void(lua_State*)> push);
    static LuaValue FromStack(lua_State* L, int index);

    Kind kind() const { return kind_; }
    bool IsNil() const;
    bool AsBool() const;  // Lua truth
    double AsNumber() const { return kind_ == Kind::Number ? number_ : 0; }
    const std::string& AsString() const { return string_; }
    const LuaRef& AsRef() const { return ref_; }
    int LuaType() const;
    void Push(lua_State* L) const {
        // Numbers first, in line: most arguments of a script call are.
        if (kind_ == Kind::Number) {
            lua_pushnumber(L, number_);
        } else {
            PushOther(L);
        }
    }

private:
    void PushOther(lua_State* L) const;

    Kind kind_ = Kind::Nil;
    double number_ = 0;
    std::string string_;
    LuaRef ref_;
    std::function<void(lua_State*)> pusher_;
};

// In line: every result of a script call from native code is read through here.
inline LuaValue LuaValue::FromStack(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL: return {};
        case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER: return LuaValue(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            return LuaValue(std::string_view(s, n));
        }
        default: return LuaValue(LuaRef::At(L, index));
    }
}

// The values a script call gave back: a vector that keeps up to two values in place, so that the
// common calls (nothing or one value back) allocate nothing. Converts to std::vector<LuaValue>.
class LuaResults {
public:
    using value_type = LuaValue;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = LuaValue&;
    using const_reference = const LuaValue&;
    using iterator = LuaValue*;
    using const_iterator = const LuaValue*;

    LuaResults() noexcept {}
    LuaResults(std::initializer_list<LuaValue> values);
    explicit LuaResults(const std::vector<LuaValue>& values);
    LuaResults(const LuaResults& other);
    LuaResults(LuaResults&& other) noexcept;
    LuaResults& operator=(const LuaResults& other);
    LuaResults& operator=(LuaResults&& other) noexcept;
    ~LuaResults() {
        for (size_t i = size_; i > 0; --i) data_[i - 1].~LuaValue();
        if (!IsInline()) ::operator delete(data_);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    LuaValue* data() { return data_; }
    const LuaValue* data() const { return data_; }
    iterator begin() { return data_; }
    iterator end() { return data_ + size_; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    const_iterator cbegin() const { return data_; }
    const_iterator cend() const { return data_ + size_; }
    LuaValue& operator[](size_t i) { return data_[i]; }
    const LuaValue& operator[](size_t i) const { return data_[i]; }
    LuaValue& at(size_t i);
    const LuaValue& at(size_t i) const;
    LuaValue& front() { return data_[0]; }
    const LuaValue& front() const { return data_[0]; }
    LuaValue& back() { return data_[size_ - 1]; }
    const LuaValue& back() const { return data_[size_ - 1]; }

    void reserve(size_t n) {
        if (n > capacity_) Grow(n);
    }
    void clear();
    void push_back(const LuaValue& v) { emplace_back(v); }
    void push_back(LuaValue&& v) { emplace_back(std::move(v)); }
    template <class... A>
    LuaValue& emplace_back(A&&... a) {
        if (size_ == capacity_) Grow(capacity_ * 2);
        LuaValue* slot = new (data_ + size_) LuaValue(std::forward<A>(a)...);
        ++size_;
        return *slot;
    }
    // Appends the value at `index` of L's stack, made in place.
    LuaValue& emplace_back_from_stack(lua_State* L, int index) {
        if (size_ == capacity_) Grow(capacity_ * 2);
        LuaValue* slot = new (data_ + size_) LuaValue(LuaValue::FromStack(L, index));
        ++size_;
        return *slot;
    }
    void pop_back();

    std::vector<LuaValue> ToVector() const& { return std::vector<LuaValue>(begin(), end()); }
    std::vector<LuaValue> ToVector() &&;
    operator std::vector<LuaValue>() const& { return ToVector(); }
    operator std::vector<LuaValue>() && { return std::move(*this).ToVector(); }

private:
    static constexpr size_t kInline = 2;
    LuaValue* Inline() { return reinterpret_cast<LuaValue*>(inline_); }
    bool IsInline() const { return data_ == reinterpret_cast<const LuaValue*>(inline_); }
    void Grow(size_t n);
    // Leaves this empty and in its in-place storage.
    void Release();
    // Moves other's values into this (empty, in place); other is left empty.
    void TakeFrom(LuaResults& other) noexcept;

    LuaValue* data_ = Inline();
    size_t size_ = 0;
    size_t capacity_ = kInline;
    alignas(LuaValue) unsigned char inline_[kInline * sizeof(LuaValue)];
};

// Where `dofile` and `require` get script bytes. `name` is the module name with "/" separators and
// no ".lua". Returning nullopt means "no such file"; throwing LuaException refuses the name and the
// message reaches the requiring script.
class ILuaFileReader {
public:
    virtual ~ILuaFileReader() = default;
    virtual std::optional<std::string> ReadFile(std::string_view name) = 0;
};

class LuaState {
public:
    // A fresh state with the standard libraries (LuaJIT's bit, jit and ffi included) and the
    // binding helpers: IsNull(v), `require` through the reader below (nothing from package.path or
    // package.cpath), and the preloaded module "profiler". Classes are published by PublishClasses().
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Closes the Lua state; every reference into it reads as empty afterwards. Idempotent. Asked for
    // during a call into the state, the Lua state itself closes when that call returns.
    void Close();
    bool IsOpen() const { return life_->L != nullptr; }
    lua_State* L() const { return life_->L; }
    const std::shared_ptr<LuaStateLife>& Life() const { return life_; }
    // The LuaState a lua_State (or one of its coroutines) belongs to; nullptr for a foreign one.
    static LuaState* From(lua_State* L);

    // Publishes every class registered with LuaClass (all of them, in registration order).
    void PublishClasses();

    // Reading scripts: the reader when one is set, else the search paths.
    void SetFileReader(std::shared_ptr<ILuaFileReader> reader);
    void AddSearchPath(std::string folder);
    const std::vector<std::string>& SearchPaths() const { return searchPaths_; }
    // The first file "<path>/<name>.lua" that exists on the search paths, read whole.
    std::optional<std::string> ReadFromSearchPath(std::string_view name) const;
    // Bytes of a script by the current reading rule (reader or search paths). May throw LuaException.
    std::optional<std::string> ReadScript(std::string_view name) const;

    // Run code; a script error throws LuaException carrying the message and traceback.
    void DoString(std::string_view code, std::string_view chunkName = "chunk");
    // Runs the named script file (read by ReadScript) and returns its results.
    std::vector<LuaValue> DoFile(std::string_view name);
    // The scripts' own require; gives the module's value.
    LuaValue Require(std::string_view name);

    // Values by dotted path ("Game.CommonCSCall"); empty when any step is missing. Never logs.
    LuaValue GetPath(std::string_view dotted) const;
    // Pushes the value at a dotted path (nil when any step is missing) without keeping a reference;
    // gives the Lua type of what it pushed.
    static int PushPath(lua_State* L, std::string_view dotted);
    // The same for the path `first` + "." + `rest`, without joining the two.
    static int PushPath(lua_State* L, std::string_view first, std::string_view rest);
    // As PushPath (of `first`, or joined: first + "." + rest) for a caller that resets the top
    // itself: the values stepped through stay below the one on top, `pushed` values in all.
    static int PushPathKeepingSteps(lua_State* L, std::string_view first, std::string_view rest, bool joined,
                                    int* pushed);
    LuaFunction GetFunction(std::string_view dotted) const;
    LuaTable GetTable(std::string_view dotted) const;
    void SetGlobal(std::string_view name, const LuaValue& value);

    // lua_pcall with a traceback handler. On error the message (with traceback) goes to `error`
    // and the error value is popped; on success the results stay on the stack.
    bool PCall(int nargs, int nresults, std::string* error);
    // Pushes nothing: the function and its arguments must already be on the stack.
    static bool PCall(lua_State* L, int nargs, int nresults, std::string* error);
    // The same for a caller that knows where the function is (fnIndex, absolute) and the top.
    static bool PCallAt(lua_State* L, int fnIndex, int nargs, int nresults, std::string* error);

    // Calls the function at the path `first` (joined: first + "." + rest, walked as PushPath does)
    // with `args`, appending every result to `results` (LuaResults or std::vector<LuaValue>).
    // Missing when no function is there; Raised when it raised, its message (with traceback) then in
    // `error`. The stack is left as found in every case. The caller holds a LuaCallScope and has
    // checked that the state is open. Plain names are looked up by the Lua strings the record keeps
    // for them from their first call (up to a few hundred names), so a repeated call interns nothing;
    // the values at the path are still looked up on every call.
    enum class PathCall { Called, Missing, Raised };
    template <class Results>
    static PathCall CallPath(LuaStateLife& life, std::string_view first, std::string_view rest, bool joined,
                             const std::vector<LuaValue>& args, Results& results, std::string* error);

    // Empties the Lua stack of the main thread, keeping the binding's own slot at its bottom.
    void ClearStack();

    // Full garbage collection.
    void Collect();
    // Memory in use, in bytes.
    size_t MemoryBytes() const;

private:
    static int RequireLoader(lua_State* L);
    std::shared_ptr<LuaStateLife> life_;
    std::shared_ptr<ILuaFileReader> reader_;
    std::vector<std::string> searchPaths_;
};

// Runs `body` (returning the number of results) inside a lua_CFunction; a C++ exception thrown by it
// becomes a Lua error carrying its text, raised only after every C++ object of the body is gone.
// Lua errors raised inside the body pass through untouched: LuaJIT unwinds them as foreign exceptions,
// which only a catch (...) would stop, and a Lua error must never be swallowed.
template <class Body>
int LuaGuarded(lua_State* L, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        // The text is on the Lua stack before the handler ends, so nothing of C++ is left to free.
        const std::string message = DescribeException(e);
        luaL_where(L, 1);
        lua_pushlstring(L, message.data(), message.size());
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// Maps a module name as scripts write it ("Events.Event", "Main.lua") to the reader's form
// ("Events/Event", "Main").
std::string NormalizeModuleName(std::string_view name);

}  // namespace engine
