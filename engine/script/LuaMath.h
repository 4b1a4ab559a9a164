#pragma once
// The engine's value types as the scripts hold them: Vector2, Vector3, Vector4, Quaternion and Color.
//
// A value is a plain table with its fields (x, y, z, w or r, g, b, a) and its type's shared metatable.
// Tables rather than userdata: scripts read and write the fields as table fields (`v.x = 1` costs a
// table store), iterate them, and hand in plain tables such as {x = 1, y = 2, z = 3} wherever the
// native side takes a value; the operators accept such tables as operands too.
//
//     local v = Vector3.New(1, 2, 3) + Vector3.up * 2    -- also Vector3.zero, one, down, left, ...
//     local d = Vector3.Distance(v, {x = 0, y = 0, z = 0})
//     local r = Quaternion.Euler(0, 90, 0) * Vector3.forward
//     local c = Color.Lerp(Color.white, Color.New(1, 0, 0), 0.5)
//
// Members (the helpers are also called on values: `a:Dot(b)`):
// - Vector2, Vector3, Vector4: New, Set (in place), Dot, Distance, Magnitude, SqrMagnitude, Normalize,
//   Lerp, Scale, Min, Max; Angle (2 and 3), Cross (3); values: magnitude, sqrMagnitude, normalized;
//   + - with vectors, * / by numbers, unary -; constants zero, one, and up, down, left, right (2 and 3),
//   forward, back (3).
// - Quaternion: New, Set, Euler, AngleAxis, Inverse, Dot, Angle, Slerp, Normalize, identity; values:
//   normalized, eulerAngles; q * q (the right one applied first), q * vector (turned).
// - Color: New (alpha 1 unless given), Lerp, white, black, red, green, blue, gray, clear; + - with
//   colours, * by colours (channel by channel) and numbers, / by numbers.
// Computed in doubles, as Lua numbers are; a value becomes floats only when it reaches native code.
// Constants (Vector3.zero, Color.white, ...) are fresh values on every read, so changing one changes
// nothing else. Equality has a tolerance: vectors and colours are equal when their difference is
// shorter than 1e-5, quaternions when their dot product is above 1 - 1e-6 (so q and -q differ).
// Division by zero follows IEEE arithmetic (infinities, NaN for 0 / 0). Normalising a vector shorter
// than 1e-5 gives the zero vector; a quaternion of no length gives the identity.

#include <cstdint>

#include "engine/script/LuaState.h"

namespace engine {

enum class LuaMathKind : uint8_t { Vector2, Vector3, Vector4, Quaternion, Color };

// Gives the table at the top of the stack the kind's metatable; nothing in a state without them.
void LuaSetMathMeta(lua_State* L, LuaMathKind kind);
// Pushes a new value of the kind; `c` holds its components in field order (x, y, z, w / r, g, b, a).
void LuaPushMath(lua_State* L, LuaMathKind kind, const double* c);

// The metatables, made for every state (values pushed before the classes are published have them).
void LuaOpenMath(lua_State* L);
// The class tables Vector2, Vector3, Vector4, Quaternion and Color as globals.
void LuaPublishMath(lua_State* L);

}  // namespace engine
