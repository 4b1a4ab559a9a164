#pragma once
// Interns texts as integer ids, and edits 16-bit texts in place (ASCII lowering only).

#include <cstdint>
#include <string>
#include <unordered_map>

#include "foundation/toolkit/CounterId.h"

namespace YarvGame::Toolkit {

class StrKit {
public:
    static constexpr char16_t CharZero = 0;

    static int32_t GetStrId(const std::u16string& str);
    // The text of an id, or nullptr (logged) for an id never issued.
    static const std::u16string* GetStr(int32_t id);

    // 'A'..'Z' become 'a'..'z'; nothing else changes.
    static std::u16string& ToLower(std::u16string& str);
    static void SelfToLower(std::u16string& raw) { ToLower(raw); }
    static void Replace(std::u16string& str, char16_t src, char16_t dst);

    // nullptr stands for a missing text. A character 0 in prefix/suffix ends the comparison with true.
    static bool StartsWith(const std::u16string* str, const std::u16string* prefix);
    static bool EndsWith(const std::u16string* str, const std::u16string* suffix);
    static bool StartsWith(const std::u16string& str, const std::u16string& prefix) {
        return StartsWith(&str, &prefix);
    }
    static bool EndsWith(const std::u16string& str, const std::u16string& suffix) { return EndsWith(&str, &suffix); }

    // A shared builder (capacity 512) for callers on the main thread.
    static std::u16string& StrBuilder();

    // Teardown and tests only: forgets every interned text.
    static void Reset();

private:
    struct Tables {
        Tables();
        std::unordered_map<std::u16string, int32_t> Str2Id;
        std::unordered_map<int32_t, std::u16string> Id2Str;
        CounterId StrId;
        std::u16string StrBuilder;
    };
    static Tables& tables();
};

}  // namespace YarvGame::Toolkit
