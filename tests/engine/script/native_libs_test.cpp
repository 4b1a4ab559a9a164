/*
 * Runs Lua snippets against the native modules that OpenNativeLib makes available to require, and
 * reads the results back in C++. The fixture opens seven modules on its own Lua state and hands
 * the scripts a serialized descriptor set as the global DESCRIPTORS. The tests run chunks that
 * leave their results in Lua globals, which GetPath then fetches for the assertions. Protobuf
 * messages cross as byte strings in both directions, so the generated C++ classes check what the
 * scripts' encoder wrote, and the reverse.
 */
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/struct.pb.h>

#include "engine/script/LuaState.h"
#include "engine/script/native/LuaNativeLibs.h"

namespace {

namespace gp = google::protobuf;

class NativeLibsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These are the names the scripts later pass to require. A failed ASSERT in SetUp also
        // keeps the test body from running on a half-prepared state.
        for (const char* lib : {"pb", "lpeg", "bit", "socket.core", "protobuf.c", "cjson", "cjson.safe"}) {
            ASSERT_TRUE(engine::OpenNativeLib(lua.L(), lib)) << lib;
        }
        // Types the scripts can use: descriptor.proto and struct.proto, as a serialized descriptor set.
        gp::FileDescriptorSet set;
        // file() leads from one message type to the whole .proto file that declares it, so nested
        // types such as FieldDescriptorProto.Type come along. Neither of the two files imports
        // another, so their order in the set does not matter.
        gp::FileDescriptorProto::descriptor()->file()->CopyTo(set.add_file());
        gp::Struct::descriptor()->file()->CopyTo(set.add_file());
        lua.SetGlobal("DESCRIPTORS", set.SerializeAsString());
    }
    engine::LuaState lua;
};

TEST_F(NativeLibsTest, RequireFindsEveryLibrary) {
    // Results are assigned without "local" so that they become globals: a local would be gone once
    // the chunk ends, before GetPath looks for it.
    lua.DoString(R"(
        local cjson, safe = require "cjson", require "cjson.safe"
        json = cjson.encode({a = {1, 2, 3}})
        safe_bad = safe.decode("{not json")
        ok_raise = pcall(cjson.decode, "{not json")
        local lpeg = require "lpeg"
        digits = lpeg.match(lpeg.C(lpeg.R("09")^1), "2026ab")
        local bit = require "bit"
        band = bit.band(0xff, 0x0f)
        local socket = require "socket.core"
        has_tcp = type(socket.tcp) == "function" and type(socket.gettime()) == "number"
        pb_ok = type(require("pb").encode) == "function" and type(require("protobuf.c").register) == "function"
    )");
    EXPECT_EQ(lua.GetPath("json").AsString(), R"({"a":[1,2,3]})");
    // On bad input cjson.safe returns nil where plain cjson raises an error, which is why only the
    // latter is wrapped in pcall.
    EXPECT_TRUE(lua.GetPath("safe_bad").IsNil());
    EXPECT_FALSE(lua.GetPath("ok_raise").AsBool());
    // lpeg.C captures the matched text; without it match would return the position after the
    // match, here 5.
    EXPECT_EQ(lua.GetPath("digits").AsString(), "2026");
    EXPECT_EQ(lua.GetPath("band").AsNumber(), 15);
    EXPECT_TRUE(lua.GetPath("has_tcp").AsBool());
    EXPECT_TRUE(lua.GetPath("pb_ok").AsBool());
}

TEST_F(NativeLibsTest, RequireDoesNotReachTheFileSystem) {
    // Neither package.path nor package.cpath are searched: system modules stay out of reach.
    lua.DoString("ok_mime = pcall(require, 'mime.core'); ok_socket = pcall(require, 'socket')");
    EXPECT_FALSE(lua.GetPath("ok_mime").AsBool());
    EXPECT_FALSE(lua.GetPath("ok_socket").AsBool());
}

TEST_F(NativeLibsTest, PbEncodedByTheScriptDecodesInCxxAndBack) {
    lua.DoString(R"(
        local pb = require "pb"
        assert(pb.load(DESCRIPTORS))
        bytes = pb.encode("google.protobuf.FileDescriptorProto", {
            name = "hero.proto", package = "game", dependency = {"a.proto", "b.proto"},
            message_type = {{ name = "Hero", field = {
                { name = "level", number = 1, type = "TYPE_INT32", label = 1 },
                { name = "title", number = 2, type = 9 },
            }}},
        })
    )");
    // The script gave one field type by name and the other as the number 9; both must arrive as
    // the proper enum value.
    gp::FileDescriptorProto f;
    ASSERT_TRUE(f.ParseFromString(lua.GetPath("bytes").AsString()));
    EXPECT_EQ(f.name(), "hero.proto");
    EXPECT_EQ(f.package(), "game");
    ASSERT_EQ(f.dependency_size(), 2);
    EXPECT_EQ(f.dependency(1), "b.proto");
    ASSERT_EQ(f.message_type_size(), 1);
    ASSERT_EQ(f.message_type(0).field_size(), 2);
    EXPECT_EQ(f.message_type(0).field(0).type(), gp::FieldDescriptorProto::TYPE_INT32);
    EXPECT_EQ(f.message_type(0).field(1).type(), gp::FieldDescriptorProto::TYPE_STRING);
    EXPECT_EQ(f.message_type(0).field(1).number(), 2);

    // Back: C++ encodes, the script decodes; maps and oneofs through Struct.
    gp::Struct s;
    (*s.mutable_fields())["hp"].set_number_value(42.5);
    (*s.mutable_fields())["name"].set_string_value("龙");
    lua.SetGlobal("STRUCT", s.SerializeAsString());
    // Struct.fields is a map, so it decodes to a table keyed by "hp" and "name". Each value holds
    // a oneof, and the member that was not set must stay absent from its table.
    lua.DoString(R"(
        local t = require("pb").decode("google.protobuf.Struct", STRUCT)
        hp = t.fields.hp.number_value
        name = t.fields.name.string_value
        hp_has_string = t.fields.hp.string_value ~= nil
        local d = require("pb").decode("google.protobuf.FileDescriptorProto", bytes)
        first_type = d.message_type[1].field[1].type
        syntax_default = d.syntax
    )");
    EXPECT_EQ(lua.GetPath("hp").AsNumber(), 42.5);
    EXPECT_EQ(lua.GetPath("name").AsString(), "龙");
    EXPECT_FALSE(lua.GetPath("hp_has_string").AsBool());
    EXPECT_EQ(lua.GetPath("first_type").AsString(), "TYPE_INT32");
    EXPECT_EQ(lua.GetPath("syntax_default").AsString(), "");
}

TEST_F(NativeLibsTest, PbFailuresAreClear) {
    // The bytes for decode are decimal escapes: \10 is 0x0A, meaning field 1 with a length to
    // follow. The three \255 bytes all have their continuation bit set, so that length never ends
    // and the message is malformed.
    lua.DoString(R"(
        local pb = require "pb"
        bad_load, bad_load_err = pb.load("\255\255garbage")
        assert(pb.load(DESCRIPTORS))
        known = pb.type("google.protobuf.Struct")
        unknown = pb.type("game.Nope")
        enum_num = pb.enum("google.protobuf.FieldDescriptorProto.Type", "TYPE_STRING")
        ok_wrong, wrong_err = pcall(pb.encode, "google.protobuf.FileDescriptorProto", { name = 5 })
        ok_unknown = pcall(pb.encode, "game.Nope", {})
        dec, dec_err = pb.decode("google.protobuf.Struct", "\10\255\255\255")
        local pbc = require "protobuf.c"
        pbc_empty = pbc.check("google.protobuf.Struct")
        assert(pbc.register(DESCRIPTORS))
        pbc_known = pbc.check("google.protobuf.Struct")
    )");
    EXPECT_FALSE(lua.GetPath("bad_load").AsBool());
    EXPECT_FALSE(lua.GetPath("bad_load_err").AsString().empty());
    EXPECT_EQ(lua.GetPath("known").AsString(), "google.protobuf.Struct");
    EXPECT_TRUE(lua.GetPath("unknown").IsNil());
    EXPECT_EQ(lua.GetPath("enum_num").AsNumber(), 9);
    EXPECT_FALSE(lua.GetPath("ok_wrong").AsBool());
    // The message must give the full path of the field, so that a script author can find the wrong
    // value in a large table.
    EXPECT_NE(lua.GetPath("wrong_err").AsString().find("google.protobuf.FileDescriptorProto.name: string expected"),
              std::string::npos)
        << lua.GetPath("wrong_err").AsString();
    EXPECT_FALSE(lua.GetPath("ok_unknown").AsBool());
    EXPECT_TRUE(lua.GetPath("dec").IsNil());
    EXPECT_NE(lua.GetPath("dec_err").AsString().find("malformed"), std::string::npos);
    // The two modules keep pools of their own.
    EXPECT_TRUE(lua.GetPath("pbc_empty").IsNil());
    EXPECT_EQ(lua.GetPath("pbc_known").AsString(), "google.protobuf.Struct");
}

}  // namespace
