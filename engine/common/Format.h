#pragma once
// Composite formatting as the game's texts use it: "{0}", "{1,-8}", "{0:0.00}", "{0:X}", "{0:N2}",
// "{{" and "}}" for braces. Numbers take standard specifiers (D, X, N, F, E, G with an optional
// precision) or custom patterns ("00", "0.##", "#,##0.00", "0%"); booleans read "True"/"False";
// doubles without a specifier take their shortest round-trip form. A malformed pattern or an index
// past the arguments throws FormatException.

#include <array>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

namespace engine {

class FormatArg {
public:
    enum class Kind { Null, Bool, Signed, Unsigned, Double, Float, Text };

    FormatArg() : kind_(Kind::Null) {}
    FormatArg(std::nullptr_t) : kind_(Kind::Null) {}
    FormatArg(bool v) : kind_(Kind::Bool) { u_.b = v; }
    FormatArg(char c) : kind_(Kind::Text), text_(1, c) {}
    FormatArg(float v) : kind_(Kind::Float) { u_.f = v; }
    FormatArg(double v) : kind_(Kind::Double) { u_.d = v; }
    template <std::signed_integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>) FormatArg(T v)
        : kind_(Kind::Signed), bits_(sizeof(T) * 8) {
        u_.i = v;
    }
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T v)
        : kind_(Kind::Unsigned), bits_(sizeof(T) * 8) {
        u_.u = v;
    }
    FormatArg(const char* s) : kind_(s ? Kind::Text : Kind::Null), view_(s ? std::string_view(s) : std::string_view()) {
        hasView_ = true;
    }
    FormatArg(std::string_view s) : kind_(Kind::Text), view_(s), hasView_(true) {}
    FormatArg(const std::string& s) : kind_(Kind::Text), view_(s), hasView_(true) {}
    // Any other type that fmt knows how to print is printed once, up front.
    template <typename T>
    requires(!std::is_arithmetic_v<T> && !std::is_convertible_v<const T&, std::string_view> &&
             fmt::is_formattable<T>::value) FormatArg(const T& v)
        : kind_(Kind::Text), text_(fmt::format("{}", v)) {}

    Kind kind() const { return kind_; }
    bool AsBool() const { return u_.b; }
    int64_t AsSigned() const { return u_.i; }
    uint64_t AsUnsigned() const { return u_.u; }
    double AsDouble() const { return kind_ == Kind::Float ? static_cast<double>(u_.f) : u_.d; }
    float AsFloat() const { return u_.f; }
    int bits() const { return bits_; }
    std::string_view AsText() const { return hasView_ ? view_ : std::string_view(text_); }

private:
    Kind kind_;
    int bits_ = 64;
    union {
        bool b;
        int64_t i;
        uint64_t u;
        double d;
        float f;
    } u_{};
    std::string_view view_;
    bool hasView_ = false;
    std::string text_;
};

std::string FormatComposite(std::string_view pattern, std::span<const FormatArg> args);

template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatComposite(pattern, std::span<const FormatArg>(list.data(), list.size()));
}

// One value with one specifier (the part after ':' in a placeholder); empty = the standard text.
std::string FormatValue(const FormatArg& value, std::string_view code);

// The standard text forms.
inline std::string ToText(bool v) { return v ? "True" : "False"; }
std::string ToText(double v);  // shortest round trip; exponent form from 1E+15 and below 1E-05
std::string ToText(float v);   // shortest round trip; exponent form from 1E+07 and below 1E-05
inline std::string ToText(int64_t v) { return std::to_string(v); }
inline std::string ToText(int32_t v) { return std::to_string(v); }
inline std::string ToText(uint64_t v) { return std::to_string(v); }

}  // namespace engine
