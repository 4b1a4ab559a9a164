/*
 * Answers whether a text holds a listed word, masks such words, and tells whether it has
 * characters outside the allowed ranges. Each question calls Initialize first, which loads both
 * tables once and then returns at its flags. Release clears the flags together with the word
 * engine, so the next question loads again; the two have to change together.
 */
#include "foundation/filter/WordFilter.h"

#include <charconv>

#include "engine/common/Exceptions.h"
#include "engine/common/Utf16.h"
#include "engine/log/Log.h"
#include "foundation/config/ConfigSource.h"
#include "foundation/json/ConfigRow.h"
#include "foundation/json/JsonManager.h"

namespace YarvGame {

namespace {

std::string LoadTable(const char* path) {
    std::string bytes = Config::ConfigSource::Get().LoadMultiVersionConfigBytes(path);
    // Empty content counts as a missing table, so it ends in Initialize's failure path instead of
    // passing as an empty word list.
    if (bytes.empty()) throw engine::FileNotFoundException(std::string("config table not found: ") + path);
    return bytes;
}

uint32_t ParseHex(const Json::ConfigRow& row, const char* column) {
    const std::string text = row.GetString(column);
    uint32_t value = 0;
    const char* begin = text.data();
    // Tables written by hand carry the prefix now and then ("0x4E00").
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) begin += 2;
    const char* end = text.data() + text.size();
    // from_chars takes no prefix and stops at the first character that is not a hex digit, hence
    // the skip above and the test that it reached the end. "0x4E00" gives 19968; "4E00 " and a
    // bare "0x" throw, as does a value beyond 32 bits.
    auto [ptr, ec] = std::from_chars(begin, end, value, 16);
    if (text.empty() || ec != std::errc() || ptr != end)
        throw engine::FormatException(std::string("bad hexadecimal value in ") + WordFilter::kCodeRangesConfigPath +
                                      " column " + column + ": \"" + text + "\"");
    return value;
}

}  // namespace

WordFilter& WordFilter::Instance() {
    static WordFilter instance;
    return instance;
}

bool WordFilter::Initialize() {
    if (mInitialized) return true;
    if (mLoadFailed) return false;
    _fastFilter = std::make_unique<Tavik::Util::FastFilter>();
    try {
        for (Json::ConfigRow& row : Json::JsonManager::ParseConfigRows(LoadTable(kBadWordsConfigPath)))
            _fastFilter->AddKey(row.GetString("string"));
        std::vector<Range> ranges;
        for (Json::ConfigRow& row : Json::JsonManager::ParseConfigRows(LoadTable(kCodeRangesConfigPath)))
            ranges.push_back(Range{ParseHex(row, "from"), ParseHex(row, "to")});
        // Replaced only once both tables have been read completely, so a failure in either keeps
        // the earlier ranges.
        _coderanges = std::move(ranges);
    } catch (const std::exception& e) {
        // The same tables would fail the same way on every question: logged once, and the filter stays
        // empty (no half of the word list) until Release lets the next load try again.
        engine::Log::Error(e.what());
        _fastFilter = std::make_unique<Tavik::Util::FastFilter>();
        mLoadFailed = true;
        return false;
    }
    mInitialized = true;
    return true;
}

bool WordFilter::HasFilterWord(const std::string& text) {
    // The result can be ignored: after a failed load _fastFilter points to an empty filter, which
    // finds nothing, and is not null.
    Initialize();
    return _fastFilter->HasBadWord(std::string_view(text));
}

std::string WordFilter::Filter(const std::string& text, char16_t mask) {
    Initialize();
    return _fastFilter->Replace(text, mask);
}

std::string WordFilter::Filter(const std::string& text, const std::string& mask) {
    const std::u16string units = engine::ToUtf16(mask);
    return Filter(text, units.empty() ? u'*' : units[0]);
}

// Both ends of a range belong to it. The test goes by UTF-16 unit, so a character beyond U+FFFF
// needs ranges covering its two surrogates. An empty text gives false; with no ranges loaded, any
// other text gives true.
bool WordFilter::HasNontext(const std::string& text) {
    Initialize();
    for (char16_t c : engine::ToUtf16(text)) {
        bool inside = false;
        for (const Range& r : _coderanges) {
            if (r.from <= c && c <= r.to) {
                inside = true;
                break;
            }
        }
        if (!inside) return true;
    }
    return false;
}

void WordFilter::Release() {
    _fastFilter.reset();
    mInitialized = false;
    mLoadFailed = false;
}

}  // namespace YarvGame
