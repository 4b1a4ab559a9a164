/*
 * Implements the script value types as plain Lua tables that share one metatable per kind.
 * LuaOpenMath builds a class table and a metatable for each kind and keeps both in the registry;
 * LuaPublishMath later makes the class tables global. The C functions read their operands into a
 * Value of doubles, compute on that, and push a new table through LuaPushMath, which attaches the
 * metatable. Set is the exception and writes into its argument. Functions shared between kinds
 * learn which one they serve from their first upvalue, so they must be registered as closures
 * carrying it.
 */
#include "engine/script/LuaMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "engine/common/Rotation.h"

namespace engine {

namespace {

// Must equal the number of LuaMathKind enumerators; it sizes the tables below and bounds the loops
// that build and publish the classes.
constexpr int kKindCount = 5;
// Shorter than this, a vector has no direction (normalising gives zero) and two vectors are equal.
constexpr double kVectorEpsilon = 1e-5;
// Two quaternions whose dot product is above 1 - this are the same rotation.
constexpr double kQuatEpsilon = 1e-6;

struct KindInfo {
    const char* name;
    int count;
    const char* fields[4];
};

// Indexed by the numeric value of LuaMathKind, so the rows must stay in the enum's order. Loops
// stop at count, so the nullptr names are not reached.
constexpr KindInfo kKinds[kKindCount] = {
    {"Vector2", 2, {"x", "y", nullptr, nullptr}}, {"Vector3", 3, {"x", "y", "z", nullptr}},
    {"Vector4", 4, {"x", "y", "z", "w"}},         {"Quaternion", 4, {"x", "y", "z", "w"}},
    {"Color", 4, {"r", "g", "b", "a"}},
};

struct Constant {
    LuaMathKind kind;
    const char* name;
    double c[4];
};

// Components left out are zero, and only the first count of the kind are read. An entry added here
// becomes readable on its class without further registration, because ClassIndex searches this
// array.
constexpr Constant kConstants[] = {
    {LuaMathKind::Vector2, "zero", {0, 0}},
    {LuaMathKind::Vector2, "one", {1, 1}},
    {LuaMathKind::Vector2, "up", {0, 1}},
    {LuaMathKind::Vector2, "down", {0, -1}},
    {LuaMathKind::Vector2, "left", {-1, 0}},
    {LuaMathKind::Vector2, "right", {1, 0}},
    {LuaMathKind::Vector3, "zero", {0, 0, 0}},
    {LuaMathKind::Vector3, "one", {1, 1, 1}},
    {LuaMathKind::Vector3, "up", {0, 1, 0}},
    {LuaMathKind::Vector3, "down", {0, -1, 0}},
    {LuaMathKind::Vector3, "left", {-1, 0, 0}},
    {LuaMathKind::Vector3, "right", {1, 0, 0}},
    {LuaMathKind::Vector3, "forward", {0, 0, 1}},
    {LuaMathKind::Vector3, "back", {0, 0, -1}},
    {LuaMathKind::Vector4, "zero", {0, 0, 0, 0}},
    {LuaMathKind::Vector4, "one", {1, 1, 1, 1}},
    {LuaMathKind::Quaternion, "identity", {0, 0, 0, 1}},
    {LuaMathKind::Color, "white", {1, 1, 1, 1}},
    {LuaMathKind::Color, "black", {0, 0, 0, 1}},
    {LuaMathKind::Color, "red", {1, 0, 0, 1}},
    {LuaMathKind::Color, "green", {0, 1, 0, 1}},
    {LuaMathKind::Color, "blue", {0, 0, 1, 1}},
    {LuaMathKind::Color, "gray", {0.5, 0.5, 0.5, 1}},
    {LuaMathKind::Color, "clear", {0, 0, 0, 0}},
};

// Only the addresses of these elements matter: each is unique in the process, so it cannot collide
// with another registry key. The characters themselves are not read.
char kMetaKeys[kKindCount];   // registry: lightuserdata(&kMetaKeys[kind]) -> the values' metatable
char kClassKeys[kKindCount];  // registry: lightuserdata(&kClassKeys[kind]) -> the class table

struct Value {
    double c[4] = {0, 0, 0, 0};
};

const KindInfo& Info(LuaMathKind k) { return kKinds[static_cast<int>(k)]; }

// Every function here carries its kind as its first upvalue.
LuaMathKind KindOf(lua_State* L) { return static_cast<LuaMathKind>(lua_tointeger(L, lua_upvalueindex(1))); }

// The components of the table at `index` (missing fields read as 0, as the native side reads them).
bool Read(lua_State* L, int index, LuaMathKind kind, Value& v) {
    if (!lua_istable(L, index)) return false;
    const KindInfo& info = Info(kind);
    for (int i = 0; i < info.count; ++i) {
        // An ordinary field read, not a raw one, so a missing field of a value passes through
        // Index, finds nothing in the class table and comes back as nil, which lua_tonumber turns
        // into 0. A plain {x = 1} thus reads as the Vector3 (1, 0, 0).
        lua_getfield(L, index, info.fields[i]);
        v.c[i] = lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    return true;
}

Value Arg(lua_State* L, int index, LuaMathKind kind) {
    Value v;
    // luaL_error does not return, so the value below is only returned after a successful read.
    // Each read leaves the stack as it was, so callers may nest two Arg calls in one expression
    // whatever order they are evaluated in.
    if (!Read(L, index, kind, v)) luaL_error(L, "%s expected, got %s", Info(kind).name, luaL_typename(L, index));
    return v;
}

int Push(lua_State* L, LuaMathKind kind, const Value& v) {
    LuaPushMath(L, kind, v.c);
    return 1;
}

double Dot(LuaMathKind kind, const Value& a, const Value& b) {
    double d = 0;
    for (int i = 0; i < Info(kind).count; ++i) d += a.c[i] * b.c[i];
    return d;
}

Value Combine(LuaMathKind kind, const Value& a, const Value& b, double (*op)(double, double)) {
    Value r;
    for (int i = 0; i < Info(kind).count; ++i) r.c[i] = op(a.c[i], b.c[i]);
    return r;
}

Value Scaled(LuaMathKind kind, const Value& a, double s) {
    Value r;
    for (int i = 0; i < Info(kind).count; ++i) r.c[i] = a.c[i] * s;
    return r;
}

Value Normalized(LuaMathKind kind, const Value& v) {
    double m = std::sqrt(Dot(kind, v, v));
    // The comparisons are negated so that a NaN length takes the fallback too. Otherwise (3, 4)
    // has length 5 and becomes (0.6, 0.8). The quaternion fallback is the identity because an
    // all-zero quaternion is not a rotation.
    if (kind == LuaMathKind::Quaternion && !(m >= kVectorEpsilon)) return Value{{0, 0, 0, 1}};
    if (!(m > kVectorEpsilon)) return Value{};
    Value r;
    for (int i = 0; i < Info(kind).count; ++i) r.c[i] = v.c[i] / m;
    return r;
}

// Sets the members by name, so the result does not depend on the argument order of glm's
// constructor, which differs from the x, y, z, w order of Value.
glm::dquat ToQuat(const Value& v) {
    glm::dquat q;
    q.x = v.c[0];
    q.y = v.c[1];
    q.z = v.c[2];
    q.w = v.c[3];
    return q;
}

Value FromQuat(const glm::dquat& q) { return Value{{q.x, q.y, q.z, q.w}}; }

// ---- metamethods ----

int Add(lua_State* L) {
    LuaMathKind k = KindOf(L);
    return Push(L, k, Combine(k, Arg(L, 1, k), Arg(L, 2, k), [](double a, double b) { return a + b; }));
}

int Sub(lua_State* L) {
    LuaMathKind k = KindOf(L);
    return Push(L, k, Combine(k, Arg(L, 1, k), Arg(L, 2, k), [](double a, double b) { return a - b; }));
}

int Mul(lua_State* L) {
    LuaMathKind k = KindOf(L);
    // Lua calls this with the operands in source order, so the number may be on either side: v * 2
    // and 2 * v both arrive here. lua_type is used because lua_isnumber would also accept numeric
    // strings. A number scales every component, including a colour's alpha.
    if (lua_type(L, 2) == LUA_TNUMBER) return Push(L, k, Scaled(k, Arg(L, 1, k), lua_tonumber(L, 2)));
    if (lua_type(L, 1) == LUA_TNUMBER) return Push(L, k, Scaled(k, Arg(L, 2, k), lua_tonumber(L, 1)));
    // Colours tint each other channel by channel.
    if (k == LuaMathKind::Color) {
        return Push(L, k, Combine(k, Arg(L, 1, k), Arg(L, 2, k), [](double a, double b) { return a * b; }));
    }
    // Names the operand that does not fit: the second if the first is a table, otherwise the
    // first. Two vectors give "not by a table".
    return luaL_error(L, "a %s is multiplied by a number, not by a %s", Info(k).name,
                      luaL_typename(L, lua_type(L, 1) == LUA_TTABLE ? 2 : 1));
}

int Div(lua_State* L) {
    LuaMathKind k = KindOf(L);
    // Also refuses a number divided by a value, since the second operand is then a table.
    if (lua_type(L, 2) != LUA_TNUMBER) return luaL_error(L, "a %s is divided by a number", Info(k).name);
    Value a = Arg(L, 1, k);
    double d = lua_tonumber(L, 2);
    Value r;
    // Divides directly instead of multiplying by 1 / d, which would round twice. With d = 0, (1,
    // 0) becomes (inf, NaN).
    for (int i = 0; i < Info(k).count; ++i) r.c[i] = a.c[i] / d;
    return Push(L, k, r);
}

int Unm(lua_State* L) {
    LuaMathKind k = KindOf(L);
    return Push(L, k, Scaled(k, Arg(L, 1, k), -1.0));
}

int Eq(lua_State* L) {
    LuaMathKind k = KindOf(L);
    Value a = Arg(L, 1, k);
    Value b = Arg(L, 2, k);
    if (k == LuaMathKind::Quaternion) {
        lua_pushboolean(L, Dot(k, a, b) > 1.0 - kQuatEpsilon);
    } else {
        // Compares squared lengths and so needs no square root. A difference of 0.000005 in x
        // alone gives 2.5e-11, below the limit of 1e-10, so the two values are equal.
        Value d = Combine(k, a, b, [](double x, double y) { return x - y; });
        lua_pushboolean(L, Dot(k, d, d) < kVectorEpsilon * kVectorEpsilon);
    }
    return 1;
}

int ToString(lua_State* L) {
    LuaMathKind k = KindOf(L);
    Value v = Arg(L, 1, k);
    const bool colour = k == LuaMathKind::Color;
    // Room for any double in fixed notation (up to 309 digits before the point).
    char text[4 * 330 + 16];
    // The longest component takes 1 sign, 309 digits, a point and 3 decimals, 314 characters, plus
    // 2 for the separator. That is 316 of the 330 allowed for each, so n stays below the buffer
    // size and the unsigned subtractions below cannot wrap.
    int n = std::snprintf(text, sizeof(text), colour ? "RGBA(" : "(");
    for (int i = 0; i < Info(k).count; ++i) {
        n += std::snprintf(text + n, sizeof(text) - static_cast<size_t>(n), colour ? "%s%.3f" : "%s%.2f", i ? ", " : "",
                           v.c[i]);
    }
    n += std::snprintf(text + n, sizeof(text) - static_cast<size_t>(n), ")");
    lua_pushlstring(L, text, static_cast<size_t>(n));
    return 1;
}

// q * q composes the rotations (the right one first); q * v turns the vector.
int QuatMul(lua_State* L) {
    Value a;
    // Fails when Lua picked this metamethod because of the right operand, as in 2 * q.
    if (!Read(L, 1, LuaMathKind::Quaternion, a)) return luaL_error(L, "a Quaternion multiplies from the left");
    if (!lua_istable(L, 2)) return luaL_error(L, "a Quaternion multiplies a Quaternion or a Vector3");
    // A right operand with a w field is treated as a rotation, one without as a vector. For a
    // Vector3 value the lookup goes through Index and yields nil, so plain tables and values are
    // told apart in the same way.
    lua_getfield(L, 2, "w");
    const bool rotation = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (rotation)
        return Push(L, LuaMathKind::Quaternion, FromQuat(ToQuat(a) * ToQuat(Arg(L, 2, LuaMathKind::Quaternion))));
    Value v = Arg(L, 2, LuaMathKind::Vector3);
    // Expects a unit quaternion on the left, as it is not normalised here. A turn of 90 degrees
    // about y, (0, 0.7071, 0, 0.7071), takes (0, 0, 1) to (1, 0, 0).
    glm::dvec3 r = ToQuat(a) * glm::dvec3(v.c[0], v.c[1], v.c[2]);
    return Push(L, LuaMathKind::Vector3, Value{{r.x, r.y, r.z}});
}

// Normalises in doubles before narrowing to the floats that QuatToEuler works on. The glm
// constructor takes w first, hence c[3] in front.
glm::vec3 EulerOf(const Value& q) {
    Value n = Normalized(LuaMathKind::Quaternion, q);
    return QuatToEuler(glm::quat(static_cast<float>(n.c[3]), static_cast<float>(n.c[0]), static_cast<float>(n.c[1]),
                                 static_cast<float>(n.c[2])));
}

// Missing fields and methods: the computed members, then the class table (upvalue 2). The name is
// matched before any field is read: reading a missing field comes back here.
int Index(lua_State* L) {
    LuaMathKind k = KindOf(L);
    // The type is checked first because lua_tostring converts a number in place, which would
    // change the key that the class table lookup below uses.
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "";
    const bool vector = k == LuaMathKind::Vector2 || k == LuaMathKind::Vector3 || k == LuaMathKind::Vector4;
    if (vector && std::strcmp(key, "magnitude") == 0) {
        Value v = Arg(L, 1, k);
        lua_pushnumber(L, std::sqrt(Dot(k, v, v)));
        return 1;
    }
    if (vector && std::strcmp(key, "sqrMagnitude") == 0) {
        Value v = Arg(L, 1, k);
        lua_pushnumber(L, Dot(k, v, v));
        return 1;
    }
    if ((vector || k == LuaMathKind::Quaternion) && std::strcmp(key, "normalized") == 0) {
        return Push(L, k, Normalized(k, Arg(L, 1, k)));
    }
    if (k == LuaMathKind::Quaternion && std::strcmp(key, "eulerAngles") == 0) {
        glm::vec3 e = EulerOf(Arg(L, 1, k));
        return Push(L, LuaMathKind::Vector3, Value{{e.x, e.y, e.z}});
    }
    lua_pushvalue(L, 2);
    // A raw read, so the class table's own __index does not run: methods such as Dot are found on
    // a value, but constants are not, and v.zero is nil. Missing fields also end here as nil,
    // which Read depends on.
    lua_rawget(L, lua_upvalueindex(2));
    return 1;
}

// ---- class members ----

int New(lua_State* L) {
    LuaMathKind k = KindOf(L);
    Value v;
    for (int i = 0; i < Info(k).count; ++i) v.c[i] = luaL_optnumber(L, i + 1, 0);
    // Replaces the 0 that the loop gave a missing alpha: Color.New(1, 0, 0) is (1, 0, 0, 1). The
    // other kinds keep 0 for what is left out, so Quaternion.New() has w = 0 and is not the
    // identity.
    if (k == LuaMathKind::Color) v.c[3] = luaL_optnumber(L, 4, 1);
    return Push(L, k, v);
}

int Set(lua_State* L) {
    LuaMathKind k = KindOf(L);
    luaL_checktype(L, 1, LUA_TTABLE);
    for (int i = 0; i < Info(k).count; ++i) {
        // Arguments start at 2 because the value itself is the first. A component left out is set
        // to 0, not kept: on (1, 2, 3), v:Set(5) leaves (5, 0, 0).
        lua_pushnumber(L, luaL_optnumber(L, i + 2, 0));
        lua_setfield(L, 1, Info(k).fields[i]);
    }
    return 0;
}

int DotFn(lua_State* L) {
    LuaMathKind k = KindOf(L);
    lua_pushnumber(L, Dot(k, Arg(L, 1, k), Arg(L, 2, k)));
    return 1;
}

int Distance(lua_State* L) {
    LuaMathKind k = KindOf(L);
    Value d = Combine(k, Arg(L, 1, k), Arg(L, 2, k), [](double a, double b) { return a - b; });
    lua_pushnumber(L, std::sqrt(Dot(k, d, d)));
    return 1;
}

int Magnitude(lua_State* L) {
    LuaMathKind k = KindOf(L);
    Value v = Arg(L, 1, k);
    lua_pushnumber(L, std::sqrt(Dot(k, v, v)));
    return 1;
}

int SqrMagnitude(lua_State* L) {
    LuaMathKind k = KindOf(L);
    Value v = Arg(L, 1, k);
    lua_pushnumber(L, Dot(k, v, v));
    return 1;
}

int Normalize(lua_State* L) {
    LuaMathKind k = KindOf(L);
    return Push(L, k, Normalized(k, Arg(L, 1, k)));
}

// From a to b by t, clamped to 0..1.
int Lerp(lua_State* L) {
    LuaMathKind k = KindOf(L);
    Value a = Arg(L, 1, k);
    Value b = Arg(L, 2, k);
    double t = std::clamp(static_cast<double>(luaL_checknumber(L, 3)), 0.0, 1.0);
    Value r;
    // Covers alpha for colours: white to red at 0.5 gives (1, 0.5, 0.5, 1).
    for (int i = 0; i < Info(k).count; ++i) r.c[i] = a.c[i] + (b.c[i] - a.c[i]) * t;
    return Push(L, k, r);
}

int Scale(lua_State* L) {
    LuaMathKind k = KindOf(L);
    return Push(L, k, Combine(k, Arg(L, 1, k), Arg(L, 2, k), [](double a, double b) { return a * b; }));
}

int Min(lua_State* L) {
    LuaMathKind k = KindOf(L);
    return Push(L, k, Combine(k, Arg(L, 1, k), Arg(L, 2, k), [](double a, double b) { return std::min(a, b); }));
}

int Max(lua_State* L) {
    LuaMathKind k = KindOf(L);
    return Push(L, k, Combine(k, Arg(L, 1, k), Arg(L, 2, k), [](double a, double b) { return std::max(a, b); }));
}

// The angle between two directions in degrees; 0 when either has no length.
int Angle(lua_State* L) {
    LuaMathKind k = KindOf(L);
    Value a = Arg(L, 1, k);
    Value b = Arg(L, 2, k);
    // The product of both lengths with a single square root. For (1, 0) and (1, 1) it is 1.4142,
    // the dot product is 1, and the angle comes out as 45 degrees.
    double denominator = std::sqrt(Dot(k, a, a) * Dot(k, b, b));
    if (denominator < 1e-15) {
        lua_pushnumber(L, 0);
        return 1;
    }
    // Rounding can push the quotient just past 1 for parallel vectors, where acos would return
    // NaN, so it is clamped. The result is unsigned, from 0 to 180.
    lua_pushnumber(L, glm::degrees(std::acos(std::clamp(Dot(k, a, b) / denominator, -1.0, 1.0))));
    return 1;
}

int Cross(lua_State* L) {
    Value a = Arg(L, 1, LuaMathKind::Vector3);
    Value b = Arg(L, 2, LuaMathKind::Vector3);
    // The order of operands decides the sign: up with forward gives right, (1, 0, 0), and forward
    // with up gives left.
    glm::dvec3 r = glm::cross(glm::dvec3(a.c[0], a.c[1], a.c[2]), glm::dvec3(b.c[0], b.c[1], b.c[2]));
    return Push(L, LuaMathKind::Vector3, Value{{r.x, r.y, r.z}});
}

// Euler(x, y, z) or Euler(angles): degrees, the engine's order.
int Euler(lua_State* L) {
    Value e;
    if (lua_istable(L, 1)) {
        e = Arg(L, 1, LuaMathKind::Vector3);
    } else {
        // Angles left out count as 0, so Euler(90) turns about x only.
        for (int i = 0; i < 3; ++i) e.c[i] = luaL_optnumber(L, i + 1, 0);
    }
    glm::quat q =
        EulerToQuat(glm::vec3(static_cast<float>(e.c[0]), static_cast<float>(e.c[1]), static_cast<float>(e.c[2])));
    return Push(L, LuaMathKind::Quaternion, Value{{q.x, q.y, q.z, q.w}});
}

// A turn of `angle` degrees about `axis`; the identity about an axis of no length.
int AngleAxis(lua_State* L) {
    double angle = luaL_checknumber(L, 1);
    Value axis = Normalized(LuaMathKind::Vector3, Arg(L, 2, LuaMathKind::Vector3));
    // The exact comparison with 0 is enough, since Normalized returns either the zero vector or
    // one of length about 1. For 90 degrees about up the result is (0, 0.7071, 0, 0.7071), built
    // from the half angle of 45.
    if (Dot(LuaMathKind::Vector3, axis, axis) == 0.0) return Push(L, LuaMathKind::Quaternion, Value{{0, 0, 0, 1}});
    glm::dquat q = glm::angleAxis(glm::radians(angle), glm::dvec3(axis.c[0], axis.c[1], axis.c[2]));
    return Push(L, LuaMathKind::Quaternion, FromQuat(q));
}

// The inverse of a rotation (its conjugate).
int Inverse(lua_State* L) {
    Value q = Arg(L, 1, LuaMathKind::Quaternion);
    // The conjugate equals the inverse only for a unit quaternion; the length is neither checked
    // nor corrected.
    return Push(L, LuaMathKind::Quaternion, Value{{-q.c[0], -q.c[1], -q.c[2], q.c[3]}});
}

// The angle in degrees of the turn from one rotation to the other.
int QuatAngle(lua_State* L) {
    // q and -q are the same rotation, so the sign of the dot product is dropped, and the cap at 1
    // keeps acos in its domain.
    double d = std::min(
        std::fabs(Dot(LuaMathKind::Quaternion, Arg(L, 1, LuaMathKind::Quaternion), Arg(L, 2, LuaMathKind::Quaternion))),
        1.0);
    // The dot product of unit quaternions is the cosine of half the angle, hence the doubling: the
    // identity and a 90 degree turn give 0.7071, so 45 * 2. Turns below about 0.16 degrees are
    // reported as 0.
    lua_pushnumber(L, d > 1.0 - kQuatEpsilon ? 0.0 : glm::degrees(std::acos(d) * 2.0));
    return 1;
}

// By the shorter way, t clamped to 0..1.
int Slerp(lua_State* L) {
    glm::dquat a = ToQuat(Arg(L, 1, LuaMathKind::Quaternion));
    glm::dquat b = ToQuat(Arg(L, 2, LuaMathKind::Quaternion));
    // glm::slerp does not limit t itself and would turn past either end.
    double t = std::clamp(static_cast<double>(luaL_checknumber(L, 3)), 0.0, 1.0);
    return Push(L, LuaMathKind::Quaternion, FromQuat(glm::slerp(a, b, t)));
}

// Runs only for keys absent from the class table, so functions such as New do not pay for the
// search. Each match pushes a new table, which keeps a script's changes to one result out of later
// reads. An unknown name gives nil, not an error.
int ClassIndex(lua_State* L) {
    LuaMathKind k = KindOf(L);
    if (lua_type(L, 2) == LUA_TSTRING) {
        const char* key = lua_tostring(L, 2);
        for (const Constant& c : kConstants) {
            if (c.kind == k && std::strcmp(c.name, key) == 0) {
                LuaPushMath(L, k, c.c);
                return 1;
            }
        }
    }
    lua_pushnil(L);
    return 1;
}

struct Member {
    const char* name;
    lua_CFunction fn;
};

// Members every vector kind has; Angle and Cross are added in LuaOpenMath because they do not
// apply to all three.
constexpr Member kVectorMembers[] = {{"New", New},
                                     {"Set", Set},
                                     {"Dot", DotFn},
                                     {"Distance", Distance},
                                     {"Magnitude", Magnitude},
                                     {"SqrMagnitude", SqrMagnitude},
                                     {"Normalize", Normalize},
                                     {"Lerp", Lerp},
                                     {"Scale", Scale},
                                     {"Min", Min},
                                     {"Max", Max}};
constexpr Member kQuaternionMembers[] = {
    {"New", New},   {"Set", Set},         {"Euler", Euler}, {"AngleAxis", AngleAxis}, {"Inverse", Inverse},
    {"Dot", DotFn}, {"Angle", QuatAngle}, {"Slerp", Slerp}, {"Normalize", Normalize}};
constexpr Member kColorMembers[] = {{"New", New}, {"Lerp", Lerp}};

// Expects the target table on top of the stack and leaves it there. The integer becomes upvalue 1,
// which KindOf reads.
void SetMember(lua_State* L, int kind, const char* name, lua_CFunction fn) {
    lua_pushinteger(L, kind);
    lua_pushcclosure(L, fn, 1);
    lua_setfield(L, -2, name);
}

}  // namespace

void LuaSetMathMeta(lua_State* L, LuaMathKind kind) {
    lua_pushlightuserdata(L, &kMetaKeys[static_cast<int>(kind)]);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        // Pops the metatable and attaches it to the table beneath. The other branch pops what the
        // lookup found, so the stack height is unchanged either way.
        lua_setmetatable(L, -2);
    } else {
        lua_pop(L, 1);
    }
}

// Reads only as many elements of c as the kind has fields, two for a Vector2. The fields are
// stored before the metatable is attached, and the table is sized for them in advance.
void LuaPushMath(lua_State* L, LuaMathKind kind, const double* c) {
    const KindInfo& info = Info(kind);
    lua_createtable(L, 0, info.count);
    for (int i = 0; i < info.count; ++i) {
        lua_pushnumber(L, c[i]);
        lua_setfield(L, -2, info.fields[i]);
    }
    LuaSetMathMeta(L, kind);
}

// For each kind the class table is built first, because the metatable's __index closure captures
// it. Both wait on the stack above their registry keys until the two lua_rawset calls at the end
// store them, the metatable first.
void LuaOpenMath(lua_State* L) {
    for (int k = 0; k < kKindCount; ++k) {
        const auto kind = static_cast<LuaMathKind>(k);
        const bool vector =
            kind == LuaMathKind::Vector2 || kind == LuaMathKind::Vector3 || kind == LuaMathKind::Vector4;

        // The class table: constructors, helpers (also called on values with `:`), constants.
        lua_pushlightuserdata(L, &kClassKeys[k]);
        lua_newtable(L);
        if (vector) {
            for (const Member& m : kVectorMembers) SetMember(L, k, m.name, m.fn);
            if (kind != LuaMathKind::Vector4) SetMember(L, k, "Angle", Angle);
            if (kind == LuaMathKind::Vector3) SetMember(L, k, "Cross", Cross);
        } else if (kind == LuaMathKind::Quaternion) {
            for (const Member& m : kQuaternionMembers) SetMember(L, k, m.name, m.fn);
        } else {
            for (const Member& m : kColorMembers) SetMember(L, k, m.name, m.fn);
        }
        lua_newtable(L);
        lua_pushinteger(L, k);
        lua_pushcclosure(L, ClassIndex, 1);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);

        // The values' metatable.
        lua_pushlightuserdata(L, &kMetaKeys[k]);
        lua_newtable(L);
        lua_pushinteger(L, k);
        // From the top the stack holds the kind, the metatable, its key and the class table, so
        // the class is at -4. It becomes upvalue 2 of Index; a push added before this line would
        // shift the index.
        lua_pushvalue(L, -4);  // the class table
        lua_pushcclosure(L, Index, 2);
        lua_setfield(L, -2, "__index");
        auto meta = [&](const char* name, lua_CFunction fn) {
            lua_pushinteger(L, k);
            lua_pushcclosure(L, fn, 1);
            lua_setfield(L, -2, name);
        };
        meta("__eq", Eq);
        meta("__tostring", ToString);
        // Quaternions get no addition, subtraction, division or negation, so Lua itself raises an
        // error for q + q. Colours lack only the unary minus.
        if (kind == LuaMathKind::Quaternion) {
            meta("__mul", QuatMul);
        } else {
            meta("__add", Add);
            meta("__sub", Sub);
            meta("__mul", Mul);
            meta("__div", Div);
            if (vector) meta("__unm", Unm);
        }
        // Stores the metatable under its key and pops both, which brings the class table and its
        // key to the top for the next call.
        lua_rawset(L, LUA_REGISTRYINDEX);

        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// Takes the class tables from the registry, so LuaOpenMath must have run on this state first; a
// kind without one is skipped and its global left alone.
void LuaPublishMath(lua_State* L) {
    for (int k = 0; k < kKindCount; ++k) {
        lua_pushlightuserdata(L, &kClassKeys[k]);
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1)) {
            lua_setglobal(L, kKinds[k].name);
        } else {
            lua_pop(L, 1);
        }
    }
}

}  // namespace engine
