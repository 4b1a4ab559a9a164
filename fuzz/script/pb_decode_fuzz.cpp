// Message bodies from the server, decoded for the scripts by the "pb" module: any bytes either give a
// table or a (nil, error) result; nothing crashes, and the state stays usable. The first byte picks the
// message type (a nested, repeated, enum-bearing one or one with maps and oneofs).
#include <cstdint>
#include <cstdlib>
#include <string>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/struct.pb.h>

#include "engine/script/LuaState.h"
#include "engine/script/native/LuaNativeLibs.h"

namespace {

engine::LuaState& State() {
    // Closed at exit, so that leak checkers see every type pool released.
    static engine::LuaState lua;
    static engine::LuaState* state = [] {
        auto* s = &lua;
        engine::OpenNativeLib(s->L(), "pb");
        google::protobuf::FileDescriptorSet set;
        google::protobuf::FileDescriptorProto::descriptor()->file()->CopyTo(set.add_file());
        google::protobuf::Struct::descriptor()->file()->CopyTo(set.add_file());
        s->SetGlobal("DESCRIPTORS", set.SerializeAsString());
        s->DoString(R"(
            pb = require "pb"
            assert(pb.load(DESCRIPTORS))
            function Decode(kind, bytes)
                local name = kind % 2 == 0 and "google.protobuf.FileDescriptorProto" or "google.protobuf.Struct"
                local t, err = pb.decode(name, bytes)
                if t == nil then assert(type(err) == "string") return end
                -- What decodes encodes again.
                assert(type(pb.encode(name, t)) == "string")
            end
        )");
        return s;
    }();
    return *state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    engine::LuaState& lua = State();
    std::string error;
    lua_State* L = lua.L();
    int base = lua_gettop(L);
    lua_getglobal(L, "Decode");
    lua_pushnumber(L, data[0]);
    lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
    if (!engine::LuaState::PCall(L, 2, 0, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        abort();
    }
    lua_settop(L, base);
    return 0;
}
