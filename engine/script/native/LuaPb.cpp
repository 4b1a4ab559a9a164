/*
 * Converts between Lua tables and protobuf bytes, using message types loaded at run time from
 * serialized descriptor sets. Each module table built by OpenModule has its own PbEnv, shared by
 * its functions as an upvalue, so types loaded through one module are unknown to the other.
 * Encoding finds a descriptor by name, fills a dynamic message through ToMessage and SetValue, and
 * serializes it; decoding parses bytes and builds tables through PushMessage and PushValue. Types
 * must be loaded first. A successful load or a clear destroys the old descriptors, so they are
 * looked up on each call.
 */
#include "engine/script/native/LuaPb.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include "engine/common/Exceptions.h"
#include "engine/script/LuaState.h"

namespace engine {

namespace {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

// Gathers the pool's build errors into one line, joined by "; ", because a single bad file can
// report several before the look-up fails.
class ErrorText : public gp::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& filename, const std::string& element, const gp::Message*, ErrorLocation,
                  const std::string& message) override {
        if (!text.empty()) text += "; ";
        text += filename + ": " + element + ": " + message;
    }
    std::string text;
};

// One pool of loaded types. Every load rebuilds the pool from the files kept so far, so that a file
// that fails to build leaves the earlier types untouched.
class PbEnv {
public:
    // Empty string on success, else the reason.
    std::string Load(const std::string& bytes) {
        // Everything up to the swap works on local copies, so each early return leaves the current
        // pool and file list as they were.
        gp::FileDescriptorSet set;
        if (!set.ParseFromString(bytes)) return "not a serialized FileDescriptorSet";
        std::vector<gp::FileDescriptorProto> files = files_;
        std::vector<std::string> added;
        for (const auto& f : set.file()) {
            bool known = false;
            // Files are matched by name only: a known name is skipped even if its contents differ.
            // The list grows inside the loop, so a name repeated within one set is also taken
            // once.
            for (const auto& old : files) known = known || old.name() == f.name();
            if (known) continue;
            files.push_back(f);
            added.push_back(f.name());
        }
        auto db = std::make_unique<gp::SimpleDescriptorDatabase>();
        for (const auto& f : files) {
            if (!db->Add(f)) return "duplicate file " + f.name();
        }
        auto errors = std::make_unique<ErrorText>();
        auto pool = std::make_unique<gp::DescriptorPool>(db.get(), errors.get());
        for (const auto& name : added) {
            // The pool builds lazily from the database, so this look-up is what compiles the file
            // and its imports. Only new files are checked; earlier ones passed when they were
            // added and are rebuilt on first use.
            if (!pool->FindFileByName(name)) {
                return errors->text.empty() ? "cannot build " + name : errors->text;
            }
        }
        // The old factory goes before the old pool, and the pool before the database and error
        // collector that the assignments below replace, since each holds raw pointers to the next.
        factory_.reset();
        pool_.reset();
        errors_ = std::move(errors);
        db_ = std::move(db);
        pool_ = std::move(pool);
        factory_ = std::make_unique<gp::DynamicMessageFactory>(pool_.get());
        files_ = std::move(files);
        return {};
    }

    // Forgetting the file list too is what lets a file of the same name be loaded again with new
    // contents, as Load skips names it already has.
    void Clear() {
        factory_.reset();
        pool_.reset();
        db_.reset();
        errors_.reset();
        files_.clear();
    }

    // Descriptors store full names without a leading dot, so ".game.Item" is looked up as
    // "game.Item". Gives null before the first successful load and after Clear.
    const gp::Descriptor* Find(std::string name) const {
        if (!pool_) return nullptr;
        if (!name.empty() && name.front() == '.') name.erase(0, 1);
        return pool_->FindMessageTypeByName(name);
    }
    const gp::EnumDescriptor* FindEnum(std::string name) const {
        if (!pool_) return nullptr;
        if (!name.empty() && name.front() == '.') name.erase(0, 1);
        return pool_->FindEnumTypeByName(name);
    }

    // Needs a descriptor from the current pool: a non-null result of Find also means that factory_
    // is set. The message must be destroyed before the factory that made its prototype.
    std::unique_ptr<gp::Message> New(const gp::Descriptor* d) const {
        return std::unique_ptr<gp::Message>(factory_->GetPrototype(d)->New());
    }

private:
    std::vector<gp::FileDescriptorProto> files_;
    // Members are destroyed in reverse order, so the factory goes first, then the pool, and only
    // then the error collector and database that the pool points to.
    std::unique_ptr<gp::SimpleDescriptorDatabase> db_;
    std::unique_ptr<ErrorText> errors_;
    std::unique_ptr<gp::DescriptorPool> pool_;
    std::unique_ptr<gp::DynamicMessageFactory> factory_;
};

// The userdata block holds just a pointer: Lua frees the block itself without running C++
// destructors, so EnvGc deletes the PbEnv.
struct EnvBox {
    PbEnv* env;
};

// Works only inside closures made by OpenModule, which stores the box as upvalue 1.
PbEnv& Env(lua_State* L) {
    auto* box = static_cast<EnvBox*>(lua_touserdata(L, lua_upvalueindex(1)));
    return *box->env;
}

// Runs when the last function holding the box is collected or the state closes. Clearing the
// pointer makes a second call delete null, which does nothing.
int EnvGc(lua_State* L) {
    auto* box = static_cast<EnvBox*>(lua_touserdata(L, 1));
    delete box->env;
    box->env = nullptr;
    return 0;
}

// Throws instead of calling lua_error directly, so that strings and messages on the C++ stack are
// destroyed before LuaGuarded raises the Lua error.
[[noreturn]] void Fail(const std::string& what) { throw ArgumentException(what); }

std::string TypeName(lua_State* L, int idx) { return luaL_typename(L, idx); }

// Accepts only real Lua numbers: the string "5" is refused, although lua_tonumber alone would
// convert it. `where` is the field path that opens the error text.
template <class I>
I ToInteger(lua_State* L, int idx, const std::string& where) {
    if (lua_type(L, idx) != LUA_TNUMBER) Fail(where + ": number expected, got " + TypeName(L, idx));
    lua_Number n = lua_tonumber(L, idx);
    // Refuses NaN and fractions. Infinity equals its own floor and passes here, but the range test
    // below stops it.
    if (std::isnan(n) || n != std::floor(n)) Fail(where + ": integer expected");
    // The upper bound is exclusive because the largest 64-bit integers have no exact double. For
    // int32_t it is 2147483647 + 1, so 2147483647 passes and 2147483648 fails; for int64_t the
    // maximum already rounds up to 2^63, and adding 1.0 leaves it there.
    if (n < static_cast<lua_Number>(std::numeric_limits<I>::min()) ||
        n >= static_cast<lua_Number>(std::numeric_limits<I>::max()) + 1.0) {
        Fail(where + ": number out of range");
    }
    return static_cast<I>(n);
}

void ToMessage(const PbEnv& env, lua_State* L, int idx, gp::Message* msg, const std::string& path, int depth);

// Takes a value name or a number. A name must exist in the enum, while a number only has to be an
// int32 integer and is not looked up here.
int EnumValue(lua_State* L, int idx, const FD* f, const std::string& where) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        const gp::EnumValueDescriptor* v = f->enum_type()->FindValueByName(lua_tostring(L, idx));
        if (!v) Fail(where + ": no value '" + lua_tostring(L, idx) + "' in " + f->enum_type()->full_name());
        return v->number();
    }
    return ToInteger<int32_t>(L, idx, where);
}

// Stores the Lua value at idx into field f (added when repeated).
void SetValue(const PbEnv& env, lua_State* L, int idx, gp::Message* msg, const FD* f, bool add,
              const std::string& where, int depth) {
    // Type checks below are strict, with no Lua coercion. `add` appends to a repeated field;
    // otherwise the single value is set, which for a member of a oneof clears the other members.
    const gp::Reflection* r = msg->GetReflection();
    switch (f->cpp_type()) {
        case FD::CPPTYPE_INT32: {
            auto v = ToInteger<int32_t>(L, idx, where);
            add ? r->AddInt32(msg, f, v) : r->SetInt32(msg, f, v);
            break;
        }
        case FD::CPPTYPE_INT64: {
            auto v = ToInteger<int64_t>(L, idx, where);
            add ? r->AddInt64(msg, f, v) : r->SetInt64(msg, f, v);
            break;
        }
        case FD::CPPTYPE_UINT32: {
            auto v = ToInteger<uint32_t>(L, idx, where);
            add ? r->AddUInt32(msg, f, v) : r->SetUInt32(msg, f, v);
            break;
        }
        case FD::CPPTYPE_UINT64: {
            auto v = ToInteger<uint64_t>(L, idx, where);
            add ? r->AddUInt64(msg, f, v) : r->SetUInt64(msg, f, v);
            break;
        }
        case FD::CPPTYPE_DOUBLE:
        case FD::CPPTYPE_FLOAT: {
            if (lua_type(L, idx) != LUA_TNUMBER) Fail(where + ": number expected, got " + TypeName(L, idx));
            double v = lua_tonumber(L, idx);
            if (f->cpp_type() == FD::CPPTYPE_DOUBLE) {
                add ? r->AddDouble(msg, f, v) : r->SetDouble(msg, f, v);
            } else {
                add ? r->AddFloat(msg, f, static_cast<float>(v)) : r->SetFloat(msg, f, static_cast<float>(v));
            }
            break;
        }
        case FD::CPPTYPE_BOOL: {
            if (lua_type(L, idx) != LUA_TBOOLEAN) Fail(where + ": boolean expected, got " + TypeName(L, idx));
            bool v = lua_toboolean(L, idx) != 0;
            add ? r->AddBool(msg, f, v) : r->SetBool(msg, f, v);
            break;
        }
        // Covers both string and bytes fields, so the length is taken from Lua and embedded zero
        // bytes are kept. Testing the type first also matters for map keys: lua_tolstring would
        // turn a number key into a string in place and confuse lua_next.
        case FD::CPPTYPE_STRING: {
            if (lua_type(L, idx) != LUA_TSTRING) Fail(where + ": string expected, got " + TypeName(L, idx));
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            std::string v(s, n);
            add ? r->AddString(msg, f, std::move(v)) : r->SetString(msg, f, std::move(v));
            break;
        }
        case FD::CPPTYPE_ENUM: {
            int v = EnumValue(L, idx, f, where);
            add ? r->AddEnumValue(msg, f, v) : r->SetEnumValue(msg, f, v);
            break;
        }
        case FD::CPPTYPE_MESSAGE: {
            if (lua_type(L, idx) != LUA_TTABLE) Fail(where + ": table expected, got " + TypeName(L, idx));
            // The submessage stays owned by msg. It is filled in place, one level deeper, with
            // `where` as its path prefix.
            gp::Message* sub = add ? r->AddMessage(msg, f) : r->MutableMessage(msg, f);
            ToMessage(env, L, idx, sub, where, depth + 1);
            break;
        }
    }
}

void ToMessage(const PbEnv& env, lua_State* L, int idx, gp::Message* msg, const std::string& path, int depth) {
    // Also ends the recursion for a table that contains itself.
    if (depth > 64) Fail(path + ": nested too deep");
    luaL_checkstack(L, 8, "pb: nested too deep");
    // A relative index would point at another slot once the field values below are pushed.
    if (idx < 0) idx = lua_gettop(L) + idx + 1;
    const gp::Descriptor* d = msg->GetDescriptor();
    for (int i = 0; i < d->field_count(); ++i) {
        const FD* f = d->field(i);
        lua_getfield(L, idx, f->name().c_str());
        int v = lua_gettop(L);
        std::string where = path + "." + f->name();
        if (lua_isnil(L, v)) {
            lua_pop(L, 1);
            continue;
        }
        if (f->is_map()) {
            if (!lua_istable(L, v)) Fail(where + ": table expected, got " + TypeName(L, v));
            const FD* keyField = f->message_type()->map_key();
            const FD* valueField = f->message_type()->map_value();
            lua_pushnil(L);
            while (lua_next(L, v) != 0) {
                // Reflection shows a map as a repeated field of key and value entries, so each Lua
                // pair becomes one added entry.
                gp::Message* entry = msg->GetReflection()->AddMessage(msg, f);
                // The key as its declared type: numbers for integer keys, strings otherwise.
                SetValue(env, L, lua_gettop(L) - 1, entry, keyField, false, where + "[key]", depth);
                SetValue(env, L, lua_gettop(L), entry, valueField, false, where + "[value]", depth);
                // Removes the value but keeps the key, which the next lua_next call needs.
                lua_pop(L, 1);
            }
        } else if (f->is_repeated()) {
            if (!lua_istable(L, v)) Fail(where + ": table expected, got " + TypeName(L, v));
            // Takes items 1 to n by raw access. A nil inside that range is not skipped: SetValue
            // refuses it, naming the index, for example "[2]: number expected, got nil".
            int n = static_cast<int>(lua_objlen(L, v));
            for (int k = 1; k <= n; ++k) {
                lua_rawgeti(L, v, k);
                SetValue(env, L, lua_gettop(L), msg, f, true, where + "[" + std::to_string(k) + "]", depth);
                lua_pop(L, 1);
            }
        } else {
            SetValue(env, L, v, msg, f, false, where, depth);
        }
        lua_pop(L, 1);
    }
}

void PushMessage(lua_State* L, const gp::Message& msg, int depth);

// Leaves exactly one value on the stack. A negative index reads a singular field; zero or more
// reads that element of a repeated one.
void PushValue(lua_State* L, const gp::Message& msg, const FD* f, int index, int depth) {
    const gp::Reflection* r = msg.GetReflection();
    bool rep = index >= 0;
    switch (f->cpp_type()) {
        case FD::CPPTYPE_INT32:
            lua_pushnumber(L, rep ? r->GetRepeatedInt32(msg, f, index) : r->GetInt32(msg, f));
            break;
        case FD::CPPTYPE_INT64:
            // Lua numbers are doubles, exact for integers up to 2^53. Beyond that the value is
            // rounded: 9007199254740993 reaches the script as 9007199254740992.
            lua_pushnumber(L, static_cast<lua_Number>(rep ? r->GetRepeatedInt64(msg, f, index) : r->GetInt64(msg, f)));
            break;
        case FD::CPPTYPE_UINT32:
            lua_pushnumber(L, rep ? r->GetRepeatedUInt32(msg, f, index) : r->GetUInt32(msg, f));
            break;
        case FD::CPPTYPE_UINT64:
            lua_pushnumber(L,
                           static_cast<lua_Number>(rep ? r->GetRepeatedUInt64(msg, f, index) : r->GetUInt64(msg, f)));
            break;
        case FD::CPPTYPE_DOUBLE:
            lua_pushnumber(L, rep ? r->GetRepeatedDouble(msg, f, index) : r->GetDouble(msg, f));
            break;
        case FD::CPPTYPE_FLOAT:
            lua_pushnumber(L, rep ? r->GetRepeatedFloat(msg, f, index) : r->GetFloat(msg, f));
            break;
        case FD::CPPTYPE_BOOL: lua_pushboolean(L, rep ? r->GetRepeatedBool(msg, f, index) : r->GetBool(msg, f)); break;
        case FD::CPPTYPE_STRING: {
            // The returned reference may point into scratch, which therefore has to live until
            // lua_pushlstring has copied the bytes.
            std::string scratch;
            const std::string& s =
                rep ? r->GetRepeatedStringReference(msg, f, index, &scratch) : r->GetStringReference(msg, f, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case FD::CPPTYPE_ENUM: {
            int v = rep ? r->GetRepeatedEnumValue(msg, f, index) : r->GetEnumValue(msg, f);
            const gp::EnumValueDescriptor* ev = f->enum_type()->FindValueByNumber(v);
            // A number the enum does not define is passed on as a number, a form EnumValue accepts
            // when the table is encoded again.
            if (ev) {
                lua_pushlstring(L, ev->name().data(), ev->name().size());
            } else {
                lua_pushnumber(L, v);
            }
            break;
        }
        case FD::CPPTYPE_MESSAGE:
            PushMessage(L, rep ? r->GetRepeatedMessage(msg, f, index) : r->GetMessage(msg, f), depth + 1);
            break;
    }
}

// Leaves one new table on the stack, keyed by field name. Repeated and map fields become tables
// even when empty, so scripts can iterate over them without a nil check.
void PushMessage(lua_State* L, const gp::Message& msg, int depth) {
    if (depth > 100 || !lua_checkstack(L, 8)) Fail("message nested too deep");
    const gp::Descriptor* d = msg.GetDescriptor();
    const gp::Reflection* r = msg.GetReflection();
    lua_createtable(L, 0, d->field_count());
    for (int i = 0; i < d->field_count(); ++i) {
        const FD* f = d->field(i);
        if (f->is_map()) {
            lua_createtable(L, 0, r->FieldSize(msg, f));
            const FD* kf = f->message_type()->map_key();
            const FD* vf = f->message_type()->map_value();
            for (int k = 0; k < r->FieldSize(msg, f); ++k) {
                const gp::Message& entry = r->GetRepeatedMessage(msg, f, k);
                PushValue(L, entry, kf, -1, depth);
                PushValue(L, entry, vf, -1, depth);
                // The map's table is at -3 under the key and value, and rawset pops both, leaving
                // it on top for the next entry.
                lua_rawset(L, -3);
            }
        } else if (f->is_repeated()) {
            int n = r->FieldSize(msg, f);
            lua_createtable(L, n, 0);
            for (int k = 0; k < n; ++k) {
                PushValue(L, msg, f, k, depth);
                // Protobuf counts elements from 0 and Lua from 1, so element 0 is stored at [1].
                lua_rawseti(L, -2, k + 1);
            }
        } else if (f->cpp_type() == FD::CPPTYPE_MESSAGE || f->real_containing_oneof()) {
            // Unset submessages and oneof members are left out and read as nil; other singular
            // fields get their default. Nothing has been pushed at this point, so the setfield
            // below must be skipped as well.
            if (!r->HasField(msg, f)) continue;
            PushValue(L, msg, f, -1, depth);
        } else {
            PushValue(L, msg, f, -1, depth);
        }
        lua_setfield(L, -2, f->name().c_str());
    }
}

// Copies by length, so binary descriptor data with zero bytes arrives whole. A number is refused
// rather than converted.
std::string CheckedString(lua_State* L, int idx, const char* what) {
    if (lua_type(L, idx) != LUA_TSTRING) Fail(std::string(what) + " expected, got " + TypeName(L, idx));
    size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return std::string(s, n);
}

// Gives true, or false and the reason when the descriptors cannot be loaded. Only an argument that
// is not a string raises an error.
int Load(lua_State* L) {
    return LuaGuarded(L, [&]() -> int {
        std::string err = Env(L).Load(CheckedString(L, 1, "descriptor bytes"));
        if (!err.empty()) {
            lua_pushboolean(L, 0);
            lua_pushlstring(L, err.data(), err.size());
            return 2;
        }
        lua_pushboolean(L, 1);
        return 1;
    });
}

// Raises a Lua error on each failure, unlike Decode, which reports an unknown type or malformed
// bytes as nil and a message.
int Encode(lua_State* L) {
    return LuaGuarded(L, [&]() -> int {
        std::string type = CheckedString(L, 1, "message type");
        const gp::Descriptor* d = Env(L).Find(type);
        if (!d) Fail("unknown message type '" + type + "'");
        if (lua_type(L, 2) != LUA_TTABLE) Fail("table expected for " + type + ", got " + TypeName(L, 2));
        std::unique_ptr<gp::Message> msg = Env(L).New(d);
        ToMessage(Env(L), L, 2, msg.get(), d->full_name(), 0);
        std::string out;
        // Serialization fails when a proto2 required field, here or in a submessage, was left
        // unset.
        if (!msg->SerializeToString(&out)) Fail("cannot serialize " + type + " (required fields missing?)");
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

int Decode(lua_State* L) {
    return LuaGuarded(L, [&]() -> int {
        std::string type = CheckedString(L, 1, "message type");
        const gp::Descriptor* d = Env(L).Find(type);
        if (!d) {
            lua_pushnil(L);
            lua_pushstring(L, ("unknown message type '" + type + "'").c_str());
            return 2;
        }
        size_t n = 0;
        // A missing or nil argument counts as zero bytes, which decode to a message of defaults
        // unless the type has required fields. The pointer stays valid because the string remains
        // at stack index 2 throughout the parse.
        const char* bytes = lua_isnoneornil(L, 2) ? "" : lua_tolstring(L, 2, &n);
        if (!bytes) Fail("bytes expected, got " + TypeName(L, 2));
        std::unique_ptr<gp::Message> msg = Env(L).New(d);
        if (!msg->ParseFromArray(bytes, static_cast<int>(n))) {
            lua_pushnil(L);
            lua_pushstring(L, ("cannot decode " + type + ": malformed bytes").c_str());
            return 2;
        }
        PushMessage(L, *msg, 0);
        return 1;
    });
}

// Gives the type's full name without a leading dot, or nil when it is not loaded, so scripts can
// use it to test for a type.
int Type(lua_State* L) {
    return LuaGuarded(L, [&]() -> int {
        const gp::Descriptor* d = Env(L).Find(CheckedString(L, 1, "message type"));
        if (!d) {
            lua_pushnil(L);
        } else {
            lua_pushstring(L, d->full_name().c_str());
        }
        return 1;
    });
}

// Maps in both directions: a value name gives its number and a number gives its name. An unknown
// enum, an unknown value or an argument of another type gives nil.
int Enum(lua_State* L) {
    return LuaGuarded(L, [&]() -> int {
        const gp::EnumDescriptor* e = Env(L).FindEnum(CheckedString(L, 1, "enum type"));
        if (!e) {
            lua_pushnil(L);
            return 1;
        }
        if (lua_type(L, 2) == LUA_TSTRING) {
            const gp::EnumValueDescriptor* v = e->FindValueByName(lua_tostring(L, 2));
            if (v) {
                lua_pushnumber(L, v->number());
            } else {
                lua_pushnil(L);
            }
        } else {
            const gp::EnumValueDescriptor* v =
                lua_type(L, 2) == LUA_TNUMBER ? e->FindValueByNumber(static_cast<int>(lua_tonumber(L, 2))) : nullptr;
            if (v) {
                lua_pushstring(L, v->name().c_str());
            } else {
                lua_pushnil(L);
            }
        }
        return 1;
    });
}

// Until the next load, Encode raises an error for every type and Decode gives nil and a message.
int Clear(lua_State* L) {
    Env(L).Clear();
    return 0;
}

struct Entry {
    const char* name;
    lua_CFunction fn;
};

// Leaves the module table on the stack. The functions share one box as their upvalue, so the types
// live as long as a script keeps any of them, even without the module table.
int OpenModule(lua_State* L, std::initializer_list<Entry> entries) {
    lua_newtable(L);
    auto* box = static_cast<EnvBox*>(lua_newuserdata(L, sizeof(EnvBox)));
    box->env = new PbEnv();
    lua_newtable(L);
    lua_pushcfunction(L, EnvGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    for (const Entry& e : entries) {
        // The closure consumes this copy of the box, which puts the closure at -1, the box at -2
        // and the module table at -3 for the setfield.
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, e.fn, 1);
        lua_setfield(L, -3, e.name);
    }
    lua_pop(L, 1);
    return 1;
}

}  // namespace

int luaopen_pb(lua_State* L) {
    return OpenModule(
        L, {{"load", Load}, {"encode", Encode}, {"decode", Decode}, {"type", Type}, {"enum", Enum}, {"clear", Clear}});
}

// Offers the same functions as luaopen_pb, but with Load named "register" and Type named "check",
// over a separate set of loaded types.
int luaopen_protobuf_c(lua_State* L) {
    return OpenModule(L, {{"register", Load},
                          {"encode", Encode},
                          {"decode", Decode},
                          {"check", Type},
                          {"enum", Enum},
                          {"clear", Clear}});
}

}  // namespace engine
