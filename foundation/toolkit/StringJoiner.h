#pragma once
// A string builder with operators. Text is 16-bit characters; UTF-8 converts on the way in and out.

#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

namespace YarvGame::Toolkit {

class StringJoiner {
public:
    StringJoiner() = default;
    StringJoiner(std::u16string text) : Builder(std::move(text)) {}
    StringJoiner(std::string_view utf8);
    StringJoiner(const char* utf8) : StringJoiner(std::string_view(utf8)) {}

    operator std::u16string() const { return Builder; }

    StringJoiner& operator+(std::u16string_view text) {
        Builder.append(text);
        return *this;
    }
    StringJoiner& operator+(const char16_t* text) { return *this + std::u16string_view(text); }
    StringJoiner& operator+(const std::u16string& text) { return *this + std::u16string_view(text); }
    StringJoiner& operator+(std::string_view utf8);
    StringJoiner& operator+(const char* utf8) { return *this + std::string_view(utf8); }
    StringJoiner& operator+(const std::string& utf8) { return *this + std::string_view(utf8); }
    // Any other value by its text form.
    template <typename T>
    requires(!std::is_convertible_v<const T&, std::string_view> &&
             !std::is_convertible_v<const T&, std::u16string_view> && fmt::is_formattable<T>::value) StringJoiner&
    operator+(const T& value) {
        return *this + std::string_view(fmt::format("{}", value));
    }

    StringJoiner& Replace(char16_t oldChar, char16_t newChar);
    StringJoiner& Replace(char16_t oldChar, char16_t newChar, size_t startIndex, size_t count);
    StringJoiner& Replace(std::u16string_view oldValue, std::u16string_view newValue);
    StringJoiner& Replace(std::u16string_view oldValue, std::u16string_view newValue, size_t startIndex, size_t count);

    // A new joiner with the text in invariant lower case (all of Unicode, not only ASCII).
    StringJoiner ToLower() const;

    const std::u16string& ToString() const { return Builder; }
    std::string ToUtf8() const;
    size_t Length() const { return Builder.size(); }

    std::u16string Builder;
};

}  // namespace YarvGame::Toolkit
