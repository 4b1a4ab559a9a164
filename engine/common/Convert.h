#pragma once
// The standard numeric conversions game code relies on when it reads loosely typed values
// (configuration cells, script arguments): narrowing with overflow checks, doubles rounded half to
// even, decimal text parsed strictly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Throws OverflowException outside the 32-bit range.
int32_t ToInt32(int64_t value);
int32_t ToInt32(uint64_t value);
// Rounded to the nearest integer, ties to the even one (2.5 -> 2, 3.5 -> 4). NaN, infinities and
// values outside the 32-bit range throw OverflowException.
int32_t ToInt32(double value);
// Decimal integer text with optional surrounding white space and one leading sign. Anything else
// throws FormatException; a number outside the range throws OverflowException.
int32_t ToInt32(std::string_view text);
inline int32_t ToInt32(const char* text) { return ToInt32(std::string_view(text)); }
inline int32_t ToInt32(bool value) { return value ? 1 : 0; }
inline int32_t ToInt32(int32_t value) { return value; }

int64_t ToInt64(double value);
int64_t ParseInt64(std::string_view text);
int32_t ParseInt32(std::string_view text);
bool TryParseInt32(std::string_view text, int32_t& out);
bool TryParseInt64(std::string_view text, int64_t& out);

// Invariant decimal or exponent notation ("1.5", "-2e3", " 7 "); FormatException otherwise.
double ParseDouble(std::string_view text);
bool TryParseDouble(std::string_view text, double& out);

// Two lower-case hexadecimal digits a byte, as digests are written ("d41d8cd9...").
std::string ToLowerHex(const void* bytes, size_t size);

}  // namespace engine
