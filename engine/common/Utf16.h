#pragma once
// Texts are UTF-8 throughout; where game rules count characters the way the original tools did
// (lengths, limits, substrings), they count UTF-16 code units. Invalid UTF-8 counts as one unit
// per bad sequence (it reads as U+FFFD).

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

size_t Utf16Length(std::string_view utf8);
std::u16string ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view utf16);
// Code units [start, start + length); ArgumentOutOfRangeException when that passes the end.
std::string Utf16Substring(std::string_view utf8, size_t start, size_t length);
std::string Utf16Substring(std::string_view utf8, size_t start);
// Replaces invalid sequences by U+FFFD.
std::string SanitizeUtf8(std::string_view utf8);
bool IsValidUtf8(std::string_view utf8);

}  // namespace engine
