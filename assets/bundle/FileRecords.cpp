#include "assets/bundle/FileRecords.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <simdjson.h>

#include "engine/common/Convert.h"
#include "engine/common/Exceptions.h"

namespace YarvGame::AssetBundleModule {
namespace {

namespace od = simdjson::ondemand;

[[noreturn]] void Fail(const std::string& what) { throw engine::FormatException(what); }

[[noreturn, gnu::noinline]] void FailParse(simdjson::error_code e, std::string_view where) {
    Fail(std::string(where) + ": " + simdjson::error_message(e));
}

inline void Check(simdjson::error_code e, std::string_view where) {
    if (e) [[unlikely]]
        FailParse(e, where);
}

// Member names are matched straight in the document where they hold no escape; the parser's unescaping
// is only for the rare name that needs it.

// Whether `s` holds a backslash (the C library's scan is vectorised where the compiler's is not).
bool HasBackslash(std::string_view s) { return std::memchr(s.data(), '\\', s.size()) != nullptr; }

// The text of a key: a view of the document when it holds no escape, else unescaped by the parser.
void KeyText(od::field& field, const char* end, std::string_view& out, std::string_view where) {
    const char* raw = field.key().raw();
    const auto* quote = static_cast<const char*>(std::memchr(raw, '"', static_cast<size_t>(end - raw)));
    if (quote && !HasBackslash(std::string_view(raw, static_cast<size_t>(quote - raw)))) {
        out = std::string_view(raw, static_cast<size_t>(quote - raw));
        return;
    }
    Check(field.unescaped_key().get(out), where);
}

// A member name as machine words, so that telling a key apart costs a few compares. The words are
// taken in memory order, so they compare equal to words loaded from the document.
struct KeyPattern {
    const char* name = nullptr;
    size_t size = 0;
    uint64_t head = 0, mask = 0, tail = 0;
};

uint64_t Load8(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

KeyPattern PatternOf(std::string_view name) {
    KeyPattern k;
    k.name = name.data();
    k.size = name.size();
    char head[8] = {}, mask[8] = {};
    for (size_t i = 0; i < 8 && i < name.size(); ++i) {
        head[i] = name[i];
        mask[i] = static_cast<char>(0xff);
    }
    k.head = Load8(head);
    k.mask = Load8(mask);
    if (name.size() >= 8) k.tail = Load8(name.data() + name.size() - 8);
    return k;
}

// Whether the key starting at `raw` is exactly the pattern's name (a name without escapes or quotes). A key
// of another length fails on the quote test or on the words. Reading past a short key is safe: our names are
// shorter than the padding behind a parsed document.
[[gnu::always_inline]] inline bool RawKeyIs(const char* raw, const KeyPattern& k) {
    static_assert(simdjson::SIMDJSON_PADDING > 32);
    if (raw[k.size] != '"' || (Load8(raw) & k.mask) != k.head) return false;
    if (k.size <= 8) return true;
    if (Load8(raw + k.size - 8) != k.tail) return false;
    return k.size <= 16 || std::memcmp(raw + 8, k.name + 8, k.size - 16) == 0;
}

// A text value, or null. The view lives until the next parse on this thread. Only a value that is not a
// text is asked whether it is null.
[[gnu::always_inline]] inline bool TextValue(od::value& v, std::string_view& out, std::string_view key) {
    if (!v.get_string().get(out)) [[likely]]
        return true;
    bool isNull = false;
    if (!v.is_null().get(isNull) && isNull) return false;
    Check(v.get_string().get(out), key);
    return true;
}

[[gnu::always_inline]] inline void ReadText(od::value& v, NullableText& out, std::string_view key) {
    std::string_view s;
    if (!TextValue(v, s, key))
        out.reset();
    else
        out.assign(s);
}

[[gnu::always_inline]] inline void ReadText(od::value& v, TextView& out, std::string_view key) {
    out.null = !TextValue(v, out.text, key);
    if (out.null) out.text = {};
}

template <typename Int>
[[gnu::always_inline]] inline void ReadInt(od::value& v, Int& out, std::string_view key) {
    int64_t n = 0;
    if (v.get_int64().get(n)) [[unlikely]] {
        bool isNull = false;
        if (!v.is_null().get(isNull) && isNull) Fail(std::string(key) + ": null for a number");
        // A number written with a fraction or exponent counts only when it is a whole number in range.
        double d = 0;
        Check(v.get_double().get(d), key);
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            Fail(std::string(key) + ": not a whole number in range");
        n = static_cast<int64_t>(d);
    }
    if constexpr (sizeof(Int) < sizeof(int64_t)) {
        if (n < INT32_MIN || n > INT32_MAX) Fail(std::string(key) + ": value out of range");
    }
    out = static_cast<Int>(n);
}

// A member no field takes is still read through, so that a garbled value there refuses the file as a
// garbled value anywhere else would (the parser only finds the end of a value it is told to skip).
void SkipChecked(od::value v, std::string_view key) {
    od::json_type type;
    Check(v.type().get(type), key);
    switch (type) {
        case od::json_type::string: {
            std::string_view s;
            Check(v.get_string().get(s), key);
            return;
        }
        case od::json_type::number: {
            double d = 0;  // (not get_number: that refuses integers beyond 64 bits, which JSON allows)
            Check(v.get_double().get(d), key);
            return;
        }
        case od::json_type::boolean: {
            bool b = false;
            Check(v.get_bool().get(b), key);
            return;
        }
        case od::json_type::null: {
            bool isNull = false;
            Check(v.is_null().get(isNull), key);
            if (!isNull) Fail(std::string(key) + ": not a JSON value");
            return;
        }
        case od::json_type::array: {
            od::array a;
            Check(v.get_array().get(a), key);
            for (auto element : a) {
                od::value e;
                Check(element.get(e), key);
                SkipChecked(e, key);
            }
            return;
        }
        case od::json_type::object: {
            od::object o;
            Check(v.get_object().get(o), key);
            for (auto member : o) {
                Check(member.error(), key);
                od::field&& f = std::move(member).value_unsafe();
                std::string_view name;
                Check(f.unescaped_key().get(name), key);
                SkipChecked(f.value(), key);
            }
            return;
        }
    }
}

// A member a record takes, by name; exactly one of the member pointers is set.
template <typename Record>
using TextMember = std::conditional_t<std::is_same_v<Record, FileListEntryView>, TextView, NullableText>;

template <typename Record>
struct FieldReader {
    std::string_view name;
    KeyPattern pattern;
    TextMember<Record> Record::*text = nullptr;
    int64_t Record::*i64 = nullptr;
    int32_t Record::*i32 = nullptr;
};

template <typename Record>
FieldReader<Record> Field(std::string_view name, TextMember<Record> Record::*m) {
    return {name, PatternOf(name), m, nullptr, nullptr};
}
template <typename Record>
FieldReader<Record> Field(std::string_view name, int64_t Record::*m) {
    return {name, PatternOf(name), nullptr, m, nullptr};
}
template <typename Record>
FieldReader<Record> Field(std::string_view name, int32_t Record::*m) {
    return {name, PatternOf(name), nullptr, nullptr, m};
}
#define YARV_FIELD(R, f) Field<R>(#f, &R::f)

// Fills `record` from one entry (an object, or null for an entry with no members).
template <typename Record, size_t N>
void ReadEntry(od::value& value, Record& record, const FieldReader<Record> (&fill)[N], const char* end,
               std::string_view key) {
    const std::string_view tok = value.raw_json_token();
    if (!tok.empty() && tok[0] == 'n') {
        bool isNull = false;
        Check(value.is_null().get(isNull), key);
        if (isNull) return;
    }
    od::object entry;
    Check(value.get_object().get(entry), key);
    size_t expected = 0;  // files list the members in field order: try the next one first
    for (auto member : entry) {
        Check(member.error(), key);
        od::field&& f = std::move(member).value_unsafe();
        const char* raw = f.key().raw();
        size_t i = expected < N && RawKeyIs(raw, fill[expected].pattern) ? expected : N;
        for (size_t j = 0; i == N && j < N; ++j)
            if (RawKeyIs(raw, fill[j].pattern)) i = j;
        if (i == N) {
            // Only a key written with escapes can still be one of ours.
            std::string_view mname;
            KeyText(f, end, mname, key);
            for (size_t j = 0; i == N && j < N; ++j)
                if (fill[j].name == mname) i = j;
            if (i == N) {
                SkipChecked(f.value(), key);  // a member no field takes
                continue;
            }
        }
        const FieldReader<Record>& fr = fill[i];
        if (fr.text)
            ReadText(f.value(), record.*fr.text, fr.name);
        else if (fr.i64)
            ReadInt(f.value(), record.*fr.i64, fr.name);
        else
            ReadInt(f.value(), record.*fr.i32, fr.name);
        expected = i + 1;
    }
}

// Calls `onEntry(name, value, end)` for every member of the document's top object. Names and texts read
// from the entries stay valid while the text lives and until the next parse on this thread.
template <typename OnEntry>
void WalkDict(const simdjson::padded_string& padded, OnEntry onEntry) {
    static thread_local od::parser parser;
    const char* end = padded.data() + padded.size();
    od::document doc;
    Check(parser.iterate(padded).get(doc), "dictionary");
    od::object root;
    Check(doc.get_object().get(root), "dictionary");
    for (auto field : root) {
        Check(field.error(), "entry name");
        od::field&& f = std::move(field).value_unsafe();
        std::string_view key;
        KeyText(f, end, key, "entry name");
        onEntry(key, f.value(), end);
    }
    // A brace too many closes the dictionary early: what follows it would be dropped without a word.
    const char* rest = nullptr;
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) Fail("dictionary: text after its end");
}

template <typename Record, size_t N>
OrderedDict<Record> ParseDict(const simdjson::padded_string& padded, const FieldReader<Record> (&fill)[N]) {
    OrderedDict<Record> dict;
    dict.reserve(padded.size() / 256 + 16);  // about one entry per 256 bytes of text
    // The index slot of a name is a random place in memory the size of the index: it is fetched when the
    // name is read and used once the entry is read (slot = hash masked by the power-of-two slot count). A
    // wrong guess costs only the fetch.
    const DictIndexMemory index = lastDictIndexMemory;
    const bool knowIndex =
        index.count == dict.bucket_count() && index.count != 0 && (index.count & (index.count - 1)) == 0;
    WalkDict(padded, [&](std::string_view key, od::value& value, const char* end) {
        if (knowIndex)
            __builtin_prefetch(
                reinterpret_cast<const void*>(index.data + (TextHash{}(key) & (index.count - 1)) * index.entrySize));
        Record record;
        ReadEntry(value, record, fill, end, key);
        // A name listed twice keeps the later entry.
        auto [it, inserted] = dict.try_emplace(std::string(key), std::move(record));
        if (!inserted) it.value() = std::move(record);
    });
    return dict;
}

}  // namespace

int64_t AssetBundleMD5::GetFileSize(const std::string& path) {
    std::error_code ec;
    auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(n);
}

std::string AssetBundleMD5::GenerateSrcAssetsMD5(const std::vector<std::string>& MD5Array, int index, int number) {
    std::string joined;
    for (int i = index; i < index + number; ++i) {
        if (i < 0 || static_cast<size_t>(i) >= MD5Array.size())
            throw engine::ArgumentOutOfRangeException("GenerateSrcAssetsMD5 index");
        joined += MD5Array[static_cast<size_t>(i)];
    }
    return Md5Hex(joined);
}

FileListDict ParseFileList(std::string_view json) { return ParseFileListPadded(simdjson::padded_string(json)); }

namespace {
const FieldReader<AssetBundleMD5> kListFields[] = {
    YARV_FIELD(AssetBundleMD5, name), YARV_FIELD(AssetBundleMD5, size),          YARV_FIELD(AssetBundleMD5, assetsHash),
    YARV_FIELD(AssetBundleMD5, MD5),  YARV_FIELD(AssetBundleMD5, downloadLevel), YARV_FIELD(AssetBundleMD5, abbLevel),
};
// The merge takes everything but the entry's own copy of its name (the member name is the bundle name).
const FieldReader<AssetBundleMD5> kListFieldsWithoutName[] = {
    YARV_FIELD(AssetBundleMD5, size),          YARV_FIELD(AssetBundleMD5, assetsHash), YARV_FIELD(AssetBundleMD5, MD5),
    YARV_FIELD(AssetBundleMD5, downloadLevel), YARV_FIELD(AssetBundleMD5, abbLevel),
};
const FieldReader<FileListEntryView> kListViewFields[] = {
    YARV_FIELD(FileListEntryView, name),          YARV_FIELD(FileListEntryView, size),
    YARV_FIELD(FileListEntryView, assetsHash),    YARV_FIELD(FileListEntryView, MD5),
    YARV_FIELD(FileListEntryView, downloadLevel), YARV_FIELD(FileListEntryView, abbLevel),
};
const FieldReader<FileListEntryView> kListViewFieldsWithoutName[] = {
    YARV_FIELD(FileListEntryView, size),     YARV_FIELD(FileListEntryView, assetsHash),
    YARV_FIELD(FileListEntryView, MD5),      YARV_FIELD(FileListEntryView, downloadLevel),
    YARV_FIELD(FileListEntryView, abbLevel),
};
const FieldReader<AssetBundleFileInfo> kInfoFields[] = {
    YARV_FIELD(AssetBundleFileInfo, assetBundleName),
    YARV_FIELD(AssetBundleFileInfo, internalName),
    YARV_FIELD(AssetBundleFileInfo, downloadLevel),
    YARV_FIELD(AssetBundleFileInfo, localHash),
    YARV_FIELD(AssetBundleFileInfo, downloadMD5),
    YARV_FIELD(AssetBundleFileInfo, downloadHash),
    YARV_FIELD(AssetBundleFileInfo, size),
    YARV_FIELD(AssetBundleFileInfo, abbLevel),
    YARV_FIELD(AssetBundleFileInfo, inAppAssetMark),
};
const FieldReader<CacheTempFile> kTempFields[] = {
    YARV_FIELD(CacheTempFile, md5),
    YARV_FIELD(CacheTempFile, assetBundleName),
    YARV_FIELD(CacheTempFile, size),
    YARV_FIELD(CacheTempFile, downloadSize),
};
}  // namespace

FileListDict ParseFileListPadded(const simdjson::padded_string& json) {
    return ParseDict<AssetBundleMD5>(json, kListFields);
}

void ForEachFileListEntry(const simdjson::padded_string& json,
                          const std::function<void(std::string_view, AssetBundleMD5&)>& onEntry, bool readName) {
    WalkDict(json, [&](std::string_view key, od::value& value, const char* end) {
        AssetBundleMD5 entry;
        if (readName)
            ReadEntry(value, entry, kListFields, end, key);
        else
            ReadEntry(value, entry, kListFieldsWithoutName, end, key);
        onEntry(key, entry);
    });
}

void ForEachFileListEntryView(const simdjson::padded_string& json,
                              const std::function<void(std::string_view, const FileListEntryView&)>& onEntry,
                              bool readName) {
    WalkDict(json, [&](std::string_view key, od::value& value, const char* end) {
        FileListEntryView entry;
        if (readName)
            ReadEntry(value, entry, kListViewFields, end, key);
        else
            ReadEntry(value, entry, kListViewFieldsWithoutName, end, key);
        onEntry(key, entry);
    });
}

FileInfoDict ParseFileInfoDict(std::string_view json) { return ParseFileInfoDictPadded(simdjson::padded_string(json)); }

FileInfoDict ParseFileInfoDictPadded(const simdjson::padded_string& json) {
    return ParseDict<AssetBundleFileInfo>(json, kInfoFields);
}

CacheTempFileDict ParseCacheTempFileDict(std::string_view json) {
    return ParseCacheTempFileDictPadded(simdjson::padded_string(json));
}

CacheTempFileDict ParseCacheTempFileDictPadded(const simdjson::padded_string& json) {
    return ParseDict<CacheTempFile>(json, kTempFields);
}

NameDict ParseNameDict(std::string_view json) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& ex) {
        Fail(ex.what());
    }
    if (doc.is_null()) return {};
    if (!doc.is_object()) Fail("name map: not an object");
    NameDict dict;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it.value().is_string()) Fail("name map: value of " + it.key() + " is not a text");
        dict.insert_or_assign(it.key(), it.value().get<std::string>());
    }
    return dict;
}

// The writer builds the text entry by entry: an ordered JSON document looks its members up linearly, which
// makes a 20,000-entry dictionary quadratic.
class DictWriter {
public:
    DictWriter() { out_ = "{"; }
    void BeginEntry(const std::string& name) {
        out_ += first_ ? "\n  " : ",\n  ";
        first_ = false;
        out_ += nlohmann::json(name).dump();
        out_ += ": {";
        firstMember_ = true;
    }
    void Member(const char* key, const NullableText& value) {
        Key(key);
        out_ += value ? nlohmann::json(value.view()).dump() : "null";
    }
    void Member(const char* key, int64_t value) {
        Key(key);
        out_ += std::to_string(value);
    }
    void EndEntry() { out_ += "\n  }"; }
    std::string Finish() {
        out_ += first_ ? "}" : "\n}";
        return std::move(out_);
    }

private:
    void Key(const char* key) {
        out_ += firstMember_ ? "\n    \"" : ",\n    \"";
        firstMember_ = false;
        out_ += key;
        out_ += "\": ";
    }
    std::string out_;
    bool first_ = true;
    bool firstMember_ = true;
};

std::string WriteFileInfoDict(const FileInfoDict& dict) {
    DictWriter w;
    for (const auto& [name, r] : dict) {
        w.BeginEntry(name);
        w.Member("assetBundleName", r.assetBundleName);
        w.Member("internalName", r.internalName);
        w.Member("downloadLevel", r.downloadLevel);
        w.Member("localHash", r.localHash);
        w.Member("downloadMD5", r.downloadMD5);
        w.Member("downloadHash", r.downloadHash);
        w.Member("size", r.size);
        w.Member("abbLevel", r.abbLevel);
        w.Member("inAppAssetMark", r.inAppAssetMark);
        w.EndEntry();
    }
    return w.Finish();
}

std::string WriteCacheTempFileDict(const CacheTempFileDict& dict) {
    DictWriter w;
    for (const auto& [name, r] : dict) {
        w.BeginEntry(name);
        w.Member("md5", r.md5);
        w.Member("assetBundleName", r.assetBundleName);
        w.Member("size", r.size);
        w.Member("downloadSize", r.downloadSize);
        w.EndEntry();
    }
    return w.Finish();
}

std::string WriteFileList(const FileListDict& dict) {
    DictWriter w;
    for (const auto& [name, r] : dict) {
        w.BeginEntry(name);
        w.Member("name", r.name);
        w.Member("size", r.size);
        w.Member("assetsHash", r.assetsHash);
        w.Member("MD5", r.MD5);
        w.Member("downloadLevel", r.downloadLevel);
        w.Member("abbLevel", r.abbLevel);
        w.EndEntry();
    }
    return w.Finish();
}

std::optional<simdjson::padded_string> LoadPadded(const std::string& path) {
    simdjson::padded_string text;
    if (simdjson::padded_string::load(path).get(text)) return std::nullopt;
    return text;
}

std::string Md5Hex(const void* data, size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data, size, digest, &len, EVP_md5(), nullptr) != 1)
        throw engine::InvalidOperationException("MD5 failed");
    return engine::ToLowerHex(digest, len);
}

}  // namespace YarvGame::AssetBundleModule
