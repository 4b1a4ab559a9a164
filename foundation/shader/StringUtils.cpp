#include "foundation/shader/StringUtils.h"

#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace ShaderVariantCollector {

namespace {

locale_t CaseLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

template <typename C>
C Lower(C c) {
    if constexpr (sizeof(C) == 1) {
        return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + 32) : c;
    } else {
        if (c >= 0xD800 && c <= 0xDFFF) return c;
        return static_cast<C>(towlower_l(static_cast<wint_t>(c), CaseLocale()));
    }
}

// A NUL character ends either text.
template <typename C>
std::basic_string_view<C> UpToNul(std::basic_string_view<C> text) {
    auto n = text.find(C(0));
    return n == std::basic_string_view<C>::npos ? text : text.substr(0, n);
}

template <typename C>
bool Match(std::basic_string_view<C> s, std::basic_string_view<C> w, bool ignoreCase) {
    auto equal = [ignoreCase](C a, C b) { return ignoreCase ? Lower(a) == Lower(b) : a == b; };
    size_t i = 0, j = 0;
    while (i < s.size() && j < w.size() && w[j] != C('*') && w[j] != C('?')) {
        if (!equal(s[i], w[j])) return false;
        ++i;
        ++j;
    }
    if (i == s.size()) {
        for (; j < w.size(); ++j)
            if (w[j] != C('*') && w[j] != C('?')) return false;
        return true;
    }
    if (j == w.size()) return false;
    if (w[j] == C('?')) {
        return Match(s.substr(i + 1), w.substr(j + 1), ignoreCase) || Match(s.substr(i), w.substr(j + 1), ignoreCase);
    }
    while (j < w.size() && (w[j] == C('*') || w[j] == C('?'))) ++j;
    if (j == w.size()) return true;
    for (size_t k = i; k <= s.size(); ++k)
        if (Match(s.substr(k), w.substr(j), ignoreCase)) return true;
    return false;
}

}  // namespace

bool StringUtils::MatchWildcard(std::string_view src, std::string_view wildcard, bool ignoreCase) {
    return Match(UpToNul(src), UpToNul(wildcard), ignoreCase);
}

bool StringUtils::MatchWildcard(std::u16string_view src, std::u16string_view wildcard, bool ignoreCase) {
    return Match(UpToNul(src), UpToNul(wildcard), ignoreCase);
}

std::string StringUtils::StandardisePath(std::string init) {
    for (auto& c : init)
        if (c == '\\') c = '/';
    if (!init.empty() && init.back() != '/') init += '/';
    return init;
}

}  // namespace ShaderVariantCollector
