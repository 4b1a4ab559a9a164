#pragma once
// Publishing native classes to the scripts.
//
// Put the publication next to the class, in the class's own .cpp file (so that it is linked whenever
// the class is), and publish every public member under its own name:
//
//     #include "engine/script/LuaClass.h"
//
//     YARV_LUA_PUBLISH(Counter) {                       // runs once at start-up
//         engine::LuaClass<Counter>("YarvGame.Counter")  // dotted names make nested tables
//             .Base<CounterBase>()                       // single base; its members are inherited
//             .Constructor<>()                           // Counter.New()
//             .Constructor<int>()                        // Counter.New(5): overloads by argument types
//             .Method("Add", &Counter::Add)              // c:Add(1)
//             .Method("Add", &Counter::AddText)          // c:Add("2"): picked when the argument is a string
//             .Method("TryGet", &Counter::TryGet)        // bool TryGet(int, std::string& out) -> ok, text
//             .Method("OnChange", &Counter::OnChange)    // std::function<void(int)> from a Lua function
//             .Method("Twice", [](Counter& c) { return c.Value() * 2; })  // self first: an instance member
//             .Static("Create", &Counter::Create)        // Counter.Create(...)
//             .Property("value", &Counter::Value, &Counter::SetValue)  // c.value / c.value = 3
//             .Field("limit", &Counter::limit)           // a public data member, read and write
//             .StaticProperty("count", &Counter::Count)  // Counter.count (read-only: no setter)
//             .Constant("Max", 10);                      // Counter.Max
//     }
//     YARV_LUA_PUBLISH_ENUM(Mode) { engine::LuaEnum<Mode>("YarvGame.Mode").Value("A", Mode::A); }
//
// Every state made afterwards gets the class with LuaState::PublishClasses().
//
// Conversions. bool, numbers, enums (as numbers), std::string / std::string_view / const char*,
// std::vector<T> (array tables), std::map / std::unordered_map with string keys, glm vectors and
// quaternions and engine::Color (the scripts' Vector2/3/4, Quaternion and Color: LuaMath.h),
// LuaValue / LuaRef / LuaFunction / LuaTable (as they are),
// std::function<R(A...)> (from a Lua function: the native callback; an error in it is logged with its
// traceback and gives R's default), std::optional<T> (nil when empty), world handles such as
// engine::Handle<T> (as the object's handle; nil once destroyed). Any other class type is an object.
// Out arguments: a parameter declared as a non-const lvalue reference to a value type (`int&`,
// `std::string&`; a `T&` of an object class is a handle instead) is not read from the scripts; it comes
// back as an extra result after the return value.
// Overloads: tried in the order they were published; the first whose parameters accept the Lua
// values' types wins. When none does, they are tried again with numbers and numeric strings taken for
// each other. Missing trailing arguments are taken as nil.
//
// Objects. `T*` and `T&` of a class type travel as handles. A handle's liveness comes from, in order:
// the owning shared_ptr when Lua created the object (constructors, by-value results, shared_ptr
// results); a `ScriptLifeToken(const T*)` function found by argument-dependent lookup (engine::Object
// has one: its Handle) that returns either a std::weak_ptr which expires when the object is destroyed
// or a small trivially copyable token that converts to false from then on; std::enable_shared_from_this.
// Without any of these the pointer is taken as living as long as the scripts hold it, so publish
// untracked classes by value (results by value are owned copies) unless they outlive every state.
// Script callbacks (std::function from Lua, LuaPushArgument) get owned copies of objects passed by
// reference.
// A handle of a destroyed object reads as gone: IsNull(h) is true, tostring(h) is "null", native code
// receives it as nullptr, members raise "... of a destroyed object", and native results that would
// return it push nil. The same native object always comes back as the same Lua value while it lives.

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/common/Color.h"
#include "engine/log/Log.h"
#include "engine/script/LuaEvent.h"
#include "engine/script/LuaMath.h"
#include "engine/script/LuaState.h"

namespace engine {

// Thrown by conversions and dispatch; turned into a Lua error at the boundary.
class LuaArgumentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LuaClassInfo;
struct LuaOverload;

namespace lua_detail {
// A member call of a name with a single overload: that overload and the name's method
// (a LuaClassInfo::Method, for the general dispatch it falls back to).
using DirectCall = int (*)(lua_State* L, const LuaOverload* overload, const void* method);
// How many such names are published as C functions without upvalues; the others get a closure with
// the method as its upvalue, which calls the same.
inline constexpr size_t kDirectCallSlots = 4096;
}  // namespace lua_detail

// ---- run-time descriptions of published members ----

struct LuaOverload {
    bool isStatic = false;
    int luaArgs = 0;                      // Lua arguments taken (self not counted)
    const LuaClassInfo* owner = nullptr;  // the class that declared an instance member
    // Argument checks from stack index `base`; `self` is the instance (already cast to owner) or null.
    bool (*check)(lua_State* L, int base) = nullptr;
    std::function<int(lua_State* L, int base, void* self)> call;
    std::string signature;
    // The member as a C function of its own, for a name with this one overload: it takes the
    // arguments as they come, without the overload search, and leaves anything unusual (a derived
    // or destroyed object, other argument types, an error to report) to the general dispatch.
    // Its upvalue is the method (LuaClassInfo::Method); `target` holds the callable it calls.
    lua_CFunction direct = nullptr;
    // The same call given the overload and the method, for C functions without upvalues.
    lua_detail::DirectCall directCall = nullptr;
    std::shared_ptr<const void> target;
};

struct LuaProperty {
    bool isStatic = false;
    const LuaClassInfo* owner = nullptr;
    std::function<int(lua_State* L, void* self)> get;              // pushes one value
    std::function<void(lua_State* L, void* self, int index)> set;  // null when read-only
};

struct LuaClassInfo {
    std::string name;  // dotted publication name
    std::type_index type = typeid(void);
    const LuaClassInfo* base = nullptr;
    std::type_index baseType = typeid(void);
    void* (*toBase)(void*) = nullptr;
    std::vector<std::pair<std::string, std::vector<LuaOverload>>> methods;  // in publication order
    std::vector<std::pair<std::string, LuaProperty>> properties;
    std::vector<std::pair<std::string, LuaValue>> constants;
    bool isEnum = false;

    // Flattened with the bases, made once when the first state publishes.
    struct Method {
        std::string qualified;
        std::vector<const LuaOverload*> overloads;
        // The C function without upvalues the name is published as (a single overload's own call),
        // given when flattened; null: a closure with the method as its upvalue.
        lua_CFunction entry = nullptr;
    };
    std::map<std::string, Method> allMethods;
    std::unordered_map<std::string, const LuaProperty*> allProperties;
    bool flattened = false;

    bool DerivesFrom(const LuaClassInfo* other) const;
    // ptr (an object of this class) as a pointer of `target`, a base of this class.
    void* CastTo(void* ptr, const LuaClassInfo* target) const;
};

// What a handle userdata holds.
struct LuaObjectBox {
    void* ptr = nullptr;
    const LuaClassInfo* cls = nullptr;
    std::shared_ptr<void> owned;     // set when the scripts own the object
    std::weak_ptr<const void> life;  // tracked objects: expires with the object
    bool tracked = false;
    // Tracked by a small token instead (a world handle): alive while tokenAlive(token) says so.
    bool (*tokenAlive)(const void* token) = nullptr;
    alignas(8) unsigned char token[16] = {};

    bool Alive() const {
        if (!ptr) return false;
        if (!tracked) return true;
        return tokenAlive ? tokenAlive(token) : !life.expired();
    }
};

// How a pushed object's liveness is known; filled from the hooks below.
struct LuaLife {
    std::weak_ptr<const void> weak;
    bool tracked = false;
    bool (*tokenAlive)(const void*) = nullptr;
    alignas(8) unsigned char token[16] = {};
    bool Alive() const { return !tracked || (tokenAlive ? tokenAlive(token) : !weak.expired()); }
    bool SameAs(const LuaObjectBox& box) const;
};

class LuaClassRegistry {
public:
    static void Add(LuaClassInfo* info);
    static LuaClassInfo* Find(std::type_index type);
    static LuaClassInfo* FindByName(std::string_view name);
    // Called for every new state: metatable support shared by all classes.
    static void OpenState(lua_State* L);
    // Builds the class tables of every registered class in L.
    static void PublishAll(lua_State* L);
    // Runs registration callbacks queued by YARV_LUA_PUBLISH (done at most once per callback).
    static void RunPending();
    static void AddPending(void (*fn)());

    // Handle push and inspection.
    static void PushObject(lua_State* L, void* ptr, const LuaClassInfo* cls, std::shared_ptr<void> owned, LuaLife life);
    static LuaObjectBox* ToBox(lua_State* L, int index);  // nullptr when not a handle
};

namespace lua_detail {
// What a handle userdata holds in memory: the magic first, then the box.
inline constexpr uint32_t kBoxMagic = 0x59617276;
struct BoxMemory {
    uint32_t magic;
    LuaObjectBox box;
};

// LuaClassRegistry::ToBox, in line for the member calls.
inline LuaObjectBox* ToBoxFast(lua_State* L, int index) {
    // Full and light userdata give a pointer; only a full one has a length (a light one reads 0).
    void* p = lua_touserdata(L, index);
    if (!p || lua_objlen(L, index) != sizeof(BoxMemory)) return nullptr;
    auto* mem = static_cast<BoxMemory*>(p);
    return mem->magic == kBoxMagic ? &mem->box : nullptr;
}

// The general dispatch of a published name (overload search, lenient retry, error messages): of the
// method that is its upvalue, or of `method`.
int Dispatch(lua_State* L);
int DispatchMethod(lua_State* L, const LuaClassInfo::Method* method);

// LuaOverload::direct of every single-overload member: its directCall, with the method from the upvalue.
int DirectByUpvalue(lua_State* L);
}  // namespace lua_detail

// Set while the dispatcher retries the overloads leniently (no overload took the arguments as they
// are): then string parameters also take numbers and number parameters numeric strings, as the Lua
// library's own checks do.
inline thread_local bool gLuaLenientArgs = false;

// True for nil, none and handles of destroyed objects.
bool LuaIsNull(lua_State* L, int index);

// The Lua type names of arguments from `base` on, for error messages: "(number, string)".
std::string LuaArgTypes(lua_State* L, int base);

template <class T>
LuaClassInfo& LuaClassOf() {
    static LuaClassInfo info;
    return info;
}

// ---- liveness hooks ----

namespace lua_detail {

template <class T, class = void>
struct HasLifeToken : std::false_type {};
template <class T>
struct HasLifeToken<T, std::void_t<decltype(ScriptLifeToken(std::declval<const T*>()))>> : std::true_type {};

template <class T, class = void>
struct HasWeakFromThis : std::false_type {};
template <class T>
struct HasWeakFromThis<T, std::void_t<decltype(std::declval<T*>()->weak_from_this())>> : std::true_type {};

// A ScriptLifeToken that is a token of at most a pointer's size (a world handle): a value carrying the
// object and its token is small enough to be kept without an allocation of its own.
template <class T, class = void>
struct HasSmallLifeToken : std::false_type {};
template <class T>
struct HasSmallLifeToken<T, std::enable_if_t<HasLifeToken<T>::value>> {
    using Tok = decltype(ScriptLifeToken(std::declval<const T*>()));
    static constexpr bool value = !std::is_convertible_v<Tok, std::weak_ptr<const void>> &&
                                  std::is_trivially_copyable_v<Tok> && sizeof(Tok) <= sizeof(void*);
};

// Liveness of p: a ScriptLifeToken hook (a weak_ptr, or a small copyable token that converts to bool
// while the object lives, such as a world handle), else enable_shared_from_this, else untracked.
template <class T>
LuaLife LifeOf(T* p) {
    LuaLife life;
    if constexpr (HasLifeToken<T>::value) {
        auto token = ScriptLifeToken(static_cast<const T*>(p));
        using Tok = decltype(token);
        if constexpr (std::is_convertible_v<Tok, std::weak_ptr<const void>>) {
            life.weak = token;
        } else {
            static_assert(std::is_trivially_copyable_v<Tok> && sizeof(Tok) <= sizeof(life.token) && alignof(Tok) <= 8,
                          "ScriptLifeToken must give a weak_ptr or a small trivially copyable token");
            std::memcpy(life.token, &token, sizeof(Tok));
            life.tokenAlive = [](const void* t) -> bool {
                Tok copy;
                std::memcpy(&copy, t, sizeof(Tok));
                return static_cast<bool>(copy);
            };
        }
        life.tracked = true;
    } else if constexpr (HasWeakFromThis<T>::value) {
        auto w = p->weak_from_this();
        if (!w.expired()) {
            life.weak = w;
            life.tracked = true;
        }
    }
    return life;
}

// The class a pointer is published as: its dynamic class when that one is published.
template <class T>
std::pair<void*, const LuaClassInfo*> Resolve(T* p) {
    const LuaClassInfo* cls = &LuaClassOf<std::remove_cv_t<T>>();
    void* raw = const_cast<void*>(static_cast<const void*>(p));
    if constexpr (std::is_polymorphic_v<T>) {
        if (typeid(*p) != typeid(T)) {
            if (LuaClassInfo* dyn = LuaClassRegistry::Find(typeid(*p))) {
                return {const_cast<void*>(dynamic_cast<const void*>(p)), dyn};
            }
        }
    }
    return {raw, cls};
}

template <class T>
void PushPointer(lua_State* L, T* p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    LuaLife life = LifeOf(p);
    if (!life.Alive()) {
        lua_pushnil(L);
        return;
    }
    auto [raw, cls] = Resolve(p);
    LuaClassRegistry::PushObject(L, raw, cls, nullptr, std::move(life));
}

template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    auto [raw, cls] = Resolve(p.get());
    LuaLife life;
    life.weak = p;
    life.tracked = true;
    LuaClassRegistry::PushObject(
        L, raw, cls, std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_cv_t<T>>(p)), std::move(life));
}

// A live handle at `index` whose class is T or derives from it.
template <class T>
T* ToObject(lua_State* L, int index) {
    LuaObjectBox* box = LuaClassRegistry::ToBox(L, index);
    if (!box || !box->Alive()) return nullptr;
    const LuaClassInfo* want = &LuaClassOf<std::remove_cv_t<T>>();
    if (!box->cls->DerivesFrom(want)) return nullptr;
    return static_cast<T*>(box->cls->CastTo(box->ptr, want));
}

// Nil, a dead handle, or a handle of T (or derived).
template <class T>
bool IsObjectOrNil(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return true;
    LuaObjectBox* box = LuaClassRegistry::ToBox(L, index);
    if (!box) return false;
    return box->cls->DerivesFrom(&LuaClassOf<std::remove_cv_t<T>>());
}

template <class T>
bool IsLiveObject(lua_State* L, int index) {
    LuaObjectBox* box = LuaClassRegistry::ToBox(L, index);
    return box && box->Alive() && box->cls->DerivesFrom(&LuaClassOf<std::remove_cv_t<T>>());
}

}  // namespace lua_detail

namespace lua_detail {
template <class V>
void PushValue(lua_State* L, V&& v);
}  // namespace lua_detail

// ---- conversions ----

// LuaStack<T>: Push(L, value), Check(L, index) (accepts the Lua value for overload choice), Get(L, index).
// The primary template handles object handles of class types.
template <class T, class Enable = void>
struct LuaStack {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static constexpr bool kObject = true;
    static void Push(lua_State* L, const T& v) { lua_detail::PushShared(L, std::make_shared<T>(v)); }
    static void Push(lua_State* L, T&& v) { lua_detail::PushShared(L, std::make_shared<T>(std::move(v))); }
    static bool Check(lua_State* L, int i) { return lua_detail::IsLiveObject<T>(L, i); }
};

template <>
struct LuaStack<bool> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool Check(lua_State* L, int i) { return lua_isboolean(L, i) || lua_isnoneornil(L, i); }
    static bool Get(lua_State* L, int i) { return lua_toboolean(L, i) != 0; }
};

template <class T>
struct LuaStack<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool Check(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TNUMBER || (gLuaLenientArgs && lua_isnumber(L, i));
    }
    static T Get(lua_State* L, int i) { return FromNumber(lua_tonumber(L, i)); }
    static T FromNumber(lua_Number n) {
        if constexpr (std::is_integral_v<T>) {
            if (std::isnan(n)) throw LuaArgumentError("number expected, got NaN");
            // Beyond the type's range the number is not this argument.
            if (n < static_cast<lua_Number>(std::numeric_limits<T>::min()) ||
                n >= static_cast<lua_Number>(std::numeric_limits<T>::max()) + 1.0) {
                throw LuaArgumentError("number out of range");
            }
            return static_cast<T>(n);
        } else {
            return static_cast<T>(n);
        }
    }
};

template <class T>
struct LuaStack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static constexpr bool kObject = false;
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(static_cast<U>(v))); }
    static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T Get(lua_State* L, int i) { return static_cast<T>(LuaStack<U>::Get(L, i)); }
};

template <>
struct LuaStack<std::string> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool Check(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TSTRING || (gLuaLenientArgs && lua_type(L, i) == LUA_TNUMBER);
    }
    static std::string Get(lua_State* L, int i) {
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return s ? std::string(s, n) : std::string();
    }
};

template <>
struct LuaStack<std::string_view> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool Check(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TSTRING || (gLuaLenientArgs && lua_type(L, i) == LUA_TNUMBER);
    }
    static std::string_view Get(lua_State* L, int i) {
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return s ? std::string_view(s, n) : std::string_view();
    }
};

template <>
struct LuaStack<const char*> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const char* v) {
        if (v) {
            lua_pushstring(L, v);
        } else {
            lua_pushnil(L);
        }
    }
    static bool Check(lua_State* L, int i) {
        return lua_type(L, i) == LUA_TSTRING || lua_isnoneornil(L, i) ||
               (gLuaLenientArgs && lua_type(L, i) == LUA_TNUMBER);
    }
    static const char* Get(lua_State* L, int i) { return lua_tostring(L, i); }
};

template <>
struct LuaStack<LuaValue> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const LuaValue& v) { v.Push(L); }
    static bool Check(lua_State*, int) { return true; }
    static LuaValue Get(lua_State* L, int i) { return LuaValue::FromStack(L, i); }
};

template <>
struct LuaStack<LuaRef> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
    static bool Check(lua_State*, int) { return true; }
    static LuaRef Get(lua_State* L, int i) { return LuaRef::At(L, i); }
};

template <>
struct LuaStack<LuaFunction> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const LuaFunction& v) { v.Push(L); }
    static bool Check(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnoneornil(L, i); }
    static LuaFunction Get(lua_State* L, int i) { return LuaFunction(LuaRef::At(L, i)); }
};

template <>
struct LuaStack<LuaTable> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
    static bool Check(lua_State* L, int i) { return lua_istable(L, i) || lua_isnoneornil(L, i); }
    static LuaTable Get(lua_State* L, int i) { return LuaTable(LuaRef::At(L, i)); }
};

template <class T>
struct LuaStack<T*, std::enable_if_t<std::is_class_v<T>>> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, T* p) { lua_detail::PushPointer(L, p); }
    static bool Check(lua_State* L, int i) { return lua_detail::IsObjectOrNil<T>(L, i); }
    static T* Get(lua_State* L, int i) { return lua_detail::ToObject<T>(L, i); }
};

namespace lua_detail {
// Weak handles of the world (anything with T* Get() const, made from a T*) travel as object handles.
template <class H, class = void>
struct IsHandleLike : std::false_type {};
template <class H>
struct IsHandleLike<H, std::void_t<decltype(std::declval<const H&>().Get())>>
    : std::bool_constant<std::is_pointer_v<decltype(std::declval<const H&>().Get())> &&
                         std::is_class_v<std::remove_pointer_t<decltype(std::declval<const H&>().Get())>> &&
                         std::is_constructible_v<H, decltype(std::declval<const H&>().Get())>> {};
}  // namespace lua_detail

template <class H>
struct LuaStack<H, std::enable_if_t<lua_detail::IsHandleLike<H>::value>> {
    using T = std::remove_pointer_t<decltype(std::declval<const H&>().Get())>;
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const H& h) { lua_detail::PushPointer(L, h.Get()); }
    static bool Check(lua_State* L, int i) { return lua_detail::IsObjectOrNil<T>(L, i); }
    static H Get(lua_State* L, int i) { return H(lua_detail::ToObject<T>(L, i)); }
};

template <class T>
struct LuaStack<std::shared_ptr<T>> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const std::shared_ptr<T>& p) { lua_detail::PushShared(L, p); }
    static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i); }
    static std::shared_ptr<T> Get(lua_State*, int) { return nullptr; }
};

template <class T>
struct LuaStack<std::optional<T>> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) {
            // The optional is usually a call's temporary: an object is handed over as a copy the script owns,
            // never as a pointer into it.
            lua_detail::PushValue<T>(L, T(*v));
        } else {
            lua_pushnil(L);
        }
    }
    static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || LuaStack<T>::Check(L, i); }
    static std::optional<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return LuaStack<T>::Get(L, i);
    }
};

template <class T>
struct LuaStack<std::vector<T>> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t k = 0; k < v.size(); ++k) {
            if constexpr (std::is_same_v<T, bool>) {
                lua_pushboolean(L, v[k]);
            } else {
                LuaStack<T>::Push(L, v[k]);
            }
            lua_rawseti(L, -2, static_cast<int>(k + 1));
        }
    }
    static bool Check(lua_State* L, int i) { return lua_istable(L, i) || lua_isnoneornil(L, i); }
    static std::vector<T> Get(lua_State* L, int i) {
        std::vector<T> out;
        if (!lua_istable(L, i)) return out;
        int n = static_cast<int>(lua_objlen(L, i));
        out.reserve(static_cast<size_t>(n));
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, i, k);
            if (!LuaStack<T>::Check(L, lua_gettop(L))) {
                lua_pop(L, 1);
                throw LuaArgumentError("array element " + std::to_string(k) + " has the wrong type");
            }
            if constexpr (LuaStack<T>::kObject) {
                T* p = lua_detail::ToObject<T>(L, -1);
                lua_pop(L, 1);
                out.push_back(*p);
            } else {
                out.push_back(LuaStack<T>::Get(L, lua_gettop(L)));
                lua_pop(L, 1);
            }
        }
        return out;
    }
};

// Results of a script call go back as an array table, as std::vector<LuaValue> does.
template <>
struct LuaStack<LuaResults> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const LuaResults& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t k = 0; k < v.size(); ++k) {
            v[k].Push(L);
            lua_rawseti(L, -2, static_cast<int>(k + 1));
        }
    }
    static bool Check(lua_State* L, int i) { return lua_istable(L, i) || lua_isnoneornil(L, i); }
    static LuaResults Get(lua_State* L, int i) { return LuaResults(LuaStack<std::vector<LuaValue>>::Get(L, i)); }
};

// Maps by text (records) or by whole number (ids, levels): tables with keys of that kind; entries of
// another key kind are skipped when read.
template <class M>
struct LuaKeyedMapStack {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static constexpr bool kObject = false;
    static constexpr int kKeyType = std::is_same_v<K, std::string> ? LUA_TSTRING : LUA_TNUMBER;
    static void PushKey(lua_State* L, const K& k) {
        if constexpr (std::is_same_v<K, std::string>)
            lua_pushlstring(L, k.data(), k.size());
        else
            lua_pushinteger(L, k);
    }
    static K GetKey(lua_State* L, int i) {
        if constexpr (std::is_same_v<K, std::string>)
            return LuaStack<std::string>::Get(L, i);
        else
            return static_cast<K>(lua_tointeger(L, i));
    }
    static void Push(lua_State* L, const M& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            PushKey(L, k);
            LuaStack<V>::Push(L, v);
            lua_rawset(L, -3);
        }
    }
    static bool Check(lua_State* L, int i) { return lua_istable(L, i) || lua_isnoneornil(L, i); }
    static M Get(lua_State* L, int i) {
        M out;
        if (!lua_istable(L, i)) return out;
        int t = i > 0 ? i : lua_gettop(L) + i + 1;
        lua_pushnil(L);
        while (lua_next(L, t) != 0) {
            if (lua_type(L, -2) == kKeyType && LuaStack<V>::Check(L, lua_gettop(L))) {
                if constexpr (!LuaStack<V>::kObject) {
                    out.emplace(GetKey(L, -2), LuaStack<V>::Get(L, lua_gettop(L)));
                }
            }
            lua_pop(L, 1);
        }
        return out;
    }
};

template <class V>
struct LuaStack<std::map<std::string, V>> : LuaKeyedMapStack<std::map<std::string, V>> {};
template <class V>
struct LuaStack<std::unordered_map<std::string, V>> : LuaKeyedMapStack<std::unordered_map<std::string, V>> {};
template <class V>
struct LuaStack<std::map<int32_t, V>> : LuaKeyedMapStack<std::map<int32_t, V>> {};

// glm vectors and quaternions and engine colours: the scripts' value types (LuaMath.h), tables with
// x, y, z, w (r, g, b, a) fields and their type's operators. Any table with those fields is taken, so
// scripts may hand in plain ones; a missing field reads as 0. Integer vectors go as plain tables.
template <class V, int N, int Kind = -1>
struct LuaGlmStack {
    static constexpr bool kObject = false;
    static constexpr const char* kNames[4] = {"x", "y", "z", "w"};
    static void Push(lua_State* L, const V& v) {
        lua_createtable(L, 0, N);
        for (int k = 0; k < N; ++k) {
            lua_pushnumber(L, static_cast<lua_Number>(v[k]));
            lua_setfield(L, -2, kNames[k]);
        }
        if constexpr (Kind >= 0) LuaSetMathMeta(L, static_cast<LuaMathKind>(Kind));
    }
    static bool Check(lua_State* L, int i) { return lua_istable(L, i); }
    static V Get(lua_State* L, int i) {
        V v{};
        for (int k = 0; k < N; ++k) {
            lua_getfield(L, i, kNames[k]);
            v[k] = static_cast<typename V::value_type>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        return v;
    }
};
template <>
struct LuaStack<glm::vec2> : LuaGlmStack<glm::vec2, 2, static_cast<int>(LuaMathKind::Vector2)> {};
template <>
struct LuaStack<glm::vec3> : LuaGlmStack<glm::vec3, 3, static_cast<int>(LuaMathKind::Vector3)> {};
template <>
struct LuaStack<glm::vec4> : LuaGlmStack<glm::vec4, 4, static_cast<int>(LuaMathKind::Vector4)> {};
template <>
struct LuaStack<glm::ivec2> : LuaGlmStack<glm::ivec2, 2> {};
template <>
struct LuaStack<glm::ivec3> : LuaGlmStack<glm::ivec3, 3> {};
template <>
struct LuaStack<glm::quat> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const glm::quat& q) {
        const double c[4] = {q.x, q.y, q.z, q.w};
        LuaPushMath(L, LuaMathKind::Quaternion, c);
    }
    static bool Check(lua_State* L, int i) { return lua_istable(L, i); }
    static glm::quat Get(lua_State* L, int i) {
        glm::vec4 c = LuaStack<glm::vec4>::Get(L, i);
        return glm::quat(c.w, c.x, c.y, c.z);
    }
};
template <>
struct LuaStack<Color> {
    static constexpr bool kObject = false;
    static constexpr const char* kNames[4] = {"r", "g", "b", "a"};
    static void Push(lua_State* L, const Color& c) {
        const double v[4] = {c.r, c.g, c.b, c.a};
        LuaPushMath(L, LuaMathKind::Color, v);
    }
    static bool Check(lua_State* L, int i) { return lua_istable(L, i); }
    static Color Get(lua_State* L, int i) {
        Color c;
        for (int k = 0; k < 4; ++k) {
            lua_getfield(L, i, kNames[k]);
            c[k] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        return c;
    }
};

// Native callbacks made from Lua functions (the delegate factory). The callback holds a reference
// that dies with the state: after a logout it does nothing and gives R's default.
// A native callback given to the scripts (an argument of a script function, a property) is a Lua
// function of its own that calls it; an empty one is nil.
template <class R, class... A>
struct LuaStack<std::function<R(A...)>> {
    static constexpr bool kObject = false;
    static void Push(lua_State* L, const std::function<R(A...)>& f) {
        using Fn = std::function<R(A...)>;
        if (!f) {
            lua_pushnil(L);
            return;
        }
        new (lua_newuserdata(L, sizeof(Fn))) Fn(f);
        lua_createtable(L, 0, 1);
        lua_pushcfunction(L, &FreeNative);
        lua_setfield(L, -2, "__gc");
        lua_setmetatable(L, -2);
        lua_pushcclosure(L, &CallNative, 1);
    }
    static bool Check(lua_State* L, int i) { return lua_isfunction(L, i) || lua_isnoneornil(L, i); }
    static std::function<R(A...)> Get(lua_State* L, int i) {
        if (!lua_isfunction(L, i)) return nullptr;
        LuaFunction fn(LuaRef::At(L, i));
        return [fn = std::move(fn)](A... args) -> R {
            lua_State* S = fn.StateForCall();
            if (!S) return R();
            LuaCallScope scope(S);
            int base = lua_gettop(S);
            fn.Push(S);
            (PushArg<A>(S, args), ...);
            std::string error;
            if (!LuaState::PCall(S, static_cast<int>(sizeof...(A)), 1, &error)) {
                Log::Exception(error);
                lua_settop(S, base);
                return R();
            }
            if constexpr (std::is_void_v<R>) {
                lua_settop(S, base);
            } else {
                R r{};
                using RB = std::remove_cvref_t<R>;
                if (LuaStack<RB>::Check(S, -1)) {
                    if constexpr (!LuaStack<RB>::kObject) r = LuaStack<RB>::Get(S, -1);
                }
                lua_settop(S, base);
                return r;
            }
        };
    }

private:
    // Objects passed by reference are copied: the scripts may keep what they are given.
    template <class P>
    static void PushArg(lua_State* S, P& v) {
        LuaStack<std::remove_cvref_t<P>>::Push(S, v);
    }

    static int CallNative(lua_State* L) {
        const auto& fn = *static_cast<const std::function<R(A...)>*>(lua_touserdata(L, lua_upvalueindex(1)));
        return LuaGuarded(L, [&]() -> int { return InvokeNative(L, fn, std::index_sequence_for<A...>{}); });
    }
    template <std::size_t... I>
    static int InvokeNative(lua_State* L, const std::function<R(A...)>& fn, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            fn(ArgAt<A>(L, static_cast<int>(I) + 1)...);
            return 0;
        } else {
            lua_detail::PushValue<R>(L, fn(ArgAt<A>(L, static_cast<int>(I) + 1)...));
            return 1;
        }
    }
    template <class P>
    static decltype(auto) ArgAt(lua_State* L, int i) {
        using B = std::remove_cvref_t<P>;
        if constexpr (LuaStack<B>::kObject) {
            B* p = lua_detail::ToObject<B>(L, i);
            if (!p) throw LuaArgumentError("object expected, got nil or a destroyed object");
            return static_cast<B&>(*p);
        } else {
            if (!LuaStack<B>::Check(L, i))
                throw LuaArgumentError("argument " + std::to_string(i) + " has the wrong type");
            return LuaStack<B>::Get(L, i);
        }
    }
    static int FreeNative(lua_State* L) {
        static_cast<std::function<R(A...)>*>(lua_touserdata(L, 1))->~function();
        return 0;
    }
};

// ---- function adaptation ----

namespace lua_detail {

template <class P>
using Bare = std::remove_cvref_t<P>;

// Out arguments: non-const lvalue references of value types (objects by reference are handles).
template <class P>
constexpr bool kIsOut =
    std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> && !LuaStack<Bare<P>>::kObject;

// Object parameters (T& / const T& / T by value of a handle class) are read as pointers.
template <class P>
constexpr bool kIsObjectRef = !kIsOut<P> && !std::is_pointer_v<Bare<P>> && LuaStack<Bare<P>>::kObject;

template <class P>
bool CheckArg(lua_State* L, int i) {
    if constexpr (kIsOut<P>) {
        return true;
    } else {
        return LuaStack<Bare<P>>::Check(L, i);
    }
}

template <class P>
struct ArgStore {
    using B = Bare<P>;
    using Stored = std::conditional_t<kIsObjectRef<P>, B*, B>;
    Stored value{};
    void Load(lua_State* L, int i) {
        if constexpr (kIsOut<P>) {
            (void)L;
            (void)i;
        } else if constexpr (kIsObjectRef<P>) {
            value = ToObject<B>(L, i);
            if (!value) throw LuaArgumentError("object expected, got nil or a destroyed object");
        } else {
            value = LuaStack<B>::Get(L, i);
        }
    }
    decltype(auto) Pass() {
        if constexpr (kIsObjectRef<P>) {
            if constexpr (std::is_rvalue_reference_v<P>) {
                return std::move(*value);
            } else {
                return static_cast<P>(*value);
            }
        } else if constexpr (kIsOut<P>) {
            return static_cast<B&>(value);
        } else if constexpr (std::is_rvalue_reference_v<P>) {
            return std::move(value);
        } else {
            return static_cast<const B&>(value);
        }
    }
    // The member-call path, in two passes as the general dispatch has them (every argument is
    // checked before any is read). Accept: false when the Lua value does not fit; numbers take
    // numeric strings too (what the retry of the general dispatch would accept for a single overload).
    bool Accept(lua_State* L, int i) {
        if constexpr (kIsOut<P>) {
            (void)L;
            (void)i;
            return true;
        } else if constexpr (kIsObjectRef<P>) {
            value = ToObject<B>(L, i);
            return value != nullptr;
        } else if constexpr (std::is_arithmetic_v<B> && !std::is_same_v<B, bool>) {
            number = lua_tonumber(L, i);
            // Zero is also what a value that is no number reads as: only then is the type asked.
            return number != 0 || lua_isnumber(L, i);
        } else {
            return LuaStack<B>::Check(L, i);
        }
    }
    void Finish(lua_State* L, int i) {
        if constexpr (kIsOut<P> || kIsObjectRef<P>) {
            (void)L;
            (void)i;
        } else if constexpr (std::is_arithmetic_v<B> && !std::is_same_v<B, bool>) {
            (void)L;
            (void)i;
            value = LuaStack<B>::FromNumber(number);
        } else {
            value = LuaStack<B>::Get(L, i);
        }
    }
    lua_Number number = 0;

    int PushOut(lua_State* L) {
        if constexpr (kIsOut<P>) {
            LuaStack<B>::Push(L, value);
            return 1;
        } else {
            (void)L;
            return 0;
        }
    }
};

template <class... P>
constexpr std::array<int, sizeof...(P) + 1> LuaPositions() {
    std::array<int, sizeof...(P) + 1> pos{};
    bool out[] = {kIsOut<P>..., false};
    int k = 0;
    for (size_t i = 0; i < sizeof...(P); ++i) {
        pos[i] = out[i] ? -1 : k++;
    }
    pos[sizeof...(P)] = k;  // number of Lua arguments
    return pos;
}

template <class R>
int PushResult(lua_State* L, R&& r) {
    using B = Bare<R>;
    if constexpr (std::is_lvalue_reference_v<R> && LuaStack<B>::kObject) {
        PushPointer(L, &r);
    } else if constexpr (std::is_pointer_v<B> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<B>>, char>) {
        LuaStack<const char*>::Push(L, r);
    } else {
        LuaStack<B>::Push(L, std::forward<R>(r));
    }
    return 1;
}

// Calls fn(self-args..., params...) with the parameters read from the stack at `base`.
template <class R, class... P, class Fn, std::size_t... I>
int InvokeImpl(lua_State* L, int base, Fn&& fn, std::index_sequence<I...>) {
    [[maybe_unused]] constexpr auto pos = LuaPositions<P...>();
    (void)base;
    std::tuple<ArgStore<P>...> args;
    ((pos[I] >= 0 ? std::get<I>(args).Load(L, base + pos[I]) : void()), ...);
    int n = 0;
    if constexpr (std::is_void_v<R>) {
        fn(std::get<I>(args).Pass()...);
    } else {
        n += PushResult<R>(L, fn(std::get<I>(args).Pass()...));
    }
    ((n += std::get<I>(args).PushOut(L)), ...);
    return n;
}

// InvokeImpl for the member-call path: -1 (nothing pushed, nothing called) when the arguments do not fit.
template <class R, class... P, class Fn, std::size_t... I>
int InvokeDirect(lua_State* L, int base, Fn&& fn, std::index_sequence<I...>) {
    constexpr auto pos = LuaPositions<P...>();
    if (lua_gettop(L) - base + 1 > pos[sizeof...(P)]) return -1;
    std::tuple<ArgStore<P>...> args;
    if (!((pos[I] < 0 || std::get<I>(args).Accept(L, base + pos[I])) && ...)) return -1;
    ((pos[I] >= 0 ? std::get<I>(args).Finish(L, base + pos[I]) : void()), ...);
    int n = 0;
    if constexpr (std::is_void_v<R>) {
        fn(std::get<I>(args).Pass()...);
    } else {
        n += PushResult<R>(L, fn(std::get<I>(args).Pass()...));
    }
    ((n += std::get<I>(args).PushOut(L)), ...);
    return n;
}

// The handle a member call last took as its object, while not yet finalized: a script calling members of
// one object in a row is then spared asking the handle's size every call. Its finalizer forgets it
// before its memory can be given to anything else.
inline std::atomic<const void*> gLastSelf{nullptr};

// The object at index 1 for an instance member of `owner`, or nullptr (not a live handle of it).
inline void* DirectSelf(lua_State* L, const LuaClassInfo* owner) {
    void* p = lua_touserdata(L, 1);
    LuaObjectBox* box = nullptr;
    if (p && p == gLastSelf.load(std::memory_order_relaxed)) {
        box = &static_cast<BoxMemory*>(p)->box;
        if (!box->Alive()) return nullptr;
    } else {
        box = ToBoxFast(L, 1);
        if (!box || !box->Alive()) return nullptr;
        gLastSelf.store(p, std::memory_order_relaxed);
    }
    if (box->cls == owner) return box->ptr;
    if (!box->cls->DerivesFrom(owner)) return nullptr;
    return box->cls->CastTo(box->ptr, owner);
}

template <class... P, std::size_t... I>
bool CheckImpl(lua_State* L, int base, std::index_sequence<I...>) {
    constexpr auto pos = LuaPositions<P...>();
    int top = lua_gettop(L);
    if (top - base + 1 > pos[sizeof...(P)]) return false;
    return ((pos[I] < 0 || CheckArg<P>(L, base + pos[I])) && ...);
}

template <class... P>
bool Check(lua_State* L, int base) {
    return CheckImpl<P...>(L, base, std::index_sequence_for<P...>{});
}

template <class... P>
std::string Signature() {
    std::string s = "(";
    bool first = true;
    ((s += (first ? "" : ", "), s += typeid(P).name(), first = false), ...);
    return s + ")";
}

// Function traits for free functions, function pointers and lambdas.
template <class F>
struct Traits : Traits<decltype(&F::operator())> {};
template <class R, class... P>
struct Traits<R (*)(P...)> {
    using Ret = R;
    using Args = std::tuple<P...>;
};
template <class R, class... P>
struct Traits<R(P...)> : Traits<R (*)(P...)> {};
template <class C, class R, class... P>
struct Traits<R (C::*)(P...) const> : Traits<R (*)(P...)> {};
template <class C, class R, class... P>
struct Traits<R (C::*)(P...)> : Traits<R (*)(P...)> {};
template <class C, class R, class... P>
struct Traits<R (C::*)(P...) const noexcept> : Traits<R (*)(P...)> {};
template <class C, class R, class... P>
struct Traits<R (C::*)(P...) noexcept> : Traits<R (*)(P...)> {};
template <class R, class... P>
struct Traits<R (*)(P...) noexcept> : Traits<R (*)(P...)> {};

template <class Fn, class R, class Tuple>
struct Callable;
template <class Fn, class R, class... P>
struct Callable<Fn, R, std::tuple<P...>> {
    static LuaOverload Make(Fn fn, bool isStatic, const LuaClassInfo* owner) {
        LuaOverload o;
        o.isStatic = isStatic;
        o.owner = owner;
        o.luaArgs = LuaPositions<P...>()[sizeof...(P)];
        o.check = &Check<P...>;
        o.signature = Signature<P...>();
        o.call = [fn](lua_State* L, int base, void*) -> int {
            return InvokeImpl<R, P...>(L, base, fn, std::index_sequence_for<P...>{});
        };
        o.target = std::make_shared<const Fn>(fn);
        o.direct = &DirectByUpvalue;
        o.directCall = &Direct;
        return o;
    }
    static int Direct(lua_State* L, const LuaOverload* o, const void* method);
};

// Instance members given as lambdas or free functions whose first parameter is the object.
template <class T, class Fn, class R, class Tuple>
struct SelfCallable;
template <class T, class Fn, class R, class S, class... P>
struct SelfCallable<T, Fn, R, std::tuple<S, P...>> {
    static_assert(std::is_same_v<Bare<S>, T> || std::is_same_v<Bare<S>, T*> ||
                      std::is_base_of_v<std::remove_pointer_t<Bare<S>>, T>,
                  "the first parameter of an instance member must be the object (T& or T*)");
    static LuaOverload Make(Fn fn, const LuaClassInfo* owner) {
        LuaOverload o;
        o.isStatic = false;
        o.owner = owner;
        o.luaArgs = LuaPositions<P...>()[sizeof...(P)];
        o.check = &Check<P...>;
        o.signature = Signature<P...>();
        o.call = [fn](lua_State* L, int base, void* self) -> int {
            T* obj = static_cast<T*>(self);
            auto bound = [&](auto&&... a) -> decltype(auto) {
                if constexpr (std::is_pointer_v<Bare<S>>) {
                    return fn(obj, std::forward<decltype(a)>(a)...);
                } else {
                    return fn(*obj, std::forward<decltype(a)>(a)...);
                }
            };
            return InvokeImpl<R, P...>(L, base, bound, std::index_sequence_for<P...>{});
        };
        o.target = std::make_shared<const Fn>(fn);
        o.direct = &DirectByUpvalue;
        o.directCall = &Direct;
        return o;
    }
    static int Direct(lua_State* L, const LuaOverload* o, const void* method);
};

template <class T, class M>
struct MemberCallable;
template <class T, class C, class R, class... P>
struct MemberCallable<T, R (C::*)(P...)> {
    using M = R (C::*)(P...);
    static LuaOverload Make(M m, const LuaClassInfo* owner) {
        auto fn = [m](T& self, P... a) -> R { return (self.*m)(std::forward<P>(a)...); };
        return SelfCallable<T, decltype(fn), R, std::tuple<T&, P...>>::Make(fn, owner);
    }
};
template <class T, class C, class R, class... P>
struct MemberCallable<T, R (C::*)(P...) const> {
    using M = R (C::*)(P...) const;
    static LuaOverload Make(M m, const LuaClassInfo* owner) {
        auto fn = [m](T& self, P... a) -> R { return (self.*m)(std::forward<P>(a)...); };
        return SelfCallable<T, decltype(fn), R, std::tuple<T&, P...>>::Make(fn, owner);
    }
};
template <class T, class C, class R, class... P>
struct MemberCallable<T, R (C::*)(P...) noexcept> : MemberCallable<T, R (C::*)(P...)> {};
template <class T, class C, class R, class... P>
struct MemberCallable<T, R (C::*)(P...) const noexcept> : MemberCallable<T, R (C::*)(P...) const> {};

template <class Fn, class R, class... P>
int Callable<Fn, R, std::tuple<P...>>::Direct(lua_State* L, const LuaOverload* o, const void* method) {
    const Fn& fn = *static_cast<const Fn*>(o->target.get());
    int n = LuaGuarded(L, [&]() -> int { return InvokeDirect<R, P...>(L, 1, fn, std::index_sequence_for<P...>{}); });
    return n >= 0 ? n : DispatchMethod(L, static_cast<const LuaClassInfo::Method*>(method));
}

template <class T, class Fn, class R, class S, class... P>
int SelfCallable<T, Fn, R, std::tuple<S, P...>>::Direct(lua_State* L, const LuaOverload* o, const void* method) {
    T* obj = static_cast<T*>(DirectSelf(L, o->owner));
    if (!obj) return DispatchMethod(L, static_cast<const LuaClassInfo::Method*>(method));
    const Fn& fn = *static_cast<const Fn*>(o->target.get());
    int n = LuaGuarded(L, [&]() -> int {
        auto bound = [&](auto&&... a) -> decltype(auto) {
            if constexpr (std::is_pointer_v<Bare<S>>) {
                return fn(obj, std::forward<decltype(a)>(a)...);
            } else {
                return fn(*obj, std::forward<decltype(a)>(a)...);
            }
        };
        return InvokeDirect<R, P...>(L, 2, bound, std::index_sequence_for<P...>{});
    });
    return n >= 0 ? n : DispatchMethod(L, static_cast<const LuaClassInfo::Method*>(method));
}

template <class V>
void PushValue(lua_State* L, V&& v) {
    PushResult<V>(L, std::forward<V>(v));
}

template <class V>
Bare<V> ReadValue(lua_State* L, int index, const std::string& what) {
    using B = Bare<V>;
    if (!LuaStack<B>::Check(L, index)) {
        gLuaLenientArgs = true;
        bool lenient = LuaStack<B>::Check(L, index);
        gLuaLenientArgs = false;
        if (!lenient) throw LuaArgumentError("wrong type for " + what + ": " + luaL_typename(L, index));
    }
    if constexpr (std::is_pointer_v<B> || !LuaStack<B>::kObject) {
        return LuaStack<B>::Get(L, index);
    } else {
        return *ToObject<B>(L, index);
    }
}

}  // namespace lua_detail

// ---- the publication DSL ----

template <class T>
class LuaClass {
public:
    explicit LuaClass(std::string name) : info_(LuaClassOf<T>()) {
        info_.name = std::move(name);
        info_.type = typeid(T);
        LuaClassRegistry::Add(&info_);
    }

    template <class B>
    LuaClass& Base() {
        static_assert(std::is_base_of_v<B, T>, "Base<B>() needs B to be a base of the class");
        info_.base = &LuaClassOf<B>();
        info_.baseType = typeid(B);
        info_.toBase = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        return *this;
    }

    // T.New(args...): the scripts own the object made.
    template <class... A>
    LuaClass& Constructor() {
        auto fn = [](A... a) {
            // An aggregate (a plain record of values) is built with braces: not every compiler of the tree
            // builds one from parentheses.
            if constexpr (sizeof...(A) == 0 || std::is_constructible_v<T, A...>)
                return std::make_shared<T>(std::forward<A>(a)...);
            else
                return std::make_shared<T>(T{std::forward<A>(a)...});
        };
        Add("New", lua_detail::Callable<decltype(fn), std::shared_ptr<T>, std::tuple<A...>>::Make(fn, true, &info_));
        return *this;
    }

    // A member function pointer, or a callable whose first parameter is the object (T& or T*).
    template <class F>
    LuaClass& Method(const std::string& name, F f) {
        if constexpr (std::is_member_function_pointer_v<F>) {
            Add(name, lua_detail::MemberCallable<T, F>::Make(f, &info_));
        } else {
            using Tr = lua_detail::Traits<std::remove_pointer_t<F>>;
            Add(name, lua_detail::SelfCallable<T, F, typename Tr::Ret, typename Tr::Args>::Make(f, &info_));
        }
        return *this;
    }

    // A static member: any function or callable.
    template <class F>
    LuaClass& Static(const std::string& name, F f) {
        using Tr = lua_detail::Traits<std::remove_pointer_t<F>>;
        Add(name, lua_detail::Callable<F, typename Tr::Ret, typename Tr::Args>::Make(f, true, &info_));
        return *this;
    }

    // Getter: member function pointer or callable(T&); setter likewise (or nullptr for read-only).
    template <class G, class S = std::nullptr_t>
    LuaClass& Property(const std::string& name, G getter, S setter = nullptr) {
        LuaProperty p;
        p.owner = &info_;
        p.get = [getter](lua_State* L, void* self) -> int {
            T& obj = *static_cast<T*>(self);
            if constexpr (std::is_member_function_pointer_v<G>) {
                using R = typename lua_detail::Traits<G>::Ret;
                lua_detail::PushValue<R>(L, (obj.*getter)());
            } else {
                using R = typename lua_detail::Traits<G>::Ret;
                lua_detail::PushValue<R>(L, getter(obj));
            }
            return 1;
        };
        if constexpr (!std::is_same_v<S, std::nullptr_t>) {
            std::string what = info_.name + "." + name;
            p.set = [setter, what](lua_State* L, void* self, int index) {
                T& obj = *static_cast<T*>(self);
                using Args = typename lua_detail::Traits<S>::Args;
                if constexpr (std::is_member_function_pointer_v<S>) {
                    using V = std::tuple_element_t<0, Args>;
                    (obj.*setter)(lua_detail::ReadValue<V>(L, index, what));
                } else {
                    using V = std::tuple_element_t<1, Args>;
                    setter(obj, lua_detail::ReadValue<V>(L, index, what));
                }
            };
        }
        info_.properties.emplace_back(name, std::move(p));
        return *this;
    }

    // A public data member, readable and writable (read-only when const).
    template <class V, class C>
    LuaClass& Field(const std::string& name, V C::*member) {
        LuaProperty p;
        p.owner = &info_;
        p.get = [member](lua_State* L, void* self) -> int {
            T& obj = *static_cast<T*>(self);
            lua_detail::PushValue<V&>(L, obj.*member);
            return 1;
        };
        if constexpr (!std::is_const_v<V>) {
            std::string what = info_.name + "." + name;
            p.set = [member, what](lua_State* L, void* self, int index) {
                T& obj = *static_cast<T*>(self);
                obj.*member = lua_detail::ReadValue<V>(L, index, what);
            };
        }
        info_.properties.emplace_back(name, std::move(p));
        return *this;
    }

    // Getter: callable() or a pointer to a static variable; setter: callable(V) or nullptr.
    template <class G, class S = std::nullptr_t>
    LuaClass& StaticProperty(const std::string& name, G getter, S setter = nullptr) {
        LuaProperty p;
        p.isStatic = true;
        p.owner = &info_;
        if constexpr (std::is_pointer_v<G> && !std::is_function_v<std::remove_pointer_t<G>>) {
            using V = std::remove_pointer_t<G>;
            p.get = [getter](lua_State* L, void*) -> int {
                lua_detail::PushValue<V&>(L, *getter);
                return 1;
            };
            if constexpr (!std::is_const_v<V>) {
                std::string what = info_.name + "." + name;
                p.set = [getter, what](lua_State* L, void*, int index) {
                    *getter = lua_detail::ReadValue<V>(L, index, what);
                };
            }
        } else {
            p.get = [getter](lua_State* L, void*) -> int {
                using R = typename lua_detail::Traits<std::remove_pointer_t<G>>::Ret;
                lua_detail::PushValue<R>(L, getter());
                return 1;
            };
            if constexpr (!std::is_same_v<S, std::nullptr_t>) {
                std::string what = info_.name + "." + name;
                p.set = [setter, what](lua_State* L, void*, int index) {
                    using V = std::tuple_element_t<0, typename lua_detail::Traits<std::remove_pointer_t<S>>::Args>;
                    setter(lua_detail::ReadValue<V>(L, index, what));
                };
            }
        }
        info_.properties.emplace_back(name, std::move(p));
        return *this;
    }

    // An event member (engine/script/LuaEvent.h): the scripts add to it and remove from it, and may not
    // assign it.
    template <class... A>
    LuaClass& Event(const std::string& name, engine::Event<A...> T::*member) {
        const std::string what = info_.name + "." + name;
        return Property(
            name, [member, what](T& obj) { return LuaEvent::Of(obj, member, what); },
            [what](T&, const LuaValue&) { LuaEvent::RefuseAssignment(what); });
    }

    LuaClass& Constant(const std::string& name, LuaValue value) {
        info_.constants.emplace_back(name, std::move(value));
        return *this;
    }

private:
    void Add(const std::string& name, LuaOverload o) {
        for (auto& [n, list] : info_.methods) {
            if (n == name) {
                list.push_back(std::move(o));
                return;
            }
        }
        info_.methods.emplace_back(name, std::vector<LuaOverload>{std::move(o)});
    }

    LuaClassInfo& info_;
};

// An enum as a table of numbers.
template <class E>
class LuaEnum {
public:
    explicit LuaEnum(std::string name) : info_(LuaClassOf<E>()) {
        info_.name = std::move(name);
        info_.type = typeid(E);
        info_.isEnum = true;
        LuaClassRegistry::Add(&info_);
    }
    LuaEnum& Value(const std::string& name, E value) {
        info_.constants.emplace_back(name,
                                     LuaValue(static_cast<double>(static_cast<std::underlying_type_t<E>>(value))));
        return *this;
    }

private:
    LuaClassInfo& info_;
};

// Pushes any value the way published members do (objects as handles).
template <class V>
void LuaPush(lua_State* L, V&& v) {
    lua_detail::PushValue<V>(L, std::forward<V>(v));
}

// As LuaPush, but an object given by reference goes over as an owned copy: for arguments of script
// callbacks, which the scripts may keep after the call returned.
template <class V>
void LuaPushArgument(lua_State* L, V&& v) {
    using B = std::remove_cvref_t<V>;
    if constexpr (!std::is_pointer_v<B> && LuaStack<B>::kObject) {
        LuaStack<B>::Push(L, static_cast<const B&>(v));
    } else {
        lua_detail::PushValue<V>(L, std::forward<V>(v));
    }
}

// A LuaValue carrying a native object; the handle is made when the value reaches a state (the state's own
// handle of the object while it has one). Liveness is taken now and checked before the object is touched
// again, so that a value kept past the object's destruction pushes nil.
template <class T>
LuaValue LuaObject(T* p) {
    if (!p) return {};
    LuaLife life = lua_detail::LifeOf(p);
    if (!life.Alive()) return {};
    if constexpr (lua_detail::HasSmallLifeToken<T>::value) {
        // The pointer and its token fit the value's own storage, so making one allocates nothing (lists make
        // one for every item they show). The class is looked up at the push; an object keeps its class
        // while it lives.
        auto token = ScriptLifeToken(static_cast<const T*>(p));
        return LuaValue::FromPusher([p, token](lua_State* L) {
            if (!static_cast<bool>(token)) {
                lua_pushnil(L);
                return;
            }
            lua_detail::PushPointer(L, p);
        });
    }
    auto [raw, cls] = lua_detail::Resolve(p);
    return LuaValue::FromPusher([raw = raw, cls = cls, life = std::move(life)](lua_State* L) {
        if (!life.Alive()) {
            lua_pushnil(L);
            return;
        }
        LuaClassRegistry::PushObject(L, raw, cls, nullptr, life);
    });
}

// The object of a live handle at `index`, or nullptr.
template <class T>
T* LuaToObject(lua_State* L, int index) {
    return lua_detail::ToObject<T>(L, index);
}

template <class T>
T* LuaToObject(const LuaValue& v) {
    lua_State* L = v.AsRef().State();
    if (!L) return nullptr;
    v.Push(L);
    T* p = lua_detail::ToObject<T>(L, -1);
    lua_pop(L, 1);
    return p;
}

}  // namespace engine

#define YARV_LUA_PUBLISH_CAT2(a, b) a##b
#define YARV_LUA_PUBLISH_CAT(a, b) YARV_LUA_PUBLISH_CAT2(a, b)

// Defines the publication of a class; the body runs once, before the first state publishes.
#define YARV_LUA_PUBLISH(Tag)                                                                        \
    static void YARV_LUA_PUBLISH_CAT(YarvLuaPublish_, Tag)();                                        \
    namespace {                                                                                      \
    const bool YARV_LUA_PUBLISH_CAT(yarvLuaPublished_, Tag) =                                        \
        (::engine::LuaClassRegistry::AddPending(&YARV_LUA_PUBLISH_CAT(YarvLuaPublish_, Tag)), true); \
    }                                                                                                \
    static void YARV_LUA_PUBLISH_CAT(YarvLuaPublish_, Tag)()

#define YARV_LUA_PUBLISH_ENUM(Tag) YARV_LUA_PUBLISH(Tag)
