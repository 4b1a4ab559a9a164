/*
 * Matches texts against wildcards by a backtracking search that remembers its answers, and brings
 * paths into a form with '/' separators. Both MatchWildcard overloads cut their texts at the first
 * NUL and start one Matcher at position (0, 0). There Match looks up or stores an answer and
 * Decide works it out, calling Match again for later positions.
 */
#include "foundation/shader/StringUtils.h"

#include <cstdint>
#include <cwctype>
#include <vector>
#include <locale.h>
#include <wctype.h>

namespace ShaderVariantCollector {

namespace {

locale_t CaseLocale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        // Where C.UTF-8 cannot be opened, the C locale still folds ASCII letters.
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

template <typename C>
C Lower(C c) {
    if constexpr (sizeof(C) == 1) {
        // Byte texts fold ASCII letters only; the bytes of a longer UTF-8 sequence pass unchanged,
        // so "É" and "é" stay different here.
        return (c >= 'A' && c <= 'Z') ? static_cast<C>(c + 32) : c;
    } else {
        // Half of a surrogate pair is no character by itself, so it is compared as it stands.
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

// Each (source position, wildcard position) is decided once, so runs of '?' and '*' stay linear
// in the number of pairs instead of branching without bound.
template <typename C>
class Matcher {
public:
    // Both end positions are valid, hence the + 1 on each side: "abc" against "a*" needs 4 * 3 =
    // 12 cells. -1 marks a pair not yet decided.
    Matcher(std::basic_string_view<C> s, std::basic_string_view<C> w, bool ignoreCase)
        : s_(s), w_(w), ignoreCase_(ignoreCase), memo_((s.size() + 1) * (w.size() + 1), -1) {}

    bool Match(size_t i, size_t j) {
        // This reference stays valid through the recursion because memo_ is never resized.
        int8_t& known = memo_[i * (w_.size() + 1) + j];
        if (known >= 0) return known != 0;
        bool result = Decide(i, j);
        known = result ? 1 : 0;
        return result;
    }

private:
    bool Equal(C a, C b) const { return ignoreCase_ ? Lower(a) == Lower(b) : a == b; }

    bool Decide(size_t i, size_t j) {
        while (i < s_.size() && j < w_.size() && w_[j] != C('*') && w_[j] != C('?')) {
            if (!Equal(s_[i], w_[j])) return false;
            ++i;
            ++j;
        }
        // With the source used up, the remaining wildcard must be able to match nothing: "a" fits
        // "a*?" but not "a*b".
        if (i == s_.size()) {
            for (; j < w_.size(); ++j)
                if (w_[j] != C('*') && w_[j] != C('?')) return false;
            return true;
        }
        if (j == w_.size()) return false;
        // Tries '?' as one character, then as none. For "ab" against "a?b", taking the b leaves
        // the wildcard's own b unmatched, so the second attempt succeeds.
        if (w_[j] == C('?')) return Match(i + 1, j + 1) || Match(i, j + 1);
        while (j < w_.size() && (w_[j] == C('*') || w_[j] == C('?'))) ++j;
        // A run such as "*?" acts as a single '*', since '?' may be empty; at the end of the
        // wildcard it takes whatever is left.
        if (j == w_.size()) return true;
        for (size_t k = i; k <= s_.size(); ++k)
            if (Match(k, j)) return true;
        return false;
    }

    std::basic_string_view<C> s_, w_;
    bool ignoreCase_;
    std::vector<int8_t> memo_;
};

template <typename C>
bool Match(std::basic_string_view<C> s, std::basic_string_view<C> w, bool ignoreCase) {
    return Matcher<C>(s, w, ignoreCase).Match(0, 0);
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
    // An empty path stays empty, as adding '/' would turn it into the root folder.
    if (!init.empty() && init.back() != '/') init += '/';
    return init;
}

}  // namespace ShaderVariantCollector
