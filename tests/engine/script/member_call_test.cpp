#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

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

}  // namespace
