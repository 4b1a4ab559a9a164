#pragma once
// Wildcard matching ('*' any run, '?' zero or one character) and path standardising.

#include <string>
#include <string_view>

namespace ShaderVariantCollector {

class StringUtils {
public:
    static bool MatchWildcard(std::string_view src, std::string_view wildcard, bool ignoreCase = false);
    static bool MatchWildcard(std::u16string_view src, std::u16string_view wildcard, bool ignoreCase = false);
    // Backslashes become "/", and a "/" ends every non-empty result.
    static std::string StandardisePath(std::string init);
};

}  // namespace ShaderVariantCollector
