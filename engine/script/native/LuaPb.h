#pragma once
// The scripts' protobuf modules, over libprotobuf's descriptor pool and dynamic messages.
//
// "pb":
//   pb.load(bytes)              -> true | false, error     a serialized FileDescriptorSet
//   pb.encode(type, table)      -> bytes                   raises on a wrong field type or unknown type
//   pb.decode(type, bytes)      -> table | nil, error      outside bytes: a failure is a result, not a raise
//   pb.type(type)               -> full name | nil         whether the message type is known
//   pb.enum(type, nameOrNumber) -> number | name | nil
//   pb.clear()                                              forgets every loaded type
// "protobuf.c": the same codec under the names register / encode / decode / check, on a pool of its own.
//
// Tables use field names as keys. Repeated fields are arrays, map fields are tables, nested messages are
// tables, enums decode as their names (numbers when the value has no name) and encode from either,
// 64-bit integers travel as Lua numbers. Decoding fills every singular scalar, string and enum field
// (defaults included) but only the set members of a oneof and only the present sub-messages.

extern "C" {
#include <lua.h>
}

namespace engine {

int luaopen_pb(lua_State* L);
int luaopen_protobuf_c(lua_State* L);

}  // namespace engine
