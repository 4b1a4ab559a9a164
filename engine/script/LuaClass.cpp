/*
 * Turns class descriptions registered from C++ into Lua tables, metatables and handle userdata.
 * Descriptions gather in one process-wide registry; opening or publishing a state first runs the
 * pending registration functions, then flattens the classes so that inherited members sit beside
 * their own. Publishing gives named classes a global table, while pushing an object wraps its
 * pointer in a userdata whose metatable is built on first use in that state. Script calls reach
 * C++ through a direct slot, an upvalue or the overload search, and property access through the
 * index closures. OpenState must come before the first push, because it makes the registry tables
 * the pushing code reads.
 */
#include "engine/script/LuaClass.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace engine {

namespace {

using lua_detail::BoxMemory;
using lua_detail::kBoxMagic;  // marks our handle userdata

// Only the addresses of these three variables matter: as light userdata they make registry keys
// that no string key can collide with.
char kHandlesKey;  // weak-valued table: lightuserdata(ptr) -> handle
char kMetasKey;    // lightuserdata(class) -> instance metatable
char kSharedKey;   // shared metamethods (__eq, __gc, __tostring) so that every class uses the same closures

// The mutex guards the lists and the slot assignment. The flag covers only the first full flatten;
// classes that arrive later are caught by the pass after their pending functions.
struct Registry {
    std::mutex mutex;
    std::vector<LuaClassInfo*> classes;
    std::unordered_map<std::type_index, LuaClassInfo*> byType;
    std::vector<void (*)()> pending;
    bool flattened = false;
};

// Built on the first call, so code running during static initialisation elsewhere can already
// register.
Registry& Reg() {
    static Registry r;
    return r;
}

// Single-overload members are published as C functions without upvalues, each reading its member
// from a slot of its own: a script call then costs one Lua API call less than reading the member
// from an upvalue would. Names beyond the slots keep the upvalue (the same call, a little slower).
struct DirectSlot {
    lua_detail::DirectCall call = nullptr;
    const LuaOverload* overload = nullptr;
    const LuaClassInfo::Method* method = nullptr;
};
constexpr size_t kDirectSlots = lua_detail::kDirectCallSlots;
std::array<DirectSlot, kDirectSlots> gDirectSlots;  // written under the registry's lock, before any publication
// Slots are handed out in order and not given back.
size_t gDirectSlotsUsed = 0;

// A plain Lua C function carries no context, so the slot number is part of the function's type:
// instantiation 3 reads slot 3.
template <size_t K>
int DirectSlotCall(lua_State* L) {
    const DirectSlot& s = gDirectSlots[K];
    return s.call(L, s.overload, s.method);
}

template <size_t... K>
constexpr std::array<lua_CFunction, sizeof...(K)> DirectSlotCalls(std::index_sequence<K...>) {
    return {&DirectSlotCall<K>...};
}
// Lets a slot number known only at run time pick the function instantiated for it.
constexpr std::array<lua_CFunction, kDirectSlots> kDirectSlotCalls =
    DirectSlotCalls(std::make_index_sequence<kDirectSlots>{});

void GiveEntries(LuaClassInfo* c) {
    if (c->name.empty()) return;  // a base published only through the classes derived from it
    for (auto& [name, m] : c->allMethods) {
        // A method that already has an entry keeps it, so a slot is not spent twice. When the
        // slots run out, the remaining entries stay null and FillMethods publishes closures
        // instead.
        if (m.entry || m.overloads.size() != 1 || !m.overloads.front()->directCall) continue;
        if (gDirectSlotsUsed == kDirectSlots) return;
        // The slot stores the method's address, so the element must stay where it is in allMethods
        // for as long as scripts can call it.
        gDirectSlots[gDirectSlotsUsed] = {m.overloads.front()->directCall, m.overloads.front(), &m};
        m.entry = kDirectSlotCalls[gDirectSlotsUsed++];
    }
}

// Builds the merged member tables, flattening the base first. The caller holds the registry's
// lock. Overloads and properties are kept by address, so a class's own lists must not change
// afterwards.
void Flatten(LuaClassInfo* c) {
    if (c->flattened) return;
    c->flattened = true;
    // Own members first, then those of the bases.
    for (auto& [name, list] : c->methods) {
        auto& m = c->allMethods[name];
        m.qualified = c->name + "." + name;
        for (auto& o : list) m.overloads.push_back(&o);
    }
    for (auto& [name, prop] : c->properties) c->allProperties.emplace(name, &prop);
    if (c->base) {
        auto* base = const_cast<LuaClassInfo*>(c->base);
        Flatten(base);
        for (auto& [name, bm] : base->allMethods) {
            auto& m = c->allMethods[name];
            if (m.qualified.empty()) m.qualified = c->name + "." + name;
            // Inherited overloads go behind the class's own, and the search takes the first that
            // fits. If a class and its base each have one Move, the merged list holds two and the
            // class's own is tried first.
            for (auto* o : bm.overloads) m.overloads.push_back(o);
        }
        // emplace leaves an existing name alone, so a class's own property hides the base's.
        for (auto& [name, prop] : base->allProperties) c->allProperties.emplace(name, prop);
    }
    // Must follow the merge, because only now is the number of overloads final: one own plus one
    // inherited makes two, which rules out a direct slot.
    GiveEntries(c);
}

void EnsureFlattened() {
    auto& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.flattened) return;
    r.flattened = true;
    for (auto* c : r.classes) Flatten(c);
}

// Takes the lock itself, so the caller must not hold it. The functions run outside the lock
// because registering a class takes the same non-recursive mutex. Swapping the list out first
// means each function runs once, and one queued meanwhile waits for the next call.
void RunPendingLocked() {
    auto& r = Reg();
    std::vector<void (*)()> todo;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        todo.swap(r.pending);
    }
    for (auto fn : todo) fn();
    if (!todo.empty()) {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Classes published late (after a first flatten) are flattened now.
        for (auto* c : r.classes) Flatten(c);
    }
}

template <class Body>
int Guarded(lua_State* L, Body&& body) {
    return LuaGuarded(L, std::forward<Body>(body));
}

}  // namespace

// The upvalue is the method pointer that FillMethods stored with the closure.
int lua_detail::Dispatch(lua_State* L) {
    return DispatchMethod(L, static_cast<const LuaClassInfo::Method*>(lua_touserdata(L, lua_upvalueindex(1))));
}

// Takes the first overload and its directCall unchecked, so it may only be installed for a method
// with a single overload that has one.
int lua_detail::DirectByUpvalue(lua_State* L) {
    auto* m = static_cast<const LuaClassInfo::Method*>(lua_touserdata(L, lua_upvalueindex(1)));
    const LuaOverload* o = m->overloads.front();
    return o->directCall(L, o, m);
}

int lua_detail::DispatchMethod(lua_State* L, const LuaClassInfo::Method* method) {
    // One instance overload called on a live object of its own class: the common case, checked first.
    if (method->overloads.size() == 1) {
        const LuaOverload* o = method->overloads.front();
        LuaObjectBox* self = o->isStatic ? nullptr : LuaClassRegistry::ToBox(L, 1);
        // The exact class match means the stored pointer needs no cast. Any failure here falls
        // through to the full search, which also words the error.
        if (self && self->cls == o->owner && self->Alive() && o->check(L, 2)) {
            return Guarded(L, [&]() -> int { return o->call(L, 2, self->ptr); });
        }
    }
    return Guarded(L, [&]() -> int {
        bool sawDead = false;
        LuaObjectBox* self = LuaClassRegistry::ToBox(L, 1);
        // First the Lua types as they are; then, when nothing took them, numbers and strings as each other.
        for (bool lenient : {false, true}) {
            const LuaOverload* chosen = nullptr;
            int base = 1;
            gLuaLenientArgs = lenient;
            for (const LuaOverload* o : method->overloads) {
                // A static overload sees the arguments from index 1, an instance overload from
                // index 2 with index 1 as self. For obj:f(7) a static one is checked against (obj,
                // 7), an instance one against (7).
                if (o->isStatic) {
                    if (o->check(L, 1)) {
                        chosen = o;
                        break;
                    }
                    continue;
                }
                if (!self || !self->cls->DerivesFrom(o->owner)) continue;
                // A dead object is remembered rather than reported at once, since a later static
                // overload may still take the arguments.
                if (!self->Alive()) {
                    sawDead = true;
                    continue;
                }
                if (o->check(L, 2)) {
                    chosen = o;
                    base = 2;
                    break;
                }
            }
            // Cleared before the chosen overload runs, so calls nested in it start strict; the
            // single-overload path above checks without setting the flag itself.
            gLuaLenientArgs = false;
            if (chosen) {
                // The overload expects a pointer to its owner's part of the object, which may lie
                // at another address than the derived object.
                return chosen->call(L, base, chosen->isStatic ? nullptr : self->cls->CastTo(self->ptr, chosen->owner));
            }
            if (sawDead) break;
        }
        if (sawDead) throw LuaArgumentError(method->qualified + " called on a destroyed object");
        throw LuaArgumentError("no overload of " + method->qualified + " takes " + LuaArgTypes(L, 1));
    });
}

namespace {

void FillMethods(lua_State* L, int table, const LuaClassInfo* c) {
    // The pushes below would shift a relative index, so it is made absolute: with 4 values on the
    // stack, -1 becomes 4.
    if (table < 0) table = lua_gettop(L) + table + 1;
    for (auto& [name, m] : c->allMethods) {
        lua_pushlstring(L, name.data(), name.size());
        // A single overload gets its own call; several share the overload search.
        if (m.entry) {
            lua_pushcfunction(L, m.entry);
        } else {
            lua_CFunction fn = m.overloads.size() == 1 && m.overloads.front()->direct ? m.overloads.front()->direct
                                                                                      : lua_detail::Dispatch;
            lua_pushlightuserdata(L, const_cast<LuaClassInfo::Method*>(&m));
            lua_pushcclosure(L, fn, 1);
        }
        // Raw, so that filling a table that already has a metatable does not run its __newindex.
        lua_rawset(L, table);
    }
    // Written after the methods, so a constant replaces a method of the same name. Only the
    // class's own constants are here; those of its bases are not merged.
    for (auto& [name, v] : c->constants) {
        lua_pushlstring(L, name.data(), name.size());
        v.Push(L);
        lua_rawset(L, table);
    }
}

const LuaProperty* FindProperty(const LuaClassInfo* c, lua_State* L, int keyIndex) {
    // Tested first because lua_tolstring would turn a number key into a string in place on the
    // stack.
    if (lua_type(L, keyIndex) != LUA_TSTRING) return nullptr;
    size_t n = 0;
    const char* k = lua_tolstring(L, keyIndex, &n);
    auto it = c->allProperties.find(std::string(k, n));
    return it == c->allProperties.end() ? nullptr : it->second;
}

// Instance property reads (members were looked up before, in Lua).
int InstanceIndex(lua_State* L) {
    auto* c = static_cast<const LuaClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Guarded(L, [&]() -> int {
        const LuaProperty* p = FindProperty(c, L, 2);
        // An unknown name reads as nil, as in a plain Lua table, whereas writing one is an error.
        if (!p) {
            lua_pushnil(L);
            return 1;
        }
        // Answered before the handle is examined, so a static property can be read even through a
        // dead object.
        if (p->isStatic) return p->get(L, nullptr);
        LuaObjectBox* box = LuaClassRegistry::ToBox(L, 1);
        if (!box || !box->Alive()) {
            throw LuaArgumentError("cannot read " + c->name + "." + lua_tostring(L, 2) + " of a destroyed object");
        }
        return p->get(L, box->cls->CastTo(box->ptr, p->owner));
    });
}

int InstanceNewIndex(lua_State* L) {
    auto* c = static_cast<const LuaClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Guarded(L, [&]() -> int {
        const LuaProperty* p = FindProperty(c, L, 2);
        // A key that is not a string is named by its type in the error message.
        std::string key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2);
        if (!p || !p->set) throw LuaArgumentError(c->name + " has no writable member '" + key + "'");
        if (p->isStatic) {
            p->set(L, nullptr, 3);
            return 0;
        }
        LuaObjectBox* box = LuaClassRegistry::ToBox(L, 1);
        if (!box || !box->Alive())
            throw LuaArgumentError("cannot set " + c->name + "." + key + " of a destroyed object");
        p->set(L, box->cls->CastTo(box->ptr, p->owner), 3);
        return 0;
    });
}

int StaticIndex(lua_State* L) {
    auto* c = static_cast<const LuaClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Guarded(L, [&]() -> int {
        const LuaProperty* p = FindProperty(c, L, 2);
        // An instance property has no object to read from here, so it gives nil like an unknown
        // name.
        if (!p || !p->isStatic) {
            lua_pushnil(L);
            return 1;
        }
        return p->get(L, nullptr);
    });
}

int StaticNewIndex(lua_State* L) {
    auto* c = static_cast<const LuaClassInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Guarded(L, [&]() -> int {
        const LuaProperty* p = FindProperty(c, L, 2);
        if (p && p->isStatic) {
            if (!p->set) throw LuaArgumentError(c->name + "." + lua_tostring(L, 2) + " is read-only");
            p->set(L, nullptr, 3);
            return 0;
        }
        // Scripts may extend class tables with their own fields.
        lua_settop(L, 3);
        // An ordinary set would call this handler again.
        lua_rawset(L, 1);
        return 0;
    });
}

int HandleGc(lua_State* L) {
    // Lua frees the userdata's bytes without running a C++ destructor, so the members are released
    // by hand. Dropping the owned pointer may destroy the C++ object during a collection.
    if (LuaObjectBox* box = LuaClassRegistry::ToBox(L, 1)) {
        const void* memory = lua_touserdata(L, 1);
        // Clears the remembered userdata only if it is still this one, since Lua may reuse the
        // address. The exchange writes to its first argument on failure, hence the local copy.
        lua_detail::gLastSelf.compare_exchange_strong(memory, nullptr);
        // The memory stays readable as a dead handle; only what it owns is released.
        box->owned.reset();
        box->life.reset();
        box->tracked = false;
        box->tokenAlive = nullptr;
        box->ptr = nullptr;
    }
    return 0;
}

int HandleToString(lua_State* L) {
    LuaObjectBox* box = LuaClassRegistry::ToBox(L, 1);
    if (!box || !box->Alive()) {
        lua_pushliteral(L, "null");
        return 1;
    }
    char buf[32];
    std::snprintf(buf, sizeof(buf), "%p", box->ptr);
    lua_pushfstring(L, "%s: %s", box->cls->name.c_str(), buf);
    return 1;
}

// Two dead handles are equal, a dead and a live one are not, and live ones compare by address
// whatever their classes.
int HandleEq(lua_State* L) {
    LuaObjectBox* a = LuaClassRegistry::ToBox(L, 1);
    LuaObjectBox* b = LuaClassRegistry::ToBox(L, 2);
    bool eq = false;
    if (a && b) {
        bool aa = a->Alive(), bb = b->Alive();
        eq = (!aa && !bb) || (aa && bb && a->ptr == b->ptr);
    }
    lua_pushboolean(L, eq);
    return 1;
}

// Pushes the table at a dotted path, creating missing tables.
void PushOrCreatePath(lua_State* L, const std::string& dotted) {
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    size_t start = 0;
    while (true) {
        // For "A.B" the first round takes "A" from the globals and the second takes "B" from that
        // table.
        size_t dot = dotted.find('.', start);
        std::string part = dotted.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        lua_getfield(L, -1, part.c_str());
        // Anything other than a table at this name is replaced. If the parent is an already
        // published class, the new table passes through StaticNewIndex, which stores it raw.
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, part.c_str());
        }
        // Drops the parent, so a single table is left on the stack at the end.
        lua_remove(L, -2);
        if (dot == std::string::npos) return;
        start = dot + 1;
    }
}

// Lua 5.1 calls __eq only when both operands' metatables give the same function, so the closures
// made in OpenState are fetched rather than made anew for each class.
void PushShared(lua_State* L, const char* name) {
    lua_pushlightuserdata(L, &kSharedKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
}

// The test is against nil rather than for truth, so a constant that is false is still returned as
// a member.
constexpr const char* kIndexFactory = R"LUA(
local members, property = ...
return function(o, k)
    local m = members[k]
    if m ~= nil then return m end
    return property(o, k)
end
)LUA";

// Pushes the instance metatable of `c`, made on first use in this state.
void PushMeta(lua_State* L, const LuaClassInfo* c) {
    // Metatables are cached per state under the class's address; a hit returns before anything is
    // built.
    lua_pushlightuserdata(L, &kMetasKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, const_cast<LuaClassInfo*>(c));
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);  // metas, mt
    lua_newtable(L);  // members
    FillMethods(L, -1, c);
    if (c->allProperties.empty()) {
        // Members only: the VM finds them in the table without a call.
        lua_setfield(L, -2, "__index");
    } else {
        // Members first (a table lookup in Lua, compiled by the JIT), then the properties.
        if (luaL_loadbuffer(L, kIndexFactory, std::char_traits<char>::length(kIndexFactory), "=index") != 0) {
            // The failed load left its message on top of the stack, and that is what gets raised.
            lua_error(L);
        }
        // Puts the loaded chunk beneath the members table, so the call below receives the members
        // and then the property reader.
        lua_insert(L, -2);
        lua_pushlightuserdata(L, const_cast<LuaClassInfo*>(c));
        lua_pushcclosure(L, InstanceIndex, 1);
        lua_call(L, 2, 1);
        lua_setfield(L, -2, "__index");
    }
    // Set even for a class without properties, so a write to an unknown member gets the error that
    // names the class.
    lua_pushlightuserdata(L, const_cast<LuaClassInfo*>(c));
    lua_pushcclosure(L, InstanceNewIndex, 1);
    lua_setfield(L, -2, "__newindex");
    for (const char* mm : {"__gc", "__tostring", "__eq"}) {
        PushShared(L, mm);
        lua_setfield(L, -2, mm);
    }
    lua_pushstring(L, c->name.c_str());
    lua_setfield(L, -2, "__name");
    // Cached only once it is complete; the cache table is then removed and the metatable alone
    // remains.
    lua_pushlightuserdata(L, const_cast<LuaClassInfo*>(c));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

}  // namespace

// A class counts as deriving from itself.
bool LuaClassInfo::DerivesFrom(const LuaClassInfo* other) const {
    for (const LuaClassInfo* c = this; c; c = c->base) {
        if (c == other) return true;
    }
    return false;
}

// Goes up one base at a time because each step may shift the pointer: from C through B to A it
// applies C's conversion, then B's. The target must be this class or one of its bases; callers
// make sure with DerivesFrom or pass the owner of a merged property.
void* LuaClassInfo::CastTo(void* ptr, const LuaClassInfo* target) const {
    const LuaClassInfo* c = this;
    while (c && c != target) {
        ptr = c->toBase(ptr);
        c = c->base;
    }
    return ptr;
}

// Adding the same description again does nothing. A different one for the same type takes over the
// lookup by type, while both stay in the class list.
void LuaClassRegistry::Add(LuaClassInfo* info) {
    auto& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (std::find(r.classes.begin(), r.classes.end(), info) != r.classes.end()) return;
    r.classes.push_back(info);
    r.byType[info->type] = info;
}

LuaClassInfo* LuaClassRegistry::Find(std::type_index type) {
    auto& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byType.find(type);
    return it == r.byType.end() ? nullptr : it->second;
}

LuaClassInfo* LuaClassRegistry::FindByName(std::string_view name) {
    auto& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto* c : r.classes) {
        if (c->name == name) return c;
    }
    return nullptr;
}

// The function waits until RunPending, OpenState or PublishAll next runs the queue.
void LuaClassRegistry::AddPending(void (*fn)()) {
    auto& r = Reg();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.pending.push_back(fn);
}

void LuaClassRegistry::RunPending() { RunPendingLocked(); }

void LuaClassRegistry::OpenState(lua_State* L) {
    // Both steps come before any metatable can be built, as those are filled from the flattened
    // members.
    RunPendingLocked();
    EnsureFlattened();

    lua_pushlightuserdata(L, &kHandlesKey);
    lua_newtable(L);
    lua_newtable(L);
    // With weak values the cache does not keep a handle alive: once scripts drop it, it can be
    // collected, and a later push makes a new one.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, &kMetasKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);

    lua_pushlightuserdata(L, &kSharedKey);
    lua_newtable(L);
    lua_pushcfunction(L, HandleGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, HandleToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, HandleEq);
    lua_setfield(L, -2, "__eq");
    lua_rawset(L, LUA_REGISTRYINDEX);

    LuaOpenMath(L);
}

void LuaClassRegistry::PublishAll(lua_State* L) {
    RunPendingLocked();
    EnsureFlattened();
    LuaPublishMath(L);
    std::vector<LuaClassInfo*> classes;
    {
        auto& r = Reg();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Copied so that the lock is not held while Lua runs.
        classes = r.classes;
    }
    for (LuaClassInfo* c : classes) {
        if (c->name.empty()) continue;  // a base that is not published itself
        // An existing table is reused, so publishing "A" after "A.B" keeps B inside it.
        PushOrCreatePath(L, c->name);
        FillMethods(L, -1, c);
        // An enum's table gets no metatable: its values are plain fields.
        if (!c->isEnum) {
            lua_newtable(L);
            lua_pushlightuserdata(L, c);
            lua_pushcclosure(L, StaticIndex, 1);
            lua_setfield(L, -2, "__index");
            lua_pushlightuserdata(L, c);
            lua_pushcclosure(L, StaticNewIndex, 1);
            lua_setfield(L, -2, "__newindex");
            lua_setmetatable(L, -2);
        }
        lua_pop(L, 1);
    }
}

// Tells whether a cached handle stands for the same object or for an earlier one that lived at the
// same address. Two untracked lives count as the same, a tracked and an untracked one do not.
bool LuaLife::SameAs(const LuaObjectBox& box) const {
    if (tracked != box.tracked) return false;
    if (!tracked) return true;
    // If either side has a token, both must have the same check function and the same token bytes.
    if (tokenAlive || box.tokenAlive) {
        return tokenAlive == box.tokenAlive && std::memcmp(token, box.token, sizeof(token)) == 0;
    }
    // Neither ordering before the other means they share one control block, a test that also works
    // for expired pointers.
    return !weak.owner_before(box.life) && !box.life.owner_before(weak);
}

// Leaves exactly one value on the stack: nil, the cached handle or a new one.
void LuaClassRegistry::PushObject(lua_State* L, void* ptr, const LuaClassInfo* cls, std::shared_ptr<void> owned,
                                  LuaLife life) {
    lua_pushlightuserdata(L, &kHandlesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);  // handles
    if (lua_isnil(L, -1)) {
        // A state not made by LuaState: no handles.
        lua_pop(L, 1);
        lua_pushnil(L);
        return;
    }
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, -2);
    if (LuaObjectBox* old = ToBox(L, -1)) {
        // Reusing the handle lets scripts use an object as a table key. A mismatch in class or
        // life, or a dead handle, leads to a new one that replaces it in the cache. On reuse the
        // ownership passed in is released on return, and the old handle keeps its own.
        if (old->ptr == ptr && old->cls == cls && old->Alive() && life.SameAs(*old)) {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);
    auto* mem = static_cast<BoxMemory*>(lua_newuserdata(L, sizeof(BoxMemory)));
    mem->magic = kBoxMagic;
    new (&mem->box) LuaObjectBox();
    mem->box.ptr = ptr;
    mem->box.cls = cls;
    mem->box.owned = std::move(owned);
    mem->box.life = std::move(life.weak);
    mem->box.tracked = life.tracked;
    mem->box.tokenAlive = life.tokenAlive;
    std::memcpy(mem->box.token, life.token, sizeof(life.token));
    // The metatable brings __gc, so it is attached only after the box is filled; a collection
    // before that would not run HandleGc on unfinished memory.
    PushMeta(L, cls);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, ptr);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

LuaObjectBox* LuaClassRegistry::ToBox(lua_State* L, int index) { return lua_detail::ToBoxFast(L, index); }

// A missing argument, nil and a dead handle count as null; false and 0 do not.
bool LuaIsNull(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return true;
    if (LuaObjectBox* box = LuaClassRegistry::ToBox(L, index)) return !box->Alive();
    return false;
}

// Builds text for error messages such as "(number, destroyed Lamp)", or "()" when nothing lies at
// or above the base index.
std::string LuaArgTypes(lua_State* L, int base) {
    std::string s = "(";
    int top = lua_gettop(L);
    for (int i = base; i <= top; ++i) {
        if (i > base) s += ", ";
        if (LuaObjectBox* box = LuaClassRegistry::ToBox(L, i)) {
            s += box->Alive() ? box->cls->name : "destroyed " + box->cls->name;
        } else {
            s += luaL_typename(L, i);
        }
    }
    return s + ")";
}

}  // namespace engine
