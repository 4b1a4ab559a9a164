/*
 * Gathers stateless helpers for formatting durations, parsing dates, walking scene hierarchies,
 * decoding text files, limiting numbers and posting web forms. The scene methods share two
 * recursive walkers, and the date parsers share one splitter. Failures are handled in different
 * ways: some methods log and return a fallback, others throw, so callers need to know which kind
 * they use.
 */
#include "foundation/util/UtilityHelp.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <utf8.h>

#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"
#include "engine/web/WebRequest.h"

namespace YarvGame {

using engine::Log;

namespace {

// "{0:00}": at least two digits, the sign in front.
std::string Two(int64_t v) { return fmt::format("{}{:02}", v < 0 ? "-" : "", v < 0 ? -v : v); }

// Empty pieces are kept: "1::2" gives three parts and an empty text gives one. Callers rely on
// this when they test for exactly three parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

// Goes down into each child before trying its next sibling, so a match deep under the first child
// wins over a direct second child.
bool FindDepthFirst(const engine::Transform* parent, std::string_view name, engine::Transform** found) {
    for (size_t i = 0; i < parent->childCount(); ++i) {
        engine::Transform* child = parent->GetChild(i);
        if (child->sceneObject()->name() == name) {
            *found = child;
            return true;
        }
        if (FindDepthFirst(child, name, found)) return true;
    }
    return false;
}

// Visits an object before its children. The child count is read again at each step, so a visitor
// that adds or removes children changes the walk.
void Walk(engine::SceneObject* object, const std::function<void(engine::SceneObject*)>& visit) {
    visit(object);
    auto* t = object->transform();
    for (size_t i = 0; i < t->childCount(); ++i) Walk(t->GetChild(i)->sceneObject(), visit);
}

}  // namespace

const engine::DateTime& UtilityHelp::Epoch() {
    static const engine::DateTime epoch = engine::DateTime::FromUnixMilliseconds(0);
    return epoch;
}

// Hours, minutes and seconds are always written with two digits, and days only from one full day
// on. 90061 gives "1:01:01:01", or "1d01h01m01s" with letters; 5 gives "00:00:05".
std::string UtilityHelp::GetDetailTimeSringWithDHMS_colon(int64_t sec, bool needTimeWord) {
    int64_t days = sec / 86400, rest = sec % 86400;
    std::string out;
    if (sec >= 86400 || sec <= -86400) out += std::to_string(days) + (needTimeWord ? "d" : ":");
    out += Two(rest / 3600) + (needTimeWord ? "h" : ":");
    out += Two(rest % 3600 / 60) + (needTimeWord ? "m" : ":");
    out += Two(rest % 60) + (needTimeWord ? "s" : "");
    return out;
}

// Minutes and seconds are written even when zero, hours and days only when present: 3605 gives
// "1h0m5s".
std::string UtilityHelp::GetDetailTimeSringWithDHMS(int64_t sec) {
    int64_t rest = sec % 86400;
    std::string out;
    // The remainder keeps the sign of sec, which is why the limits are tested on both sides of
    // zero.
    if (sec >= 86400 || sec <= -86400) out += std::to_string(sec / 86400) + "d";
    if (rest >= 3600 || rest <= -3600) out += std::to_string(rest / 3600) + "h";
    out += std::to_string(rest % 3600 / 60) + "m";
    out += std::to_string(rest % 60) + "s";
    return out;
}

// Leaves out units that are zero: 3605 gives "1h5s", and 0 gives an empty text.
std::string UtilityHelp::GetDetailTimeSringWithChineseDHMS(int64_t sec) {
    int64_t rest = sec % 86400;
    int64_t afterHours = rest % 3600;
    std::string out;
    if (sec >= 86400 || sec <= -86400) out += std::to_string(sec / 86400) + "d";
    if (rest >= 3600 || rest <= -3600) out += std::to_string(rest / 3600) + "h";
    if (afterHours >= 60) out += std::to_string(afterHours / 60) + "m";
    if (afterHours % 60 >= 1) out += std::to_string(afterHours % 60) + "s";
    return out;
}

// Shows at most the two largest units: 90061 gives "1d1h" with letters. Zero hours are dropped
// after days, so 86400 gives "1d", but 3600 still gives "1h0m". Zero and negative input give "0".
std::string UtilityHelp::GetDetailTimeSringWithHMS(int64_t sec, bool needTimeWord) {
    auto unit = [&](int64_t n, const char* letter) { return std::to_string(n) + (needTimeWord ? letter : ""); };
    if (sec >= 86400) {
        int64_t hours = sec % 86400 / 3600;
        return unit(sec / 86400, "d") + (hours != 0 ? unit(hours, "h") : "");
    }
    if (sec >= 3600) return unit(sec / 3600, "h") + unit(sec % 3600 / 60, "m");
    if (sec >= 60) return unit(sec / 60, "m") + unit(sec % 60, "s");
    if (sec >= 1) return unit(sec, "s");
    return "0";
}

// Rounds to whole milliseconds, then asks for the local offset at that very moment rather than the
// present one.
engine::DateTime UtilityHelp::GetLocalDTBySec(double sec) {
    auto ms = static_cast<int64_t>(std::llround(sec * 1000.0));
    return engine::DateTime::FromUnixMilliseconds(ms, engine::LocalUtcOffsetMinutes(ms));
}

// Expects year-month-day and hour:minute:second. A wrong number of parts is logged and answered
// with the current UTC time, so the result alone does not show the failure.
engine::DateTime UtilityHelp::ConvertDateTime(const std::string& date, const std::string& time) {
    auto d = Split(date, '-');
    auto t = Split(time, ':');
    if (d.size() != 3 || t.size() != 3) {
        Log::Error("ConvertDateTime : " + date + "  " + time);
        return engine::DateTime::FromUnixMilliseconds(engine::Time::UtcNowMilliseconds());
    }
    return engine::DateTime::FromParts(engine::ParseInt32(d[0]), engine::ParseInt32(d[1]), engine::ParseInt32(d[2]),
                                       engine::ParseInt32(t[0]), engine::ParseInt32(t[1]), engine::ParseInt32(t[2]));
}

// Takes the day from now and only the clock time from the text. A wrong number of parts returns
// now unchanged.
engine::DateTime UtilityHelp::ConvertDateTime(const engine::DateTime& now, const std::string& time) {
    auto t = Split(time, ':');
    if (t.size() != 3) {
        Log::Error("ConvertDateTime : " + time);
        return now;
    }
    auto result = engine::DateTime::FromParts(now.year, now.month, now.day, engine::ParseInt32(t[0]),
                                              engine::ParseInt32(t[1]), engine::ParseInt32(t[2]));
    // The offset is not among the parts passed above, so it has to be copied over separately.
    result.utcOffsetMinutes = now.utcOffsetMinutes;
    return result;
}

// Reads a count with an optional unit letter in either case: "2h" gives 7200, and "90" is taken as
// seconds. An empty text throws before the try block, so that error reaches the caller; the check
// also keeps text.back() valid.
int64_t UtilityHelp::GetPeriodSeconds(const std::string& text) {
    if (text == "--") return 0;
    if (text.empty()) throw engine::ArgumentException("GetPeriodSeconds: the period text is empty");
    try {
        char last = text.back();
        std::string number = text.substr(0, text.size() - 1);
        switch (last) {
            case 'D':
            // Widened before multiplying, because 30000 days are 2592000000 seconds, more than 32
            // signed bits hold.
            case 'd': return int64_t{engine::ParseInt32(number)} * 86400;
            case 'H':
            case 'h': return int64_t{engine::ParseInt32(number)} * 3600;
            case 'M':
            case 'm': return int64_t{engine::ParseInt32(number)} * 60;
            default: return engine::ParseInt32(text);
        }
    } catch (const std::exception& e) {
        // A number that fails to parse ends up as 0, the same result as "--".
        Log::Error(std::string("GetPeriodSeconds:") + e.what());
        return 0;
    }
}

// The search starts at the children, so the parent itself is never the result. A null parent or no
// match gives nullptr.
engine::Transform* UtilityHelp::FindInChildren(const engine::Transform* parent, std::string_view name) {
    if (!parent) return nullptr;
    engine::Transform* found = nullptr;
    FindDepthFirst(parent, name, &found);
    return found;
}

engine::SceneObject* UtilityHelp::FindObjectInChildren(const engine::Transform* parent, std::string_view name) {
    auto* t = FindInChildren(parent, name);
    return t ? t->sceneObject() : nullptr;
}

// The object itself is visited as well, before its descendants. An empty handler makes the walk do
// nothing.
void UtilityHelp::ForeachChildDo(engine::SceneObject* object,
                                 const std::function<void(engine::SceneObject*)>& handler) {
    if (!object) {
        Log::Error("ForeachChildDo");
        return;
    }
    Walk(object, [&](engine::SceneObject* o) {
        if (handler) handler(o);
    });
}

// Applies to the object itself too, and parents are switched before their children.
void UtilityHelp::SetChildrenActive(engine::SceneObject* object, bool active) {
    if (!object) {
        Log::Error("SetChildrenActive");
        return;
    }
    Walk(object, [&](engine::SceneObject* o) { o->SetActive(active); });
}

// Throws instead of aborting, and unlike the standard assert macro it does not depend on NDEBUG.
void UtilityHelp::Assert(bool condition) {
    if (!condition) throw engine::Exception("Assertion failed");
}

// Scales 0..255 to 0..1 with alpha 1, so 51 becomes 0.2. Values outside that range are not
// clamped.
glm::vec4 UtilityHelp::RGBColor(int R, int G, int B) { return {R / 255.0f, G / 255.0f, B / 255.0f, 1.0f}; }

std::string UtilityHelp::RGB16Str(int R, int G, int B) {
    // Negative numbers print as their 32-bit two's complement, as hexadecimal formatting does.
    return fmt::format("{:X}{:X}{:X}", static_cast<uint32_t>(R), static_cast<uint32_t>(G), static_cast<uint32_t>(B));
}

// The cast avoids integer division, which would turn 1 of 4 into 0 instead of 0.25. Results above
// 1 are capped, and a maximum of zero or less gives 0 before any division.
float UtilityHelp::GetPercent(int present, int max) {
    if (present <= 0 || max <= 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(present) / static_cast<float>(max));
}

float UtilityHelp::GetPercent(float present, float max) {
    if (present <= 0 || max <= 0) return 0.0f;
    return std::min(1.0f, present / max);
}

// Budgets three units of maxLen for each 16-bit character, so 10 keeps 3 characters. Without the
// floor at zero, a negative count would turn into a huge unsigned one and keep the whole text.
void UtilityHelp::GetStringByteLenWithMaxLen(const std::u16string& text, int maxLen, std::u16string& result) {
    int keep = maxLen / 3;
    if (keep < 0) keep = 0;
    result = static_cast<int>(text.size()) > keep ? text.substr(0, keep) : text;
}

int UtilityHelp::GetStringByteLen(const std::u16string& text) { return static_cast<int>(text.size()); }

int UtilityHelp::GetMaxValueFromList(const std::vector<int>* valueList) {
    // An empty list has to be caught here, since max_element would return the end iterator, which
    // must not be dereferenced.
    if (!valueList || valueList->empty()) {
        Log::Error("GetMaxValueFromList Error: valueList == null or valueList.Count == 0");
        return 0;
    }
    return *std::max_element(valueList->begin(), valueList->end());
}

// Picks the encoding from the byte order mark, drops the mark and returns UTF-8. Without a mark
// the content is treated as UTF-8. Whatever cannot be decoded becomes U+FFFD.
std::string UtilityHelp::ReadAllBytes(const std::string& path) {
    std::string raw = engine::Files::ReadAllBytes(path);
    auto starts = [&](std::string_view bom) { return raw.compare(0, bom.size(), bom) == 0; };
    auto fromUnits16 = [&](size_t skip, bool big) {
        std::u16string units;
        // Stops before an incomplete pair; a leftover byte adds one U+FFFD after the loop.
        for (size_t i = skip; i + 1 < raw.size(); i += 2) {
            auto b0 = static_cast<uint8_t>(raw[i]), b1 = static_cast<uint8_t>(raw[i + 1]);
            units += static_cast<char16_t>(big ? (b0 << 8 | b1) : (b1 << 8 | b0));
        }
        if ((raw.size() - skip) % 2) units += u'\uFFFD';
        // Lone surrogates become U+FFFD, as a decoder does.
        std::u32string points;
        for (size_t i = 0; i < units.size(); ++i) {
            char32_t c = units[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                // Joins a surrogate pair and steps over its low half: D83D DE00 gives 0x10000 +
                // 0xF400 + 0x200 = 0x1F600.
                points += 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                points += U'\uFFFD';
            } else {
                points += c;
            }
        }
        return utf8::utf32to8(points);
    };
    auto fromUnits32 = [&](size_t skip, bool big) {
        std::u32string points;
        for (size_t i = skip; i + 3 < raw.size(); i += 4) {
            uint32_t b[4];
            // The cast to uint8_t comes first because char may be signed, and a byte such as 0xFF
            // would otherwise fill the upper bits with ones.
            for (int k = 0; k < 4; ++k) b[k] = static_cast<uint8_t>(raw[i + k]);
            char32_t c =
                big ? (b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]) : (b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0]);
            // Values above 0x10FFFF and surrogates are not valid code points, and utf32to8 would
            // throw on them.
            points += (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? U'\uFFFD' : c;
        }
        if ((raw.size() - skip) % 4) points += U'\uFFFD';
        return utf8::utf32to8(points);
    };
    // The four-byte marks must be tested before the two-byte ones, because FF FE 00 00 also begins
    // with FF FE. Their views carry an explicit length, since a plain literal would be cut at its
    // first zero.
    if (starts("\xEF\xBB\xBF"))
        raw.erase(0, 3);
    else if (starts(std::string_view("\xFF\xFE\x00\x00", 4)))
        return fromUnits32(4, false);
    else if (starts(std::string_view("\x00\x00\xFE\xFF", 4)))
        return fromUnits32(4, true);
    else if (starts("\xFF\xFE"))
        return fromUnits16(2, false);
    else if (starts("\xFE\xFF"))
        return fromUnits16(2, true);
    std::string valid;
    utf8::replace_invalid(raw.begin(), raw.end(), std::back_inserter(valid));
    return valid;
}

// Returns the bytes exactly as read, with any byte order mark kept and nothing repaired.
std::string UtilityHelp::ReadAllBytes2(const std::string& path) { return engine::Files::ReadAllBytes(path); }

bool UtilityHelp::CheckFileExists(const std::string& path) { return engine::Files::FileExists(path); }

// Measures along the first axis on which a and b differ and ignores the others, so the value is
// expected to lie on the line between them. From (1,0,0) to (1,4,0), the value (1,1,0) skips x and
// gives 0.25 on y. Equal end points give 0.
float UtilityHelp::InverseLerp(const glm::vec3& a, const glm::vec3& b, const glm::vec3& value) {
    for (int axis = 0; axis < 3; ++axis) {
        if (a[axis] != b[axis]) {
            float t = (value[axis] - a[axis]) / (b[axis] - a[axis]);
            return std::clamp(t, 0.0f, 1.0f);
        }
    }
    return 0.0f;
}

// Limits x and z and passes y through. The bounds are sorted for each axis because std::clamp is
// undefined when the lower one is greater; with bounds 5 and 2, a value of 7 becomes 5.
glm::vec3 UtilityHelp::Clamp(const glm::vec3& value, const glm::vec3& min, const glm::vec3& max) {
    return {std::clamp(value.x, std::min(min.x, max.x), std::max(min.x, max.x)), value.y,
            std::clamp(value.z, std::min(min.z, max.z), std::max(min.z, max.z))};
}

// The parameters are taken by value so that they live in the coroutine frame across the wait;
// references could dangle by then.
engine::Routine UtilityHelp::PostWWW(std::string address, std::map<std::string, std::string> fields,
                                     std::function<void(const std::shared_ptr<engine::WebRequest>&)> onFinish) {
    engine::WebForm form;
    for (const auto& [key, value] : fields) form.AddField(key, value);
    auto request = engine::WebRequest::Post(address, form);
    auto operation = request->SendWebRequest();
    auto done = [operation] { return operation->isDone(); };
    co_await engine::WaitUntil(done);
    if (request->hasError()) {
        Log::Error("error is :" + request->error());
    } else {
        Log::Info("request result :" + (request->downloadHandler() ? request->downloadHandler()->text() : ""));
    }
    // Called after success and failure alike, so the callback has to check the request for an
    // error itself.
    if (onFinish) onFinish(request);
}

}  // namespace YarvGame
