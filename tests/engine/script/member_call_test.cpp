#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/Exceptions.h"
#include "engine/script/LuaClass.h"

namespace {

class Meter {
public:
    virtual ~Meter() = default;
    int Add(int v) { return total += v; }
    double Scale(double a, double b) const { return a * b; }
    std::string Label(const std::string& prefix, bool loud) const { return loud ? prefix + "!" : prefix; }
    bool Split(const std::string& text, std::string& head) const {
        head = text.substr(0, text.find(' '));
        return head.size() != text.size();
    }
    int Sum(const Meter& other) const { return total + other.total; }
    void Fail() const { throw std::runtime_error("meter broke"); }
    int total = 0;
};

class Gauge : public Meter {};

}  // namespace

YARV_LUA_PUBLISH(MemberCallMeter) {
    engine::LuaClass<Meter>("Calls.Meter")
        .Constructor<>()
        .Method("Add", &Meter::Add)
        .Method("Scale", &Meter::Scale)
        .Method("Label", &Meter::Label)
        .Method("Split", &Meter::Split)
        .Method("Sum", &Meter::Sum)
        .Method("Fail", &Meter::Fail)
        .Method("Twice", [](Meter& m, int v) { return 2 * v + m.total; })
        .Static("Half", [](double v) { return v / 2; });
}

YARV_LUA_PUBLISH(MemberCallGauge) { engine::LuaClass<Gauge>("Calls.Gauge").Base<Meter>().Constructor<>(); }

namespace {
class Wide : public Meter {};
// More single-overload names than are published without upvalues, so that both kinds exist.
constexpr size_t kWideMembers = engine::lua_detail::kDirectCallSlots + 8;
}  // namespace

YARV_LUA_PUBLISH(MemberCallWide) {
    engine::LuaClass<Wide> wide("Calls.Wide");
    wide.Constructor<>();
    for (size_t i = 0; i < kWideMembers; ++i) wide.Method("S" + std::to_string(i), &Meter::Scale);
}

namespace {

class MemberCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        lua.PublishClasses();
        lua.DoString("m = Calls.Meter.New(); g = Calls.Gauge.New(); m:Add(3)");
    }
    // The value of `expr`, or the error text it raised.
    std::string Run(const std::string& expr) {
        lua.DoString("ok, v = pcall(function() return " + expr + " end); v = tostring(v)");
        std::string v = lua.GetPath("v").AsString();
        return lua.GetPath("ok").AsBool() ? v : "error: " + v;
    }
    engine::LuaState lua;
};

// Members with one overload take their own C function; what that path takes and what it leaves to
// the general dispatch must read the same from the scripts.
TEST_F(MemberCallTest, SingleOverloadMembersBehaveAsTheGeneralDispatch) {
    struct Case {
        const char* expr;
        const char* expect;  // the result, or a part of the error
    };
    const Case cases[] = {
        {"m:Scale(2, 4)", "8"},
        {"m:Scale('2', 4)", "8"},  // numeric strings count as numbers
        {"m:Scale(2, 'x')", "error: no overload of Calls.Meter.Scale takes (Calls.Meter, number, string)"},
        {"m:Scale(2)", "error: no overload of Calls.Meter.Scale takes (Calls.Meter, number)"},
        {"m:Scale(1, 2, 3)", "error: no overload of Calls.Meter.Scale takes (Calls.Meter, number, number, number)"},
        {"m:Add(1e12)", "error: number out of range"},
        {"m:Add(0/0)", "error: number expected, got NaN"},
        {"m:Label('a', true)", "a!"},
        {"m:Label(5, false)", "5"},  // a number for a string, on the retry
        {"select(2, m:Split('ab cd'))", "ab"},
        {"m:Sum(g)", "3"},
        {"m:Sum(nil)", "error: no overload of Calls.Meter.Sum takes (Calls.Meter, nil)"},
        {"m:Twice(4)", "11"},
        {"g:Add(2)", "2"},  // a base member on a derived object
        {"g:Twice(1)", "4"},
        {"Calls.Meter.Half(3)", "1.5"},
        {"Calls.Meter.Scale(5, 1, 2)", "error: no overload of Calls.Meter.Scale takes (number, number, number)"},
        {"m.Scale({}, 1, 2)", "error: no overload of Calls.Meter.Scale takes (table, number, number)"},
        {"m:Fail()", "error: meter broke"},
    };
    for (const Case& c : cases) {
        std::string got = Run(c.expr);
        std::string expect = c.expect;
        if (expect.rfind("error: ", 0) == 0) {
            EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.expr << " gave " << got;
            EXPECT_NE(got.find(expect.substr(7)), std::string::npos) << c.expr << " gave " << got;
        } else {
            EXPECT_EQ(got, expect) << c.expr;
        }
    }
}

TEST_F(MemberCallTest, ObjectsGoneOrForeignAreRefused) {
    lua.DoString("dead = Calls.Meter.New(); getmetatable(dead).__gc(dead)");
    EXPECT_NE(Run("dead:Scale(1, 2)").find("Calls.Meter.Scale called on a destroyed object"), std::string::npos);
    // Other userdata, light userdata and plain values are not handles.
    lua.DoString("other = newproxy(true)");
    EXPECT_NE(Run("m.Scale(other, 1, 2)").find("no overload"), std::string::npos);
    EXPECT_NE(Run("m.Scale(5, 1, 2)").find("no overload"), std::string::npos);
    lua_pushlightuserdata(lua.L(), &lua);
    lua_setglobal(lua.L(), "light");
    EXPECT_NE(Run("m.Scale(light, 1, 2)").find("no overload"), std::string::npos);
    EXPECT_EQ(Run("m:Scale(3, 3)"), "9");
}

// A member call remembers the handle it last took; once that handle is collected its memory may hold
// any other userdata, which must then be refused as before.
TEST_F(MemberCallTest, ACollectedHandleIsNotTakenForTheUserdataInItsPlace) {
    lua.DoString("last = Calls.Meter.New(); last:Scale(1, 2)");
    lua_getglobal(lua.L(), "last");
    const void* handle = lua_touserdata(lua.L(), -1);
    lua_pop(lua.L(), 1);
    EXPECT_EQ(engine::lua_detail::gLastSelf.load(), handle);
    lua.DoString("last = nil; collectgarbage(); collectgarbage()");
    EXPECT_EQ(engine::lua_detail::gLastSelf.load(), nullptr);
    lua.DoString(R"(
        refused = 0
        for i = 1, 2000 do
            local keep = Calls.Meter.New()
            keep:Scale(1, 2)
            keep = nil
            collectgarbage()
            local ok, err = pcall(m.Scale, newproxy(false), 1, 2)
            if not ok and err:find("no overload", 1, true) then refused = refused + 1 end
        end
    )");
    EXPECT_EQ(lua.GetPath("refused").AsNumber(), 2000);
}

// Every name answers the same, whether its call reads the member from a slot of its own or from an
// upvalue (the names beyond the slots).
TEST_F(MemberCallTest, MembersBeyondTheSlotsBehaveAsTheOthers) {
    lua.DoString("w = Calls.Wide.New(); dead = Calls.Wide.New(); getmetatable(dead).__gc(dead)");
    lua.DoString("count = " + std::to_string(kWideMembers));
    lua.DoString(R"LUA(
        kinds, wrong = {}, {}
        local function fails(f, ...)
            local ok, e = pcall(f, ...)
            return not ok and tostring(e) or "no error"
        end
        for i = 0, count - 1 do
            local name = "S" .. i
            local f = w[name]
            local nups = debug.getinfo(f, "u").nups
            kinds[nups] = (kinds[nups] or 0) + 1
            local qualified = "Calls.Wide." .. name
            local checks = {
                f(w, 2, 4) == 8,
                f(w, "2", 4) == 8,
                fails(f, w, 2, "x"):find("no overload of " .. qualified .. " takes (Calls.Wide, number, string)", 1, true),
                fails(f, w, 1, 2, 3):find("takes (Calls.Wide, number, number, number)", 1, true),
                fails(f, dead, 1, 2):find(qualified .. " called on a destroyed object", 1, true),
                fails(f, 5, 1, 2):find("takes (number, number, number)", 1, true),
            }
            for k = 1, 6 do
                if not checks[k] then wrong[#wrong + 1] = name .. " check " .. k end
            end
        end
        wrongText = table.concat(wrong, ", ", 1, math.min(#wrong, 5))
        ownCalls, closures = kinds[0] or 0, kinds[1] or 0
    )LUA");
    EXPECT_EQ(lua.GetPath("wrongText").AsString(), "");
    // Both kinds were there: C functions without upvalues, and closures over the method.
    EXPECT_GT(lua.GetPath("ownCalls").AsNumber(), 0);
    EXPECT_GT(lua.GetPath("closures").AsNumber(), 0);
}

TEST(LuaResultsTest, KeepsTwoInPlaceAndGrowsBeyond) {
    engine::LuaResults r;
    auto inPlace = [&](const engine::LuaResults& x) {
        auto* p = reinterpret_cast<const unsigned char*>(x.data());
        auto* o = reinterpret_cast<const unsigned char*>(&x);
        return p >= o && p < o + sizeof(x);
    };
    r.push_back(engine::LuaValue(1));
    r.emplace_back("two");
    EXPECT_TRUE(inPlace(r));
    r.push_back(engine::LuaValue(true));
    EXPECT_FALSE(inPlace(r));
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].AsString(), "two");
    EXPECT_THROW(r.at(3), engine::ArgumentOutOfRangeException);

    engine::LuaResults copy = r;
    engine::LuaResults moved = std::move(r);
    EXPECT_TRUE(r.empty());
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(moved.back().AsBool(), true);

    engine::LuaResults small{engine::LuaValue(7)};
    engine::LuaResults smallMoved = std::move(small);
    EXPECT_TRUE(inPlace(smallMoved));
    EXPECT_EQ(smallMoved.front().AsNumber(), 7);
    smallMoved = copy;
    EXPECT_EQ(smallMoved.size(), 3u);
    smallMoved = engine::LuaResults{};
    EXPECT_TRUE(smallMoved.empty());

    std::vector<engine::LuaValue> asVector = copy;
    ASSERT_EQ(asVector.size(), 3u);
    EXPECT_EQ(asVector[0].AsNumber(), 1);
    std::vector<engine::LuaValue> taken = std::move(copy).ToVector();
    EXPECT_EQ(taken[1].AsString(), "two");
    EXPECT_TRUE(copy.empty());
}

TEST(LuaPathTest, TwoPartPathsReadAsTheJoinedPath) {
    engine::LuaState lua;
    lua.DoString(R"(
        A = { B = { C = 5 }, N = 3 }
        setmetatable(A, { __index = function(_, k) if k == "Lazy" then return { X = "lazy" } end error("strict") end })
        setmetatable(_G, { __index = function(_, k) if k == "Strict" then return A end error("no global " .. k) end })
    )");
    lua_State* L = lua.L();
    const std::pair<const char*, const char*> cases[] = {
        {"A", "B.C"},    {"A.B", "C"}, {"A", "N"}, {"A.N", "x"},     {"A", "Missing"},     {"A", "Lazy.X"},
        {"Nobody", "x"}, {"", "A"},    {"A", ""},  {"A.B.C", "D.E"}, {"Strict", "Lazy.X"}, {"Strict", "Boom"},
    };
    for (auto [first, rest] : cases) {
        int base = lua_gettop(L);
        int joinedType = engine::LuaState::PushPath(L, std::string(first) + "." + rest);
        int splitType = engine::LuaState::PushPath(L, first, rest);
        EXPECT_EQ(lua_gettop(L), base + 2) << first << " + " << rest;
        EXPECT_EQ(joinedType, splitType) << first << " + " << rest;
        EXPECT_EQ(lua_type(L, -1), splitType);
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << first << " + " << rest;
        // Keeping the steps: the same value on top, with exactly `pushed` values above the old top.
        int pushed = -1;
        int keptType = engine::LuaState::PushPathKeepingSteps(L, first, rest, true, &pushed);
        EXPECT_EQ(keptType, splitType) << first << " + " << rest;
        EXPECT_EQ(lua_gettop(L), base + 2 + pushed) << first << " + " << rest;
        EXPECT_TRUE(lua_rawequal(L, -1, base + 2)) << first << " + " << rest;
        lua_settop(L, base);
    }
}

// Names are checked for dots several bytes at a time: a dot at any place of a name of any length
// splits it, in either part of a call's path, and a key that holds a dot is never read as one name.
TEST(LuaPathTest, ADotAnywhereSplitsTheName) {
    engine::LuaState lua;
    lua_State* L = lua.L();
    lua.DoString("M = {}; rawset(_G, 'x.y', 'whole key'); x = { y = 'walked' }");
    for (size_t length = 1; length <= 19; ++length) {
        for (size_t dot = 0; dot <= length; ++dot) {  // dot == length: a name without one
            std::string head(dot, 'a'), tail(dot < length ? length - dot - 1 : 0, 'b');
            std::string name = dot < length ? head + "." + tail : std::string(length, 'c');
            // The value sits at head.tail as tables, and also under the whole name as a raw key.
            lua_pushlstring(L, name.data(), name.size());
            lua_pushliteral(L, "whole key");
            lua_rawset(L, LUA_GLOBALSINDEX);
            lua_getglobal(L, "M");
            lua_pushlstring(L, name.data(), name.size());
            lua_pushliteral(L, "whole key");
            lua_rawset(L, -3);
            lua_pop(L, 1);
            if (dot < length) {
                std::string set =
                    "_G['" + head + "'] = { ['" + tail + "'] = 'walked' }; M['" + head + "'] = _G['" + head + "']";
                lua.DoString(set);
            }
            const char* expected = dot < length ? "walked" : "whole key";
            for (bool inRest : {false, true}) {
                SCOPED_TRACE(name + (inRest ? " as the second part" : " as the first part"));
                int base = lua_gettop(L);
                int pushed = -1;
                int type = inRest ? engine::LuaState::PushPathKeepingSteps(L, "M", name, true, &pushed)
                                  : engine::LuaState::PushPathKeepingSteps(L, name, {}, false, &pushed);
                EXPECT_EQ(lua_gettop(L), base + pushed);
                ASSERT_EQ(type, LUA_TSTRING);
                EXPECT_STREQ(lua_tostring(L, -1), expected);
                lua_settop(L, base);
            }
        }
    }
    int base = lua_gettop(L);
    int pushed = 0;
    ASSERT_EQ(engine::LuaState::PushPathKeepingSteps(L, "x.y", {}, false, &pushed), LUA_TSTRING);
    EXPECT_STREQ(lua_tostring(L, -1), "walked");
    lua_settop(L, base);
}

// Calls keep each plain name's Lua string from its first call on. Names that differ in one byte, at
// any place of a name of any length, and more of them than are kept, each reach their own function
// on every call; a function replaced under a kept name is the one called next.
TEST(LuaPathTest, CallsReachTheFunctionOfTheirOwnName) {
    engine::LuaState lua;
    lua_State* L = lua.L();
    lua.DoString("M = {}");
    std::vector<std::string> names;
    for (size_t length = 1; length <= 24; ++length) {
        const std::string plain(length, 'n');
        names.push_back(plain);
        for (size_t at = 0; at < length; ++at) {
            std::string other = plain;
            other[at] = 'v';
            names.push_back(other);
        }
    }
    for (const std::string& name : names) {
        lua.DoString("M['" + name + "'] = function() return '" + name + "' end; _G['" + name + "'] = M['" + name +
                     "']");
    }
    engine::LuaCallScope scope(*lua.Life());
    const int top = lua_gettop(L);
    auto call = [&](std::string first, std::string rest, bool joined) {
        engine::LuaResults results;
        std::string error;
        auto outcome = engine::LuaState::CallPath(*lua.Life(), first, rest, joined, {}, results, &error);
        if (outcome != engine::LuaState::PathCall::Called || results.size() != 1) return "<not called: " + error + ">";
        return results[0].AsString();
    };
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : names) {
            EXPECT_EQ(call("M", name, true), name) << "round " << round;
            EXPECT_EQ(call(name, "ignored", false), name) << "round " << round;
        }
    }
    lua.DoString("M.nnnn = function() return 'replaced' end; M.vnnn = nil");
    EXPECT_EQ(call("M", "nnnn", true), "replaced");
    EXPECT_EQ(call("M", "vnnn", true), "<not called: >");
    EXPECT_EQ(lua_gettop(L), top);
}

}  // namespace
