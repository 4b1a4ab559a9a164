/*
 * Converts between language numbers and their names through one table, and reads the device's
 * language by name.
 */
#include "foundation/language/SystemLanguage.h"

#include <array>

#include "engine/io/Platform.h"

namespace YarvGame::Language {

namespace {
// Indexed by the numeric value of SystemLanguage, so the order must follow the enumeration:
// English is 10, ChineseSimplified 40, Unknown 42.
constexpr std::array<std::string_view, 43> kNames = {
    "Afrikaans",  "Arabic",   "Basque",  "Belarusian",    "Bulgarian",  "Catalan",           "Chinese",
    "Czech",      "Danish",   "Dutch",   "English",       "Estonian",   "Faroese",           "Finnish",
    "French",     "German",   "Greek",   "Hebrew",        "Hungarian",  "Icelandic",         "Indonesian",
    "Italian",    "Japanese", "Korean",  "Latvian",       "Lithuanian", "Norwegian",         "Polish",
    "Portuguese", "Romanian", "Russian", "SerboCroatian", "Slovak",     "Slovenian",         "Spanish",
    "Swedish",    "Thai",     "Turkish", "Ukrainian",     "Vietnamese", "ChineseSimplified", "ChineseTraditional",
    "Unknown"};
}  // namespace

std::string SystemLanguageName(SystemLanguage language) {
    const int v = static_cast<int>(language);
    // A number outside the table becomes its digits, so 43 gives "43", which ParseSystemLanguage
    // does not turn back.
    if (v < 0 || v >= static_cast<int>(kNames.size())) return std::to_string(v);
    return std::string(kNames[static_cast<size_t>(v)]);
}

// Matches the whole name, case included: "english" gives nullopt, while "Unknown" parses
// successfully.
std::optional<SystemLanguage> ParseSystemLanguage(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<SystemLanguage>(i);
    return std::nullopt;
}

SystemLanguage DeviceLanguage() {
    return ParseSystemLanguage(engine::Platform::Info()->systemLanguage).value_or(SystemLanguage::Unknown);
}

}  // namespace YarvGame::Language
