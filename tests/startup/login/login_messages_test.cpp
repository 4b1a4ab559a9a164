// The login and sync message schema against bytes written by hand from the wire tables.
#include <gtest/gtest.h>

#include <string>

#include "proto/Packet.pb.h"

namespace {

// Taking ints lets a caller list values above 0x7f without a narrowing error. The cast keeps the
// low eight bits, and push_back keeps zero bytes, so the result is raw wire data and not a C
// string.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

std::string Wire(const google::protobuf::Message& message) {
    std::string out;
    EXPECT_TRUE(message.SerializeToString(&out));
    return out;
}

// EXPECT_TRUE does not stop the caller: bytes that fail to parse are reported, and the message
// comes back with whatever had been read up to then.
template <typename T>
T Read(const std::string& bytes) {
    T message;
    EXPECT_TRUE(message.ParseFromString(bytes));
    return message;
}

}  // namespace

TEST(LoginMessages, FieldsGoOutWithTheirTagsAndWireTypes) {
    Packet::EnterRoleReq enter;
    EXPECT_EQ(enter.roleid(), 0u);
    // A field at its default value is left out, so an untouched request takes zero bytes on the
    // wire.
    EXPECT_EQ(Wire(enter), "");

    Packet::LoginRolesReq roles;
    roles.mutable_token()->set_accid(5);
    // A key byte is (field number << 3) | wire type. 0x0a is field 1, length-delimited, with two
    // bytes inside; 0x10 is the token's field 2, a varint holding 5.
    EXPECT_EQ(Wire(roles), Bytes({0x0a, 0x02, 0x10, 0x05}));

    Packet::LoginAckReq ack;
    ack.set_ack(8);
    ack.set_isfirst(true);
    // 0x20 is field 4 and 0x28 is field 5, both varints. The unset token and zone leave no trace
    // in front of them.
    EXPECT_EQ(Wire(ack), Bytes({0x20, 0x08, 0x28, 0x01}));

    // A negative int32 is sign-extended to a ten-byte varint.
    Packet::PlayerValuesSync values;
    values.set_source(-1);
    EXPECT_EQ(Wire(values), Bytes({0x10, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01}));
    EXPECT_EQ(Read<Packet::PlayerValuesSync>(Wire(values)).source(), -1);
}

TEST(LoginMessages, ATokenKeepsFieldsTheSchemaDoesNotList) {
    // Token: accid 5, an unknown varint (tag 40) and an unknown text (tag 41).
    const std::string token = Bytes({0x10, 0x05, 0xc0, 0x02, 0x07, 0xca, 0x02, 0x01, 'x'});
    // Tag 40 as a varint key is 40 << 3 = 320, written c0 02; tag 41 as text is 330, written ca
    // 02. The token is 9 bytes long, and its length fits in the single byte used here only while
    // it stays below 128.
    const std::string loginRep = Bytes({0x12, int(token.size())}) + token;
    auto rep = Read<Packet::LoginRep>(loginRep);
    ASSERT_TRUE(rep.has_token());
    EXPECT_EQ(rep.token().accid(), 5u);
    EXPECT_EQ(rep.errcode(), Packet::LoginRep::SUCCESS);

    // The client fills its analytics fields, then sends the token on: known fields in tag order, the
    // unknown ones after them as they came.
    Packet::Token filled = rep.token();
    filled.set_distinct_id("d");
    // Field 7 as text has the key 0x3a. It adds three bytes, making 12, and lands before the
    // unknown fields although it was set after they had been parsed.
    const std::string sentToken = Bytes({0x10, 0x05, 0x3a, 0x01, 'd', 0xc0, 0x02, 0x07, 0xca, 0x02, 0x01, 'x'});

    Packet::LoginRolesReq roles;
    *roles.mutable_token() = filled;
    EXPECT_EQ(Wire(roles), Bytes({0x0a, int(sentToken.size())}) + sentToken);

    Packet::LoginAckReq ack;
    *ack.mutable_token() = filled;
    ack.set_zone(3);
    EXPECT_EQ(Wire(ack), Bytes({0x0a, int(sentToken.size())}) + sentToken + Bytes({0x10, 0x03}));
}

TEST(LoginMessages, CodesAndReasonsKeepNumbersTheEnumsDoNotList) {
    EXPECT_EQ(Read<Packet::LogoutNtf>("").reason(), Packet::LogoutNtf::LOGOUT_ACTIVE);
    EXPECT_EQ(Read<Packet::LogoutNtf>(Bytes({0x08, 0x02})).reason(), Packet::LogoutNtf::LOGOUT_REPLACE);
    // The number survives parsing without an enumerator, so a switch over the reason has to cope
    // with values outside the enum.
    EXPECT_EQ(Read<Packet::LogoutNtf>(Bytes({0x08, 0x07})).reason(), 7);
    // An errcode the server's table does not list is not read as SUCCESS.
    EXPECT_EQ(Read<Packet::LoginRep>(Bytes({0x08, 0x09})).errcode(), 9);
    EXPECT_EQ(Read<Packet::LoginAckRep>(Bytes({0x08, 0x04})).errcode(), Packet::LoginAckRep::UNKNOWN_ERROR);
    EXPECT_EQ(Read<Packet::LoginAckRep>("").gobackcode(), Packet::LoginAckRep::GOBACK_LOGIN);
    EXPECT_EQ(Read<Packet::EnterRoleRep>(Bytes({0x08, 0x02})).errcode(), Packet::EnterRoleRep::UNKNOWN_ERROR);
}

TEST(LoginMessages, AbsentListsReadEmptyAndAbsentMessagesReadNone) {
    auto vars = Read<Packet::PlayerVarsSync>("");
    EXPECT_EQ(vars.vars_size(), 0);
    // One role of four bytes: field 1 holds 2 (zone) and field 2 holds 0x2a, which is 42 (id).
    auto roles = Read<Packet::LoginRolesRep>(Bytes({0x12, 0x04, 0x08, 0x02, 0x10, 0x2a}));
    ASSERT_EQ(roles.roles_size(), 1);
    EXPECT_EQ(roles.roles(0).zone(), 2);
    EXPECT_EQ(roles.roles(0).id(), 42u);
    EXPECT_EQ(roles.roles(0).nickname(), "");
    EXPECT_FALSE(Read<Packet::LoginRep>("").has_token());
    EXPECT_FALSE(Read<Packet::ScriptCallNtf>("").has_buff());
}

TEST(LoginMessages, TheIdTableHoldsTheIdsInUse) {
    std::vector<int> inUse = {0, 1, 100, 101, 102, 103, 104, 105, 106, 107, 500};
    for (int id = 3; id <= 16; ++id) inUse.push_back(id);
    for (int id = 19; id <= 30; ++id) inUse.push_back(id);
    // Walking the whole range catches both a missing id and an extra one: 2, 17, 18 and 31 to 99,
    // for example, must be invalid.
    for (int id = 0; id <= 600; ++id) {
        bool listed = std::find(inUse.begin(), inUse.end(), id) != inUse.end();
        EXPECT_EQ(Packet::ID_IsValid(id), listed) << id;
    }
    EXPECT_EQ(Packet::LOGOUT_REQ, 15);
    EXPECT_EQ(Packet::LOGINROLES_REQ, 23);
    EXPECT_EQ(Packet::LOGIN_ACK_REP, 30);
    EXPECT_EQ(Packet::SCRIPTCALL_NTF, 101);
}
