// The scripts' value types: vectors, quaternions and colours with their operators and helpers.
#include <gtest/gtest.h>

#include <string>

#include "engine/common/Color.h"
#include "engine/script/LuaClass.h"
#include "engine/script/LuaState.h"

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with its own Lua state, and
// globals such as r, ok or value never leak into the next. The helpers send Lua source in and read
// text back, so what they compare is the printed form: two decimals for vectors and quaternions,
// three for colours, and Lua's own number format for plain numbers.
class ScriptMathTest : public ::testing::Test {
protected:
    // Puts the type names the scripts use, such as Vector3 and Color, in place before a test body
    // runs; the cases could not reach Vector3.New without it.
    void SetUp() override { lua.PublishClasses(); }
    // tostring of a Lua expression.
    std::string Eval(const std::string& expr) {
        // The result goes through the global r because a local would end with the chunk, out of
        // reach of GetPath.
        lua.DoString("r = tostring(" + expr + ")", "case");
        return lua.GetPath("r").AsString();
    }
    // tostring of what a chunk returns.
    std::string Run(const std::string& code) {
        // The code becomes the body of a function that is called at once, so it may declare locals
        // and must return its result. The space before "end" keeps that word apart from the code's
        // last token.
        lua.DoString("r = tostring((function() " + code + " end)())", "case");
        return lua.GetPath("r").AsString();
    }
    engine::LuaState lua;
};

// One table row: a Lua expression and the text it must give. In the error test, expected is only a
// part of the message.
struct Case {
    const char* expr;
    const char* expected;
};

// Inputs are picked so that roots come out whole: Distance from (1, 1, 1) to (4, 5, 1) is the root
// of 9 + 16 + 0, which prints as "5". Angles are in degrees. Lerp clamps its factor, so 2 acts as
// 1 and gives the end point rather than (2, 2, 2).
TEST_F(ScriptMathTest, VectorOperatorsAndHelpers) {
    const Case cases[] = {
        {"Vector3.New(1, 2, 3) + Vector3.New(4, 5, 6)", "(5.00, 7.00, 9.00)"},
        // Plain tables are operands too, on either side; the result is a vector.
        {"Vector3.New(1, 2, 3) - {x = 1, y = 1, z = 1}", "(0.00, 1.00, 2.00)"},
        {"{x = 1, y = 1, z = 1} + Vector3.New(1, 2, 3)", "(2.00, 3.00, 4.00)"},
        {"Vector3.New(1, 2, 3) * 2", "(2.00, 4.00, 6.00)"},
        {"2 * Vector3.New(1, 2, 3)", "(2.00, 4.00, 6.00)"},
        {"Vector3.New(1, 2, 3) / 2", "(0.50, 1.00, 1.50)"},
        {"-Vector3.New(1, -2, 3)", "(-1.00, 2.00, -3.00)"},
        {"Vector2.New(1.234, -5)", "(1.23, -5.00)"},
        {"Vector4.New(1, 2, 3, 4) * 0.5", "(0.50, 1.00, 1.50, 2.00)"},
        {"Vector2.New(3, 4).magnitude", "5"},
        {"Vector2.New(3, 4).sqrMagnitude", "25"},
        {"Vector3.New(0, 3, 4).normalized", "(0.00, 0.60, 0.80)"},
        {"Vector3.Normalize({x = 0, y = 0, z = 2})", "(0.00, 0.00, 1.00)"},
        // No length, no direction: zero, not NaN.
        {"Vector3.zero.normalized", "(0.00, 0.00, 0.00)"},
        {"Vector3.Normalize(Vector3.New(0.000001, 0, 0))", "(0.00, 0.00, 0.00)"},
        {"Vector3.Distance(Vector3.one, {x = 4, y = 5, z = 1})", "5"},
        {"Vector3.Dot(Vector3.New(1, 2, 3), Vector3.New(4, 5, 6))", "32"},
        {"Vector3.New(1, 2, 3):Dot(Vector3.New(4, 5, 6))", "32"},
        {"Vector3.Cross(Vector3.right, Vector3.up)", "(0.00, 0.00, 1.00)"},
        {"Vector3.Angle(Vector3.right, Vector3.up)", "90"},
        {"Vector3.Angle(Vector3.zero, Vector3.up)", "0"},
        {"Vector2.Angle(Vector2.right, Vector2.left)", "180"},
        {"Vector3.Lerp(Vector3.zero, Vector3.New(4, 8, 0), 0.25)", "(1.00, 2.00, 0.00)"},
        {"Vector3.Lerp(Vector3.zero, Vector3.one, 2)", "(1.00, 1.00, 1.00)"},
        {"Vector3.Scale(Vector3.New(1, 2, 3), Vector3.New(2, 2, -1))", "(2.00, 4.00, -3.00)"},
        {"Vector3.Max(Vector3.New(1, 5, 3), Vector3.New(4, 2, 3))", "(4.00, 5.00, 3.00)"},
        {"Vector3.Min(Vector3.New(1, 5, 3), Vector3.New(4, 2, 3))", "(1.00, 2.00, 3.00)"},
        {"Vector3.forward + Vector3.back + Vector3.left + Vector3.down", "(-1.00, -1.00, 0.00)"},
        // Equal within 1e-5, unequal beyond.
        {"Vector3.New(1, 2, 3) == Vector3.New(1, 2, 3.000001)", "true"},
        {"Vector3.New(1, 2, 3) == Vector3.New(1, 2, 3.0001)", "false"},
        {"Vector2.New(1, 2) ~= Vector2.New(1, 2)", "false"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed
    // expression tells which row it was.
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}

TEST_F(ScriptMathTest, ValuesAreTablesWhoseFieldsScriptsWrite) {
    // The operator reads the fields as they are now: (1, 7, 3) + (1, 1, 1) gives (2, 8, 4).
    EXPECT_EQ(Run("local v = Vector3.New(1, 2, 3); v.y = 7; return v + Vector3.one"), "(2.00, 8.00, 4.00)");
    EXPECT_EQ(Run("local v = Vector3.New(1, 2, 3); v:Set(4, 5, 6); return v.x + v.y + v.z"), "15");
    // The loop must meet x, y and z and nothing else, so helpers and computed members such as
    // magnitude may not be stored in the value's own table.
    EXPECT_EQ(Run("local v = Vector3.New(3, 4, 0); local n = 0; for _ in pairs(v) do n = n + 1 end; return n"), "3");
    // A constant is a new value on every read: changing one leaves the next untouched.
    EXPECT_EQ(Run("local z = Vector3.zero; z.x = 5; return Vector3.zero"), "(0.00, 0.00, 0.00)");
    // A field removed by a script reads as 0 where a helper needs it (and does not loop).
    EXPECT_EQ(Run("local v = Vector3.New(3, 4, 12); v.z = nil; return v.magnitude"), "5");
    // Scripts may add helpers of their own to a type.
    EXPECT_EQ(Run("function Vector3.Sum(v) return v.x + v.y + v.z end; return Vector3.New(1, 2, 3):Sum()"), "6");
}

// In the last case each component prints as a sign, 309 digits, a point and three decimals, 314
// characters in all. Four of them pass 1200, so output cut at a fixed buffer size would fail on
// the length or on the closing ".000)".
TEST_F(ScriptMathTest, DivisionByZeroFollowsFloatArithmetic) {
    // NaN is the one value unequal to itself, so v.y ~= v.y is the test that 0 / 0 gave NaN.
    EXPECT_EQ(Run("local v = Vector3.New(1, 0, -1) / 0; "
                  "return v.x == math.huge and v.y ~= v.y and v.z == -math.huge"),
              "true");
    EXPECT_EQ(Eval("Vector2.New(2, -3) / 0"), "(inf, -inf)");
    EXPECT_EQ(Run("local c = Color.white / 0; return c.r == math.huge and c.a == math.huge"), "true");
    // The largest numbers are written out whole.
    EXPECT_EQ(Run("local s = tostring(Color.New(-1.7e308, -1.7e308, -1.7e308, -1.7e308)); "
                  "return #s > 1200 and s:sub(-5) == '.000)'"),
              "true");
}

// Rotated results are compared with == inside Lua, as its tolerance absorbs the rounding of sines
// and cosines that exact text would expose. In Lua * binds tighter than == and groups from the
// left, so Euler * Euler * forward first joins two quarter turns into a half turn, then turns
// forward into back. Angle treats a quaternion and its negative as the same rotation and gives 0,
// although == tells them apart.
TEST_F(ScriptMathTest, QuaternionOperatorsAndHelpers) {
    const Case cases[] = {
        {"Quaternion.Euler(0, 90, 0) * Vector3.forward == Vector3.right", "true"},
        {"Quaternion.Euler(0, 90, 0) * {x = 0, y = 0, z = 1} == Vector3.right", "true"},
        {"Quaternion.Euler(Vector3.New(0, 90, 0)) == Quaternion.Euler(0, 90, 0)", "true"},
        {"Quaternion.AngleAxis(90, Vector3.up) == Quaternion.Euler(0, 90, 0)", "true"},
        {"Quaternion.AngleAxis(90, Vector3.zero) == Quaternion.identity", "true"},
        // The right-hand rotation is applied first.
        {"(Quaternion.Euler(0, 90, 0) * Quaternion.Euler(90, 0, 0)) * Vector3.forward == Vector3.down", "true"},
        {"(Quaternion.Euler(90, 0, 0) * Quaternion.Euler(0, 90, 0)) * Vector3.forward == Vector3.right", "true"},
        {"Quaternion.Euler(0, 90, 0) * Quaternion.Euler(0, 90, 0) * Vector3.forward == Vector3.back", "true"},
        {"Quaternion.Inverse(Quaternion.Euler(10, 20, 30)) * Quaternion.Euler(10, 20, 30) == Quaternion.identity",
         "true"},
        // The same rotation with the opposite sign is a different quaternion (dot product -1).
        {"Quaternion.New(0, 0, 0, -1) == Quaternion.identity", "false"},
        {"Quaternion.Euler(10, 20, 30).eulerAngles", "(10.00, 20.00, 30.00)"},
        {"string.format('%.3f', Quaternion.Angle(Quaternion.identity, Quaternion.Euler(0, 90, 0)))", "90.000"},
        {"Quaternion.Angle(Quaternion.identity, Quaternion.New(0, 0, 0, -1))", "0"},
        {"Quaternion.Slerp(Quaternion.identity, Quaternion.Euler(0, 90, 0), 0.5) == Quaternion.Euler(0, 45, 0)",
         "true"},
        {"Quaternion.Slerp(Quaternion.identity, Quaternion.Euler(0, 90, 0), 3) == Quaternion.Euler(0, 90, 0)", "true"},
        {"Quaternion.New(0, 0, 0, 2).normalized", "(0.00, 0.00, 0.00, 1.00)"},
        // No length: the identity, not NaN.
        {"Quaternion.New(0, 0, 0, 0).normalized", "(0.00, 0.00, 0.00, 1.00)"},
        {"Quaternion.New(0, 0, 0, 0).eulerAngles == Vector3.zero", "true"},
        {"Quaternion.identity", "(0.00, 0.00, 0.00, 1.00)"},
        {"Quaternion.Dot(Quaternion.identity, Quaternion.New(0.5, 0.5, 0.5, 0.5))", "0.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}

// Alpha takes part in the arithmetic like the other channels, and sums are not clamped: red + blue
// has alpha 1 + 1 = 2. New without a fourth argument sets alpha to 1. Lerp does clamp its factor,
// so -1 gives the start colour.
TEST_F(ScriptMathTest, ColourOperatorsAndHelpers) {
    const Case cases[] = {
        {"Color.New(1, 0.5, 0)", "RGBA(1.000, 0.500, 0.000, 1.000)"},
        {"Color.New(1, 0.5, 0, 0.25)", "RGBA(1.000, 0.500, 0.000, 0.250)"},
        {"Color.white * 0.5", "RGBA(0.500, 0.500, 0.500, 0.500)"},
        {"Color.New(1, 0.5, 0.2, 1) * Color.New(0.5, 0.5, 0.5, 0.5)", "RGBA(0.500, 0.250, 0.100, 0.500)"},
        {"Color.red + Color.blue", "RGBA(1.000, 0.000, 1.000, 2.000)"},
        {"Color.white - {r = 0.5, g = 0, b = 0, a = 0}", "RGBA(0.500, 1.000, 1.000, 1.000)"},
        {"Color.white / 4", "RGBA(0.250, 0.250, 0.250, 0.250)"},
        {"Color.Lerp(Color.black, Color.white, 0.5)", "RGBA(0.500, 0.500, 0.500, 1.000)"},
        {"Color.Lerp(Color.black, Color.white, -1)", "RGBA(0.000, 0.000, 0.000, 1.000)"},
        {"Color.clear == Color.New(0, 0, 0, 0)", "true"},
        {"Color.clear == Color.New(0, 0, 0, 0.001)", "false"},
        {"Color.gray.g + Color.green.g", "1.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expr), c.expected) << c.expr;
}

// An unsuitable operand must raise an error that names the problem, not yield a value.
TEST_F(ScriptMathTest, OperandsOfTheWrongKindRaise) {
    const Case cases[] = {
        {"Vector3.one * Vector3.one", "multiplied by a number"},
        {"Vector3.one / Vector3.one", "divided by a number"},
        {"Vector3.one + 1", "Vector3 expected, got number"},
        {"Quaternion.identity * 2", "multiplies a Quaternion or a Vector3"},
        {"Quaternion.identity + Quaternion.identity", "arithmetic"},
    };
    for (const Case& c : cases) {
        // pcall catches the error inside the chunk and leaves its outcome in two globals for the
        // checks below. The explicit std::string is needed because two character pointers cannot
        // be joined with +.
        lua.DoString(std::string("ok, err = pcall(function() return ") + c.expr + " end)", "case");
        EXPECT_FALSE(lua.GetPath("ok").AsBool()) << c.expr;
        // Only a part is searched for, so text around it, such as a chunk name and line, does not
        // matter.
        EXPECT_NE(lua.GetPath("err").AsString().find(c.expected), std::string::npos)
            << c.expr << ": " << lua.GetPath("err").AsString();
    }
}

// Native values reach the scripts with their operators, also before (and without) the classes being
// published, and come back from vectors and plain tables alike.
TEST_F(ScriptMathTest, NativeValuesCarryTheirTypes) {
    // PublishClasses is never called on this state, so the push itself has to supply the
    // operators; v * 2 on a table without a metatable would raise.
    engine::LuaState bare;
    engine::LuaPush(bare.L(), glm::vec3(1, 2, 3));
    // lua_setglobal pops the pushed value, so each push and set pair leaves the stack as it was.
    lua_setglobal(bare.L(), "v");
    bare.DoString("r = tostring(v * 2)", "bare");
    EXPECT_EQ(bare.GetPath("r").AsString(), "(2.00, 4.00, 6.00)");

    lua_State* L = lua.L();
    // The glm constructor takes w first, so this is w = 0, y = 1: the cosine and sine of 90
    // degrees, half of the 180 degree turn. The scripts' Quaternion.New takes w last.
    engine::LuaPush(L, glm::quat(0.0f, 0.0f, 1.0f, 0.0f));  // half a turn about Y
    lua_setglobal(L, "q");
    engine::LuaPush(L, engine::Color(glm::vec4(1.0f, 0.0f, 0.0f, 0.5f)));
    lua_setglobal(L, "c");
    engine::LuaPush(L, glm::vec2(3, 4));
    lua_setglobal(L, "v2");
    EXPECT_EQ(Eval("q * Vector3.forward == Vector3.back"), "true");
    EXPECT_EQ(Eval("c"), "RGBA(1.000, 0.000, 0.000, 0.500)");
    EXPECT_EQ(Eval("v2.magnitude"), "5");

    // Evaluates a Lua expression and converts the result to the type of sample, whose value is
    // never used; it only selects the LuaStack specialisation.
    auto read = [&](const char* expr, auto sample) {
        lua.DoString(std::string("value = ") + expr, "read");
        lua_getglobal(L, "value");
        // The conversion has to come before the pop, while index -1 still refers to the value.
        auto v = engine::LuaStack<decltype(sample)>::Get(L, -1);
        lua_pop(L, 1);
        return v;
    };
    // glm compares exactly, without the scripts' tolerance, so the numbers in these checks are
    // ones that a float holds exactly.
    EXPECT_EQ(read("Vector3.New(1, 2, 3) * 2", glm::vec3()), glm::vec3(2, 4, 6));
    // A field missing from a plain table reads as 0 instead of raising.
    EXPECT_EQ(read("{x = 1, y = 2}", glm::vec3()), glm::vec3(1, 2, 0));
    EXPECT_EQ(read("Color.red * 0.5", engine::Color()), glm::vec4(0.5f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(read("{r = 0, g = 1, b = 0, a = 1}", engine::Color()), glm::vec4(0, 1, 0, 1));
    glm::quat q = read("{x = 0, y = 0, z = 0, w = 1}", glm::quat());
    // Here w comes first again, so (1, 0, 0, 0) is the identity and matches the table's w = 1.
    EXPECT_EQ(q, glm::quat(1, 0, 0, 0));
}

}  // namespace
