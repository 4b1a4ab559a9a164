/*
 * Keeps typed preferences in memory and stores them as one JSON document. Setters change the map
 * and mark it dirty; Save takes a snapshot under the data mutex and writes it after releasing that
 * mutex, so getters and setters do not wait for the disk. Open replaces the map with the contents
 * of a file, and Close saves and then forgets the path. Code that needs both mutexes takes
 * saveMutex first.
 */
#include "engine/io/PlayerPrefs.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/common/Exceptions.h"
#include "engine/common/OrderedMap.h"
#include "engine/io/Files.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// File layout: {"format":"yarv-prefs","version":1,"values":{"<key>":{"i":1}|{"f":1.5}|{"s":"text"}}}.
// Floats that JSON cannot hold are written as the texts "NaN", "Infinity" and "-Infinity".
constexpr const char* kFormat = "yarv-prefs";
// parse accepts this number alone, so raising it without a conversion makes Open set existing
// files aside as unreadable.
constexpr int kVersion = 1;

using Value = std::variant<int, float, std::string>;
using Json = nlohmann::ordered_json;

struct Store {
    std::mutex mutex;      // guards everything below
    std::mutex saveMutex;  // keeps saves in order: the last snapshot taken is the last written
    OrderedMap<std::string, Value> values;
    std::string path;
    // True when the map holds changes that no successful or running save covers.
    bool dirty = false;
    // Limits the warning about a missing path to one until Open or Reset.
    bool warnedNoFile = false;
};

Store& store() {
    static Store s;
    return s;
}

Json floatToJson(float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // Every float fits a double exactly, so reading it back gives the same float.
    return static_cast<double>(f);
}

// Accepts a number or one of the three texts; anything else throws, which makes parse reject the
// file.
float floatFromJson(const Json& j) {
    if (j.is_number()) {
        const double d = j.get<double>();
        // Out of the float range the conversion itself would be undefined; the value saturates.
        if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
        // Uses the negated max because numeric_limits<float>::min() is the smallest positive
        // normal value, not the lowest one. A stored -1e39 becomes minus infinity.
        if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(d);
    }
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "NaN") return std::numeric_limits<float>::quiet_NaN();
    if (s == "Infinity") return std::numeric_limits<float>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<float>::infinity();
    throw FormatException("bad float value '" + s + "'");
}

// The one-letter member records the type, so the int 1 is written as {"i":1} and the float 1 as
// {"f":1.0}, and each comes back as what it was.
std::string serialize(const OrderedMap<std::string, Value>& values) {
    Json doc = Json::object();
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    Json& out = doc["values"] = Json::object();
    for (const auto& [key, value] : values) {
        Json entry = Json::object();
        if (const int* i = std::get_if<int>(&value)) {
            entry["i"] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            entry["f"] = floatToJson(*f);
        } else {
            entry["s"] = std::get<std::string>(value);
        }
        out[key] = std::move(entry);
    }
    // Text that is not valid UTF-8 cannot be written as JSON; its bad bytes become U+FFFD.
    return doc.dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

// All or nothing: a single bad entry throws and no partial map is returned. Malformed JSON throws
// the library's own exception types, which is why Open catches std::exception.
OrderedMap<std::string, Value> parse(const std::string& text) {
    Json doc = Json::parse(text);
    if (!doc.is_object() || doc.value("format", std::string()) != kFormat) {
        throw FormatException("not a preferences file");
    }
    if (doc.value("version", 0) != kVersion) throw FormatException("unknown preferences version");
    OrderedMap<std::string, Value> values;
    for (const auto& [key, entry] : doc.at("values").items()) {
        // The first match in the order i, f, s decides; further members of the entry are ignored.
        if (entry.contains("i")) {
            const Json& i = entry.at("i");
            if (!i.is_number_integer()) throw FormatException("preference '" + key + "' is no integer");
            // Reading a huge unsigned number as int64_t would wrap, turning 18446744073709551615
            // into a plausible -1. It is clamped to INT64_MAX instead, so the range check below
            // refuses it.
            const int64_t v = i.is_number_unsigned() && i.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)
                                  ? INT64_MAX
                                  : i.get<int64_t>();
            if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
                throw FormatException("preference '" + key + "' is out of range");
            }
            values[key] = static_cast<int>(v);
        } else if (entry.contains("f")) {
            values[key] = floatFromJson(entry.at("f"));
        } else if (entry.contains("s")) {
            values[key] = entry.at("s").get<std::string>();
        } else {
            throw FormatException("preference '" + key + "' has no value");
        }
    }
    return values;
}

void set(const std::string& key, Value value) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it != s.values.end()) {
        // An unchanged value does not mark the store dirty, which spares a write. The comparison
        // includes the type, so replacing the int 1 with the float 1 is a change; NaN never equals
        // itself and so counts as a change each time.
        if (it->second == value) return;
        it.value() = std::move(value);
    } else {
        s.values.emplace(key, std::move(value));
    }
    s.dirty = true;
}

// Returns a copy made under the lock. There is no conversion between types: GetFloat on a key
// stored with SetInt gives the default, just as for a missing key.
template <typename T>
T get(const std::string& key, const T& defaultValue) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return defaultValue;
}

}  // namespace

void PlayerPrefs::SetInt(const std::string& key, int value) { set(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { set(key, value); }
void PlayerPrefs::SetString(const std::string& key, const std::string& value) { set(key, value); }
int PlayerPrefs::GetInt(const std::string& key, int defaultValue) { return get<int>(key, defaultValue); }
float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) { return get<float>(key, defaultValue); }
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return get<std::string>(key, defaultValue);
}

bool PlayerPrefs::HasKey(const std::string& key) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.values.find(key) != s.values.end();
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (s.values.erase(key) > 0) s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    // Tested before the clear, as the map is empty afterwards; deleting from an empty store causes
    // no write.
    if (!s.values.empty()) s.dirty = true;
    s.values.clear();
}

// Returns true when there is nothing to write or the write succeeded. saveMutex is held
// throughout, so a later snapshot cannot be overwritten by an earlier one.
bool PlayerPrefs::Save() {
    Store& s = store();
    std::lock_guard saveLock(s.saveMutex);
    std::string text, path;
    {
        std::lock_guard lock(s.mutex);
        if (!s.dirty) return true;
        if (s.path.empty()) {
            if (!s.warnedNoFile) Log::Warning("PlayerPrefs: no preferences file is open; values stay in memory");
            s.warnedNoFile = true;
            return false;
        }
        text = serialize(s.values);
        path = s.path;
        // Cleared under the same lock as the snapshot: a value set during the write marks the
        // store dirty again and is picked up by the next Save.
        s.dirty = false;
    }
    try {
        Files::AtomicWrite(path, text);
        return true;
    } catch (const std::exception& e) {
        Log::ErrorF("PlayerPrefs: cannot save '{}': {}", path, e.what());
        // The earlier lock ended with its block, so taking the mutex again cannot deadlock. The
        // flag is restored so that the next Save tries again.
        std::lock_guard lock(s.mutex);
        s.dirty = true;
        return false;
    }
}

// Replaces whatever is in memory, unsaved changes included. Holding saveMutex lets a running save
// finish before its folder is cleaned and the file is read.
void PlayerPrefs::Open(const std::string& filePath) {
    namespace fs = std::filesystem;
    Store& s = store();
    std::lock_guard saveLock(s.saveMutex);
    // Temporary files of a save that never finished.
    const fs::path target(filePath);
    Files::RemoveStaleTemporaries(target.has_parent_path() ? target.parent_path().string() : std::string("."));

    OrderedMap<std::string, Value> values;
    // A missing file is no error; the preferences then start empty.
    if (Files::Exists(filePath)) {
        try {
            values = parse(Files::ReadAllBytes(filePath));
        } catch (const std::exception& e) {
            Log::ErrorF(
                "PlayerPrefs: '{}' cannot be read ({}); it is kept as '{}.corrupt' and the preferences start empty",
                filePath, e.what(), filePath);
            std::error_code rec;
            // An earlier '.corrupt' file is replaced. A failed rename is left in `rec` and does
            // not stop the opening.
            fs::rename(filePath, filePath + ".corrupt", rec);
            values.clear();
        }
    }
    // Taken only now, after the reading and parsing, so other threads see either the old values
    // with the old path or the new ones with the new path.
    std::lock_guard lock(s.mutex);
    s.values = std::move(values);
    s.path = filePath;
    s.dirty = false;
    s.warnedNoFile = false;
}

void PlayerPrefs::Close() {
    // Must return before the locks below are taken, because Save locks both mutexes itself.
    Save();
    Store& s = store();
    std::lock_guard saveLock(s.saveMutex);
    std::lock_guard lock(s.mutex);
    // The values stay readable in memory; with the path gone, a Save after further changes returns
    // false.
    s.path.clear();
}

// Drops values and path without saving them, after waiting for a running save to finish.
void PlayerPrefs::Reset() {
    Store& s = store();
    std::lock_guard saveLock(s.saveMutex);
    std::lock_guard lock(s.mutex);
    s.values.clear();
    s.path.clear();
    s.dirty = false;
    s.warnedNoFile = false;
}

std::string PlayerPrefs::FilePath() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.path;
}

size_t PlayerPrefs::Count() {
    Store& s = store();
    std::lock_guard lock(s.mutex);
    return s.values.size();
}

}  // namespace engine
